// The PDB text reader on every PDB entry of Debian's biopython test set,
// checked against counts the test makes itself from the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

using input_test::TempDir;

std::string padded_upper(std::string line) {
    line.resize(80, ' ');
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return line;
}

bool starts_with(const std::string& line, const char* head) { return line.rfind(head, 0) == 0; }

// The record name of a line: its first word, cut to six characters.
std::string record_name_of(const std::string& line) {
    const size_t end = line.find(' ');
    return line.substr(0, std::min<size_t>(end == std::string::npos ? line.size() : end, 6));
}

// Atom lines per model, counted from the text: ATOM and HETATM lines belong
// to the last MODEL seen (model 1 before any).
std::vector<int> count_atoms_per_model(const std::vector<std::string>& lines) {
    std::vector<int> counts;
    for (const std::string& line : lines) {
        const std::string name = record_name_of(line);
        if (name == "MODEL") counts.push_back(0);
        if (name == "ATOM" || name == "HETATM") {
            if (counts.empty()) counts.push_back(0);
            ++counts.back();
        }
    }
    return counts;
}

// Residues each chain's SEQRES lines announce (columns 14-17).
std::map<std::string, int> seqres_lengths(const std::vector<std::string>& lines) {
    std::map<std::string, int> lengths;
    for (const std::string& line : lines) {
        if (!starts_with(line, "SEQRES") || line.size() < 17) continue;
        lengths[line.substr(11, 1) == " " ? "" : line.substr(11, 1)] = std::atoi(line.substr(13, 4).c_str());
    }
    return lengths;
}

class TextReaderReal : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }
};

TEST_F(TextReaderReal, EveryBiopythonEntryReadsCompletely) {
    const std::vector<std::string> entries = input_test::biopython_pdb_entries();
    ASSERT_GE(entries.size(), 10u) << "python-biopython-doc is not installed";
    for (const std::string& path : entries) {
        SCOPED_TRACE(path);
        const std::vector<std::string> lines = input_test::split_lines(input_test::read_entry_text(path));
        input_test::ReadResult read = input_test::read_structure_file(path);
        ASSERT_EQ(read.status, 1);
        ValidationEntry& entry = *read.entry;
        EXPECT_EQ(read.log.find("unrecognized"), std::string::npos) << read.log;

        const std::vector<int> expected = count_atoms_per_model(lines);
        ASSERT_EQ(entry.ModelCount(), static_cast<int>(expected.size()));
        for (int m = 0; m < entry.ModelCount(); ++m) {
            EXPECT_EQ(input_test::model_atoms(*entry.models[static_cast<size_t>(m)]), expected[static_cast<size_t>(m)])
                << "model " << m + 1;
        }

        const std::map<std::string, int> lengths = seqres_lengths(lines);
        if (!lengths.empty()) {
            ASSERT_EQ(entry.seqres.size(), lengths.size());
            for (const auto& sequence : entry.seqres) {
                ASSERT_TRUE(lengths.count(sequence->chain_id)) << sequence->chain_id;
                EXPECT_EQ(sequence->Count(), lengths.at(sequence->chain_id)) << "chain " << sequence->chain_id;
            }
        }

        // The records the letter quotes come back column for column.
        TempDir dir;
        for (const char* kind : {"HEADER", "SEQRES", "LINK", "CRYST1", "SCALE"}) {
            std::vector<std::string> original;
            for (const std::string& line : lines) {
                if (starts_with(line, kind) && (line.size() == 6 || line[6] == ' ' || std::isdigit(line[5]) ||
                                                std::string(kind) == "SCALE")) {
                    original.push_back(padded_upper(line));
                }
            }
            // A HEADER that is not in its columns ("HEADER ION STRUCTURE")
            // cannot come back in them; without SEQRES lines the sequence
            // records are made from the chains.
            if (std::string(kind) == "HEADER" && !original.empty() && original[0].substr(6, 4) != "    ") continue;
            if (std::string(kind) == "SEQRES" && original.empty()) continue;
            const std::string out_path = dir.file(kind);
            FILE* out = std::fopen(out_path.c_str(), "w");
            ASSERT_NE(out, nullptr);
            int remarks = 0;
            EXPECT_EQ(entry.WriteRecords(out, get_token_index(kind), 2, &remarks, 0), 0);
            std::fclose(out);
            std::vector<std::string> written;
            for (const std::string& line : input_test::split_lines(input_test::read_file(out_path))) {
                written.push_back(padded_upper(line));
            }
            EXPECT_EQ(written, original) << kind;
        }
    }
}

TEST_F(TextReaderReal, ContinuedRecordsCitationsAndNames) {
    auto read = input_test::read_structure_file(std::string(input_test::kEntryDir) + "/1A8O.pdb.gz");
    ValidationEntry& a8o = *read.entry;
    EXPECT_EQ(a8o.entry_id, "1A8O");
    EXPECT_EQ(a8o.method, 2);
    // One COMPND record per "TOKEN: value" line.
    EXPECT_EQ(a8o.CountRecords(kind_COMPND - 1), 6);
    EXPECT_EQ(input_test::record_text(a8o, "COMPND", 3, 2), "FRAGMENT: C-TERMINAL DOMAIN, RESIDUES 151 - 231;");
    EXPECT_EQ(a8o.CountRecords(kind_AUTHOR - 1), 1);
    EXPECT_EQ(input_test::record_text(a8o, "AUTHOR", 0, 2),
              "T.R.GAMBLE,S.YOO,F.F.VAJDOS,U.K.VON SCHWEDLER, D.K.WORTHYLAKE,H.WANG,J.P.MCCUTCHEON,"
              "W.I.SUNDQUIST,C.P.HILL");
    RecordList* auth = a8o.JrnlRecords(get_jrnl_token_index("AUTH"));
    ASSERT_NE(auth, nullptr);
    ASSERT_EQ(auth->Count(), 1);
    EXPECT_STREQ(record_get_field(auth->First(), 0), "JRNL");
    EXPECT_EQ(std::string(record_get_field(auth->First(), 4)).substr(0, 24), "T.R.GAMBLE,S.YOO,F.F.VAJ");
    ASSERT_NE(a8o.crystal, nullptr);
    EXPECT_EQ(a8o.crystal->space_group, "P 43 21 2");
    EXPECT_EQ(a8o.crystal->z, 8);
    EXPECT_EQ(a8o.crystal->OperatorCount(), 8);

    // REMARK 1 references become citations numbered 1, 2, 3 after the
    // primary one.
    read = input_test::read_structure_file(std::string(input_test::kEntryDir) + "/1LCD.pdb.gz");
    ValidationEntry& lcd = *read.entry;
    EXPECT_EQ(lcd.method, 4);
    RecordList* authors = lcd.JrnlRecords(get_jrnl_token_index("AUTH"));
    std::vector<std::string> numbers;
    for (TextRecord* r = authors->First(); r != nullptr; r = r->next) numbers.push_back(record_get_field(r, 1));
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], "");
    EXPECT_EQ(numbers[1], "1");
    EXPECT_EQ(numbers[2], "2");
    EXPECT_EQ(std::string(record_get_field(authors->First()->next, 4)),
              "R.M.J.N.LAMERICHS,R.BOELENS,G.A.VAN DER MAREL, J.H.VAN BOOM,R.KAPTEIN");
    // Insertion codes start residues of their own.
    read = input_test::read_structure_file(std::string(input_test::kEntryDir) + "/2n0n_M1.pdb.gz");
    int with_code = 0;
    Model& nmr = *read.entry->models[0];
    for (Chain* chain = nmr.GetFirstChain(); chain != nullptr; chain = nmr.GetNextChain()) {
        for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue()) {
            if (r->GetNumber() == 9 && std::string(r->FrontAtom()->GetInsCode()) == "A") ++with_code;
        }
    }
    EXPECT_EQ(with_code, 1);

    // A HETSYN continuation joins its text; a hyphen joins without a blank.
    read = input_test::read_structure_file(std::string(input_test::kEntryDir) + "/7DDO.pdb.gz");
    ValidationEntry& ddo = *read.entry;
    EXPECT_EQ(ddo.method, 64);
    EXPECT_EQ(ddo.CountRecords(kind_HETNAM - 1), 2);
    ASSERT_EQ(ddo.CountRecords(kind_HETSYN - 1), 1);
    EXPECT_EQ(input_test::record_text(ddo, "HETSYN", 0, 3),
              "N-ACETYL-BETA-D-GLUCOSAMINE; 2-ACETAMIDO-2-DEOXY-BETA-D-GLUCOSE; 2-ACETAMIDO-2-DEOXY-D-GLUCOSE; "
              "2-ACETAMIDO-2-DEOXY-GLUCOSE; N-ACETYL-D-GLUCOSAMINE");
}

TEST_F(TextReaderReal, EntriesWithoutHeaders) {
    auto read = input_test::read_structure_file(std::string(input_test::kEntryDir) + "/a_structure.pdb.gz");
    ValidationEntry& s = *read.entry;
    EXPECT_EQ(s.entry_id, "A_STRUCTURE");
    EXPECT_EQ(s.method, 2);  // no EXPDTA
    EXPECT_EQ(s.ModelCount(), 1);
    EXPECT_FALSE(s.seqres.empty());
    ASSERT_NE(s.crystal, nullptr);
    EXPECT_EQ(s.crystal->placeholder, 1);

    const std::string disordered = std::string(input_test::kEntryDir) + "/disordered.pdb";
    read = input_test::read_structure_file(disordered);
    std::map<char, int> alternates;
    Model& model = *read.entry->models[0];
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue()) {
            for (int slot = 0; slot < r->AtomCount(); ++slot) {
                const char* alt = r->GetAtom(slot)->GetLabelAltId();
                if (alt[0] != '\0') ++alternates[alt[0]];
            }
        }
    }
    // Every atom line with a letter in the altloc column (17) keeps it.
    std::map<char, int> expected;
    for (const std::string& line : input_test::split_lines(input_test::read_entry_text(disordered))) {
        const std::string name = record_name_of(line);
        if ((name == "ATOM" || name == "HETATM") && line.size() > 16 && line[16] != ' ') ++expected[line[16]];
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(alternates, expected);
}

// The MASTER line written from what was read carries the counts of the
// entry's own MASTER line, field by field. The remark count is the
// writer's: it is the number of REMARK lines the caller has written, so the
// test hands in the entry's own figure and checks that it lands in place.
// Two of the files were cut down after their MASTER line was made (2BEG
// keeps one of its ten models, 7DDO has seven atom lines more than its line
// counts): there the coordinate and TER counts come from the lines.
TEST_F(TextReaderReal, MasterLineMatchesTheEntrysOwn) {
    const char* names[] = {"1A8O.pdb.gz", "1LCD.pdb.gz", "2BEG.pdb.gz", "2XHE.pdb.gz", "7DDO.pdb.gz"};
    const char* fields[] = {"numRemark", "0",     "numHet",   "numHelix", "numSheet", "numTurn",
                            "numSite",   "numXform", "numCoord", "numTer",   "numConect", "numSeq"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = std::string(input_test::kEntryDir) + "/" + name;
        std::string own;
        int coordinates = 0, ters = 0;
        for (const std::string& line : input_test::split_lines(input_test::read_entry_text(path))) {
            const std::string record = record_name_of(line);
            if (record == "MASTER") own = padded_upper(line);
            coordinates += record == "ATOM" || record == "HETATM";
            ters += record == "TER";
        }
        ASSERT_FALSE(own.empty());
        // Twelve 5-column integers from column 11.
        std::vector<int> expected;
        for (int i = 0; i < 12; ++i) expected.push_back(std::atoi(own.substr(10 + 5 * i, 5).c_str()));
        if (std::string(name) == "2BEG.pdb.gz" || std::string(name) == "7DDO.pdb.gz") {
            expected[8] = coordinates;
            expected[9] = ters;
        }

        input_test::ReadResult read = input_test::read_structure_file(path);
        ASSERT_EQ(read.status, 1);
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        read.entry->WriteMasterRecord(out, expected[0]);
        std::fclose(out);
        const std::string written = padded_upper(std::string(text, size).substr(0, size ? size - 1 : 0));
        std::free(text);
        EXPECT_EQ(written.substr(0, 10), "MASTER    ");
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(std::atoi(written.substr(10 + 5 * i, 5).c_str()), expected[static_cast<size_t>(i)]) << fields[i];
    }
}

// How the reader groups a kind's lines into stored records, against counts
// the test makes from the columns alone: one record for the single-record
// kinds, a COMPND or SOURCE record per "TOKEN: value" line, one per key of
// the keyed kinds, one per line otherwise.
TEST_F(TextReaderReal, ContinuationLinesGroupIntoRecords) {
    const std::set<std::string> one_record = {"TITLE",  "KEYWDS", "AUTHOR", "EXPDTA", "SPRSDE",
                                              "MDLTYP", "CAVEAT", "SPLIT",  "OBSLTE"};
    // Columns of the key that the lines of one record repeat.
    const std::map<std::string, std::pair<size_t, size_t>> keyed = {
        {"HETNAM", {11, 3}}, {"HETSYN", {11, 3}}, {"FORMUL", {12, 3}}, {"REVDAT", {7, 3}}};
    auto trim = [](const std::string& text) {
        const size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return std::string();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    };
    std::string compounds;
    int files = 0;
    for (const std::string& path : input_test::biopython_pdb_entries()) {
        const std::string file = std::filesystem::path(path).filename().string();
        // Deposited entries only: the others are hand-made tests with broken lines.
        if (!file.ends_with(".pdb.gz") || file == "a_structure.pdb.gz") continue;
        ++files;
        SCOPED_TRACE(file);
        std::map<std::string, int> expected;
        std::map<std::string, std::string> last_key;
        for (std::string line : input_test::split_lines(input_test::read_entry_text(path))) {
            line.resize(std::max<size_t>(line.size(), 80), ' ');
            std::string name = trim(line.substr(0, 6));
            const int t = get_token_index(name.c_str());
            if (t < 0 || name == "ATOM" || name == "HETATM" || name == "ANISOU" || name == "SIGATM" ||
                name == "SIGUIJ" || name == "JRNL" || name == "MASTER" || name == "CONECT")
                continue;
            if (name == "REMARK" && trim(line.substr(6, 4)) == "1") continue;
            name = record_tokens[t].name;
            if (one_record.count(name)) {
                expected[name] = 1;
            } else if (name == "COMPND" || name == "SOURCE") {
                if (expected[name] == 0 || line.substr(10).find(": ") != std::string::npos) ++expected[name];
            } else if (keyed.count(name)) {
                const auto [at, width] = keyed.at(name);
                const std::string key = line.substr(at, width);
                if (last_key[name] != key) ++expected[name];
                last_key[name] = key;
            } else if (name != "MODEL" && name != "ENDMDL" && name != "TER" && name != "END") {
                ++expected[name];
            }
        }
        input_test::ReadResult read = input_test::read_structure_file(path);
        ASSERT_EQ(read.status, 1);
        for (const auto& [name, count] : expected)
            EXPECT_EQ(read.entry->CountRecords(get_token_index(name.c_str())), count) << name;
        const int compnd = get_token_index("COMPND");
        for (TextRecord* r = read.entry->Records(compnd)->First(); r != nullptr; r = r->next)
            compounds += std::string(record_get_field(r, 2)) + "\n";
    }
    ASSERT_GE(files, 5) << "python-biopython-doc is not installed";
    // Text broken after a hyphen joins without a blank.
    EXPECT_NE(compounds.find("SYNONYM: ANGIOTENSIN-CONVERTING ENZYME HOMOLOG,ACEH,ANGIOTENSIN-CONVERTING "
                             "ENZYME-RELATED CARBOXYPEPTIDASE,ACE-RELATED CARBOXYPEPTIDASE,METALLOPROTEASE "
                             "MPROT15;\n"),
              std::string::npos)
        << compounds;
}

}  // namespace
