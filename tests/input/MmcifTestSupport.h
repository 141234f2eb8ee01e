// Shared helpers of the mmCIF importer tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "cif/CifFileObj.h"
#include "core/ShellCommand.h"
#include "model/ValidationEntry.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "table/ISTable.h"

namespace mmcif_test {

using input_test::load_library;
using input_test::TempDir;

// CIF text parsed into an in-memory file object; null when the parser
// reported anything.
inline std::unique_ptr<CifFileObj> parse_cif_text(const std::string& text) {
    TempDir dir;
    const std::string path = dir.write("in.cif", text);
    auto file = std::make_unique<CifFileObj>("parsed.odb", 2);
    char* message = nullptr;
    const int status = file->ParseCif(path.c_str(), &message);
    const bool clean = status == 0 && message == nullptr;
    delete[] message;
    return clean ? std::move(file) : nullptr;
}

// The cell as stored, "<none>" for a missing column or row.
inline std::string cell(const ISTable* table, const char* column, int row) {
    CifString out;
    if (table == nullptr || table->GetCell(out, table->GetColumnIndex(column), row) != 0)
        return "<none>";
    return std::string(out.View());
}

// A copy of a biopython test entry (".gz" unpacked) in the folder; empty
// when the entry is missing.
inline std::string unpack_entry(const TempDir& dir, const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) {
        const std::string plain = dir.file(name.substr(0, name.size() - 3));
        if (run_csh_command({"gzip", "-dc", "--", path}, ChildOutput{plain, false}) < 0) return {};
        return plain;
    }
    std::error_code ec;
    std::filesystem::copy_file(path, dir.file(name), ec);
    return ec ? std::string() : dir.file(name);
}

// A fresh entry for one input file.
inline std::unique_ptr<ValidationEntry> new_entry(const std::string& path, const char* name = "TEST") {
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    entry->SetName(name);
    entry->SetInputFile(path.c_str());
    entry->SetFormat(kInputMmcif);
    return entry;
}

// Reads an mmCIF file the way the pipeline does; null when the reader
// failed. The temporary table-file name is made in the test's folder.
inline std::unique_ptr<ValidationEntry> read_mmcif(const std::string& path, int exchange,
                                                   int* result = nullptr) {
    auto entry = new_entry(path);
    int format = -1;
    const int status = entry->ReadMmcifFile(&format, 0, exchange, 0, 0, 1);
    if (result != nullptr) *result = status;
    return status == 1 ? std::move(entry) : nullptr;
}

// What the reader made of each model.
struct ModelSummary {
    int number = 0;
    int chains = 0;
    int residues = 0;
    int atoms = 0;
};

inline std::vector<ModelSummary> summarize_models(Structure& s) {
    std::vector<ModelSummary> out;
    for (auto& model : s.models) {
        ModelSummary m;
        m.number = model->model_number;
        for (Chain* chain = model->GetFirstChain(); chain != nullptr; chain = model->GetNextChain()) {
            ++m.chains;
            m.residues += chain->ResidueCount();
            for (int r = 0; r < chain->ResidueCount(); ++r) m.atoms += input_test::residue_atoms(*chain->GetResidue(r));
        }
        out.push_back(m);
    }
    return out;
}

// One loop of an mmCIF text read independently of the system's parser:
// the item lines of the category, then its value lines, values split at
// blanks with quoted values taken whole (enough for atom tables).
struct TextLoop {
    std::vector<std::string> items;
    std::vector<std::vector<std::string>> rows;
    int Item(const std::string& name) const {
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k] == name) return static_cast<int>(k);
        return -1;
    }
};

inline TextLoop read_text_loop(const std::string& path, const std::string& category) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string prefix = "_" + category + ".";
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind(prefix, 0) != 0) ++at;
    TextLoop loop;
    for (; at < lines.size() && lines[at].rfind(prefix, 0) == 0; ++at)
        loop.items.push_back(lines[at].substr(prefix.size(), lines[at].find_first_of(" \t") - prefix.size()));
    std::vector<std::string> values;
    for (; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.empty() || line[0] == '#' || line[0] == '_' || line.rfind("loop_", 0) == 0) break;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == ' ' || line[i] == '\t') {
                ++i;
                continue;
            }
            size_t end = line.find_first_of(" \t", i);
            if (line[i] == '\'' || line[i] == '"') {
                end = i + 1;
                while ((end = line.find(line[i], end)) != std::string::npos && end + 1 < line.size() &&
                       line[end + 1] != ' ')
                    ++end;
                end = end == std::string::npos ? line.size() : end + 1;
            }
            if (end == std::string::npos) end = line.size();
            values.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    for (size_t row = 0; !loop.items.empty() && (row + 1) * loop.items.size() <= values.size(); ++row)
        loop.rows.emplace_back(values.begin() + static_cast<long>(row * loop.items.size()),
                               values.begin() + static_cast<long>((row + 1) * loop.items.size()));
    return loop;
}

// atom_site rows per model number (model 1 without a model item).
inline std::map<int, int> count_atom_site_rows(const std::string& path) {
    const TextLoop loop = read_text_loop(path, "atom_site");
    int modelItem = loop.Item("pdbx_PDB_model_num");
    if (modelItem < 0) modelItem = loop.Item("zeb_model");
    std::map<int, int> perModel;
    for (const auto& row : loop.rows)
        ++perModel[modelItem < 0 ? 1 : std::atoi(row[static_cast<size_t>(modelItem)].c_str())];
    return perModel;
}

}  // namespace mmcif_test
