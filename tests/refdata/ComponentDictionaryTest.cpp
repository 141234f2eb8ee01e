/*
 * Tests the component dictionary: files written under root/data/binary are opened through the
 * global open_component_dictionary or a local ComponentDictionary, and components are read only
 * when first looked up by id. Further tests cover the listing block and its position, unreadable
 * blocks, installing component_new.odb by modification time, locks held by forked processes, a
 * replacement killed part-way, and the block-store form read from connect.odb. GraphCacheTest
 * builds a graph cache on an opened dictionary. A last test converts older atom names in a CIF
 * file. The fixture opens the error log before each test and closes the dictionary and then the
 * log after it; tests close the log before reading validation.err.
 */
#include "refdata/ComponentDictionary.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "core/ErrorLog.h"
#include "core/FileLock.h"
#include "cif/CifFileObj.h"
#include "refdata/AtomNameMaps.h"
#include "refdata/ChemCompIO.h"
#include "refdata/GraphCache.h"
#include "table/FileNavigator.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

namespace fs = std::filesystem;
using refdata_test::Fill;

// A small component: a chain of the named atoms.
std::unique_ptr<ChemComponent> Chain(const std::string& id, const std::vector<const char*>& atoms) {
    // Builds a component whose atoms are bonded in the listed order. For example, {"C1","C2","O3"}
    // gives three atoms and the bonds C1-C2 and C2-O3. The fixed name, type, status and dates make
    // every built component alike apart from its id and atoms.
    auto c = std::make_unique<ChemComponent>();
    c->SetId(id.c_str());
    c->SetName(("COMPONENT " + id).c_str());
    c->SetRecordType("HETAIN");
    c->SetStatus("REL");
    c->SetInitialDate("2018-05-10");
    c->SetModifiedDate("2018-05-10");
    std::vector<refdata_test::AtomDraft> drafts;
    std::vector<std::pair<const char*, const char*>> bonds;
    for (size_t i = 0; i < atoms.size(); ++i) {
        // Only a leading 'H' gives hydrogen; every other name gets carbon, including "O3" and
        // "ZN".
        drafts.push_back({atoms[i], atoms[i][0] == 'H' ? "H" : "C"});
        // Only neighbours in the list are bonded, so n atoms give n-1 bonds in one connected
        // piece, and a single atom gives none.
        if (i > 0) bonds.emplace_back(atoms[i - 1], atoms[i]);
    }
    Fill(*c, drafts, bonds);
    return c;
}

class ComponentDictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The dictionary is looked for under <root>/data/binary; the error messages checked below
        // name root/data/binary/component.odb.
        fs::create_directories("root/data/binary");
        open_error_log("test", "validation.err");
    }
    void TearDown() override {
        // Releases the global dictionary and its lock. A lock left held would keep later rewrites
        // and updates out, as IndexBlockByName notes.
        close_component_dictionary();
        close_error_log();
    }

    static std::string Path(const char* name) { return std::string("root/data/binary/") + name; }

    // A dictionary file with those blocks; "INDEX" stands for the listing.
    static void WriteDictionary(const char* name, const std::vector<std::string>& blocks) {
        TblFileObj file(Path(name).c_str(), 2);
        for (const auto& b : blocks) {
            // The listing written here has no rows. ServesComponentsByIdOnFirstUse still expects
            // IndexEntryCount to be 2, so that count does not come from this block's rows.
            if (b == "INDEX") {
                auto* index = new ISTable("index");
                index->AddColumn("id", kColText);
                file.WriteTable(index, "INDEX", "index");
            } else if (b == "EMPTY") {
                auto* chemComp = new ISTable("chem_comp");
                chemComp->AddColumn("id", kColText);
                chemComp->AddRow();
                chemComp->UpdateCell(CifString("EMPTY"), 0, 0);
                file.WriteTable(chemComp, "EMPTY", "chem_comp");
            } else {
                // Every other name becomes a three-atom chain C1-C2-O3, written as an ordinary
                // component block.
                auto c = Chain(b, {"C1", "C2", "O3"});
                write_chem_comp(c.get(), &file, 0);
            }
        }
        // An ASSERT failing in this helper returns only from the helper; the calling test carries
        // on after it.
        ASSERT_EQ(file.Close(1, 0), 0);
    }

    // Reads the whole log as one string; a missing file gives an empty string.
    static std::string Log() {
        std::ifstream in("validation.err");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Sets the modification time of a file, seconds from now.
    static void Touch(const char* name, int seconds) {
        // Sets both the access and the modification time. A negative offset dates the file back,
        // e.g. -20 makes it 20 s old.
        const struct timespec now = {time(nullptr) + seconds, 0};
        const struct timespec times[2] = {now, now};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
    }

    refdata_test::ScopedTempDir dir_;
};

// Opening reads no component. Get loads one on demand, and walking with Current and Next loads the
// rest.
TEST_F(ComponentDictionaryTest, ServesComponentsByIdOnFirstUse) {
    WriteDictionary("component.odb", {"ALA", "GLY", "INDEX"});
    // The global opener returns 1 on success and 0 on failure, while ComponentDictionary::Open
    // returns 0 on success.
    ASSERT_EQ(open_component_dictionary("root"), 1);
    ComponentDictionary* d = component_dictionary();
    EXPECT_EQ(d->IndexEntryCount(), 2);
    EXPECT_EQ(d->LoadedCount(), 0);  // nothing read at start-up
    EXPECT_EQ(d->Get("INDEX"), nullptr);
    // A lookup that finds nothing loads nothing, so LoadedCount stays 0.
    EXPECT_EQ(d->Get("SER"), nullptr);
    EXPECT_EQ(d->LoadedCount(), 0);

    ChemComponent* ala = d->Get("ALA");
    ASSERT_NE(ala, nullptr);
    EXPECT_EQ(ala->atomCount, 3);
    EXPECT_EQ(ala->name, "COMPONENT ALA");
    // One leading '+' is ignored and yields the same cached object; two are not ignored.
    EXPECT_EQ(d->Get("+ALA"), ala);
    EXPECT_EQ(d->Get("++ALA"), nullptr);
    EXPECT_EQ(d->LoadedCount(), 1);
    EXPECT_NE(d->GetIndexTable(), nullptr);

    std::vector<std::string> walked;
    // The walk visits components in file order and loads each one not yet read, which brings
    // LoadedCount to 2.
    for (ChemComponent* c = d->Current(); c != nullptr; c = d->Next()) walked.push_back(c->id);
    EXPECT_EQ(walked, (std::vector<std::string>{"ALA", "GLY"}));
    EXPECT_EQ(d->LoadedCount(), 2);

    // Opening again lets go of the earlier files and lock.
    auto openFiles = [] {
        // Counts this process's open descriptors through /proc. Each count opens the same one
        // directory descriptor, so the differences compare fairly.
        return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
    };
    const int before = openFiles();
    // Reopening an open dictionary must not raise the count, so the earlier file and lock are
    // closed by the reopen.
    ASSERT_EQ(d->Open("root", 2), 0);
    EXPECT_EQ(openFiles(), before);
    EXPECT_NE(d->Get("GLY"), nullptr);
    d->Close();
    // After Close no lock descriptor remains, which is marked by -1.
    EXPECT_EQ(d->LockDescriptor(), -1);
    EXPECT_EQ(openFiles(), before - 2);  // the lock's and the table file's
}

// The listing block is known by its name, wherever it stands; a file
// without one loses no component.
TEST_F(ComponentDictionaryTest, IndexBlockByName) {
    // The listing stands between components here, and both components are still served and
    // counted.
    WriteDictionary("component.odb", {"ALA", "INDEX", "GLY"});
    ASSERT_EQ(open_component_dictionary("root"), 1);
    EXPECT_NE(component_dictionary()->Get("GLY"), nullptr);
    EXPECT_EQ(component_dictionary()->IndexEntryCount(), 2);
    close_component_dictionary();  // its lock would hold the rewrite off

    // The dictionary is rewritten without a listing and must still serve GLY.
    WriteDictionary("component.odb", {"ALA", "GLY"});
    ASSERT_EQ(open_component_dictionary("root"), 1);
    EXPECT_NE(component_dictionary()->Get("GLY"), nullptr);
}

TEST_F(ComponentDictionaryTest, ManyComponents) {
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i) ids.push_back("C" + std::to_string(i));
    // Forty components named C0 to C39.
    WriteDictionary("component.odb", ids);
    ASSERT_EQ(open_component_dictionary("root"), 1);
    // Prints the id that failed.
    for (const auto& id : ids) ASSERT_NE(component_dictionary()->Get(id.c_str()), nullptr) << id;
    EXPECT_EQ(component_dictionary()->LoadedCount(), 40);
    // Looking up a component that is already loaded returns the entry with that exact id.
    EXPECT_EQ(component_dictionary()->Get("C0")->id, "C0");
}

// A block without atoms still yields a component, and its warning is logged only on the first
// read.
TEST_F(ComponentDictionaryTest, UnreadableBlockIsServedAndToldOnce) {
    WriteDictionary("component.odb", {"EMPTY", "INDEX"});
    ASSERT_EQ(open_component_dictionary("root"), 1);
    ChemComponent* c = component_dictionary()->Get("EMPTY");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->atomCount, 0);
    EXPECT_EQ(c->id, "EMPTY");
    // The second lookup returns the cached object without reading again, so no second warning is
    // logged.
    EXPECT_EQ(component_dictionary()->Get("EMPTY"), c);
    // Closed before Log reads the file back.
    close_error_log();
    const std::string log = Log();
    const std::string message = "Component EMPTY could not be read completely";
    ASSERT_NE(log.find(message), std::string::npos) << log;
    // Searching again after the first hit must find nothing, so the message appears exactly once.
    EXPECT_EQ(log.find(message, log.find(message) + 1), std::string::npos);
}

TEST_F(ComponentDictionaryTest, MissingOrBrokenDictionaryFailsStartUp) {
    // No file exists yet, which gives the "cannot be opened" message; the text file written next
    // gives "cannot be read".
    EXPECT_EQ(open_component_dictionary("root"), 0);
    EXPECT_NE(component_dictionary(), nullptr);  // stays, without components
    EXPECT_EQ(component_dictionary()->Get("ALA"), nullptr);
    // A file that exists but is not in table format.
    std::ofstream(Path("component.odb")) << "not a table file";
    EXPECT_EQ(open_component_dictionary("root"), 0);
    close_error_log();
    const std::string log = Log();
    EXPECT_NE(log.find("Component dictionary root/data/binary/component.odb cannot be opened"), std::string::npos);
    EXPECT_NE(log.find("Component dictionary root/data/binary/component.odb cannot be read"), std::string::npos);
}

// The update is installed when it is no older than the dictionary. Tracing the cases: {-20,-10}
// has a newer update and installs; {-10,-10} has equal ages and still installs; {-10,-20} has an
// older update and does not install; {1,-10} has no dictionary, so opening returns 0 and nothing
// is installed.
TEST_F(ComponentDictionaryTest, UpdateInstalledWhenNotOlder) {
    struct Case {
        int dictionaryAge;  // seconds from now; 1 = no dictionary
        int updateAge;
        bool installed;
    };
    const Case cases[] = {{-20, -10, true}, {-10, -10, true}, {-10, -20, false}, {1, -10, false}};
    for (const auto& k : cases) {
        // Each case starts without a dictionary, so the last case finds none.
        fs::remove(Path("component.odb"));
        if (k.dictionaryAge <= 0) {
            WriteDictionary("component.odb", {"ALA", "INDEX"});
            Touch("component.odb", k.dictionaryAge);
        }
        WriteDictionary("component_new.odb", {"ALA", "GLY", "INDEX"});
        Touch("component_new.odb", k.updateAge);
        // Only a present dictionary lets start-up succeed; an update alone does not.
        EXPECT_EQ(open_component_dictionary("root"), k.dictionaryAge <= 0 ? 1 : 0);
        EXPECT_EQ(component_dictionary()->Get("GLY") != nullptr, k.installed) << k.dictionaryAge << " " << k.updateAge;
        close_component_dictionary();
        if (k.installed) {
            // The installed dictionary is newer than the update now, readable by all.
            struct stat d, u;
            ASSERT_EQ(stat(Path("component.odb").c_str(), &d), 0);
            ASSERT_EQ(stat(Path("component_new.odb").c_str(), &u), 0);
            // Equal ages count as "not older", so the installed copy must end strictly newer than
            // the update, or every later open would install it again.
            EXPECT_GT(d.st_mtime, u.st_mtime);
            // Mode 0644 means the owner can read and write and everyone else can read.
            EXPECT_EQ(d.st_mode & 0777, 0644u);
        }
    }
    // No temporary copies are left behind.
    for (const auto& e : fs::directory_iterator("root/data/binary")) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "component.odb" || name == "component_new.odb") << name;
    }
}

// A second process that runs `work`, reports through a pipe that it is
// ready, and holds on until released.
class Holder {
  public:
    // Runs work in a forked child so that fcntl locks, which belong to a process, really conflict
    // with this test process.
    template <class Work>
    explicit Holder(Work work) {
        // If either pipe fails, no child is forked: Ready is false and Release does nothing.
        if (pipe(ready_) != 0 || pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child reports success or failure, then blocks on the go pipe, so whatever work
            // acquired stays held until Release. _exit ends the child without running the test
            // framework's exit handlers.
            const char c = work() ? 'y' : 'n';
            (void)!write(ready_[1], &c, 1);
            char x;
            (void)!read(go_[0], &x, 1);
            _exit(0);
        }
        (void)!read(ready_[0], &state_, 1);
    }
    // A Holder leaving scope frees its child, which releases the child's locks.
    ~Holder() { Release(); }
    bool Ready() const { return state_ == 'y'; }
    void Release() {
        // A pid_ of -1 means nothing was forked or the child is already released, so a second
        // call, such as the destructor's after an explicit Release, does nothing.
        if (pid_ <= 0) return;
        const char c = 'g';
        (void)!write(go_[1], &c, 1);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The child has been reaped, so its locks are gone before Release returns.
        pid_ = -1;
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) close(fd);
    }

  private:
    // ready_ carries one byte from the child to the parent; go_ carries one byte from the parent
    // to the child.
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    // Set to 'y' or 'n' by the child, and left at 0 if nothing was read.
    char state_ = 0;
};

// While another process holds the dictionary open, the update stays out. It goes in at the first
// open after that process has exited.
TEST_F(ComponentDictionaryTest, ReaderInAnotherProcessKeepsTheUpdateOut) {
    WriteDictionary("component.odb", {"ALA", "INDEX"});
    Touch("component.odb", -20);
    {
        Holder reader([] {
            ComponentDictionary* d = new ComponentDictionary();  // held until _exit
            return d->Open("root", 2) == 0;
        });
        ASSERT_TRUE(reader.Ready());
        WriteDictionary("component_new.odb", {"ALA", "GLY", "INDEX"});
        Touch("component_new.odb", -10);
        // The reader's lock does not stop this open; the two open calls succeed together.
        ASSERT_EQ(open_component_dictionary("root"), 1);  // read locks share
        EXPECT_EQ(component_dictionary()->Get("GLY"), nullptr);
        close_component_dictionary();
    }
    // The Holder went out of scope above, so the child has exited and the update can now go in.
    ASSERT_EQ(open_component_dictionary("root"), 1);
    EXPECT_NE(component_dictionary()->Get("GLY"), nullptr);
}

TEST_F(ComponentDictionaryTest, WaitForAWriterIsBounded) {
    WriteDictionary("component.odb", {"ALA", "INDEX"});
    // The child takes a non-blocking write lock with fcntl_lock and keeps it until Release.
    Holder writer([] {
        const int fd = open("root/data/binary/component.odb", O_RDWR);
        return fd >= 0 && fcntl_lock(fd, F_SETLK, F_WRLCK, 0, SEEK_SET, 0) == 0;
    });
    ASSERT_TRUE(writer.Ready());
    ComponentDictionary d;
    // Open waits at most about one second for the lock; the logged message names that limit.
    d.SetLockWait(1);
    // -1 reports the lock that could not be taken.
    EXPECT_EQ(d.Open("root", 2), -1);
    writer.Release();
    close_error_log();
    EXPECT_NE(Log().find("is locked by another process; gave up after 1 s"), std::string::npos) << Log();
    // Once the writer is released, the same object opens normally.
    EXPECT_EQ(d.Open("root", 2), 0);
}

// A replacement killed at any moment leaves the old dictionary or the new
// one, whole.
TEST_F(ComponentDictionaryTest, KilledReplacementLeavesAWholeFile) {
    // The old file is 6 << 20 = 6,291,456 bytes; the new one is 4096 bytes longer, so any mix or
    // partial copy differs from both.
    const size_t size = 6u << 20;
    const std::string oldBytes(size, 'o'), newBytes(size + 4096, 'n');
    // A fixed seed repeats the same kill delays on every run.
    std::mt19937 random(3);
    for (int round = 0; round < 8; ++round) {
        std::ofstream(Path("component.odb"), std::ios::binary | std::ios::trunc) << oldBytes;
        std::ofstream(Path("component_new.odb"), std::ios::binary | std::ios::trunc) << newBytes;
        Touch("component.odb", -20);
        Touch("component_new.odb", -10);
        const pid_t pid = fork();
        if (pid == 0) {
            // The child installs the update and exits. It may be killed at any point of the copy
            // or the rename.
            install_component_update(Path("component.odb"), Path("component_new.odb"));
            _exit(0);
        }
        // The delay is 0 to 11,999 µs, chosen at random, before the child is stopped.
        usleep(static_cast<useconds_t>(random() % 12000));
        // SIGKILL cannot be caught, so the child stops wherever it is.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(Path("component.odb"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the exact old bytes or the exact new bytes may be found.
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes) << "round " << round << ": " << bytes.size() << " bytes";
        for (const auto& e : fs::directory_iterator("root/data/binary")) {
            // Removes any file whose name begins with "component.odb." that a killed round left
            // behind, so each round starts from the two files alone.
            if (e.path().filename().string().rfind("component.odb.", 0) == 0) fs::remove(e.path());
        }
    }
    // Left to finish, the replacement installs the new file whole.
    std::ofstream(Path("component.odb"), std::ios::binary | std::ios::trunc) << oldBytes;
    Touch("component.odb", -20);
    Touch("component_new.odb", -10);
    // Run in this process to completion, with no kill.
    install_component_update(Path("component.odb"), Path("component_new.odb"));
    std::ifstream in(Path("component.odb"), std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == newBytes);
}

// The block-store form: component records and a trailer of their first
// items and ids.
TEST_F(ComponentDictionaryTest, BlockStoreMode) {
    {
        // Writes connect.odb in the block-store form: one record per component, then a trailer
        // that lists each record's start and then the ids in the same order.
        FileNavigator store;
        ASSERT_EQ(store.OpenFile(Path("connect.odb").c_str(), 2), 0);
        ASSERT_EQ(store.ReadFileHeader(), 0);
        std::vector<int> starts;
        std::vector<const char*> ids = {"ALA", "SER"};
        for (const char* id : ids) {
            auto c = Chain(id, {"N", "CA", "C"});
            // Write returns where the record begins, and these starts go into the trailer.
            starts.push_back(c->Write(&store));
        }
        int item = 0;
        ASSERT_EQ(store.WriteWords(starts.data(), 2, item), 0);
        ASSERT_EQ(store.WriteStrings(ids.data(), 2, item), 0);
        ASSERT_EQ(store.CloseFile(), 0);
    }
    ComponentDictionary d;
    // Form 1 reads connect.odb; form 2 reads component.odb.
    ASSERT_EQ(d.Open("root", 1), 0);
    ChemComponent* ser = d.Get("SER");
    ASSERT_NE(ser, nullptr);
    EXPECT_EQ(ser->atomCount, 3);
    // GetAtom counts from 0, so 1 is the chain's second atom.
    EXPECT_EQ(ser->GetAtom(1)->name, "CA");
    EXPECT_EQ(d.Get("GLY"), nullptr);
    // A root without the file gives a negative result, and an unknown form gives -1.
    EXPECT_LT(d.Open("nowhere", 1), 0);
    EXPECT_EQ(d.Open("root", 3), -1);
}

// ------------------------------------------------------------- graph cache

class GraphCacheTest : public ComponentDictionaryTest {
  protected:
    void SetUp() override {
        ComponentDictionaryTest::SetUp();
        // Ten components: eight three-atom chains, ZN with one atom, and SPL, whose O9 is added
        // without a bond and so leaves the molecule in two pieces.
        TblFileObj file(Path("component.odb").c_str(), 2);
        std::vector<std::unique_ptr<ChemComponent>> all;
        for (const char* id : {"ALA", "G", "GNOO", "C1", "C2", "C3", "C4", "C5"}) all.push_back(Chain(id, {"C1", "C2", "O3"}));
        all.push_back(Chain("ZN", {"ZN"}));
        auto split = Chain("SPL", {"C1", "C2"});
        split->AddAtom(refdata_test::NewAtom("O9", "O"));
        all.push_back(std::move(split));
        for (auto& c : all) write_chem_comp(c.get(), &file, 0);
        // The file is closed before the dictionary opens it.
        ASSERT_EQ(file.Close(1, 0), 0);
        ASSERT_EQ(open_component_dictionary("root"), 1);
        open_graph_cache();
    }
    void TearDown() override {
        // The cache is closed before the dictionary it was built from.
        close_graph_cache();
        ComponentDictionaryTest::TearDown();
    }
};

TEST_F(GraphCacheTest, OneGraphPerComponent) {
    GraphCache* cache = graph_cache();
    // Calling open again while a cache exists keeps that cache.
    open_graph_cache();  // keeps the cache there is
    ASSERT_EQ(graph_cache(), cache);
    MolGraph* ala = cache->Get("ALA", 0);
    ASSERT_NE(ala, nullptr);
    EXPECT_EQ(ala->VertexCount(), 3);
    EXPECT_EQ(ala->Vertex(1).bondCount, 4);  // each bond both ways
    // A leading '+' reaches the same graph, and Count stays 1.
    EXPECT_EQ(cache->Get("+ALA", 0), ala);
    EXPECT_EQ(cache->Count(), 1);

    MolGraph* g = cache->Get("+G", 0);
    // The second argument selects a variant: "+G" with 1 gives GNOO's graph, a different object
    // from G's.
    MolGraph* deoxy = cache->Get("+G", 1);
    ASSERT_NE(deoxy, nullptr);
    EXPECT_NE(deoxy, g);
    EXPECT_EQ(cache->Get("GNOO", 0), deoxy);

    EXPECT_EQ(cache->Get("ZN", 0), nullptr);   // one atom
    EXPECT_EQ(cache->Get("SPL", 0), nullptr);  // in pieces
    EXPECT_EQ(cache->Get("XYZ", 0), nullptr);  // unknown
    // Only ALA, G and GNOO are counted; ids that yield no graph add nothing.
    EXPECT_EQ(cache->Count(), 3);

    // Growing keeps every graph where it was.
    for (const char* id : {"C1", "C2", "C3", "C4", "C5"}) ASSERT_NE(cache->Get(id, 0), nullptr);
    EXPECT_EQ(cache->Get("ALA", 0), ala);
    EXPECT_EQ(cache->Count(), 8);
    std::vector<std::string> first;
    // First and Next visit each of the 8 cached graphs once.
    for (MolGraph* m = cache->First(); m != nullptr; m = cache->Next()) first.push_back(m->Vertex(0).name);
    EXPECT_EQ(first.size(), 8u);
    close_graph_cache();
    // Closing clears the global pointer.
    EXPECT_EQ(graph_cache(), nullptr);
    // A second close with no cache must be harmless.
    close_graph_cache();
}

}  // namespace

namespace {

TEST(ConvertComponentAtomNames, OlderNamesBecomeNewer) {
    refdata_test::ScopedTempDir dir;
    // Converting names uses the atom-name maps, so they are set up first.
    init_atom_name_maps();
    std::ofstream("old.cif") << "data_A\n"
                                "loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n"
                                "A O1P\nA C5*\nA P\n"
                                "loop_\n_chem_comp_bond.comp_id\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n"
                                "A P O1P\n"
                                "data_ALA\n"
                                "loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\nALA 1HB\nALA CA\n"
                                "data_LIG\n"
                                "loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\nLIG O1P\n";
    // Rewrites atom ids in every block. In the expected output, A's O1P becomes OP1 and C5*
    // becomes C5', ALA's 1HB becomes HB1, P stays the same, and LIG is unchanged.
    convert_component_atom_names("old.cif", "new.cif");
    CifFileObj converted("converted", 2);
    char* message = nullptr;
    ASSERT_EQ(converted.ParseCif("new.cif", &message), 0);
    EXPECT_EQ(message, nullptr);
    // A table that is missing gives an empty column.
    auto column = [&](const char* block, const char* table, const char* name) {
        std::vector<std::string> values;
        ISTable* t = converted.GetTable(block, table);
        if (t == nullptr) return values;
        for (int r = 0; r < t->NumRows(); ++r) {
            CifString cell;
            t->GetCell(cell, t->GetColumnIndex(name), r);
            values.emplace_back(cell.View());
        }
        return values;
    };
    EXPECT_EQ(column("A", "chem_comp_atom", "atom_id"), (std::vector<std::string>{"OP1", "C5'", "P"}));
    // Bond tables are converted as well as atom tables.
    EXPECT_EQ(column("A", "chem_comp_bond", "atom_id_2"), (std::vector<std::string>{"OP1"}));
    EXPECT_EQ(column("ALA", "chem_comp_atom", "atom_id"), (std::vector<std::string>{"HB1", "CA"}));
    EXPECT_EQ(column("LIG", "chem_comp_atom", "atom_id"), (std::vector<std::string>{"O1P"}));

    open_error_log("test", "validation.err");
    // An input that cannot be read is logged and no output file is written.
    convert_component_atom_names("missing.cif", "none.cif");
    close_error_log();
    std::ifstream log("validation.err");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()).find("Read cif file missing.cif failed"),
              std::string::npos);
    EXPECT_FALSE(fs::exists("none.cif"));
}

}  // namespace
