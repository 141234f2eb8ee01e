// The letter to the depositor: a template from the data root copied into
// "<base>.letter", with its placeholders replaced.
//
// A placeholder is "$$@", a name of at least one character and "@$$" on one
// line. Names: "DATE"; "REPRINTS" (opens a block that is never written); a
// record-template name, alone (every stored record of that kind in fixed
// columns) or followed by blanks and a number n (field n - 1 of the first
// such record); anything else names a report section.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

class LetterTemplate;

// What the letter reads of the entry under validation.
class LetterSource {
public:
    virtual ~LetterSource() = default;

    // Experiment-method code: 4 NMR, 8 theoretical model, ...
    virtual int MethodCode() const = 0;
    // Record template of that name, -1 when there is none.
    virtual int TemplateIndex(const std::string& record_name) const = 0;
    // Whether field `field` of the template holds a date.
    virtual bool FieldIsDate(int template_index, int field) const = 0;
    // Field `field` of the entry's first record of that template; empty when
    // there is no such record or field.
    virtual std::string FirstRecordField(int template_index, int field) const = 0;
    // Every stored record of the template as fixed-column lines.
    virtual void WriteRecords(int template_index, FILE* letter) = 0;
    // Field `field` of the entry's first JRNL record of that sub-record
    // template ("REF", ...); empty when there is none.
    virtual std::string FirstJournalField(const std::string& subrecord, int field) const = 0;

    // Steps around the template copy: the contact search whose lists the
    // sections print, then the link and terminal-atom checks after it.
    virtual void FindCloseContacts(double distance, int with_symmetry) = 0;
    virtual void CheckLinkRecords(FILE* letter) = 0;
    virtual std::string CheckTerminalAtoms() = 0;
    // The contact and water sections (".1.close", ".close", "CLOSE
    // CONTACT1", "CLOSE CONTACT2"); a source without contact lists reports
    // none.
    virtual void WriteContactSection(const std::string& name, FILE* letter);


    // The covalent-geometry and stereochemistry sections (".cov-bond-rpt",
    // ".cov-angle-rpt", "CHIRALITY", "EZ"); by default as for an entry with
    // nothing to report (GeometrySections.cpp).
    virtual void WriteGeometrySection(LetterTemplate& tmpl, FILE* letter, const std::string& name);
};

// An open letter template read line by line; each line keeps its newline
// (the last one may have none).
class LetterTemplate {
public:
    explicit LetterTemplate(FILE* in) : in_(in) {}
    bool ReadLine(std::string& line);

private:
    FILE* in_;
};

// When `text` begins with a placeholder, its name goes into `name` and the
// offset of the closing marker's last character is returned; else 0 and an
// empty name.
size_t get_placeholder(std::string_view text, std::string& name);

// Copies template text to the letter up to the next placeholder of any
// name; that placeholder and the rest of its line are consumed unwritten.
void copy_to_placeholder(LetterTemplate& tmpl, FILE* letter);

// Drops template lines up to and including the one holding a placeholder of
// exactly `name`.
void skip_to_placeholder(LetterTemplate& tmpl, const std::string& name);

// The letter's date: "Dec. 13, 2026" for 13 December 2026 (local time).
std::string letter_date_text(time_t when);

// Copies template lines, resolving placeholders with FillPlaceholder and
// writing everything else, until a placeholder named `stop` or `other_stop`
// (may be empty) is met; the rest of that line is dropped. Returns the
// name met, empty at the end of the template.
std::string copy_block(LetterSource& entry, LetterTemplate& tmpl, FILE* letter,
                       std::string_view stop, std::string_view other_stop = {});

// Template file for an experiment-method code and a letter kind.
const char* letter_template_name(int method_code, int letter_kind);

// Writes the letter from the template under `data_root`; a template that
// cannot be opened leaves the letter empty (with an error-log line).
void WriteLetter(LetterSource& entry, FILE* letter, int letter_kind, const std::string& data_root,
                 time_t now);

// Writes the replacement of one placeholder (not DATE or REPRINTS). 1 when
// the rest of the template line is to be dropped (a section or a
// whole-record placeholder), else 0.
int FillPlaceholder(LetterSource& entry, LetterTemplate& tmpl, FILE* letter, const std::string& name);
