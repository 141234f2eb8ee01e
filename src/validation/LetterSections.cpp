#include "validation/LetterSections.h"

#include <cctype>
#include <cstring>

#include "validation/GeometrySections.h"

// Each section below writes what it writes when the entry has nothing to
// report; the reports themselves come with the analyses that fill them.

namespace {

constexpr const char* kAlignmentFile = "validation.alignment";

// The sequence-versus-coordinates report, byte for byte; nothing when it
// cannot be opened.
void copy_alignment_report(FILE* letter) {
    FILE* in = std::fopen(kAlignmentFile, "rb");
    if (in == nullptr) return;
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, got, letter);
    std::fclose(in);
}

void write_missing_residues(LetterTemplate& tmpl, FILE* letter) {
    skip_to_placeholder(tmpl, "MISSING RESIDUES");
    std::fputc('\n', letter);
    copy_alignment_report(letter);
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
    if (name == "MISSING RESIDUES") {
        write_missing_residues(tmpl, letter);
    } else if (name == "MISSING ATOMS" || name == "EXTRA ATOMS" || name == "HYDROGEN ATOMS" ||
               name == "STRUCTURE FACTOR") {
        skip_to_placeholder(tmpl, name);
    } else if (is_geometry_section(name)) {
        entry.WriteGeometrySection(tmpl, letter, name);
    } else if (name == "CLOSE CONTACT1" || name == "CLOSE CONTACT2") {
        std::fputs("     none\n\n", letter);
    } else if (name == ".1.close" || name == ".close") {
        std::fputs("      none\n\n", letter);
    } else if (name == "PUBLICATION") {
        write_publication_block(entry, tmpl, letter);
    }
}
