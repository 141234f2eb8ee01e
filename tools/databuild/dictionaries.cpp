// Builder step of the mmCIF dictionaries: Debian's mmcif_pdbx.dic
// (libcifpp-data) read with our dictionary reader and stored as
// mmcif_pdbx.odb (the item-name aliases of -exchange), mmcif_xray.odb and
// mmcif_nmr.odb (the dictionary-compliance check).
//
// The dictionary's alias rows of the older internal dictionary (cif_rcsb.dic
// 1.1) give, for most public items, the name the local files use under the
// older prefixes ndb_ and rcsb_. They become this system's rows: prefixes
// zeb_ and vorn_, dictionary cif_vorn.dic, version 1.1, and the exact
// spelling the readers use (data/mmcif_local_items.txt).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Step.h"
#include "cif/DICFileObj.h"
#include "refdata/Alias.h"
#include "table/ISTable.h"

namespace {

const char* const kDictionaryDir = "/usr/share/libcifpp/";
const char* const kOldDictionary = "cif_rcsb.dic";

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string cell(const ISTable& table, int column, int row) {
    CifString out;
    if (column < 0 || table.GetCell(out, column, row) != 0) return {};
    return std::string(out.View());
}

// A DDL text as a DDL file object: read once without a DDL, then against
// that first reading, so that the DDL's own implicit items are filled in.
std::unique_ptr<DICFileObj> read_ddl(const std::string& path) {
    DICFileObj none("none.odb", 2);
    DICFileObj first("ddl0.odb", 2);
    char* text = nullptr;
    const int status = first.ParseDictionary(path.c_str(), &none, nullptr, &text);
    delete[] text;
    if (status < 0 || first.LastParseResult() != 0) return nullptr;
    text = nullptr;
    auto ddl = std::make_unique<DICFileObj>("ddl.odb", 2);
    ddl->ParseDictionary(path.c_str(), &first, nullptr, &text);
    delete[] text;
    return ddl->LastParseResult() == 0 ? std::move(ddl) : nullptr;
}

// ndb -> zeb, rcsb -> vorn, in any case (NDB -> ZEB).
std::string local_prefixes(std::string name) {
    static const std::pair<const char*, const char*> kPrefixes[] = {{"ndb", "zeb"}, {"rcsb", "vorn"}};
    for (const auto& [from, to] : kPrefixes) {
        const size_t n = std::strlen(from);
        for (size_t at = 0; (at = lower(name).find(from, at)) != std::string::npos; at += n) {
            const bool upper = std::isupper(static_cast<unsigned char>(name[at])) != 0;
            for (size_t k = 0; k < n; ++k)
                name[at + k] = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(to[k])))
                                     : to[k];
        }
    }
    return name;
}

// The local items file: item names, and "_category." lines for categories.
struct LocalItems {
    std::map<std::string, std::string> spelling;  // lower-case name -> name
    std::vector<std::string> items;               // in file order, both kinds
};

bool read_local_items(BuildContext& ctx, LocalItems& out) {
    const std::string path = ctx.input("mmcif_local_items.txt");
    std::ifstream in(path);
    if (!in) {
        std::fprintf(ctx.log, "cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != '_' || line.find('.') == std::string::npos) {
            std::fprintf(ctx.log, "%s: not an item name: %s\n", path.c_str(), line.c_str());
            return false;
        }
        out.items.push_back(line);
        if (line.back() != '.') out.spelling[lower(line)] = line;
    }
    return true;
}

// The items the dictionary marks as local to the archive (pdbx_item_context
// type WWPDB_LOCAL): public files do not carry them.
std::set<std::string> archive_local_items(ISTable* context) {
    std::set<std::string> out;
    if (context == nullptr) return out;
    const int type = context->GetColumnIndex("type");
    const int name = context->GetColumnIndex("item_name");
    for (int r = 0; r < context->NumRows(); ++r)
        if (cell(*context, type, r) == "WWPDB_LOCAL") out.insert(lower(cell(*context, name, r)));
    return out;
}

// Rewrites the old internal rows as local rows, keeps one public item per
// local name and checks the local items. False when the table is unusable.
bool make_local_aliases(BuildContext& ctx, ISTable& aliases, ISTable* context,
                        const LocalItems& local) {
    const int aliasCol = aliases.GetColumnIndex("alias_name");
    const int nameCol = aliases.GetColumnIndex("name");
    const int dictCol = aliases.GetColumnIndex("dictionary");
    const int versionCol = aliases.GetColumnIndex("version");
    if (aliasCol < 0 || nameCol < 0 || dictCol < 0 || versionCol < 0) {
        std::fprintf(ctx.log, "item_aliases lacks alias_name, name, dictionary or version\n");
        return false;
    }
    const std::set<std::string> archiveOnly = archive_local_items(context);
    std::map<std::string, std::vector<int>> rowsOfAlias;  // lower-case alias -> rows
    int rewritten = 0;
    for (int r = 0; r < aliases.NumRows(); ++r) {
        if (cell(aliases, dictCol, r) != kOldDictionary || cell(aliases, versionCol, r) != kAliasVersion)
            continue;
        std::string alias = local_prefixes(cell(aliases, aliasCol, r));
        const auto known = local.spelling.find(lower(alias));
        if (known != local.spelling.end()) alias = known->second;
        aliases.UpdateCell(CifString(alias.c_str()), aliasCol, r);
        aliases.UpdateCell(CifString(kAliasDictionary), dictCol, r);
        rowsOfAlias[lower(alias)].push_back(r);
        ++rewritten;
    }
    // A file holding both public items of a shared local name would map two
    // columns onto one: keep the item public files carry.
    int dropped = 0;
    for (const auto& [alias, rows] : rowsOfAlias) {
        if (rows.size() < 2) continue;
        std::vector<int> keep;
        for (int r : rows)
            if (!archiveOnly.count(lower(cell(aliases, nameCol, r)))) keep.push_back(r);
        const int kept = keep.size() == 1 ? keep[0] : rows[0];
        for (int r : rows) {
            if (r == kept) continue;
            std::fprintf(ctx.log, "alias %s: kept %s, dropped %s\n", alias.c_str(),
                         cell(aliases, nameCol, kept).c_str(), cell(aliases, nameCol, r).c_str());
            aliases.MarkRowDeleted(r);
            ++dropped;
        }
    }
    aliases.PurgeDeletedRows();
    std::fprintf(ctx.log, "%d alias rows of %s 1.1 rewritten as %s, %d shared names dropped\n",
                 rewritten, kOldDictionary, kAliasDictionary, dropped);

    std::set<std::string> categories;
    for (const auto& [alias, rows] : rowsOfAlias) categories.insert(alias.substr(0, alias.find('.') + 1));
    int missing = 0;
    for (const std::string& item : local.items) {
        const bool category = item.back() == '.';
        if (category ? categories.count(lower(item)) : rowsOfAlias.count(lower(item))) continue;
        std::fprintf(ctx.log, "no public counterpart: %s\n", item.c_str());
        ++missing;
    }
    std::fprintf(ctx.log, "%zu local items checked, %d without a public counterpart\n",
                 local.items.size(), missing);
    return true;
}

int build_dictionaries(BuildContext& ctx) {
    LocalItems local;
    if (!read_local_items(ctx, local)) return -1;
    const std::string ddlPath = std::string(kDictionaryDir) + "mmcif_ddl.dic";
    const std::string source = std::string(kDictionaryDir) + "mmcif_pdbx.dic";
    std::fprintf(ctx.log, "reading %s with %s\n", source.c_str(), ddlPath.c_str());
    const std::unique_ptr<DICFileObj> ddl = read_ddl(ddlPath);
    if (!ddl) {
        std::fprintf(ctx.log, "cannot read %s\n", ddlPath.c_str());
        return -1;
    }
    const std::string target = ctx.binary(kAliasFile);
    const std::string temporary = temporary_for(target);
    int status = 0;
    {
        DICFileObj dic(temporary.c_str(), 2);
        char* messages = nullptr;
        if (dic.ParseDictionary(source.c_str(), ddl.get(), nullptr, &messages) < 0 ||
            dic.LastParseResult() != 0) {
            std::fprintf(ctx.log, "cannot read %s\n%s\n", source.c_str(), messages ? messages : "");
            status = -1;
        } else if (messages != nullptr) {
            // The DDL does not define the archive's own DDL extensions; the
            // reader reports each use and keeps the tables.
            const long lines = std::count(messages, messages + std::strlen(messages), '\n');
            std::fprintf(ctx.log, "%ld reader notes on %s (DDL extensions)\n", lines, source.c_str());
        }
        delete[] messages;
        const std::unique_ptr<char[]> block(status == 0 ? dic.GetBlockName(0) : nullptr);
        ISTable* aliases = block ? dic.GetTable(block.get(), "item_aliases") : nullptr;
        if (status == 0 && (aliases == nullptr || dic.GetTable(block.get(), "item") == nullptr)) {
            std::fprintf(ctx.log, "%s: the first block lacks item_aliases or item\n", source.c_str());
            status = -1;
        }
        if (status == 0 &&
            !make_local_aliases(ctx, *aliases, dic.GetTable(block.get(), "pdbx_item_context"), local))
            status = -1;
        if (status == 0 && dic.Close(1, 0) != 0) {
            std::fprintf(ctx.log, "cannot write %s\n", temporary.c_str());
            status = -1;
        }
    }
    if (status != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    if (publish(ctx, temporary, target) != 0) return -1;
    for (const char* copy : {"mmcif_xray.odb", "mmcif_nmr.odb"})
        if (install_text_file(ctx, target, ctx.binary(copy)) != 0) return -1;
    return 0;
}

const DataStepRegistrar kDictionaries({"dictionaries", 50,
                                       "mmcif_pdbx.odb (with the local item aliases), "
                                       "mmcif_xray.odb and mmcif_nmr.odb from libcifpp-data's "
                                       "mmcif_pdbx.dic",
                                       build_dictionaries});

}  // namespace
