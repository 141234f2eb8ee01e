// The covalent-geometry sections of the letter: their texts for small
// deviation lists, and on a real entry the summary line's counts against
// the rows the letter lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <string>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "validation/GeometrySections.h"

namespace {

using vt::written_by;

std::unique_ptr<GeometryDeviation> record(const char* residue, int number, const char* chain, const char* atoms,
                                          double value, double standard, int model = 1) {
    auto r = std::make_unique<GeometryDeviation>();
    r->residue_name = residue;
    r->residue_number = number;
    r->chain_id = chain;
    r->short_label = atoms;
    r->label = atoms;
    r->value = value;
    r->standard = standard;
    r->model_number = model;
    return r;
}

// 99 records 0.001 off and one 0.5 off: RMSD 0.05 (sqrt of (99e-6 + 0.25) / 100).
ValidationEntry::List<GeometryDeviation> one_outlier(double small, double large) {
    ValidationEntry::List<GeometryDeviation> list;
    for (int i = 0; i < 99; ++i) list.push_back(record("ALA", i + 1, "A", "N-CA", 1.458 + small, 1.458));
    list.push_back(record("GLY", 120, "", "C-N", 1.329 + large, 1.329, 2));
    return list;
}

// An empty deviation list still prints the RMS line, as 0.000 for bonds and 0.0 for angles,
// followed by the sentence saying every bond or angle lies within the 6.0*RMSD range; no table
// heading is written.
TEST(GeometrySections, EmptyListsPrintZeroAndTheAllWithinSentence) {
    const ValidationEntry::List<GeometryDeviation> none;
    int counter = 0;
    // The second argument is the model count; with 1, no Model column is expected in any table.
    EXPECT_EQ(written_by([&](FILE* out) { PrintBondReport(none, 1, counter, out); }),
              "\nThe RMS deviation for covalent bonds relative to the standard \n"
              "dictionary is   0.000 Angstroms\n"
              "\nAll covalent bonds lie within a 6.0*RMSD range about the \n"
              "standard dictionary values.\n");
    EXPECT_EQ(written_by([&](FILE* out) { PrintAngleReport(none, 1, counter, out); }),
              "\nThe RMS deviation for covalent angles relative to the standard \n"
              "dictionary is    0.0 degrees.\n"
              "\n\nAll covalent bond angles lie within a 6.0*RMSD range about the \n"
              "standard dictionary values.\n");
    // The counter is only raised per listed row, so with nothing listed it keeps its starting
    // value.
    EXPECT_EQ(counter, 0);
}

TEST(GeometrySections, BondBeyondSixRmsdIsListedAndCounted) {
    const auto list = one_outlier(0.001, 0.5);
    int counter = 0;
    const std::string one_model = written_by([&](FILE* out) { PrintBondReport(list, 1, counter, out); });
    EXPECT_EQ(counter, 1);
    // The row shows the deviation as value minus standard (1.829 - 1.329 = 0.500), and the empty
    // chain ID leaves the Chain column blank.
    EXPECT_EQ(one_model,
              "\nThe RMS deviation for covalent bonds relative to the standard \n"
              "dictionary is   0.050 Angstroms\n"
              "\n\nThe following table contains a list of the covalent bonds\n"
              "greater than 6.0*RMSD.\n\n\n"
              " Deviation  Residue  Chain  Sequence  AT1  -  AT2    Bond    Dictionary\n"
              "             Name     ID     Number                 Distance    Value\n"
              "------------------------------------------------------------------------\n"
              "   0.500     GLY             120      C    -  N      1.829     1.329\n");
    // The counter is not reset here: the call adds its one row to the 1 already held, giving 2. A
    // model count of 2 inserts a Model column, and the row shows the record's own model number 2.
    const std::string models = written_by([&](FILE* out) { PrintBondReport(list, 2, counter, out); });
    EXPECT_EQ(counter, 2);
    EXPECT_NE(models.find(" Deviation  Residue  Chain  Sequence  Model  AT1  -  AT2    Bond    Dictionary\n"),
              std::string::npos);
    EXPECT_NE(models.find("   0.500     GLY             120        2   C    -  N      1.829     1.329\n"),
              std::string::npos)
        << models;
}

// Trace: 98 exact angles and two off by +10 and -10 give RMSD sqrt(200 / 100) = 1.414, printed
// 1.4; the limit is 6 * 1.414 = 8.49, and both 10-degree deviations exceed it, so a negative
// deviation is listed as well.
TEST(GeometrySections, AngleBeyondSixRmsdBothSides) {
    ValidationEntry::List<GeometryDeviation> list;
    for (int i = 0; i < 98; ++i) list.push_back(record("ALA", i + 1, "A", "N-CA-C", 111.2, 111.2));
    list.push_back(record("SER", 7, "B", "CA-CB-OG", 121.1, 111.1));
    list.push_back(record("SER", 8, "B", "CA-CB-OG", 101.1, 111.1));
    int counter = 0;
    const std::string text = written_by([&](FILE* out) { PrintAngleReport(list, 1, counter, out); });
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(text,
              "\nThe RMS deviation for covalent angles relative to the standard \n"
              "dictionary is    1.4 degrees.\n"
              "\nThe following table contains a list of the covalent bond angles\n"
              "greater than 6.0*RMSD.\n\n\n"
              " Deviation  Residue  Chain  Sequence  AT1  -  AT2  -  AT3    Bond    Dictionary\n"
              "             Name     ID     Number                          Angle      Value\n"
              "--------------------------------------------------------------------------------\n"
              "    10.0    SER       B        7      CA   -  CB   -  OG     121.1     111.1\n"
              "   -10.0    SER       B        8      CA   -  CB   -  OG     101.1     111.1\n");
    // Any model count above 1 adds the Model column; the rows built by record() carry model 1.
    const std::string models = written_by([&](FILE* out) { PrintAngleReport(list, 3, counter, out); });
    EXPECT_NE(models.find("                              Angle      Value\n"), std::string::npos);
    EXPECT_NE(models.find("    10.0    SER       B        7         1   CA   -  CB   -  OG     121.1     111.1\n"),
              std::string::npos)
        << models;
}

// ScratchDir supplies the run() helper and the folder into which a run writes its letter and
// summary files.
class GeometryLetter : public vt::ScratchDir {};

// The rows of the table whose heading holds `heading`: the lines after its
// dashed line, up to the first empty line.
int table_rows(const std::string& letter, const std::string& heading) {
    size_t at = letter.find(heading);
    if (at == std::string::npos) return 0;
    at = letter.find("\n---", at);
    if (at == std::string::npos) return 0;
    at = letter.find('\n', at + 1);
    int rows = 0;
    while (at != std::string::npos && at + 1 < letter.size() && letter[at + 1] != '\n') {
        ++rows;
        at = letter.find('\n', at + 1);
    }
    return rows;
}

// The number before `phrase` in the summary line; -1 when absent.
int counted(const std::string& summary, const std::string& phrase) {
    const size_t at = summary.find(phrase);
    if (at == std::string::npos) return -1;
    size_t begin = at;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(summary[begin - 1]))) --begin;
    return std::stoi(summary.substr(begin, at - begin));
}

// The letter's bond and angle tables list exactly as many rows as the
// summary line counts, for a real entry.
TEST_F(GeometryLetter, SummaryCountsAgreeWithTheLetterTables) {
    // The input list file names one compressed entry; the run is expected to write 2XHE.letter and
    // VALIDATION.summary into the scratch folder.
    const std::string entry = vt::kTestData + "/entries/2XHE.pdb.gz";
    vt::write_file("list", entry + "\n");
    const Run r = run({"-list", "list", "-l", "-path", vt::kDataRoot});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string letter = vt::read_file("2XHE.letter");
    ASSERT_FALSE(letter.empty());
    const std::string summary = vt::read_file("VALIDATION.summary");
    const int bonds = table_rows(letter, "AT1  -  AT2    Bond");
    const int angles = table_rows(letter, "AT1  -  AT2  -  AT3    Bond");
    EXPECT_NE(letter.find("The RMS deviation for covalent bonds"), std::string::npos);
    // When the letter lists bond rows, the summary must count the same number. When it lists none,
    // the summary must not mention bad bonds and the letter must carry the all-within sentence
    // instead.
    if (bonds > 0) {
        EXPECT_EQ(counted(summary, " bad bond distance(s)"), bonds) << summary;
    } else {
        EXPECT_EQ(summary.find("bad bond distance"), std::string::npos);
        EXPECT_NE(letter.find("All covalent bonds lie within"), std::string::npos);
    }
    if (angles > 0) {
        // The phrase is matched exactly as the summary spells it.
        EXPECT_EQ(counted(summary, " bad bond angles(s)"), angles) << summary;
    } else {
        EXPECT_EQ(summary.find("bad bond angles"), std::string::npos);
    }
    // At least one table must have rows; otherwise two empty tables would pass the comparisons
    // without testing them.
    EXPECT_GT(bonds + angles, 0) << "2XHE has a few outliers beyond 6 RMSD";
    // A real protein of L-amino acids: no chirality rows.
    EXPECT_EQ(summary.find("chirality error"), std::string::npos);
}

}  // namespace

namespace {

// An arginine whose NH1 lies trans to CD (all five atoms in one plane).
std::unique_ptr<ValidationEntry> trans_arginine_entry(int method) {
    // Builds a single-model entry holding one protein chain A with one ARG 11. All five atoms lie
    // in the z = 0 plane, and the method code is passed through unchanged (the tests use 4 for NMR
    // and 2 for X-ray).
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    entry->method = method;
    Model* model = entry->AddModel();
    auto chain = std::make_unique<Chain>();
    chain->type = kind_ATOMP;
    chain->label_asym_id = chain->auth_asym_id = "A";
    auto residue = std::make_unique<Residue>();
    residue->SetName("ARG");
    residue->SetNumber(11);
    residue->SetAuthNumber(11);
    // AddAtom's messages are collected here and not checked.
    std::string report;
    const struct {
        const char* name;
        double x, y;
    } atoms[] = {{"CD", 0, 0}, {"NE", 1.46, 0}, {"CZ", 2.1, 1.15}, {"NH1", 3.43, 1.15}, {"NH2", 1.45, 2.3}};
    for (const auto& a : atoms) residue->AddAtom(vt::MakeAtom(a.name, "ARG", "A", 11, a.x, a.y, 0.0), report);
    chain->AddResidue(std::move(residue));
    model->AddChain(std::move(chain));
    return entry;
}

// Gives the section a three-line template and then copies whatever template lines remain, so the
// output shows both what the section wrote and what it consumed. For method 2 only "end" survives:
// the heading and placeholder lines are used up without any output.
std::string ez_section(ValidationEntry& entry) {
    const std::string text = "heading\n$$@EZ@$$\nend\n";
    // fmemopen takes a non-const buffer, but the stream is opened read-only; `text` must outlive
    // `in`, which is closed before returning.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    LetterTemplate tmpl(in);
    const std::string out = written_by([&](FILE* letter) {
        WriteGeometrySection(entry, tmpl, letter, "EZ");
        std::string line;
        while (tmpl.ReadLine(line)) std::fputs(line.c_str(), letter);
    });
    std::fclose(in);
    return out;
}

TEST(GeometrySections, NameChangesOnlyForNmrEntries) {
    // ASSERT rather than skip: this test fails outright when the filter library is not loaded.
    ASSERT_TRUE(vt::filter_library_loaded());
    // For method 4 the template heading is kept and a table lists NH1 and NH2 of model 1, with the
    // original-name column left empty.
    auto nmr = trans_arginine_entry(4);
    EXPECT_EQ(ez_section(*nmr),
              "heading\n"
              "Model  Chain  Residue  Residue  Atom Name  Original\n"
              "               Name    Number              Atom Name\n"
              "-----  -----  -------  -------  --------   ---------\n"
              "  1    A       ARG       11       NH1\n"
              "  1    A       ARG       11       NH2\n"
              "end\n");
    auto xray = trans_arginine_entry(2);
    EXPECT_EQ(ez_section(*xray), "end\n");
}

}  // namespace
