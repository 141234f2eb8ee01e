/*
 * Reads one monomer library file into a LibraryComponent and lists the library's files. Slurp
 * loads the file, turns CR LF and lone CR into LF, and finds the first line that starts with
 * "data_". read_library_file writes the text from that line on into an in-memory descriptor and
 * hands it to CifParser, which keeps only the chem_comp, chem_comp_atom and chem_comp_bond
 * categories. Cells then reads those tables, turning ".", "?" and missing columns into empty text,
 * and read_library_file builds the id, atoms and bonds, failing with a reason or adding notes for
 * oddities it accepts. list_library_files returns the regular files under a directory as sorted
 * relative paths.
 */
#include "MonomerLibrary.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "cif/CifFileObj.h"
#include "cif/CifParser.h"
#include "table/ISTable.h"

namespace {

// Removes leading and trailing whitespace; text of whitespace only gives an empty string.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The library's bond types as bond-order codes; its misspellings included.
std::string BondOrder(const std::string& type, bool& known) {
    // Looked up in lower case, so "Double" and "DOUBLE" both give "DOUB".
    static const std::map<std::string, std::string> kOrders = {
        {"single", "SING"}, {"sinlge", "SING"}, {"double", "DOUB"},   {"triple", "TRIP"},
        {"aromatic", "AROM"}, {"aromat", "AROM"}, {"deloc", "DELO"}, {"metal", "METC"}};
    std::string lower = type;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = kOrders.find(lower);
    known = found != kOrders.end();
    // An unknown type is returned in upper case with `known` false, e.g. "covalent" gives
    // "COVALENT"; an empty type gives "" and is also unknown.
    return known ? found->second : Upper(type);
}

// A cell as text: empty for ".", "?" and missing columns.
class Cells {
  public:
    // A null table, which GetTable can return for a missing category, reads as zero rows, and each
    // of its columns as -1.
    explicit Cells(ISTable* table) : table_(table) {}
    int Rows() const { return table_ != nullptr ? table_->NumRows() - table_->DeletedCount() : 0; }
    int Column(const char* name) const { return table_ != nullptr ? table_->GetColumnIndex(name) : -1; }
    // Get reaches table_ only when the column is at least 0, which Column never returns for a null
    // table.
    std::string Get(int column, int row) const {
        if (column < 0) return "";
        CifString value;
        table_->GetCell(value, column, row);
        std::string s = Trim(value.View());
        return s == "." || s == "?" ? "" : s;
    }

  private:
    ISTable* table_;
};

// The file from its first data block on: the library's files open with a
// STAR "global_" section that CIF does not have.
bool Slurp(const std::string& path, std::string& text, size_t& start, int& skippedLines, bool& crlf) {
    // Fails only when the file cannot be opened; an empty file succeeds with no data block.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    // A few files end their lines with CR LF, which CIF does not know.
    if (text.find('\r') != std::string::npos) {
        std::string lf;
        lf.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r') {
                lf += text[i];
            } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
                lf += '\n';
            }
        }
        text.swap(lf);
        // Set when any CR is found, a lone CR included.
        crlf = true;
    }
    start = std::string::npos;
    for (size_t p = 0; p < text.size();) {
        // Only the start of each line is checked, so "data_" must begin a line; a last line
        // without a newline is still checked before the search for its end stops the loop.
        if (text.compare(p, 5, "data_") == 0) {
            start = p;
            break;
        }
        const size_t eol = text.find('\n', p);
        if (eol == std::string::npos) break;
        p = eol + 1;
    }
    // The number of lines before the data block, e.g. 2 when "data_" starts the third line; 0 when
    // there is none.
    skippedLines = start == std::string::npos
                       ? 0
                       : static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(start), '\n'));
    return true;
}

}  // namespace

// The index of the first atom with this exact name, or -1; a linear search.
int LibraryComponent::FindAtom(const std::string& atomName) const {
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i].name == atomName) return static_cast<int>(i);
    }
    return -1;
}

bool read_library_file(const std::string& path, LibraryComponent& out, std::string& reason) {
    // Cleared first, so no component from an earlier read survives, even when this read fails.
    out = LibraryComponent();
    std::string text;
    size_t start = 0;
    int skippedLines = 0;
    bool crlf = false;
    if (!Slurp(path, text, start, skippedLines, crlf)) {
        reason = "cannot be read";
        return false;
    }
    if (start == std::string::npos) {
        reason = "no data block";
        return false;
    }

    ReVarCifArray<CifString> categories;
    // Only these three categories are parsed.
    for (const char* c : {"chem_comp", "chem_comp_atom", "chem_comp_bond"}) categories.Add(CifString(c));
    const ParseFilter filter(ReVarCifArray<CifString>(), categories, 0, 0);
    CifFileObj file("monomer", 2);
    // The scanner reads through the descriptor: the text goes into an
    // anonymous in-memory file.
    FILE* input = nullptr;
    const int fd = memfd_create("monomer", MFD_CLOEXEC);
    if (fd >= 0) {
        const char* p = text.data() + start;
        size_t left = text.size() - start;
        // Writes may be partial; a failed or zero-byte write leaves `left` above zero and the read
        // fails.
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w <= 0) break;
            p += w;
            left -= static_cast<size_t>(w);
        }
        // Rewound so the parser starts at the data block; if fdopen fails the descriptor is closed
        // here, otherwise fclose closes it later.
        if (left == 0 && ::lseek(fd, 0, SEEK_SET) == 0) input = fdopen(fd, "r");
        if (input == nullptr) ::close(fd);
    }
    if (input == nullptr) {
        reason = "cannot be read";
        return false;
    }
    std::string messages;
    {
        CifParser parser(input, &file, nullptr, filter);
        parser.Parse();
        messages = parser.Messages();
    }  // the parser hands its last table over when it goes
    std::fclose(input);
    // Any parser message fails the read; only its first line is kept in the reason.
    if (!messages.empty()) {
        reason = "CIF reader: " + messages.substr(0, messages.find('\n'));
        // The parser sees the text only from the data block on, so the skipped header lines are
        // reported beside its message.
        if (skippedLines > 0) reason += " (after " + std::to_string(skippedLines) + " header lines)";
        return false;
    }

    Cells list(file.GetTable("comp_list", "chem_comp"));
    if (list.Rows() < 1) {
        reason = "no chem_comp row in block comp_list";
        return false;
    }
    // The id keeps its original case for naming the block, while out.id is upper case: id "ala"
    // gives "ALA" and block "comp_ala".
    const std::string rawId = list.Get(list.Column("id"), 0);
    out.id = Upper(rawId);
    out.name = list.Get(list.Column("name"), 0);
    out.group = list.Get(list.Column("group"), 0);
    // An id written as ".", "?" or left out is empty here.
    if (out.id.empty()) {
        reason = "chem_comp without an id";
        return false;
    }

    const std::string block = "comp_" + rawId;
    Cells atoms(file.GetTable(block.c_str(), "chem_comp_atom"));
    // A missing atom table also counts as zero rows.
    if (atoms.Rows() == 0) {
        reason = "no atoms in block " + block;
        return false;
    }
    const int nameColumn = atoms.Column("atom_id");
    const int elementColumn = atoms.Column("type_symbol");
    // Missing columns are -1 and give empty text; only the x column decides the "no coordinates"
    // note.
    const int x = atoms.Column("x"), y = atoms.Column("y"), z = atoms.Column("z");
    std::set<std::string> names;
    for (int row = 0; row < atoms.Rows(); ++row) {
        LibraryAtom atom;
        atom.name = Upper(atoms.Get(nameColumn, row));
        atom.element = Upper(atoms.Get(elementColumn, row));
        atom.x = atoms.Get(x, row);
        atom.y = atoms.Get(y, row);
        atom.z = atoms.Get(z, row);
        // The reported row is counted from 1.
        if (atom.name.empty() || atom.element.empty()) {
            reason = "atom without name or element in row " + std::to_string(row + 1);
            return false;
        }
        // Names are compared after upper-casing, so "ca" and "CA" are the same atom.
        if (!names.insert(atom.name).second) {
            reason = "atom " + atom.name + " twice";
            return false;
        }
        out.atoms.push_back(std::move(atom));
    }
    if (x < 0) out.notes.push_back("no coordinates");
    if (crlf) out.notes.push_back("CR LF line ends read as LF");

    // A missing bond table gives no bonds, without an error.
    Cells bonds(file.GetTable(block.c_str(), "chem_comp_bond"));
    const int a1 = bonds.Column("atom_id_1"), a2 = bonds.Column("atom_id_2"), type = bonds.Column("type");
    std::set<std::pair<std::string, std::string>> seen;
    for (int row = 0; row < bonds.Rows(); ++row) {
        LibraryBond bond;
        bond.atom1 = Upper(bonds.Get(a1, row));
        bond.atom2 = Upper(bonds.Get(a2, row));
        // Both ends must be atoms read above, compared in upper case.
        for (const std::string* n : {&bond.atom1, &bond.atom2}) {
            if (!names.count(*n)) {
                reason = "bond to unknown atom " + *n;
                return false;
            }
        }
        // Pairs are stored in sorted order, so "A-B" and "B-A" are the same bond; the first row
        // wins, its type included.
        if (!seen.emplace(std::min(bond.atom1, bond.atom2), std::max(bond.atom1, bond.atom2)).second) {
            out.notes.push_back("bond " + bond.atom1 + "-" + bond.atom2 + " listed twice, kept once");
            continue;
        }
        bool known = true;
        const std::string word = bonds.Get(type, row);
        bond.order = BondOrder(word, known);
        // An unknown type is kept and noted, and the read still succeeds.
        if (!known) out.notes.push_back("bond type \"" + word + "\" kept as " + bond.order);
        out.bonds.push_back(std::move(bond));
    }
    return true;
}

std::vector<std::string> list_library_files(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    // An error ends the walk without failing; the files found up to then are returned.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Only regular files are listed, as paths relative to `dir`.
        if (it->is_regular_file(ec)) files.push_back(std::filesystem::relative(it->path(), dir, ec).string());
    }
    // Sorted, so the order of the listing does not depend on the order of the directory walk.
    std::sort(files.begin(), files.end());
    return files;
}
