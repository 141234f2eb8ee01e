/*
 * Writes the close-contact and water sections of a validation letter to a FILE stream.
 * WriteContactLetterSection picks a printer by section name. The water printers go through
 * print_waters, which finds each listed atom in the first model and writes it as a PDB-column atom
 * line, moved by a symmetry operator when asked. The contact printers go through
 * PrintContactTable, which filters the pairs, sorts them by distance and writes one row per pair
 * whose atoms are both found, counting each row in the entry's error counters. Every list first
 * passes write_search_note, which can replace the whole list with a note.
 */
#include "validation/ContactSections.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/CloseContacts.h"
#include "input/FixedColumn.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"
#include "validation/Letter.h"

namespace {

// The entry.method value for which contact rows show a model number in place of a symmetry code.
constexpr int kNmrMethod = 4;
constexpr int kPdbColumns = 2;

// Looks only in the first model: nullptr when there are no models or no match, the first match
// when there are several.
Atom* find_atom(ValidationEntry& entry, const std::string& atom_name, const std::string& chain,
                const std::string& residue_name, int number) {
    if (entry.models.empty()) return nullptr;
    const std::vector<Atom*> atoms = entry.models.front()->FindAtomsByLabelChain(
        atom_name.c_str(), chain.c_str(), residue_name.c_str(), number, "");
    return atoms.empty() ? nullptr : atoms.front();
}

// "   A  CA (A)LYS   12" style pieces: the atom name placed in its four
// columns by its element.
std::string atom_column(const Atom& atom) {
    const std::string name = atom.GetAuthAtomId();
    char text[64];
    // Space-filling and terminating the buffer gives format_atom_name a blank 63-column field; the
    // cut below keeps four columns, or the whole name when longer, so "CA" yields four columns and
    // a five-letter name five.
    std::memset(text, ' ', sizeof text);
    text[sizeof text - 1] = 0;
    format_atom_name(atom.GetTypeSymbol(), 0, text, sizeof text, name.c_str(), atom.GetAuthCompId(), atom.GetAlign());
    text[std::min<size_t>(std::max<size_t>(4, name.size()), sizeof text - 1)] = 0;
    return text;
}

std::string alt_marker(char alt) {
    // A missing alternate location prints three spaces, the width of "(A)", so later columns stay
    // aligned.
    if (alt == 0) return "   ";
    char text[8];
    std::snprintf(text, sizeof text, "(%c)", alt);
    return text;
}

std::string number_text(int value) {
    // The absent-number marker becomes an empty field, not a printed number.
    return value == kAbsentResidueNumber ? std::string() : std::to_string(value);
}

// One water as an atom line of the solvent template in PDB columns, at the
// given coordinates.
void write_water_line(const Atom& atom, double x, double y, double z, FILE* letter) {
    // A kind_HETAS of zero or less writes nothing; it is used one-based, as the kind_HETAS - 1
    // below shows.
    if (kind_HETAS <= 0) return;
    FieldBlock fields;
    fields[kAtomRecordName] = atom.GetGroupPDB();
    fields[kAtomSerial] = std::to_string(atom.GetId());
    fields[kAtomName] = atom.GetLabelAtomId();
    fields[kAtomAltLoc] = atom.GetLabelAltId();
    fields[kAtomResidueName] = atom.GetLabelCompId();
    fields[kAtomChain] = atom.GetLabelAsymId();
    fields[kAtomResidueNumber] = std::to_string(atom.GetLabelSeqId());
    fields[kAtomInsCode] = atom.GetInsCode();
    fields[kAtomX] = format_text("%.4f", x);
    fields[kAtomY] = format_text("%.4f", y);
    fields[kAtomZ] = format_text("%.4f", z);
    fields[kAtomOccupancy] = format_text("%6.2f", static_cast<double>(atom.GetOccupancy()));
    fields[kAtomBIso] = format_text("%6.2f", static_cast<double>(atom.GetBIso()));
    if (atom.GetFootnoteId() != kAbsentFootnote) fields[kAtomFootnote] = std::to_string(atom.GetFootnoteId());
    fields[kAtomNotInAsym] = atom.GetNotInAsym();
    // Fields 15 to 22 are set by number; an absent author sequence number leaves its field empty.
    fields[15] = number_text(atom.GetAuthSeqId());
    fields[16] = atom.GetAuthCompId();
    fields[17] = atom.GetAuthAsymId();
    fields[18] = atom.GetAuthAtomId();
    fields[19] = number_text(atom.GetZebAuthSeqId());
    fields[20] = atom.GetZebAuthCompId();
    fields[21] = atom.GetZebAuthAsymId();
    fields[22] = atom.GetZebAuthAtomName();
    fields[kAtomElement] = atom.GetTypeSymbol();
    int serial = atom.GetId() - 1;
    write_atom_line(letter, kind_HETAS - 1, &serial, fields, kPdbColumns, atom.GetAlign(), nullptr);
}

// The line that says a list's search did not run to its end, where the
// list begins; false when nothing is to follow it (not searched).
bool write_search_note(const ValidationEntry& entry, const ContactSearchNote& note,
                       const char* indent, const char* consequence, FILE* letter) {
    // A list that was not searched prints the cell parameters, when a crystal is known, and
    // returns false, so the caller prints no list and not even "none".
    if (note.state == ContactSearchNote::kNotSearched) {
        std::fprintf(letter, "%sNot searched: the unit cell", indent);
        if (entry.crystal)
            std::fprintf(letter, " (%.3f %.3f %.3f %.2f %.2f %.2f)", entry.crystal->a,
                         entry.crystal->b, entry.crystal->c, entry.crystal->alpha,
                         entry.crystal->beta, entry.crystal->gamma);
        std::fprintf(letter, "\n%sis too small for a real crystal.\n\n", indent);
        return false;
    }
    // A stopped search only warns and returns true, so the partial list still follows; any other
    // state prints nothing here.
    if (note.state == ContactSearchNote::kStopped)
        std::fprintf(letter, "%sThe search stopped at its limit of %zu %s;\n%s%s.\n", indent,
                     note.limit, note.what.c_str(), indent, consequence);
    return true;
}

// With move set, each water's coordinates go through the operator and cell shifts stored with it;
// waters whose atom is not found are skipped silently, so a non-empty list can print no lines at
// all.
void print_waters(ValidationEntry& entry, ValidationEntry::ContactList which, bool move, FILE* letter) {
    const auto& list = entry.contacts[which];
    if (!write_search_note(entry, entry.contact_notes[which], "     ",
                           "this list may be incomplete or wrong", letter))
        return;
    if (list.empty()) {
        std::fputs("     none\n\n", letter);
        return;
    }
    for (const auto& w : list) {
        Atom* atom = find_atom(entry, w->atom_name1, w->chain1, w->residue_name1, w->residue_number1);
        if (atom == nullptr) continue;
        const COORD p = atom->GetCoord();
        double x = p.x, y = p.y, z = p.z;
        if (move) crystal_symmetry_xyz(x, y, z, entry.crystal.get(), w->operator_number, w->shift_a, w->shift_b, w->shift_c);
        write_water_line(*atom, x, y, z, letter);
    }
}

}  // namespace

// Writes only the empty-list text: five spaces of indent for the water sections, six for the
// contact sections, as print_waters and PrintContactTable do.
void LetterSource::WriteContactSection(const std::string& name, FILE* letter) {
    if (name == "CLOSE CONTACT1" || name == "CLOSE CONTACT2")
        std::fputs("     none\n\n", letter);
    else if (name == ".1.close" || name == ".close")
        std::fputs("      none\n\n", letter);
}

void PrintContactTable(ValidationEntry& entry, const ValidationEntry::List<CloseContact>& list, int skip_links,
                       int mol_id_heading, FILE* letter) {
    // Declared links are dropped before the empty check, so a list holding only declared links
    // prints "none".
    std::vector<const CloseContact*> rows;
    for (const auto& c : list) {
        if (skip_links != 0 && IsDeclaredLink(entry, *c) != 0) continue;
        rows.push_back(c.get());
    }
    if (rows.empty()) {
        std::fputs("      none\n\n", letter);
        return;
    }
    std::fputs("   Chain Atom    Res  Seq   Chain Atom    Res  Seq", letter);
    std::fputs(mol_id_heading != 0 ? "   Mol_ID            Distance\n" : "   Symm_Code         Distance\n", letter);
    std::fputs("   -----------------------------------------", letter);
    std::fputs("--------------------------------\n", letter);
    // The stable sort keeps list order among equal distances: 2.1, 1.8, 2.1 prints 1.8, then the
    // two 2.1 rows as listed.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CloseContact* a, const CloseContact* b) { return a->distance < b->distance; });
    const bool nmr = entry.method == kNmrMethod;
    for (const CloseContact* c : rows) {
        Atom* a = find_atom(entry, c->atom_name1, c->chain1, c->residue_name1, c->residue_number1);
        Atom* b = find_atom(entry, c->atom_name2, c->chain2, c->residue_name2, c->residue_number2);
        // A pair with an atom not found prints nothing and is not counted.
        if (a == nullptr || b == nullptr) continue;
        std::fprintf(letter, "   %5s %s%s %3s %4d - ", a->GetAuthAsymId(), atom_column(*a).c_str(),
                     alt_marker(c->alt_id1).c_str(), a->GetAuthCompId(), a->GetAuthSeqId());
        std::fprintf(letter, "%5s %s%s %3s %4d", b->GetAuthAsymId(), atom_column(*b).c_str(),
                     alt_marker(c->alt_id2).c_str(), b->GetAuthCompId(), b->GetAuthSeqId());
        if (nmr)
            std::fprintf(letter, "    %5d            Dist = %.2lf\n", c->model_number, c->distance);
        else
            std::fprintf(letter, "  ( %2d, %2d, %2d, %2d)  Dist = %.2lf\n", c->operator_number, c->shift_a + 5,
                         c->shift_b + 5, c->shift_c + 5, c->distance);
        // Only printed rows are counted, not the length of the list.
        ++entry.error_counters[kCountCloseContact];
    }
}

void PrintContactSection(ValidationEntry& entry, ValidationEntry::ContactList which, FILE* letter) {
    // Asymmetric contacts skip declared links and, for the NMR method, show model numbers;
    // symmetry contacts keep every row and show symmetry codes.
    const bool asym = which == ValidationEntry::kAsymContacts;
    if (!write_search_note(entry, entry.contact_notes[which], "      ", "more may exist", letter))
        return;
    PrintContactTable(entry, entry.contacts[which], asym ? 1 : 0, asym && entry.method == kNmrMethod ? 1 : 0, letter);
}

void PrintIsolatedWaters(ValidationEntry& entry, FILE* letter) {
    print_waters(entry, ValidationEntry::kIsolatedWaters, false, letter);
}

void PrintSymmetryWaters(ValidationEntry& entry, FILE* letter) {
    print_waters(entry, ValidationEntry::kMovedWaters, true, letter);
}

// A name matching none of the four writes nothing.
void WriteContactLetterSection(ValidationEntry& entry, const std::string& name, FILE* letter) {
    if (name == "CLOSE CONTACT1")
        PrintIsolatedWaters(entry, letter);
    else if (name == "CLOSE CONTACT2")
        PrintSymmetryWaters(entry, letter);
    else if (name == ".1.close")
        PrintContactSection(entry, ValidationEntry::kAsymContacts, letter);
    else if (name == ".close")
        PrintContactSection(entry, ValidationEntry::kSymmetryContacts, letter);
}
