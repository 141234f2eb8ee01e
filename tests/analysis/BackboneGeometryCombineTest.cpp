// The in-place combination walks of the backbone geometry against the
// list builders they stand in for: the same rows, in the same order, with
// the same values, over lists with mixed alternate locations.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/Atom.h"
#include "model/AtomGeometry.h"

namespace {

// Owns every Atom made over all rounds, so the raw pointers in earlier lists stay valid while
// later lists are built.
struct Pool {
    std::vector<std::unique_ptr<Atom>> atoms;

    // Builds a list of 0 to 3 new atoms. Coordinates are drawn from -5 to 5, and alternate IDs
    // weight the empty ID twice as often as A, B or C.
    std::vector<Atom*> List(std::mt19937& random) {
        static const char* const kAlts[] = {"", "", "A", "B", "C"};
        std::uniform_real_distribution<double> at(-5.0, 5.0);
        std::vector<Atom*> list(random() % 4);  // empty lists too
        for (Atom*& atom : list) {
            atoms.push_back(std::make_unique<Atom>());
            atoms.back()->SetCoord(at(random), at(random), at(random));
            atoms.back()->SetLabelAltId(kAlts[random() % 5]);
            atom = atoms.back().get();
        }
        return list;
    }
};

}  // namespace

TEST(BackboneGeometryCombine, SameRowsAsTheListBuilders) {
    std::mt19937 random(99);
    Pool pool;
    size_t rows_seen = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Four independent lists per round. The same lists feed the builder and the walk of each
        // kind.
        const std::vector<Atom*> a = pool.List(random), b = pool.List(random), c = pool.List(random),
                                 d = pool.List(random);

        const auto distances = all_bond_distances(a, b);
        size_t i = 0;
        // ASSERT inside the callback returns only from the callback. An extra row is flagged and
        // the walk goes on, and the count check after the walk reports the mismatch.
        for_each_bond_distance(a, b, [&](const AtomDistanceRow& row) {
            ASSERT_LT(i, distances.size());
            // Values must compare exactly equal, so the walk has to compute each value the same
            // way as the builder, not just nearly.
            EXPECT_EQ(row.distance, distances[i].distance);
            EXPECT_EQ(row.first, distances[i].first);
            EXPECT_EQ(row.second, distances[i].second);
            ++i;
        });
        EXPECT_EQ(i, distances.size());
        rows_seen += i;

        const auto angles = all_bond_angles(a, b, c);
        i = 0;
        for_each_bond_angle(a, b, c, [&](const AtomAngleRow& row) {
            ASSERT_LT(i, angles.size());
            EXPECT_EQ(row.angle, angles[i].angle);
            EXPECT_EQ(row.first, angles[i].first);
            EXPECT_EQ(row.second, angles[i].second);
            EXPECT_EQ(row.third, angles[i].third);
            ++i;
        });
        EXPECT_EQ(i, angles.size());
        rows_seen += i;

        const auto torsions = all_torsion_angles(a, b, c, d);
        i = 0;
        for_each_torsion_angle(a, b, c, d, [&](const AtomTorsionRow& row) {
            ASSERT_LT(i, torsions.size());
            EXPECT_EQ(row.torsion, torsions[i].torsion);
            // A torsion row carries its four atoms as an array, each compared in position.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(row.atoms[k], torsions[i].atoms[k]);
            ++i;
        });
        EXPECT_EQ(i, torsions.size());
        rows_seen += i;
    }
    // Lists may be empty, so without this check a run yielding no rows would pass.
    EXPECT_GT(rows_seen, 1000u);  // the cases are not all empty
}
