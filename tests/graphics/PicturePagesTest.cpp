// The GIF pages of the pictures (the converter run for real, its image
// checked by its signature and its page by tidy), the chains and colour
// slots a picture draws, and the cell-axis arrows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "../support/ChildWatch.h"
#include "../support/ProcessState.h"
#include "../support/ScopedWorkDir.h"
#include "GraphicsTestSupport.h"
#include "core/ErrorLog.h"
#include "core/ShellCommand.h"
#include "graphics/MolecularPictures.h"
#include "model/Model.h"
#include "refdata/DataRoot.h"
#include "refdata/RecordToken.h"

namespace {

namespace fs = std::filesystem;

void write_text(const std::string& name, const std::string& text) {
    FILE* out = std::fopen(name.c_str(), "w");
    ASSERT_NE(out, nullptr) << name;
    std::fputs(text.c_str(), out);
    std::fclose(out);
}

// tidy's report on a page: its errors fail the test.
void expect_tidy_accepts(const std::string& page) {
    int status = -1;
    run_csh_command({"tidy", "-q", "-e", page}, ChildOutput{"tidy.txt", true}, &status);
    const std::string text = gt::read_file("tidy.txt");
    EXPECT_LT(status, 2) << page << "\n" << text;
    EXPECT_EQ(text.find("Error:"), std::string::npos) << page << "\n" << text;
}

// A one-page picture with a red square, as the pictures are written.
void write_picture(const std::string& name) {
    FILE* out = std::fopen(name.c_str(), "w");
    ASSERT_NE(out, nullptr);
    {
        PSPlot plot;
        plot.OpenStream(out, 1);
        plot.Rectangle(200, 300, 400, 500, COORD(1, 0, 0), 1);
        plot.DrawText("Picture", kHelvetica, 20, 306, 710, kAlignCentre);
        plot.Close();
    }
    std::fclose(out);
}

// The working folder is a scratch folder; the data root is the build's,
// whose bin/ holds the converter, unless a test points it elsewhere.
class GraphicsPage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(work_.Path().empty());
        saved_root_ = data_root;
        data_root = DATAROOT_DIR;
        open_error_log("validation", "validation.err");
    }
    void TearDown() override {
        close_error_log();
        data_root = saved_root_;
    }
    std::string Log() {
        close_error_log();
        const std::string text = gt::read_file("validation.err");
        open_error_log("validation", "validation.err");
        return text;
    }

    ScopedWorkDir work_{"gifpage"};
    std::string saved_root_;
};

TEST(PictureStem, TheSuffixIsCutAtTheEndOnly) {
    // A base name holding ".ps" keeps it: the page must link the GIF the
    // converter wrote beside the picture.
    EXPECT_EQ(picture_stem("x.psf-asym.ps"), "x.psf-asym");
    EXPECT_EQ(picture_stem("a.ps.ps"), "a.ps");
    EXPECT_EQ(picture_stem("1ABC-biol-2.ps"), "1ABC-biol-2");
    EXPECT_EQ(picture_stem("noext"), "noext");
    EXPECT_EQ(picture_stem(".ps"), "");
}

TEST_F(GraphicsPage, TheConverterWritesTheGifAndThePagesLinkIt) {
    // The base name "x.psf" holds ".ps": a cut at the first ".ps" would
    // link "x.html" and "x.gif", neither of which exists.
    write_picture("x.psf-asym.ps");
    write_picture("x.psf-biol-1.ps");
    write_text("x.psf.html", "<p>entry page</p>\n");
    FILE* entry_page = std::fopen("x.psf.html", "a");
    ASSERT_NE(entry_page, nullptr);
    const mode_t mask = umask(022);
    EXPECT_TRUE(WriteGraphicsPage("x.psf-asym.ps", entry_page, "View of the Asymmetric Unit (GIF)", 1));
    EXPECT_TRUE(WriteGraphicsPage("x.psf-biol-1.ps", entry_page, "View of the Biological Unit (GIF)", 0));
    umask(mask);
    std::fclose(entry_page);

    for (const char* gif : {"x.psf-asym.gif", "x.psf-biol-1.gif"}) {
        ASSERT_TRUE(fs::exists(gif)) << gif << "\n" << Log();
        EXPECT_EQ(gt::read_file(gif).substr(0, 4), "GIF8") << gif;
        // The mode of any new file under the umask, so that a web server
        // can read what the page links.
        struct stat st {};
        ASSERT_EQ(stat(gif, &st), 0) << gif;
        EXPECT_EQ(st.st_mode & 0777, 0644u) << gif << ": mode " << std::oct << (st.st_mode & 0777);
    }
    EXPECT_EQ(gt::read_file("x.psf.html"),
              "<p>entry page</p>\n"
              "<h2> Molecular Graphics </h2>\n<p>\n"
              "<a href = \"x.psf-asym.html\">View of the Asymmetric Unit (GIF)</a><p>\n"
              "<a href = \"x.psf-biol-1.html\">View of the Biological Unit (GIF)</a><p>\n");
    const std::string page = gt::read_file("x.psf-asym.html");
    EXPECT_NE(page.find("<title> View of the Asymmetric Unit (GIF) </title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<p align=center>\n<img src=\"x.psf-asym.gif\">\n</p></BODY>\n</HTML>\n"),
              std::string::npos)
        << page;
    expect_tidy_accepts("x.psf-asym.html");
    // Only the picture, its image and the pages are left: no scratch files.
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(".")) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"tidy.txt", "validation.err", "x.psf-asym.gif",
                                              "x.psf-asym.html", "x.psf-asym.ps", "x.psf-biol-1.gif",
                                              "x.psf-biol-1.html", "x.psf-biol-1.ps", "x.psf.html"}));
}

// No image, no page and no link: the entry page links only what was made.
TEST_F(GraphicsPage, AFailedConversionIsLoggedAndNothingLinksTheMissingImage) {
    struct Case {
        const char* what;
        std::string root;     // data root for the run
        std::string picture;  // its content; empty: no file
    };
    const Case cases[] = {
        {"no converter under the data root", work_.Path().string() + "/empty-root", "picture"},
        {"a picture Ghostscript refuses", DATAROOT_DIR, "%!PS\n1 0 div\n"},
    };
    size_t logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(work_.Path() / "empty-root");
        data_root = c.root;
        write_text("bad-asym.ps", c.picture);
        FILE* entry_page = std::fopen("bad.html", "w");
        ASSERT_NE(entry_page, nullptr);
        EXPECT_FALSE(WriteGraphicsPage("bad-asym.ps", entry_page, "One View of the Structure (GIF)", 1));
        std::fclose(entry_page);
        EXPECT_FALSE(fs::exists("bad-asym.gif"));
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find("GIF conversion of bad-asym.ps failed"); at != std::string::npos;
             at = log.find("GIF conversion of bad-asym.ps failed", at + 1))
            ++count;
        EXPECT_EQ(count, ++logged) << log;
        EXPECT_FALSE(fs::exists("bad-asym.html"));
        EXPECT_EQ(gt::read_file("bad.html"), "");
        fs::remove("bad.html");
    }
}

// A model of chains of the given kinds, each with its flags.
struct ChainDraft {
    int kind;
    int visible;
    int unit;
};

std::unique_ptr<Model> model_of(const std::vector<ChainDraft>& drafts) {
    auto model = std::make_unique<Model>();
    for (const ChainDraft& d : drafts) {
        auto chain = std::make_unique<Chain>();
        chain->type = d.kind;
        chain->visible = d.visible;
        chain->copy_group = d.unit;
        chain->colour_slot = 99;
        model->AddChain(std::move(chain));
    }
    return model;
}

std::vector<int> slots(const Model& model) {
    std::vector<int> out;
    for (int i = 0; i < model.OrderedChainCount(); ++i) out.push_back(model.ChainAtOrder(i)->colour_slot);
    return out;
}

std::vector<int> drawn(const Model& model) {
    std::vector<int> out;
    for (int i = 0; i < model.OrderedChainCount(); ++i) out.push_back(model.ChainAtOrder(i)->visible);
    return out;
}

// A stand-in for a program the converter runs, in the folder `fake`: it
// says its pid on the watch, then does `then`. It leaves no core file of its
// own.
void write_stand_in(const fs::path& fake, const std::string& name, const std::string& then) {
    fs::create_directories(fake);
    const std::string stand_in = (fake / name).string();
    write_text(stand_in, "#!/bin/sh\nulimit -c 0\necho $$ > \"$WATCH\"\n" + then + "\n");
    ASSERT_EQ(chmod(stand_in.c_str(), 0755), 0);
}

// Starts the converter on x.ps with the stand-ins of `fake` first in PATH
// and WATCH naming the watch, after `setup` has run in the child; its pid.
template <typename Setup>
pid_t start_converter(const fs::path& fake, const ChildWatch& watch, Setup setup) {
    const std::string converter = std::string(DATAROOT_DIR) + "/bin/ps2gif.pl";
    const std::string path = fake.string() + ":" + search_path();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setup();
        setenv("PATH", path.c_str(), 1);
        setenv("WATCH", watch.Path().c_str(), 1);
        execl(converter.c_str(), converter.c_str(), "x.ps", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The converter stopped while Ghostscript or netpbm works, by each stop
// signal, to it alone or to its process group (as a terminal sends it): the
// program at work ends with it, and neither its temporary folder nor an
// image is left. It ends by the signal, or for the two that would dump
// core with 128 plus its number, and leaves no core file though cores are
// allowed. The blocking program is a stand-in found first in PATH.
TEST_F(GraphicsPage, AStoppedConverterLeavesNoFolderNoImageAndNoProgram) {
    struct Case {
        const char* blocking;
        int sig;
        bool group;
    };
    const Case cases[] = {
        {"gs", SIGINT, false},        {"gs", SIGINT, true},         {"gs", SIGTERM, false},
        {"gs", SIGHUP, false},        {"pnmquant", SIGINT, false},  {"pnmquant", SIGTERM, true},
        {"gs", SIGPIPE, false},       {"gs", SIGXCPU, false},       {"pnmquant", SIGALRM, false},
        {"pnmquant", SIGQUIT, false}, {"gs", SIGQUIT, true},        {"gs", SIGUSR1, false},
        {"pnmquant", SIGUSR2, false}, {"pnmquant", SIGUSR2, true},
    };
    write_picture("x.ps");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.blocking) + " signal " + std::to_string(c.sig) + (c.group ? " to the group" : ""));
        const fs::path fake = work_.Path() / ("fake" + std::to_string(n));
        const fs::path tmp = work_.Path() / ("tmp" + std::to_string(n++));
        fs::create_directories(tmp);
        write_stand_in(fake, c.blocking, "exec sleep 300");

        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t pid = start_converter(fake, watch, [&] {
            if (c.group) setpgid(0, 0);
            allow_core_files();
            setenv("TMPDIR", tmp.c_str(), 1);
        });
        ASSERT_GE(pid, 0);
        if (c.group) setpgid(pid, pid);
        watch.CloseWriteEnd();
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        ASSERT_EQ(kill(c.group ? -pid : pid, c.sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (c.sig == SIGQUIT || c.sig == SIGXCPU) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.sig) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        }
        const bool all_gone = watch.WaitUntilAllGone();
        EXPECT_TRUE(all_gone);
        EXPECT_TRUE(fs::is_empty(tmp));
        for (const auto& item : fs::directory_iterator(".")) {
            const std::string name = item.path().filename().string();
            EXPECT_EQ(name.find("x.gif"), std::string::npos) << name;
            EXPECT_NE(name.rfind("core", 0), 0u) << name;
        }
        if (!all_gone) kill(program, SIGKILL);
    }
}

// A signal ignored by whoever started the converter (nohup) stays ignored,
// by it and by the programs it runs; the others still stop it.
TEST_F(GraphicsPage, TheConverterKeepsASignalItsCallerIgnored) {
    write_picture("x.ps");
    const fs::path fake = work_.Path() / "fake";
    write_stand_in(fake, "gs", "exec sleep 300");
    ChildWatch watch;
    ASSERT_TRUE(watch.Ok());
    const pid_t pid = start_converter(fake, watch, [] { signal(SIGHUP, SIG_IGN); });
    ASSERT_GE(pid, 0);
    watch.CloseWriteEnd();
    const pid_t program = watch.WaitForPid();
    ASSERT_GT(program, 0);
    EXPECT_TRUE(ignores_signal(pid, SIGHUP));
    EXPECT_TRUE(ignores_signal(program, SIGHUP));
    EXPECT_FALSE(ignores_signal(pid, SIGTERM));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(watch.WaitUntilAllGone());
    if (still_running(program)) kill(program, SIGKILL);
}

// A converter whose caller has gone (a run killed outright) finishes its
// image but gives it no name in the folder.
TEST_F(GraphicsPage, TheConverterNamesNoImageOnceItsCallerIsGone) {
    write_picture("x.ps");
    const std::string quantizer = found_in_path("pnmquant");
    if (quantizer.empty()) GTEST_SKIP() << "pnmquant (netpbm) is not installed";
    const std::string go = (work_.Path() / "go").string();
    const fs::path fake = work_.Path() / "fake";
    write_stand_in(fake, "pnmquant", "until [ -e " + go + " ]; do sleep 0.01; done\nexec " + quantizer + " \"$@\"");
    ChildWatch watch;
    ASSERT_TRUE(watch.Ok());
    std::fflush(nullptr);
    const pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        start_converter(fake, watch, [] {});
        for (;;) pause();
    }
    watch.CloseWriteEnd();
    const pid_t program = watch.WaitForPid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(caller, SIGKILL), 0);
    ASSERT_EQ(waitpid(caller, nullptr, 0), caller);
    write_text(go, "");
    EXPECT_TRUE(watch.WaitUntilAllGone());
    for (const auto& item : fs::directory_iterator(".")) {
        const std::string name = item.path().filename().string();
        EXPECT_EQ(name.find("x.gif"), std::string::npos) << name;
    }
}

TEST(PictureChains, DrawnProteinChainsTakeEveryOtherSlotAndWrapAfter26) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    std::vector<ChainDraft> drafts(16, ChainDraft{kind_ATOMP, 1, 1});
    auto model = model_of(drafts);
    AssignProteinColourSlots(*model);
    EXPECT_EQ(slots(*model), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 0, 2}));

    // Undrawn chains and chains of other kinds keep their slots and take no
    // turn.
    auto mixed = model_of({{kind_ATOMP, 1, 1}, {kind_ATOMN, 1, 1}, {kind_ATOMP, 0, 1},
                           {kind_ATOMP, -1, 1}, {kind_HETAIN, 1, 1}, {kind_ATOMP, 1, 1}});
    AssignProteinColourSlots(*mixed);
    EXPECT_EQ(slots(*mixed), (std::vector<int>{0, 99, 99, 2, 99, 4}));
}

TEST(PictureChains, ABiologicalUnitDrawsItsOwnChainsAndUnitZeroAll) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    const std::vector<ChainDraft> drafts = {
        {kind_ATOMP, 1, 1}, {kind_ATOMP, 0, 2}, {kind_ATOMP, -1, 1}, {kind_ATOMP, 1, 0}, {kind_ATOMP, 5, 2}};
    const struct {
        int unit;
        std::vector<int> drawn;
    } cases[] = {
        {1, {1, 0, 0, 0, 0}},
        {2, {0, 1, 0, 0, 1}},
        {0, {1, 1, 0, 1, 1}},
        {3, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto model = model_of(drafts);
        SelectBiologicalUnit(*model, c.unit);
        EXPECT_EQ(drawn(*model), c.drawn) << "unit " << c.unit;
    }
}

TEST(AxisArrow, TheArrowPointsFromTheCornerTheWayTheAxisLiesAndItsLabelBesideTheTip) {
    // The rectangle of every picture: origin (500, 550), length 500 / 30.
    const struct {
        COORD axis;
        const char* line;
        const char* label;
    } cases[] = {
        {COORD(400, 350, 0), "500.00 550.00 516.67 550.00 L", "524.67 550.00 moveto"},
        {COORD(300, 400, 0), "500.00 550.00 500.00 566.67 L", "500.00 574.67 moveto"},
        {COORD(200, 250, 0), "500.00 550.00 488.21 538.21 L", "480.21 530.21 moveto"},
        {COORD(300, 300, 0), "500.00 550.00 500.00 533.33 L", "500.00 525.33 moveto"},
        {COORD(250, 350, 0), "500.00 550.00 483.33 550.00 L", "475.33 550.00 moveto"},
        // An axis seen end-on: the label goes by the axis's depth.
        {COORD(300, 350, 1), "500.00 550.00 500.00 550.00 L", "492.00 542.00 moveto"},
        {COORD(300, 350, -1), "500.00 550.00 500.00 550.00 L", "508.00 558.00 moveto"},
    };
    for (const auto& c : cases) {
        const std::string text = gt::document_text(
            [&](PSPlot& plot) { draw_axis_arrow(plot, 50, 100, 550, 600, c.axis, "b"); });
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "\n" << text;
        EXPECT_NE(text.find(std::string(c.label) + "\n(b)"), std::string::npos) << c.label << "\n" << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    }
}

}  // namespace
