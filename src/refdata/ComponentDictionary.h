// The chemical-component dictionary: components served by id, each read
// from "component.odb" the first time it is asked for and kept for the run.
//
// Several runs share one data root. Every process holds a shared lock on
// the dictionary file while it has it open; an update, "component_new.odb",
// is installed over the dictionary at open time only when no process holds
// a lock on it, by renaming a complete copy into place, so a reader sees the
// old file or the new one, never a part.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/BTreeObj.h"
#include "core/IndexKeys.h"
#include "refdata/ChemComponent.h"

class CifFileObj;
class FileNavigator;
class ISTable;

// A component id as an index key: at most 7 characters, ordered byte-wise.
class ComponentIdKey {
  public:
    ComponentIdKey() = default;
    explicit ComponentIdKey(const char* id) { SetName(id); }
    void SetName(const char* id) { index_keys::CopyText(name, id); }
    const char* GetName() const { return name; }

    int operator<(const ComponentIdKey& o) const { return index_keys::TextLess(name, o.name); }
    int operator==(const ComponentIdKey& o) const { return index_keys::TextEqual(name, o.name); }

    char name[8] = {};
};

// Key of the dictionary's index: a component id and where the component is.
class DrugInfo : public ComponentIdKey {
  public:
    using ComponentIdKey::ComponentIdKey;

    int position = 0;    // block-store item of the component's record (mode 1)
    int cacheIndex = 0;  // position among the loaded components; -1 not loaded
};

class ComponentDictionary {
  public:
    // Longest an id may be (the key's capacity).
    static constexpr size_t kMaxIdLength = sizeof(DrugInfo::name) - 1;
    // How long Open waits for a conflicting lock, in seconds, by default.
    static constexpr int kDefaultLockWait = 60;

    ComponentDictionary() = default;
    ~ComponentDictionary();
    ComponentDictionary(const ComponentDictionary&) = delete;
    ComponentDictionary& operator=(const ComponentDictionary&) = delete;

    void Init();
    // Frees the loaded components and the file objects.
    void Free();
    // Mode 2: "<root>/data/binary/component.odb" (first brought up to date
    // from "component_new.odb"), held under a shared lock. Mode 1: the block
    // store "connect.odb". 0 on success; negative with a line in the error
    // log when the file is missing, unreadable or locked for too long.
    int Open(const char* dataRoot, int mode);
    // Releases the files and the lock; loaded components stay until Free.
    void Close();

    // Searches an id (one leading "+" dropped); 0 or more when found, with
    // the cursor on it.
    int Find(const char* id);
    // The loaded position of the component under the cursor, reading it first
    // when needed.
    int LoadCurrent();
    // The component of that id, or null; the dictionary keeps it.
    ChemComponent* Get(const char* id);
    // Walk in id order.
    ChemComponent* Current();
    ChemComponent* Next();
    // The table "index" of the block "INDEX", or null.
    ISTable* GetIndexTable();

    // Bounds the wait for another process's write lock (seconds).
    void SetLockWait(int seconds) { lockWait_ = seconds < 0 ? 0 : seconds; }

    int LoadedCount() const { return static_cast<int>(loaded_.size()); }
    int IndexEntryCount() const { return indexEntryCount_; }
    int AccessMode() const { return accessMode_; }
    int LockDescriptor() const { return lockFd_; }

  private:
    int OpenTableFile(const std::string& dictionary);
    int OpenBlockStore(const std::string& path);
    int TakeSharedLock(const std::string& dictionary);
    void CloseFiles();

    std::vector<std::unique_ptr<ChemComponent>> loaded_;
    int accessMode_ = -1;
    int lockFd_ = -1;
    int indexEntryCount_ = 0;
    int lockWait_ = kDefaultLockWait;
    BTreeObj<DrugInfo> index_;
    FileNavigator* store_ = nullptr;
    CifFileObj* file_ = nullptr;
};

// Brings "component_new.odb" in over "component.odb" when both exist, the
// update is not older and no process holds a lock on the dictionary. 1 when
// installed, 0 when not needed or skipped, -1 on a failure (logged).
int install_component_update(const std::string& dictionary, const std::string& update);

// The dictionary of the run; null while none is open.
ComponentDictionary* component_dictionary();
// Replaces the run's dictionary by a newly opened one; 1 on success, 0 when
// it could not be opened (the object stays, without components).
int open_component_dictionary(const char* dataRoot);
void close_component_dictionary();
