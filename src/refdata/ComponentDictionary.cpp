/*
 * Serves chemical components from a dictionary file or a block store through one id index of
 * DrugInfo keys. In mode 2, Open first installs a newer update by copying it beside the dictionary
 * and renaming it over it, under a write lock. It then holds a shared lock on the dictionary and
 * lists its block names as keys. In mode 1 it reads ids and record starts from the store's last
 * two items. Each component is read on first request, kept in loaded_, and found again through its
 * key's cacheIndex. A single global instance is made and replaced by open_component_dictionary.
 */
#include "refdata/ComponentDictionary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cif/CifFileObj.h"
#include "core/ErrorLog.h"
#include "core/FileLock.h"
#include "refdata/ChemCompIO.h"
#include "table/FileNavigator.h"
#include "table/ISTable.h"

namespace {

ComponentDictionary* g_dictionary = nullptr;

constexpr int kPollSeconds = 5;  // between looks at a conflicting lock
constexpr int kCopyChunk = 8192;

std::string BinaryPath(const char* root, const char* name) {
    return std::string(root != nullptr ? root : "") + "/data/binary/" + name;
}

// Seconds are compared first, then nanoseconds. Equal times count as not older, so an update
// stamped at the same instant is still installed.
bool NotOlder(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec;
}

// F_SETLK does not wait: a conflicting lock makes it fail at once, so callers decide whether to
// retry.
int LockWholeFile(int fd, int type) { return fcntl_lock(fd, F_SETLK, type, 0, SEEK_SET, 0); }

// The two errno values fcntl gives when another process's lock conflicts.
bool LockConflict(int error) { return error == EACCES || error == EAGAIN; }

std::string StatusText(int status) {
    const char* text = FileNavigatorErrorText(status);
    return text != nullptr ? text : "status " + std::to_string(status);
}

// Writes all of n bytes; false on a failure.
bool WriteAll(int fd, const char* data, size_t n) {
    // write may take fewer bytes than asked, so the rest is sent again. An interrupted call is
    // retried.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies the update into a new file beside the target, flushed to disk and
// readable by all; its name, or "" on a failure (errno set).
std::string CopyBeside(const std::string& update, const std::string& target) {
    const int in = ::open(update.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return "";
    // mkstemp replaces the X's and creates the file in the target's own directory, so the later
    // rename stays on one file system.
    std::string temporary = target + ".XXXXXX";
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        const int e = errno;
        ::close(in);
        errno = e;
        return "";
    }
    char buffer[kCopyChunk];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        // n is 0 at end of file, which ends the copy normally.
        if (n <= 0) break;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // mkstemp creates the file private to the owner, so it is opened to all. fsync makes the
    // contents durable before the rename can expose them.
    ok = ok && ::fchmod(out, 0644) == 0 && ::fsync(out) == 0;
    // errno is saved here because close may overwrite the cause of an earlier failure.
    const int e = errno;
    // close runs first so the descriptor is always closed, even when ok is already false.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = e;
        return "";
    }
    return temporary;
}

void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a/b/c" gives "/a/b", "/c" gives "/", and a bare name gives ".".
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

int install_component_update(const std::string& dictionary, const std::string& update) {
    struct stat dictStat, updateStat;
    if (::stat(dictionary.c_str(), &dictStat) != 0 || ::stat(update.c_str(), &updateStat) != 0 ||
        !NotOlder(updateStat, dictStat)) {
        return 0;
    }
    // The write lock is taken first and only then is anything replaced: a
    // process that holds the dictionary open keeps the update out.
    const int fd = ::open(dictionary.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error_log_printf(2, "%s is not installed: %s cannot be written (%s)", update.c_str(),
                         dictionary.c_str(), std::strerror(errno));
        return -1;
    }
    // Any other process's shared or write lock makes this fail at once. The install is then
    // skipped with 0, not treated as an error.
    if (LockWholeFile(fd, F_WRLCK) != 0) {
        ::close(fd);
        return 0;
    }
    int result = 1;
    const std::string temporary = CopyBeside(update, dictionary);
    // rename replaces the dictionary's name in one step; readers still holding the old file keep
    // reading it.
    if (temporary.empty() || ::rename(temporary.c_str(), dictionary.c_str()) != 0) {
        error_log_printf(1, "%s could not be installed as %s: %s", update.c_str(), dictionary.c_str(),
                         std::strerror(errno));
        if (!temporary.empty()) ::unlink(temporary.c_str());
        result = -1;
    } else {
        SyncDirectoryOf(dictionary);
    }
    // The lock is on the replaced file's descriptor and is released with it.
    LockWholeFile(fd, F_UNLCK);
    ::close(fd);
    return result;
}

// ------------------------------------------------------- ComponentDictionary

ComponentDictionary::~ComponentDictionary() {
    Close();
    Free();
}

// Resets members to the unopened state without closing anything; Free closes the file objects
// before calling it.
void ComponentDictionary::Init() {
    loaded_.clear();
    accessMode_ = -1;
    lockFd_ = -1;
    indexEntryCount_ = 0;
    store_ = nullptr;
    file_ = nullptr;
}

void ComponentDictionary::Free() {
    CloseFiles();
    loaded_.clear();
    Init();
}

void ComponentDictionary::CloseFiles() {
    if (store_ != nullptr) {
        store_->CloseFile();
        delete store_;
        store_ = nullptr;
    }
    if (file_ != nullptr) {
        file_->Close(1, 0);
        delete file_;
        file_ = nullptr;
    }
}

void ComponentDictionary::Close() {
    CloseFiles();
    if (lockFd_ >= 0) {
        LockWholeFile(lockFd_, F_UNLCK);
        ::close(lockFd_);
    }
    lockFd_ = -1;
    accessMode_ = -1;
}

int ComponentDictionary::TakeSharedLock(const std::string& dictionary) {
    // A process installing an update holds the write lock for as long as the
    // copy takes; the wait is bounded. The file may have been replaced while
    // we waited: then the lock is taken again on the new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(dictionary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error_log_printf(1, "Component dictionary %s cannot be opened: %s", dictionary.c_str(),
                             std::strerror(errno));
            return -1;
        }
        int waited = 0;
        // Polls in steps of at most kPollSeconds until lockWait_ is used up. A wait of 7 sleeps 5
        // then 2 seconds; a wait of 0 gives up at the first conflict.
        while (LockWholeFile(fd, F_RDLCK) != 0) {
            const int e = errno;
            if (!LockConflict(e) || waited >= lockWait_) {
                if (LockConflict(e)) {
                    error_log_printf(1, "Component dictionary %s is locked by another process; gave up after %d s",
                                     dictionary.c_str(), waited);
                } else {
                    error_log_printf(1, "Component dictionary %s cannot be locked: %s", dictionary.c_str(),
                                     std::strerror(e));
                }
                ::close(fd);
                return -1;
            }
            const int pause = std::min(kPollSeconds, lockWait_ - waited);
            ::sleep(static_cast<unsigned>(pause));
            waited += pause;
        }
        struct stat held, current;
        // Matching device and inode show that the locked file is still the one at the path. A
        // mismatch means an update was renamed in during the wait.
        if (::fstat(fd, &held) == 0 && ::stat(dictionary.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            // The lock lasts as long as this descriptor stays open; Close releases both.
            lockFd_ = fd;
            return 0;
        }
        ::close(fd);
    }
    error_log_printf(1, "Component dictionary %s keeps being replaced", dictionary.c_str());
    return -1;
}

int ComponentDictionary::OpenTableFile(const std::string& dictionary) {
    file_ = new CifFileObj(dictionary.c_str(), 1, 80, "?", nullptr);
    if (file_->OpenStatus() != 0) {
        error_log_printf(1, "Component dictionary %s cannot be read: %s", dictionary.c_str(),
                         StatusText(file_->OpenStatus()).c_str());
        return -1;
    }
    // The block names straight from the file's directory, in block order.
    const auto& blocks = file_->BlockDirectory().GetData();
    // Uses the smaller of the directory's count and the block count, with a negative block count
    // taken as 0.
    const uint32_t count = std::min<uint32_t>(blocks.Count(), static_cast<uint32_t>(std::max(0, file_->GetNumBlocks())));
    std::vector<const char*> ids;
    ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = blocks[i].name != nullptr ? blocks[i].name : "";
        // The listing block is no component, wherever it stands.
        if (std::strcmp(name, "INDEX") != 0 && std::strlen(name) <= kMaxIdLength) ids.push_back(name);
    }
    // Keys of this mode keep position 0; cacheIndex -1 marks them as not yet loaded.
    index_.InsertEach(ids.size(), [&ids](size_t i, DrugInfo& key) {
        key.SetName(ids[i]);
        key.cacheIndex = -1;
    });
    indexEntryCount_ += static_cast<int>(ids.size());
    return 0;
}

int ComponentDictionary::OpenBlockStore(const std::string& path) {
    store_ = new FileNavigator();
    int r = store_->OpenFile(path.c_str(), 1);
    if (r == 0) r = store_->ReadFileHeader();
    const int c = store_->NumItems();
    int* starts = nullptr;
    char** ids = nullptr;
    unsigned nStarts = 0, nIds = 0;
    // The store's last two items hold the record start words and the id strings, which must be
    // equal in number.
    if (r == 0 && c < 2) r = FN_HEADER_INCONSISTENT;
    if (r == 0) starts = store_->GetWords(c - 2, nStarts, r);
    if (r == 0) ids = store_->GetStrings(c - 1, nIds, r);
    if (r == 0 && nStarts != nIds) r = FN_HEADER_INCONSISTENT;
    if (r == 0) {
        for (unsigned i = 0; i < nIds; ++i) {
            DrugInfo key(ids[i]);
            key.position = starts[i];
            key.cacheIndex = -1;
            index_.Insert(key);
        }
        indexEntryCount_ = static_cast<int>(nIds);
    }
    // When a read failed, nIds is 0 and ids is null, so only the plain frees run.
    for (unsigned i = 0; i < nIds; ++i) std::free(ids[i]);
    std::free(ids);
    std::free(starts);
    // On a failure the store is dropped and the index stays empty, so every lookup finds nothing.
    if (r != 0) {
        error_log_printf(1, "Component store %s cannot be read: %s", path.c_str(), StatusText(r).c_str());
        store_->CloseFile();
        delete store_;
        store_ = nullptr;
    }
    return r;
}

int ComponentDictionary::Open(const char* dataRoot, int mode) {
    Close();  // files and lock of an earlier open
    if (mode != 1 && mode != 2) return -1;
    accessMode_ = 1;
    index_.Clear();
    indexEntryCount_ = 0;
    if (mode == 1) return OpenBlockStore(BinaryPath(dataRoot, "connect.odb"));

    const std::string dictionary = BinaryPath(dataRoot, "component.odb");
    // The result is not needed: failures are already logged, and the open goes on with whichever
    // file now stands at the path.
    install_component_update(dictionary, BinaryPath(dataRoot, "component_new.odb"));
    // The shared lock is taken before reading, so no update can be installed while this process
    // has the file open.
    if (TakeSharedLock(dictionary) != 0) return -1;
    return OpenTableFile(dictionary);
}

int ComponentDictionary::Find(const char* id) {
    if (id == nullptr || index_.GetRoot() == -1) return -1;
    // For example, "+ATP" is searched as "ATP".
    if (*id == '+') ++id;
    // Longer ids were never indexed, so they are rejected without a search.
    if (std::strlen(id) > kMaxIdLength) return -1;
    return index_.Search(DrugInfo(id));
}

int ComponentDictionary::LoadCurrent() {
    DrugInfo* key = index_.GetCurrentPtr();
    if (key == nullptr) return -1;
    // Already loaded: the cached position is returned without reading again.
    if (key->cacheIndex >= 0 && key->cacheIndex < LoadedCount()) return key->cacheIndex;
    auto component = std::make_unique<ChemComponent>();
    int r = -1;
    if (store_ != nullptr) {
        r = component->Read(key->position, store_);
    } else if (file_ != nullptr) {
        r = read_chem_comp(component.get(), file_, key->name, 0);
    }
    // The component is served with whatever was read, but the fault is told
    // once: it stays loaded and is not read again.
    if (r < 0) {
        error_log_printf(2, "Component %s could not be read completely from the component dictionary",
                         key->name);
    }
    // Recording the position in the key makes the next request for this id a cache hit.
    key->cacheIndex = LoadedCount();
    loaded_.push_back(std::move(component));
    return key->cacheIndex;
}

ChemComponent* ComponentDictionary::Get(const char* id) {
    if (Find(id) < 0) return nullptr;
    const int position = LoadCurrent();
    return position >= 0 ? loaded_[static_cast<size_t>(position)].get() : nullptr;
}

ChemComponent* ComponentDictionary::Current() {
    // GetFirst moves the cursor to the first key in id order, which LoadCurrent then reads.
    if (index_.GetRoot() == -1 || index_.GetFirst() < 0) return nullptr;
    const int position = LoadCurrent();
    return position >= 0 ? loaded_[static_cast<size_t>(position)].get() : nullptr;
}

ChemComponent* ComponentDictionary::Next() {
    if (index_.GetRoot() == -1 || index_.GetNext() < 0) return nullptr;
    const int position = LoadCurrent();
    return position >= 0 ? loaded_[static_cast<size_t>(position)].get() : nullptr;
}

ISTable* ComponentDictionary::GetIndexTable() {
    // Only mode 2 has a table file, so mode 1 gives null.
    return file_ != nullptr ? file_->GetTable("INDEX", "index") : nullptr;
}

// ------------------------------------------------------------------- global

ComponentDictionary* component_dictionary() { return g_dictionary; }

int open_component_dictionary(const char* dataRoot) {
    close_component_dictionary();
    g_dictionary = new ComponentDictionary();
    // Open gives 0 or a negative status; a failed dictionary object is still kept as the global
    // one.
    return g_dictionary->Open(dataRoot, 2) >= 0 ? 1 : 0;
}

void close_component_dictionary() {
    delete g_dictionary;
    g_dictionary = nullptr;
}
