// refdata kinds / token: the record kinds and templates of a data root.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

// Takes no arguments. Exits 2 on a usage error, 1 if the reference data fails to load, and 0
// otherwise, printing one "name<TAB>number" line per record-kind global.
int run_kinds(const std::string& root, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "Usage: refdata kinds\n");
        return 2;
    }
    if (!load_filter_library(root)) return 1;
    for (const RecordKindGlobal& k : record_kind_globals())
        std::printf("%s\t%d\n", k.name, *k.kind);
    return 0;
}

// Takes exactly one template name and prints one line of the template's flags, then one line per
// field giving type, width, precision, start column and flags.
int run_token(const std::string& root, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "Usage: refdata token NAME\n");
        return 2;
    }
    if (!load_filter_library(root)) return 1;
    const int index = get_token_index(args[0].c_str());
    // An unknown name gives a negative index and exit 1, so record_tokens is indexed only with a
    // non-negative value.
    if (index < 0) {
        std::fprintf(stderr, "refdata: no record template \"%s\"\n", args[0].c_str());
        return 1;
    }
    const RecordToken& t = record_tokens[index];
    std::printf("%s\t%d\t%d\t%d\t%d\t%d\t%d\n", t.name, t.serial_no, t.continuation_no,
                t.continuation, t.matrix_field, t.zeb_only, t.pdb_continued_no_field);
    for (const TokenField& f : t.fields) {
        std::printf("%s\t%d\t%d\t%d\t%d\t%d\t%d\n", f.name.c_str(), f.type, f.width, f.precision,
                    f.start_column, f.zeb_only, f.mixed_cases);
    }
    return 0;
}

// These file-scope objects are built during static initialization, so each command's name,
// argument synopsis (empty for kinds) and handler reach the registrar before main runs.
RefdataCommandRegistrar kinds{{"kinds", "", run_kinds}};
RefdataCommandRegistrar token{{"token", "NAME", run_token}};

}  // namespace
