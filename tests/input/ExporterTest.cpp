// The exporter against the readers: a structure written as PDB text, ZEB
// text and CIF-form ZEB and read back holds the same records and atoms, on
// real entries and on structures made by random sequences of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "MmcifTestSupport.h"
#include "input/Exporter.h"
#include "input/HeaderImport.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"

namespace {

using input_test::TempDir;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A field as compared: numbers by value, texts upper-cased. A continued
// text broken after a comma is joined with a blank, so ", " and ","
// compare alike; the CIF form's reader normalises runs of blanks.
std::string comparable(const std::string& text, int type) {
    if ((type == 1 || type == 2) && !text.empty()) {
        char number[64];
        std::snprintf(number, sizeof number, "%.4f", std::strtod(text.c_str(), nullptr));
        return number;
    }
    std::string out = upper(text);
    for (size_t at = out.find("  "); at != std::string::npos; at = out.find("  ", at)) out.erase(at, 1);
    for (size_t at = out.find(", "); at != std::string::npos; at = out.find(", ", at)) out.erase(at + 1, 1);
    return out;
}

// Every stored record as one line of comparable fields, per kind.
std::map<std::string, std::vector<std::string>> records_of(Structure& s) {
    std::map<std::string, std::vector<std::string>> all;
    for (int t = 0; t < record_token_count; ++t) {
        const std::string name = record_tokens[t].name;
        if (name == "MASTER" || name == "CONECT" || name == "COORDH") continue;
        for (TextRecord* r = s.Records(t)->First(); r != nullptr; r = r->next) {
            std::string line;
            for (int f = 1; f < r->field_count; ++f) {
                line += comparable(record_get_field(r, f), record_tokens[t].fields[static_cast<size_t>(f)].type) + "|";
            }
            all[name].push_back(line);
        }
    }
    for (int j = 0; j < jrnl_token_count; ++j) {
        for (TextRecord* r = s.JrnlRecords(j)->First(); r != nullptr; r = r->next) {
            std::string line;
            for (int f = 1; f < r->field_count; ++f) {
                line += comparable(record_get_field(r, f), jrnl_tokens[j].fields[static_cast<size_t>(f)].type) + "|";
            }
            all[std::string("JRNL ") + jrnl_tokens[j].name].push_back(line);
        }
    }
    return all;
}

// Every atom of every model as one sorted line (the serial numbers, which
// the writers make anew, left out).
std::vector<std::vector<std::string>> atoms_of(Structure& s) {
    std::vector<std::vector<std::string>> models;
    for (auto& model : s.models) {
        std::vector<std::string> atoms;
        for (Chain* c = model->GetFirstChain(); c != nullptr; c = model->GetNextChain()) {
            for (Residue* r = c->GetFirstResidue(); r != nullptr; r = c->GetNextResidue()) {
                for (int slot = 0; slot < r->AtomCount(); ++slot) {
                    Atom* a = r->GetAtom(slot);
                    if (a == nullptr || r->IsRemoved(slot)) continue;
                    char line[512];
                    const COORD p = a->GetCoord();
                    std::snprintf(line, sizeof line, "%s|%d|%s|%s|%s|%s|%s|%.3f|%.3f|%.3f|%.2f|%.2f", a->GetAuthAsymId(),
                                  a->GetAuthSeqId(), a->GetInsCode(), a->GetAuthCompId(), a->GetLabelAtomId(),
                                  a->GetLabelAltId(), a->GetLabelCompId(), p.x, p.y, p.z,
                                  static_cast<double>(a->GetOccupancy()), static_cast<double>(a->GetBIso()));
                    std::string text = line;
                    if (a->HasAniso()) {
                        for (int32_t u : a->GetAniso()) text += "|" + std::to_string(u);
                    }
                    atoms.push_back(text);
                }
            }
        }
        std::sort(atoms.begin(), atoms.end());
        models.push_back(atoms);
    }
    return models;
}

struct Form {
    const char* name;
    int format;  // of the exporter
    int reader;  // 0 PDB text, 1 ZEB
};
const Form kForms[] = {{"PDB text", 2, 0}, {"ZEB text", 1, 1}, {"CIF-form ZEB", 6, 1}};

// Writes the entry in the form and reads the file back.
input_test::ReadResult round_trip(ValidationEntry& entry, const Form& form, const TempDir& dir) {
    const std::string path = dir.file(std::string("out.") + std::to_string(form.format));
    entry.SetOutputFile(path.c_str());
    EXPECT_EQ(entry.WriteFile(form.format, 0, 0, 0, 0), 0) << form.name;
    return input_test::read_structure_text(input_test::read_file(path), form.reader, entry.name);
}

// `records`: compare the records too (not for files whose records are not
// in their columns).
void expect_same(ValidationEntry& original, ValidationEntry& copy, const Form& form, bool records = true) {
    SCOPED_TRACE(form.name);
    // The CIF form takes its identifier from a ZEBFIL record only.
    if (form.format != 6) {
        EXPECT_EQ(copy.entry_id, original.entry_id);
    }
    EXPECT_EQ(copy.method, original.method);
    const auto a = records_of(original);
    const auto b = records_of(copy);
    for (const auto& [kind, lines] : a) {
        if (!records) break;
        ASSERT_TRUE(b.count(kind)) << kind;
        EXPECT_EQ(b.at(kind), lines) << kind;
    }
    for (const auto& [kind, lines] : b) {
        if (records) {
            EXPECT_TRUE(a.count(kind)) << kind << " appeared";
        }
    }
    const auto atoms_a = atoms_of(original);
    const auto atoms_b = atoms_of(copy);
    ASSERT_EQ(atoms_b.size(), atoms_a.size());
    for (size_t m = 0; m < atoms_a.size(); ++m) {
        ASSERT_EQ(atoms_b[m].size(), atoms_a[m].size()) << "model " << m + 1;
        for (size_t i = 0; i < atoms_a[m].size(); ++i) ASSERT_EQ(atoms_b[m][i], atoms_a[m][i]) << "model " << m + 1;
    }
}

class Exporter : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }
};

TEST_F(Exporter, RealEntriesComeBackInEveryForm) {
    // The REMARK lines of the last two have no remark numbers in their
    // columns; only their atoms are compared.
    const struct {
        const char* file;
        bool records;
    } entries[] = {{"1A8O.pdb.gz", true},
                   {"1LCD.pdb.gz", true},
                   {"2XHE.pdb.gz", true},
                   {"a_structure.pdb.gz", false},
                   {"disordered.pdb", false}};
    for (const auto& [file, records] : entries) {
        SCOPED_TRACE(file);
        auto read = input_test::read_structure_file(std::string(input_test::kEntryDir) + "/" + file);
        ASSERT_EQ(read.status, 1);
        TempDir dir;
        for (const Form& form : kForms) {
            auto back = round_trip(*read.entry, form, dir);
            ASSERT_EQ(back.status, 1) << form.name;
            expect_same(*read.entry, *back.entry, form, records);
        }
    }
}

// An mmCIF entry keeps its dates as the file gives them (YYYY-MM-DD), which
// do not fit the 9-column date of a PDB HEADER line. Made ready for the
// output layout, its dates come back as the same entry's PDB file has them;
// in the ZEB layout an 11-column date also gets its four-digit year.
TEST_F(Exporter, DatesTakeTheLayoutOfTheOutput) {
    const std::string data = TEST_DATA_DIR;
    std::string pdb_header_date, pdb_last_revision;
    for (const std::string& line :
         input_test::split_lines(input_test::read_entry_text(data + "/entries/1A8O.pdb.gz"))) {
        if (line.rfind("HEADER", 0) == 0) pdb_header_date = line.substr(50, 9);
        if (line.rfind("REVDAT   5", 0) == 0) pdb_last_revision = line.substr(13, 9);
    }
    ASSERT_EQ(pdb_header_date, "27-MAR-98");
    ASSERT_EQ(pdb_last_revision, "03-NOV-09");

    const struct {
        const char* name;
        int layout;
        Form form;
    } outputs[] = {{"PDB", kDatePdb, kForms[0]}, {"ZEB text", kDateZebText, kForms[1]}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        TempDir dir;
        auto entry =
            mmcif_test::read_mmcif(mmcif_test::unpack_entry(dir, data + "/cif/1A8O.cif.gz"), 0);
        ASSERT_TRUE(entry);
        ImportCifHeader(*entry);
        ASSERT_EQ(input_test::record_text(*entry, "HEADER", 0, 2), "1998-03-27");
        // A release date as the mmCIF file gives the last revision.
        const int releas = get_token_index("RELEAS");
        TextRecord* record = entry->Records(releas)->Append(record_tokens[releas]);
        record_set_field(record, "REL", 1);
        record_set_field(record, "2009-11-03", 2);

        entry->PrepareRecordsForOutput(output.layout);
        auto back = round_trip(*entry, output.form, dir);
        ASSERT_EQ(back.status, 1);
        EXPECT_EQ(input_test::record_text(*back.entry, "HEADER", 0, 2), pdb_header_date);
        if (output.layout == kDateZebText) {
            EXPECT_EQ(input_test::record_text(*back.entry, "RELEAS", 0, 2),
                      pdb_last_revision.substr(0, 7) + "2009");
        } else {
            EXPECT_EQ(back.entry->CountRecords(releas), 0);  // a ZEB-only record
        }
    }
}

// Made ready for output: serials counted where empty, the rows of a matrix
// named 1, 2, 3 over and over, dates in the output's layout within their
// columns (the measurement date of the PDB layout one column wider).
TEST_F(Exporter, RecordsAreNumberedNamedAndDatedForTheOutput) {
    struct Case {
        const char* kind;
        int layout;
        int field;  // the field given and read back, one value a record
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    const std::string bad = "NOTADATEATALL";  // 13 characters
    const Case cases[] = {
        // The k-th record gets k where its serial is empty.
        {"TVECT", kDatePdb, 1, {"", "7", ""}, {"1", "7", "3"}},
        {"HELIX", kDateZebText, 1, {"", ""}, {"1", "2"}},
        {"DTMEAS", kDatePdb, 1, {"4", ""}, {"4", "2"}},
        // Matrix rows by their place, 1 to 3 and again; a name that ends in
        // a digit stays, and so does the serial of a matrix kind.
        {"SCALE", kDatePdb, 0, {"", "", ""}, {"SCALE1", "SCALE2", "SCALE3"}},
        {"ORIGX", kDatePdb, 0, {"", "", "", ""}, {"ORIGX1", "ORIGX2", "ORIGX3", "ORIGX1"}},
        {"MTRIX", kDatePdb, 0, {"", "", "MTRIX3", "", ""}, {"MTRIX1", "MTRIX2", "MTRIX3", "MTRIX1", "MTRIX2"}},
        {"MTRIX", kDatePdb, 1, {"", ""}, {"", ""}},
        // Dates: converted, or cut to the field's width when they do not read.
        {"HEADER", kDatePdb, 2, {"1998-03-27"}, {"27-MAR-98"}},
        {"HEADER", kDatePdb, 2, {bad}, {bad.substr(0, 9)}},
        {"DTMEAS", kDatePdb, 2, {"1998-03-27"}, {"27-MAR-98"}},
        {"DTMEAS", kDateZebText, 2, {"1998-03-27"}, {"27-MAR-1998"}},
        {"DTMEAS", kDatePdb, 2, {bad}, {bad.substr(0, 12)}},
        {"DTMEAS", kDateZebText, 2, {bad}, {bad.substr(0, 11)}},
        {"RELEAS", kDatePdb, 2, {bad}, {bad.substr(0, 11)}},
        {"REVDAT", kDatePdb, 3, {"", "2009-11-03"}, {"", "03-NOV-09"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " field " + std::to_string(c.field) + " layout " +
                     std::to_string(c.layout));
        const int kind = get_token_index(c.kind);
        ASSERT_GE(kind, 0);
        ValidationEntry entry(record_token_count, jrnl_token_count);
        for (const std::string& value : c.given) {
            TextRecord* record = entry.Records(kind)->Append(record_tokens[kind]);
            if (!value.empty()) record_set_field(record, value.c_str(), c.field);
        }
        entry.PrepareRecordsForOutput(c.layout);
        std::vector<std::string> got;
        for (TextRecord* r = entry.Records(kind)->First(); r != nullptr; r = r->next)
            got.push_back(record_get_field(r, c.field));
        EXPECT_EQ(got, c.expected);
    }
}

// A random structure as PDB text: header records, chains of amino acids,
// a ligand, waters, alternate locations, insertion codes, blank values,
// anisotropic factors, optional models.
std::string random_structure(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text = "HEADER    RANDOM TEST STRUCTURE                       01-JAN-20   9XYZ              \n";
    std::string title = "TITLE     A RANDOM";
    for (int w = pick(30); w > 0; --w) title += " WORD" + std::to_string(pick(1000));
    text += title.substr(0, 80) + "\n";
    text += "COMPND    MOL_ID: 1;\nCOMPND   2 MOLECULE: PROTEIN " + std::to_string(pick(100)) + ";\n";
    text += "EXPDTA    " + std::string(pick(2) ? "X-RAY DIFFRACTION" : "SOLUTION NMR") + "\n";
    text += "REMARK   2\nREMARK   2 RESOLUTION. 2.10 ANGSTROMS.\n";
    text += "REMARK 465\nREMARK 465   M RES C SSSEQI\n";
    const char* amino[] = {"ALA", "GLY", "SER", "CYS", "LEU", "LYS"};
    const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB "};
    const int models = pick(3) == 0 ? 2 + pick(3) : 1;
    const int chains = 1 + pick(3);
    std::vector<std::vector<int>> lengths(static_cast<size_t>(chains));
    for (auto& length : lengths) length.push_back(2 + pick(6));
    int serial = 0;
    for (int m = 1; m <= models; ++m) {
        if (models > 1) text += "MODEL     " + std::to_string(m) + "\n";
        std::mt19937 same(42);  // every model has the same residues
        for (int c = 0; c < chains; ++c) {
            const char chain = static_cast<char>('A' + c);
            for (int r = 1; r <= lengths[static_cast<size_t>(c)][0]; ++r) {
                const char* residue = amino[same() % 6];
                const char ins = same() % 7 == 0 ? 'B' : ' ';
                for (int a = 0; a < 5; ++a) {
                    if (std::string(residue) == "GLY" && a == 4) continue;
                    const int alternates = same() % 9 == 0 ? 2 : 1;
                    for (int alt = 0; alt < alternates; ++alt) {
                        const char alt_id = alternates == 2 ? static_cast<char>('A' + alt) : ' ';
                        std::string line = input_test::atom_line(
                            "ATOM", ++serial, names[a], alt_id, residue, chain, r, ins, r * 3.8 + a * 0.7 + c * 30,
                            a * 1.1 + alt * 0.3, m * 0.01 + pick(1000) / 1000.0, alternates == 2 ? 0.5 : 1.0,
                            10 + pick(500) / 10.0);
                        if (pick(10) == 0) line.replace(54, 12, std::string(12, ' '));
                        text += line + "\n";
                        if (pick(4) == 0) {
                            char aniso[96];
                            std::snprintf(aniso, sizeof aniso, "ANISOU%5d %-4s%c%-4s%c%4d%c %7d%7d%7d%7d%7d%7d\n",
                                          serial, names[a], alt_id, residue, chain, r, ins, pick(3000), pick(3000),
                                          pick(3000), pick(600) - 300, pick(600) - 300, pick(600) - 300);
                            text += aniso;
                        }
                    }
                }
            }
            text += "TER\n";
        }
        text += input_test::atom_line("HETATM", ++serial, " O  ", ' ', "HOH", 'A', 100 + m, ' ', 5, 5, 5) + "\n";
        text += input_test::atom_line("HETATM", ++serial, "ZN  ", ' ', "ZN", 'A', 200, ' ', 15, 5, 5) + "\n";
        if (models > 1) text += "ENDMDL\n";
    }
    text += "END\n";
    return text;
}

TEST_F(Exporter, RandomStructuresComeBackInEveryForm) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 24; ++round) {
        const std::string text = random_structure(random);
        SCOPED_TRACE("round " + std::to_string(round) + "\n" + text);
        auto read = input_test::read_structure_text(text);
        ASSERT_EQ(read.status, 1);
        TempDir dir;
        for (const Form& form : kForms) {
            auto back = round_trip(*read.entry, form, dir);
            ASSERT_EQ(back.status, 1);
            expect_same(*read.entry, *back.entry, form);
            // Written again, the copy gives the same structure.
            auto again = round_trip(*back.entry, form, dir);
            expect_same(*back.entry, *again.entry, form);
        }
    }
}

TEST_F(Exporter, ModelFramesHydrogensAndConectRecords) {
    const std::string model = input_test::atom_line("ATOM", 1, " N  ", ' ', "ALA", 'A', 1, ' ', 1, 2, 3) + "\n" +
                              input_test::atom_line("ATOM", 2, " H  ", ' ', "ALA", 'A', 1, ' ', 1.9, 2, 3) + "\n" +
                              input_test::atom_line("ATOM", 3, " CA ", ' ', "ALA", 'A', 1, ' ', 1, 3.4, 3) + "\n";
    auto read = input_test::read_structure_text("MODEL        1\n" + model + "ENDMDL\nMODEL        2\n" + model +
                                                "ENDMDL\n");
    TempDir dir;
    read.entry->SetOutputFile(dir.file("two.pdb").c_str());
    ASSERT_EQ(read.entry->WriteFile(2, 1, 0, 0, 0), 0);
    const auto lines = input_test::split_lines(input_test::read_file(dir.file("two.pdb")));
    std::vector<std::string> frames;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), 80u) << line;
        if (line.rfind("MODEL", 0) == 0 || line.rfind("ENDMDL", 0) == 0) frames.push_back(line.substr(0, 14));
        // One-residue chains are not polymers: their atoms are HETATM lines.
        if (line.rfind("HETATM", 0) == 0) frames.push_back(line.substr(6, 8));
    }
    // Hydrogens left out, serials running on without gaps.
    EXPECT_EQ(frames, (std::vector<std::string>{"MODEL        1", "    1  N", "    2  C", "ENDMDL        ",
                                                "MODEL        2", "    3  N", "    4  C", "ENDMDL        "}));

    // The bond graph keeps an atom's eight partners in ascending order.
    BondGraph graph;
    for (int partner = 9; partner >= 2; --partner) bond_graph_add_bond(graph, 1, partner);
    bond_graph_add_bond(graph, 1, 5);
    ASSERT_EQ(graph.at(1).size(), 8u);
    EXPECT_EQ(*graph.at(1).begin(), 2);

    // Unwritable output is reported.
    read.entry->SetOutputFile(dir.file("missing/folder/x.pdb").c_str());
    EXPECT_EQ(read.entry->WriteFile(2, 0, 0, 0, 0), -1);
}

TEST_F(Exporter, ConectRecordsFromLinksAndComponents) {
    // Two cysteines 2.05 apart with an SSBOND, and a LINK across the
    // symmetry code 2_555 that gives no bond.
    std::string text =
        "SSBOND   1 CYS A    1    CYS A    2                          1555   1555  2.05  \n"
        "LINK         N   CYS A   1                 C   CYS A   2     1555   2555  1.33  \n";
    text += input_test::atom_line("ATOM", 1, " N  ", ' ', "CYS", 'A', 1, ' ', 0, 0, 0) + "\n";
    text += input_test::atom_line("ATOM", 2, " SG ", ' ', "CYS", 'A', 1, ' ', 5, 0, 0) + "\n";
    text += input_test::atom_line("ATOM", 3, " SG ", ' ', "CYS", 'A', 2, ' ', 7.05, 0, 0) + "\n";
    text += input_test::atom_line("ATOM", 4, " C  ", ' ', "CYS", 'A', 2, ' ', 9, 0, 0) + "\n";
    auto read = input_test::read_structure_text(text);
    TempDir dir;
    read.entry->SetOutputFile(dir.file("c.pdb").c_str());
    ASSERT_EQ(read.entry->WriteFile(2, 0, 1, 0, 0), 0);
    std::vector<std::string> conect;
    for (const std::string& line : input_test::split_lines(input_test::read_file(dir.file("c.pdb")))) {
        if (line.rfind("CONECT", 0) == 0) conect.push_back(line.substr(0, 16));
    }
    EXPECT_EQ(conect, (std::vector<std::string>{"CONECT    2    3", "CONECT    3    2"}));
}

// An atom with eight partners: its bonds go into two CONECT lines of four
// partners each, every partner's line names it back.
TEST_F(Exporter, EightPartnersMakeTwoConectLinesOfFour) {
    std::string text;
    for (int k = 1; k <= 8; ++k) {
        char link[96];
        std::snprintf(link, sizeof link, "LINK        ZN    ZN A 100                 O   HOH A%4d     1555   1555  2.10  \n",
                      200 + k);
        text += link;
    }
    text += input_test::atom_line("HETATM", 1, "ZN  ", ' ', " ZN", 'A', 100, ' ', 0, 0, 0, 1.0, 20.0, "ZN") + "\n";
    const double d = 2.1;
    const double axes[8][3] = {{d, 0, 0}, {-d, 0, 0}, {0, d, 0}, {0, -d, 0},
                               {0, 0, d}, {0, 0, -d}, {1.5, 1.5, 0}, {-1.5, -1.5, 0}};
    for (int k = 1; k <= 8; ++k) {
        text += input_test::atom_line("HETATM", 1 + k, " O  ", ' ', "HOH", 'A', 200 + k, ' ', axes[k - 1][0],
                                      axes[k - 1][1], axes[k - 1][2], 1.0, 20.0, "O") + "\n";
    }
    auto read = input_test::read_structure_text(text);
    TempDir dir;
    read.entry->SetOutputFile(dir.file("zn.pdb").c_str());
    ASSERT_EQ(read.entry->WriteFile(2, 0, 1, 0, 0), 0);
    std::vector<std::string> conect;
    for (const std::string& line : input_test::split_lines(input_test::read_file(dir.file("zn.pdb")))) {
        if (line.rfind("CONECT", 0) == 0) conect.push_back(line.substr(0, 31));
    }
    std::vector<std::string> expected = {"CONECT    1    2    3    4    5", "CONECT    1    6    7    8    9"};
    for (int k = 2; k <= 9; ++k) {
        char line[64];  // room for any int, as -O1 cannot see k's range
        std::snprintf(line, sizeof line, "CONECT%5d%5d                    ", k, 1);
        expected.push_back(std::string(line).substr(0, 31));
    }
    EXPECT_EQ(conect, expected);
}

}  // namespace
