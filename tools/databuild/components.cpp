// Step "components": "component.odb", the chemical-component dictionary,
// converted from Debian's refmac monomer library.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DictionaryNames.h"
#include "MonomerLibrary.h"
#include "Step.h"
#include "refdata/AtomNameMaps.h"
#include "refdata/ChemCompIO.h"
#include "refdata/ChemComponent.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

// Every component carries this date: the library has none, and a date of
// the build would change the dictionary from one day to the next.
constexpr const char* kLibraryDate = "2018-05-10";

// Builds the chemical-component dictionary from the refmac monomer library, one file at a time,
// and logs one line per file. Each usable file becomes a LibraryComponent, which gets the
// dictionary's atom names and, for peptides, an OXT atom, and is then converted to a
// ChemComponent, sometimes with a deoxy copy. DictionaryWriter writes each component as soon as it
// is added and refuses ids it has already seen. Finish must run after the last Add, because it
// appends the index block built from the rows gathered so far. The temporary file is published
// over the target only when every write has succeeded.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Matching is case-insensitive, and "peptide" is tested first as a substring, so "L-peptide" and
// "D-peptide" both give L-PEPTIDE LINKING. "dna" and "rna" must match the whole word. Anything not
// matched falls through to NON-POLYMER.
std::string TypeOfGroup(const std::string& group) {
    const std::string g = Lower(group);
    if (g.find("peptide") != std::string::npos) return "L-PEPTIDE LINKING";
    if (g == "dna") return "DNA LINKING";
    if (g == "rna") return "RNA LINKING";
    if (g.find("pyranose") != std::string::npos || g.find("furanose") != std::string::npos ||
        g.find("saccharide") != std::string::npos) {
        return "SACCHARIDE";
    }
    return "NON-POLYMER";
}

// The record kind atoms of the component are written under.
std::string RecordTypeOf(const std::string& id, const std::string& type, size_t atoms) {
    // Water is tested before the type, so HOH and DOD get HETAS whatever their group says.
    if (id == "HOH" || id == "DOD") return "HETAS";
    if (type == "L-PEPTIDE LINKING") return "ATOMP";
    if (type == "DNA LINKING" || type == "RNA LINKING") return "ATOMN";
    if (type == "SACCHARIDE") return "ATOMS";
    // A single-atom non-polymer, such as a lone ion, gets HETAI; larger ones get HETAIN.
    if (atoms == 1) return "HETAI";
    return "HETAIN";
}

// Returns false when any coordinate is empty or does not start with a number; v may already be
// partly filled by then.
bool ParseCoordinates(const LibraryAtom& a, double v[3]) {
    const std::string* texts[3] = {&a.x, &a.y, &a.z};
    for (int k = 0; k < 3; ++k) {
        if (texts[k]->empty()) return false;
        char* end = nullptr;
        v[k] = std::strtod(texts[k]->c_str(), &end);
        if (end == texts[k]->c_str()) return false;
    }
    return true;
}

// The second carboxyl oxygen of an amino acid, bonded to C, placed in the
// plane of CA, C and O at 120 degrees from both.
bool AddTerminalOxygen(LibraryComponent& c) {
    if (TypeOfGroup(c.group) != "L-PEPTIDE LINKING" || c.FindAtom("OXT") >= 0) return false;
    const int ca = c.FindAtom("CA"), carbon = c.FindAtom("C"), oxygen = c.FindAtom("O");
    // N must exist, although only CA, C and O are used to place the atom.
    if (ca < 0 || carbon < 0 || oxygen < 0 || c.FindAtom("N") < 0) return false;
    auto bonded = [&](const char* a, const char* b) {
        for (const auto& bond : c.bonds) {
            if ((bond.atom1 == a && bond.atom2 == b) || (bond.atom1 == b && bond.atom2 == a)) return true;
        }
        return false;
    };
    if (!bonded("C", "O") || !bonded("C", "CA")) return false;

    // OXT starts with empty coordinates and keeps them when any of the three atoms lacks readable
    // coordinates or the direction comes out degenerate.
    LibraryAtom oxt{"OXT", "O", "", "", ""};
    double pc[3], pa[3], po[3];
    if (ParseCoordinates(c.atoms[static_cast<size_t>(carbon)], pc) &&
        ParseCoordinates(c.atoms[static_cast<size_t>(ca)], pa) &&
        ParseCoordinates(c.atoms[static_cast<size_t>(oxygen)], po)) {
        double d[3], la = 0, lo = 0;
        for (int k = 0; k < 3; ++k) {
            la += (pa[k] - pc[k]) * (pa[k] - pc[k]);
            lo += (po[k] - pc[k]) * (po[k] - pc[k]);
        }
        la = std::sqrt(la);
        lo = std::sqrt(lo);
        double ld = 0;
        for (int k = 0; k < 3; ++k) {
            // d is minus the sum of the unit vectors from C to CA and from C to O. With unit
            // vectors (1,0,0) and (-0.5,0.866,0), d is (-0.5,-0.866,0), whose dot product with
            // each is -0.5, that is 120 degrees. d stays zero when CA or O sits exactly on C.
            d[k] = la > 0 && lo > 0 ? -((pa[k] - pc[k]) / la + (po[k] - pc[k]) / lo) : 0;
            ld += d[k] * d[k];
        }
        ld = std::sqrt(ld);
        if (ld > 1e-6) {
            char text[32];
            std::string* out[3] = {&oxt.x, &oxt.y, &oxt.z};
            for (int k = 0; k < 3; ++k) {
                // The new atom goes 1.25 from C along the normalised d, written with three
                // decimals.
                std::snprintf(text, sizeof text, "%.3f", pc[k] + 1.25 * d[k] / ld);
                *out[k] = text;
            }
        }
    }
    // OXT goes directly after O, so both carboxyl oxygens stay together in the atom order.
    c.atoms.insert(c.atoms.begin() + oxygen + 1, oxt);
    c.bonds.push_back(LibraryBond{"C", "OXT", "SING"});
    return true;
}

// "C3 H7 N1 O2": carbon, then hydrogen, then the rest alphabetically (all
// alphabetically without carbon), each with its count.
std::string FormulaOf(const ChemComponent& c) {
    // The map keeps elements sorted, so the leftovers come out alphabetically. Water, which has no
    // carbon, gives "H2 O1".
    std::map<std::string, int> counts;
    for (int i = 0; i < c.atomCount; ++i) ++counts[c.GetAtom(i)->element];
    std::string formula;
    auto term = [&](const std::string& element, int n) {
        if (!formula.empty()) formula += ' ';
        formula += element + std::to_string(n);
    };
    const bool carbon = counts.count("C") != 0;
    if (carbon) {
        term("C", counts["C"]);
        counts.erase("C");
        if (counts.count("H")) {
            term("H", counts["H"]);
            counts.erase("H");
        }
    }
    for (const auto& [element, n] : counts) term(element, n);
    return formula;
}

std::unique_ptr<ChemComponent> ToComponent(const LibraryComponent& lib) {
    auto c = std::make_unique<ChemComponent>();
    const std::string type = TypeOfGroup(lib.group);
    const std::string recordType = RecordTypeOf(lib.id, type, lib.atoms.size());
    c->SetId(lib.id.c_str());
    c->SetName(lib.name.c_str());
    c->SetType(type.c_str());
    c->SetRecordType(recordType.c_str());
    c->SetFormalCharge("0");
    c->SetStatus("REL");
    c->SetInitialDate(kLibraryDate);
    c->SetModifiedDate(kLibraryDate);
    c->typeModified = recordType == "ATOMP" || recordType == "ATOMN";
    std::map<std::string, ComponentAtom*> byName;
    for (const auto& a : lib.atoms) {
        auto* atom = new ComponentAtom();
        atom->name = a.name;
        atom->element = a.element;
        atom->hydrogen = a.element == "H" || a.element == "D";
        atom->x = a.x;
        atom->y = a.y;
        atom->z = a.z;
        // read_library_file refuses repeated atoms and bonds to unknown atoms, so each bond name
        // below finds an atom already in byName.
        byName[a.name] = atom;
        c->AddAtom(atom);
    }
    for (const auto& b : lib.bonds) {
        // Each bond is recorded on both of its atoms; Describe halves the sum for this reason.
        byName[b.atom1]->AddBond(b.atom2.c_str(), b.order.c_str());
        byName[b.atom2]->AddBond(b.atom1.c_str(), b.order.c_str());
    }
    c->CheckAlignment();
    c->SetFormula(FormulaOf(*c).c_str());
    return c;
}

std::string Describe(const ChemComponent& c) {
    int bonds = 0;
    for (int i = 0; i < c.atomCount; ++i) bonds += c.GetAtom(i)->BondCount();
    return c.id + " " + c.recordType + ", " + std::to_string(c.atomCount) + " atoms, " +
           std::to_string(bonds / 2) + " bonds";
}

class DictionaryWriter {
  public:
    explicit DictionaryWriter(const std::string& path) : file_(path.c_str(), 2) {}

    // False when the id is taken already.
    bool Add(ChemComponent& c) {
        // The id is claimed before writing. The component goes to the file at once, and only its
        // index row is kept for Finish.
        if (!ids_.insert(c.id).second) return false;
        write_chem_comp(&c, &file_, 0);
        rows_.push_back({c.id, c.recordType, c.formula, c.name});
        return true;
    }

    // The listing block goes last; 0 when the file was written.
    int Finish() {
        // The columns follow the order of the rows pushed in Add: id, record type, formula, name.
        auto* index = new ISTable("index");
        for (const char* column : {"id", "zeb_type", "formula", "name"}) index->AddColumn(column, kColText);
        for (const auto& row : rows_) {
            const int r = index->NumRows();
            index->AddRow();
            for (size_t k = 0; k < row.size(); ++k) index->UpdateCell(CifString(row[k].c_str()), static_cast<int>(k), r);
        }
        file_.WriteTable(index, "INDEX", "index");
        return file_.Close(1, 0);
    }

    size_t Count() const { return rows_.size(); }

  private:
    TblFileObj file_;
    std::set<std::string> ids_;
    std::vector<std::vector<std::string>> rows_;
};

int BuildComponents(BuildContext& ctx) {
    // A non-empty DATABUILD_MONOMERS replaces the default library folder.
    const char* env = std::getenv("DATABUILD_MONOMERS");
    const std::string library = env != nullptr && *env ? env : kMonomerLibrary;
    const std::vector<std::string> files = list_library_files(library);
    if (files.empty()) {
        std::fprintf(ctx.log, "no monomer library in %s (Debian package refmac-dictionary)\n", library.c_str());
        return -1;
    }
    init_atom_name_maps();
    const std::string target = ctx.binary("component.odb");
    const std::string temporary = temporary_for(target);
    DictionaryWriter writer(temporary);
    int skipped = 0;
    for (const std::string& relative : files) {
        const std::string path = library + "/" + relative;
        // The size check keeps compare from reaching before the start of names shorter than
        // ".cif".
        if (relative.size() < 4 || relative.compare(relative.size() - 4, 4, ".cif") != 0) {
            std::fprintf(ctx.log, "skipped %s: not a .cif file\n", relative.c_str());
            ++skipped;
            continue;
        }
        LibraryComponent lib;
        std::string reason;
        if (!read_library_file(path, lib, reason)) {
            std::fprintf(ctx.log, "skipped %s: %s\n", relative.c_str(), reason.c_str());
            ++skipped;
            continue;
        }
        if (lib.id.size() > 7) {
            std::fprintf(ctx.log, "skipped %s: id %s is longer than 7 characters\n", relative.c_str(), lib.id.c_str());
            ++skipped;
            continue;
        }
        // The library's own T is dropped here; a T built from DT is added below instead.
        if (lib.id == "T") {
            std::fprintf(ctx.log, "skipped %s: T is made from DT (the library's T is ribothymidine)\n",
                         relative.c_str());
            ++skipped;
            continue;
        }

        // The component under its own id, then what is made from it.
        std::vector<LibraryComponent> made = {lib};
        // The copy named T goes through the same renaming, OXT and conversion steps as DT.
        if (lib.id == "DT") {
            made.push_back(lib);
            made.back().id = "T";
        }
        std::string line = "read " + relative + ":";
        for (LibraryComponent& m : made) {
            // Notes are per made component, so the DT and T parts of the line each list their own
            // notes.
            std::vector<std::string> notes = m.notes;
            const std::string renamed = apply_dictionary_names(m);
            if (!renamed.empty()) notes.push_back(renamed);
            if (AddTerminalOxygen(m)) notes.push_back("OXT added");
            std::unique_ptr<ChemComponent> c = ToComponent(m);
            std::vector<std::unique_ptr<ChemComponent>> all;
            // The deoxy copy is taken from the finished component, and its formula is recomputed
            // after MakeDeoxy removes atoms.
            if (has_deoxy_variant(c->id)) {
                auto deoxy = std::make_unique<ChemComponent>(*c);
                if (deoxy->MakeDeoxy()) {
                    deoxy->SetFormula(FormulaOf(*deoxy).c_str());
                    all.push_back(std::move(deoxy));
                } else {
                    notes.push_back("no deoxy variant: the sugar atoms are missing");
                }
            }
            // The component itself goes first, so it claims its id before its deoxy variant.
            all.insert(all.begin(), std::move(c));
            for (auto& x : all) {
                if (!writer.Add(*x)) {
                    line += " " + x->id + " skipped: id taken already;";
                    continue;
                }
                line += " " + Describe(*x) + ";";
            }
            for (const auto& n : notes) line += " " + n + ";";
        }
        // Every component adds at least one part ending in ';', so the last ';' is always there to
        // be replaced by the newline, as in "read A/ALA.cif: ALA ATOMP, ... bonds; OXT added".
        line.back() = '\n';
        std::fputs(line.c_str(), ctx.log);
    }
    // The count is taken before Finish, which adds nothing further to it.
    const size_t written = writer.Count();
    if (writer.Finish() != 0) {
        std::fprintf(ctx.log, "cannot write %s\n", temporary.c_str());
        // On failure the temporary file is removed and the target is left untouched; on success
        // publish sets the mode and renames it.
        std::remove(temporary.c_str());
        return -1;
    }
    std::fprintf(ctx.log, "%zu components from %zu files of %s; %d files skipped\n", written, files.size(),
                 library.c_str(), skipped);
    return publish(ctx, temporary, target);
}

// Order 20 places this step before the space-group step, which has order 40.
const DataStepRegistrar kComponents(DataStep{
    "components", 20, "component.odb from the refmac monomer library", BuildComponents});

}  // namespace
