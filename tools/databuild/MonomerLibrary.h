// The monomer library of Debian's refmac-dictionary package: one CIF file
// per component under <dir>/<first character>/<ID>.cif, each holding a
// "comp_list" block (id, name, group) and a "comp_<ID>" block (atoms with
// coordinates, bonds with their types).
#pragma once

#include <string>
#include <vector>

struct LibraryAtom {
    std::string name;  // trimmed, upper case
    std::string element;
    std::string x, y, z;  // as written; empty when the file has none
};

struct LibraryBond {
    std::string atom1, atom2;
    std::string order;  // SING, DOUB, TRIP, AROM, DELO, METC, or the file's own word
};

struct LibraryComponent {
    std::string id;     // upper case
    std::string name;   // trimmed
    std::string group;  // the library's group word, e.g. "L-peptide", "DNA"
    std::vector<LibraryAtom> atoms;
    std::vector<LibraryBond> bonds;
    std::vector<std::string> notes;  // what reading had to mend, for the build log

    int FindAtom(const std::string& atomName) const;
};

inline const char* kMonomerLibrary = "/usr/share/refmac/monomers";

// Reads one library file with the CIF reader. False with the reason when the
// file cannot be used (unreadable, a parse error, no atoms, a bond to an
// unknown atom, a repeated atom).
bool read_library_file(const std::string& path, LibraryComponent& out, std::string& reason);

// Every file under the library folder, sorted by path relative to it.
std::vector<std::string> list_library_files(const std::string& dir);
