// The entry page: sequence lines and "SEQUENCE.DAT", the citation,
// crystallization and refinement texts, the sections by method and letter
// kind, and input text that must show as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ScopedWorkDir.h"
#include "PageTestSupport.h"
#include "core/ShellCommand.h"
#include "graphics/EntryPage.h"
#include "graphics/HtmlWriter.h"

namespace {

using page_test::PageEntry;
using page_test::PageTest;

// Reads the whole file as bytes. If the file cannot be opened, nothing is inserted and the result
// is empty, so a missing page or "SEQUENCE.DAT" compares as "".
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What `write` puts into a stream.
template <typename F>
std::string written(F write) {
    // open_memstream grows `buffer` as `write` prints. `buffer` and `size` are only settled once
    // the stream is flushed or closed, so the stream is closed before the text is copied, and the
    // buffer is then released with free.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    write(out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Splits on every occurrence of `separator` and always keeps the tail, so there is one more part
// than there are separators. For example, "a<br>\nb<br>\n" split on "<br>\n" gives {"a", "b", ""},
// and empty text gives {""}.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Pins down the small writers: a null label still leaves the two spaces after "<li>", a level of
// -2 yields an h2 heading, "itemize" opens a <ul>, the end tag is written as given even when it
// does not match the opening one, and a null text writes nothing. Escaping covers "<", ">" and "&"
// but leaves both quote kinds as they are.
TEST(HtmlWriter, Helpers) {
    EXPECT_EQ(written([](FILE* f) { html_list_item(f, nullptr, "text"); }), "<li>  text\n");
    EXPECT_EQ(written([](FILE* f) { html_heading(f, -2, "T"); }), "<h2> T </h2>\n");
    EXPECT_EQ(written([](FILE* f) { html_begin_list(f, "itemize"); html_end_list(f, "ol"); }),
              "<ul>\n</ol>\n");
    EXPECT_EQ(written([](FILE* f) { html_text(f, static_cast<const char*>(nullptr)); }), "");
    EXPECT_EQ(html_escape("a<b>&c\"'"), "a&lt;b&gt;&amp;c\"'");
}

// Rows are 55 characters wide counting the "Chain A: " prefix. The 9-character prefix leaves room
// for 46 codes, the next row takes 55, and 120 - 46 - 55 = 19 are left for the last row. The plain
// line has no breaks: the chain id, a space and all 120 codes.
TEST(SequenceLines, OneHundredTwentyResiduesWrapAt55Codes) {
    const std::vector<std::string> names(120, "ALA");
    const SequenceLines lines = format_sequence("A", names);
    const std::vector<std::string> rows = split(lines.html, "<br>\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Chain A: " + std::string(46, 'A'));
    EXPECT_EQ(rows[1], std::string(55, 'A'));
    EXPECT_EQ(rows[2], std::string(19, 'A'));
    EXPECT_EQ(lines.plain, "A " + std::string(120, 'A'));
}

// Names without a one-letter code (water, a DNA base, an unknown name) are shown whole in
// parentheses and escaped in the HTML, and are skipped in the plain line. A chain with none left
// still gives its id and a space, as in "C ".
TEST(SequenceLines, OtherNamesShowInFullAndStayOutOfThePlainLine) {
    const SequenceLines lines = format_sequence("B", {"GLY", "HOH", "TRP", "DA", "<X>"});
    EXPECT_EQ(lines.html, "Chain B: G(HOH)W(DA)(&lt;X&gt;)");
    EXPECT_EQ(lines.plain, "B GW");
    EXPECT_EQ(format_sequence("C", {"HOH", "DA"}).plain, "C ");
}

// Authors and journal get a space after each period and comma that lacks one. Text that already
// has those spaces gets a second one, as in "J.  MOL.  BIOL.". With no volume and no last page
// only "p. 5" is written, and with no year no year is written. A journal containing "to be
// PUBLISHED" in any case, or an empty journal, becomes "To Be Published.".
TEST(Citation, Wording) {
    struct Case {
        const char *authors, *journal, *volume, *first, *last, *year;
        const char *authors_out, *journal_out;
    };
    const Case cases[] = {
        {"A.B.SMITH,C.D.JONES", "J.MOL.BIOL.", "12", "1", "9", "1990", "A.B. SMITH, C.D. JONES",
         "<i>J. MOL. BIOL.,</i>\n<b>12</b>, pp. 1-9, 1990."},
        {"A.B. SMITH, C.D. JONES", "J. MOL. BIOL.", "", "5", "", "", "A.B. SMITH, C.D. JONES",
         "<i>J.  MOL.  BIOL.,</i>\np. 5"},
        {"X.Y.", "to be PUBLISHED (in press)", "3", "4", "5", "1999", "X.Y.", "To Be Published."},
        {"", "", "3", "4", "5", "1999", "", "To Be Published."},
    };
    for (const Case& c : cases) {
        const EntryCitation citation =
            build_citation(c.authors, "T", c.journal, c.volume, c.first, c.last, c.year);
        EXPECT_EQ(citation.authors, c.authors_out);
        EXPECT_EQ(citation.journal, c.journal_out);
        EXPECT_EQ(citation.title, "T");
    }
}

// The trailing ", " is dropped and the last comma that remains becomes " and". So "a, b, c, "
// gives "a, b and c", a single item keeps no comma, and empty text stays empty.
TEST(Crystallization, LastCommaBecomesAnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"a, b, c, ", "a, b and c"}, {"a, b, ", "a and b"}, {"a, ", "a"}, {"", ""}};
    for (const auto& [in, out] : cases) {
        std::string text = in;
        replace_last_comma_with_and(text);
        EXPECT_EQ(text, out) << in;
    }
}

class PageTexts : public PageTest {};

// Field 1 numbers the sub-records. The expectations take the citation from set "2", the first
// whose title has text, so the "WRONG" authors of set 1 are passed over. For REF, field 4 is the
// journal, 6 the volume, 7 the first page, 8 the year and 9 the last page, which gives "pp. 10-12,
// 2001.".
TEST_F(PageTexts, CitationFromJournalSubRecords) {
    PageEntry e;
    e.Jrnl("TITL", {{1, "1"}, {4, ""}});
    e.Jrnl("TITL", {{1, "2"}, {4, "A <B> TITLE"}});
    e.Jrnl("AUTH", {{1, "1"}, {4, "WRONG"}});
    e.Jrnl("AUTH", {{1, "2"}, {4, "A.SMITH,B.JONES"}});
    e.Jrnl("REF", {{1, "2"}, {4, "NATURE"}, {6, "7"}, {7, "10"}, {8, "2001"}, {9, "12"}});
    const EntryCitation c = entry_citation(*e);
    EXPECT_EQ(c.authors, "A. SMITH, B. JONES");
    EXPECT_EQ(c.title, "A &lt;B&gt; TITLE");
    EXPECT_EQ(c.journal, "<i>NATURE,</i>\n<b>7</b>, pp. 10-12, 2001.");
}

// Set 1 has authors and a journal but no title text, so no set is chosen: the authors come out
// empty and the journal falls back to "To Be Published.".
TEST_F(PageTexts, TitlesWithoutTextGiveNoCitation) {
    PageEntry e;
    e.Jrnl("TITL", {{1, "1"}});
    e.Jrnl("AUTH", {{1, "1"}, {4, "A.SMITH"}});
    e.Jrnl("REF", {{1, "1"}, {4, "NATURE"}});
    const EntryCitation c = entry_citation(*e);
    EXPECT_EQ(c.authors, "");
    EXPECT_EQ(c.journal, "To Be Published.");
}

// Only authors whose citation_id is "primary" are kept, in table order. Each name is turned from
// "Smith, A.B." into "A.B. Smith". The "?" last page counts as absent, which yields the
// single-page form "p. 100".
TEST_F(PageTexts, CitationFromMmcifTables) {
    PageEntry e(kInputMmcif);
    e.Cif("loop_\n_citation.id\n_citation.title\n_citation.journal_abbrev\n_citation.journal_volume\n"
          "_citation.page_first\n_citation.page_last\n_citation.year\n"
          "primary 'Some title' 'J.Mol.Biol.' 42 100 ? 1998\n"
          "loop_\n_citation_author.citation_id\n_citation_author.name\n"
          "primary 'Smith, A.B.'\nother 'Other, X.'\nprimary 'Jones, C.'\n");
    const EntryCitation c = entry_citation(*e);
    EXPECT_EQ(c.authors, "A.B. Smith, C. Jones");
    EXPECT_EQ(c.title, "Some title");
    EXPECT_EQ(c.journal, "<i>J. Mol. Biol.,</i>\n<b>42</b>, p. 100, 1998.");
}

// In CRSOLU, field 3 chooses the solution: 1 is drop, 2 is reservoir and 3 is soaking. Names in
// capitals are rewritten, so MGCL2 becomes MgCl with a subscript 2 and SPERMINE becomes
// "spermine". Entries of one solution are joined with commas here.
TEST_F(PageTexts, CrystallizationFromRecordsListsWithCommas) {
    PageEntry e;
    e.Add("CRMETH", {{2, "VAPOR DIFFUSION"}});
    e.Add("CRSOLU", {{3, "1"}, {4, "MGCL2"}});
    e.Add("CRSOLU", {{3, "2"}, {4, "MPD"}});
    e.Add("CRSOLU", {{3, "1"}, {4, "SPERMINE"}});
    const auto c = entry_crystallization(*e);
    ASSERT_TRUE(c.has_value());
    // Only the "Method: " label is pinned down, not how the method text itself is cased.
    EXPECT_EQ(c->method.rfind("M", 0), 0u);
    EXPECT_NE(c->method.find("ethod: "), std::string::npos) << c->method;
    EXPECT_EQ(c->drop, "Drop: MgCl<SUB>2</SUB>, spermine");
    EXPECT_EQ(c->reservoir, "Reservoir: MPD");
    EXPECT_EQ(c->soaking, "");
}

// From mmCIF the names are joined with "and" rather than commas. sol_id 4 matches no solution and
// is dropped. With no _exptl_crystal_grow row the method is empty. The soaking name is escaped,
// not passed through as markup.
TEST_F(PageTexts, CrystallizationFromMmcifJoinsWithAnd) {
    PageEntry e(kInputMmcif);
    e.Cif("loop_\n_exptl_crystal_grow_comp.crystal_id\n_exptl_crystal_grow_comp.sol_id\n"
          "_exptl_crystal_grow_comp.name\n"
          "1 1 MgCl2\n1 1 spermine\n1 2 MPD\n1 4 dropped\n1 3 '<i>x</i>'\n");
    const auto c = entry_crystallization(*e);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->method, "");
    EXPECT_EQ(c->drop, "Drop: MgCl<SUB>2</SUB> and spermine");
    EXPECT_EQ(c->reservoir, "Reservoir: MPD");
    EXPECT_EQ(c->soaking, "Soaking solution: &lt;i&gt;x&lt;/i&gt;");
}

TEST_F(PageTexts, NoCrystallizationData) {
    PageEntry e;
    EXPECT_FALSE(entry_crystallization(*e).has_value());
}

// In RFACTR, field 7 is the working R value, 10 the observed one, 2 the reflections, 5 and 6 the
// low and high resolution, and 4 the sigma cutoff. The cases show that the working value wins over
// the observed one (0.19, not 0.2), that a high resolution alone still gives a sentence, that a
// low resolution without a high one gives nothing, and that a program alone gives only its clause.
TEST_F(PageTexts, RefinementSentenceFromRecords) {
    struct Case {
        const char *program, *r_working, *r_observed, *reflections, *low, *high, *sigma;
        const char* sentence;
    };
    const Case cases[] = {
        {"X-PLOR", "0.19", "0.2", "9254", "25.0", "1.7", "2.0",
         "The structure was refined using the X-PLOR program. The R value is 0.19 for 9254 "
         "reflections\n in the resolution range 25.0 to 1.7 &Aring; with Fobs > 2.0 sigma (Fobs)."},
        {"", "", "0.2", "", "", "1.7", "",
         "The R value is 0.2\nto a resolution of 1.7 &Aring;."},
        {"", "", "", "", "", "1.7", "", "to a resolution of 1.7 &Aring;."},
        {"", "", "", "", "25.0", "", "", ""},
        {"SHELXL", "", "", "", "", "", "", "The structure was refined using the SHELXL program. "},
    };
    for (const Case& c : cases) {
        PageEntry e;
        // REFMET is added only when a program is given, so the other cases have no such record at
        // all.
        if (*c.program != '\0') e.Add("REFMET", {{3, c.program}});
        e.Add("RFACTR", {{7, c.r_working}, {10, c.r_observed}, {2, c.reflections}, {5, c.low},
                         {6, c.high}, {4, c.sigma}});
        EXPECT_EQ(entry_refinement(*e), c.sentence);
        // Under method 4 the refinement text is empty whatever the records hold.
        e->SetMethod(4);
        EXPECT_EQ(entry_refinement(*e), "");
    }
}

// The mmCIF working R value is shown multiplied by 100 with three decimals, so 0.198 becomes
// 19.800. The "?" observed value is ignored.
TEST_F(PageTexts, RefinementFromMmcifScalesTheRValue) {
    PageEntry e(kInputMmcif);
    e.Cif("_refine.entry_id 1TST\n_refine.ls_R_factor_obs ?\n_refine.ls_R_factor_R_work 0.198\n"
          "_refine.ls_d_res_high 2.1\n_computing.entry_id 1TST\n_computing.structure_refinement REFMAC\n");
    EXPECT_EQ(entry_refinement(*e),
              "The structure was refined using the REFMAC program. The R value is 19.800\n"
              "to a resolution of 2.1 &Aring;.");
}

class EntryPage : public PageTest {
  protected:
    // A crystal entry with every section.
    static void fill(PageEntry& e) {
        // The compound is a script tag, so every page built from `fill` also checks escaping of
        // the compound name.
        e.Add("COMPND", {{2, "<script>alert(1)</script>"}});
        // STRUCT "B" together with HEADER "DNA" makes the "B-DNA" line under Features.
        e.Add("STRUCT", {{1, "B"}});
        e.Add("HEADER", {{1, "DNA"}});
        e.Add("PDBFIL", {{1, "9XYZ"}});
        e.Add("CRMETH", {{2, "BATCH"}});
        e.Add("RFACTR", {{7, "0.2"}});
        e->crystal = std::make_unique<CrystalInfo>();
        e->crystal->space_group = "P 41 21 2";
        e->crystal->a = e->crystal->b = 41.98;
        e->crystal->c = 88.92;
        e->crystal->alpha = e->crystal->beta = e->crystal->gamma = 90;
        Sequence* s = e->AddSequence();
        s->chain_id = "A";
        // HOH has no one-letter code, so this chain is shown as "MD(HOH)".
        for (const char* name : {"MET", "ASP", "HOH"}) s->Append(name);
    }
    static std::string page(PageEntry& e, int letter_kind) {
        // The page is written under a relative name, so it is read back while `dir` is still in
        // scope.
        ScopedWorkDir dir("page");
        WriteEntryPage(*e, "out", letter_kind);
        return read("out.html");
    }
};

// Each part is searched from where the previous one was found, so a section out of order fails the
// test. The title shows the identifier in lower case and the heading in upper case. The space
// group "P 41 21 2" is shown with its screw digits as subscripts.
TEST_F(EntryPage, CrystalEntryHasEverySectionInOrder) {
    PageEntry e;
    fill(e);
    const std::string html = page(e, 0);
    const char* in_order[] = {
        "<title> VORN Tessary Entry for Structure 1tst </title>",
        "<h1> VORN ID: 1TST    PDB ID: 9XYZ </h1>",
        "<h2> Features </h2>\n<p>\nB-DNA<p>\n",
        "<h2> Compound name </h2>\n&lt;script&gt;alert(1)&lt;/script&gt;\n<p>\n",
        "<h2> Sequence in asymmetric unit </h2>\n<ul>\n<li>  Chain A: MD(HOH)\n</ul>\n",
        "<h2> Citation </h2>\nTo Be Published.<p>\n",
        "<h2> Space group </h2>\n\nP4<SUB>1</SUB>2<SUB>1</SUB>2\n<p>\n",
        "<h2> Cell constants </h2>\n<pre>\n<pre>\n     A =   41.98      B =   41.98      C =   88.92 "
        "(&Aring;ngstroms)\n alpha =   90.00   beta =   90.00  gamma =   90.00 (degrees)\n</pre>\n</pre>\n<p>\n",
        "<h2> Crystallization conditions </h2>\n<ul>\n<li>  ",
        "</ul>\n\n<h2> Refinement </h2>\n\nThe R value is 0.2.<p>\n<p>\n</BODY>\n</HTML>\n"};
    size_t at = 0;
    for (const char* part : in_order) {
        const size_t found = html.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\nin\n" << html;
        at = found;
    }
    // Beyond the escaped compound name, the raw tag must not appear anywhere on the page.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
}

// Letter kinds 1 and 2 leave out Features and Compound name but keep the crystal sections.
TEST_F(EntryPage, LetterKindsDropFeaturesAndCompound) {
    for (int kind : {1, 2}) {
        PageEntry e;
        fill(e);
        const std::string html = page(e, kind);
        EXPECT_EQ(html.find("Features"), std::string::npos);
        EXPECT_EQ(html.find("Compound name"), std::string::npos);
        EXPECT_NE(html.find("Space group"), std::string::npos);
    }
}

// Methods 4 and 8 both retitle the sequence section to "Sequence" and drop the space group, cell
// and crystallization sections. Only method 8 keeps Refinement.
TEST_F(EntryPage, NmrAndModelEntriesLoseTheCrystalSections) {
    struct Case {
        int method;
        bool refinement;
    };
    for (const Case c : {Case{4, false}, Case{8, true}}) {
        PageEntry e;
        fill(e);
        e->SetMethod(c.method);
        const std::string html = page(e, 0);
        EXPECT_NE(html.find("<h2> Sequence </h2>"), std::string::npos);
        EXPECT_EQ(html.find("Space group"), std::string::npos);
        EXPECT_EQ(html.find("Cell constants"), std::string::npos);
        EXPECT_EQ(html.find("Crystallization"), std::string::npos);
        EXPECT_EQ(html.find("<h2> Refinement </h2>") != std::string::npos, c.refinement) << c.method;
    }
}

// A cell marked as placeholder counts as no cell: neither the space group nor the cell constants
// are shown.
TEST_F(EntryPage, PlaceholderCellGivesNoCrystalSections) {
    PageEntry e;
    fill(e);
    e->crystal->placeholder = 1;
    const std::string html = page(e, 0);
    EXPECT_EQ(html.find("Space group"), std::string::npos);
    EXPECT_EQ(html.find("Cell constants"), std::string::npos);
}

// With no PDBFIL record the heading has no PDB part. The citation section is written even without
// any journal data.
TEST_F(EntryPage, EmptyEntryGetsHeadingAndCitationOnly) {
    PageEntry e;
    const std::string html = page(e, 0);
    EXPECT_NE(html.find("<h1> VORN ID: 1TST </h1>"), std::string::npos);
    EXPECT_NE(html.find("<h2> Citation </h2>\nTo Be Published."), std::string::npos);
    EXPECT_EQ(html.find("<h2> Sequence"), std::string::npos);
}

// Only chains with one-letter codes reach the file, and codes for water are left out. Chain B (all
// DNA) writes no line. Chain C becomes "WKA" once HOH is skipped. Chain D keeps only two codes and
// writes no line, while three are enough.
TEST_F(EntryPage, SequenceFileHoldsOneLinePerAminoAcidChain) {
    ScopedWorkDir dir("page");
    PageEntry e;
    for (const auto& [chain, names] : std::vector<std::pair<const char*, std::vector<const char*>>>{
             {"A", {"MET", "GLY", "SER"}}, {"B", {"DA", "DT", "DG"}}, {"C", {"TRP", "HOH", "LYS", "ALA"}},
             {"D", {"MET", "HOH", "GLY"}}}) {
        Sequence* s = e->AddSequence();
        s->chain_id = chain;
        for (const char* name : names) s->Append(name);
    }
    GatherEntryPageData(*e, "1TST", "");
    // "D MG" is too short to count.
    EXPECT_EQ(read("SEQUENCE.DAT"), "A MGS\nC WKA\n");
}

// Without sequences the file is left untouched rather than emptied or removed.
TEST_F(EntryPage, SequenceFileStaysWithoutSequences) {
    ScopedWorkDir dir("page");
    { std::ofstream("SEQUENCE.DAT") << "older\n"; }
    PageEntry e;
    GatherEntryPageData(*e, "1TST", "");
    EXPECT_EQ(read("SEQUENCE.DAT"), "older\n");
}

TEST_F(EntryPage, UnformattableCompoundLeavesTheRestOfThePage) {
    PageEntry e;
    fill(e);
    // An empty MODIFB record is added, as in the "compound modifier" case below.
    e.Add("MODIFB", {});
    // A compound record read first wins; replace it by one that cannot be formatted.
    record_set_field(e->Records(get_token_index("COMPND"))->First(), "5'-D(*CP5'-(BR)U)-3'", 2);
    const std::string html = page(e, 0);
    EXPECT_EQ(html.find("Compound name"), std::string::npos);
    EXPECT_NE(html.find("Space group"), std::string::npos);
}

// Input text with "<", ">", "&" and quotes, put into one field of the
// entry at a time: the page shows it escaped in that field's place, and
// nowhere raw. Quotes are plain text outside attributes and stay.
const char kMarkup[] = "1<2>&3\"4'";
// Only "<", ">" and "&" become entities. The quotes stay, matching html_escape above.
const char kEscaped[] = "1&lt;2&gt;&amp;3\"4'";

// The first record of a kind gets the text in a field; a record is added
// when there is none.
void set_field(PageEntry& e, const char* kind, int field, const std::string& text) {
    // Records already placed by `fill` (COMPND, STRUCT, PDBFIL, CRMETH, RFACTR) are overwritten in
    // place rather than duplicated.
    RecordList* list = e->Records(get_token_index(kind));
    TextRecord* record = list->First() != nullptr ? list->First() : e.Add(kind, {});
    record_set_field(record, text.c_str(), field);
}

// A primary citation whose fields are plain but the one given.
void citation_with(PageEntry& e, int jrnl_field, const char* which, const std::string& text) {
    // Yields `text` only for the one sub-record and field being tested, and the plain value
    // everywhere else.
    auto value = [&](const char* name, int field, const char* plain) {
        return std::string(name) == which && field == jrnl_field ? text : std::string(plain);
    };
    // Every sub-record carries set number 1, so together they form one titled citation. Each
    // c_str() temporary lives until the Jrnl call returns.
    e.Jrnl("TITL", {{1, "1"}, {4, value("TITL", 4, "TITLE").c_str()}});
    e.Jrnl("AUTH", {{1, "1"}, {4, value("AUTH", 4, "A.SMITH").c_str()}});
    e.Jrnl("REF", {{1, "1"},
                   {4, value("REF", 4, "NATURE").c_str()},
                   {6, value("REF", 6, "7").c_str()},
                   {7, value("REF", 7, "10").c_str()},
                   {8, value("REF", 8, "2001").c_str()},
                   {9, value("REF", 9, "12").c_str()}});
}

// tidy's report on a page; empty when it finds no error.
std::string tidy_errors(const std::string& html) {
    // tidy exits with 0 when it finds nothing and 1 for warnings only. A status below 2 with no
    // "Error:" line in the report is taken as no error.
    ScopedWorkDir dir("tidy");
    { std::ofstream("page.html") << html; }
    int status = -1;
    run_csh_command({"tidy", "-q", "-e", "page.html"}, ChildOutput{"tidy.txt", true}, &status);
    const std::string report = read("tidy.txt");
    return status < 2 && report.find("Error:") == std::string::npos ? std::string() : report;
}

// Each case starts from a full `fill` entry and changes one field. The escaped text must then
// appear at that field's place, the raw fragments "<2>" and "&3" must appear nowhere, and tidy
// must report no error. Escaped text contains "&lt;2&gt;" and "&amp;3", neither of which matches
// the raw fragments.
TEST_F(EntryPage, EveryTextFieldIsEscapedInItsPlace) {
    const std::string m = kMarkup, x = kEscaped;
    const struct Case {
        const char* field;
        std::function<void(PageEntry&)> set;
        std::string shown;
    } cases[] = {
        {"identifier (title)", [&](PageEntry& e) { e->SetEntryId(m.c_str()); },
         "<title> VORN Tessary Entry for Structure " + x + " </title>"},
        {"identifier (heading)", [&](PageEntry& e) { e->SetEntryId(m.c_str()); },
         "<h1> VORN ID: " + x + "    PDB ID: 9XYZ </h1>"},
        {"PDB identifier", [&](PageEntry& e) { set_field(e, "PDBFIL", 1, m); }, "<h1> VORN ID: 1TST    PDB ID: " + x + " </h1>"},
        {"conformation", [&](PageEntry& e) { set_field(e, "STRUCT", 1, "B" + m); },
         "<h2> Features </h2>\n<p>\nB" + x + "-DNA"},
        {"strand", [&](PageEntry& e) { set_field(e, "STRUCT", 2, m); }, "B-DNA " + x},
        {"special feature", [&](PageEntry& e) { set_field(e, "STRKEY", 2, m); }, "B-DNA, " + x},
        {"compound", [&](PageEntry& e) { set_field(e, "COMPND", 2, m); }, "<h2> Compound name </h2>\n" + x + "\n<p>\n"},
        {"compound modifier",
         [&](PageEntry& e) {
             // A compound in modified-base notation whose parenthesised base is the markup.
             // Together with MODIFB it yields the "Modifier:  + = ..." line.
             set_field(e, "COMPND", 2, "5'-D(*CP*(1<2>&3)GP)-3'");
             e.Add("MODIFB", {});
         },
         "<br>\nModifier:  + = 1&lt;2&gt;&amp;3\n"},
        {"sequence chain", [&](PageEntry& e) { e->seqres.front()->chain_id = m; }, "<li>  Chain " + x + ": MD(HOH)\n"},
        {"sequence residue", [&](PageEntry& e) { e->seqres.front()->Append(m.c_str()); }, "Chain A: MD(HOH)(" + x + ")\n"},
        {"citation title", [&](PageEntry& e) { citation_with(e, 4, "TITL", m); }, "A. SMITH<br>" + x + "<br><i>NATURE,</i>"},
        {"citation authors", [&](PageEntry& e) { citation_with(e, 4, "AUTH", m); }, "<h2> Citation </h2>\n" + x + "<br>"},
        {"journal", [&](PageEntry& e) { citation_with(e, 4, "REF", m); }, "<i>" + x + ",</i>"},
        {"volume", [&](PageEntry& e) { citation_with(e, 6, "REF", m); }, "<b>" + x + "</b>, pp. 10-12"},
        {"first page", [&](PageEntry& e) { citation_with(e, 7, "REF", m); }, "pp. " + x + "-12, 2001."},
        {"last page", [&](PageEntry& e) { citation_with(e, 9, "REF", m); }, "pp. 10-" + x + ", 2001."},
        {"year", [&](PageEntry& e) { citation_with(e, 8, "REF", m); }, "pp. 10-12, " + x + ".<p>"},
        {"space group", [&](PageEntry& e) { e->crystal->space_group = m; }, "<h2> Space group </h2>\n\n" + x + "\n<p>"},
        {"crystallization method", [&](PageEntry& e) { set_field(e, "CRMETH", 2, m); }, "<li>  Method: " + x + "\n"},
        {"drop", [&](PageEntry& e) { e.Add("CRSOLU", {{3, "1"}, {4, m.c_str()}}); }, "<li>  Drop: " + x + "\n"},
        {"reservoir", [&](PageEntry& e) { e.Add("CRSOLU", {{3, "2"}, {4, m.c_str()}}); }, "<li>  Reservoir: " + x + "\n"},
        {"soaking solution", [&](PageEntry& e) { e.Add("CRSOLU", {{3, "3"}, {4, m.c_str()}}); },
         "<li>  Soaking solution: " + x + "\n"},
        {"refinement program", [&](PageEntry& e) { set_field(e, "REFMET", 3, m); },
         "refined using the " + x + " program. "},
        {"R value", [&](PageEntry& e) { set_field(e, "RFACTR", 7, m); }, "The R value is " + x},
        {"reflections", [&](PageEntry& e) { set_field(e, "RFACTR", 2, m); }, " for " + x + " reflections"},
        {"low resolution", [&](PageEntry& e) { set_field(e, "RFACTR", 5, m), set_field(e, "RFACTR", 6, "1.7"); },
         "resolution range " + x + " to 1.7 &Aring;"},
        {"high resolution", [&](PageEntry& e) { set_field(e, "RFACTR", 6, m); }, "to a resolution of " + x + " &Aring;"},
        {"sigma cutoff", [&](PageEntry& e) { set_field(e, "RFACTR", 4, m); }, "with Fobs > " + x + " sigma (Fobs)"},
    };
    for (const Case& c : cases) {
        PageEntry e;
        fill(e);
        c.set(e);
        const std::string html = page(e, 0);
        EXPECT_NE(html.find(c.shown), std::string::npos) << c.field << ": no\n" << c.shown << "\nin\n" << html;
        // "<2>" and "&3" can only appear if some text went out unescaped.
        EXPECT_EQ(html.find("<2>"), std::string::npos) << c.field << ": raw text in\n" << html;
        EXPECT_EQ(html.find("&3"), std::string::npos) << c.field << ": raw text in\n" << html;
        EXPECT_EQ(tidy_errors(html), "") << c.field;
    }
}

// The same from mmCIF tables (text without the single quote, which the
// CIF value is quoted with).
TEST_F(EntryPage, EveryMmcifTextFieldIsEscapedInItsPlace) {
    const std::string m = "1<2>&3\"4", x = "1&lt;2&gt;&amp;3\"4";
    // The value is wrapped in single quotes, so the CIF reader takes it as one value despite its
    // spaces and signs.
    const std::string q = "'" + m + "'";
    const struct Case {
        const char* field;
        std::string cif;
        std::string shown;
    } cases[] = {
        {"citation title", "_citation.id primary\n_citation.title " + q + "\n", "\n" + x + "<br>"},
        {"citation author", "_citation.id primary\n_citation.title T\nloop_\n_citation_author.citation_id\n"
                            "_citation_author.name\nprimary " + q + "\n",
         "<h2> Citation </h2>\n" + x + "<br>"},
        {"journal", "_citation.id primary\n_citation.journal_abbrev " + q + "\n", "<i>" + x + ",</i>"},
        {"volume", "_citation.id primary\n_citation.journal_abbrev J\n_citation.journal_volume " + q + "\n",
         "<b>" + x + "</b>, "},
        {"first page", "_citation.id primary\n_citation.journal_abbrev J\n_citation.page_first " + q + "\n",
         "p. " + x},
        {"last page", "_citation.id primary\n_citation.journal_abbrev J\n_citation.page_first 1\n_citation.page_last " + q + "\n",
         "pp. 1-" + x},
        {"year", "_citation.id primary\n_citation.journal_abbrev J\n_citation.year " + q + "\n", ", " + x + "."},
        {"crystallization method", "_exptl_crystal_grow.crystal_id 1\n_exptl_crystal_grow.method " + q + "\n",
         "<li>  Method: " + x + "\n"},
        {"drop", "loop_\n_exptl_crystal_grow_comp.sol_id\n_exptl_crystal_grow_comp.name\n1 " + q + "\n",
         "<li>  Drop: " + x + "\n"},
        {"refinement program", "_computing.entry_id 1TST\n_computing.structure_refinement " + q + "\n",
         "refined using the " + x + " program. "},
        {"reflections", "_refine.entry_id 1TST\n_refine.ls_number_reflns_obs " + q + "\n", " for " + x + " reflections"},
        {"resolution", "_refine.entry_id 1TST\n_refine.ls_d_res_low " + q + "\n_refine.ls_d_res_high 1.7\n",
         "resolution range " + x + " to 1.7 &Aring;"},
        {"sigma cutoff", "_refine.entry_id 1TST\n_refine.zeb_ls_sigma_F " + q + "\n", "with Fobs > " + x + " sigma (Fobs)"},
        {"conformation", "_zeb_na_struct_keywds.entry_id 1TST\n_zeb_na_struct_keywds.conformation_type 'B" + m + "'\n",
         "<p>\nB" + x + "-"},
        {"strand", "_zeb_na_struct_keywds.entry_id 1TST\n_zeb_na_struct_keywds.strand_description " + q + "\n",
         "<p>\n " + x},
        {"special feature", "_zeb_na_struct_keywds.entry_id 1TST\n_zeb_na_struct_keywds.special_feature " + q + "\n",
         ", " + x},
    };
    for (const Case& c : cases) {
        PageEntry e(kInputMmcif);
        e.Cif(c.cif);
        // Each mmCIF entry gets a minimal cell, as `fill` does, so it carries crystal data like
        // the record-based pages.
        e->crystal = std::make_unique<CrystalInfo>();
        e->crystal->space_group = "P 1";
        e->crystal->a = e->crystal->b = e->crystal->c = 40;
        e->crystal->alpha = e->crystal->beta = e->crystal->gamma = 90;
        const std::string html = page(e, 0);
        EXPECT_NE(html.find(c.shown), std::string::npos) << c.field << ": no\n" << c.shown << "\nin\n" << html;
        EXPECT_EQ(html.find("<2>"), std::string::npos) << c.field << ": raw text in\n" << html;
        EXPECT_EQ(html.find("&3"), std::string::npos) << c.field << ": raw text in\n" << html;
    }
}

// Checks the full page from `fill` on its own. A tidy exit status of 2 or more, or any "Error:"
// line, fails it.
TEST_F(EntryPage, TidyFindsNoErrors) {
    ScopedWorkDir dir("page");
    PageEntry e;
    fill(e);
    WriteEntryPage(*e, "out", 0);
    int status = -1;
    run_csh_command({"tidy", "-q", "-e", "out.html"}, ChildOutput{"tidy.txt", true}, &status);
    const std::string report = read("tidy.txt");
    EXPECT_EQ(report.find("Error:"), std::string::npos) << report;
    EXPECT_LT(status, 2) << report;
}

}  // namespace
