/*
 * Writes the letter's missing-residue, missing-atom and extra-atom sections and the
 * structure-factor block. Each section either copies the template text up to its placeholder and
 * then appends its rows, or skips to the placeholder when there is nothing to list.
 * PrintResidueReport picks the writer by mode. Missing residues come from the entry's MISRES
 * records. Atom lists walk every model, chain and residue in order, and the structure-factor block
 * depends on a RECVD1 flag.
 */
#include "validation/ResidueSections.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "analysis/AtomReports.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

// Width of the row prefix: " %7s(    %c%4d)        " is 1+7+1+4+1+4+1+8 = 27 columns.
constexpr int kRowStart = 27;
constexpr int kNameWidth = 5;
constexpr int kLastColumn = 81;

// Gives the fallback both for an absent field and for an empty one, so printf widths always get
// text.
const char* field_or(const TextRecord* record, int field, const char* empty) {
    const char* text = record_get_field(record, field);
    return text != nullptr && text[0] != '\0' ? text : empty;
}

// Record kinds are 1-based, while Records takes a 0-based index; a kind of 0 or below yields null.
RecordList* records_of_kind(ValidationEntry* entry, int kind) {
    return entry != nullptr && kind > 0 ? entry->Records(kind - 1) : nullptr;
}

void write_missing_residues(ValidationEntry* entry, LetterTemplate& tmpl, FILE* letter,
                            const std::string& name) {
    RecordList* misres = records_of_kind(entry, kind_MISRES);
    if (misres != nullptr && misres->First() != nullptr) {
        copy_to_placeholder(tmpl, letter);
        for (const TextRecord* r = misres->First(); r != nullptr; r = r->next) {
            std::fprintf(letter, " %7s(%3s %s%4s%c)\n", field_or(r, 4, ""), field_or(r, 2, "   "),
                         field_or(r, 3, " "), field_or(r, 5, ""), field_or(r, 6, " ")[0]);
        }
    } else {
        skip_to_placeholder(tmpl, name);
    }
    // The blank line is written whether or not any MISRES rows were listed.
    std::fputc('\n', letter);
    // This entry's own report, whether or not its file could be written.
    if (entry != nullptr) {
        const std::string& report = entry->alignment_report;
        std::fwrite(report.data(), 1, report.size(), letter);
    }
}

// A declared link names the chain's first residue's "N".
bool first_nitrogen_linked(const ValidationEntry& entry, const Chain& chain) {
    for (const auto& link : entry.links) {
        if ((link->chain_number1 == chain.chain_number && link->residue_position1 == 0 &&
             link->atom_name1 == "N") ||
            (link->chain_number2 == chain.chain_number && link->residue_position2 == 0 &&
             link->atom_name2 == "N"))
            return true;
    }
    return false;
}

// One residue's row: its place, then the names, 10 on the first line and
// 11 on each further one.
void write_residue_row(FILE* letter, const Residue& residue, const Chain& chain, int model_number,
                       bool several_models, const std::string& names) {
    // Only the first character of the author chain id is shown; an empty id prints a blank.
    const char chain_char = chain.auth_asym_id.empty() ? ' ' : chain.auth_asym_id[0];
    const Atom* first = residue.FrontAtom();
    // The first atom's author sequence number is preferred, and the residue's own number is used
    // only when it has no atoms.
    const int number = first != nullptr ? first->GetAuthSeqId() : residue.GetAuthNumber();
    if (several_models)
        std::fprintf(letter, " %7s(%3d %c%4d)        ", residue.GetAuthName(), model_number, chain_char, number);
    else
        std::fprintf(letter, " %7s(    %c%4d)        ", residue.GetAuthName(), chain_char, number);
    std::istringstream words(names);
    std::string word;
    int column = kRowStart;
    while (words >> word) {
        // Trace: the 1st name takes column 32 and the 10th takes 77. The 11th would reach 82,
        // which is past 81, so it wraps, and that wrapped name is counted at 27.
        column += kNameWidth;
        if (column > kLastColumn) {
            std::fprintf(letter, "\n%*s", kRowStart, "");
            column = kRowStart;
        }
        std::fprintf(letter, "%4s ", word.c_str());
    }
    std::fputc('\n', letter);
}

void write_atom_lists(ValidationEntry& entry, int mode, LetterTemplate& tmpl, FILE* letter,
                      const std::string& name) {
    const bool several_models = entry.ModelCount() > 1;
    // Bit value 4 of the method flags sets nmr, which both list_missing_atoms and the
    // terminal-hydrogen check depend on.
    const int nmr = (entry.method & 4) != 0 ? 1 : 0;
    bool heading = false;
    for (auto& model : entry.models) {
        for (int c = 0; c < model->OrderedChainCount(); ++c) {
            Chain& chain = *model->ChainAtOrder(c);
            // Only in extra-atom mode, for chains of kind ATOMP: the first residue's hydrogens are
            // checked unless its key is skipped or a declared link names its "N".
            if (mode == kExtraAtoms && nmr != 0 && chain.type == kind_ATOMP) {
                const ResidueKey* key = chain.GetResidueKey(0);
                if (key != nullptr && key->residue != nullptr && key->skip == 0 &&
                    !first_nitrogen_linked(entry, chain))
                    check_terminal_hydrogens(*key->residue);
            }
            for (int r = 0; r < chain.OrderedResidueCount(); ++r) {
                Residue& residue = *chain.ResidueAtOrder(r);
                // The third argument is 1 only for the chain's first residue.
                if (mode == kMissingAtoms) list_missing_atoms(residue, chain.type, r == 0 ? 1 : 0, nmr);
                const std::string& names =
                    mode == kMissingAtoms ? residue.GetMissingAtoms() : residue.GetExtraAtoms();
                // A list that is empty or holds only whitespace gives no row.
                if (names.find_first_not_of(" \t\n") == std::string::npos) continue;
                // Counted once per listed residue, and only in extra-atom mode.
                if (mode == kExtraAtoms) ++entry.error_counters[kCountExtraAtom];
                // The heading text is copied once, just before the first row; the later rows
                // follow it directly.
                if (!heading) {
                    copy_to_placeholder(tmpl, letter);
                    heading = true;
                }
                write_residue_row(letter, residue, chain, model->model_number, several_models, names);
            }
        }
    }
    if (!heading) skip_to_placeholder(tmpl, name);
}

// True only when some RECVD1 record has field 5 exactly "Y"; a null entry or no such records gives
// false.
bool structure_factors_received(ValidationEntry* entry) {
    RecordList* received = records_of_kind(entry, kind_RECVD1);
    if (received == nullptr) return false;
    for (const TextRecord* r = received->First(); r != nullptr; r = r->next) {
        const char* flag = record_get_field(r, 5);
        if (flag != nullptr && std::strcmp(flag, "Y") == 0) return true;
    }
    return false;
}

}  // namespace

void PrintResidueReport(ValidationEntry* entry, int mode, LetterTemplate& tmpl, FILE* letter,
                        const std::string& name) {
    // Missing residues are handled even without an entry, because that writer checks for null
    // itself; the atom sections need an entry.
    if (mode == kMissingResidues) {
        write_missing_residues(entry, tmpl, letter, name);
    } else if (entry == nullptr) {
        skip_to_placeholder(tmpl, name);
    } else {
        write_atom_lists(*entry, mode, tmpl, letter, name);
    }
}

void WriteStructureFactorBlock(LetterSource& source, ValidationEntry* entry, LetterTemplate& tmpl,
                               FILE* letter) {
    if (structure_factors_received(entry))
        copy_block(source, tmpl, letter, "STRUCTURE FACTOR");
    else
        skip_to_placeholder(tmpl, "STRUCTURE FACTOR");
}
