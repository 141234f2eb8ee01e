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

const char kEntryDir[] = "/usr/share/doc/python-biopython-doc/Tests/PDB";

// block, category, rows, items: one line per category in file order.
std::string CountIndependently(const std::string& text) {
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
            if (line[i] == '#') break;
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
    std::string block = "UNNAMED-0";
    auto categoryOf = [](const std::string& name) { return name.substr(1, name.find('.') - 1); };
    for (size_t t = 0; t < tokens.size();) {
        const std::string& tok = tokens[t];
        if (tok.rfind("data_", 0) == 0) {
            block = tok.substr(5);
            ++t;
        } else if (tok == "loop_") {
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
            c.rows = values / c.items;
            out.push_back(c);
        } else {
            const std::string category = categoryOf(tok);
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
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        FILE* out = std::freopen(to.c_str(), "wb", stdout);
        if (out == nullptr) _exit(127);
        execl("/bin/gzip", "gzip", "-dc", from.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every entry: the copies under tests/data/cif and Debian's set when installed.
std::vector<fs::path> EntryFiles() {
    std::vector<fs::path> files;
    for (const char* dir : {TEST_DATA_DIR "/cif", kEntryDir}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".cif") || name.ends_with(".cif.gz")) files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CifRealFiles, CountsMatchAnIndependentCount) {
    ScopedTempDir dir;
    const auto files = EntryFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::string cif = path.string();
        if (cif.ends_with(".gz")) {
            cif = (dir.Path() / path.stem()).string();
            ASSERT_TRUE(Gunzip(path.string(), cif));
        }
        CifFileObj file("", 2);
        char* message = nullptr;
        int errors = -1, warnings = -1;
        ASSERT_EQ(file.ParseCif(cif.c_str(), &message, errors, warnings), 0);
        EXPECT_EQ(message, nullptr) << message;
        delete[] message;
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(warnings, 0);
        EXPECT_EQ(file.LastParseResult(), 0);
        EXPECT_EQ(ListTables(file, false), CountIndependently(ReadTextFile(cif)));
    }
}

}  // namespace
