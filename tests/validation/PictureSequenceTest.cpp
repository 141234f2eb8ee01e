// Which pictures an entry gets and how they are linked: the asymmetric
// unit, the biological units (identity rows only, a copy, several units),
// the crystal packing, the NMR ensemble, the theoretical model, the entry
// page without and with -s, and the colours of a 16-model ensemble.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "core/ErrorLog.h"
#include "core/ShellCommand.h"
#include "graphics/ColorTable.h"
#include "graphics/MolecularPictures.h"
#include "graphics/PSPlot.h"
#include "model/ValidationEntry.h"
#include "refdata/DataRoot.h"

namespace {

// Method codes handed to SetMethod: nmr_entry uses kNmr and the theoretical-model case uses
// kTheoretical. crystal_entry's method 2 is the only one in these cases whose packing picture
// depends on the space group.
constexpr int kNmr = 4;
constexpr int kTheoretical = 8;

// Builds one REMARK 350 style row that keeps the chain's label id as both old and new id. A code
// of "1_555" marks an identity row, which the chain loop in the first test turns into the chain's
// unit number. The caller owns the row.
std::unique_ptr<BiolGenRecord> unit_row(int unit, const char* chain, const char* code,
                                        const char* new_auth = "A") {
    auto row = std::make_unique<BiolGenRecord>();
    row->unit_number = unit;
    row->old_chain_id = chain;
    row->new_chain_id = chain;
    row->new_auth_chain_id = new_auth;
    row->symmetry_code = code;
    return row;
}

// Three chains of five residues.
std::unique_ptr<ValidationEntry> crystal_entry(const char* space_group) {
    // The builder gives one model holding protein chains A and B. The space group decides the
    // packing picture: "P 1" gives none, "P 21 21 21" gives one.
    vt::EntryBuilder builder;
    builder.Model(1)
        .Protein("A", {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LEU", 4}, {"VAL", 5}})
        .Protein("B", {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LEU", 4}, {"VAL", 5}})
        .Crystal(space_group, 4);
    auto entry = builder.Build();
    entry->SetMethod(2);
    return entry;
}

// `models` models of one protein and one nucleic-acid chain.
std::unique_ptr<ValidationEntry> nmr_entry(int models) {
    // Every model repeats the same two chains, so a model count above one is the only thing that
    // makes an ensemble. The "P 1" cell gives no packing picture.
    vt::EntryBuilder builder;
    for (int m = 1; m <= models; ++m) {
        builder.Model(m)
            .Nucleic("B", {{"C", 1}, {"G", 2}, {"A", 3}, {"T", 4}})
            .Protein("A", {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LEU", 4}});
    }
    builder.Crystal("P 1", 1);
    auto entry = builder.Build();
    entry->SetMethod(kNmr);
    return entry;
}

class PictureSequence : public vt::ScratchDir {
  protected:
    // The global data_root is swapped for the test data and restored in TearDown. The error log is
    // opened because the unit count step writes its warning there.
    void SetUp() override {
        vt::ScratchDir::SetUp();
        ASSERT_TRUE(vt::filter_library_loaded());
        saved_root_ = data_root;
        data_root = vt::kDataRoot;
        open_error_log("validation", "validation.err");
    }
    void TearDown() override {
        close_error_log();
        data_root = saved_root_;
        vt::ScratchDir::TearDown();
    }

    // Both picture steps as the output stage runs them; the document's text.
    std::string draw(ValidationEntry& entry, int separate_files = 0) {
        {
            FILE* entry_page = std::fopen("1TST.html", "a");
            EXPECT_NE(entry_page, nullptr);
            PSPlot document;
            EXPECT_TRUE(document.Open("1TST.ps", 1));
            // Structure views run before packing views, which puts the asymmetric unit and
            // biological unit pages ahead of the packing page.
            WriteStructureViews(entry, document, "1TST", entry.entry_id, separate_files, entry_page);
            WritePackingViews(entry, document, "1TST", entry.entry_id, separate_files, entry_page);
            document.Close();
            if (entry_page != nullptr) std::fclose(entry_page);
        }
        return vt::read_file("1TST.ps");
    }
    // Only names longer than ".wrl" itself count, so a bare ".wrl" is not taken for a world.
    static std::set<std::string> worlds() {
        std::set<std::string> names;
        for (const std::string& name : entries()) {
            if (name.size() > 4 && name.substr(name.size() - 4) == ".wrl") names.insert(name);
        }
        return names;
    }
    static bool holds(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    std::string saved_root_;
};

TEST_F(PictureSequence, BiologicalUnitsGetTheirPicturesOnlyWhenTheyDifferFromTheAsymmetricUnit) {
    struct Case {
        const char* what;
        // A function pointer rather than a vector, because rows of unique_ptr cannot be copied out
        // of the const case table. Each case therefore builds fresh rows when it runs. Captureless
        // lambdas convert to this pointer type.
        std::vector<std::unique_ptr<BiolGenRecord>> (*rows)();
        std::set<std::string> worlds;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"identity rows of one unit",
         [] {
             std::vector<std::unique_ptr<BiolGenRecord>> r;
             r.push_back(unit_row(1, "A", "1_555"));
             r.push_back(unit_row(1, "B", "1_555", "B"));
             // A null row must be skipped, both by the loop below and by the drawing code.
             r.push_back(nullptr);  // an empty slot at the end
             return r;
         },
         {"1TST-asym.wrl", "1TST-packing.wrl"},
         {"(View of the Asymmetric Unit for Structure 1TST)", "(Crystal Packing of Structure 1TST)"}},
        {"one copy under 2_555",
         [] {
             std::vector<std::unique_ptr<BiolGenRecord>> r;
             r.push_back(unit_row(1, "A", "1_555"));
             // Chain A copied under 2_555 as C makes a unit that differs from the asymmetric unit.
             // With a single unit, its title carries no number.
             r.push_back(unit_row(1, "A", "2_555", "C"));
             return r;
         },
         {"1TST-asym.wrl", "1TST-biol-1.wrl", "1TST-packing.wrl"},
         {"(View of the Asymmetric Unit for Structure 1TST)",
          "(View of the Biological Unit for Structure 1TST)", "(Crystal Packing of Structure 1TST)"}},
        {"units 1 and 2 of identity rows",
         [] {
             std::vector<std::unique_ptr<BiolGenRecord>> r;
             r.push_back(unit_row(1, "A", "1_555"));
             r.push_back(unit_row(2, "B", "1_555", "B"));
             return r;
         },
         {"1TST-asym.wrl", "1TST-biol-1.wrl", "1TST-biol-2.wrl", "1TST-packing.wrl"},
         {"(View of the Asymmetric Unit for Structure 1TST)",
          "(View of the Biological Unit 1 for Structure 1TST)",
          "(View of the Biological Unit 2 for Structure 1TST)", "(Crystal Packing of Structure 1TST)"}},
        // Units 2 to 299 hold no chain: they get no picture.
        {"units 1 and 300 of identity rows",
         [] {
             std::vector<std::unique_ptr<BiolGenRecord>> r;
             // Unit 300 comes first in the rows, yet the titles expect unit 1 before unit 300, so
             // units are drawn in ascending order whatever order the rows are in.
             r.push_back(unit_row(300, "A", "1_555"));
             r.push_back(unit_row(1, "B", "1_555", "B"));
             return r;
         },
         {"1TST-asym.wrl", "1TST-biol-1.wrl", "1TST-biol-300.wrl", "1TST-packing.wrl"},
         {"(View of the Asymmetric Unit for Structure 1TST)",
          "(View of the Biological Unit 1 for Structure 1TST)",
          "(View of the Biological Unit 300 for Structure 1TST)", "(Crystal Packing of Structure 1TST)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries()) vt::fs::remove(name);
        auto entry = crystal_entry("P 21 21 21");
        // The rows name chains by their label ids; the second unit's chain
        // carries its unit number as the renaming step leaves it.
        entry->biol_gen = c.rows();
        // Every chain starts in unit 1; an identity row naming the chain's label id moves it to
        // that row's unit. In the last case A goes to 300 and B stays in 1.
        for (int i = 0; i < entry->models[0]->OrderedChainCount(); ++i) {
            Chain& chain = *entry->models[0]->ChainAtOrder(i);
            chain.copy_group = 1;
            for (const auto& row : entry->biol_gen) {
                if (row && row->symmetry_code == "1_555" && row->old_chain_id == chain.label_asym_id)
                    chain.copy_group = row->unit_number;
            }
        }
        const std::string document = draw(*entry);
        EXPECT_EQ(worlds(), c.worlds);
        // The pages follow one another in this order.
        size_t at = 0;
        for (const std::string& title : c.titles) {
            const size_t found = document.find(title, at);
            EXPECT_NE(found, std::string::npos) << title;
            if (found != std::string::npos) at = found;
        }
        // When only the asymmetric unit and packing worlds exist, no biological unit page may
        // appear.
        EXPECT_FALSE(holds(document, "Biological Unit") && c.worlds.size() == 2);
        // The copies leave the chain order again.
        EXPECT_EQ(entry->models[0]->OrderedChainCount(), 2);
    }
}

TEST_F(PictureSequence, OnlyUnitsThatHoldChainsAreDrawnAndAtMostAThousand) {
    // The unit numbers the chains carry, each once, in ascending order; 0
    // (a unit number that was not a number) is no unit.
    auto entry = crystal_entry("P 21 21 21");
    Model& model = *entry->models[0];
    // With crystal_entry's A and B set just below, the copy groups in chain order are 0,
    // 2000000000, 7, 2, 7. Dropping 0 and duplicates, then sorting, gives 2, 7, 2000000000.
    const int groups[] = {7, 2, 7};
    for (int i = 0; i < 3; ++i) {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        chain->copy_group = groups[i];
        model.AddChain(std::move(chain));
    }
    model.ChainAtOrder(0)->copy_group = 0;
    model.ChainAtOrder(1)->copy_group = 2000000000;
    EXPECT_EQ(BiologicalUnitsToDraw(*entry, model), (std::vector<int>{2, 7, 2000000000}));

    // 1,001 units with a chain each: the first thousand.
    for (int i = 0; i < 1001 - 5; ++i) {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        model.AddChain(std::move(chain));
    }
    ASSERT_EQ(model.OrderedChainCount(), 1001);
    // The groups run from 1001 down to 1, each once. Sorted and cut to kMostUnitPictures, this
    // keeps 1 to 1000 and drops 1001.
    for (int i = 0; i < model.OrderedChainCount(); ++i) model.ChainAtOrder(i)->copy_group = 1001 - i;
    const std::vector<int> units = BiologicalUnitsToDraw(*entry, model);
    ASSERT_EQ(units.size(), kMostUnitPictures);
    EXPECT_EQ(units.front(), 1);
    EXPECT_EQ(units.back(), 1000);
    // The log is closed so its text is on disk before being read. It is reopened so that TearDown
    // closes an open log.
    close_error_log();
    EXPECT_TRUE(holds(vt::read_file("validation.err"), "TEST: 1001 biological units; only the first 1000 are drawn."))
        << vt::read_file("validation.err");
    open_error_log("validation", "validation.err");
}

TEST_F(PictureSequence, PackingEnsembleOrNeitherBySpaceGroupMethodAndModels) {
    struct Case {
        const char* what;
        std::unique_ptr<ValidationEntry> (*make)();
        std::set<std::string> worlds;
        const char* first_title;
        const char* absent_title;
    };
    // The theoretical model sits in a space group that would give packing in an X-ray entry, yet
    // it gets neither packing nor the asymmetric unit title.
    const Case cases[] = {
        {"X-ray in P 1", [] { return crystal_entry("P 1"); }, {"1TST-asym.wrl"},
         "(View of the Asymmetric Unit for Structure 1TST)", "Crystal Packing"},
        {"NMR of 20 models", [] { return nmr_entry(20); }, {"1TST-asym.wrl", "1TST-ensemble.wrl"},
         "(View of the Structure 1TST)", "Crystal Packing"},
        {"NMR of one model", [] { return nmr_entry(1); }, {"1TST-asym.wrl"},
         "(View of the Structure 1TST)", "Ensemble of Structure"},
        {"theoretical model",
         [] {
             auto e = crystal_entry("P 21 21 21");
             e->SetMethod(kTheoretical);
             return e;
         },
         {"1TST-asym.wrl"}, "(View of the Structure 1TST)", "Crystal Packing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries()) vt::fs::remove(name);
        auto entry = c.make();
        const std::string document = draw(*entry);
        EXPECT_EQ(worlds(), c.worlds);
        EXPECT_TRUE(holds(document, c.first_title));
        EXPECT_FALSE(holds(document, c.absent_title));
        // The ensemble page title is checked only where an ensemble world is expected.
        if (c.worlds.count("1TST-ensemble.wrl")) {
            EXPECT_TRUE(holds(document, "(Ensemble of Structure 1TST)"));
        }
    }
}

TEST_F(PictureSequence, TheEntryPageLinksTheWorldsAndWithSeparateFilesTheGifPages) {
    // Without -s, the page holds only the VRML links and no picture .ps of its own is written.
    const std::string without = [&] {
        auto entry = crystal_entry("P 21 21 21");
        draw(*entry, 0);
        return vt::read_file("1TST.html");
    }();
    EXPECT_EQ(without,
              "<a href = \"./1TST-asym.wrl\">View of the Asymmetric Unit (VRML)</a><p>\n"
              "<a href = \"./1TST-packing.wrl\">View of Crystal Packing (VRML)</a><p>\n");
    EXPECT_FALSE(vt::fs::exists("1TST-asym.ps"));

    // The page file is appended to, so the first draw's files are removed before the second draw.
    for (const std::string& name : entries()) vt::fs::remove(name);
    auto entry = crystal_entry("P 21 21 21");
    const std::string document = draw(*entry, 1);
    EXPECT_EQ(vt::read_file("1TST.html"),
              "<h2> Molecular Graphics </h2>\n<p>\n"
              "<a href = \"1TST-asym.html\">View of the Asymmetric Unit (GIF)</a><p>\n"
              "<a href = \"./1TST-asym.wrl\">View of the Asymmetric Unit (VRML)</a><p>\n"
              "<a href = \"1TST-packing.html\">View of Crystal Packing (GIF)</a><p>\n"
              "<a href = \"./1TST-packing.wrl\">View of Crystal Packing (VRML)</a><p>\n");
    // The pictures went into files of their own, not into the document.
    EXPECT_FALSE(holds(document, "Asymmetric Unit"));
    // With -s, each picture gets its own PostScript file, a GIF starting with the "GIF8"
    // signature, and a page showing that GIF.
    for (const char* stem : {"1TST-asym", "1TST-packing"}) {
        const std::string stem_text = stem;
        EXPECT_TRUE(holds(vt::read_file(stem_text + ".ps"), "Structure 1TST)")) << stem;
        EXPECT_EQ(vt::read_file(stem_text + ".gif").substr(0, 4), "GIF8") << stem;
        EXPECT_TRUE(holds(vt::read_file(stem_text + ".html"), "<img src=\"" + stem_text + ".gif\">")) << stem;
    }
}

TEST_F(PictureSequence, ModelsOfAnEnsembleTakeTheirColoursProteinsOneColour) {
    auto entry = nmr_entry(16);
    draw(*entry);
    ASSERT_TRUE(vt::fs::exists("1TST-ensemble.wrl"));
    // Finds the first chain of the given kind in the given model (1-based) and asks for its colour
    // by model. -100 stands for no such chain.
    auto colour_of = [&](int model, int kind) {
        Model& m = *entry->models[static_cast<size_t>(model - 1)];
        for (int i = 0; i < m.OrderedChainCount(); ++i) {
            const Chain& chain = *m.ChainAtOrder(i);
            if (chain.type == kind) return color_index_for(kColorByModel, "C", chain.type, chain.colour_slot);
        }
        return -100;
    };
    // Nucleic-acid colours follow the model and repeat: model 16 takes model 2's colour, while
    // models 2 and 3 differ. Protein chains keep colour 3 in every model checked.
    EXPECT_EQ(colour_of(15, kind_ATOMN), 3);
    EXPECT_EQ(colour_of(16, kind_ATOMN), colour_of(2, kind_ATOMN));
    EXPECT_NE(colour_of(2, kind_ATOMN), colour_of(3, kind_ATOMN));
    for (int model : {1, 7, 16}) EXPECT_EQ(colour_of(model, kind_ATOMP), 3) << model;
}

TEST_F(PictureSequence, AnIdentifierWithPostScriptDelimitersIsWrittenAsText) {
    // A CIF block name may hold any printable byte; in a title it must stay
    // text, not end the string or run as PostScript.
    auto entry = crystal_entry("P 21 21 21");
    entry->SetEntryId("1T(S)T\\ showpage");
    const std::string document = draw(*entry);
    EXPECT_TRUE(holds(document, "(View of the Asymmetric Unit for Structure 1T\\(S\\)T\\\\ showpage)"))
        << document.substr(0, 4000);
    int status = -1;
    // The same Ghostscript check as the whole-run tests: the null page device draws nothing, and a
    // PostScript error shows as a nonzero exit or "Error" in gs.txt.
    run_csh_command({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", "1TST.ps"},
                    ChildOutput{"gs.txt", true}, &status);
    EXPECT_EQ(status, 0) << vt::read_file("gs.txt");
    EXPECT_EQ(vt::read_file("gs.txt").find("Error"), std::string::npos) << vt::read_file("gs.txt");
}

}  // namespace
