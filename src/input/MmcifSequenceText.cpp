/*
 * Text helpers for the mmCIF sequence readers. They split one-letter codes and chain-id lists,
 * guess whether names are protein, turn one-letter names into three-letter ones, and list an
 * entity's asyms. All are free functions with no shared state, and only entity_chain_list reads a
 * table: the struct_asym table it is given.
 */
#include "input/MmcifSequenceText.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "refdata/ResidueTables.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

std::vector<std::string> split_one_letter_code(const char* code) {
    std::vector<std::string> names;
    if (code == nullptr) return names;
    for (const char* p = code; *p != '\0'; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p))) continue;
        // For example, "AG(MSE) K" gives A, G, MSE and K. Blanks inside parentheses are dropped,
        // and "()" gives an empty name.
        if (*p == '(') {
            const char* close = std::strchr(p + 1, ')');
            const char* end = close != nullptr ? close : p + std::strlen(p);
            std::string name;
            for (const char* q = p + 1; q < end; ++q)
                if (!std::isspace(static_cast<unsigned char>(*q))) name += *q;
            names.push_back(name);
            // An unclosed "(" takes the rest of the text as one name and ends the scan.
            if (close == nullptr) break;
            p = close;
        } else {
            names.emplace_back(1, *p);
        }
    }
    return names;
}

int type_is_protein(const char* type) {
    if (type == nullptr) return 0;
    // Only the prefix is compared, so "polypeptide(L)" counts as protein.
    return strncasecmp(type, "polypeptide", 11) == 0 || strncasecmp(type, "PROTEIN", 7) == 0 ? 1 : 0;
}

int names_look_like_protein(const std::vector<std::string>& names) {
    if (names.empty()) return 1;
    size_t nucleic = 0;
    for (const std::string& name : names)
        if (name.size() == 1 && std::strchr("ACGITUN", name[0]) != nullptr) ++nucleic;
    // Eight nucleic names out of ten gives 0.8 and so returns 0; exactly seven of ten is not above
    // 0.7 and returns 1.
    return static_cast<double>(nucleic) / static_cast<double>(names.size()) > 0.7 ? 0 : 1;
}

void one_letter_names_to_three(std::vector<std::string>& names) {
    for (std::string& name : names) {
        if (name.size() != 1) continue;
        name = amino_acid_one_to_three(name[0]);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

std::vector<std::string> split_chain_list(const std::string& list) {
    std::vector<std::string> ids;
    std::string current;
    bool inId = false;
    for (const char c : list) {
        if (c == ' ' || c == ',') {
            if (inId) ids.push_back(current);
            current.clear();
            inId = false;
        } else {
            current += c;
            inId = true;
        }
    }
    ids.push_back(current);
    return ids;
}

std::string entity_chain_list(int entity, const ISTable* struct_asym) {
    std::string list;
    if (table_has_no_data(struct_asym)) return list;
    const int entityColumn = struct_asym->GetColumnIndex("entity_id");
    const int idColumn = struct_asym->GetColumnIndex("id");
    CifString value;
    for (int row = 0; row < struct_asym->NumRows() - struct_asym->DeletedCount(); ++row) {
        get_cif_cell(value, struct_asym, entityColumn, row);
        // Only live rows are read. atoi turns a non-numeric entity id into 0, so such rows match
        // entity 0.
        if (value.Length() == 0 || std::atoi(value.Text()) != entity) continue;
        get_cif_cell(value, struct_asym, idColumn, row);
        if (value.Length() == 0) continue;
        if (!list.empty()) list += ", ";
        list += value.Text();
    }
    return list;
}
