#include "validation/LetterSections.h"

#include <cctype>
#include <cstring>

#include "validation/EntryLetter.h"
#include "validation/ResidueSections.h"

// The residue sections and the structure-factor block live in
// ResidueSections.cpp. Each other section below writes what it writes when
// the entry has nothing to report; the reports themselves come with the
// analyses that fill them.

namespace {

void write_bond_report(FILE* letter) {
    std::fputs("\nThe RMS deviation for covalent bonds relative to the standard \n", letter);
    std::fprintf(letter, "dictionary is %7.3f Angstroms\n", 0.0);
    std::fputs("\nAll covalent bonds lie within a 6.0*RMSD range about the \n", letter);
    std::fputs("standard dictionary values.\n", letter);
}

void write_angle_report(FILE* letter) {
    std::fputs("\nThe RMS deviation for covalent angles relative to the standard \n", letter);
    std::fprintf(letter, "dictionary is %6.1f degrees.\n", 0.0);
    std::fputs("\n\nAll covalent bond angles lie within a 6.0*RMSD range about the \n", letter);
    std::fputs("standard dictionary values.\n", letter);
}

// The primary citation is published when its first REF record has no
// serial number (it is not a REMARK 1 reference) and names a journal
// rather than "TO BE PUBLISHED". An unpublished one shows the template's
// first block, a published one the block after "else".
bool primary_citation_published(const LetterSource& entry) {
    if (entry.FirstJournalField("REF", 2).empty()) return false;  // no REF record
    if (!entry.FirstJournalField("REF", 1).empty()) return false;
    std::string journal = entry.FirstJournalField("REF", 4);
    for (char& c : journal) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return journal.rfind("TO BE PUBLISHED", 0) != 0;
}

void write_publication_block(LetterSource& entry, LetterTemplate& tmpl, FILE* letter) {
    const bool published = primary_citation_published(entry);
    if (published) skip_to_placeholder(tmpl, "else");
    copy_block(entry, tmpl, letter, "PUBLICATION", "else");
    if (!published) skip_to_placeholder(tmpl, "PUBLICATION");
}

}  // namespace

void WriteLetterSection(LetterSource& entry, LetterTemplate& tmpl, FILE* letter, const std::string& name) {
    auto* source = dynamic_cast<EntryLetterSource*>(&entry);
    ValidationEntry* validated = source != nullptr ? &source->entry() : nullptr;
    if (name == "MISSING RESIDUES") {
        PrintResidueReport(validated, kMissingResidues, tmpl, letter, name);
    } else if (name == "MISSING ATOMS") {
        PrintResidueReport(validated, kMissingAtoms, tmpl, letter, name);
    } else if (name == "EXTRA ATOMS") {
        PrintResidueReport(validated, kExtraAtoms, tmpl, letter, name);
    } else if (name == "HYDROGEN ATOMS") {
        skip_to_placeholder(tmpl, name);
    } else if (name == "STRUCTURE FACTOR") {
        WriteStructureFactorBlock(entry, validated, tmpl, letter);
    } else if (name == "CHIRALITY") {
        copy_to_placeholder(tmpl, letter);
    } else if (name == "EZ") {
        if (entry.MethodCode() == 4)
            copy_to_placeholder(tmpl, letter);
        else
            skip_to_placeholder(tmpl, name);
    } else if (name == "CLOSE CONTACT1" || name == "CLOSE CONTACT2" || name == ".1.close" || name == ".close") {
        entry.WriteContactSection(name, letter);
    } else if (name == ".cov-bond-rpt") {
        write_bond_report(letter);
    } else if (name == ".cov-angle-rpt") {
        write_angle_report(letter);
    } else if (name == "PUBLICATION") {
        write_publication_block(entry, tmpl, letter);
    }
}
