// The atom-selection language: tokens, grammar, combinations, failures and
// the help text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/AtomSelection.h"
#include "analysis/CrystalAtomSet.h"

namespace {

// An identity rotation with a zero translation column; make_set adds it once per requested
// operator, so with two operators every atom is expected to appear twice in a selection.
const float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Serials 1-6: two nucleotides (ATOMN), a protein residue (ATOMP) and a water.
std::unique_ptr<CrystalAtomSet> make_set(int operators = 1) {
    // One staged atom per row. Serials come from the row's position, so the order of these rows
    // fixes serials 1 to 6 and every expected string below. Chain "a" is lower case and "B" upper
    // case on purpose.
    struct Row {
        const char* atom;
        const char* residue;
        int number;
        const char* chain;
        const char* kind;
    } rows[] = {{"P", "G", 5, "a", "ATOMN"},  {"N7", "G", 5, "a", "ATOMN"},   {"P", "C", 6, "a", "ATOMN"},
                {"CA", "ASP", 6, "B", "ATOMP"}, {"OD1", "ASP", 6, "B", "ATOMP"}, {"O", "HOH", 9, "W", "HETAS"}};
    auto set = std::make_unique<CrystalAtomSet>();
    set->SetCoordinateKind('c');
    set->SetCell(50, 50, 50, 90, 90, 90);
    // Each axis is divided by 50, matching the 50 A cubic cell, so atoms placed at 1 to 6 A have
    // fractional coordinates from 0.02 to 0.12, inside the cell.
    const float frac[3][4] = {{0.02f, 0, 0, 0}, {0, 0.02f, 0, 0}, {0, 0, 0.02f, 0}};
    set->SetFractionalisation(frac);
    for (int k = 0; k < operators; ++k) set->AddOperator(kIdentity);
    int serial = 0;
    for (const Row& r : rows) {
        ContactAtom a;
        a.SetSerial(++serial);
        a.SetAtomName(r.atom);
        a.SetResidueName(r.residue);
        a.SetResidueNumber(r.number);
        a.SetChain(r.chain);
        a.SetKind(r.kind);
        // Each atom sits at (serial, serial, serial), so no two atoms share a place.
        a.SetCoord(serial, serial, serial);
        set->StageAtom(a);
    }
    // Stage, expand by the operators, wrap into the cell, then grid: Select is only called on a
    // set that has been through all four steps.
    set->AddSymmetryMates();
    set->WrapAtomsIntoCell();
    set->AssignAtomsToGrid();
    return set;
}

// Serials of the selection, "null" when it fails.
std::string select(CrystalAtomSet& set, const std::string& text) {
    auto list = set.Select(text);
    // A parse failure gives an empty result rather than an empty list, so "null" and "" (a valid
    // selection matching nothing) stay distinct.
    if (!list) return "null";
    std::string out;
    // Serials are joined in the list's own order, so the expectations also fix the order Select
    // returns.
    for (ContactAtom* a : *list) out += (out.empty() ? "" : " ") + std::to_string(a->GetSerial());
    return out;
}

TEST(AtomSelection, TermsCombinationsAndFailures) {
    auto set = make_set();
    // The cases show that keywords and words are matched without regard to case, and that "-1"
    // closes an open range. A number like 3.7 acts as 3, so "atnum 3.7 4" gives 3 and 4. "kind
    // atom" takes ATOMN and ATOMP but not HETAS. Failures include trailing words, a missing
    // operand, an unclosed parenthesis, wildcards and blank text.
    struct Case {
        const char* text;
        const char* serials;
    } cases[] = {
        {"atnum 1 -1", "1 2 3 4 5 6"},
        {"ATNUM 1 -1", "1 2 3 4 5 6"},
        {"atnum 2 3", "2 3"},
        {"atnum 3.7 4", "3 4"},
        {"kind atomn", "1 2 3"},
        {"kind atom", "1 2 3 4 5"},
        {"kind hetas", "6"},
        {"restype asp", "4 5"},
        {"attype g n7", "2"},
        {"atname p", "1 3"},
        {"atlike d", "5"},
        {"resnum 6", "3 4 5"},
        {"chain a", "1 2 3"},
        {"chain b", ""},  // ids are compared as stored: "B" is not "b"
        {"and (kind atomn) (atname p)", "1 3"},
        {"and(kind atomn)(atname p)", "1 3"},
        {"or (resnum 5) (resnum 6)", "3 4 5 1 2"},
        {"or (kind hetas) (and (kind atomn) (atname p))", "1 3 6"},
        {"(kind hetas)", "6"},
        {"kind atomn   ", "1 2 3"},
        {"kind atomn extra", "null"},
        {"atnum 1", "null"},
        {"resnum abc", "null"},
        {"chain 1", "null"},
        {"atlike *", "null"},
        {"atname o5*", "null"},
        {"", "null"},
        {"   ", "null"},
        {"and (kind atomn)", "null"},
        {"or (kind atomn) kind hetas", "null"},
        {"(kind atomn", "null"},
        {"bogus 1", "null"},
    };
    // Every case runs on the same set. The message quotes the text so blank inputs are visible.
    // The "or" case expects the second operand's atoms (3 4 5) before the first's (1 2).
    for (const Case& c : cases) EXPECT_EQ(select(*set, c.text), c.serials) << '"' << c.text << '"';
}

TEST(AtomSelection, SymmetryCopiesAreDistinctAtoms) {
    auto set = make_set(2);
    EXPECT_EQ(select(*set, "atnum 1 -1"), "1 1 2 2 3 3 4 4 5 5 6 6");
    // Intersection matches by serial and operator: each copy once.
    EXPECT_EQ(select(*set, "and (kind hetas) (atnum 1 -1)"), "6 6");
    // A union of a term with itself keeps each copy once: "6 6", not four entries.
    EXPECT_EQ(select(*set, "or (kind hetas) (kind hetas)"), "6 6");
}

TEST(AtomSelection, Tokens) {
    struct Case {
        const char* text;
        const char* kind;
        const char* token;
        int end;
    } cases[] = {
        {"  (x", "logical", "(", 3},     {"ABC1 x", "string", "abc1", 4}, {"-12.5e", "numeric", "-12.5", 5},
        {"'*' 7", "numeric", "7", 5},    {"   ", "Empty", "", 3},        {"-", "numeric", "-", 1},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a call that never sets the end fail the check.
        int end = -1;
        // Starting at offset 0, `end` receives the index just past what was consumed. For example,
        // "  (x" skips two blanks, takes "(" and ends at 3, while "-12.5e" stops before the 'e' at
        // 5.
        const SelectionToken t = next_selection_token(c.text, 0, &end);
        EXPECT_STREQ(t.kind, c.kind) << c.text;
        EXPECT_STREQ(t.text, c.token) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    // A word beyond the token's 49 characters is cut, and consumed whole.
    const std::string long_word(80, 'k');
    int end = 0;
    const SelectionToken t = next_selection_token(long_word.c_str(), 0, &end);
    // The token text holds at most 49 characters, but the scan goes on to the word's end at 80, so
    // the rest of the word is not read as a new token.
    EXPECT_EQ(std::string(t.text), std::string(49, 'k'));
    EXPECT_EQ(end, 80);
}

TEST(AtomSelection, HelpTextIsPrintedAndTheTermFails) {
    auto set = make_set();
    // The help is written to standard output, so it is captured to compare it in full, blank last
    // line included.
    testing::internal::CaptureStdout();
    EXPECT_EQ(select(*set, "h"), "null");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Choose one of the following\n"
              "   atnum <first> <last> (use -1 for max)\n"
              "   resnum <residue number>\n"
              "   restype <type of residue> (e.g. G, ASP, etc.)\n"
              "   chain <chain id> (e.g. A, B, etc.)\n"
              "   attype <type of residue> <type of atom> (e.g. G N7)\n"
              "   atname <type of atom> (e.g. N7)\n"
              "   atlike <atom type substring> (e.g. *, P, N)\n"
              "   kind <atom label> (e.g. hetas, atom, atomn, atomp, etc.)\n"
              "   or boolean combinations of the above, in the form\n"
              "      and (expression) (expression)\n"
              "      or (expression) (expression)\n"
              "     where an expression is one of the above or a boolean\n"
              "     combination, itself.\n"
              "     Caution:  booleans slow things down!\n"
              "\n");
}

}  // namespace
