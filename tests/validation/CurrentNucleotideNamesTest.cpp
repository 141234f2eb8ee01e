// Entries written with today's nucleotide names (DA ... DT, C1', OP1, C7,
// H5'') and the same coordinates under the older names (A ... T, C1*, O1P,
// C5M, 1H5*) give the same analysis: biopython's 1LCD as PDB text and as its
// archive mmCIF (label and author columns), and an RNA made from that mmCIF;
// also with a modified nucleotide (5CM, 5MU) put in the place of one of them.
// tests/validation/nucleotide_name_copies.py writes the older-name copies
// from the real files, so the program's older-name path is the reference;
// gemmi measures the bonds and angles of the file as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"

namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kCopies = vt::kTestData + "/../validation/nucleotide_name_copies.py";
const std::string kOracle = vt::kTestData + "/../analysis/geometry_oracle.py";
const std::string kStructdump = std::string(TOOLS_DIR) + "/structdump";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// A residue name in the older spelling: today's deoxy names lose their "D".
std::string older_residue(const std::string& name) {
    static const std::set<std::string> kDeoxy = {"DA", "DC", "DG", "DT"};
    return kDeoxy.count(name) != 0 ? name.substr(1) : name;
}

bool is_nucleotide(const std::string& name) {
    static const std::set<std::string> kBases = {"A", "C", "G", "T", "U"};
    return kBases.count(older_residue(name)) != 0;
}

// The records of `structdump --geometry`, their residue-name field in the
// older spelling; and how many of each kind belong to nucleotides.
struct Geometry {
    std::vector<std::string> records;
    std::map<std::string, int> nucleotide_counts;
};

Geometry geometry_of(const std::string& dump) {
    Geometry g;
    for (const std::string& line : lines_of(dump)) {
        std::vector<std::string> f = fields_of(line);
        if (f.size() < 5) continue;
        if (is_nucleotide(f[3])) ++g.nucleotide_counts[f[0]];
        f[3] = older_residue(f[3]);
        std::string joined;
        for (const std::string& field : f) joined += field + "\t";
        g.records.push_back(joined);
    }
    return g;
}

// The contact records that join an O3* (or C3*) to the phosphate of the
// next nucleotide, which are bonds, and those naming an atom by a name of
// today's spelling (a prime, OP1, ...).
struct Contacts {
    std::vector<std::string> backbone;
    std::vector<std::string> current_names;
    int nucleotide = 0;
};

Contacts contacts_of(const std::string& dump) {
    static const std::set<std::pair<std::string, std::string>> kBonded = {
        {"O3*", "P"}, {"C3*", "P"}, {"O3*", "O1P"}, {"O3*", "O2P"}, {"O3*", "O5*"}};
    Contacts c;
    for (const std::string& line : lines_of(dump)) {
        const std::vector<std::string> f = fields_of(line);
        if (f.size() < 13) continue;
        const std::string& atom1 = f[5];
        const std::string& atom2 = f[11];
        if (is_nucleotide(f[2]) || is_nucleotide(f[8])) ++c.nucleotide;
        if (kBonded.count({atom1, atom2}) != 0 || kBonded.count({atom2, atom1}) != 0) c.backbone.push_back(line);
        for (const std::string& atom : {atom1, atom2}) {
            if (atom.find('\'') != std::string::npos || atom.rfind("OP", 0) == 0) c.current_names.push_back(line);
        }
    }
    return c;
}

// The pairs of a contact dump without their chains: mmCIF and PDB text
// list the same pairs under other label chain ids (PDB text keeps the
// file's id for the waters of a chain, numbered from 1 like the chain
// itself).
std::multiset<std::string> pairs_of(const std::string& dump) {
    std::multiset<std::string> pairs;
    for (const std::string& line : lines_of(dump)) {
        std::vector<std::string> f = fields_of(line);
        if (f.size() < 13) continue;
        f[1] = f[7] = "";
        std::string joined;
        for (const std::string& field : f) joined += field + "\t";
        pairs.insert(joined);
    }
    return pairs;
}

// A letter's text with today's deoxy residue names in the older spelling and
// runs of blanks as one, so that letters of the two namings compare.
std::string comparable_letter(const std::string& letter) {
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (size_t i = 0; i < letter.size(); ++i) {
        const bool deoxy = letter[i] == 'D' && i + 1 < letter.size() &&
                           std::string("ACGT").find(letter[i + 1]) != std::string::npos &&
                           (i == 0 || !word_char(letter[i - 1])) &&
                           (i + 2 >= letter.size() || !word_char(letter[i + 2]));
        if (deoxy) continue;
        if (letter[i] == ' ' && !out.empty() && out.back() == ' ') continue;
        out += letter[i];
    }
    return out;
}

// The lines of one section of a letter: from its heading to the next blank
// line after its rows.
std::vector<std::string> section_rows(const std::string& letter, const std::string& heading) {
    std::vector<std::string> rows;
    const std::vector<std::string> lines = lines_of(letter);
    auto at = std::find(lines.begin(), lines.end(), heading);
    if (at == lines.end()) return rows;
    bool started = false;
    for (++at; at != lines.end(); ++at) {
        const bool row = at->find('(') != std::string::npos && at->find(')') != std::string::npos &&
                         at->rfind("     ", 0) == 0;
        if (row) {
            started = true;
            rows.push_back(*at);
        } else if (started && at->rfind("                ", 0) == 0) {
            rows.back() += *at;  // the row's further names
        } else if (started) {
            break;
        }
    }
    return rows;
}

// Rows of nucleotides: the residue name is the first word.
std::vector<std::string> nucleotide_rows(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        std::istringstream words(row);
        std::string word;
        words >> word;
        if (is_nucleotide(word.substr(0, word.find('(')))) out.push_back(comparable_letter(row));
    }
    return out;
}

class CurrentNucleotideNames : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        int status = -1;
        run_csh_command({kPython, "-c", "import gemmi"}, ChildOutput{"/dev/null", true}, &status);
        ASSERT_EQ(status, 0) << "python3-gemmi is not installed (scripts/setup.sh installs it)";
    }

    static void unzip(const std::string& entry, const std::string& to) {
        int status = -1;
        run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/" + entry}, ChildOutput{to}, &status);
        ASSERT_EQ(status, 0) << entry;
    }

    static void make_copies(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {kPython, kCopies};
        argv.insert(argv.end(), args.begin(), args.end());
        int status = -1;
        run_csh_command(argv, ChildOutput{"copies.log", true}, &status);
        ASSERT_EQ(status, 0) << vt::read_file("copies.log");
    }

    static std::string structdump(const std::string& what, const std::string& file, const std::string& format) {
        const std::string out = file + what + ".txt";
        int status = -1;
        run_csh_command({kStructdump, "--root", vt::kDataRoot, "-o", format, what, file}, ChildOutput{out, true},
                        &status);
        EXPECT_EQ(status, 0) << what << " " << file;
        return vt::read_file(out);
    }

    // The letter of a -l run on the file in a folder of its own, where the
    // file is named after the entry (PDB input takes its name from the file).
    std::string letter_of(const std::string& file, const std::string& format) {
        const vt::fs::path here = vt::fs::current_path();
        const vt::fs::path folder = here / (file + ".run");
        const std::string entry = format == "2" ? "1LCD.cif" : "1LCD.pdb";
        vt::fs::create_directory(folder);
        vt::fs::copy_file(here / file, folder / entry);
        vt::fs::current_path(folder);
        const Run r = run({"-path", vt::kDataRoot, "-f", entry, "-o", format, "-l"});
        const std::string letter = vt::read_file("1LCD.letter");
        vt::fs::current_path(here);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(letter.empty()) << file;
        return letter;
    }
};

TEST_F(CurrentNucleotideNames, DnaGeometryIsTheSameUnderBothNamingsAndMatchesGemmi) {
    unzip("1LCD.pdb.gz", "today.pdb");
    unzip("1LCD.cif.gz", "today.cif");
    make_copies({"older", "today.pdb", "older.pdb"});

    const std::string today_dump = structdump("--geometry", "today.pdb", "0");
    const Geometry today = geometry_of(today_dump);
    const Geometry older = geometry_of(structdump("--geometry", "older.pdb", "0"));
    const Geometry cif = geometry_of(structdump("--geometry", "today.cif", "2"));

    // The two strands of 11 nucleotides, three models: every sugar-phosphate
    // and base bond, angle and torsion is measured.
    EXPECT_GT(today.nucleotide_counts.at("bond"), 1400);
    EXPECT_GT(today.nucleotide_counts.at("angle"), 2200);
    EXPECT_GT(today.nucleotide_counts.at("torsion"), 400);
    EXPECT_EQ(today.nucleotide_counts, older.nucleotide_counts);
    EXPECT_EQ(today.records, older.records);
    EXPECT_EQ(today.nucleotide_counts, cif.nucleotide_counts);
    EXPECT_EQ(today.records, cif.records);

    // gemmi measures the same atoms of the file as written.
    vt::write_file("today.dump", today_dump);
    int status = -1;
    run_csh_command({kPython, kOracle, "today.pdb", "today.dump"}, ChildOutput{"oracle.txt", true}, &status);
    const std::string oracle = vt::read_file("oracle.txt");
    EXPECT_EQ(status, 0) << oracle;
    int bonds = 0, angles = 0, torsions = 0;
    std::sscanf(oracle.c_str(), "checked %d bonds, %d angles, %d torsions", &bonds, &angles, &torsions);
    EXPECT_GE(bonds, today.nucleotide_counts.at("bond")) << oracle;
    EXPECT_GE(angles, today.nucleotide_counts.at("angle")) << oracle;
}

TEST_F(CurrentNucleotideNames, BondedBackboneNeighboursAreNoContacts) {
    unzip("1LCD.pdb.gz", "today.pdb");
    unzip("1LCD.cif.gz", "today.cif");
    make_copies({"older", "today.pdb", "older.pdb"});

    const std::string today_dump = structdump("--contacts", "today.pdb", "0");
    const std::string older_dump = structdump("--contacts", "older.pdb", "0");
    const std::string cif_dump = structdump("--contacts", "today.cif", "2");
    for (const auto& [label, dump] : {std::pair<std::string, std::string>{"pdb", today_dump},
                                      {"older", older_dump},
                                      {"cif", cif_dump}}) {
        const Contacts c = contacts_of(dump);
        EXPECT_TRUE(c.backbone.empty()) << label << ": " << c.backbone.front();
        EXPECT_TRUE(c.current_names.empty()) << label << ": " << c.current_names.front();
    }
    EXPECT_EQ(today_dump, older_dump);
    EXPECT_EQ(pairs_of(today_dump), pairs_of(cif_dump));
}

TEST_F(CurrentNucleotideNames, DnaLettersListTheSameFindings) {
    unzip("1LCD.pdb.gz", "today.pdb");
    unzip("1LCD.cif.gz", "today.cif");
    make_copies({"older", "today.pdb", "older.pdb"});

    const std::string today = letter_of("today.pdb", "0");
    const std::string older = letter_of("older.pdb", "0");
    const std::string cif = letter_of("today.cif", "2");
    EXPECT_EQ(comparable_letter(today), comparable_letter(older));
    // The mmCIF letter lists the same findings, then its own mmCIF checks.
    EXPECT_EQ(cif.substr(0, today.size()), today);

    // Residues are named as the file names them.
    EXPECT_NE(today.find("      DA(  1 B   1)"), std::string::npos) << today;
    // 1LCD's nucleotides hold every heavy atom and the LINK's O1P: only
    // hydrogens can be missing, and no atom is extra.
    const std::vector<std::string> missing = nucleotide_rows(section_rows(today, "MISSING ATOMS"));
    EXPECT_FALSE(missing.empty());
    for (const std::string& row : missing) {
        std::istringstream words(row.substr(row.find(')') + 1));
        for (std::string name; words >> name;) EXPECT_NE(name.find('H'), std::string::npos) << row;
    }
    EXPECT_TRUE(nucleotide_rows(section_rows(today, "EXTRA ATOMS")).empty()) << today;
    EXPECT_EQ(today.find("incorrect LINK record"), std::string::npos) << today;

    // Without the atoms of DG B 5 the chain has a gap: the missing residue
    // and the alignment name the residues as the file's SEQRES does, and
    // see no mismatch.
    std::string gapped;
    for (const std::string& line : lines_of(vt::read_file("today.pdb"))) {
        const bool atom = line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0;
        if (atom && line.size() > 26 && line.substr(17, 9) == " DG B   5") continue;
        gapped += line + "\n";
    }
    vt::write_file("gapped.pdb", gapped);
    const std::string gap = letter_of("gapped.pdb", "0");
    for (int model = 1; model <= 3; ++model)
        EXPECT_NE(gap.find("      DG(  " + std::to_string(model) + " B   5 )"), std::string::npos) << gap;
    EXPECT_NE(gap.find("   SEQRES:  DA  DA  DT  DT  DG  DT  DG  DA  DG  DC  DG"), std::string::npos) << gap;
    EXPECT_NE(gap.find("   COORDS:  DA  DA  DT  DT ...  DT  DG  DA  DG  DC  DG"), std::string::npos) << gap;
    EXPECT_EQ(gap.find("^^^"), std::string::npos) << gap;
}

TEST_F(CurrentNucleotideNames, RnaWithLabelAndAuthorNamesIsTheSameUnderBothNamings) {
    unzip("1LCD.cif.gz", "dna.cif");
    make_copies({"rna", "dna.cif", "rna.cif", "older.pdb"});
    const std::string rna = vt::read_file("rna.cif");
    ASSERT_NE(rna.find("_atom_site.auth_atom_id"), std::string::npos);
    ASSERT_NE(rna.find("\"O2'\""), std::string::npos);

    const Geometry today = geometry_of(structdump("--geometry", "rna.cif", "2"));
    const Geometry older = geometry_of(structdump("--geometry", "older.pdb", "0"));
    EXPECT_GT(today.nucleotide_counts.at("bond"), 1400);
    EXPECT_EQ(today.records, older.records);

    const Contacts today_contacts = contacts_of(structdump("--contacts", "rna.cif", "2"));
    const Contacts older_contacts = contacts_of(structdump("--contacts", "older.pdb", "0"));
    EXPECT_TRUE(today_contacts.backbone.empty()) << today_contacts.backbone.front();
    EXPECT_TRUE(today_contacts.current_names.empty()) << today_contacts.current_names.front();
    EXPECT_EQ(today_contacts.nucleotide, older_contacts.nucleotide);

    const std::string today_letter = letter_of("rna.cif", "2");
    const std::string older_letter = letter_of("older.pdb", "0");
    for (const char* section : {"MISSING ATOMS", "EXTRA ATOMS"}) {
        EXPECT_EQ(nucleotide_rows(section_rows(today_letter, section)),
                  nucleotide_rows(section_rows(older_letter, section)))
            << section;
    }
    // Every ribose holds its O2', whichever naming: none is missing.
    for (const std::string& row : nucleotide_rows(section_rows(today_letter, "MISSING ATOMS")))
        EXPECT_EQ(row.find(" O2* "), std::string::npos) << row;
}

// Rows of one residue name: the first word of the row.
std::vector<std::string> rows_of(const std::vector<std::string>& rows, const std::string& residue) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        std::istringstream words(row);
        std::string word;
        words >> word;
        if (word.substr(0, word.find('(')) == residue) out.push_back(row);
    }
    return out;
}

// The atom names a row lists after its residue.
std::vector<std::string> row_atoms(const std::string& row) {
    std::vector<std::string> names;
    std::istringstream words(row.substr(row.find(')') + 1));
    for (std::string name; words >> name;) names.push_back(name);
    return names;
}

// The names of one residue's atoms in a PDB file, each also in the older
// spelling of a modified nucleotide ("*" for the prime, O1P for OP1).
std::set<std::string> file_atom_names(const std::string& pdb, const std::string& residue) {
    std::set<std::string> names;
    for (const std::string& line : lines_of(pdb)) {
        if (line.rfind("HETATM", 0) != 0 && line.rfind("ATOM  ", 0) != 0) continue;
        if (line.size() < 20 || line.substr(17, 3) != residue) continue;
        std::string name;
        std::istringstream(line.substr(12, 4)) >> name;
        names.insert(name);
        if (name.rfind("OP", 0) == 0 && name.size() == 3) name = std::string("O") + name[2] + "P";
        std::replace(name.begin(), name.end(), '\'', '*');
        names.insert(name);
    }
    return names;
}

// The records of a geometry dump that name one residue and one atom pair
// or triple ("9/O3* 10/P").
int count_records(const Geometry& g, const std::string& residue, const std::string& atoms) {
    int n = 0;
    for (const std::string& record : g.records) {
        if (record.find("\t" + residue + "\t") != std::string::npos &&
            record.find("\t" + atoms + "\t") != std::string::npos)
            ++n;
    }
    return n;
}

// A modified nucleotide in today's names (5CM, a deoxycytidine of 1LCD made
// 5-methyl) is linked to its neighbours like the nucleotide it replaces:
// its O3'-P links are bonds, measured, and no contacts; and its atoms are
// those of its component, whichever naming the file uses.
TEST_F(CurrentNucleotideNames, ModifiedNucleotideIsLinkedAndHoldsItsComponentsAtoms) {
    unzip("1LCD.pdb.gz", "today.pdb");
    unzip("1LCD.cif.gz", "today.cif");
    make_copies({"modified", "today.pdb", "today.cif", "5cm.pdb", "5cm.cif"});
    make_copies({"older", "5cm.pdb", "older.pdb"});
    const std::string modified_pdb = vt::read_file("5cm.pdb");
    ASSERT_NE(modified_pdb.find(" OP1 5CM B  10 "), std::string::npos);
    ASSERT_NE(modified_pdb.find(" O3' 5CM B  10 "), std::string::npos);
    ASSERT_NE(vt::read_file("older.pdb").find(" O1P 5CM B  10 "), std::string::npos);

    // No contact at the backbone, and the same contacts as the entry
    // itself: the methyl group touches nothing.
    const std::string unmodified_contacts = structdump("--contacts", "today.pdb", "0");
    const std::string today_contacts = structdump("--contacts", "5cm.pdb", "0");
    const std::string older_contacts = structdump("--contacts", "older.pdb", "0");
    const std::string cif_contacts = structdump("--contacts", "5cm.cif", "2");
    for (const auto& [label, dump] : {std::pair<std::string, std::string>{"pdb", today_contacts},
                                      {"older", older_contacts},
                                      {"cif", cif_contacts}}) {
        const Contacts c = contacts_of(dump);
        EXPECT_TRUE(c.backbone.empty()) << label << ": " << c.backbone.front();
        EXPECT_TRUE(c.current_names.empty()) << label << ": " << c.current_names.front();
        EXPECT_EQ(dump.find("5CM"), std::string::npos) << label << ": " << dump;
    }
    EXPECT_EQ(today_contacts, unmodified_contacts);
    EXPECT_EQ(today_contacts, older_contacts);
    EXPECT_EQ(pairs_of(today_contacts), pairs_of(cif_contacts));

    // The links to both neighbours are measured in each of the three
    // models: the bond O3'-P from DG 9 and the angle C3'-O3'-P to DG 11.
    const Geometry today = geometry_of(structdump("--geometry", "5cm.pdb", "0"));
    const Geometry older = geometry_of(structdump("--geometry", "older.pdb", "0"));
    const Geometry cif = geometry_of(structdump("--geometry", "5cm.cif", "2"));
    EXPECT_EQ(count_records(today, "5CM", "9/O3* 10/P"), 3);
    EXPECT_EQ(count_records(today, "5CM", "10/C3* 10/O3* 11/P"), 3);
    EXPECT_EQ(count_records(today, "G", "10/O3* 11/P"), 3);
    EXPECT_EQ(today.records, older.records);
    EXPECT_EQ(today.records, cif.records);
    // Every record is one the unmodified entry has too (the modified
    // residue's own bonds have no standard).
    const Geometry unmodified = geometry_of(structdump("--geometry", "today.pdb", "0"));
    const std::set<std::string> known(unmodified.records.begin(), unmodified.records.end());
    for (std::string record : today.records) {
        const size_t at = record.find("\t5CM\t");
        if (at != std::string::npos) record.replace(at, 5, "\tC\t");
        EXPECT_EQ(known.count(record), 1u) << record;
    }

    // The letters: the residue lacks only hydrogens, none of them one the
    // file holds under another spelling, and holds no extra atom.
    const std::string today_letter = letter_of("5cm.pdb", "0");
    const std::string older_letter = letter_of("older.pdb", "0");
    const std::string cif_letter = letter_of("5cm.cif", "2");
    EXPECT_EQ(comparable_letter(today_letter), comparable_letter(older_letter));
    EXPECT_EQ(cif_letter.substr(0, today_letter.size()), today_letter);
    const std::set<std::string> held = file_atom_names(modified_pdb, "5CM");
    const std::vector<std::string> missing = rows_of(section_rows(today_letter, "MISSING ATOMS"), "5CM");
    EXPECT_EQ(missing.size(), 3u) << today_letter;
    for (const std::string& row : missing) {
        for (const std::string& name : row_atoms(row)) {
            EXPECT_EQ(name.find('H'), 0u) << row;
            EXPECT_EQ(held.count(name), 0u) << row;
        }
    }
    EXPECT_TRUE(rows_of(section_rows(today_letter, "EXTRA ATOMS"), "5CM").empty()) << today_letter;
    EXPECT_EQ(today_letter.find("EXTRA ATOMS"), std::string::npos) << today_letter;
}

// A modified ribonucleotide (5MU, the ribothymidine of transfer RNAs) in an
// RNA whose mmCIF has today's names in label and author columns is read
// like its older-name PDB copy: linked, and holding its component's atoms.
TEST_F(CurrentNucleotideNames, ModifiedRibonucleotideIsTheSameUnderBothNamings) {
    unzip("1LCD.cif.gz", "dna.cif");
    make_copies({"rna", "dna.cif", "rna.cif", "older.pdb", "A", "3"});
    ASSERT_NE(vt::read_file("rna.cif").find(" 5MU B \"O3'\" "), std::string::npos);

    const Geometry today = geometry_of(structdump("--geometry", "rna.cif", "2"));
    const Geometry older = geometry_of(structdump("--geometry", "older.pdb", "0"));
    EXPECT_EQ(count_records(today, "5MU", "2/O3* 3/P"), 3);
    EXPECT_EQ(count_records(today, "5MU", "3/C3* 3/O3* 4/P"), 3);
    EXPECT_EQ(today.records, older.records);

    const std::string today_contacts = structdump("--contacts", "rna.cif", "2");
    const Contacts c = contacts_of(today_contacts);
    EXPECT_TRUE(c.backbone.empty()) << c.backbone.front();
    EXPECT_TRUE(c.current_names.empty()) << c.current_names.front();
    EXPECT_EQ(pairs_of(today_contacts), pairs_of(structdump("--contacts", "older.pdb", "0")));

    const std::string today_letter = letter_of("rna.cif", "2");
    const std::string older_letter = letter_of("older.pdb", "0");
    const std::set<std::string> held = file_atom_names(vt::read_file("older.pdb"), "5MU");
    for (const char* section : {"MISSING ATOMS", "EXTRA ATOMS"}) {
        const std::vector<std::string> rows = rows_of(section_rows(today_letter, section), "5MU");
        EXPECT_EQ(rows, rows_of(section_rows(older_letter, section), "5MU")) << section;
        for (const std::string& row : rows) {
            for (const std::string& name : row_atoms(row)) {
                EXPECT_EQ(name.find('H'), 0u) << row;
                EXPECT_EQ(held.count(name), 0u) << row;
            }
        }
    }
    EXPECT_TRUE(rows_of(section_rows(today_letter, "EXTRA ATOMS"), "5MU").empty()) << today_letter;
}

// The plots of a whole run: the sugar-phosphate pages hold histograms.
TEST_F(CurrentNucleotideNames, SugarPhosphatePagesHoldHistograms) {
    unzip("1LCD.pdb.gz", "1LCD.pdb");
    const Run r = run({"-path", vt::kDataRoot, "-f", "1LCD.pdb"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string ps = vt::read_file("1LCD.ps");
    for (const char* title : {"(Sugar and Phosphate Bond Lengths)", "(Sugar and Phosphate Bond Angles)",
                              "(Adenine Bond Lengths)", "(Thymine Bond Angles)"}) {
        const size_t at = ps.find(title);
        ASSERT_NE(at, std::string::npos) << title;
        const size_t end = std::min(ps.find("%%Page:", at), ps.size());
        int bars = 0;
        for (const std::string& line : lines_of(ps.substr(at, end - at))) {
            if (line.size() > 2 && line.compare(line.size() - 2, 2, " P") == 0) ++bars;
        }
        EXPECT_GT(bars, 100) << title;
    }
    int status = -1;
    run_csh_command({"gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", "1LCD.ps"},
                    ChildOutput{"gs.txt", true}, &status);
    EXPECT_EQ(status, 0) << vt::read_file("gs.txt");
}

}  // namespace
