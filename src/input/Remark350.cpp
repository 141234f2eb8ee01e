/*
 * Reads the REMARK 350 text kept in the CIF database_PDB_remark table and applies it to
 * struct_biol_gen. parse_remark350_text walks the text line by line with next_text_line and builds
 * two lists: biological units, each a unit id with its chains, and symmetry operators, each a code
 * with its chains. import_remark350_biol_units then writes each unit id into the rows of its
 * chains. For each operator not yet present, it adds copies of the chain's 1_555 rows and writes
 * the table back to the file. A parse problem goes into the structure's reading report and empties
 * both results, which leaves the table unchanged.
 */
#include "input/Remark350.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cif/CifFileObj.h"
#include "core/CifString.h"
#include "core/TextUtil.h"
#include "input/FixedColumn.h"
#include "model/CrystalInfo.h"
#include "model/Structure.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// Words come from next_word through a 256-character buffer, and empty words are dropped.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    char word[256];
    const char* at = text.c_str();
    while (at != nullptr) {
        at = next_word(at, word, sizeof word);
        if (word[0] != '\0') words.emplace_back(word);
    }
    return words;
}

// Commas become blanks and every word goes onto the chain list.
void add_chains(std::string& list, std::string text) {
    // Example: "A, B,C" adds "A B C", with one blank between each word and after any earlier list.
    for (char& c : text) {
        if (c == ',') c = ' ';
    }
    for (const std::string& word : words_of(text)) {
        if (!list.empty()) list += ' ';
        list += word;
    }
}

std::string cell_text(const ISTable* table, int column, int row) {
    CifString cell;
    // A negative column gives empty text.
    if (column >= 0) table->GetCell(cell, column, row);
    return cell.Text();
}

}  // namespace

// Blanks and newlines before and after the line are skipped, so a line never starts with a blank.
// Returns null when nothing follows, while line still holds the last line; an empty line means no
// text was left.
const char* next_text_line(const char* position, std::string& line) {
    line.clear();
    if (position == nullptr) return nullptr;
    while (*position == ' ' || *position == '\n') ++position;
    if (*position == '\0') return nullptr;
    const char* end = std::strchr(position, '\n');
    if (end == nullptr) end = position + std::strlen(position);
    line.assign(position, static_cast<size_t>(end - position));
    position = end;
    while (*position == ' ' || *position == '\n') ++position;
    return *position == '\0' ? nullptr : position;
}

void parse_remark350_text(Remark350Operators& operators, Remark350Units& units, const CrystalInfo* crystal,
                          const std::string& text, std::string& report, const std::string& entry_id) {
    operators.clear();
    units.clear();
    std::string pending_unit;
    std::string chains;
    bool collecting = false;
    double rotation[9] = {};
    double translation[3] = {};
    auto give_up = [&]() {
        operators.clear();
        units.clear();
    };
    // A row needs all six items: name, serial, three rotation values and the translation.
    // Otherwise the row keeps its earlier values.
    auto read_row = [&](const std::string& line, int row) {
        char keyword[128];
        int serial = 0;
        double r[3];
        double t;
        if (std::sscanf(line.c_str(), "%127s %d %lf %lf %lf %lf", keyword, &serial, &r[0], &r[1], &r[2], &t) == 6) {
            for (int j = 0; j < 3; ++j) rotation[3 * row + j] = r[j];
            translation[row] = t;
        }
    };

    std::string line;
    const char* at = text.c_str();
    bool more = true;
    // The loop ends after the last line, or at once when no text remains.
    while (more) {
        at = next_text_line(at, line);
        more = at != nullptr;
        if (line.empty()) break;
        size_t found;
        // The first word after BIOMOLECULE: is the unit id waiting for its chains.
        if ((found = line.find("BIOMOLECULE:")) != std::string::npos) {
            const std::vector<std::string> words = words_of(line.substr(found + std::strlen("BIOMOLECULE:")));
            pending_unit = words.empty() ? std::string() : words.front();
        } else if ((found = line.find("APPLY THE FOLLOWING TO CHAINS:")) != std::string::npos) {
            collecting = true;
            chains.clear();
            const std::string rest = line.substr(found + std::strlen("APPLY THE FOLLOWING TO CHAINS:"));
            if (rest.find("NULL") == std::string::npos) add_chains(chains, rest);
        } else if (line.find("BIOMT1") != std::string::npos) {
            // A unit is registered at its first BIOMT1, with the chains gathered so far. A chain
            // already in another unit writes a report and clears both results.
            if (!pending_unit.empty()) {
                const std::vector<std::string> current = words_of(chains);
                for (const auto& [id, list] : units) {
                    for (const std::string& earlier : words_of(list)) {
                        for (const std::string& chain : current) {
                            if (earlier != chain) continue;
                            report += entry_id + ": Different biol unit had same chain(s):\n";
                            report += "Unit " + id + ": " + list + "\n";
                            report += "Unit " + pending_unit + ": " + chains + "\n";
                            give_up();
                            return;
                        }
                    }
                }
                units.emplace(pending_unit, chains);
                pending_unit.clear();
            }
            collecting = false;
            read_row(line, 0);
        } else if (line.find("BIOMT2") != std::string::npos) {
            collecting = false;
            read_row(line, 1);
        } else if (line.find("BIOMT3") != std::string::npos) {
            collecting = false;
            read_row(line, 2);
            // BIOMT3 completes the operator, which must match a symmetry code of the crystal. If
            // none matches, the matrix is reported and the parse gives up.
            const std::string code = symmetry_code_of_transform(crystal, rotation, translation);
            if (code.empty()) {
                report += format_text("%s: No symmetry operator space group=%s\n", entry_id.c_str(),
                                      crystal != nullptr ? crystal->space_group.c_str() : "");
                for (int i = 0; i < 3; ++i) {
                    report += format_text("\t%8.5f %8.5f %8.5f   %8.5f\n", rotation[3 * i], rotation[3 * i + 1],
                                          rotation[3 * i + 2], translation[i]);
                }
                give_up();
                return;
            }
            // 1_555 gives no operator entry, so its chains get no copies.
            if (code == "1_555") continue;
            auto [entry, inserted] = operators.emplace(code, chains);
            // A code met again puts the new chains before the old ones: "A B" followed by "C"
            // gives "C A B".
            if (!inserted) {
                std::string joined = chains;
                if (!joined.empty() && !entry->second.empty()) joined += ' ';
                entry->second = joined + entry->second;
            }
        } else if (collecting && line.find("NULL") == std::string::npos) {
            add_chains(chains, line);
        }
    }
}

void import_remark350_biol_units(Structure& structure) {
    // Needs a CIF file and both tables with data. Only the first REMARK row with id 350 is read,
    // and "." or "?" count as no text.
    if (!structure.cif_file) return;
    CifFileObj& file = *structure.cif_file;
    const char* block = structure.entry_id.c_str();
    ISTable* remarks = file.GetTable(block, "database_PDB_remark");
    ISTable* biol = file.GetTable(block, "struct_biol_gen");
    if (table_has_no_data(remarks) || table_has_no_data(biol)) return;

    const int id_column = remarks->GetColumnIndex("id");
    const int text_column = remarks->GetColumnIndex("text");
    std::string text;
    // Deleted rows are left out of the row count.
    for (int row = 0; row < remarks->NumRows() - remarks->DeletedCount(); ++row) {
        if (cell_text(remarks, id_column, row) != "350") continue;
        text = cell_text(remarks, text_column, row);
        break;
    }
    if (text == "." || text == "?") text.clear();
    if (text.empty()) return;

    Remark350Operators operators;
    Remark350Units units;
    parse_remark350_text(operators, units, structure.crystal.get(), text, structure.reading_report,
                         structure.entry_id);
    if (operators.empty() && units.empty()) return;

    const int rows = biol->NumRows() - biol->DeletedCount();
    const int unit_column = biol->GetColumnIndex("biol_id");
    const int chain_column = biol->GetColumnIndex("zeb_new_pdb_asym_id");
    const int symmetry_column = biol->GetColumnIndex("symmetry");
    const int order_column = biol->GetColumnIndex("vorn_pdb_order");
    // Every row whose chain is listed in a unit gets that unit id in biol_id. Then the table is
    // written back.
    if (!units.empty()) {
        for (const auto& [id, list] : units) {
            for (const std::string& chain : words_of(list)) {
                for (int row = 0; row < rows; ++row) {
                    if (chain_column >= 0 && cell_text(biol, chain_column, row) == chain && unit_column >= 0) {
                        biol->UpdateCell(CifString(id.c_str()), unit_column, row);
                    }
                }
            }
        }
        file.WriteTable(biol, block, "struct_biol_gen");
    }
    if (!operators.empty()) {
        for (const auto& [code, list] : operators) {
            for (const std::string& chain : words_of(list)) {
                // Copies made before carry the chain id in lower case.
                std::string copy_id = chain;
                str_to_lower(copy_id.data());
                // An operator already present for the chain, under its own id or its lower-case
                // id, is not added again. A second import therefore adds no duplicates.
                bool present = false;
                for (int row = 0; row < rows && !present; ++row) {
                    const std::string id = cell_text(biol, chain_column, row);
                    present = (id == chain || id == copy_id) && cell_text(biol, symmetry_column, row) == code;
                }
                if (present || chain_column < 0) continue;
                // Each 1_555 row of the chain is copied with the new code, the next order number
                // and a lower-case chain id. rows was fixed before the loop, so new rows are not
                // copied again.
                for (int row = 0; row < rows; ++row) {
                    if (cell_text(biol, chain_column, row) != chain ||
                        cell_text(biol, symmetry_column, row) != "1_555") {
                        continue;
                    }
                    // added is the new row's index, so its order number is its 1-based place: 10
                    // rows give index 10 and order 11.
                    const int added = biol->NumRows();
                    biol->AddRow();
                    for (int column = 0; column < biol->NumColumns(); ++column) {
                        std::string value = cell_text(biol, column, row);
                        if (column == symmetry_column) {
                            value = code;
                        } else if (column == order_column) {
                            value = std::to_string(added + 1);
                        } else if (column == chain_column) {
                            str_to_lower(value.data());
                        }
                        biol->UpdateCell(CifString(value.c_str()), column, added);
                    }
                }
            }
        }
        file.WriteTable(biol, block, "struct_biol_gen");
    }
}
