/*
 * Exercises the Structure container through its public members: what a new Structure holds,
 * whole-string name setters, the lifetime of its temporary file, reports written to the error log
 * when a Structure is destroyed, growth of its model and sequence lists, record counting with the
 * MASTER line, dropping empty records, and the coordinate flags. Tests that create files run
 * inside an InTempDir, so the temporary files a Structure makes in the working directory land in a
 * fresh folder whose entries can be counted. Tests that use record token indexes first assert that
 * the filter library is loaded, because get_token_index and record_tokens are looked up from it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "../support/ScopedWorkDir.h"
#include "ModelTestSupport.h"
#include "core/ErrorLog.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"

using model_test::BuildModel;
using model_test::ReadPdbResidues;

namespace {

// True when stat succeeds on the path, so it tells whether a temporary file is still on disk.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Reads the whole file into one string; a file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the body in a fresh temporary directory (temporary files are made in
// the working directory).
class InTempDir : public ScopedWorkDir {
  public:
    // An empty Path() means no folder could be made; the failure is recorded but the test body
    // still runs.
    InTempDir() : ScopedWorkDir("model-test") {
        if (Path().empty()) ADD_FAILURE() << "no folder under " << test_temp_root();
    }
    // Counts only the directory's direct entries, which is enough to see every temporary file
    // removed.
    int EntryCount() const {
        namespace fs = std::filesystem;
        return static_cast<int>(std::distance(fs::directory_iterator(Path()), fs::directory_iterator()));
    }
};

}  // namespace

// A Structure built with 12 record slots and 3 journal slots must have exactly those list sizes
// and no models. The phrase table is checked at both of the ends used here, index 0 and index 35.
TEST(Structure, StartsEmpty) {
    const Structure structure(12, 3);
    EXPECT_EQ(structure.records.size(), 12u);
    EXPECT_EQ(structure.jrnl_records.size(), 3u);
    EXPECT_EQ(structure.input_kind, 0);
    EXPECT_EQ(structure.method, 1);
    EXPECT_EQ(structure.coordinate_source, 1);
    EXPECT_EQ(structure.new_chain_ids, 1);
    EXPECT_EQ(structure.reference_model, 0);
    EXPECT_EQ(structure.ModelCount(), 0);
    EXPECT_EQ(structure.cif_file, nullptr);
    EXPECT_EQ(structure.crystal, nullptr);
    for (const int counter : structure.error_counters) EXPECT_EQ(counter, 0);
    EXPECT_STREQ(kErrorCounterPhrases[0], "%d close contact(s), ");
    EXPECT_STREQ(kErrorCounterPhrases[35], "missing PubMed ID, ");
}

// A 300-character name passes through each of the three setters and is read back unchanged and
// uncut.
TEST(Structure, LongNamesAreKeptWhole) {
    Structure structure(1, 1);
    const std::string long_name(300, 'n');
    structure.SetName(long_name.c_str());
    structure.SetInputFile(long_name.c_str());
    structure.SetEntryId(long_name.c_str());
    EXPECT_EQ(structure.name, long_name);
    EXPECT_EQ(structure.input_file, long_name);
    EXPECT_EQ(structure.entry_id, long_name);
}

// Two Structures alive at once give two files; leaving the scope destroys both and must remove
// both files.
TEST(Structure, TemporaryFileIsMadeOnceAndRemoved) {
    InTempDir dir;
    std::string first_name;
    {
        Structure first(1, 1);
        first.MakeTempFile();
        first_name = first.temp_file;
        EXPECT_EQ(first_name.rfind("./", 0), 0u);
        // The name is "./" followed by six more characters, eight in total.
        EXPECT_EQ(first_name.size(), 8u);
        EXPECT_TRUE(Exists(first_name));
        // A second MakeTempFile call on the same Structure keeps the file it already has and makes
        // no new one.
        first.MakeTempFile();
        EXPECT_EQ(first.temp_file, first_name);
        Structure second(1, 1);
        second.MakeTempFile();
        EXPECT_NE(second.temp_file, first_name);
        EXPECT_EQ(dir.EntryCount(), 2);
    }
    EXPECT_FALSE(Exists(first_name));
    EXPECT_EQ(dir.EntryCount(), 0);
    {
        Structure gone(1, 1);
        gone.MakeTempFile();
        // The file is removed before the destructor runs, so the destructor must cope with a file
        // that is no longer there and leave the folder empty.
        ASSERT_EQ(unlink(gone.temp_file.c_str()), 0);  // removed behind its back
    }
    EXPECT_EQ(dir.EntryCount(), 0);
}

// Empty reports write nothing to the log; filled reading and nomenclature reports are written to
// it when the Structure is destroyed.
TEST(Structure, ReportsGoToTheLogOnRelease) {
    InTempDir dir;
    ASSERT_EQ(open_error_log("validation", "test.err"), 1);
    { Structure quiet(1, 1); }
    // The log is closed before it is read, so all text written to it is in the file.
    close_error_log();
    EXPECT_EQ(ReadText("test.err"), "");
    ASSERT_EQ(open_error_log("validation", "test.err"), 1);
    {
        Structure loud(1, 1);
        loud.reading_report = "\nMissing Alternate Conformation ID:\n";
        loud.nomenclature_report = "Can't create Graph for XYZ";
    }
    close_error_log();
    const std::string log = ReadText("test.err");
    EXPECT_NE(log.find("Missing Alternate Conformation ID:"), std::string::npos);
    EXPECT_NE(log.find("Can't create Graph for XYZ"), std::string::npos);
    unlink("test.err");
}

// Eleven models in a row: each pointer AddModel returned must still be the one held in models.
TEST(Structure, ModelsAndSequencesGrow) {
    Structure structure(1, 1);
    std::vector<Model*> models;
    for (int i = 0; i < 11; ++i) models.push_back(structure.AddModel());
    for (int i = 0; i < 11; ++i) EXPECT_EQ(structure.models[static_cast<size_t>(i)].get(), models[static_cast<size_t>(i)]);
    // AddModel leaves the eleventh model numbered 1, the same as a fresh model.
    EXPECT_EQ(models[10]->model_number, 1);

    Sequence* sequence = structure.AddSequence();
    EXPECT_EQ(sequence->Count(), 0);
    EXPECT_EQ(sequence->type, -1);
    EXPECT_EQ(sequence->chain_id, "");
    // GrowSequence is called before every Append; 101 entries must all be kept, and reading one
    // past the end gives nullptr.
    for (int i = 0; i < 101; ++i) {
        Structure::GrowSequence(*sequence);
        // For i from 0 to 100 this gives "-10000" up to "-10100", each six characters long.
        sequence->Append(std::to_string(-10000 - i).c_str());  // number texts of six characters
    }
    EXPECT_EQ(sequence->Count(), 101);
    EXPECT_STREQ(sequence->Element(100), "-10100");
    EXPECT_EQ(sequence->Element(101), nullptr);
    structure.AddNumberSequence()->Append("12A");
    structure.ClearSequences();
    EXPECT_TRUE(structure.seqres.empty());
    EXPECT_TRUE(structure.number_sequences.empty());
}

TEST(Structure, RecordCountsAndTheMasterLine) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    Structure structure(record_token_count, jrnl_token_count);
    for (int i = 0; i < 3; ++i) structure.Records(get_token_index("HELIX"))->Append(record_tokens[get_token_index("HELIX")]);
    structure.Records(get_token_index("SEQRES"))->Append(record_tokens[get_token_index("SEQRES")]);
    EXPECT_EQ(structure.CountRecords(get_token_index("HELIX")), 3);
    // An index of -1 or one equal to record_token_count lies outside the record lists: the count
    // is 0 and no list is returned.
    EXPECT_EQ(structure.CountRecords(-1), 0);
    EXPECT_EQ(structure.Records(record_token_count), nullptr);

    std::string report;
    std::string unrecognized;
    BuildModel(*structure.AddModel(), ReadPdbResidues("model/1A8O_part.pdb"), report, unrecognized);
    EXPECT_EQ(structure.CountAtoms(), 31 - 2);  // every ATOM and HETATM line
    EXPECT_EQ(structure.CountPolymerChains(), 1);

    char* text = nullptr;
    size_t size = 0;
    // open_memstream gives a FILE that writes into a growing buffer; after fclose, text and size
    // hold the output, and the buffer is freed with free.
    FILE* out = open_memstream(&text, &size);
    structure.WriteMasterRecord(out, 7);
    std::fclose(out);
    const std::string line(text, size);
    std::free(text);
    EXPECT_EQ(line.rfind("MASTER", 0), 0u) << line;
    // The line ends with ten spaces before the newline.
    EXPECT_EQ(line.substr(line.size() - 11), "          \n");
    // The six-character MASTER tag is skipped, and the rest is read as integers split on
    // whitespace.
    std::istringstream fields(line.substr(6));
    std::vector<int> values;
    for (int v; fields >> v;) values.push_back(v);
    ASSERT_GE(values.size(), 12u) << line;
    EXPECT_EQ(values[0], 7);    // remarks
    EXPECT_EQ(values[3], 3);    // HELIX
    EXPECT_EQ(values[8], 29);   // atoms
    EXPECT_EQ(values[11], 1);   // SEQRES
}

// A HELIX record with field 2 set is kept and one with no data is removed; a REMARK record with no
// data stays.
TEST(Structure, EmptyRecordsAreDropped) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    Structure structure(record_token_count, jrnl_token_count);
    const int helix = get_token_index("HELIX");
    const int remark = get_token_index("REMARK");
    RecordList& helices = *structure.Records(helix);
    record_set_field(helices.Append(record_tokens[helix]), "H1", 2);
    helices.Append(record_tokens[helix]);  // no data
    structure.Records(remark)->Append(record_tokens[remark]);  // REMARK records are kept
    structure.RemoveEmptyRecords();
    EXPECT_EQ(helices.Count(), 1);
    EXPECT_EQ(structure.Records(remark)->Count(), 1);
}

// Both the polymer flag (COORDA) and the solvent flag (COORDS) must read "Y" in field 1 after one
// model is built from the sample file.
TEST(Structure, CoordinateFlagsMarkPolymersAndSolvent) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    Structure structure(record_token_count, jrnl_token_count);
    std::string report;
    std::string unrecognized;
    BuildModel(*structure.AddModel(), ReadPdbResidues("model/1A8O_part.pdb"), report, unrecognized);
    structure.SetCoordinateFlags();
    const TextRecord* polymer = structure.Records(get_token_index("COORDA"))->First();
    const TextRecord* solvent = structure.Records(get_token_index("COORDS"))->First();
    ASSERT_NE(polymer, nullptr);
    ASSERT_NE(solvent, nullptr);
    EXPECT_STREQ(record_get_field(polymer, 1), "Y");
    EXPECT_STREQ(record_get_field(solvent, 1), "Y");
}
