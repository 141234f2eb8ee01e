// Work of the residue on growing inputs, counted instead of timed: every
// byte taken through operator new while a count runs. The bounds are
// generous multiples of what linear work needs and far below what work
// growing with the square of the atom count takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model/Atom.h"
#include "model/Residue.h"

namespace {

bool g_counting = false;
size_t g_taken = 0;

void* Take(size_t n) {
    if (g_counting) g_taken += n;
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t n) { return Take(n); }
void* operator new[](size_t n) { return Take(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Take(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Bytes taken by fn.
template <class Fn>
size_t BytesTaken(Fn fn) {
    g_taken = 0;
    g_counting = true;
    fn();
    g_counting = false;
    return g_taken;
}

std::unique_ptr<Atom> NamedAtom(const char* name, const char* alt, int serial) {
    auto atom = std::make_unique<Atom>();
    atom->SetId(serial);
    atom->SetLabelAtomId(name);
    atom->SetAuthAtomId(name);
    atom->SetLabelCompId("UNK");
    atom->SetAuthCompId("UNK");
    atom->SetLabelAsymId("A");
    atom->SetAuthAsymId("A");
    atom->SetLabelAltId(alt);
    atom->SetTypeSymbol("C");
    atom->SetCoord(serial * 0.5, 0, 0);
    return atom;
}

}  // namespace

// A residue of many atoms of one name (a broken file that puts all of them
// under one residue): each new atom is compared with the earlier ones of its
// name without copying their list, so adding them takes memory in
// proportion to their count.
TEST(ResidueScale, ManyAtomsOfOneName) {
    struct Case {
        const char* what;
        const char* first_alt;  // alternate id of the first atom
        const char* alt;        // and of all the others
    };
    for (const Case& c : {Case{"no alternate ids", "", ""}, Case{"the same alternate id", "A", "A"},
                          Case{"the first without an id", "", "A"}}) {
        SCOPED_TRACE(c.what);
        const int n = 20000;
        std::vector<std::unique_ptr<Atom>> atoms;
        atoms.reserve(n);
        for (int i = 0; i < n; ++i) atoms.push_back(NamedAtom("C1", i == 0 ? c.first_alt : c.alt, i + 1));

        Residue residue;
        residue.SetName("UNK");
        std::string report;
        report.reserve(4096);
        int reports = 0;
        const size_t taken = BytesTaken([&] {
            for (auto& atom : atoms) {
                report.clear();
                residue.AddAtom(std::move(atom), report);
                if (!report.empty()) ++reports;
            }
        });
        ASSERT_EQ(residue.AtomCount(), n);
        EXPECT_EQ(residue.FindAtomSlots("C1").size(), static_cast<size_t>(n));
        // Every atom after the first repeats the name with the same id, or
        // (the third case) has an id where the first had none.
        EXPECT_EQ(reports, n - 1);
        // Linear work keeps a few slots of bookkeeping per atom; copying the
        // earlier atoms' slots for each new one takes about 2 * n bytes per
        // atom (40,000 here).
        EXPECT_LT(taken / n, 2048u) << taken << " bytes for " << n << " atoms";
    }
}
