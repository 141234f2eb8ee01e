// odbtool cif / from-cif / to-cif: the CIF reader and the CIF text writer
// from the command line.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "Support.h"
#include "cif/CifFileObj.h"
#include "table/ISTable.h"

namespace {

// block<TAB>table<TAB>rows<TAB>columns per table in file order; with cells,
// every live row follows as tab-separated cells.
void print_listing(TblFileObj& file, bool cells) {
    // GetAllTableNames and GetBlockIds each report their own count; the loop stops at the smaller
    // of the two and lists the i-th table name under the block of the i-th block id.
    int n = 0, m = 0;
    char** names = file.GetAllTableNames(n);
    char** ids = file.GetBlockIds(m);
    std::string line;
    for (int i = 0; i < n && i < m; ++i) {
        char* block = file.GetBlockNameFromId(ids[i]);
        ISTable* t = file.GetTable(block, names[i]);
        // Live rows are all rows less the deleted ones, so 5 rows with 2 deleted list as 3; a
        // table that cannot be had lists 0 rows and 0 columns and prints no cells.
        const int rows = t != nullptr ? t->NumRows() - t->DeletedCount() : 0;
        const int columns = t != nullptr ? t->NumColumns() : 0;
        std::printf("%s\t%s\t%d\t%d\n", block != nullptr ? block : "", names[i], rows, columns);
        // Row indices run over deleted rows too, which are skipped, so the cell lines match the
        // live-row count printed above.
        for (int r = 0; cells && t != nullptr && r < t->NumRows(); ++r) {
            if (t->IsRowDeleted(r)) continue;
            line.clear();
            for (int c = 0; c < columns; ++c) {
                if (c > 0) line += '\t';
                const CifStringArray* column = t->ColumnCells(c);
                // A column shorter than the row leaves its cell empty but keeps its tab, so each
                // line holds columns minus one tabs.
                if (column != nullptr && static_cast<uint32_t>(r) < column->Count())
                    line += (*column)[static_cast<uint32_t>(r)].Text();
            }
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        delete[] block;
    }
    // The names, the block ids and each block name are freed here with delete[], every element
    // before its array.
    for (int i = 0; i < n; ++i) delete[] names[i];
    for (int i = 0; i < m; ++i) delete[] ids[i];
    delete[] names;
    delete[] ids;
}

// Parses into the file object; 0 clean or warnings only, 1 errors, 2 unreadable.
int parse_into(CifFileObj& file, const std::string& name) {
    char* message = nullptr;
    int errors = 0, warnings = 0;
    // A negative result means the text could not be opened at all; its errno value comes from
    // LastOpenError and the status is 2.
    if (file.ParseCif(name.c_str(), &message, errors, warnings) < 0) {
        std::fprintf(stderr, "odbtool: cannot read %s: %s\n", name.c_str(),
                     odb_errno_text(file.LastOpenError()).c_str());
        delete[] message;
        return 2;
    }
    if (message != nullptr) std::fputs(message, stderr);
    delete[] message;
    // Warnings alone still give 0; an error count above zero or a nonzero last parse result gives
    // 1.
    return errors > 0 || file.LastParseResult() != 0 ? 1 : 0;
}

int run_cif(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--cells")) {
        std::fprintf(stderr, "Usage: odbtool cif FILE [--cells]\n");
        return 2;
    }
    CifFileObj file("", 2);
    const int status = parse_into(file, args[0]);
    if (status == 2) return status;
    // A text with errors is still listed; the command then ends with status 1.
    print_listing(file, args.size() == 2);
    std::fflush(stdout);
    return status;
}

int run_from_cif(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "Usage: odbtool from-cif IN.cif OUT.odb\n");
        return 2;
    }
    OdbOutput out;
    // Opening the output first gives the file object the temporary name to write to, so OUT itself
    // is touched only by Commit.
    if (const int error = out.Open(args[1], OdbOutput::kTableFile)) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], error).c_str());
        return 2;
    }
    CifFileObj file(out.Path().c_str(), 2);
    const int status = parse_into(file, args[0]);
    if (status == 2) return status;
    // A text the reader could not take whole gives no table file.
    if (status != 0) {
        std::fprintf(stderr, "odbtool: %s has errors; %s is left as it was\n", args[0].c_str(), args[1].c_str());
        return status;
    }
    // Close writes the table file; its failure is reported with the object's own system error
    // value, and OUT stays as it was because Commit is never reached.
    if (file.Close(1, 0) != 0) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], file.SystemError()).c_str());
        return 1;
    }
    if (const int error = out.Commit()) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], error).c_str());
        return 1;
    }
    return 0;
}

int run_to_cif(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "Usage: odbtool to-cif FILE.odb OUT.cif\n");
        return 2;
    }
    CifFileObjBase file(args[0].c_str(), 1);
    if (file.OpenStatus() < 0) {
        std::fprintf(stderr, "odbtool: %s\n", odb_open_failure(file, args[0]).c_str());
        return 2;
    }
    // Every table first: a damaged one leaves no partial text behind.
    if (!odb_load_all_tables(file, args[0], "odbtool")) return 1;
    OdbOutput out;
    if (const int error = out.Open(args[1], OdbOutput::kText)) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], error).c_str());
        return 1;
    }
    // errno is cleared so that, on failure, it holds only what Write itself set.
    errno = 0;
    const int result = file.Write(out.Path().c_str(), 0, 0);
    if (result < 0) {
        const int error = errno;
        // TBL_TABLE_READ is a table of the input that could not be read back, so it is reported
        // against the input path with its status text rather than as a failure to write OUT.
        std::fprintf(stderr, "odbtool: %s\n",
                     result == TBL_TABLE_READ ? (args[0] + ": " + odb_status_text(result)).c_str()
                                              : odb_write_failure(args[1], error).c_str());
        return 1;
    }
    if (const int error = out.Commit()) {
        std::fprintf(stderr, "odbtool: %s\n", odb_write_failure(args[1], error).c_str());
        return 1;
    }
    // A result of 0 still produces and commits the text, but the changed lines are reported and
    // the command ends with 1; a positive result ends with 0.
    if (result == 0) {
        std::fprintf(stderr, "odbtool: %s: some text fields hold lines that begin with \";\"; "
                     "a blank was put before them\n", args[1].c_str());
        return 1;
    }
    return 0;
}

// Each registrar adds its command to odb_commands as its static object is initialised.
OdbCommandRegistrar cifCommand{{"cif", "FILE [--cells]", run_cif}};
OdbCommandRegistrar fromCifCommand{{"from-cif", "IN.cif OUT.odb", run_from_cif}};
OdbCommandRegistrar toCifCommand{{"to-cif", "FILE.odb OUT.cif", run_to_cif}};

}  // namespace
