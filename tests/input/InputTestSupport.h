// Shared helpers of the structure-input tests: the built data root, a
// scratch folder, the biopython entries, and reading a file into an entry
// with the error log captured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorLog.h"
#include "core/ShellCommand.h"
#include "model/ValidationEntry.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "../support/TempDir.h"

namespace input_test {

using ::TempDir;

inline const char kEntryDir[] = "/usr/share/doc/python-biopython-doc/Tests/PDB";

inline void load_library() {
    static const bool loaded = init_filter_library(DATAROOT_DIR) == 1;
    ASSERT_TRUE(loaded) << "data root " << DATAROOT_DIR << " does not load";
}


inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a file; a ".gz" file is unpacked by gzip first.
inline std::string read_entry_text(const std::string& path) {
    if (path.size() < 3 || path.compare(path.size() - 3, 3, ".gz") != 0) return read_file(path);
    TempDir dir;
    const std::string plain = dir.file("plain");
    if (run_csh_command({"gzip", "-dc", "--", path}, ChildOutput{plain, false}) < 0) return std::string();
    return read_file(plain);
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The PDB entries of Debian's biopython test set (plain and gzipped).
inline std::vector<std::string> biopython_pdb_entries() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(kEntryDir, error)) {
        const std::string name = item.path().filename().string();
        const bool pdb = name.find(".pdb") != std::string::npos || name.find(".ent") != std::string::npos;
        if (pdb) names.push_back(item.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One input read into a fresh entry, with what the error log received.
struct ReadResult {
    std::unique_ptr<ValidationEntry> entry;
    int status = 0;
    std::string log;
};

// format 0: PDB text; 1: ZEB (either form).
inline ReadResult read_structure_text(const std::string& text, int format = 0, const std::string& name = "TEST.pdb") {
    TempDir dir;
    const std::string path = dir.write(name, text);
    ReadResult result;
    open_error_log("test", dir.file("validation.err").c_str());
    result.entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    result.entry->SetName(name.c_str());
    result.entry->SetInputFile(path.c_str());
    result.status = format == 0 ? result.entry->ReadTextFile(2, 0) : result.entry->ReadZebFile();
    close_error_log();
    result.log = read_file(dir.file("validation.err"));
    return result;
}

inline ReadResult read_structure_file(const std::string& path, int format = 0) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::string plain_name = name;
    if (plain_name.size() > 3 && plain_name.compare(plain_name.size() - 3, 3, ".gz") == 0) {
        plain_name.resize(plain_name.size() - 3);
    }
    return read_structure_text(read_entry_text(path), format, plain_name);
}

// Atom count of a residue (removed atoms left out).
inline int residue_atoms(Residue& residue) {
    int atoms = 0;
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        if (residue.GetAtom(slot) != nullptr && !residue.IsRemoved(slot)) ++atoms;
    }
    return atoms;
}

inline int model_atoms(Model& model) {
    int atoms = 0;
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue()) atoms += residue_atoms(*r);
    }
    return atoms;
}

inline int model_residues(Model& model) {
    int residues = 0;
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue()) ++residues;
    }
    return residues;
}

// Text of field `field` of the n-th record of a kind ("" when absent).
inline std::string record_text(Structure& s, const char* record_name, int n, int field) {
    RecordList* list = s.Records(get_token_index(record_name));
    TextRecord* record = list != nullptr ? list->First() : nullptr;
    for (int i = 0; i < n && record != nullptr; ++i) record = record->next;
    const char* text = record != nullptr ? record_get_field(record, field) : nullptr;
    return text != nullptr ? text : "";
}

// An 80-column PDB atom line.
inline std::string atom_line(const char* record, int serial, const char* name, char alt, const char* residue,
                             char chain, int number, char ins, double x, double y, double z, double occupancy = 1.0,
                             double b = 20.0, const char* element = "") {
    char line[128];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%-4s%c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s  ",
                  record, serial, name, alt, residue, chain, number, ins, x, y, z, occupancy, b, element);
    return line;
}

}  // namespace input_test
