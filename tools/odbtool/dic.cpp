// odbtool from-dic / to-dic / check: the dictionary reader and writer and the
// conformance check from the command line.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "Support.h"
#include "cif/CifFileObj.h"
#include "cif/DICFileObj.h"
#include "table/ISTable.h"

namespace {

// Used as the DDL when no --ddl option is given.
const char* const kDefaultDdl = "/usr/share/libcifpp/mmcif_ddl.dic";

// A DDL text as a DDL file object: read first without any DDL, then about
// itself, so that its own implicit items are filled in. Null (after a
// message) when unreadable.
std::unique_ptr<DICFileObj> load_ddl(const std::string& path) {
    // The first pass reads the DDL against an empty dictionary object, so no DDL rules apply to
    // it.
    DICFileObj none("none.odb", 2);
    DICFileObj first("ddl0.odb", 2);
    ISTable* contents = nullptr;
    char* text = nullptr;
    const int status = first.ParseDictionary(path.c_str(), &none, &contents, &text);
    // Only the parsed objects are kept; the contents table and message text each pass returns are
    // freed at once.
    delete contents;
    delete[] text;
    // Only the first pass's status decides whether the DDL text is unreadable.
    if (status < 0) {
        std::fprintf(stderr, "odbtool: cannot read %s: %s\n", path.c_str(),
                     odb_errno_text(first.LastOpenError()).c_str());
        return nullptr;
    }
    contents = nullptr;
    text = nullptr;
    auto ddl = std::make_unique<DICFileObj>("ddl.odb", 2);
    // The second pass reads the same text with the first pass's result as its DDL; the object it
    // fills is the one returned.
    ddl->ParseDictionary(path.c_str(), &first, &contents, &text);
    delete contents;
    delete[] text;
    return ddl;
}

// Takes "--ddl FILE" out of the arguments.
std::string take_ddl_option(std::vector<std::string>& args) {
    std::string ddl = kDefaultDdl;
    // The bound i + 1 < size leaves a trailing "--ddl" with no value among the arguments, where it
    // fails the count check; only the first "--ddl FILE" pair is removed. Example: {a.dic, --ddl,
    // x.dic, b.odb} gives x.dic and leaves {a.dic, b.odb}.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--ddl") {
            ddl = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    return ddl;
}

int run_from_dic(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    const std::string ddlPath = take_ddl_option(args);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: odbtool from-dic DICT.dic OUT.odb [--ddl DDL.dic]\n");
        return 2;
    }
    // The DDL is read before the output is opened, so an unreadable DDL ends the command before
    // OUT is opened.
    auto ddl = load_ddl(ddlPath);
    if (!ddl) return 2;
    OdbOutput out;
    if (const int error = out.Open(args[1], OdbOutput::kTableFile)) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], error).c_str());
        return 2;
    }
    DICFileObj dic(out.Path().c_str(), 2);
    ISTable* contents = nullptr;
    char* messages = nullptr;
    // The parser hands back a contents table and message text, which this function frees on every
    // path.
    if (dic.ParseDictionary(args[0].c_str(), ddl.get(), &contents, &messages) < 0) {
        std::fprintf(stderr, "odbtool: cannot read %s: %s\n", args[0].c_str(),
                     odb_errno_text(dic.LastOpenError()).c_str());
        delete[] messages;
        delete contents;
        return 2;
    }
    bool syntaxError = dic.LastParseResult() != 0;
    if (messages != nullptr) {
        std::fputs(messages, stderr);
        const std::string text = messages;
        // A syntax error counts when LastParseResult is nonzero or the messages hold either of
        // these two parser phrases; any other message is shown but does not stop the write.
        syntaxError = syntaxError || text.find("parse error near line") != std::string::npos ||
                      text.find("parser stack overflow") != std::string::npos;
    }
    delete[] messages;
    delete contents;
    // A text the reader could not take whole gives no table file.
    if (syntaxError) {
        std::fprintf(stderr, "odbtool: %s has errors; %s is left as it was\n", args[0].c_str(), args[1].c_str());
        return 1;
    }
    // Close writes the table file under the temporary name; a failure ends with 2, and OUT is left
    // as it was because Commit is never reached.
    if (dic.Close(1, 0) != 0) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], dic.SystemError()).c_str());
        return 2;
    }
    if (const int error = out.Commit()) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], error).c_str());
        return 2;
    }
    return 0;
}

std::vector<std::string> block_names(TblFileObj& file) {
    std::vector<std::string> out;
    int n = 0;
    char** names = file.GetBlockNames(n);
    // A null name array yields an empty list; each name is copied, then freed, and the array after
    // them.
    for (int i = 0; names && i < n; ++i) {
        out.emplace_back(names[i]);
        delete[] names[i];
    }
    delete[] names;
    return out;
}

std::string cell(ISTable& t, int column, int row) {
    CifString out;
    // A column missing from the table (index -1) or a cell that cannot be read gives an empty
    // string; the length comes from the cell, not from a terminator.
    if (column < 0 || t.GetCell(out, column, row) != 0) return std::string();
    return std::string(out.Text(), out.Length());
}

// The contents table of a dictionary read from a table file, rebuilt from
// its tables: a table whose implicit item holds item names belongs to item
// frames, one whose implicit item holds category ids to category frames,
// every other table to its data block.
void rebuild_contents(DICFileObj& dic, DICFileObj& ddl, ISTable& contents) {
    // Columns 0, 1 and 2, in this order, are the ones UpdateCell fills by number below.
    for (const char* col : {"dbName", "type", "catName"}) contents.AddColumn(col);
    const std::vector<std::string> ddlBlocks = block_names(ddl);
    // The DDL's item table, taken from its first block, tells which item of each category is
    // implicit; without it every table other than "category" is a data table.
    ISTable* ddlItem = ddlBlocks.empty() ? nullptr : ddl.GetTable(ddlBlocks[0].c_str(), "item");
    for (const std::string& block : block_names(dic)) {
        ISTable* category = dic.GetTable(block.c_str(), "category");
        int n = 0;
        char** names = dic.GetTableNames(block.c_str(), n);
        for (int i = 0; names && i < n; ++i) {
            const std::string name = names[i];
            delete[] names[i];
            ISTable* t = dic.GetTable(block.c_str(), name.c_str());
            std::string kind = "data";
            if (name == "category") {
                kind = "category";
            } else if (t && ddlItem) {
                std::string implicit;
                const int nameCol = ddlItem->GetColumnIndex("name");
                const int catCol = ddlItem->GetColumnIndex("category_id");
                const int codeCol = ddlItem->GetColumnIndex("mandatory_code");
                // The first row whose category_id is this table's name and whose mandatory_code is
                // "implicit" names the implicit item, such as "_item.name"; the text after the
                // dot, "name", is the column looked up in the table.
                for (int r = 0; r < ddlItem->NumRows() && implicit.empty(); ++r)
                    if (cell(*ddlItem, catCol, r) == name && cell(*ddlItem, codeCol, r) == "implicit")
                        implicit = cell(*ddlItem, nameCol, r);
                const size_t dot = implicit.find('.');
                const int col = dot == std::string::npos ? -1 : t->GetColumnIndex(implicit.substr(dot + 1).c_str());
                // Only row 0 of the table is looked at; an empty table or a missing column gives
                // an empty value and so a data table.
                const std::string value = col >= 0 && t->NumRows() > 0 ? cell(*t, col, 0) : std::string();
                // A value starting with '_' is an item name, so the table belongs to item frames;
                // a value equal to an id in the block's category table makes it a category table.
                if (!value.empty() && value[0] == '_') {
                    kind = "item";
                } else if (category && !value.empty()) {
                    const int idCol = category->GetColumnIndex("id");
                    for (int r = 0; r < category->NumRows(); ++r)
                        if (cell(*category, idCol, r) == value) kind = "category";
                }
            }
            // The new row's index is AddRow's result minus one.
            const int row = contents.AddRow() - 1;
            contents.UpdateCell(CifString(block.c_str()), 0, row);
            contents.UpdateCell(CifString(kind.c_str()), 1, row);
            contents.UpdateCell(CifString(name.c_str()), 2, row);
        }
        delete[] names;
    }
}

// A dictionary table file opened for reading, every table read back; null
// (after a message) when it cannot be used.
std::unique_ptr<DICFileObj> open_dictionary(const std::string& path) {
    auto dic = std::make_unique<DICFileObj>(path.c_str(), 1);
    if (dic->OpenStatus() < 0) {
        std::fprintf(stderr, "odbtool: %s\n", odb_open_failure(*dic, path).c_str());
        return nullptr;
    }
    if (!odb_load_all_tables(*dic, path, "odbtool")) return nullptr;
    return dic;
}

int run_to_dic(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    const std::string ddlPath = take_ddl_option(args);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: odbtool to-dic FILE.odb OUT.dic [--ddl DDL.dic]\n");
        return 2;
    }
    auto dic = open_dictionary(args[0]);
    if (!dic) return 2;
    auto ddl = load_ddl(ddlPath);
    if (!ddl) return 2;
    ISTable contents;
    // The contents table is rebuilt from the dictionary's tables and the DDL, then passed to the
    // writer together with the DDL.
    rebuild_contents(*dic, *ddl, contents);
    OdbOutput out;
    int error = out.Open(args[1], OdbOutput::kText);
    if (error == 0) {
        errno = 0;
        // errno is cleared first; a failed write that sets no errno is reported as EIO.
        if (dic->WriteDictionaryFile(out.Path().c_str(), ddl.get(), &contents) < 0) error = errno != 0 ? errno : EIO;
    }
    // Commit runs only when opening and writing succeeded, and every failure on this path is
    // reported as one write failure of OUT with exit 2.
    if (error == 0) error = out.Commit();
    if (error != 0) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], error).c_str());
        return 2;
    }
    return 0;
}

int run_check(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: odbtool check DICT.odb FILE.cif\n");
        return 2;
    }
    auto dic = open_dictionary(args[0]);
    if (!dic) return 2;
    CifFileObj data("data.odb", 2);
    char* messages = nullptr;
    if (data.ParseCif(args[1].c_str(), &messages) < 0) {
        std::fprintf(stderr, "odbtool: cannot read %s: %s\n", args[1].c_str(),
                     odb_errno_text(data.LastOpenError()).c_str());
        delete[] messages;
        return 2;
    }
    if (messages != nullptr) std::fputs(messages, stderr);
    delete[] messages;
    // errno is cleared so that a failure to write the check's log reports the errno value of that
    // failure.
    errno = 0;
    const int result = data.DataChecking(dic.get());
    if (result == CifFileObjBase::kCheckLogFailed) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure("Diagnostics.log", errno).c_str());
        return 2;
    }
    if (result == CifFileObjBase::kCheckNoDictionary) {
        std::fprintf(stderr, "odbtool: %s is not a dictionary: a definition table is missing (see Diagnostics.log)\n",
                     args[0].c_str());
        return 2;
    }
    // Findings are the check's result, not a failure of the command.
    return 0;
}

OdbCommandRegistrar from_dic{{"from-dic", "DICT.dic OUT.odb [--ddl DDL.dic]", run_from_dic}};
OdbCommandRegistrar to_dic{{"to-dic", "FILE.odb OUT.dic [--ddl DDL.dic]", run_to_dic}};
OdbCommandRegistrar check{{"check", "DICT.odb FILE.cif", run_check}};

}  // namespace
