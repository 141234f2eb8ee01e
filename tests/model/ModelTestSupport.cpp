/*
 * Builds inputs for the model tests. The filter library is loaded on first request and freed by a
 * global gtest environment after all tests have run. PDB coordinate text is cut into a 26-slot
 * field array by fixed columns and fed line by line through Residue::AddAtomFromRecord.
 * Consecutive atom lines are grouped into one residue per chain|number|name|insertion key.
 * BuildModel hands the parsed residues to Model::AddResidue in file order, and the walk helpers
 * read chain ids, residue names and atom names back in walk order. Tests that parse lines check
 * FilterLibraryLoaded first, because token lookup and record handling rely on the loaded library.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model/Sequence.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace model_test {

namespace {

// Loaded by the first test that asks for it (most tests of this binary do
// not need it), freed at the end.
int g_loaded = -1;

class FilterLibraryEnvironment : public testing::Environment {
  public:
    // Runs once after the last test. A binary whose tests never asked for the library leaves
    // g_loaded at -1, so nothing is freed.
    void TearDown() override {
        if (g_loaded == 1) free_filter_library();
    }
};

// Registration happens during static initialisation, before main runs the tests, and gtest takes
// ownership of the environment object. The pointer is kept only so the call has somewhere to go.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new FilterLibraryEnvironment);

// Takes the 1-based, inclusive PDB columns first..last and trims spaces from both ends. For
// example, columns 1–6 of "HETATM    1" give "HETATM", and columns 7–11 give "1". A line shorter
// than first gives "", and substr clamps a tail cut short, so short lines are handled without
// error.
std::string Columns(const std::string& line, size_t first, size_t last) {
    if (line.size() < first) return "";
    std::string text = line.substr(first - 1, last - first + 1);
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    const size_t end = text.find_last_not_of(' ');
    return text.substr(start, end - start + 1);
}

}  // namespace

bool FilterLibraryLoaded() {
    // The result is cached on the first call. A nonzero return from init_filter_library counts as
    // success.
    if (g_loaded < 0) g_loaded = init_filter_library(DATAROOT_DIR) != 0 ? 1 : 0;
    return g_loaded == 1;
}

std::vector<ReadResidue> ParsePdbResidues(const std::string& text, std::string& report) {
    std::vector<ReadResidue> residues;
    // Each of the 26 slots holds up to 799 characters plus the terminator, because set() truncates
    // through snprintf. The slots are exposed as char* because AddAtomFromRecord takes an array of
    // field pointers.
    std::array<std::array<char, 800>, 26> buffers{};
    std::array<char*, 26> fields{};
    for (size_t i = 0; i < fields.size(); ++i) fields[i] = buffers[i].data();
    auto set = [&](int field, const std::string& value) {
        std::snprintf(fields[static_cast<size_t>(field)], 800, "%s", value.c_str());
    };

    std::istringstream in(text);
    std::string line;
    std::string key;
    // Set by a TER line and consumed only when the next residue starts, so a TER line followed by
    // auxiliary lines of the same residue does not lose the flag.
    int pending_new_chain = 0;
    while (std::getline(in, line)) {
        const std::string record = Columns(line, 1, 6);
        if (record == "TER") {
            pending_new_chain = 1;
            continue;
        }
        const bool atom = record == "ATOM" || record == "HETATM";
        const bool aux = record == "ANISOU" || record == "SIGATM" || record == "SIGUIJ";
        // Any other record, such as HEADER, REMARK or END, is skipped without touching the
        // buffers.
        if (!atom && !aux) continue;
        // Clears every slot so a field this record type does not write cannot carry a value over
        // from the previous line. For example, slot 13 is written by ANISOU lines but not by ATOM
        // lines.
        for (auto& buffer : buffers) buffer[0] = '\0';
        set(0, record);
        set(1, Columns(line, 7, 11));
        set(2, Columns(line, 13, 16));
        set(3, Columns(line, 17, 17));
        set(4, Columns(line, 18, 20));
        set(5, Columns(line, 22, 22));
        set(6, Columns(line, 23, 26));
        set(7, Columns(line, 27, 27));
        // ANISOU and SIGUIJ lines carry six 7-column integers from column 29: i=0 reads columns
        // 29–35 and i=5 reads columns 64–70. ATOM, HETATM and SIGATM lines carry x, y and z in
        // columns 31–54, occupancy in 55–60 and B in 61–66.
        if (record == "ANISOU" || record == "SIGUIJ") {
            for (int i = 0; i < 6; ++i) set(8 + i, Columns(line, static_cast<size_t>(29 + 7 * i), static_cast<size_t>(35 + 7 * i)));
        } else {
            set(8, Columns(line, 31, 38));
            set(9, Columns(line, 39, 46));
            set(10, Columns(line, 47, 54));
            set(11, Columns(line, 55, 60));
            set(12, Columns(line, 61, 66));
        }
        // The '|' separators keep neighbouring fields from running together. For example, chain
        // "A" with number "12" gives "A|12|..." and cannot match chain "A1" with number "2".
        const std::string this_key = std::string(fields[5]) + "|" + fields[6] + "|" + fields[4] + "|" + fields[7];
        // Only ATOM and HETATM lines can start a residue. An auxiliary line always goes to the
        // residue currently last, even when its key differs.
        if (atom && (residues.empty() || this_key != key)) {
            ReadResidue next;
            next.residue = std::make_unique<Residue>();
            next.residue->SetName(fields[4]);
            next.residue->SetNumber(std::atoi(fields[6]));
            next.residue->SetAuthNumber(std::atoi(fields[6]));
            next.new_chain = pending_new_chain;
            pending_new_chain = 0;
            residues.push_back(std::move(next));
            key = this_key;
        }
        // Auxiliary lines that come before any atom line are dropped.
        if (residues.empty()) continue;
        // All atom lines go through the "ATOMN" token, while auxiliary lines use the token of
        // their own record name.
        const int token = get_token_index(atom ? "ATOMN" : record.c_str());
        residues.back().residue->AddAtomFromRecord(token, fields.data(), 1, report);
    }
    return residues;
}

std::vector<ReadResidue> ParsePdbResidues(const std::string& text) {
    std::string report;
    return ParsePdbResidues(text, report);
}

// A file that fails to open yields an empty string and therefore no residues, with no error
// raised.
std::string ReadDataFile(const std::string& data_file) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + data_file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<ReadResidue> ReadPdbResidues(const std::string& data_file) {
    return ParsePdbResidues(ReadDataFile(data_file));
}

void BuildModel(Model& model, std::vector<ReadResidue> residues, std::string& report,
                std::string& unrecognized, bool finish) {
    // Each residue is moved out of the by-value vector. report and unrecognized collect whatever
    // Model::AddResidue writes.
    for (ReadResidue& r : residues) model.AddResidue(r.new_chain, std::move(r.residue), report, unrecognized);
    // Passing finish=false lets a test inspect or change the model before Finish runs.
    if (finish) model.Finish({});
}

std::unique_ptr<Atom> MakeAtom(const char* atom_name, const char* residue_name, const char* chain,
                               int number, double x, double y, double z, const char* alt,
                               const char* element) {
    // Every label, PDB and Zeb field gets the same value. The group is HETATM and the occupancy is
    // 1, and no serial, insertion code or B is set.
    auto atom = std::make_unique<Atom>();
    atom->SetGroupPDB("HETATM");
    atom->SetLabelAtomId(atom_name);
    atom->SetAuthAtomId(atom_name);
    atom->SetZebAuthAtomName(atom_name);
    atom->SetLabelCompId(residue_name);
    atom->SetAuthCompId(residue_name);
    atom->SetZebAuthCompId(residue_name);
    atom->SetLabelAsymId(chain);
    atom->SetAuthAsymId(chain);
    atom->SetZebAuthAsymId(chain);
    atom->SetLabelSeqId(number);
    atom->SetAuthSeqId(number);
    atom->SetZebAuthSeqId(number);
    atom->SetLabelAltId(alt);
    atom->SetTypeSymbol(element);
    atom->SetCoord(x, y, z);
    atom->SetOccupancy(1.0f);
    return atom;
}

std::vector<std::string> WalkChainIds(Model& model) {
    std::vector<std::string> ids;
    for (int i = 0; i < model.OrderedChainCount(); ++i) ids.push_back(model.ChainAtOrder(i)->auth_asym_id);
    return ids;
}

std::vector<std::string> ResidueNames(const Chain& chain) {
    std::vector<std::string> names;
    for (int i = 0; i < chain.OrderedResidueCount(); ++i) names.emplace_back(chain.ResidueAtOrder(i)->GetName());
    return names;
}

std::vector<std::string> AtomNames(const Residue& residue) {
    std::vector<std::string> names;
    for (int i = 0; i < residue.OrderCount(); ++i) names.emplace_back(residue.AtomAtOrder(i)->GetLabelAtomId());
    return names;
}

}  // namespace model_test
