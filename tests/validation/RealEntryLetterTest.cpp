// The letter's residue sections and content checks on real entries (1A8O,
// 1LCD, 2XHE as PDB and mmCIF), checked against the entries' own REMARK 465
// and 470 records, and the summary line checked against the letter.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"

namespace {

struct Entry {
    const char* file;    // under tests/data
    const char* format;  // -o
    const char* id;      // letter base name
    const char* pdb;     // the PDB form, whose REMARKs are the oracle
};

const Entry kEntries[] = {
    {"entries/1A8O.pdb.gz", "0", "1A8O", "entries/1A8O.pdb.gz"},
    {"entries/1A8O.cif.gz", "2", "1A8O", "entries/1A8O.pdb.gz"},
    {"entries/1LCD.pdb.gz", "0", "1LCD", "entries/1LCD.pdb.gz"},
    {"cif/1LCD.cif.gz", "2", "1LCD", "entries/1LCD.pdb.gz"},
    {"entries/2XHE.pdb.gz", "0", "2XHE", "entries/2XHE.pdb.gz"},
    {"cif/2XHE.cif.gz", "2", "2XHE", "entries/2XHE.pdb.gz"},
};

// A residue as "NAME CHAIN NUMBER" with the insertion code appended to the
// number.
using ResidueId = std::string;

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string gunzip(const std::string& path) {
    const std::string out = "oracle.pdb";
    int status = -1;
    run_csh_command({"gzip", "-dc", "--", path}, {out}, &status);
    EXPECT_EQ(status, 0) << path;
    return vt::read_file(out);
}

// REMARK 465 (missing residues) and 470 (missing atoms) of a PDB text, in
// the fixed columns of those records: model 11-13, name 16-18, chain 20,
// number 22-26 (465) or 21-24 and insertion 25 (470), atoms from 28.
struct Remarks {
    std::set<ResidueId> missing_residues;
    std::map<ResidueId, std::set<std::string>> missing_atoms;
};

Remarks parse_remarks(const std::string& pdb) {
    Remarks remarks;
    bool in_465 = false, in_470 = false;
    for (const std::string& line : lines_of(pdb)) {
        if (line.rfind("REMARK 465", 0) == 0) {
            if (line.find("M RES C SSSEQI") != std::string::npos) {
                in_465 = true;
                continue;
            }
            if (!in_465 || line.size() < 26) continue;
            const std::string name = trim(line.substr(15, 3));
            const std::string chain = line.substr(19, 1);
            const std::string number = trim(line.substr(21, 5)) + (line.size() > 26 ? trim(line.substr(26, 1)) : "");
            remarks.missing_residues.insert(name + " " + chain + " " + number);
        } else if (line.rfind("REMARK 470", 0) == 0) {
            if (line.find("M RES CSSEQI") != std::string::npos) {
                in_470 = true;
                continue;
            }
            if (!in_470 || line.size() < 28) continue;
            const std::string name = trim(line.substr(15, 3));
            const std::string chain = line.substr(19, 1);
            const std::string number = trim(line.substr(20, 5));
            std::istringstream atoms(line.substr(27));
            for (std::string atom; atoms >> atom;) remarks.missing_atoms[name + " " + chain + " " + number].insert(atom);
        }
    }
    return remarks;
}

// A residue row of a section: " %7s(%3s %c%4d)" then the rest; false for
// other lines.
bool residue_row(const std::string& line, ResidueId& residue, std::string& rest, size_t close = 18) {
    if (line.size() <= close || line[0] != ' ' || line[8] != '(' || line[12] != ' ' || line[close] != ')')
        return false;
    const std::string name = trim(line.substr(1, 7));
    if (name.empty() || name.find(' ') != std::string::npos) return false;
    residue = name + " " + line.substr(13, 1) + " " + trim(line.substr(14, close - 14));
    rest = line.substr(close + 1);
    return true;
}

// The rows of one residue section of the letter: residue -> names (model
// numbers folded together).
std::map<ResidueId, std::set<std::string>> section_rows(const std::string& letter, const std::string& heading) {
    std::map<ResidueId, std::set<std::string>> rows;
    const size_t at = letter.find(heading);
    if (at == std::string::npos) return rows;
    ResidueId current;
    bool started = false;
    for (const std::string& line : lines_of(letter.substr(at + heading.size()))) {
        std::string rest;
        if (residue_row(line, current, rest) && rest.rfind("        ", 0) == 0) {
            std::istringstream names(rest);
            for (std::string n; names >> n;) rows[current].insert(n);
            started = true;
        } else if (started && line.size() > 27 && line.find_first_not_of(' ') == 27) {
            std::istringstream names(line.substr(27));
            for (std::string n; names >> n;) rows[current].insert(n);
        } else if (started || !trim(line).empty()) {
            break;
        }
    }
    return rows;
}

// MISSING RESIDUES lines: " %7s(%3s %s%4s%c)".
std::set<ResidueId> missing_residue_lines(const std::string& letter) {
    std::set<ResidueId> found;
    for (const std::string& line : lines_of(letter)) {
        ResidueId residue;
        std::string rest;
        if (line.size() == 20 && residue_row(line, residue, rest, 19) && rest.empty()) found.insert(residue);
    }
    return found;
}

bool is_hydrogen_name(const std::string& name) {
    const char first = !name.empty() && name[0] >= '0' && name[0] <= '9' ? name[1] : name[0];
    return first == 'H' || first == 'D';
}

const std::set<std::string> kStandardResidues = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE",
    "PRO", "SER", "THR", "TRP", "TYR", "VAL", "A",   "C",   "G",   "T",   "U",   "DA",  "DC",  "DG",
    "DT"};

class RealEntryLetter : public vt::ScratchDir {
  protected:
    // Runs the entry in list mode; the letter and the summary line.
    std::pair<std::string, std::string> validate(const std::string& path, const char* format, const char* id,
                                                 const std::vector<std::string>& extra = {}) {
        for (const std::string& name : {std::string(id) + ".letter", std::string("VALIDATION.summary")})
            vt::fs::remove(name);
        vt::write_file("list", path + "\n");
        std::vector<std::string> args = {"-path", vt::kDataRoot, "-list", "list", "-o", format, "-l"};
        args.insert(args.end(), extra.begin(), extra.end());
        Run r = run(args);
        EXPECT_EQ(r.status, 0) << path << "\n" << r.out;
        const std::vector<std::string> summary = lines_of(vt::read_file("VALIDATION.summary"));
        EXPECT_EQ(summary.size(), 2u) << path;
        return {vt::read_file(std::string(id) + ".letter"), summary.size() > 1 ? summary[1] : ""};
    }
};

// MISSING RESIDUES agrees with REMARK 465, MISSING ATOMS with REMARK 470
// (heavy atoms; hydrogens are listed for NMR entries only), and standard
// residues of a real entry have no extra atoms.
TEST_F(RealEntryLetter, ResidueSectionsAgreeWithTheRemarks) {
    for (const Entry& e : kEntries) {
        const Remarks remarks = parse_remarks(gunzip(vt::kTestData + "/" + e.pdb));
        const auto [letter, summary] = validate(vt::kTestData + "/" + e.file, e.format, e.id);
        ASSERT_FALSE(letter.empty()) << e.file;

        EXPECT_EQ(missing_residue_lines(letter), remarks.missing_residues) << e.file;

        std::map<ResidueId, std::set<std::string>> missing;
        for (auto& [residue, names] : section_rows(letter, "These residues lack atoms that their chemical component defines:")) {
            std::set<std::string> heavy;
            for (const std::string& n : names)
                if (!is_hydrogen_name(n)) heavy.insert(n);
            if (!heavy.empty()) missing[residue] = heavy;
        }
        EXPECT_EQ(missing, remarks.missing_atoms) << e.file;

        for (const auto& [residue, names] :
             section_rows(letter, "These residues hold atoms that their chemical component does not define:")) {
            const std::string name = residue.substr(0, residue.find(' '));
            std::string listed;
            for (const std::string& n : names) listed += n + " ";
            EXPECT_EQ(kStandardResidues.count(name), 0u) << e.file << ": " << residue << " extra " << listed;
        }
    }
}

// Every phrase of the summary line stands for a finding the letter shows,
// and every kind of finding the letter shows has its phrase.
TEST_F(RealEntryLetter, SummaryLineMatchesTheLetter) {
    const struct {
        const char* phrase;
        const char* marker;
    } kinds[] = {
        {"extra atom(s), ", "These residues hold atoms that their chemical component does not define:"},
        {"PDB chain ID and number redundancy, ", ": Error: Residues ( "},
        {"atom type error, ", "==> The following atoms have wrong atom type"},
        {"occupancy error, ", "has occupancy"},
        {"same coordinates, ", "Atoms with same coordinates:"},
        {"wrong alternate location indicator, ", "has alt ID"},
        {"wrong insertion code, ", "has wrong insertion code"},
        {"missing keywords, ", "Missing KEYWDS records"},
        {"missing TITLE, ", "Missing TITLE record"},
        {"space group error, ", "Error: Space Group"},
        {"large cell dimensions, ", "cell dimension is larger than 250 A"},
        {"sequence(s) coordinates mismatch, ", "MISMATCH: ChainID="},
    };
    for (const Entry& e : kEntries) {
        const auto [letter, summary] = validate(vt::kTestData + "/" + e.file, e.format, e.id);
        for (const auto& k : kinds) {
            EXPECT_EQ(summary.find(k.phrase) != std::string::npos, letter.find(k.marker) != std::string::npos)
                << e.file << ": " << k.phrase << "\n" << summary;
        }
        // The extra-atom count is that of the section's residues.
        const auto extra = section_rows(letter, "These residues hold atoms that their chemical component does not define:");
        if (!extra.empty()) {
            EXPECT_NE(summary.find("extra atom(s), "), std::string::npos) << e.file;
        }
        // Record references of PDB input name residues that exist.
        EXPECT_EQ(letter.find("can not be found in coordinates"), std::string::npos) << e.file;
    }
}

std::string cryst1(double a, double b, double c, double alpha, double beta, double gamma, const char* group, int z) {
    char line[96];
    std::snprintf(line, sizeof line, "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s%4d          ", a, b, c, alpha, beta,
                  gamma, group, z);
    return line;
}

// A copy of 1A8O with another cell, space group, Z or SCALE: the crystal
// checks and the Z check of the steps after reading reach the letter and the
// summary line alike; a placeholder cell skips them.
TEST_F(RealEntryLetter, CrystalChecksOnAnEditedEntry) {
    const std::string pdb = gunzip(vt::kTestData + "/entries/1A8O.pdb.gz");
    const struct {
        std::string cryst1;
        bool drop_scale;
        std::vector<const char*> in_letter;
        std::vector<const char*> in_summary;
    } cases[] = {
        {cryst1(41.98, 41.98, 88.92, 90, 90, 90, "P 43 21 2", 8), false, {}, {}},
        {cryst1(41.98, 41.98, 88.92, 90, 90, 90, "P 1 21 1", 2), false,
         {"1A8O.pdb: Error: Space Group 'P 1 21 1', alpha=90.00 beta=90.00 gamma=90.00\n"}, {"space group error, "}},
        {cryst1(41.98, 41.98, 88.92, 90, 100, 90, "P 1 21 1", 2), true, {}, {}},
        {cryst1(41.98, 41.98, 288.92, 90, 90, 90, "P 43 21 2", 8), false,
         {"1A8O.pdb:  WARNING: Since one (or more) cell dimension is larger than 250 A.\n"}, {"large cell dimensions, "}},
        {cryst1(41.98, 41.98, 88.92, 90, 90, 90, "P 43 21 2", 3), false,
         {"1A8O.pdb: Error: Z value is 3. It should be 8.\n"}, {"Z-value error, "}},
        {cryst1(1, 1, 1, 90, 90, 90, "P 1", 1), true, {}, {}},
    };
    for (const auto& c : cases) {
        std::string edited;
        for (const std::string& line : lines_of(pdb)) {
            if (line.rfind("CRYST1", 0) == 0)
                edited += c.cryst1 + "\n";
            else if (!(c.drop_scale && line.rfind("SCALE", 0) == 0))
                edited += line + "\n";
        }
        vt::write_file("1A8O.pdb", edited);
        const std::string path = vt::fs::absolute("1A8O.pdb").string();
        const auto [letter, summary] = validate(path, "0", "1A8O");
        for (const char* text : c.in_letter) EXPECT_NE(letter.find(text), std::string::npos) << c.cryst1 << "\n" << text;
        for (const char* phrase : c.in_summary) EXPECT_NE(summary.find(phrase), std::string::npos) << c.cryst1;
        for (const char* absent : {"Space Group", "larger than 250", "Error: Z value"}) {
            bool expected = false;
            for (const char* text : c.in_letter) expected = expected || std::string(text).find(absent) != std::string::npos;
            EXPECT_EQ(letter.find(absent) != std::string::npos, expected) << c.cryst1 << ": " << absent;
        }
    }
}

// With -public the header records are not checked; without, a copy that
// lacks KEYWDS and TITLE gets both findings.
TEST_F(RealEntryLetter, PublicSkipsTheHeaderRecords) {
    std::string edited;
    for (const std::string& line : lines_of(gunzip(vt::kTestData + "/entries/1A8O.pdb.gz"))) {
        if (line.rfind("KEYWDS", 0) != 0 && line.rfind("TITLE", 0) != 0) edited += line + "\n";
    }
    vt::write_file("1A8O.pdb", edited);
    const std::string path = vt::fs::absolute("1A8O.pdb").string();
    const auto [letter, summary] = validate(path, "0", "1A8O");
    EXPECT_NE(letter.find("1A8O.pdb: Missing KEYWDS records\n\n1A8O.pdb: Missing TITLE record\n\n"), std::string::npos);
    EXPECT_NE(summary.find("missing keywords, missing TITLE, "), std::string::npos) << summary;
    const auto [quiet, quiet_summary] = validate(path, "0", "1A8O", {"-public"});
    EXPECT_EQ(quiet.find("Missing KEYWDS"), std::string::npos);
    EXPECT_EQ(quiet_summary.find("missing keywords"), std::string::npos) << quiet_summary;
}

}  // namespace
