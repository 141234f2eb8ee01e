/*
 * EntryLetterSource adapts a ValidationEntry to the letter's LetterSource interface. Each override
 * reads the entry's records through the record templates, or forwards to the contact, link and
 * terminal-atom checks, which work on the same entry.
 */
#include "validation/EntryLetter.h"

#include "analysis/CloseContacts.h"
#include "refdata/RecordToken.h"
#include "validation/ContactSections.h"
#include "validation/LinkChecks.h"

namespace {

// Template field type that FieldIsDate treats as a date.
constexpr int kDateFieldType = 7;
// Records are written with every field of their template, not the PDB
// columns alone.
constexpr int kAllTemplateFields = 1;
// Field of the HEADER record that holds the entry identifier.
constexpr int kHeaderIdField = 3;

}  // namespace

int EntryLetterSource::MethodCode() const {
    return entry_.method;
}

int EntryLetterSource::TemplateIndex(const std::string& record_name) const {
    return get_token_index(record_name.c_str());
}

bool EntryLetterSource::FieldIsDate(int template_index, int field) const {
    // An out-of-range template index or field gives false instead of reading outside the token
    // table.
    if (template_index < 0 || template_index >= record_token_count || field < 0) return false;
    const RecordToken& token = record_tokens[template_index];
    return field < static_cast<int>(token.fields.size()) &&
           token.fields[static_cast<size_t>(field)].type == kDateFieldType;
}

std::string EntryLetterSource::FirstRecordField(int template_index, int field) const {
    // A kind with no record list gives an empty string.
    RecordList* records = entry_.Records(template_index);
    if (records == nullptr) return {};
    const char* text = record_get_field(static_cast<const TextRecord*>(records->First()), field);
    // A file without HEADER still has the identifier its outputs are named by.
    if ((text == nullptr || *text == '\0') && template_index == kind_HEADER - 1 &&
        field == kHeaderIdField)
        return entry_.entry_id;
    return text != nullptr ? text : "";
}

std::string EntryLetterSource::FirstJournalField(const std::string& subrecord, int field) const {
    RecordList* records = entry_.JrnlRecords(get_jrnl_token_index(subrecord.c_str()));
    if (records == nullptr) return {};
    const char* text = record_get_field(static_cast<const TextRecord*>(records->First()), field);
    return text != nullptr ? text : "";
}

void EntryLetterSource::WriteRecords(int template_index, FILE* letter) {
    int lines = 0;
    // The written line count is not used.
    entry_.WriteRecords(letter, template_index, kAllTemplateFields, &lines, 0);
}

void EntryLetterSource::FindCloseContacts(double distance, int with_symmetry) {
    ::FindCloseContacts(entry_, distance, with_symmetry);
}

void EntryLetterSource::CheckLinkRecords(FILE* letter) {
    ::CheckLinkRecords(entry_, letter);
}

void EntryLetterSource::WriteContactSection(const std::string& name, FILE* letter) {
    WriteContactLetterSection(entry_, name, letter);
}

std::string EntryLetterSource::CheckTerminalAtoms() {
    std::string text;
    ::CheckTerminalAtoms(entry_, text);
    return text;
}
