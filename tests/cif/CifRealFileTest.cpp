// Real mmCIF entries: every one parses without a message, and its tables
// match a count of categories, rows and items made here independently of the
// reader, by a plain line-oriented tokenizer.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CifTestSupport.h"
#include "cif/CifFileObj.h"

namespace {

namespace fs = std::filesystem;

// Read in addition to TEST_DATA_DIR/cif. When it does not exist, it simply contributes no entries.
const char kEntryDir[] = "/usr/share/doc/python-biopython-doc/Tests/PDB";

// block, category, rows, items: one line per category in file order.
std::string CountIndependently(const std::string& text) {
    // Tokens come first. A line starting with ";" opens a text field that runs to the next such
    // line and becomes one <text> token; every other line is split on blanks and tabs.
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line[0] == ';') {
            // Text field: up to the next line that starts with ";".
            while (pos < text.size() && text[pos] != ';') {
                size_t e = text.find('\n', pos);
                pos = e == std::string::npos ? text.size() : e + 1;
            }
            // Skips past the closing ";" line; any text after the ";" on that line is not
            // tokenized.
            size_t e = text.find('\n', pos);
            pos = e == std::string::npos ? text.size() : e + 1;
            tokens.push_back("<text>");
            continue;
        }
        size_t i = 0;
        while (i < line.size()) {
            if (line[i] == ' ' || line[i] == '\t') {
                ++i;
                continue;
            }
            // # starts a comment only where a token would begin, so a # inside a bare value is
            // kept.
            if (line[i] == '#') break;
            // A quoted value ends at a matching quote followed by a blank or the line end, so an
            // inner quote as in "c'd" stays inside. The value itself is recorded as <quoted>.
            if (line[i] == '\'' || line[i] == '"') {
                size_t j = i + 1;
                while (j < line.size() &&
                       !(line[j] == line[i] && (j + 1 == line.size() || line[j + 1] == ' ' ||
                                                line[j + 1] == '\t')))
                    ++j;
                tokens.push_back("<quoted>");
                i = j + 1;
                continue;
            }
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
            tokens.push_back(line.substr(i, j - i));
            i = j;
        }
    }

    struct Category {
        std::string block, name;
        long rows = 0;
        long items = 0;
    };
    std::vector<Category> out;
    // Items before any data_ heading belong to UNNAMED-0, the name the reader gives them.
    std::string block = "UNNAMED-0";
    // Takes the text between the leading underscore and the first dot, so _atom_site.id gives
    // atom_site.
    auto categoryOf = [](const std::string& name) { return name.substr(1, name.find('.') - 1); };
    for (size_t t = 0; t < tokens.size();) {
        const std::string& tok = tokens[t];
        if (tok.rfind("data_", 0) == 0) {
            block = tok.substr(5);
            ++t;
        } else if (tok == "loop_") {
            // A loop's category comes from its first name, and every following name token counts
            // as an item. Values run until the next name, loop_ or data_ token.
            ++t;
            Category c{block, categoryOf(tokens[t])};
            while (t < tokens.size() && tokens[t][0] == '_') {
                ++c.items;
                ++t;
            }
            long values = 0;
            while (t < tokens.size() && tokens[t][0] != '_' && tokens[t] != "loop_" &&
                   tokens[t].rfind("data_", 0) != 0) {
                ++values;
                ++t;
            }
            // Integer division drops a short last row: 7 values over 3 items give 2 rows.
            c.rows = values / c.items;
            out.push_back(c);
        } else {
            const std::string category = categoryOf(tok);
            // A single item joins the previous entry only if that entry is the same category in
            // the same block, with one row and at least one item. So _cell.a 1 _cell.b 2 gives the
            // one line cell 1 2, and t then skips both the name and its value.
            if (out.empty() || out.back().name != category || out.back().block != block ||
                out.back().rows != 1 || out.back().items == 0) {
                out.push_back(Category{block, category, 1, 0});
            }
            ++out.back().items;
            t += 2;
        }
    }
    std::string listing;
    for (const auto& c : out) {
        listing += c.block + "\t" + c.name + "\t" + std::to_string(c.rows) + "\t" +
                   std::to_string(c.items) + "\n";
    }
    return listing;
}

// Decompresses with gzip in a child process (no shell involved).
bool Gunzip(const std::string& from, const std::string& to) {
    // Runs gzip -dc in a child with stdout reopened onto the target file. The child leaves with
    // _exit(127) if either the reopen or the exec fails.
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        FILE* out = std::freopen(to.c_str(), "wb", stdout);
        if (out == nullptr) _exit(127);
        execl("/bin/gzip", "gzip", "-dc", from.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // Succeeds only when this child is reaped and exited with status 0.
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every entry: the copies under tests/data/cif and Debian's set when installed.
std::vector<fs::path> EntryFiles() {
    std::vector<fs::path> files;
    // The error_code form turns a missing directory into an empty listing instead of an exception.
    for (const char* dir : {TEST_DATA_DIR "/cif", kEntryDir}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".cif") || name.ends_with(".cif.gz")) files.push_back(e.path());
        }
    }
    // Sorted so the entries are parsed in the same order on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// Plain text of an entry, decompressed into the working directory if needed.
std::string EntryText(const fs::path& path, const ScopedTempDir& dir) {
    // Plain files are read in place. A .gz file is unpacked into the temp dir under its stem, the
    // name without .gz, and an empty path marks a failed unpack, which the tests assert against.
    if (!path.string().ends_with(".gz")) return path.string();
    const std::string out = (dir.Path() / path.stem()).string();
    if (!Gunzip(path.string(), out)) return std::string();
    return out;
}

// Every table of one file equals the table of the same block and name in
// the other, cell for cell; both hold the same number of tables.
// The texts of a name list from a table file, which is released here.
std::vector<std::string> TakeNames(char** list, int count) {
    // Copies each name, taking a null entry as empty, then frees every entry and the array itself
    // with delete[].
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(list[i] != nullptr ? list[i] : "");
        delete[] list[i];
    }
    delete[] list;
    return out;
}

void ExpectSameTables(TblFileObj& a, TblFileObj& b) {
    int n = 0, m = 0, nb = 0;
    // Table names and block ids of a are paired by index. b's names are fetched only for their
    // count and are then freed.
    char** nameList = a.GetAllTableNames(n);
    char** idList = a.GetBlockIds(m);
    char** otherList = b.GetAllTableNames(nb);
    const std::vector<std::string> names = TakeNames(nameList, n);
    const std::vector<std::string> ids = TakeNames(idList, m);
    TakeNames(otherList, nb);
    EXPECT_EQ(n, nb);
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        // The id maps back to the block name that is used to look up the table in both files.
        char* blockText = a.GetBlockNameFromId(ids[i].c_str());
        const std::string block = blockText != nullptr ? blockText : "";
        delete[] blockText;
        SCOPED_TRACE(block + "/" + names[i]);
        ISTable* x = a.GetTable(block.c_str(), names[i].c_str());
        ISTable* y = b.GetTable(block.c_str(), names[i].c_str());
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        ASSERT_EQ(x->NumColumns(), y->NumColumns());
        // Rows are compared after leaving out deleted ones.
        ASSERT_EQ(x->NumRows() - x->DeletedCount(), y->NumRows() - y->DeletedCount());
        for (int c = 0; c < x->NumColumns(); ++c) {
            ASSERT_EQ(x->ColumnName(c).View(), y->ColumnName(c).View());
            const CifStringArray* u = x->ColumnCells(c);
            const CifStringArray* v = y->ColumnCells(c);
            ASSERT_EQ(u->Count(), v->Count());
            for (uint32_t r = 0; r < u->Count(); ++r)
                ASSERT_EQ((*u)[r].View(), (*v)[r].View()) << "column " << c << " row " << r;
        }
    }
}

TEST(CifRealFiles, CountsMatchAnIndependentCount) {
    ScopedTempDir dir;
    const auto files = EntryFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::string cif = EntryText(path, dir);
        ASSERT_FALSE(cif.empty());
        CifFileObj file("", 2);
        char* message = nullptr;
        int errors = -1, warnings = -1;
        ASSERT_EQ(file.ParseCif(cif.c_str(), &message, errors, warnings), 0);
        EXPECT_EQ(message, nullptr) << message;
        delete[] message;
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(warnings, 0);
        // LastParseResult is expected to be 0 as well as the return value.
        EXPECT_EQ(file.LastParseResult(), 0);
        // The reader's listing without cells must equal the independent count line for line.
        EXPECT_EQ(ListTables(file, false), CountIndependently(ReadTextFile(cif)));
    }
}

// parse -> CIF text (both orders) -> parse, and parse -> ".odb" -> read,
// give the same tables.
TEST(CifRealFiles, RoundTrips) {
    ScopedTempDir dir;
    for (const auto& path : EntryFiles()) {
        SCOPED_TRACE(path.string());
        const std::string cif = EntryText(path, dir);
        ASSERT_FALSE(cif.empty());
        // The original gets a file name so that Close below can store it as round.odb.
        CifFileObj original("round.odb", 2);
        char* message = nullptr;
        ASSERT_EQ(original.ParseCif(cif.c_str(), &message), 0);
        ASSERT_EQ(message, nullptr);

        for (int sorted = 0; sorted < 2; ++sorted) {
            SCOPED_TRACE(sorted ? "name order" : "creation order");
            // Write returns 1 on success. Its second argument chooses the order, 1 being name
            // order.
            ASSERT_EQ(original.Write("round.cif", sorted, 0), 1);
            CifFileObj again("", 2);
            EXPECT_EQ(again.ParseCif("round.cif", &message), 0);
            EXPECT_EQ(message, nullptr) << message;
            delete[] message;
            // Reset so the next parse does not start from the released text.
            message = nullptr;
            ExpectSameTables(original, again);
            // Only creation order keeps the listing order; in name order the tables are compared
            // one by one.
            if (!sorted) {
                EXPECT_EQ(ListTables(again, false), ListTables(original, false));
            }
        }

        // Close(1, 0) stores the tables in round.odb. That file is read back as a plain table file
        // and must match the original both table by table and in listing order.
        ASSERT_EQ(original.Close(1, 0), 0);
        TblFileObj stored("round.odb", 1);
        ASSERT_EQ(stored.OpenStatus(), 0);
        ExpectSameTables(original, stored);
        EXPECT_EQ(ListTables(stored, false), ListTables(original, false));
    }
}

}  // namespace
