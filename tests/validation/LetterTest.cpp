// The letter writer: placeholders, template blocks, the date, the template
// choice and the installed templates.
#include "validation/Letter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"
#include "core/ErrorLog.h"
#include "validation/LetterSections.h"
#include "validation/RunOptions.h"

namespace {

// An entry with a few records: HEADER (template 0, field 2 a date) and
// TITLE (template 1).
class FakeEntry : public LetterSource {
public:
    // Method 2 selects the X-ray template pdb_letter1 (see the LetterTemplateName cases).
    int method = 2;
    // Template 0 holds HEADER's fields by index. Placeholders count fields from 1, so "HEADER 4"
    // reads index 3 ("1A8O") and "HEADER 3" reads the empty date field at index 2.
    std::map<int, std::vector<std::string>> first_records = {
        {0, {"HEADER", "VIRAL PROTEIN", "", "1A8O"}},
    };
    // Records, in order, which checks WriteLetter invoked.
    std::vector<std::string> calls;

    int MethodCode() const override { return method; }
    int TemplateIndex(const std::string& name) const override {
        if (name == "HEADER") return 0;
        if (name == "TITLE") return 1;
        return -1;
    }
    bool FieldIsDate(int index, int field) const override { return index == 0 && field == 2; }
    // Unknown records and out-of-range fields yield an empty string, so "HEADER 9" and "HEADER 0"
    // (index -1) print nothing.
    std::string FirstRecordField(int index, int field) const override {
        auto found = first_records.find(index);
        if (found == first_records.end() || field < 0 || field >= static_cast<int>(found->second.size()))
            return {};
        return found->second[static_cast<size_t>(field)];
    }
    // A visible marker showing where, and for which template index, records were written.
    void WriteRecords(int index, FILE* letter) override { std::fprintf(letter, "<records %d>", index); }
    // The first REF record's fields; none when empty.
    std::vector<std::string> ref;
    std::string FirstJournalField(const std::string& subrecord, int field) const override {
        if (subrecord != "REF" || field < 0 || field >= static_cast<int>(ref.size())) return {};
        return ref[static_cast<size_t>(field)];
    }
    // std::to_string prints six decimals ("3.500000"); keeping three characters gives "3.5".
    void FindCloseContacts(double distance, int with_symmetry) override {
        calls.push_back("contacts " + std::to_string(distance).substr(0, 3) + " " + std::to_string(with_symmetry));
    }
    // The "<links>" marker lets the letter tests see that link findings come after the copied
    // template.
    void CheckLinkRecords(FILE* letter) override {
        calls.push_back("links");
        std::fputs("<links>\n", letter);
    }
    // Whatever text this returns is appended to the letter after the link output.
    std::string CheckTerminalAtoms() override {
        calls.push_back("terminal");
        return terminal;
    }
    std::string terminal;
};

// Runs `body` with the template text open for reading and a letter in
// memory; returns what was written and, in `rest`, the unread template.
template <typename Body>
std::string with_template(const std::string& text, Body body, std::string* rest = nullptr) {
    // An empty text opens /dev/null instead of a zero-length memory buffer, so the template is a
    // readable stream with no lines.
    FILE* in = text.empty() ? std::fopen("/dev/null", "r")
                            : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    LetterTemplate tmpl(in);
    std::string written = vt::written_by([&](FILE* letter) { body(tmpl, letter); });
    // Each remaining template line is appended with its newline, so a lone trailing line reads
    // back as "after\n".
    if (rest != nullptr) {
        rest->clear();
        std::string line;
        while (tmpl.ReadLine(line)) *rest += line;
    }
    std::fclose(in);
    return written;
}

// The return value is the index of the closing mark's last '$' (for example 9 for the
// ten-character "$$@DATE@$$", 13 for "$$@HEADER 4@$$"). 0 means no placeholder, and the name is
// then set to empty. Spaces inside the name are kept.
TEST(GetPlaceholder, Cases) {
    const struct {
        const char* text;
        size_t end;
        const char* name;
    } cases[] = {
        {"$$@DATE@$$", 9, "DATE"},
        {"$$@DATE@$$ and more", 9, "DATE"},
        {"$$@HEADER 4@$$,", 13, "HEADER 4"},
        {"$$@MISSING RESIDUES@$$\n", 21, "MISSING RESIDUES"},
        {"$$@X@$$", 6, "X"},
        {"$$@@$$", 0, ""},            // no name
        {"$$@@$$ x @$$", 11, "@$$ x "},  // the closing mark is searched from the fifth character
        {"$$@DATE", 0, ""},
        {"$$@DATE\n@$$", 0, ""},      // one line only
        {" $$@DATE@$$", 0, ""},       // must begin here
        {"$@DATE@$$", 0, ""},
        {"", 0, ""},
        {"$$@ DATE @$$", 11, " DATE "},
    };
    for (const auto& c : cases) {
        // Starting with "stale" shows the name is overwritten even when no placeholder is found.
        std::string name = "stale";
        EXPECT_EQ(get_placeholder(c.text, name), c.end) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

TEST(LetterBlocks, CopyAndSkipToPlaceholders) {
    std::string rest;
    // Text before the placeholder is copied and the rest of its line is dropped; reading resumes
    // at the next line.
    EXPECT_EQ(with_template("head\n\nline two $$@X@$$ dropped\nafter\n",
                            [](LetterTemplate& t, FILE* l) { copy_to_placeholder(t, l); }, &rest),
              "head\n\nline two ");
    EXPECT_EQ(rest, "after\n");

    // "$$@$$" has no name and "$$@X" has no closing mark, so neither stops the copy and the whole
    // template is written.
    EXPECT_EQ(with_template("a $$@$$ b\nno close $$@X\n",
                            [](LetterTemplate& t, FILE* l) { copy_to_placeholder(t, l); }, &rest),
              "a $$@$$ b\nno close $$@X\n");

    // A name must match exactly: "X " on the second line does not stop the skip. The line holding
    // "$$@X@$$" is consumed whole, leaving only "after".
    with_template("a\n$$@Y@$$ $$@X @$$\n$$@Z@$$ $$@X@$$ tail\nafter\n",
                  [](LetterTemplate& t, FILE*) { skip_to_placeholder(t, "X"); }, &rest);
    EXPECT_EQ(rest, "after\n");
    // When the name never appears, the whole template is consumed.
    with_template("a\n$$@X@$$", [](LetterTemplate& t, FILE*) { skip_to_placeholder(t, "Q"); }, &rest);
    EXPECT_EQ(rest, "");
}

TEST(FillPlaceholder, RecordValuesRecordsAndSections) {
    FakeEntry entry;
    // Each fill runs against an empty template and stores FillPlaceholder's return value in
    // `result`.
    auto fill = [&](const std::string& name, int* result) {
        return with_template("", [&](LetterTemplate& t, FILE* l) { *result = FillPlaceholder(entry, t, l, name); });
    };
    int result = -1;
    EXPECT_EQ(fill("HEADER 4", &result), "1A8O");
    // A record-field placeholder returns 0. Whole-record placeholders, the ".1.close" section and
    // unknown names all return 1.
    EXPECT_EQ(result, 0);
    // Extra spaces before the field number are accepted.
    EXPECT_EQ(fill("HEADER   2", &result), "VIRAL PROTEIN");
    EXPECT_EQ(fill("HEADER 1", &result), "HEADER");
    // An empty field that FieldIsDate marks as a date prints "yyyy-mm-dd".
    EXPECT_EQ(fill("HEADER 3", &result), "yyyy-mm-dd");  // an empty date field
    EXPECT_EQ(fill("HEADER 9", &result), "");
    EXPECT_EQ(fill("HEADER 0", &result), "");
    EXPECT_EQ(fill("HEADER -5", &result), "");
    // A field number too large for an int prints nothing.
    EXPECT_EQ(fill("HEADER 99999999999999", &result), "");
    EXPECT_EQ(fill("TITLE 2", &result), "");  // no TITLE record
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fill("TITLE", &result), "<records 1>");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(fill("TITLE  ", &result), "<records 1>");
    EXPECT_EQ(fill("no such section", &result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(fill(".1.close", &result), "      none\n\n");
    EXPECT_EQ(result, 1);
}

TEST(LetterDate, MonthDayYear) {
    // Uses local noon with tm_isdst = -1, so neither a time-zone offset nor daylight saving can
    // move the date to the neighbouring day.
    auto at = [](int year, int month, int day) {
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = 12;
        t.tm_isdst = -1;
        return mktime(&t);
    };
    EXPECT_EQ(letter_date_text(at(2026, 12, 13)), "Dec. 13, 2026");
    EXPECT_EQ(letter_date_text(at(2026, 1, 5)), "Jan. 5, 2026");
    // Every month abbreviation takes a period, even a three-letter full name like May.
    EXPECT_EQ(letter_date_text(at(1999, 5, 31)), "May. 31, 1999");
}

TEST(LetterTemplateName, ByMethodAndKind) {
    const struct {
        int method, kind;
        const char* name;
    } cases[] = {
        {2, kLetterDefault, "pdb_letter1"},   {4, kLetterDefault, "nmr_letter"},
        {8, kLetterDefault, "nmr_letter"},    {2, kLetterKemt, "kemt_xray_letter"},
        {8, kLetterKemt, "kemt_nmr_letter"},  {4, kLetterZota, "zota_nmr_letter"},
        {16, kLetterZota, "zota_xray_letter"}, {1, kLetterKemt, "kemt_xray_letter"},
        {12, kLetterDefault, "pdb_letter1"},
    };
    for (const auto& c : cases) EXPECT_STREQ(letter_template_name(c.method, c.kind), c.name);
}

class WriteLetterTest : public vt::ScratchDir {
protected:
    // WriteLetter opens its own template under `root`, so the empty template from with_template
    // goes unused. The fixed now_ makes the date predictable.
    std::string write(FakeEntry& entry, const std::string& root, int kind = kLetterDefault) {
        return with_template("", [&](LetterTemplate&, FILE* letter) { WriteLetter(entry, letter, kind, root, now_); });
    }
    void install(const std::string& name, const std::string& text) {
        // Templates are read from root/data/ascii/<name>, the path named in the missing-template
        // error.
        vt::fs::create_directories(dir_ / "root/data/ascii");
        vt::write_file(dir_ / "root/data/ascii" / name, text);
    }
    std::string root() const { return (dir_ / "root").string(); }

    time_t now_ = 1765627200;  // 13 Dec 2025, 12:00 UTC
};

TEST_F(WriteLetterTest, TemplateCopyWithPlaceholdersBlocksAndChecks) {
    // Trace: the first REPRINTS placeholder is removed while the rest of its line is kept; the
    // lines up to the second REPRINTS are dropped; the MISSING ATOMS block is dropped for this
    // entry; and the unpublished branch of the PUBLICATION block is kept.
    install("pdb_letter1",
            "Date: $$@DATE@$$\n"
            "\n"
            "Entry $$@HEADER 4@$$, $$@HEADER 2@$$.\n"
            "keep $$@REPRINTS@$$ rest of line\n"
            "never written\n"
            "$$@REPRINTS@$$ also dropped\n"
            "Records: $$@TITLE@$$ dropped\n"
            "\n"
            "$$@MISSING ATOMS@$$\nheading\n$$@MISSING ATOMS@$$\n"
            "$$@PUBLICATION@$$\nunpublished $$@HEADER 4@$$\n$$@else@$$\npublished\n$$@PUBLICATION@$$\n"
            "last line");
    FakeEntry entry;
    entry.terminal = "terminal text";
    const std::string letter = write(entry, root());
    const std::string date = letter_date_text(now_);
    // "last line" has no newline, so "<links>" follows it directly; the terminal-atom text is
    // appended with a newline.
    EXPECT_EQ(letter, "Date: " + date +
                          "\n\nEntry 1A8O, VIRAL PROTEIN.\n"
                          "keep  rest of line\n"
                          "Records: <records 1>\n"
                          "unpublished 1A8O\n"
                          "last line<links>\nterminal text\n");
    // Close contacts are searched at 3.5 with symmetry for this X-ray entry, before the link and
    // terminal checks run.
    EXPECT_EQ(entry.calls, (std::vector<std::string>{"contacts 3.5 1", "links", "terminal"}));
}

// The first block for an unpublished primary citation, the block after
// "else" for a published one.
TEST_F(WriteLetterTest, PublicationBlock) {
    // Each case sets field 1 or field 4 of the first REF record. "TO BE PUBLISHED" in any case, a
    // non-empty field 1, or no REF at all picks the unpublished block; any other field 4, even an
    // empty one, picks the published block.
    install("pdb_letter1", "a\n$$@PUBLICATION@$$\nunpublished\n$$@else@$$\npublished\n$$@PUBLICATION@$$\nb\n");
    const struct {
        std::vector<std::string> ref;
        const char* shown;
    } cases[] = {
        {{}, "unpublished"},
        {{"JRNL", "", "REF", "", "TO BE PUBLISHED"}, "unpublished"},
        {{"JRNL", "", "REF", "", "to be published"}, "unpublished"},
        {{"JRNL", "1", "REF", "", "J.MOL.BIOL."}, "unpublished"},  // a REMARK 1 reference
        {{"JRNL", "", "REF", "", "J.MOL.BIOL."}, "published"},
        {{"JRNL", "", "REF", "", ""}, "published"},
    };
    for (const auto& c : cases) {
        FakeEntry entry;
        entry.ref = c.ref;
        const std::string letter = write(entry, root());
        // Only the text before the link marker is compared, since link output always follows the
        // template.
        EXPECT_EQ(letter.substr(0, letter.find("<links>")), std::string("a\n") + c.shown + "\nb\n")
            << (c.ref.size() > 4 ? c.ref[4] : "no REF");
    }
}

TEST_F(WriteLetterTest, ContactsWithoutSymmetryForNmrAndTheNmrTemplates) {
    // Both templates are identical so the outputs differ only by which EZ block is kept.
    install("kemt_nmr_letter", "$$@EZ@$$\nname block\n$$@EZ@$$\nend\n");
    install("kemt_xray_letter", "$$@EZ@$$\nname block\n$$@EZ@$$\nend\n");
    FakeEntry nmr;
    nmr.method = 4;
    // Method 4 keeps the EZ block and searches contacts without symmetry. Method 8 uses the NMR
    // template and symmetry but drops the block, and X-ray drops it too.
    EXPECT_EQ(write(nmr, root(), kLetterKemt), "name block\nend\n<links>\n");
    EXPECT_EQ(nmr.calls.front(), "contacts 3.5 0");
    FakeEntry model;
    model.method = 8;
    EXPECT_EQ(write(model, root(), kLetterKemt), "end\n<links>\n");  // EZ blocks are for NMR only
    EXPECT_EQ(model.calls.front(), "contacts 3.5 1");
    FakeEntry xray;
    EXPECT_EQ(write(xray, root(), kLetterKemt), "end\n<links>\n");
}

TEST_F(WriteLetterTest, MissingTemplateLeavesTheLetterEmpty) {
    // The error log must be open before writing and closed before its file is read back.
    open_error_log("validation", "validation.err");
    FakeEntry entry;
    // Without the template nothing is written and none of the checks run.
    EXPECT_EQ(write(entry, root()), "");
    EXPECT_TRUE(entry.calls.empty());
    close_error_log();
    EXPECT_NE(vt::read_file("validation.err")
                  .find("--> Unable to open residue name database: " + root() + "/data/ascii/pdb_letter1\n"),
              std::string::npos);
}

// An entry without a sequence report of its own prints none, whatever
// "validation.alignment" a run left in the folder.
TEST_F(WriteLetterTest, MissingResiduesShowNoReportButTheEntrysOwn) {
    install("pdb_letter1", "A\n$$@MISSING RESIDUES@$$\nheading\n$$@MISSING RESIDUES@$$\nB\n");
    FakeEntry entry;
    // The MISSING RESIDUES block becomes a single empty line; its heading is dropped because the
    // entry has no sequence report.
    EXPECT_EQ(write(entry, root()), "A\n\nB\n<links>\n");
    vt::write_file("validation.alignment", "\n   PDB Chain_ID: A\n");
    EXPECT_EQ(write(entry, root()), "A\n\nB\n<links>\n");
}

// Every installed template, for every kind of entry, is filled completely.
TEST_F(WriteLetterTest, InstalledTemplatesLeaveNoPlaceholder) {
    // Runs every kind against each method code 2, 4 and 8, using the installed data root rather
    // than the scratch templates.
    for (int kind : {kLetterDefault, kLetterKemt, kLetterZota}) {
        for (int method : {2, 4, 8}) {
            FakeEntry entry;
            entry.method = method;
            const std::string letter = write(entry, vt::kDataRoot, kind);
            const std::string which = letter_template_name(method, kind);
            EXPECT_GT(letter.size(), 500u) << which;
            EXPECT_EQ(letter.find("$$@"), std::string::npos) << which << "\n" << letter;
            EXPECT_EQ(letter.find("@$$"), std::string::npos) << which;
            // The date must open every letter.
            EXPECT_EQ(letter.find(letter_date_text(now_)), 0u) << which;
            EXPECT_NE(letter.find("1A8O"), std::string::npos) << which;
            EXPECT_EQ(letter.find("REPRINTS"), std::string::npos) << which;
            // The entry has no geometry deviations, so each letter is expected to carry the
            // zero-RMSD bond line; its empty REF makes it unpublished.
            EXPECT_NE(letter.find("dictionary is   0.000 Angstroms"), std::string::npos) << which;
            EXPECT_NE(letter.find("not yet published"), std::string::npos) << which;
            EXPECT_EQ(letter.find("has been published"), std::string::npos) << which;
        }
    }
}

}  // namespace
