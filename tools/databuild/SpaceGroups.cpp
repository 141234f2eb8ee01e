// Builds "space_group.odb" from the space-group libraries of Debian's
// libccp4-data: symop.lib gives every group with its full operator list
// (centring included); syminfo.lib gives more settings and names and is
// checked against symop.lib wherever both describe one group.
//
// Names follow what coordinate files write. "R ..." and "H ..." mean
// hexagonal axes; the rhombohedral-axes groups are named "R ...(RHOM)"
// (and "R ... :R"). The short spellings of the crystal-record reader's name
// table resolve through aliases, and the few groups the libraries lack are
// derived by a change of basis from their primitive or body-centred form.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Step.h"
#include "refdata/SpaceGroup.h"
#include "refdata/SpaceGroupNames.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

constexpr int kDen = 24;  // translations are kept in 24ths, reduced modulo 1

struct SymOp {
    std::array<int, 9> r{};
    std::array<int, 3> t{};  // 24ths in [0, 24)
    auto operator<=>(const SymOp&) const = default;
};

using OpList = std::vector<SymOp>;

int mod24(int v) { return ((v % kDen) + kDen) % kDen; }

// One operator in x,y,z notation ("-X+1/2,Y,1/4+Z"); false when unreadable.
bool parse_op(const std::string& text, SymOp& op) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == ',') {
            parts.push_back(cur);
            cur.clear();
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            cur += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    parts.push_back(cur);
    if (parts.size() != 3) return false;
    op = SymOp{};
    for (int row = 0; row < 3; ++row) {
        const std::string& s = parts[static_cast<size_t>(row)];
        size_t i = 0;
        if (s.empty()) return false;
        while (i < s.size()) {
            int sign = 1;
            if (s[i] == '+' || s[i] == '-') sign = s[i++] == '-' ? -1 : 1;
            if (i >= s.size()) return false;
            const char c = s[i];
            if (c == 'x' || c == 'y' || c == 'z') {
                op.r[static_cast<size_t>(3 * row + (c - 'x'))] += sign;
                ++i;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                int num = 0, den = 1;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) num = num * 10 + (s[i++] - '0');
                if (i < s.size() && s[i] == '/') {
                    ++i;
                    den = 0;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) den = den * 10 + (s[i++] - '0');
                }
                if (den <= 0 || kDen % den != 0) return false;
                op.t[static_cast<size_t>(row)] += sign * num * (kDen / den);
            } else {
                return false;
            }
        }
        op.t[static_cast<size_t>(row)] = mod24(op.t[static_cast<size_t>(row)]);
    }
    return true;
}

SymOp compose(const SymOp& a, const SymOp& b) {  // a after b
    SymOp c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int s = 0;
            for (int k = 0; k < 3; ++k) s += a.r[static_cast<size_t>(3 * i + k)] * b.r[static_cast<size_t>(3 * k + j)];
            c.r[static_cast<size_t>(3 * i + j)] = s;
        }
        int t = a.t[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k) t += a.r[static_cast<size_t>(3 * i + k)] * b.t[static_cast<size_t>(k)];
        c.t[static_cast<size_t>(i)] = mod24(t);
    }
    return c;
}

void add_unique(OpList& list, const SymOp& op) {
    if (std::find(list.begin(), list.end(), op) == list.end()) list.push_back(op);
}

std::set<SymOp> as_set(const OpList& ops) { return {ops.begin(), ops.end()}; }

// The operators in a new cell whose axes, as columns of P, are integer
// combinations of the old ones (a supercell): R' = Q R P, t' = Q t, with
// Q = P^-1, plus the old lattice translations that become centrings.
// Empty when the cell does not fit the group (a result that is not whole).
OpList change_basis(const OpList& ops, const std::array<int, 9>& P) {
    const int det = P[0] * (P[4] * P[8] - P[5] * P[7]) - P[1] * (P[3] * P[8] - P[5] * P[6]) +
                    P[2] * (P[3] * P[7] - P[4] * P[6]);
    // adj(P) = det Q, all integers.
    const std::array<int, 9> adj = {P[4] * P[8] - P[5] * P[7], P[2] * P[7] - P[1] * P[8], P[1] * P[5] - P[2] * P[4],
                                    P[5] * P[6] - P[3] * P[8], P[0] * P[8] - P[2] * P[6], P[2] * P[3] - P[0] * P[5],
                                    P[3] * P[7] - P[4] * P[6], P[1] * P[6] - P[0] * P[7], P[0] * P[4] - P[1] * P[3]};
    bool exact = det != 0;
    auto divide = [&](int s) {
        if (!exact || s % det != 0) {
            exact = false;
            return 0;
        }
        return s / det;
    };
    auto mulQ = [&](const std::array<int, 3>& v24) {  // Q v, v in 24ths
        std::array<int, 3> out{};
        for (int i = 0; i < 3; ++i) {
            int s = 0;
            for (int k = 0; k < 3; ++k) s += adj[static_cast<size_t>(3 * i + k)] * v24[static_cast<size_t>(k)];
            out[static_cast<size_t>(i)] = mod24(divide(s));
        }
        return out;
    };
    OpList centrings;
    for (const SymOp& op : ops) {
        if (op.r != std::array<int, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}) continue;
        for (int n = 0; n < 64; ++n) {
            const std::array<int, 3> v = {op.t[0] + kDen * (n & 3), op.t[1] + kDen * ((n >> 2) & 3),
                                          op.t[2] + kDen * ((n >> 4) & 3)};
            SymOp c;
            c.r = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            c.t = mulQ(v);
            add_unique(centrings, c);
        }
    }
    OpList out;
    for (const SymOp& c : centrings) {
        for (const SymOp& op : ops) {
            SymOp n;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    int s = 0;  // (adj R P)(i, j) / det
                    for (int k = 0; k < 3; ++k) {
                        for (int l = 0; l < 3; ++l) {
                            s += adj[static_cast<size_t>(3 * i + k)] * op.r[static_cast<size_t>(3 * k + l)] *
                                 P[static_cast<size_t>(3 * l + j)];
                        }
                    }
                    n.r[static_cast<size_t>(3 * i + j)] = divide(s);
                }
            }
            n.t = mulQ(op.t);
            add_unique(out, compose(c, n));
        }
    }
    return exact ? out : OpList{};
}

struct Group {
    std::string name;
    OpList ops;
};

// symop.lib: a header line "number count primitive-count short point-group
// system 'name' ['other name'] [! comment]" and then one operator per line.
struct SymopEntry {
    int number = 0;
    std::vector<std::string> names;
    OpList ops;
};

std::vector<std::string> quoted_names(const std::string& line) {
    std::vector<std::string> names;
    std::string body = line.substr(0, line.find('!'));
    size_t pos = 0;
    while ((pos = body.find('\'', pos)) != std::string::npos) {
        const size_t end = body.find('\'', pos + 1);
        if (end == std::string::npos) break;
        names.push_back(body.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return names;
}

// Calls `each` with every line and its number until it returns false;
// false when the file cannot be read or a line was refused.
template <typename Each>
bool for_each_line(BuildContext& ctx, const std::string& path, Each each) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(ctx.log, "cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!each(line, lineNo)) return false;
    }
    return true;
}

bool read_symop(BuildContext& ctx, const std::string& path, std::vector<SymopEntry>& out) {
    const bool ok = for_each_line(ctx, path, [&](const std::string& line, int lineNo) {
        if (line.empty()) return true;
        if (std::isdigit(static_cast<unsigned char>(line[0]))) {
            SymopEntry e;
            e.number = std::atoi(line.c_str());
            e.names = quoted_names(line);
            if (e.names.empty()) {
                std::fprintf(ctx.log, "%s:%d: group without a name\n", path.c_str(), lineNo);
                return false;
            }
            out.push_back(std::move(e));
            return true;
        }
        SymOp op;
        if (out.empty() || !parse_op(line, op)) {
            std::fprintf(ctx.log, "%s:%d: unreadable operator \"%s\"\n", path.c_str(), lineNo, line.c_str());
            return false;
        }
        out.back().ops.push_back(op);
        return true;
    });
    if (!ok) return false;
    std::fprintf(ctx.log, "read %zu groups from %s\n", out.size(), path.c_str());
    return true;
}

// syminfo.lib: settings between begin_spacegroup and end_spacegroup, with
// the CCP4 number, the extended name and primitive and centring operators.
struct SyminfoEntry {
    int ccp4 = 0;
    std::string xhm;
    OpList ops;
};

bool read_syminfo(BuildContext& ctx, const std::string& path, std::vector<SyminfoEntry>& out) {
    SyminfoEntry cur;
    OpList symops, cenops;
    const bool ok = for_each_line(ctx, path, [&](const std::string& line, int lineNo) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "begin_spacegroup") {
            cur = SyminfoEntry{};
            symops.clear();
            cenops.clear();
        } else if (key == "symbol") {
            std::string kind;
            words >> kind;
            if (kind == "ccp4") words >> cur.ccp4;
            if (kind == "xHM") {
                const auto names = quoted_names(line);
                if (!names.empty()) cur.xhm = names[0];
            }
        } else if (key == "symop" || key == "cenop") {
            std::string text;
            words >> text;
            SymOp op;
            if (!parse_op(text, op)) {
                std::fprintf(ctx.log, "%s:%d: unreadable operator \"%s\"\n", path.c_str(), lineNo, text.c_str());
                return false;
            }
            (key == "symop" ? symops : cenops).push_back(op);
        } else if (key == "end_spacegroup") {
            for (const SymOp& c : cenops) {
                for (const SymOp& s : symops) cur.ops.push_back(compose(c, s));
            }
            out.push_back(cur);
        }
        return true;
    });
    if (!ok) return false;
    std::fprintf(ctx.log, "read %zu settings from %s\n", out.size(), path.c_str());
    return true;
}

// Names the libraries spell otherwise, as coordinate files write them.
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"P 2", "P 1 2 1"},       {"P 21", "P 1 21 1"},      {"C 2", "C 1 2 1"},
    {"C 21", "C 1 21 1"},     {"I 21", "I 1 21 1"},      {"A 2", "A 1 2 1"},
    {"P 21(C)", "P 1 1 21"},  {"P 1-", "P -1"},          {"P 21 21 2 A", "P 21 21 2 (a)"},
    {"C 2(A 112)", "A 1 1 2"},
};

class NameTable {
public:
    explicit NameTable(BuildContext& ctx) : ctx_(ctx) {}

    // Adds a name; a name met again must mean the same operators.
    bool Add(const std::string& name, const OpList& ops, const char* source) {
        auto it = index_.find(name);
        if (it != index_.end()) {
            if (as_set(groups_[it->second].ops) == as_set(ops)) return true;
            std::fprintf(ctx_.log, "%s: \"%s\" differs from the group already read under that name\n", source,
                         name.c_str());
            return false;
        }
        index_[name] = groups_.size();
        groups_.push_back({name, ops});
        return true;
    }
    const OpList* Find(const std::string& name) const {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : &groups_[it->second].ops;
    }
    const std::vector<Group>& Groups() const { return groups_; }

private:
    BuildContext& ctx_;
    std::vector<Group> groups_;
    std::map<std::string, size_t> index_;
};

bool is_rhombohedral_entry(const SymopEntry& e) {
    // symop.lib numbers the rhombohedral-axes settings 1146, 1148, ...
    return e.number > 1000 && e.number < 2000 && !e.names.empty() && e.names[0][0] == 'R';
}

std::string rhom_name(const std::string& name) { return name + "(RHOM)"; }

bool collect(BuildContext& ctx, const std::vector<SymopEntry>& symop, const std::vector<SyminfoEntry>& syminfo,
             NameTable& names) {
    bool ok = true;
    std::map<int, const SymopEntry*> byNumber;
    for (const auto& e : symop) {
        byNumber[e.number] = &e;
        if (is_rhombohedral_entry(e)) {
            ok &= names.Add(rhom_name(e.names[0]), e.ops, "symop.lib");
            continue;
        }
        // A second name is the short symbol files write ("P m m m" for
        // "P 2/m 2/m 2/m"); the full one then only costs load time.
        const size_t firstName = e.names.size() > 1 ? 1 : 0;
        for (size_t k = firstName; k < e.names.size(); ++k) {
            const std::string& n = e.names[k];
            if (n.find(')') != std::string::npos && n.find('(') == std::string::npos) continue;  // "C 2 2 21a)"
            ok &= names.Add(n, e.ops, "symop.lib");
            if (n[0] == 'H') ok &= names.Add("R" + n.substr(1), e.ops, "symop.lib");  // hexagonal axes
        }
    }
    // Both libraries must agree on every group they share.
    for (const auto& s : syminfo) {
        auto it = byNumber.find(s.ccp4);
        if (s.ccp4 != 0 && it != byNumber.end() && as_set(it->second->ops) != as_set(s.ops)) {
            std::fprintf(ctx.log, "syminfo.lib \"%s\" and symop.lib group %d disagree\n", s.xhm.c_str(), s.ccp4);
            ok = false;
        }
    }
    // Settings of syminfo.lib: those of the groups symop.lib lists (their
    // extended names, "R 3 :H", "P n n n :1", ...), and of the others only
    // what the readers' names need. Each row costs load time on every run.
    std::set<std::string> wanted;
    for (const auto& s : space_group_spellings()) wanted.insert(s.spaced);
    for (const auto& a : kAliases) wanted.insert(a.second);
    for (const auto& s : syminfo) {
        if (s.xhm.empty() || (s.ccp4 == 0 && !wanted.count(s.xhm))) continue;
        ok &= names.Add(s.xhm, s.ops, "syminfo.lib");
        // "P 1 2/m 1" etc. also under "P 2/m", as files abbreviate monoclinic
        // groups with the unique axis b.
        const std::string& n = s.xhm;
        if (n.size() > 6 && n.compare(1, 3, " 1 ") == 0 && n.compare(n.size() - 2, 2, " 1") == 0 &&
            n.find(':') == std::string::npos) {
            const std::string shortName = n.substr(0, 1) + " " + n.substr(4, n.size() - 6);
            if (!names.Find(shortName)) ok &= names.Add(shortName, s.ops, "syminfo.lib");
        }
    }
    for (const auto& [alias, target] : kAliases) {
        const OpList* ops = names.Find(target);
        if (!ops) {
            std::fprintf(ctx.log, "alias \"%s\": no group \"%s\"\n", alias, target);
            ok = false;
            continue;
        }
        const OpList copy = *ops;
        ok &= names.Add(alias, copy, "aliases");
    }
    // R 3(RHOM) and R 3 2(RHOM) come from symop.lib; the few groups neither
    // library lists come from their standard forms by a change of cell.
    struct Derived {
        const char* name;
        const char* from;
        std::array<int, 9> axes;  // new a, b, c as columns, in old axes
    };
    const Derived derived[] = {
        {"A 1", "P 1", {1, 0, 0, 0, 1, 1, 0, -1, 1}},       // A-centred triclinic cell
        {"C 4 21 2", "P 4 21 2", {1, 1, 0, -1, 1, 0, 0, 0, 1}},  // a' = a - b, b' = a + b
        {"F 4 2 2", "I 4 2 2", {1, -1, 0, 1, 1, 0, 0, 0, 1}},    // a' = a + b, b' = b - a
    };
    for (const auto& d : derived) {
        const OpList* ops = names.Find(d.from);
        if (!ops) {
            std::fprintf(ctx.log, "cannot derive \"%s\": no group \"%s\"\n", d.name, d.from);
            ok = false;
            continue;
        }
        const OpList made = change_basis(*ops, d.axes);
        if (made.empty()) {
            std::fprintf(ctx.log, "cannot derive \"%s\" from \"%s\" in that cell\n", d.name, d.from);
            ok = false;
            continue;
        }
        ok &= names.Add(d.name, made, "derived");
    }
    return ok;
}

// Numerator and denominator of a translation in 24ths; 0/0 for none, so a
// lattice shift prints as a whole number.
std::pair<int, int> fraction(int t24) {
    if (t24 == 0) return {0, 0};
    const int g = std::gcd(t24, kDen);
    return {t24 / g, kDen / g};
}

int write_table(BuildContext& ctx, const NameTable& names) {
    auto* table = new ISTable(kSpaceGroupTable);
    table->AddColumn("name", kColText);
    const char* columns[] = {"matrix[1][1]", "matrix[1][2]", "matrix[1][3]", "matrix[2][1]", "matrix[2][2]",
                             "matrix[2][3]", "matrix[3][1]", "matrix[3][2]", "matrix[3][3]", "trans[1][1]",
                             "trans[2][1]",  "trans[3][1]",  "trans[1][2]",  "trans[2][2]",  "trans[3][2]"};
    for (const char* c : columns) table->AddColumn(c, kColText);
    std::vector<const Group*> sorted;
    for (const auto& g : names.Groups()) sorted.push_back(&g);
    std::sort(sorted.begin(), sorted.end(), [](const Group* a, const Group* b) { return a->name < b->name; });
    int row = 0;
    for (const Group* g : sorted) {
        for (const SymOp& op : g->ops) {
            table->AddRow();
            table->UpdateCell(CifString(g->name.c_str()), 0, row);
            for (int k = 0; k < 9; ++k) {
                table->UpdateCell(CifString(std::to_string(op.r[static_cast<size_t>(k)]).c_str()), 1 + k, row);
            }
            for (int k = 0; k < 3; ++k) {
                const auto [num, den] = fraction(op.t[static_cast<size_t>(k)]);
                table->UpdateCell(CifString(std::to_string(num).c_str()), 10 + k, row);
                table->UpdateCell(CifString(std::to_string(den).c_str()), 13 + k, row);
            }
            ++row;
        }
    }
    const std::string target = ctx.binary(kSpaceGroupFile);
    const std::string tmp = temporary_for(target);
    int status;
    {
        TblFileObj file(tmp.c_str(), 2);
        file.WriteTable(table, kSpaceGroupBlock, kSpaceGroupTable);
        status = file.Close(1, 0);
    }
    if (status != 0) {
        std::fprintf(ctx.log, "cannot write %s (status %d)\n", tmp.c_str(), status);
        std::remove(tmp.c_str());
        return -1;
    }
    std::fprintf(ctx.log, "wrote %zu names, %d operators to %s\n", sorted.size(), row, target.c_str());
    return publish(ctx, tmp, target);
}

int build_space_groups(BuildContext& ctx) {
    const std::string dir = "/usr/share/ccp4/";
    std::vector<SymopEntry> symop;
    std::vector<SyminfoEntry> syminfo;
    if (!read_symop(ctx, dir + "symop.lib", symop) || !read_syminfo(ctx, dir + "syminfo.lib", syminfo)) return -1;
    NameTable names(ctx);
    bool ok = collect(ctx, symop, syminfo, names);
    // Every name the crystal-record reader can produce must resolve.
    for (const auto& s : space_group_spellings()) {
        if (!names.Find(s.spaced)) {
            std::fprintf(ctx.log, "no operators for \"%s\"\n", s.spaced);
            ok = false;
        }
    }
    if (!ok) return -1;
    return write_table(ctx, names);
}

const DataStepRegistrar kSpaceGroups({"spacegroups", 40,
                                      "space_group.odb from libccp4-data's symop.lib and syminfo.lib",
                                      build_space_groups});

}  // namespace
