// Whole runs (no -l) of real entries, judged by the programs that read the
// pictures: Ghostscript for every ".ps", tovrmlx3d for every ".wrl", tidy
// for the picture pages, and the GIF signature for every image of -s. Which
// pictures an entry gets follows from its own records: the crystal's space
// group, the method and model count, the biological units of REMARK 350.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"
#include "core/ShellCommand.h"

namespace {

class PictureRun : public vt::ScratchDir {
  protected:
    std::string unpack(const std::string& name, const std::string& folder = vt::kTestData + "/entries") {
        const std::string plain = (dir_ / name).string();
        int status = -1;
        run_csh_command({"gzip", "-dc", "--", folder + "/" + name + ".gz"}, {plain}, &status);
        EXPECT_EQ(status, 0) << name;
        return plain;
    }

    static std::set<std::string> named(const std::string& suffix) {
        std::set<std::string> names;
        for (const std::string& name : entries()) {
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.insert(name);
        }
        return names;
    }

    // Ghostscript runs every page: exit 0 and no "Error".
    void expect_ghostscript_accepts(const std::string& file) {
        int status = -1;
        const std::string report = (dir_ / "gs.txt").string();
        run_csh_command({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", file},
                        ChildOutput{report, true}, &status);
        const std::string text = vt::read_file(report);
        EXPECT_EQ(status, 0) << file << "\n" << text;
        EXPECT_EQ(text.find("Error"), std::string::npos) << file << "\n" << text;
    }

    // tovrmlx3d exits 0 whatever it meets; a fault shows only as a warning
    // on standard error, which goes here with the converted world.
    void expect_vrml_reader_accepts(const std::string& file) {
        int status = -1;
        const std::string output = (dir_ / "tovrmlx3d.txt").string();
        run_csh_command({"tovrmlx3d", "--encoding", "classic", file}, ChildOutput{output, true}, &status);
        const std::string text = vt::read_file(output);
        EXPECT_EQ(status, 0) << file;
        EXPECT_EQ(text.find("tovrmlx3d: Warning"), std::string::npos) << file << "\n" << text.substr(0, 2000);
        EXPECT_EQ(text.find("Error"), std::string::npos) << file;
        EXPECT_EQ(text.find("Invalid"), std::string::npos) << file;
        EXPECT_NE(text.find("Shape"), std::string::npos) << file << ": nothing drawn";
    }

    void expect_tidy_accepts(const std::string& page) {
        int status = -1;
        const std::string report = (dir_ / "tidy.txt").string();
        run_csh_command({"tidy", "-q", "-e", page}, ChildOutput{report, true}, &status);
        const std::string text = vt::read_file(report);
        EXPECT_LT(status, 2) << page << "\n" << text;
        EXPECT_EQ(text.find("Error:"), std::string::npos) << page << "\n" << text;
    }

    // Every picture written is read back by its reader; with -s every
    // picture page shows a GIF that exists and is one.
    void expect_readable_pictures(const std::string& base, bool separate) {
        for (const std::string& ps : named(".ps")) expect_ghostscript_accepts(ps);
        for (const std::string& wrl : named(".wrl")) expect_vrml_reader_accepts(wrl);
        if (!separate) return;
        const std::string entry_page = vt::read_file(base + ".html");
        for (const std::string& wrl : named(".wrl")) {
            const std::string stem = wrl.substr(0, wrl.size() - 4);
            EXPECT_NE(entry_page.find("<a href = \"" + stem + ".html\">"), std::string::npos) << stem;
            EXPECT_NE(entry_page.find("<a href = \"./" + wrl + "\">"), std::string::npos) << stem;
            const std::string page = vt::read_file(stem + ".html");
            EXPECT_NE(page.find("<img src=\"" + stem + ".gif\">"), std::string::npos) << stem;
            ASSERT_TRUE(vt::fs::exists(stem + ".gif")) << stem;
            EXPECT_EQ(vt::read_file(stem + ".gif").substr(0, 4), "GIF8") << stem;
            expect_tidy_accepts(stem + ".html");
        }
        EXPECT_TRUE(vt::fs::exists(base + "-asym.html"));
    }

    static std::set<std::string> worlds() { return named(".wrl"); }
};

TEST_F(PictureRun, CrystalProteinGetsAsymmetricUnitAndPacking) {
    // 2XHE: P 65 2 2; its one biomolecule (REMARK 350) is chains A and B as
    // they are, so the asymmetric unit is the only unit.
    const std::string input = unpack("2XHE.pdb");
    Run r = run({"-path", vt::kDataRoot, "-f", input});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(worlds(), (std::set<std::string>{"2XHE-asym.wrl", "2XHE-packing.wrl"}));
    const std::string document = vt::read_file("2XHE.ps");
    const size_t asym = document.find("(View of the Asymmetric Unit for Structure 2XHE)");
    const size_t packing = document.find("(Crystal Packing of Structure 2XHE)");
    EXPECT_NE(asym, std::string::npos);
    EXPECT_NE(packing, std::string::npos);
    EXPECT_LT(asym, packing);
    EXPECT_EQ(document.find("Biological Unit"), std::string::npos);
    expect_readable_pictures("2XHE", false);
}

TEST_F(PictureRun, SeparateFilesGiveGifPages) {
    const std::string input = unpack("1A8O.pdb");
    Run r = run({"-path", vt::kDataRoot, "-f", input, "-s"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(worlds().count("1A8O-asym.wrl"));
    EXPECT_TRUE(worlds().count("1A8O-packing.wrl"));
    EXPECT_TRUE(vt::fs::exists("1A8O-asym.ps"));
    expect_readable_pictures("1A8O", true);
}

// A data root without the converter (no Ghostscript): no image is made, so
// the entry page links no picture page and none is written; the worlds and
// the pictures' PostScript files are there and linked.
TEST_F(PictureRun, SeparateFilesWithoutAConverterLinkNoImages) {
    const vt::fs::path root = dir_ / "root";
    vt::fs::create_directories(root / "bin");
    vt::fs::create_directory_symlink(vt::fs::path(vt::kDataRoot) / "data", root / "data");
    const std::string input = unpack("1A8O.pdb");
    Run r = run({"-path", root.string(), "-f", input, "-s"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(worlds(), (std::set<std::string>{"1A8O-asym.wrl", "1A8O-packing.wrl"}));
    const std::string page = vt::read_file("1A8O.html");
    EXPECT_EQ(page.find("Molecular Graphics"), std::string::npos) << page;
    for (const char* stem : {"1A8O-asym", "1A8O-packing"}) {
        const std::string s = stem;
        EXPECT_EQ(page.find("<a href = \"" + s + ".html\">"), std::string::npos) << page;
        EXPECT_NE(page.find("<a href = \"./" + s + ".wrl\">"), std::string::npos) << page;
        EXPECT_FALSE(vt::fs::exists(s + ".html")) << s;
        EXPECT_FALSE(vt::fs::exists(s + ".gif")) << s;
        expect_ghostscript_accepts(s + ".ps");
    }
    expect_tidy_accepts("1A8O.html");
}

TEST_F(PictureRun, NmrEntriesGetTheirEnsembleWhenTheyHoldSeveralModels) {
    // 1LCD holds 3 models, biopython's 2BEG only its first.
    const struct {
        const char* stem;
        std::set<std::string> worlds;
    } cases[] = {
        {"1LCD", {"1LCD-asym.wrl", "1LCD-ensemble.wrl"}},
        {"2BEG", {"2BEG-asym.wrl"}},
    };
    for (const auto& c : cases) {
        const std::string stem = c.stem;
        SCOPED_TRACE(stem);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const std::string input = unpack(stem + ".pdb");
        Run r = run({"-path", vt::kDataRoot, "-f", input, "-s"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(worlds(), c.worlds);
        const std::string asym = vt::read_file(stem + "-asym.ps");
        EXPECT_NE(asym.find("(View of the Structure " + stem + ")"), std::string::npos);
        // Only 1LCD holds DNA, and with it the nucleic-acid legend.
        EXPECT_EQ(asym.find("(The nucleic acid is colored by residue.") != std::string::npos, stem == "1LCD");
        expect_readable_pictures(stem, true);
    }
}

TEST_F(PictureRun, BiologicalUnitOfASymmetryCopy) {
    // 1A8O's dimer of REMARK 350 (chain A and -y+1,-x+1,-z+1/2 applied to
    // it), which in P 43 21 2 is operator 8 (-y,-x,-z+1/2) with the
    // lattice shifts 1, 1, 0: the code 8_665.
    const std::string text = vt::read_file(unpack("1A8O.cif")) + R"(
loop_
_struct_biol_gen.biol_id
_struct_biol_gen.asym_id
_struct_biol_gen.symmetry
_struct_biol_gen.zeb_new_asym_id
_struct_biol_gen.zeb_new_pdb_asym_id
_struct_biol_gen.vorn_pdb_order
1 A 1_555 A A 1
1 A 8_665 C C 2
)";
    vt::write_file(dir_ / "unit.cif", text);
    Run r = run({"-path", vt::kDataRoot, "-f", (dir_ / "unit.cif").string(), "-o", "2", "-s"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(worlds(), (std::set<std::string>{"1A8O-asym.wrl", "1A8O-biol-1.wrl", "1A8O-packing.wrl"}));
    EXPECT_NE(vt::read_file("1A8O-biol-1.ps").find("(View of the Biological Unit for Structure 1A8O)"),
              std::string::npos);
    expect_readable_pictures("1A8O", true);
}

TEST_F(PictureRun, PicturesOfARefusedOutputNameStayInTheWorkingFolder) {
    // "-filename ../escaped" is no plain name: every output, the pictures
    // and their pages included, is named after the input file instead. That
    // name holds ".ps" ("1A8O.pdb-asym.ps"), and the pages still link the
    // images the converter wrote.
    const std::string input = unpack("1A8O.pdb");
    Run r = run({"-path", vt::kDataRoot, "-f", input, "-s", "-filename", "../escaped"});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& item : vt::fs::recursive_directory_iterator(dir_)) {
        EXPECT_EQ(item.path().filename().string().find("escaped"), std::string::npos) << item.path();
    }
    EXPECT_EQ(worlds(), (std::set<std::string>{"1A8O.pdb-asym.wrl", "1A8O.pdb-packing.wrl"}));
    expect_readable_pictures("1A8O.pdb", true);
}

}  // namespace
