// Whole runs (no -l) of real entries, judged by the programs that read the
// pictures: Ghostscript for every ".ps", tovrmlx3d for every ".wrl", tidy
// for the picture pages, and the GIF signature for every image of -s. Which
// pictures an entry gets follows from its own records: the crystal's space
// group, the method and model count, the biological units of REMARK 350.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"
#include "../support/ProcessState.h"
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

    // The program with `environment` put before this one's, as `env` does.
    Run run_with(const std::vector<std::string>& environment, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(vt::kProgram);
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = (dir_ / "stdout").string();
        Run r;
        run_csh_command(argv, {out, true}, &r.status);
        r.out = vt::read_file(out);
        return r;
    }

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

// A GIF that -s asked for and that could not be made is a lost output,
// whatever kept the converter from making it: it is named on standard
// output, the run ends with 2 and the entry's summary line says so. The
// entry page links no picture page and none is written; the worlds and the
// pictures' PostScript files are there and linked, and the log says why
// each conversion failed.
TEST_F(PictureRun, AGifThatCannotBeMadeIsALostOutput) {
    const std::string system_path = search_path();

    // A data root without the converter.
    const vt::fs::path bare_root = dir_ / "root";
    vt::fs::create_directories(bare_root / "bin");
    vt::fs::create_directory_symlink(vt::fs::path(vt::kDataRoot) / "data", bare_root / "data");
    // A Ghostscript that fails.
    const vt::fs::path failing = dir_ / "failing";
    vt::fs::create_directory(failing);
    vt::write_file(failing / "gs", "#!/bin/sh\nexit 1\n");
    ASSERT_EQ(chmod((failing / "gs").c_str(), 0755), 0);
    // PATH folders holding links to the programs a run needs, all but one.
    const std::vector<std::string> needed = {"perl", "gzip", "gs", "pnmcrop", "pnmquant", "pamtogif"};
    auto path_without = [&](const std::vector<std::string>& left_out) {
        const vt::fs::path folder = dir_ / ("without-" + left_out.front());
        vt::fs::create_directory(folder);
        for (const std::string& program : needed) {
            if (std::find(left_out.begin(), left_out.end(), program) != left_out.end()) continue;
            const std::string found = found_in_path(program, system_path);
            EXPECT_FALSE(found.empty()) << program;
            if (!found.empty()) vt::fs::create_symlink(found, folder / program);
        }
        return folder.string();
    };
    // A folder under `name` whose path is `bytes` long (at least).
    auto folder_of_length = [&](const std::string& name, size_t bytes) {
        vt::fs::path folder = dir_ / name;
        while (folder.string().size() + 151 < bytes) folder /= std::string(150, 't');
        const size_t so_far = folder.string().size();
        folder /= std::string(so_far + 1 < bytes ? bytes - so_far - 1 : 1, 't');
        vt::fs::create_directories(folder);
        return folder;
    };
    // A TMPDIR of 2,000 bytes: the run's scratch folder is made in it, but
    // the converter's image names under it are too long for Ghostscript.
    const vt::fs::path long_tmp = folder_of_length("tmp", 2000);
    // One that just holds the run's scratch folder ("validation-XXXXXX"),
    // so that the converter cannot make its own in it.
    const vt::fs::path full_tmp = folder_of_length("full", 4095 - std::string("/validation-XXXXXX").size());
    ASSERT_GE(long_tmp.string().size(), 2000u);

    const struct {
        const char* what;
        std::string root;
        std::vector<std::string> environment;
        std::string why;  // in the log line of each failed conversion
    } cases[] = {
        {"a data root without the converter", bare_root.string(), {}, ""},
        {"a Ghostscript that exits 1", vt::kDataRoot, {path_with(failing)},
         "Ghostscript could not render"},
        {"no Ghostscript", vt::kDataRoot, {"PATH=" + path_without({"gs"})}, "Ghostscript (gs) not found"},
        {"no netpbm colour step", vt::kDataRoot, {"PATH=" + path_without({"pnmquant", "ppmquant"})},
         "pnmquant (netpbm) not found"},
        {"a TMPDIR of 2,000 bytes", vt::kDataRoot, {"TMPDIR=" + long_tmp.string()},
         "Ghostscript could not render"},
        {"no room for the converter's folder", vt::kDataRoot, {"TMPDIR=" + full_tmp.string()},
         "no temporary folder"},
    };
    const std::string input = unpack("1A8O.pdb");
    const std::vector<std::string> stems = {"1A8O-asym", "1A8O-packing"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        Run r = run_with(c.environment, {"-path", c.root, "-f", input, "-s"});
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(r.out, "Can not write file 1A8O-asym.gif!\nCan not write file 1A8O-packing.gif!\n");
        EXPECT_EQ(worlds(), (std::set<std::string>{"1A8O-asym.wrl", "1A8O-packing.wrl"}));
        const std::string page = vt::read_file("1A8O.html");
        EXPECT_EQ(page.find("Molecular Graphics"), std::string::npos) << page;
        const std::string log = vt::read_file("validation.err");
        for (const std::string& stem : stems) {
            EXPECT_EQ(page.find("<a href = \"" + stem + ".html\">"), std::string::npos) << page;
            EXPECT_NE(page.find("<a href = \"./" + stem + ".wrl\">"), std::string::npos) << page;
            EXPECT_FALSE(vt::fs::exists(stem + ".html")) << stem;
            EXPECT_FALSE(vt::fs::exists(stem + ".gif")) << stem;
            expect_ghostscript_accepts(stem + ".ps");
            const size_t failed = log.find("GIF conversion of " + stem + ".ps failed");
            ASSERT_NE(failed, std::string::npos) << log;
            EXPECT_NE(log.substr(failed, log.find('\n', failed) - failed).find(c.why), std::string::npos) << log;
        }
        expect_tidy_accepts("1A8O.html");
        for (const vt::fs::path& tmp : {long_tmp, full_tmp}) {
            for (const auto& item : vt::fs::recursive_directory_iterator(tmp)) ADD_FAILURE() << "left: " << item.path();
        }

        // In a list run the entry's summary line says so.
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        vt::write_file(dir_ / "list", input + "\n");
        r = run_with(c.environment, {"-path", c.root, "-list", (dir_ / "list").string(), "-s"});
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(r.out, "Can not write file 1A8O-asym.gif!\nCan not write file 1A8O-packing.gif!\n");
        const std::string summary = vt::read_file("VALIDATION.summary");
        const size_t line = summary.find(" 1A8O ");
        ASSERT_NE(line, std::string::npos) << summary;
        EXPECT_NE(summary.substr(line, summary.find('\n', line) - line).find("output(s) not written, "),
                  std::string::npos)
            << summary;
    }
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
