/*
 * Loads the torsion standards file into a process-wide table that lookups fill lazily.
 * ReadTorsionStandardsFile does the parsing. It reads the three leading non-comment lines (header,
 * description and count) line by line, then hands the rest of the stream to Fields, which splits
 * it on white space, except that each torsion's note runs to the line end. ReadTorsionStandards
 * points that parser at the data root's file and logs its message. FindTorsionStandard triggers
 * the load on first use, and ResetTorsionStandards clears the table so the next lookup reads the
 * file again.
 */
#include "graphics/TorsionStandards.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/ErrorLog.h"
#include "refdata/DataRoot.h"

namespace {

constexpr char kHeader[] = "ZEB torsion file";

struct Table {
    bool loaded = false;
    std::vector<TorsionStandard> standards;
};

// The function-local static is built on the first call and shared by every lookup for the rest of
// the run.
Table& table() {
    static Table t;
    return t;
}

// The message with the value in place of its "%s".
std::string format_message(const char* format, const std::string& value) {
    std::string text(format);
    // Only the first "%s" is replaced; a format without one comes back unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The text after the header lines, read field by field.
class Fields {
  public:
    explicit Fields(std::string text) : text_(std::move(text)) {}

    // Skips leading white space, then takes the run up to the next white space; false only when
    // nothing but white space remains. For "  A-DNA 1" it yields "A-DNA" and leaves the position
    // at the space before "1".
    bool Word(std::string& out) {
        Skip();
        if (pos_ >= text_.size()) return false;
        const size_t start = pos_;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        out = text_.substr(start, pos_ - start);
        return true;
    }
    bool Int(int& out) {
        std::string w;
        if (!Word(w)) return false;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(w.c_str(), &end, 10);
        // Rejects a word with no digits, trailing characters such as "12x", and out-of-range
        // values reported through errno; the long is then narrowed to int.
        if (end == w.c_str() || *end != '\0' || errno != 0) return false;
        out = static_cast<int>(v);
        return true;
    }
    bool Real(double& out) {
        std::string w;
        if (!Word(w)) return false;
        char* end = nullptr;
        out = std::strtod(w.c_str(), &end);
        // The whole word must parse, so "1.5e2" is read but "1.5deg" is not.
        return end != w.c_str() && *end == '\0';
    }
    // The rest of the current line with its line end; false when the text
    // ends before a line end.
    bool RestOfLine(std::string& out) {
        const size_t end = text_.find('\n', pos_);
        if (end == std::string::npos) {
            pos_ = text_.size();
            return false;
        }
        // The note starts right after the spread field, so it keeps its leading white space as
        // well as the "\n".
        out = text_.substr(pos_, end + 1 - pos_);
        pos_ = end + 1;
        return true;
    }

  private:
    void Skip() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    std::string text_;
    size_t pos_ = 0;
};

}  // namespace

bool is_comment_line(const std::string& line) {
    for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        return c == '#';
    }
    // A line with no characters, or with white space only, counts as a comment, so blank lines are
    // skipped wherever next_line is used.
    return true;
}

bool ReadTorsionStandardsFile(const std::string& path, std::vector<TorsionStandard>& standards,
                              std::string& message) {
    standards.clear();
    message.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = format_message("warning: standard torsion file %s not found.\n", path);
        return false;
    }
    const std::string corrupted = format_message("warning: standard torsion file %s corrupted.\n", path);
    const std::string empty = format_message("Error: standard torsion file %s empty.\n", path);

    // Header, description and count: each the next line that is not a comment.
    std::string line;
    auto next_line = [&](std::string& out) {
        while (std::getline(in, out)) {
            if (!is_comment_line(out)) return true;
        }
        return false;
    };
    // Only the start of the line is compared; sizeof less one drops the header's terminating null,
    // and any text after the header is allowed.
    if (!next_line(line) || line.compare(0, sizeof kHeader - 1, kHeader) != 0) {
        message = corrupted;
        return false;
    }
    // The first call reads the description and the second overwrites it with the count line, so
    // the description is never kept.
    if (!next_line(line) || !next_line(line)) {
        message = empty;
        return false;
    }
    char* end = nullptr;
    // strtol reads a leading integer and ignores what follows, so "12 standards" gives 12; a
    // negative count skips the loop and yields an empty table with success.
    const long count = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str()) {
        message = corrupted;
        return false;
    }
    if (count > kMaxTorsionStandards) {
        message = "Torsion file too big.\n";
        return false;
    }

    std::stringstream rest;
    // Everything after the count line is read whole, so a standard's fields may run across lines
    // freely.
    rest << in.rdbuf();
    Fields fields(rest.str());
    const std::string broken = format_message("standard torsions file %s corrupted.\n", path);
    const std::string broken_line =
        format_message("error: standard torsions file %s corrupted.\n", path);
    for (long s = 0; s < count; ++s) {
        TorsionStandard standard;
        int torsions = 0;
        if (!fields.Word(standard.name) || !fields.Int(standard.header) || !fields.Int(torsions) ||
            !fields.Real(standard.reals[0]) || !fields.Real(standard.reals[1]) ||
            !fields.Real(standard.reals[2])) {
            message = broken;
            // Each failure clears the partly filled list before returning, so the caller gets
            // either every standard or none.
            standards.clear();
            return false;
        }
        if (torsions > kMaxStandardTorsions) {
            message = "Torsion standards file too deep.\n";
            standards.clear();
            return false;
        }
        for (int t = 0; t < torsions; ++t) {
            StandardTorsion torsion;
            if (!fields.Word(torsion.name) || !fields.Real(torsion.low) ||
                !fields.Real(torsion.high) || !fields.Real(torsion.mean) ||
                !fields.Real(torsion.spread) || !fields.RestOfLine(torsion.note)) {
                message = broken_line;
                standards.clear();
                return false;
            }
            standard.torsions.push_back(std::move(torsion));
        }
        standards.push_back(std::move(standard));
    }
    return true;
}

bool ReadTorsionStandards() {
    Table& t = table();
    // loaded is set before the read, so a missing or broken file is tried and logged only once
    // until ResetTorsionStandards.
    t.loaded = true;
    std::string message;
    if (ReadTorsionStandardsFile(ascii_data_path("torsions"), t.standards, message)) return true;
    error_log_printf(1, "%s", message.c_str());
    return false;
}

const TorsionStandard* FindTorsionStandard(const std::string& name) {
    Table& t = table();
    if (!t.loaded) ReadTorsionStandards();
    for (const TorsionStandard& standard : t.standards) {
        // The pointer refers into the table's vector and stays valid until ResetTorsionStandards
        // replaces the table.
        if (standard.name == name) return &standard;
    }
    return nullptr;
}

void ResetTorsionStandards() {
    table() = Table();
}
