#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/Chain.h"
#include "model/ChainAlign.h"
#include "model/CrystalInfo.h"
#include "model/Sequence.h"
#include "refdata/RecordToken.h"

namespace {

using model_test::MakeAtom;

// Residues laid out along x with their link atoms bonded to the next
// residue's (C to N, or O3* to P) unless a break is asked for.
class ChainBuilder {
public:
    explicit ChainBuilder(int type, const char* id = "A") {
        chain_.type = type;
        chain_.auth_asym_id = id;
        chain_.label_asym_id = id;
    }

    // A residue; `broken` moves it away from the one before.
    ChainBuilder& Add(const char* name, int number, bool broken = false, const char* alt_of_link = "") {
        if (broken) x_ += 10.0;
        auto residue = std::make_unique<Residue>();
        residue->SetName(name);
        residue->SetNumber(number);
        residue->SetAuthNumber(number);
        std::string report;
        const char* id = chain_.auth_asym_id.c_str();
        if (chain_.type == kind_ATOMN) {
            residue->AddAtom(MakeAtom("P", name, id, number, x_, 0, 0, "", "P"), report);
            residue->AddAtom(MakeAtom("O3*", name, id, number, x_ + 4.4, 0, 0, alt_of_link, "O"), report);
            x_ += 6.0;
        } else {
            residue->AddAtom(MakeAtom("N", name, id, number, x_, 0, 0, "", "N"), report);
            residue->AddAtom(MakeAtom("CA", name, id, number, x_ + 1.2, 0.9, 0, "", "C"), report);
            residue->AddAtom(MakeAtom("C", name, id, number, x_ + 2.4, 0, 0, alt_of_link, "C"), report);
            x_ += 3.73;
        }
        chain_.AddResidue(std::move(residue));
        return *this;
    }

    Chain& Get() { return chain_; }

private:
    Chain chain_;
    double x_ = 0.0;
};

Sequence SequenceOf(std::initializer_list<const char*> names) {
    Sequence s;
    s.chain_id = "A";
    for (const char* name : names) s.Append(name);
    return s;
}

struct KeyView {
    std::string seqres, coord, auth_number;
    bool operator==(const KeyView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeyView& k) {
    return out << "{" << k.seqres << " " << k.coord << " " << k.auth_number << "}";
}

std::vector<KeyView> Keys(const Chain& chain) {
    std::vector<KeyView> keys;
    for (int k = 0; k < chain.KeyCount(); ++k) {
        const ResidueKey* key = chain.GetResidueKey(k);
        keys.push_back({key->seqres_name.c_str(), key->coord_name.c_str(), key->auth_number.c_str()});
    }
    return keys;
}

class ChainAlign : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(model_test::FilterLibraryLoaded()) << "the build's data root does not load";
    }
};

TEST_F(ChainAlign, ScoreComparesResidueNames) {
    EXPECT_EQ(align_score_residue_names("ALA", "ALA"), 5);
    EXPECT_EQ(align_score_residue_names("+A", "A"), 5);
    EXPECT_EQ(align_score_residue_names("ALA", "GLY"), 0);
}

TEST_F(ChainAlign, MissingResidueBecomesAGapKey) {
    ChainBuilder b(kind_ATOMP);
    b.Add("ALA", 1).Add("SER", 3, true).Add("LYS", 4);
    Chain& chain = b.Get();
    const Sequence seqres = SequenceOf({"ALA", "GLY", "SER", "LYS"});
    chain.AlignSequence(&seqres, nullptr);
    EXPECT_EQ(chain.aligned, 1);
    const std::vector<KeyView> expected = {
        {"ALA", "ALA", "1"}, {"GLY", "...", "2"}, {"SER", "SER", "3"}, {"LYS", "LYS", "4"}};
    EXPECT_EQ(Keys(chain), expected);
    const ResidueKey* gap = chain.GetResidueKey(1);
    EXPECT_EQ(gap->residue, nullptr);
    EXPECT_EQ(gap->position, -1);
    EXPECT_EQ(gap->label_number, "...");
    EXPECT_EQ(gap->zeb_auth_number, "...");
    // Indexes follow the new keys: the walk skips the gap, lookups find the
    // moved keys.
    EXPECT_EQ(model_test::ResidueNames(chain), (std::vector<std::string>{"ALA", "SER", "LYS"}));
    EXPECT_EQ(chain.FindResidueKeyByAuth("SER", 3, ""), chain.GetResidueKey(2));
    EXPECT_EQ(chain.FindResidueKeyByNumber(2), chain.GetResidueKey(3));  // LYS was made third
}

TEST_F(ChainAlign, GapsAtBothEndsAndInside) {
    ChainBuilder b(kind_ATOMP);
    b.Add("GLY", 3).Add("SER", 4).Add("LYS", 5).Add("VAL", 8, true).Add("ILE", 9);
    Chain& chain = b.Get();
    const Sequence seqres = SequenceOf({"MET", "ALA", "GLY", "SER", "LYS", "THR", "TRP", "VAL", "ILE", "LEU"});
    chain.AlignSequence(&seqres, nullptr);
    const std::vector<KeyView> expected = {
        {"MET", "...", "1"}, {"ALA", "...", "2"}, {"GLY", "GLY", "3"}, {"SER", "SER", "4"}, {"LYS", "LYS", "5"},
        {"THR", "...", "6"}, {"TRP", "...", "7"}, {"VAL", "VAL", "8"}, {"ILE", "ILE", "9"}, {"LEU", "...", "10"}};
    EXPECT_EQ(Keys(chain), expected);
}

// Copies of an aligned chain keep the source's gap keys: a symmetry copy when
// asked to, a matrix copy whenever the source is aligned.
TEST_F(ChainAlign, CopiesOfAnAlignedChainAreAlignedLikeIt) {
    ChainBuilder b(kind_ATOMP);
    b.Add("GLY", 3).Add("SER", 4).Add("VAL", 8, true);
    Chain& source = b.Get();
    const Sequence seqres = SequenceOf({"MET", "GLY", "SER", "THR", "VAL", "LEU"});
    source.AlignSequence(&seqres, nullptr);
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Chain by_matrix;
    by_matrix.CopyWithMatrix(source, identity);
    EXPECT_EQ(by_matrix.aligned, 1);
    EXPECT_EQ(Keys(by_matrix), Keys(source));

    SymmetryOperator op;
    Chain realigned, plain;
    realigned.CopyWithSymmetry(source, 0, 0, 0, op, 1);
    plain.CopyWithSymmetry(source, 0, 0, 0, op, 0);
    EXPECT_EQ(Keys(realigned), Keys(source));
    EXPECT_EQ(plain.aligned, 0);
    EXPECT_EQ(plain.KeyCount(), 3);

    ChainBuilder u(kind_ATOMP);
    u.Add("GLY", 3);
    Chain unaligned_copy;
    unaligned_copy.CopyWithMatrix(u.Get(), identity);
    EXPECT_EQ(unaligned_copy.aligned, 0);
}

TEST_F(ChainAlign, PositionNumbersGiveTheAuthorNumbers) {
    ChainBuilder b(kind_ATOMP);
    b.Add("ALA", 10).Add("SER", 12, true).Add("LYS", 13);
    Chain& chain = b.Get();
    const Sequence seqres = SequenceOf({"ALA", "GLY", "SER", "LYS"});
    Sequence numbers = SequenceOf({"10", "11", "12", "13A"});
    chain.AlignSequence(&seqres, &numbers);
    EXPECT_EQ(chain.GetResidueKey(1)->auth_number, "11");
    EXPECT_EQ(chain.GetResidueKey(3)->auth_number, "13A");

    // A number list of another length is not used.
    ChainBuilder c(kind_ATOMP);
    c.Add("ALA", 10).Add("SER", 12, true).Add("LYS", 13);
    numbers.Append("14");
    c.Get().AlignSequence(&seqres, &numbers);
    EXPECT_EQ(c.Get().GetResidueKey(3)->auth_number, "13");
}

TEST_F(ChainAlign, UniformSeqresPutsTheObservedResiduesFirst) {
    ChainBuilder b(kind_ATOMP);
    for (int i = 1; i <= 6; ++i) b.Add("UNK", i);
    Chain& chain = b.Get();
    Sequence seqres;
    for (int i = 0; i < 12; ++i) seqres.Append("UNK");
    chain.AlignSequence(&seqres, nullptr);
    ASSERT_EQ(chain.KeyCount(), 12);
    for (int k = 0; k < 12; ++k) {
        const ResidueKey* key = chain.GetResidueKey(k);
        EXPECT_EQ(key->residue != nullptr, k < 6) << k;
        EXPECT_EQ(key->auth_number, std::to_string(k + 1)) << k;
    }
}

// Where a residue could fill either end of a gap, it goes next to the
// residue it is bonded to.
TEST_F(ChainAlign, ResiduesCloseUpToTheResiduesTheyAreBondedTo) {
    const Sequence seqres = SequenceOf({"ALA", "GLY", "SER", "GLY", "THR"});
    {
        ChainBuilder b(kind_ATOMP);
        b.Add("ALA", 1).Add("GLY", 4, true).Add("THR", 5);
        b.Get().AlignSequence(&seqres, nullptr);
        const std::vector<KeyView> expected = {
            {"ALA", "ALA", "1"}, {"GLY", "...", "2"}, {"SER", "...", "3"}, {"GLY", "GLY", "4"}, {"THR", "THR", "5"}};
        EXPECT_EQ(Keys(b.Get()), expected);
    }
    {
        ChainBuilder b(kind_ATOMP);
        b.Add("ALA", 1).Add("GLY", 2).Add("THR", 5, true);
        b.Get().AlignSequence(&seqres, nullptr);
        const std::vector<KeyView> expected = {
            {"ALA", "ALA", "1"}, {"GLY", "GLY", "2"}, {"SER", "...", "3"}, {"GLY", "...", "4"}, {"THR", "THR", "5"}};
        EXPECT_EQ(Keys(b.Get()), expected);
    }
}

TEST_F(ChainAlign, MismatchLines) {
    ChainBuilder b(kind_ATOMP);
    b.Add("ALA", 1).Add("ALA", 2).Add("THR", 3);
    Chain& chain = b.Get();
    const Sequence seqres = SequenceOf({"ALA", "GLY", "SER"});
    chain.AlignSequence(&seqres, nullptr);
    std::string report;
    int header = 1, mismatches = 0, links = 0;
    EXPECT_EQ(chain.CheckSequence(report, &header, &mismatches, &links), 1);  // only ALA and GLY count
    EXPECT_EQ(report,
              "\n"
              "   MISMATCH: ChainID=A ResNum=2 (GLY <---> ALA)\n"
              "   MISMATCH: ChainID=A ResNum=3 (SER <---> THR)\n");
    EXPECT_EQ(header, 0);
    EXPECT_EQ(mismatches, 2);
    EXPECT_EQ(links, 0);
    // No gap: no alignment block, mismatches or not.
    std::string block;
    chain.PrintAlignment(block, 15);
    EXPECT_EQ(block, "");
}

TEST_F(ChainAlign, ResidueThatSeqresLacks) {
    ChainBuilder b(kind_ATOMP);
    b.Add("ALA", 1).Add("GLY", 2).Add("TRP", 3).Add("SER", 4).Add("LYS", 5);
    Chain& chain = b.Get();
    const Sequence seqres = SequenceOf({"ALA", "GLY", "SER", "LYS"});
    chain.AlignSequence(&seqres, nullptr);
    ASSERT_EQ(chain.KeyCount(), 5);
    EXPECT_EQ(chain.GetResidueKey(2)->seqres_name, "...");
    std::string report;
    int header = 0, mismatches = 0, links = 0;
    EXPECT_EQ(chain.CheckSequence(report, &header, &mismatches, &links), 0);
    EXPECT_EQ(report, "   MISMATCH: ChainID=A ResNum=3 (... <---> TRP)\n");
    std::string block;
    chain.PrintAlignment(block, 15);
    EXPECT_EQ(block,
              "\n   PDB Chain_ID: A\n\n"
              "           1                 4\n"
              "   SEQRES: ALA GLY ... SER LYS \n"
              "   COORDS: ALA GLY trp SER LYS \n"
              "           1                 5\n"
              "                   ^^^         \n"
              "\n");
}

TEST_F(ChainAlign, UnlinkedNeighboursOverAlternateLocations) {
    ChainBuilder b(kind_ATOMP);
    b.Add("ALA", 1).Add("GLY", 2, true);
    Chain& chain = b.Get();
    // A second conformation of ALA's C, also far from GLY's N.
    std::string note;
    chain.GetResidueKey(0)->residue->AddAtom(MakeAtom("C", "ALA", "A", 1, 2.4, 1.0, 0, "B", "C"), note);
    chain.GetResidueKey(0)->residue->FindAtomsByName("C")[0]->SetLabelAltId("A");
    const Sequence seqres = SequenceOf({"ALA", "GLY"});
    chain.AlignSequence(&seqres, nullptr);
    std::string report;
    int header = 0, mismatches = 0, links = 0;
    chain.CheckSequence(report, &header, &mismatches, &links);
    EXPECT_EQ(report,
              "   SEQUENCE WARNING: Residue (A ALA 1 ) and Residue (A GLY 2 ) are not linked\n"
              "Distance of C(A)-N bond is 11.33\n"
              "Distance of C(B)-N bond is 11.37\n");
    EXPECT_EQ(links, 2);
}

// Two residues written six times over, each copy 20 A from the last (an
// ensemble without MODEL records): each C pairs with the N of its own copy,
// so only the copy whose N was moved away is reported.
TEST_F(ChainAlign, CopiesOfLinkedResiduesPairCopyByCopy) {
    ChainBuilder b(kind_ATOMP);
    b.Add("ALA", 1).Add("GLY", 2);
    Chain& chain = b.Get();
    std::string note;
    for (int key = 0; key < 2; ++key) {
        Residue& residue = *chain.GetResidueKey(key)->residue;
        const std::vector<Atom*> first = {residue.FindAtom("N"), residue.FindAtom("CA"), residue.FindAtom("C")};
        for (int copy = 1; copy < 6; ++copy) {
            for (const Atom* atom : first) {
                const COORD p = atom->GetCoord();
                // Copy 3 of GLY stands 4 A off its ALA.
                const double x = key == 1 && copy == 3 ? p.x + 4.0 : p.x;
                residue.AddAtom(MakeAtom(atom->GetLabelAtomId(), residue.GetName(), "A", key + 1, x,
                                         p.y + 20.0 * copy, p.z, "", atom->GetTypeSymbol()),
                                note);
            }
        }
    }
    const Sequence seqres = SequenceOf({"ALA", "GLY"});
    chain.AlignSequence(&seqres, nullptr);
    std::string report;
    int header = 0, mismatches = 0, links = 0;
    chain.CheckSequence(report, &header, &mismatches, &links);
    EXPECT_EQ(report,
              "   SEQUENCE WARNING: Residue (A ALA 1 ) and Residue (A GLY 2 ) are not linked\n"
              "Distance of C-N bond is 5.33\n");
    EXPECT_EQ(links, 1);
}

// Residues on both sides of a SEQRES gap that are bonded all the same, in
// proteins (C to N) and in nucleic acids (O3* to P).
TEST_F(ChainAlign, ResiduesLinkedAcrossAGap) {
    for (int type : {kind_ATOMP, kind_ATOMN}) {
        const bool nucleic = type == kind_ATOMN;
        ChainBuilder b(type);
        b.Add(nucleic ? "A" : "ALA", 1).Add(nucleic ? "C" : "SER", 3);
        Chain& chain = b.Get();
        const Sequence seqres = nucleic ? SequenceOf({"A", "G", "C"}) : SequenceOf({"ALA", "GLY", "SER"});
        chain.AlignSequence(&seqres, nullptr);
        ASSERT_EQ(chain.KeyCount(), 3);
        std::string report;
        int header = 0, mismatches = 0, links = 0;
        chain.CheckSequence(report, &header, &mismatches, &links);
        EXPECT_EQ(report, nucleic ? "   SEQUENCE WARNING: Residue (A A 1 ) and Residue (A C 3 ) are linked together\n"
                                  : "   SEQUENCE WARNING: Residue (A ALA 1 ) and Residue (A SER 3 ) are linked "
                                    "together\n");
        EXPECT_EQ(links, 1);
    }
}

TEST_F(ChainAlign, WithoutSeqresTheKeysNumberThemselves) {
    for (int type : {kind_ATOMP, kind_HETAIN}) {
        ChainBuilder b(type);
        b.Add("ALA", 5).Add("GLY", 7, true);
        Chain& chain = b.Get();
        const Sequence seqres = SequenceOf({"ALA", "SER", "GLY"});
        chain.AlignSequence(type == kind_ATOMP ? nullptr : &seqres, nullptr);
        EXPECT_EQ(chain.aligned, 0);
        ASSERT_EQ(chain.KeyCount(), 2);
        EXPECT_EQ(chain.GetResidueKey(1)->seqres_name, "GLY");
        EXPECT_EQ(chain.GetResidueKey(1)->label_number, "2");
        EXPECT_EQ(chain.FindResidueKeyByLabel("GLY", 2, ""), chain.GetResidueKey(1));
        std::string report;
        int header = 0, mismatches = 0, links = 0;
        EXPECT_EQ(chain.CheckSequence(report, &header, &mismatches, &links), 0);
        chain.PrintAlignment(report, 15);
        // The protein chain reports the break; nothing else is written.
        if (type == kind_HETAIN) {
            EXPECT_EQ(report, "");
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A residue left by the alignment next to gaps and bonded to nothing moves
// within the gaps to the position of its name whose number fits its own:
// with position numbers by those, without them by the numbering of the
// residues before it.
TEST_F(ChainAlign, StrayResidueMovesToItsNumber) {
    for (bool with_numbers : {true, false}) {
        ChainBuilder b(kind_ATOMP);
        b.Add("ALA", 1).Add("GLY", 2).Add("SER", 3).Add("GLY", 6, true);
        Chain& chain = b.Get();
        const Sequence seqres = SequenceOf({"ALA", "GLY", "SER", "GLY", "THR", "GLY"});
        const Sequence numbers = SequenceOf({"1", "2", "3", "4", "5", "6"});
        chain.AlignSequence(&seqres, with_numbers ? &numbers : nullptr);
        const std::vector<KeyView> expected = {{"ALA", "ALA", "1"}, {"GLY", "GLY", "2"}, {"SER", "SER", "3"},
                                               {"GLY", "...", "4"}, {"THR", "...", "5"}, {"GLY", "GLY", "6"}};
        EXPECT_EQ(Keys(chain), expected) << with_numbers;
        EXPECT_EQ(chain.FindResidueByAuth("GLY", 6, ""), chain.GetResidueKey(5)->residue);
    }
}

// With position numbers even the first residue is placed by its number.
TEST_F(ChainAlign, PositionNumbersPlaceTheFirstResidue) {
    ChainBuilder b(kind_ATOMP);
    b.Add("ALA", 2).Add("GLY", 5, true);
    Chain& chain = b.Get();
    const Sequence seqres = SequenceOf({"GLY", "ALA", "GLY", "ALA", "GLY"});
    const Sequence numbers = SequenceOf({"1", "2", "3", "4", "5"});
    chain.AlignSequence(&seqres, &numbers);
    const std::vector<KeyView> expected = {
        {"GLY", "...", "1"}, {"ALA", "ALA", "2"}, {"GLY", "...", "3"}, {"ALA", "...", "4"}, {"GLY", "GLY", "5"}};
    EXPECT_EQ(Keys(chain), expected);
    EXPECT_EQ(model_test::ResidueNames(chain), (std::vector<std::string>{"ALA", "GLY"}));
}

// Two conformations of different residues at one position are one residue:
// the position stays one key.
TEST_F(ChainAlign, Microheterogeneity) {
    const std::string text =
        "ATOM      1  N   ALA A   1       0.000   0.000   0.000  1.00 10.00           N\n"
        "ATOM      2  CA  ALA A   1       1.200   0.900   0.000  1.00 10.00           C\n"
        "ATOM      3  C   ALA A   1       2.400   0.000   0.000  1.00 10.00           C\n"
        "ATOM      4  N  ASER A   2       3.730   0.000   0.000  0.50 10.00           N\n"
        "ATOM      5  CA ASER A   2       4.930   0.900   0.000  0.50 10.00           C\n"
        "ATOM      6  C  ASER A   2       6.130   0.000   0.000  0.50 10.00           C\n"
        "ATOM      7  N  BTHR A   2       3.730   0.000   0.000  0.50 10.00           N\n"
        "ATOM      8  CA BTHR A   2       4.930  -0.900   0.000  0.50 10.00           C\n"
        "ATOM      9  C  BTHR A   2       6.130   0.000   0.000  0.50 10.00           C\n"
        "ATOM     10  N   LYS A   3       7.460   0.000   0.000  1.00 10.00           N\n"
        "ATOM     11  CA  LYS A   3       8.660   0.900   0.000  1.00 10.00           C\n"
        "ATOM     12  C   LYS A   3       9.860   0.000   0.000  1.00 10.00           C\n";
    Model model;
    std::string report, unrecognized;
    model_test::BuildModel(model, model_test::ParsePdbResidues(text), report, unrecognized);
    ASSERT_EQ(model.ChainCount(), 1);
    Chain& chain = *model.GetChain(0);
    chain.type = kind_ATOMP;
    ASSERT_EQ(chain.KeyCount(), 3);
    const Sequence seqres = SequenceOf({"ALA", "SER", "LYS"});
    chain.AlignSequence(&seqres, nullptr);
    const std::vector<KeyView> expected = {{"ALA", "ALA", "1"}, {"SER", "SER", "2"}, {"LYS", "LYS", "3"}};
    EXPECT_EQ(Keys(chain), expected);
    std::string check;
    int header = 0, mismatches = 0, links = 0;
    chain.CheckSequence(check, &header, &mismatches, &links);
    EXPECT_EQ(check, "");
    EXPECT_EQ(links, 0);
}

// A chain of ribosomal size: 2,600 nucleotides, coordinates missing at
// both ends and in two stretches inside.
TEST_F(ChainAlign, LongRnaChain) {
    const char* bases[] = {"A", "C", "G", "U"};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pick(0, 3);
    Sequence seqres;
    ChainBuilder b(kind_ATOMN);
    std::vector<bool> observed;
    bool broken = false;
    for (int i = 0; i < 2600; ++i) {
        seqres.Append(bases[pick(rng)]);
        const bool seen = i >= 5 && i < 2593 && !(i >= 1000 && i < 1010) && !(i >= 1800 && i < 1830);
        observed.push_back(seen);
        if (seen) {
            b.Add(seqres.Element(i), i + 1, broken);
            broken = false;
        } else {
            broken = true;
        }
    }
    Chain& chain = b.Get();
    chain.AlignSequence(&seqres, nullptr);
    ASSERT_EQ(chain.KeyCount(), 2600);
    for (int k = 0; k < 2600; ++k) {
        const ResidueKey* key = chain.GetResidueKey(k);
        ASSERT_EQ(key->seqres_name, seqres.Element(k)) << k;
        ASSERT_EQ(key->residue != nullptr, observed[static_cast<size_t>(k)]) << k;
        ASSERT_EQ(key->auth_number, std::to_string(k + 1)) << k;
    }
    std::string report;
    int header = 0, mismatches = 0, links = 0;
    chain.CheckSequence(report, &header, &mismatches, &links);
    EXPECT_EQ(mismatches, 0);
    // The breaks at the inner gaps are expected; none is reported as linked.
    EXPECT_EQ(report.find("linked together"), std::string::npos);
}

// A segment that SEQRES repeats scores the same against every copy; the
// residues' own numbers choose the copy: as SEQRES positions, shifted by the
// smallest amount that puts them on their own names, or not at all when no
// shift does (then the last copy, as the score alone gives it).
TEST_F(ChainAlign, RepeatedSegmentGoesWhereItsNumbersPutIt) {
    const Sequence seqres = SequenceOf({"GLY", "ALA", "SER", "GLY", "ALA", "SER", "GLY", "ALA", "SER"});
    const struct {
        int first_number;  // of ALA; SER follows it
        int second_number;
        int expected_first;  // SEQRES position (1-based) of ALA
    } cases[] = {
        {5, 6, 5},      // the numbers are the positions
        {2, 3, 2},      // the first copy
        {8, 9, 8},      // the last copy
        {4, 5, 5},      // numbered one short: the nearest shift that fits is +1
        {-1, 0, 2},     // numbering from -2: shift +3
        {100, 250, 8},  // no shift fits both: no clue
    };
    for (const auto& c : cases) {
        ChainBuilder b(kind_ATOMP);
        b.Add("ALA", c.first_number).Add("SER", c.second_number);
        Chain& chain = b.Get();
        chain.AlignSequence(&seqres, nullptr);
        ASSERT_EQ(chain.KeyCount(), 9) << c.first_number;
        std::vector<int> placed;
        for (int k = 0; k < 9; ++k) {
            if (chain.GetResidueKey(k)->residue != nullptr) placed.push_back(k + 1);
        }
        EXPECT_EQ(placed, (std::vector<int>{c.expected_first, c.expected_first + 1})) << c.first_number;
    }
}

// Chain B of a real entry (backbone atoms only): one residue missing at the
// start, two stretches inside and one at the end.
TEST_F(ChainAlign, GoldenAlignmentBlockOfARealChain) {
    const std::string text = model_test::ReadDataFile("2XHE_B_backbone.pdb");
    ASSERT_FALSE(text.empty());
    Sequence seqres;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("SEQRES", 0) != 0) continue;
        std::istringstream names(line.substr(19));
        std::string name;
        while (names >> name) seqres.Append(name.c_str());
    }
    ASSERT_EQ(seqres.Count(), 279);
    Chain chain;
    chain.type = kind_ATOMP;
    chain.auth_asym_id = "B";
    for (auto& r : model_test::ParsePdbResidues(text)) chain.AddResidue(std::move(r.residue));
    chain.AlignSequence(&seqres, nullptr);
    std::string report;
    int header = 1, mismatches = 0, links = 0;
    chain.CheckSequence(report, &header, &mismatches, &links);
    chain.PrintAlignment(report, 15);
    const std::string golden = model_test::ReadDataFile("2XHE_B.alignment");
    EXPECT_EQ(report, golden);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
