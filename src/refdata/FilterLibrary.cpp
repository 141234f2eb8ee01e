#include "refdata/FilterLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorLog.h"
#include "refdata/AtomNameMaps.h"
#include "refdata/ComponentDictionary.h"
#include "refdata/DataRoot.h"
#include "refdata/GraphCache.h"
#include "refdata/RecordToken.h"
#include "refdata/SpaceGroup.h"

namespace {

std::vector<ReservedWord> g_reserved;

// Word, replacement and a positive length, each word short enough for its
// field; anything else on the line is ignored.
bool parse_reserved_word(const std::string& line, ReservedWord& row) {
    std::istringstream words(line);
    std::string word, replacement, length;
    if (!(words >> word >> replacement >> length)) return false;
    if (word.size() >= sizeof row.word || replacement.size() >= sizeof row.replacement)
        return false;
    char* end = nullptr;
    const long n = std::strtol(length.c_str(), &end, 10);
    if (end == length.c_str() || *end != '\0' || n <= 0 || n >= static_cast<long>(sizeof row.word))
        return false;
    std::memcpy(row.word, word.c_str(), word.size() + 1);
    std::memcpy(row.replacement, replacement.c_str(), replacement.size() + 1);
    row.length = static_cast<int>(n);
    return true;
}

}  // namespace

int init_filter_library(const char* root) {
    data_root = root != nullptr ? root : "";
    // The space groups load on first use, from the same root.
    set_space_group_root(data_root);
    if (load_token_tables() == 0) return 0;
    // A dictionary that cannot be opened fails the start-up; the error log
    // names the file and the reason.
    if (open_component_dictionary(data_root.c_str()) == 0) return 0;
    open_graph_cache();
    init_atom_name_maps();
    reserved_word_count = load_reserved_words("Reserved_Word.file");
    return 1;
}

void free_filter_library() {
    close_component_dictionary();
    close_graph_cache();
}

int load_reserved_words(const char* file_name) {
    g_reserved.clear();
    reserved_words = nullptr;
    reserved_word_count = 0;
    const std::string path = ascii_data_path(file_name);
    std::ifstream in(path);
    if (!in) {
        std::printf("Open input-file: %s error!\n", path.c_str());
        return 0;
    }
    // Every line counts, the last one also without a line end.
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        ReservedWord row;
        if (parse_reserved_word(line, row)) {
            g_reserved.push_back(row);
        } else if (line.find_first_not_of(" \t\r") != std::string::npos) {
            error_log_printf(
                2, "%s line %d: not a reserved word, its replacement and a length; skipped",
                path.c_str(), number);
        }
    }
    reserved_words = g_reserved.empty() ? nullptr : g_reserved.data();
    reserved_word_count = static_cast<int>(g_reserved.size());
    return reserved_word_count;
}
