#include "refdata/SpaceGroup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cif/CifFileObj.h"
#include "core/ErrorLog.h"
#include "table/ISTable.h"

namespace {

std::string& root_text() {
    static std::string root = "/zebapps";
    return root;
}

std::vector<SpaceGroup>& table() {
    static std::vector<SpaceGroup> groups;
    return groups;
}

// Whether the missing table has been reported for the current root.
bool& missing_reported() {
    static bool reported = false;
    return reported;
}

// Column names in the order of a SpaceGroupOperator's values.
constexpr const char* kValueColumns[15] = {
    "matrix[1][1]", "matrix[1][2]", "matrix[1][3]", "matrix[2][1]", "matrix[2][2]",
    "matrix[2][3]", "matrix[3][1]", "matrix[3][2]", "matrix[3][3]", "trans[1][1]",
    "trans[1][2]",  "trans[2][1]",  "trans[2][2]",  "trans[3][1]",  "trans[3][2]"};

// Base-10 integer at the start of the text, 0 when there is none.
int read_int(const CifString& cell) { return static_cast<int>(std::strtol(cell.Text(), nullptr, 10)); }

std::string_view cell_at(const CifStringArray* column, int row) {
    if (column == nullptr || static_cast<uint32_t>(row) >= column->Count()) return {};
    return (*column)[static_cast<uint32_t>(row)].View();
}

}  // namespace

void set_space_group_root(const std::string& root) {
    if (root == root_text()) return;
    root_text() = root;
    table().clear();
    missing_reported() = false;
}

const std::string& space_group_root() { return root_text(); }

const std::vector<SpaceGroup>& space_group_table() { return table(); }

int load_space_groups() {
    if (!table().empty()) return 1;
    const std::string path = root_text() + "/data/binary/" + kSpaceGroupFile;
    CifFileObj file(path.c_str(), 1, 80, "?", nullptr);
    if (!file.IsTablePresent(kSpaceGroupBlock, kSpaceGroupTable)) return 0;
    ISTable* rows = file.GetTable(kSpaceGroupBlock, kSpaceGroupTable);
    if (rows == nullptr) return 0;

    const CifStringArray* names = rows->ColumnCells(rows->GetColumnIndex("name"));
    const CifStringArray* values[15];
    for (int k = 0; k < 15; ++k) values[k] = rows->ColumnCells(rows->GetColumnIndex(kValueColumns[k]));
    const int rowCount = rows->NumRows() - rows->DeletedCount();

    // Consecutive rows of one name make one group. The previous name starts
    // as "XXX", so a first run of that name is not loaded.
    std::vector<SpaceGroup> groups;
    std::string_view previous = "XXX";
    for (int row = 0; row < rowCount;) {
        const std::string_view name = cell_at(names, row);
        if (name == previous) {
            ++row;
            continue;
        }
        previous = name;
        SpaceGroup& group = groups.emplace_back();
        group.name.assign(name);
        for (; row < rowCount && cell_at(names, row) == name; ++row) {
            SpaceGroupOperator& op = group.operators.emplace_back();
            for (int k = 0; k < 15; ++k) {
                op[static_cast<size_t>(k)] =
                    values[k] && static_cast<uint32_t>(row) < values[k]->Count()
                        ? read_int((*values[k])[static_cast<uint32_t>(row)])
                        : 0;
            }
        }
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const SpaceGroup& a, const SpaceGroup& b) { return a.name < b.name; });
    if (groups.empty()) return 0;
    table() = std::move(groups);
    return 1;
}

namespace {

std::string without_blanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') out.push_back(c);
    }
    return out;
}

}  // namespace

const SpaceGroup* get_space_group(const char* name) {
    if (!load_space_groups()) {
        // Without the table no structure has symmetry operators: say so once.
        if (!missing_reported()) {
            error_log_printf(2, "The space-group table %s/data/binary/%s cannot be read\n",
                             root_text().c_str(), kSpaceGroupFile);
            missing_reported() = true;
        }
        return nullptr;
    }
    const std::string_view key = name ? name : "";
    const auto& groups = table();
    auto it = std::lower_bound(groups.begin(), groups.end(), key,
                               [](const SpaceGroup& g, std::string_view k) { return g.name < k; });
    if (it != groups.end() && it->name == key) return &*it;
    // Some programs write the name without its blanks ("P212121"): taken
    // when exactly one name of the table reads so without blanks.
    const std::string compact = without_blanks(key);
    const SpaceGroup* match = nullptr;
    int matches = 0;
    if (!compact.empty()) {
        for (const SpaceGroup& group : groups) {
            if (without_blanks(group.name) != compact) continue;
            match = &group;
            ++matches;
        }
    }
    if (matches == 1) {
        error_log_printf(2, "Space group %s is read as %s\n", name, match->name.c_str());
        return match;
    }
    error_log_printf(1, "Space group %s is not found\n", name ? name : "");
    return nullptr;
}
