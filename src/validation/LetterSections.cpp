#include "validation/LetterSections.h"

#include <cctype>
#include <cstring>

#include "validation/EntryLetter.h"
#include "validation/GeometrySections.h"
#include "validation/ResidueSections.h"

// The residue sections and the structure-factor block live in
// ResidueSections.cpp, the covalent-geometry and stereochemistry sections in
// GeometrySections.cpp, the contact sections with the entry's letter source.

namespace {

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

void WritePublicationBlock(LetterSource& entry, LetterTemplate& tmpl, FILE* letter) {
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
    } else if (is_geometry_section(name)) {
        entry.WriteGeometrySection(tmpl, letter, name);
    } else if (name == "CLOSE CONTACT1" || name == "CLOSE CONTACT2" || name == ".1.close" || name == ".close") {
        entry.WriteContactSection(name, letter);
    } else if (name == "PUBLICATION") {
        WritePublicationBlock(entry, tmpl, letter);
    }
}
