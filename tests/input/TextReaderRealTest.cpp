// The PDB text reader on every PDB entry of Debian's biopython test set,
// checked against counts the test makes itself from the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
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

    read = input_test::read_structure_file(std::string(input_test::kEntryDir) + "/disordered.pdb");
    int alternates = 0;
    Model& model = *read.entry->models[0];
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue()) {
            for (int slot = 0; slot < r->AtomCount(); ++slot) alternates += r->GetAtom(slot)->GetLabelAltId()[0] != '\0';
        }
    }
    EXPECT_GT(alternates, 0);
}

}  // namespace
