// The plot steps of the output stage: "<base>.ps" with its pages in order,
// or with -s one file per plot, for a DNA entry whose geometry records hold
// 1LCD's values (measured with gemmi); and whole runs of the program on a
// DNA and a protein entry. Every PostScript file goes through Ghostscript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "refdata/DataRoot.h"
#include "validation/OutputStage.h"

namespace {

class PlotOutput : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        if (!vt::filter_library_loaded()) GTEST_SKIP() << "no data root";
        if (!gt::ghostscript_available()) GTEST_SKIP() << "no Ghostscript";
        saved_root_ = data_root;
        data_root = vt::kDataRoot;
    }
    void TearDown() override {
        data_root = saved_root_;
        vt::ScratchDir::TearDown();
    }

    // A DNA entry (two chains of kind 1) whose geometry is already filed.
    static std::unique_ptr<ValidationEntry> dna_entry(const char* id) {
        vt::EntryBuilder b;
        b.Nucleic("B", {{"DA", 1}, {"DT", 2}}).Nucleic("C", {{"DC", 1}, {"DG", 2}});
        auto e = b.Build();
        e->SetEntryId(id);
        for (int c = 0; c < e->models[0]->OrderedChainCount(); ++c) {
            Chain& chain = *e->models[0]->ChainAtOrder(c);
            if (chain.type == kind_ATOMN) chain.nucleic_kind = 1;
        }
        e->geometry_done = 1;
        EXPECT_TRUE(gt::load_1lcd_geometry(*e));
        return e;
    }

    static RunOptions options(bool separate) {
        RunOptions o;
        o.data_root = vt::kDataRoot;
        o.separate_files = separate;
        return o;
    }

    // Ghostscript over every ".ps" of the working directory; their names.
    static std::vector<std::string> check_all_ps(const std::string& context) {
        std::vector<std::string> names;
        for (const std::string& name : entries()) {
            if (!name.ends_with(".ps")) continue;
            names.push_back(name);
            const auto r = gt::ghostscript(name);
            EXPECT_TRUE(r.Accepted()) << context << " " << name << ": " << r.output;
        }
        keep(names);
        return names;
    }

    // With VALIDATION_KEEP_PLOTS set, the files are copied there to be
    // looked at.
    static void keep(const std::vector<std::string>& names) {
        const char* keep_dir = std::getenv("VALIDATION_KEEP_PLOTS");
        if (keep_dir == nullptr) return;
        for (const std::string& name : names)
            vt::fs::copy_file(name, vt::fs::path(keep_dir) / name,
                              vt::fs::copy_options::overwrite_existing);
    }

    std::string saved_root_;
};

TEST_F(PlotOutput, OneDocumentWithItsPagesInOrder) {
    auto e = dna_entry("1LCD");
    std::string base;
    WriteOutputs(*e, base, options(false));
    EXPECT_EQ(base, "1LCD");
    const std::vector<std::string> files = check_all_ps("one document");
    EXPECT_EQ(files, std::vector<std::string>{"1LCD.ps"});
    const std::string text = vt::read_file("1LCD.ps");
    const char* const titles[] = {
        "(Scattergrams of Selected Torsion Angles)",
        "(Torsion Wheel for Structure 1LCD Overlayed Over Standard Ranges.)",
        "(Sugar and Phosphate Bond Lengths)", "(Sugar and Phosphate Bond Angles)",
        "(Adenine Bond Lengths)", "(Adenine Bond Angles)", "(Cytosine Bond Lengths)",
        "(Cytosine Bond Angles)", "(Guanine Bond Lengths)", "(Guanine Bond Angles)",
        "(Thymine Bond Lengths)", "(Thymine Bond Angles)",
    };
    size_t previous = 0;
    int page = 0;
    for (const char* title : titles) {
        const size_t at = text.find(title);
        ASSERT_NE(at, std::string::npos) << title;
        EXPECT_GT(at, previous) << title;
        // Each plot starts on a page of its own.
        const size_t page_line = text.rfind("%%Page: ", at);
        const int number = std::atoi(text.c_str() + page_line + 8);
        EXPECT_GT(number, page) << title;
        page = number;
        previous = at;
    }
    EXPECT_EQ(text.find("(Uracil"), std::string::npos);
    EXPECT_EQ(text.find("(Base Morphology Parameters)"), std::string::npos);  // no base pairs
}

TEST_F(PlotOutput, SameInputGivesTheSameBytes) {
    std::string first_text;
    for (int run = 0; run < 2; ++run) {
        auto e = dna_entry("1LCD");
        std::string base = "again";
        WriteOutputs(*e, base, options(false));
        const std::string text = vt::read_file("again.ps");
        if (run == 0) first_text = text;
        else EXPECT_TRUE(text == first_text);
    }
    EXPECT_GT(first_text.size(), 100000u);
}

TEST_F(PlotOutput, SeparateFilesOnePerPlot) {
    auto e = dna_entry("1LCD");
    std::string base = "out";
    WriteOutputs(*e, base, options(true));
    const std::vector<std::string> files = check_all_ps("-s");
    const std::vector<std::string> expected = {
        "out-angle-A.ps", "out-angle-C.ps", "out-angle-G.ps", "out-angle-T.ps", "out-angle.ps",
        "out-asym.ps",  // the picture of the structure, also a file of its own
        "out-bond-A.ps",  "out-bond-C.ps",  "out-bond-G.ps",  "out-bond-T.ps",  "out-bond.ps",
        "out-tor-ring.ps", "out-tor-scatt.ps", "out.ps",
    };
    EXPECT_EQ(files, expected);
    // The shared document keeps only its first, empty page.
    EXPECT_EQ(gt::count_of(vt::read_file("out.ps"), "%%Page: 1 1"), 2);
    EXPECT_EQ(vt::read_file("out.ps").find("%%Page: 2 2"), std::string::npos);
    EXPECT_NE(vt::read_file("out-tor-ring.ps").find("(\\(a\\) A-DNA"), std::string::npos);
}

TEST_F(PlotOutput, IdentifierWithParenthesesAndBackslash) {
    auto e = dna_entry("1(A)\\) pop 1 0 div (");
    std::string base = "hostile";
    WriteOutputs(*e, base, options(false));
    EXPECT_EQ(check_all_ps("hostile identifier").size(), 1u);
    const std::string text = vt::read_file("hostile.ps");
    EXPECT_NE(text.find("(1\\(A\\)\\\\\\) pop 1 0 div \\() dup"), std::string::npos);
}

// Whole runs: a DNA entry and a protein entry, with and without -s.
class PlotRun : public vt::ScratchDir {};

TEST_F(PlotRun, EveryPostScriptFileOfRealEntriesIsAccepted) {
    if (!gt::ghostscript_available()) GTEST_SKIP() << "no Ghostscript";
    for (const char* entry : {"1LCD", "1A8O"}) {
        for (bool separate : {false, true}) {
            const std::string input = (dir_ / (std::string(entry) + ".pdb.gz")).string();
            vt::fs::copy_file(vt::kTestData + "/entries/" + entry + ".pdb.gz", input,
                              vt::fs::copy_options::overwrite_existing);
            std::vector<std::string> args = {"-path", vt::kDataRoot, "-f", input};
            if (separate) args.push_back("-s");
            const Run r = run(args);
            EXPECT_EQ(r.status, 0) << entry << r.out;
            int documents = 0;
            for (const std::string& name : entries()) {
                if (!name.ends_with(".ps")) continue;
                ++documents;
                const auto gs = gt::ghostscript(name);
                EXPECT_TRUE(gs.Accepted()) << entry << " " << name << ": " << gs.output;
                vt::fs::remove(name);
            }
            EXPECT_GE(documents, 1) << entry;
        }
    }
}

}  // namespace
