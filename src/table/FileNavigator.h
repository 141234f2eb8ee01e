// Block store under every table file: numbered, typed items laid out in
// 8192-byte blocks, an item index kept in memory and written with the header
// when the file is closed.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

constexpr int BLKSIZE = 8192;
constexpr int WORDSIZE = 4;

// Item kinds as stored in the index.
enum FileNavigatorDataType : unsigned {
    FN_STRINGS = 1,
    FN_STRING = 2,
    FN_WORD = 7,
    FN_WORDS = 8,
    FN_UWORD = 9,
    FN_UWORDS = 10,
};

// Status codes of the block store (0 is success).
enum FileNavigatorStatus : int {
    FN_OK = 0,
    FN_INVALID_FILENAME = -2,
    FN_OPEN_ERROR = -3,
    FN_LSEEK_ERROR = -4,
    FN_NOT_OPEN = -5,
    FN_READ_BEYOND_BLOCK = -6,
    FN_WRITE_BEYOND_BLOCK = -7,
    FN_NULL_STRING = -8,
    FN_NULL_STRINGS = -9,
    FN_NULL_WORDS = -10,
    FN_NULL_UWORDS = -11,
    FN_MIN_BYTES = -12,
    FN_NOT_READ_MODE = -14,
    FN_READ_MODE = -15,
    FN_NOT_WRITE_MODE = -16,
    FN_ALLOC_ERROR = -17,
    FN_WRITE_ERROR = -18,  // a block write or sync failed
    FN_HEADER_SIZE = -20,
    FN_HEADER_INCONSISTENT = -21,
    FN_NO_HEADER = -30,
    FN_INDEX_RANGE = -31,
    FN_BYTES_SHORT = -32,
    FN_EXPECT_STRING = -40,
    FN_EXPECT_STRINGS = -41,
    FN_EXPECT_WORD = -42,
    FN_EXPECT_WORDS = -43,
    FN_EXPECT_UWORD = -44,
    FN_EXPECT_UWORDS = -45,
    FN_STRING_INTEGRITY = -50,
    FN_STRINGS_INTEGRITY = -51,
    FN_WORD_INTEGRITY = -52,
    FN_WORDS_INTEGRITY = -53,
    FN_UWORD_INTEGRITY = -54,
    FN_UWORDS_INTEGRITY = -55,
    FN_DELETED = -60,
    FN_NO_INDEX = -75,
    FN_LIST_ERROR = -80,
    FN_NO_KEYS = -85,
    FN_UWORD_OVERFLOW = -90,
};

// Text of a status code; null when the code has none.
const char* FileNavigatorErrorText(int code);

// File header, block 0, bytes 0-31.
struct IndexInfo {
    unsigned fileIndexBlock;
    unsigned fileIndexNumBlocks;
    unsigned fileIndexLength;
    unsigned numIndices;
    unsigned reserved[4];
};

// One 32-byte index entry.
struct IndexEntry {
    int blockNumber;  // negated when the item is deleted
    unsigned offset;
    unsigned length;
    unsigned dataType;
    unsigned vLength;
    unsigned reserved[3];
};

static_assert(sizeof(IndexInfo) == 32 && sizeof(IndexEntry) == 32);

// Whole blocks of one file through one buffer, with a whole-file fcntl lock
// held from Open to Close. The buffered block may be held back ("dirty") and
// written when another block is needed or at Flush.
class BlockFile {
public:
    BlockFile();
    ~BlockFile();
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    int Open(const char* path, int flags);
    void Close();
    int ReadBlock(int n);
    int WriteBlock(int n);
    int WriteBlockFrom(int n, const char* data);
    // Reads `count` whole blocks from block `first` into dst, past the block
    // buffer (which is only written out first when held back). The bytes the
    // file holds there (the rest of dst zeroed), or -1 on a failed read.
    long ReadBlocksInto(int first, int count, char* dst);
    char* GetBuffer() { return buffer; }

    // The buffer now holds block n with changes not yet written.
    void SetDirty(int n);
    int Flush();
    int Sync();
    bool IsOpen() const { return fd >= 0; }
    int NumBlocks() const { return numBlocks; }
    int CachedBlock() const { return cachedBlock; }
    // Blocks present in the file itself (the held-back block may lie beyond).
    int FileBlocks() const { return fileBlocks; }
    // The first failed block write since Open (0 when none), whoever
    // caused it: a held-back block may be written by a read.
    int WriteStatus() const { return writeStatus; }
    // errno of the last failed system call (open, read, write, sync), 0 when
    // none failed; a directory opened as a block file counts as EISDIR.
    int SystemError() const { return sysError; }

private:
    int WriteAt(int n, const char* data);

    int fd;
    int numBlocks;
    int cachedBlock;
    int fileBlocks;
    bool dirty;
    int writeStatus = 0;
    int sysError = 0;
    char buffer[BLKSIZE];
};

class FileNavigator {
public:
    FileNavigator();
    ~FileNavigator();
    FileNavigator(const FileNavigator&) = delete;
    FileNavigator& operator=(const FileNavigator&) = delete;

    // mode: 1 read, 2 create, 3 update.
    int OpenFile(const char* filename, int mode, int verbose = 0);
    int ReadFileHeader();
    int CloseFile();
    void Close();
    void Init();
    void FreeIndex();

    // Appending; the new item's number goes to newIndex.
    int WriteString(const char* text, int& newIndex);
    int WriteStrings(const char* const* texts, unsigned count, int& newIndex,
                     unsigned* lengths = nullptr, unsigned totalLength = 0);
    int WriteWord(int value, int& newIndex);
    int WriteWords(const int* values, unsigned count, int& newIndex);
    int WriteUWord(unsigned value, int& newIndex);
    int WriteUWords(const unsigned* values, unsigned count, int& newIndex);

    // Writing at an index: append at NumItems(), rewrite in place below it.
    int WriteStringAtIndex(const char* text, int index);
    int WriteStringsAtIndex(const char* const* texts, unsigned count, int index,
                            unsigned* lengths = nullptr, unsigned totalLength = 0);
    int WriteWordAtIndex(int value, int index);
    int WriteWordsAtIndex(const int* values, unsigned count, int index);
    int WriteUWordAtIndex(unsigned value, int index);
    int WriteUWordsAtIndex(const unsigned* values, unsigned count, int index);

    // Reading; results come from the malloc heap, the caller frees them.
    char* GetString(int index, int& err);
    char** GetStrings(int index, unsigned& count, int& err);
    // The texts of a strings item packed into `texts`, each ended by a zero
    // byte, text i at texts[starts[i]]; the status GetStrings would give.
    int GetStringsPacked(int index, std::vector<char>& texts, std::vector<uint32_t>& starts);
    int GetWord(int index, int& err);
    int* GetWords(int index, unsigned& count, int& err);
    unsigned GetUWord(int index, int& err);
    unsigned* GetUWords(int index, unsigned& count, int& err);

    int DeleteItem(int index);
    int UpdateString(const char* text, int index, int& newIndex);
    int UpdateStrings(const char* const* texts, unsigned count, int index, int& newIndex);
    int UpdateWord(int value, int index, int& newIndex);
    int UpdateWords(const int* values, unsigned count, int index, int& newIndex);
    int UpdateUWord(unsigned value, int index, int& newIndex);
    int UpdateUWords(const unsigned* values, unsigned count, int index, int& newIndex);

    int GetLastDataBuffer();
    int GetDataBufferAtIndex(int index);

    static int ReverseWord(int word);
    static unsigned ReverseUWord(unsigned word);
    static void ReverseHeader(const IndexInfo& in, IndexInfo& out);
    static void ReverseIndexEntry(const IndexEntry& in, IndexEntry& out);

    // Trace log (only when opened verbose).
    void PrintError(int code);
    void PrintIndex();
    void PrintIndexEntry(int entry);
    void PrintItems();
    void PrintBuffer();

    // State queries.
    int NumItems() const { return _nextDataItemIndex; }
    int GetMode() const { return _mode; }
    bool IsOpen() const { return _blockFile.IsOpen(); }
    bool HasIndex() const { return _indices != nullptr || _indexOnDisk; }
    const IndexInfo& Header() const { return _indexInfo; }
    // A copy of entry `index`; none when out of range or unreadable.
    std::optional<IndexEntry> Entry(int index) const;
    // First failure of a write since the file was opened (0 when none).
    int FirstError() const { return _firstError; }
    // Why the last failing system call failed (errno), 0 when none did.
    int SystemError() const { return _blockFile.SystemError(); }

private:
    int CheckWrite(int index) const;
    int CheckRead(int index, unsigned type, int wrongType, IndexEntry& e) const;
    // Entry `index` (in range) into e: from memory, or from the index on
    // disk of a file opened for reading.
    int LoadEntry(int index, IndexEntry& e) const;
    int CheckUpdate(int index, unsigned type, int wrongType) const;
    int GrowIndex(int index);
    int WriteEncoding(int index, unsigned dataType, const char* bytes, unsigned length);
    int LoadBlock(int n, bool zeroFresh);
    int ReadItemBytes(const IndexEntry& e, std::vector<char>& out, int shortCode);
    // A strings item's bytes into `bytes`, its layout checked; n its count.
    int ReadStringsItem(int index, std::vector<char>& bytes, uint32_t& n);
    int Note(int status);
    void AppendPosition(unsigned length, unsigned& block, unsigned& offset) const;
    int EncodeStrings(const char* const* texts, unsigned count, const unsigned* lengths,
                      unsigned totalLength);
    template <typename T>
    void EncodeWords(const T* values, unsigned count);
    template <typename Write>
    int Append(int& newIndex, Write write);
    uint32_t ReadWordItem(int index, unsigned type, int wrongType, int integrityCode, int& err);
    template <typename T>
    T* ReadWordsItem(int index, unsigned type, int wrongType, int integrityCode, unsigned& count, int& err);
    std::ostream* Trace();

    IndexInfo _indexInfo;
    IndexEntry* _indices;
    std::ofstream _log;
    int _verbose;
    unsigned _indicesAllocated;
    unsigned _currentOffset;
    unsigned _currentBlock;
    int _nextDataItemIndex;
    const char* _filename;
    char* _buffer;
    int _mode;
    BlockFile _blockFile;

    // Blocks of the index of the file as opened for update: left untouched
    // until the new header is on disk, so a crash keeps the old file readable.
    unsigned _keepFirst = 0;
    unsigned _keepEnd = 0;
    int _firstError = 0;
    std::vector<char> _scratch;

    // A file opened for reading keeps its index on disk (checked whole by
    // ReadFileHeader) and decodes entries as they are asked for, through a
    // copy of one index block: a large file's index is never held whole.
    bool _indexOnDisk = false;
    mutable int _indexBlockHeld = -1;
    mutable std::vector<char> _indexBlock;
};
