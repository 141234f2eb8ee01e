/*
 * Stores numbered items (strings, string lists, signed and unsigned 32-bit words and word lists)
 * in a file of fixed-size blocks, with every number little-endian. Block 0 holds the header, and
 * items are packed from block 1 at 4-byte-aligned offsets, possibly spanning blocks. An index of
 * 32-byte entries follows the data: ReadFileHeader loads and checks it, and CloseFile writes a new
 * index and then the header. BlockFile owns the descriptor, a whole-file fcntl lock and the one
 * block buffer that FileNavigator uses through _buffer. After OpenFile, ReadFileHeader must run
 * before items are read or written.
 */
#include "table/FileNavigator.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every number in the file is a little-endian 32-bit word.
inline uint32_t ToLittle(uint32_t v) {
    // On a big-endian host each word is swapped, so the bytes on disk are the same on either byte
    // order; on a little-endian host the value passes through.
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(v);
    return v;
}

inline void Put32(char* p, uint32_t v) {
    v = ToLittle(v);
    std::memcpy(p, &v, 4);
}

inline uint32_t Get32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return ToLittle(v);
}

// Rounds up to a multiple of 4: 5 and 8 give 8, and 9 gives 12.
inline uint64_t Round4(uint64_t v) { return (v + 3) & ~uint64_t{3}; }

// A deleted item carries a negated block number, and this recovers the block. Negating in unsigned
// arithmetic avoids overflow for INT_MIN.
inline unsigned AbsBlock(int b) { return b < 0 ? 0u - static_cast<unsigned>(b) : static_cast<unsigned>(b); }

// An index entry on disk is 32 bytes: block, offset, length, type, vLength, then three reserved
// words.
void EncodeEntry(char* p, const IndexEntry& e) {
    Put32(p, static_cast<uint32_t>(e.blockNumber));
    Put32(p + 4, e.offset);
    Put32(p + 8, e.length);
    Put32(p + 12, e.dataType);
    Put32(p + 16, e.vLength);
    for (int i = 0; i < 3; ++i) Put32(p + 20 + 4 * i, e.reserved[i]);
}

void DecodeEntry(const char* p, IndexEntry& e) {
    e.blockNumber = static_cast<int>(Get32(p));
    e.offset = Get32(p + 4);
    e.length = Get32(p + 8);
    e.dataType = Get32(p + 12);
    e.vLength = Get32(p + 16);
    for (int i = 0; i < 3; ++i) e.reserved[i] = Get32(p + 20 + 4 * i);
}

bool KnownType(unsigned t) {
    return t == FN_STRINGS || t == FN_STRING || t == FN_WORD || t == FN_WORDS || t == FN_UWORD ||
           t == FN_UWORDS;
}

// An entry must describe an item inside the data area, which ends where the
// index begins.
bool SoundEntry(const IndexEntry& e, uint64_t dataEnd) {
    // start is the item's byte position counted from the start of block 1. dataEnd is the byte
    // count from block 1 up to the index, so the item together with its reserved vLength must end
    // before the index.
    const unsigned b = AbsBlock(e.blockNumber);
    const uint64_t start = (static_cast<uint64_t>(b) - 1) * BLKSIZE + e.offset;
    // The offset must be aligned and leave room for a 4-byte word inside its block. Lengths below
    // 4 and unknown types are refused.
    bool ok = b >= 1 && b <= static_cast<unsigned>(INT_MAX) && e.offset <= BLKSIZE - 4 && e.offset % 4 == 0 &&
              KnownType(e.dataType) && e.length >= 4 && e.vLength >= e.length && start + e.vLength <= dataEnd;
    // A single word item must be exactly 4 bytes long.
    if (ok && (e.dataType == FN_WORD || e.dataType == FN_UWORD)) ok = e.length == 4;
    return ok;
}

// New and empty files get room for 1000 entries, and GrowIndex doubles from there.
constexpr unsigned kInitialEntries = 1000;
// Number of 32-byte entries in one index block.
constexpr unsigned kEntriesPerBlock = BLKSIZE / 32;
// Largest unsigned word the writers accept; larger values are refused with FN_UWORD_OVERFLOW.
constexpr unsigned kMaxUWord = 0x7fffffffu;
// Index blocks checked per read while a header is read.
constexpr int kIndexBlocksPerRead = 8;

}  // namespace

// Gives the text for each status code. Codes not listed give null, so a caller must check before
// printing.
const char* FileNavigatorErrorText(int code) {
    switch (code) {
    case 0: return "No error";
    case -2: return "Invalid filename";
    case -3: return "Error opening file";
    case -4: return "Lseek error";
    case -5: return "File not open";
    case -6: return "Attempting to read beyond block boundary";
    case -7: return "Attempting to write beyond block boundary";
    case -8: return "Attempting to write a null string";
    case -9: return "Attempting to write a null array of strings";
    case -10: return "Attempting to write a null array of words";
    case -11: return "Attempting to write a null array of unsigned words";
    case -12: return "Minimum bytes not read";
    case -14: return "File is not read mode";
    case -15: return "File is read mode";
    case -16: return "File is not write mode";
    case -17: return "Allocation error";
    case -18: return "Block write error";
    case -20: return "File header size inconsistent";
    case -21: return "File header inconsistency";
    case -30: return "Header has not been read yet";
    case -31: return "Index out of range";
    case -32: return "Not enough bytes read";
    case -40: return "Expected a string";
    case -41: return "Expected strings";
    case -42: return "Expected a word";
    case -43: return "Expected words";
    case -44: return "Expected an unsigned word";
    case -45: return "Expected unsigned words";
    case -50: return "String integrity error";
    case -51: return "Strings integrity error";
    case -52: return "Word integrity error";
    case -53: return "Words integrity error";
    case -54: return "Unsigned word integrity error";
    case -55: return "Unsigned words integrity error";
    case -60: return "Data item has been deleted";
    case -75: return "Index not constructed";
    case -80: return "List building error";
    case -85: return "Keys not set";
    case -90: return "uWord datatype overflow error";
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- BlockFile

BlockFile::BlockFile() : fd(-1), numBlocks(0), cachedBlock(-1), fileBlocks(0), dirty(false) {
    // The buffer starts zeroed and cachedBlock starts at -1, so no block counts as cached until
    // one is read or written.
    std::memset(buffer, 0, sizeof buffer);
}

BlockFile::~BlockFile() { Close(); }

int BlockFile::Open(const char* path, int flags) {
    // A null or empty path fails before any state changes.
    if (path == nullptr || *path == '\0') return FN_INVALID_FILENAME;
    int newFd;
    // Truncation waits until the lock is held.
    do {
        // ftruncate runs only once the lock is held, so a file that another process holds locked
        // is not emptied under it. Mode 0600 applies only when the file is created.
        newFd = ::open(path, (flags & ~O_TRUNC) | O_CLOEXEC, 0600);
    } while (newFd < 0 && errno == EINTR);
    if (newFd < 0) {
        sysError = errno;
        return FN_OPEN_ERROR;
    }
    // Everything below keeps the reason of its failure.
    auto fail = [&](int code) {
        sysError = errno;
        ::close(newFd);
        return code;
    };

    struct flock lock {};
    // A read-only open takes a shared lock and other modes take an exclusive one, over the whole
    // file (l_len 0 reaches its end). F_SETLKW blocks until the lock is granted and is retried on
    // EINTR.
    lock.l_type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    while (::fcntl(newFd, F_SETLKW, &lock) == -1) {
        if (errno != EINTR) return fail(FN_OPEN_ERROR);
    }
    if ((flags & O_TRUNC) && ::ftruncate(newFd, 0) != 0) return fail(FN_OPEN_ERROR);
    struct stat st {};
    if (::fstat(newFd, &st) != 0) return fail(FN_OPEN_ERROR);
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return fail(FN_OPEN_ERROR);
    }
    if (::lseek(newFd, 0, SEEK_SET) < 0) return fail(FN_LSEEK_ERROR);
    // The previous descriptor is closed only once the new one is fully set up, so a failed Open
    // leaves the old file and state as they were.
    if (fd >= 0) ::close(fd);
    fd = newFd;
    // The size is rounded up and capped at INT_MAX: one block plus one byte counts as two blocks,
    // the last one read short. fileBlocks counts blocks on disk; numBlocks also covers blocks
    // marked dirty beyond them.
    uint64_t blocks = (static_cast<uint64_t>(st.st_size) + BLKSIZE - 1) / BLKSIZE;
    numBlocks = blocks > INT_MAX ? INT_MAX : static_cast<int>(blocks);
    fileBlocks = numBlocks;
    cachedBlock = -1;
    dirty = false;
    writeStatus = 0;
    sysError = 0;
    return 0;
}

void BlockFile::Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    numBlocks = 0;
    fileBlocks = 0;
    cachedBlock = -1;
    dirty = false;
}

int BlockFile::ReadBlock(int n) {
    if (fd < 0) return FN_NOT_OPEN;
    // A cache hit returns at once without touching the file, so a dirty buffer is read back as it
    // stands.
    if (n == cachedBlock) return BLKSIZE;
    if (n < 0 || n >= numBlocks) return FN_READ_BEYOND_BLOCK;
    // Loading another block would overwrite unwritten changes, so those are flushed first, and a
    // failed flush aborts the read.
    if (dirty) {
        int r = Flush();
        if (r < 0) return r;
    }
    // The cache tag is dropped before reading, so a failed or short read never leaves the buffer
    // tagged as a block it does not hold.
    cachedBlock = -1;
    size_t got = 0;
    off_t base = static_cast<off_t>(n) * BLKSIZE;
    while (got < static_cast<size_t>(BLKSIZE)) {
        ssize_t r = ::pread(fd, buffer + got, BLKSIZE - got, base + static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            sysError = errno;
            std::memset(buffer, 0, BLKSIZE);
            return -1;
        }
        // At end of file the rest of the buffer is zeroed and the short count returned. The block
        // is not cached, so the next call reads it again.
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    if (got < static_cast<size_t>(BLKSIZE)) {
        std::memset(buffer + got, 0, BLKSIZE - got);
        return static_cast<int>(got);
    }
    cachedBlock = n;
    return BLKSIZE;
}

int BlockFile::WriteAt(int n, const char* data) {
    size_t done = 0;
    off_t base = static_cast<off_t>(n) * BLKSIZE;
    while (done < static_cast<size_t>(BLKSIZE)) {
        // pwrite leaves the file position alone. Partial writes are resumed, EINTR is retried, and
        // a zero return is taken as a full disk.
        ssize_t r = ::pwrite(fd, data + done, BLKSIZE - done, base + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            sysError = errno;
            break;
        }
        if (r == 0) {
            sysError = ENOSPC;
            break;
        }
        done += static_cast<size_t>(r);
    }
    if (done < static_cast<size_t>(BLKSIZE)) {
        // Only the first failure is kept in writeStatus, for CloseFile to report.
        if (writeStatus == 0) writeStatus = FN_WRITE_ERROR;
        return -1;
    }
    // A successful write extends both block counts to include block n.
    if (n + 1 > fileBlocks) fileBlocks = n + 1;
    if (n + 1 > numBlocks) numBlocks = n + 1;
    return BLKSIZE;
}

int BlockFile::WriteBlock(int n) {
    if (fd < 0) return FN_NOT_OPEN;
    if (n < 0) return FN_WRITE_BEYOND_BLOCK;
    // Writes the shared buffer as block n, which afterwards counts as cached and clean.
    if (n + 1 > numBlocks) numBlocks = n + 1;
    int r = WriteAt(n, buffer);
    cachedBlock = n;
    dirty = false;
    return r;
}

int BlockFile::WriteBlockFrom(int n, const char* data) {
    if (fd < 0) return FN_NOT_OPEN;
    if (n < 0) return FN_WRITE_BEYOND_BLOCK;
    if (data == nullptr) return FN_NULL_STRING;
    // The caller's bytes replace block n whole, so a cached copy of it, dirty or not, is dropped
    // instead of being written later over the new data.
    if (n == cachedBlock) {
        cachedBlock = -1;
        dirty = false;
    }
    return WriteAt(n, data);
}

long BlockFile::ReadBlocksInto(int first, int count, char* dst) {
    if (fd < 0) return FN_NOT_OPEN;
    // The test is written as first > numBlocks - count so that first + count cannot overflow.
    if (first < 0 || count < 0 || first > numBlocks - count) return FN_READ_BEYOND_BLOCK;
    // A dirty cached block inside the range is flushed first, so the file holds its current bytes
    // when they are read past the cache.
    if (dirty && cachedBlock >= first && cachedBlock < first + count) {
        int r = Flush();
        if (r < 0) return r;
    }
    const size_t want = static_cast<size_t>(count) * BLKSIZE;
    size_t got = 0;
    const off_t base = static_cast<off_t>(first) * BLKSIZE;
    while (got < want) {
        ssize_t r = ::pread(fd, dst + got, want - got, base + static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            sysError = errno;
            std::memset(dst, 0, want);
            return -1;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    // Bytes past the end of the file come back as zeros; the return value tells how many were
    // really read.
    if (got < want) std::memset(dst + got, 0, want - got);
    return static_cast<long>(got);
}

// Marks the buffer as block n with unwritten changes without reading anything, so the caller must
// already have filled or loaded it.
void BlockFile::SetDirty(int n) {
    cachedBlock = n;
    dirty = true;
    if (n + 1 > numBlocks) numBlocks = n + 1;
}

int BlockFile::Flush() {
    if (!dirty) return 0;
    // dirty is cleared before the write, so a failed write is reported once and not retried by
    // later flushes; the block then leaves the cache.
    dirty = false;
    if (fd < 0 || cachedBlock < 0) return FN_NOT_OPEN;
    if (WriteAt(cachedBlock, buffer) != BLKSIZE) {
        cachedBlock = -1;
        return FN_WRITE_ERROR;
    }
    return 0;
}

// fsync forces written blocks to storage; CloseFile relies on it to put the index on disk before
// the header.
int BlockFile::Sync() {
    if (fd < 0) return FN_NOT_OPEN;
    if (::fsync(fd) == 0) return 0;
    sysError = errno;
    return FN_WRITE_ERROR;
}

// ------------------------------------------------------------ FileNavigator

FileNavigator::FileNavigator()
    : _indexInfo{}, _indices(nullptr), _verbose(0), _indicesAllocated(0), _currentOffset(0),
      _currentBlock(1), _nextDataItemIndex(0), _filename(nullptr), _buffer(nullptr), _mode(1) {
    // _buffer aliases the BlockFile buffer, so every item read and write goes through that one
    // block. Close then sets the rest of the state to that of a closed navigator.
    _buffer = _blockFile.GetBuffer();
    Close();
}

FileNavigator::~FileNavigator() {
    // Close writes a dirty block but not the index; only CloseFile writes the index and header.
    Close();
    std::free(_indices);
}

// Null unless tracing was asked for at OpenFile; every trace line checks it.
std::ostream* FileNavigator::Trace() { return _verbose ? &_log : nullptr; }

int FileNavigator::Note(int status) {
    // Only the first failure is kept, and CloseFile returns it for the write modes.
    if (status < 0 && _firstError == 0) _firstError = status;
    return status;
}

void FileNavigator::Init() {
    std::memset(&_indexInfo, 0, sizeof _indexInfo);
    // The defaults describe an empty file, with the index at block 2 in one block. _keepFirst and
    // _keepEnd at 0 mean no blocks are protected.
    _indexInfo.fileIndexBlock = 2;
    _indexInfo.fileIndexNumBlocks = 1;
    std::free(_indices);
    _indices = nullptr;
    _indicesAllocated = 0;
    _currentBlock = 1;
    _currentOffset = 0;
    _nextDataItemIndex = 0;
    _keepFirst = _keepEnd = 0;
    _indexOnDisk = false;
    _indexBlockHeld = -1;
    _indexBlock.clear();
    // The index-block cache of LoadEntry is cleared and its memory released.
    _indexBlock.shrink_to_fit();
}

void FileNavigator::FreeIndex() { Init(); }

int FileNavigator::OpenFile(const char* filename, int mode, int verbose) {
    // A null name fails without closing a file that is already open.
    if (filename == nullptr) {
        if (!IsOpen()) _mode = 1;
        return FN_INVALID_FILENAME;
    }
    if (IsOpen()) Close();
    _verbose = verbose;
    // Trace lines are appended to FileNavigator.log in the working directory.
    if (_verbose) _log.open("FileNavigator.log", std::ios::out | std::ios::app);
    int flags;
    // Mode 2 creates or empties the file; mode 3 opens or creates it for reading and writing; any
    // other mode becomes read-only mode 1.
    if (mode == 2) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
    } else if (mode == 3) {
        flags = O_RDWR | O_CREAT;
    } else {
        mode = 1;
        flags = O_RDONLY;
    }
    // On failure the navigator stays closed, because any file open before was already closed
    // above.
    int r = _blockFile.Open(filename, flags);
    if (r < 0) {
        if (auto* t = Trace()) *t << "OpenFile " << filename << " failed" << std::endl;
        return r;
    }
    // Init leaves no index, so ReadFileHeader must run next; until then item writes return
    // FN_NO_HEADER.
    Init();
    _filename = filename;
    _mode = mode;
    _firstError = 0;
    if (auto* t = Trace()) *t << "OpenFile " << filename << " mode " << mode << std::endl;
    return 0;
}

void FileNavigator::Close() {
    // A pending dirty block is written, and a failure is noted.
    if (_blockFile.IsOpen()) Note(_blockFile.Flush());
    _filename = nullptr;
    _mode = 1;
    _blockFile.Close();
    if (_verbose && _log.is_open()) _log.close();
    _verbose = 0;
    FreeIndex();
}

std::optional<IndexEntry> FileNavigator::Entry(int index) const {
    // Null for an index outside the written items or when no index is loaded. A deleted entry
    // comes back with its negative block number.
    if (!HasIndex() || index < 0 || index >= _nextDataItemIndex) return std::nullopt;
    IndexEntry e{};
    if (LoadEntry(index, e) != 0) return std::nullopt;
    return e;
}

int FileNavigator::LoadEntry(int index, IndexEntry& e) const {
    // Outside mode 1 the whole index is held in _indices.
    if (!_indexOnDisk) {
        e = _indices[index];
        return 0;
    }
    // In mode 1 entry i is read from index block fileIndexBlock + i / kEntriesPerBlock, at byte 32
    // * (i % kEntriesPerBlock). One index block is held at a time in _indexBlock, so lookups in
    // order read each block once.
    const int block = static_cast<int>(static_cast<unsigned>(index) / kEntriesPerBlock);
    if (block != _indexBlockHeld) {
        _indexBlockHeld = -1;
        _indexBlock.resize(BLKSIZE);
        // const: the read changes nothing the navigator answers.
        auto& file = const_cast<BlockFile&>(_blockFile);
        // ReadBlocksInto bypasses the shared buffer, so the data block held there stays cached.
        const long got = file.ReadBlocksInto(static_cast<int>(_indexInfo.fileIndexBlock) + block, 1, _indexBlock.data());
        const unsigned first = static_cast<unsigned>(block) * kEntriesPerBlock;
        // The last index block may be only partly filled; just the entries it should hold must be
        // present.
        const unsigned k = std::min<unsigned>(kEntriesPerBlock, _indexInfo.numIndices - first);
        if (got < static_cast<long>(32 * k)) return FN_BYTES_SHORT;
        _indexBlockHeld = block;
    }
    DecodeEntry(_indexBlock.data() + 32 * (static_cast<unsigned>(index) % kEntriesPerBlock), e);
    // The file is locked, but the index was checked when opened: check again.
    if (!SoundEntry(e, static_cast<uint64_t>(_indexInfo.fileIndexBlock - 1) * BLKSIZE)) return FN_HEADER_INCONSISTENT;
    return 0;
}

int FileNavigator::ReadFileHeader() {
    if (!IsOpen()) return FN_NOT_OPEN;
    // Any previous index is discarded first, and every failure below runs Init again, so no
    // half-read index remains.
    Init();
    auto* t = Trace();
    if (t) {
        *t << "\n" << std::string(84, '+') << "\n"
           << "FileNavigator::ReadFileHeader*FileNavigator::ReadFileHeader*FileNavigator::ReadFileHeader\n";
    }
    // An empty file gets an in-memory index of kInitialEntries zeroed entries, ready for appends.
    auto freshIndex = [this]() -> int {
        Init();
        _indices = static_cast<IndexEntry*>(std::calloc(kInitialEntries, sizeof(IndexEntry)));
        if (_indices == nullptr) return FN_ALLOC_ERROR;
        _indicesAllocated = kInitialEntries;
        return 0;
    };
    const int nb = _blockFile.NumBlocks();
    // A file of at most two blocks, such as a new or truncated one, is taken as empty.
    if (nb <= 2) return freshIndex();

    int got = _blockFile.ReadBlock(0);
    // The header needs its eight words: fileIndexBlock, fileIndexNumBlocks, fileIndexLength,
    // numIndices and four reserved ones.
    if (got < 32) {
        Init();
        return FN_MIN_BYTES;
    }
    IndexInfo h{};
    h.fileIndexBlock = Get32(_buffer);
    h.fileIndexNumBlocks = Get32(_buffer + 4);
    h.fileIndexLength = Get32(_buffer + 8);
    h.numIndices = Get32(_buffer + 12);
    for (int i = 0; i < 4; ++i) h.reserved[i] = Get32(_buffer + 16 + 4 * i);
    if (t) {
        *t << "_indexInfo.fileIndexBlock:     " << h.fileIndexBlock << "\n"
           << "_indexInfo.fileIndexNumBlocks: " << h.fileIndexNumBlocks << "\n"
           << "_indexInfo.fileIndexLength:    " << h.fileIndexLength << "\n"
           << "_indexInfo.numIndices:         " << h.numIndices << "\n";
    }
    // An index with no entries is treated like a new file.
    if (h.numIndices == 0) return freshIndex();

    const uint64_t n = h.numIndices;
    // The header must agree with itself: 32 bytes per entry, the index placed after block 1, and
    // ceil(numIndices / kEntriesPerBlock) index blocks. For example, 10 entries need length 320.
    if (h.fileIndexLength / 32 != h.numIndices || h.fileIndexBlock < 2 || h.fileIndexNumBlocks == 0 ||
        h.fileIndexNumBlocks != (n + kEntriesPerBlock - 1) / kEntriesPerBlock || n > INT_MAX) {
        Init();
        return FN_HEADER_SIZE;
    }
    // The whole index must lie inside the file's blocks.
    if (static_cast<uint64_t>(h.fileIndexBlock) + h.fileIndexNumBlocks > static_cast<uint64_t>(nb)) {
        Init();
        return FN_HEADER_INCONSISTENT;
    }
    // Read mode keeps the index on disk; the other modes hold it in memory.
    const bool onDisk = _mode == 1;
    IndexEntry* entries = nullptr;
    if (!onDisk) {
        entries = static_cast<IndexEntry*>(std::calloc(n, sizeof(IndexEntry)));
        if (entries == nullptr) {
            Init();
            return FN_ALLOC_ERROR;
        }
    }
    // Data end as SoundEntry uses it: the bytes from block 1 up to the index.
    const uint64_t dataEnd = static_cast<uint64_t>(h.fileIndexBlock - 1) * BLKSIZE;
    std::vector<char> chunk(static_cast<size_t>(kIndexBlocksPerRead) * BLKSIZE);
    IndexEntry last{};
    // Index blocks are read kIndexBlocksPerRead at a time. Every entry is checked even in mode 1,
    // where none is kept, so one unsound entry refuses the whole file.
    for (unsigned i0 = 0; i0 < h.fileIndexNumBlocks; i0 += kIndexBlocksPerRead) {
        const unsigned blocks = std::min<unsigned>(kIndexBlocksPerRead, h.fileIndexNumBlocks - i0);
        const long have =
            _blockFile.ReadBlocksInto(static_cast<int>(h.fileIndexBlock + i0), static_cast<int>(blocks), chunk.data());
        for (unsigned i = i0; i < i0 + blocks; ++i) {
            const uint64_t first = static_cast<uint64_t>(i) * kEntriesPerBlock;
            const unsigned k = static_cast<unsigned>(std::min<uint64_t>(kEntriesPerBlock, n - first));
            const char* bytes = chunk.data() + static_cast<size_t>(i - i0) * BLKSIZE;
            const long inBlock = have - static_cast<long>(i - i0) * BLKSIZE;
            if (t) *t << "Block [" << h.fileIndexBlock + i << "] \n";
            // have < 0 is a read error. A short read fails only when it cuts into the entries this
            // block must hold.
            if (have < 0 || inBlock < static_cast<long>(32 * k)) {
                std::free(entries);
                Init();
                return FN_HEADER_INCONSISTENT;
            }
            for (unsigned j = 0; j < k; ++j) {
                IndexEntry e;
                DecodeEntry(bytes + 32 * j, e);
                if (!SoundEntry(e, dataEnd)) {
                    std::free(entries);
                    Init();
                    return FN_HEADER_INCONSISTENT;
                }
                if (entries != nullptr) entries[first + j] = e;
                // The last entry decides where the next appended item will go.
                last = e;
            }
        }
    }
    _indexInfo = h;
    _indices = entries;
    _indexOnDisk = onDisk;
    _indicesAllocated = h.numIndices;
    _nextDataItemIndex = static_cast<int>(h.numIndices);
    // The append position follows the last item's reserved space: offset 100 with vLength 10 gives
    // 112 in the same block, and an end at or past BLKSIZE carries into the next block.
    uint64_t off = Round4(static_cast<uint64_t>(last.offset) + last.vLength);
    _currentBlock = AbsBlock(last.blockNumber) + static_cast<unsigned>(off / BLKSIZE);
    _currentOffset = static_cast<unsigned>(off % BLKSIZE);
    // Mode 3 protects the old index blocks. Appends skip them and the new index avoids them, so
    // until CloseFile rewrites the header the file still points to an intact index.
    if (_mode == 3) {
        _keepFirst = h.fileIndexBlock;
        _keepEnd = h.fileIndexBlock + h.fileIndexNumBlocks;
    }
    if (t) {
        *t << "Leaving: FileNavigator::ReadFileHeader() \n"
           << "_nextDataItemIndex " << _nextDataItemIndex << "\n"
           << "_currentBlock      " << _currentBlock << "\n"
           << "_currentOffset     " << _currentOffset << "\n"
           << "BLKSIZE            " << BLKSIZE << "\n"
           << "WORDSIZE           " << WORDSIZE << "\n"
           << "FileNavigator::ReadFileHeader*FileNavigator::ReadFileHeader*FileNavigator::ReadFileHeader\n"
           << "eod+eod+eod" << std::endl;
    }
    return 0;
}

int FileNavigator::CloseFile() {
    if (!IsOpen()) return FN_NOT_OPEN;
    // Only modes 2 and 3 write an index; a mode 1 file is left as it was.
    if (_mode != 1) {
        if (_indices == nullptr) {
            // Without the index there is nothing sound to write over the file.
            Note(FN_NO_HEADER);
        } else {
            // The last data block is flushed before the loop below reuses the shared buffer to
            // build index blocks.
            Note(_blockFile.Flush());
            const unsigned n = static_cast<unsigned>(_nextDataItemIndex);
            IndexInfo h = _indexInfo;
            h.numIndices = n;
            // An empty file still gets one zeroed index block.
            h.fileIndexNumBlocks = n == 0 ? 1 : (n + kEntriesPerBlock - 1) / kEntriesPerBlock;
            h.fileIndexLength = n * 32;
            unsigned block = 1;
            // The index starts at the first whole block after the last item's reserved space. An
            // item at block 3, offset 100, vLength 20 ends at 120, so the index goes to block 4;
            // an end exactly on a block boundary leaves no gap.
            if (n > 0) {
                const IndexEntry& last = _indices[n - 1];
                uint64_t off = Round4(static_cast<uint64_t>(last.offset) + last.vLength);
                block = AbsBlock(last.blockNumber) + static_cast<unsigned>(off / BLKSIZE);
                if (off % BLKSIZE != 0) ++block;
            }
            // If the new index would overlap the protected old one, it is placed right after it.
            if (block < _keepEnd && block + h.fileIndexNumBlocks > _keepFirst) block = _keepEnd;
            h.fileIndexBlock = block;
            auto* t = Trace();
            if (t) {
                *t << "FileNavigator::CloseFile*FileNavigator::CloseFile*FileNavigator::CloseFile\n"
                   << "_indexInfo.fileIndexLength    " << h.fileIndexLength << "\n"
                   << "_indexInfo.numIndices         " << h.numIndices << "\n"
                   << "_indexInfo.fileIndexNumBlocks " << h.fileIndexNumBlocks << "\n"
                   << "_indexInfo.fileIndexBlock     " << h.fileIndexBlock << "\n";
            }
            for (unsigned i = 0; i < h.fileIndexNumBlocks; ++i) {
                // Each block is zeroed first, so the unused tail of the last index block reads as
                // zeros.
                std::memset(_buffer, 0, BLKSIZE);
                const unsigned first = i * kEntriesPerBlock;
                const unsigned k = std::min(kEntriesPerBlock, n - std::min(n, first));
                for (unsigned j = 0; j < k; ++j) EncodeEntry(_buffer + 32 * j, _indices[first + j]);
                if (t) *t << "Block [" << block + i << "] " << first << " to " << first + k << "\n";
                // WriteBlock writes the shared buffer. A failure is noted, and the loop goes on.
                if (_blockFile.WriteBlock(static_cast<int>(block + i)) != BLKSIZE) Note(FN_WRITE_ERROR);
            }
            if (t) *t << " Wrote  " << h.fileIndexNumBlocks << " total blocks" << std::endl;
            // The new index must be on disk before the header points to it.
            Note(_blockFile.Sync());
            // The header has the layout ReadFileHeader decodes; the reserved words are kept from
            // the header read at open.
            std::memset(_buffer, 0, BLKSIZE);
            Put32(_buffer, h.fileIndexBlock);
            Put32(_buffer + 4, h.fileIndexNumBlocks);
            Put32(_buffer + 8, h.fileIndexLength);
            Put32(_buffer + 12, h.numIndices);
            for (int i = 0; i < 4; ++i) Put32(_buffer + 16 + 4 * i, h.reserved[i]);
            if (_blockFile.WriteBlock(0) != BLKSIZE) Note(FN_WRITE_ERROR);
            Note(_blockFile.Sync());
            _indexInfo = h;
        }
    }
    // A read-mode file is left as it was, whatever was refused meanwhile.
    Note(_blockFile.WriteStatus());
    // Mode 1 always reports 0. The write modes report the first failure noted since OpenFile,
    // including failures of earlier calls.
    int status = _mode == 1 ? 0 : _firstError;
    Close();
    return status;
}

// ------------------------------------------------------------------ writing

int FileNavigator::CheckWrite(int index) const {
    // Writes need the in-memory index, which mode 1 never builds. index may name an existing item,
    // which is overwritten, or equal _nextDataItemIndex, which appends.
    if (_indices == nullptr) return FN_NO_HEADER;
    if (index < 0 || index > _nextDataItemIndex) return FN_INDEX_RANGE;
    return 0;
}

int FileNavigator::GrowIndex(int index) {
    // Capacity doubles until index fits (1000, 2000, 4000, ...), and new slots are zeroed. It is
    // capped at INT_MAX and fails once no growth is left.
    while (static_cast<unsigned>(index) >= _indicesAllocated) {
        uint64_t cap = _indicesAllocated == 0 ? kInitialEntries : uint64_t{_indicesAllocated} * 2;
        if (cap > INT_MAX) cap = INT_MAX;
        if (cap <= _indicesAllocated) return FN_ALLOC_ERROR;
        // When realloc fails, _indices keeps the old block, so existing entries survive.
        auto* grown = static_cast<IndexEntry*>(std::realloc(_indices, cap * sizeof(IndexEntry)));
        if (grown == nullptr) return FN_ALLOC_ERROR;
        std::memset(grown + _indicesAllocated, 0, (cap - _indicesAllocated) * sizeof(IndexEntry));
        _indices = grown;
        _indicesAllocated = static_cast<unsigned>(cap);
    }
    return 0;
}

void FileNavigator::AppendPosition(unsigned length, unsigned& block, unsigned& offset) const {
    // The first item starts block 1 at offset 0; later ones follow the last item's reserved space,
    // rounded to 4.
    if (_nextDataItemIndex == 0) {
        block = 1;
        offset = 0;
    } else {
        const IndexEntry& last = _indices[_nextDataItemIndex - 1];
        uint64_t off = Round4(static_cast<uint64_t>(last.offset) + last.vLength);
        block = AbsBlock(last.blockNumber) + static_cast<unsigned>(off / BLKSIZE);
        offset = static_cast<unsigned>(off % BLKSIZE);
    }
    // Keep clear of the index the file was opened with.
    if (_keepEnd > _keepFirst) {
        // lastBlock is the block that would hold the item's final byte. An item that would touch
        // any protected block moves to the start of the block after them.
        const uint64_t lastBlock = block + (static_cast<uint64_t>(offset) + length - 1) / BLKSIZE;
        if (lastBlock >= _keepFirst && block < _keepEnd) {
            block = _keepEnd;
            offset = 0;
        }
    }
}

int FileNavigator::LoadBlock(int n, bool zeroFresh) {
    // Block n is already in the buffer: there is no flush or read, only the dirty mark (and
    // zeroing when asked).
    if (_blockFile.CachedBlock() == n) {
        if (zeroFresh) std::memset(_buffer, 0, BLKSIZE);
        _blockFile.SetDirty(n);
        return 0;
    }
    int r = _blockFile.Flush();
    if (r < 0) return r;
    // Blocks on disk are read so that the other items in them survive. A block past fileBlocks, or
    // one asked for fresh, starts as zeros.
    if (!zeroFresh && n < _blockFile.FileBlocks()) {
        r = _blockFile.ReadBlock(n);
        // Only a read error fails; a short final block comes back zero-filled.
        if (r < 0) return FN_BYTES_SHORT;
    } else {
        std::memset(_buffer, 0, BLKSIZE);
    }
    _blockFile.SetDirty(n);
    return 0;
}

int FileNavigator::WriteEncoding(int index, unsigned dataType, const char* bytes, unsigned length) {
    // index equal to _nextDataItemIndex appends at the next free position. A smaller index
    // overwrites from that item's own start; the Update functions call this only when the new
    // bytes fit the item's vLength.
    const bool append = index == _nextDataItemIndex;
    unsigned block, offset;
    if (append) {
        AppendPosition(length, block, offset);
        int r = GrowIndex(index);
        if (r < 0) return r;
    } else {
        block = AbsBlock(_indices[index].blockNumber);
        offset = _indices[index].offset;
    }
    // Keeps every block the item can reach below INT_MAX, so the int casts below cannot overflow.
    if (block > static_cast<unsigned>(INT_MAX) - 1 - length / BLKSIZE - 1) return FN_WRITE_BEYOND_BLOCK;
    if (auto* t = Trace()) {
        *t << "_currentOffset = " << offset << " _currentBlock = " << block << "\n";
    }
    const unsigned startBlock = block, startOffset = offset;
    // Bytes after an appended item carry no data: start fresh blocks zeroed.
    int r = LoadBlock(static_cast<int>(block), append && offset == 0);
    if (r < 0) return r;
    unsigned done = 0;
    for (;;) {
        // Copies at most the rest of the current block, then moves on: 10 bytes at offset BLKSIZE
        // - 4 put 4 bytes in this block and 6 at the start of the next.
        const unsigned chunk = std::min(length - done, static_cast<unsigned>(BLKSIZE) - offset);
        std::memcpy(_buffer + offset, bytes + done, chunk);
        done += chunk;
        offset += chunk;
        if (done == length) break;
        ++block;
        offset = 0;
        // An append's later blocks are fresh and zeroed. An overwrite reads them, since other
        // items may share them.
        r = LoadBlock(static_cast<int>(block), append);
        if (r < 0) return r;
    }
    // The position after the item is rounded to 4 and moves to the next block when it reaches the
    // block's end.
    offset = static_cast<unsigned>(Round4(offset));
    if (offset >= static_cast<unsigned>(BLKSIZE)) {
        ++block;
        offset = 0;
    }
    _currentBlock = block;
    _currentOffset = offset;
    // The entry is filled only after every byte is in the buffer; the last block stays dirty until
    // the next flush.
    IndexEntry& e = _indices[index];
    e.blockNumber = static_cast<int>(startBlock);
    e.offset = startOffset;
    e.length = length;
    e.dataType = dataType;
    // An append reserves the rounded length. An overwrite keeps the old vLength, so the item can
    // later grow back to it in place.
    if (append) {
        e.vLength = static_cast<unsigned>(Round4(length));
        e.reserved[0] = e.reserved[1] = e.reserved[2] = 0;
        ++_nextDataItemIndex;
    }
    return 0;
}

int FileNavigator::WriteStringAtIndex(const char* text, int index) {
    if (!IsOpen()) return Note(FN_NOT_OPEN);
    if (_mode == 1) return Note(FN_READ_MODE);
    if (text == nullptr) return Note(FN_NULL_STRING);
    if (int r = CheckWrite(index)) return Note(r);
    if (auto* t = Trace()) {
        *t << "FileNavigator:WriteStringAtIndex FileNavigator:WriteStringAtIndex\n"
           << "WriteStringAtIndex index = " << index << " _nextDataItemIndex " << _nextDataItemIndex << "\n";
    }
    // A string item is its byte count as one word, then the bytes without a zero terminator: "abc"
    // takes 7 bytes and reserves 8.
    const size_t len = std::strlen(text);
    // Keeps 4 + len, and its rounded reserve, within the unsigned length fields.
    if (len > 0x7ffffff0u) return Note(FN_ALLOC_ERROR);
    _scratch.resize(4 + len);
    Put32(_scratch.data(), static_cast<uint32_t>(len));
    std::memcpy(_scratch.data() + 4, text, len);
    return Note(WriteEncoding(index, FN_STRING, _scratch.data(), static_cast<unsigned>(4 + len)));
}

int FileNavigator::EncodeStrings(const char* const* texts, unsigned count, const unsigned* lengths,
                                 unsigned totalLength) {
    (void)totalLength;  // recomputed: a wrong total would corrupt the entry
    // The layout is the count, then count lengths, then the texts back to back: {"ab", "c"} gives
    // 4 + 8 + 3 = 15 bytes.
    uint64_t total = 4 + 4 * uint64_t{count};
    std::vector<unsigned> lens(count);
    for (unsigned i = 0; i < count; ++i) {
        // Given lengths are used as they are, so those texts need no zero terminator. A null text
        // is stored as empty.
        size_t l = lengths ? lengths[i] : (texts[i] ? std::strlen(texts[i]) : 0);
        if (!texts[i]) l = 0;
        lens[i] = static_cast<unsigned>(l);
        total += l;
        // A single text or running total above 0x7ffffff0 fails before anything is allocated.
        if (l > 0x7ffffff0u || total > 0x7ffffff0u) return FN_ALLOC_ERROR;
    }
    _scratch.resize(total);
    char* p = _scratch.data();
    Put32(p, count);
    p += 4;
    for (unsigned i = 0; i < count; ++i, p += 4) Put32(p, lens[i]);
    for (unsigned i = 0; i < count; ++i) {
        if (lens[i]) std::memcpy(p, texts[i], lens[i]);
        p += lens[i];
    }
    return 0;
}

int FileNavigator::WriteStringsAtIndex(const char* const* texts, unsigned count, int index, unsigned* lengths,
                                       unsigned totalLength) {
    // The guard frees lengths with std::free on every return, failures included. A lengths array
    // passed in must come from malloc, and the caller must not use or free it afterwards.
    struct FreeLengths {
        unsigned* p;
        ~FreeLengths() { std::free(p); }
    } owned{lengths};  // the navigator takes over a caller's lengths array
    if (!IsOpen()) return Note(FN_NOT_OPEN);
    if (_mode == 1) return Note(FN_READ_MODE);
    if (texts == nullptr && count > 0) return Note(FN_NULL_STRINGS);
    if (int r = CheckWrite(index)) return Note(r);
    if (auto* t = Trace()) {
        *t << "FileNavigator:WriteStringsAtIndex FileNavigator:WriteStringsAtIndex\n"
           << "WriteStringsAtIndex index = " << index << " _nextDataItemIndex " << _nextDataItemIndex << "\n";
    }
    if (int r = EncodeStrings(texts, count, lengths, totalLength)) return Note(r);
    return Note(WriteEncoding(index, FN_STRINGS, _scratch.data(), static_cast<unsigned>(_scratch.size())));
}

int FileNavigator::WriteWordAtIndex(int value, int index) {
    if (!IsOpen()) return Note(FN_NOT_OPEN);
    if (_mode == 1) return Note(FN_READ_MODE);
    if (int r = CheckWrite(index)) return Note(r);
    if (auto* t = Trace()) {
        *t << "FileNavigator:WriteWordAtIndex FileNavigator:WriteWordAtIndex\n"
           << "WriteWordAtIndex index = " << index << " _nextDataItemIndex " << _nextDataItemIndex << "\n";
    }
    char enc[4];
    // The int is stored as its bit pattern, and GetWord casts it back.
    Put32(enc, static_cast<uint32_t>(value));
    return Note(WriteEncoding(index, FN_WORD, enc, 4));
}

int FileNavigator::WriteUWordAtIndex(unsigned value, int index) {
    if (!IsOpen()) return Note(FN_NOT_OPEN);
    if (_mode == 1) return Note(FN_READ_MODE);
    if (int r = CheckWrite(index)) return Note(r);
    // Values above 0x7fffffff are refused, so a stored unsigned word always fits a signed int.
    if (value > kMaxUWord) return Note(FN_UWORD_OVERFLOW);
    if (auto* t = Trace()) {
        *t << "FileNavigator:WriteUWordAtIndex FileNavigator:WriteUWordAtIndex\n"
           << "WriteUWordAtIndex index = " << index << " _nextDataItemIndex " << _nextDataItemIndex << "\n";
    }
    char enc[4];
    Put32(enc, value);
    return Note(WriteEncoding(index, FN_UWORD, enc, 4));
}

// A word list is stored as its count followed by the words.
template <typename T>
void FileNavigator::EncodeWords(const T* values, unsigned count) {
    // {5, -1} gives 12 bytes: the count 2, then 5, then the bit pattern of -1.
    _scratch.resize(4 + 4 * size_t{count});
    Put32(_scratch.data(), count);
    for (unsigned i = 0; i < count; ++i) Put32(_scratch.data() + 4 + 4 * i, static_cast<uint32_t>(values[i]));
}

int FileNavigator::WriteWordsAtIndex(const int* values, unsigned count, int index) {
    if (!IsOpen()) return Note(FN_NOT_OPEN);
    if (_mode == 1) return Note(FN_READ_MODE);
    if (values == nullptr && count > 0) return Note(FN_NULL_WORDS);
    if (int r = CheckWrite(index)) return Note(r);
    // Keeps 4 + 4 * count below 0x80000000 in an unsigned.
    if (count > 0x1ffffff0u) return Note(FN_ALLOC_ERROR);
    if (auto* t = Trace()) {
        *t << "FileNavigator:WriteWordsAtIndex FileNavigator:WriteWordsAtIndex\n"
           << "WriteWordsAtIndex index = " << index << " _nextDataItemIndex " << _nextDataItemIndex << "\n"
           << "numWords    = " << count << "\n";
    }
    EncodeWords(values, count);
    return Note(WriteEncoding(index, FN_WORDS, _scratch.data(), static_cast<unsigned>(_scratch.size())));
}

int FileNavigator::WriteUWordsAtIndex(const unsigned* values, unsigned count, int index) {
    if (!IsOpen()) return Note(FN_NOT_OPEN);
    if (_mode == 1) return Note(FN_READ_MODE);
    if (values == nullptr && count > 0) return Note(FN_NULL_UWORDS);
    if (int r = CheckWrite(index)) return Note(r);
    // The count and every value must fit kMaxUWord; one bad value refuses the whole list.
    if (count > kMaxUWord) return Note(FN_UWORD_OVERFLOW);
    for (unsigned i = 0; i < count; ++i)
        if (values[i] > kMaxUWord) return Note(FN_UWORD_OVERFLOW);
    if (count > 0x1ffffff0u) return Note(FN_ALLOC_ERROR);
    if (auto* t = Trace()) {
        *t << "FileNavigator:WriteUWordsAtIndex FileNavigator:WriteUWordsAtIndex\n"
           << "WriteUWordsAtIndex index = " << index << " _nextDataItemIndex " << _nextDataItemIndex << "\n"
           << "numWords    = " << count << "\n";
    }
    EncodeWords(values, count);
    return Note(WriteEncoding(index, FN_UWORDS, _scratch.data(), static_cast<unsigned>(_scratch.size())));
}

// Writes a new item after the last one; newIndex is set only on success.
template <typename Write>
int FileNavigator::Append(int& newIndex, Write write) {
    // The append index is taken before the write, because a successful write advances
    // _nextDataItemIndex.
    const int at = _nextDataItemIndex;
    int r = write(at);
    if (r == 0) newIndex = at;
    return r;
}

int FileNavigator::WriteString(const char* text, int& newIndex) {
    return Append(newIndex, [&](int at) { return WriteStringAtIndex(text, at); });
}

int FileNavigator::WriteStrings(const char* const* texts, unsigned count, int& newIndex, unsigned* lengths,
                                unsigned totalLength) {
    return Append(newIndex, [&](int at) { return WriteStringsAtIndex(texts, count, at, lengths, totalLength); });
}

int FileNavigator::WriteWord(int value, int& newIndex) {
    return Append(newIndex, [&](int at) { return WriteWordAtIndex(value, at); });
}

int FileNavigator::WriteWords(const int* values, unsigned count, int& newIndex) {
    return Append(newIndex, [&](int at) { return WriteWordsAtIndex(values, count, at); });
}

int FileNavigator::WriteUWord(unsigned value, int& newIndex) {
    return Append(newIndex, [&](int at) { return WriteUWordAtIndex(value, at); });
}

int FileNavigator::WriteUWords(const unsigned* values, unsigned count, int& newIndex) {
    return Append(newIndex, [&](int at) { return WriteUWordsAtIndex(values, count, at); });
}

// ------------------------------------------------------------------ reading

int FileNavigator::CheckRead(int index, unsigned type, int wrongType, IndexEntry& e) const {
    if (!IsOpen()) return FN_NOT_OPEN;
    // Mode 2 files are write-only, so every read is refused there.
    if (_mode != 1 && _mode != 3) return FN_NOT_READ_MODE;
    if (!HasIndex()) return FN_NO_HEADER;
    if (index < 0 || index >= _nextDataItemIndex) return FN_INDEX_RANGE;
    if (int r = LoadEntry(index, e)) return r;
    // Checked after the entry is loaded, so a deleted item gives FN_DELETED before any type check.
    if (e.blockNumber < 0) return FN_DELETED;
    if (e.dataType != type) return wrongType;
    return 0;
}

int FileNavigator::ReadItemBytes(const IndexEntry& e, std::vector<char>& out, int shortCode) {
    unsigned block = AbsBlock(e.blockNumber);
    unsigned offset = e.offset;
    const uint64_t start = (static_cast<uint64_t>(block) - 1) * BLKSIZE + offset;
    const uint64_t fileBytes = static_cast<uint64_t>(_blockFile.NumBlocks()) * BLKSIZE;
    // Counts come from the file: never trust a length the file cannot hold.
    if (block < 1 || offset > BLKSIZE - 4 || e.length < 4 || start + e.length > fileBytes) return shortCode;
    out.resize(e.length);
    unsigned done = 0;
    bool first = true;
    while (done < e.length) {
        // Each block goes through ReadBlock and its cache, so in mode 3 an item still in the dirty
        // buffer is read back as written.
        int got = _blockFile.ReadBlock(static_cast<int>(block));
        const unsigned want = std::min(e.length - done, static_cast<unsigned>(BLKSIZE) - offset);
        // A block that ends before the wanted bytes fails: FN_MIN_BYTES in the first block,
        // FN_BYTES_SHORT in a later one.
        if (got < 0 || static_cast<unsigned>(got) < offset + want) {
            if (auto* t = Trace()) {
                *t << "WORDSIZE   =              " << WORDSIZE << "\n"
                   << "BLKSIZE     =             " << BLKSIZE << "\n"
                   << "_indices[index].offset  = " << e.offset << "\n"
                   << "bytesRead   =             " << got << "\n";
            }
            return first ? FN_MIN_BYTES : FN_BYTES_SHORT;
        }
        std::memcpy(out.data() + done, _buffer + offset, want);
        done += want;
        offset = 0;
        ++block;
        first = false;
    }
    return 0;
}

char* FileNavigator::GetString(int index, int& err) {
    if (auto* t = Trace()) *t << "GetString() index = " << index << "\n";
    IndexEntry e;
    err = CheckRead(index, FN_STRING, FN_EXPECT_STRING, e);
    if (err) return nullptr;
    err = ReadItemBytes(e, _scratch, FN_STRING_INTEGRITY);
    if (err) return nullptr;
    const uint32_t count = Get32(_scratch.data());
    // The length word must account for the whole item: "abc" needs count 3 and length 7.
    if (uint64_t{count} + 4 != e.length) {
        err = FN_STRING_INTEGRITY;
        return nullptr;
    }
    // The copy is calloc'ed with a zero byte added, and the caller frees it with free.
    char* text = static_cast<char*>(std::calloc(uint64_t{count} + 1, 1));
    if (text == nullptr) {
        err = FN_ALLOC_ERROR;
        return nullptr;
    }
    std::memcpy(text, _scratch.data() + 4, count);
    return text;
}

int FileNavigator::ReadStringsItem(int index, std::vector<char>& bytes, uint32_t& n) {
    n = 0;
    IndexEntry e;
    int err = CheckRead(index, FN_STRINGS, FN_EXPECT_STRINGS, e);
    if (err) return err;
    err = ReadItemBytes(e, bytes, FN_STRINGS_INTEGRITY);
    if (err) return err;
    const uint32_t count = Get32(bytes.data());
    // An empty list must be the count word alone.
    if (count == 0) return e.length != 4 ? FN_STRINGS_INTEGRITY : 0;
    const uint64_t head = 4 + 4 * uint64_t{count};
    // The lengths must fit inside the item and add up exactly: count 2 with lengths 2 and 1
    // requires length 4 + 8 + 3 = 15.
    if (head > e.length) return FN_STRINGS_INTEGRITY;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += Get32(bytes.data() + 4 + 4 * i);
    if (head + sum != e.length) return FN_STRINGS_INTEGRITY;
    n = count;
    return 0;
}

char** FileNavigator::GetStrings(int index, unsigned& count, int& err) {
    if (auto* t = Trace()) *t << "GetStrings() index = " << index << "\n";
    count = 0;
    uint32_t n = 0;
    err = ReadStringsItem(index, _scratch, n);
    // An empty list gives null, with err 0 and count 0.
    if (err || n == 0) return nullptr;
    char** texts = static_cast<char**>(std::calloc(n, sizeof(char*)));
    if (texts == nullptr) {
        err = FN_ALLOC_ERROR;
        return nullptr;
    }
    const char* p = _scratch.data() + 4 + 4 * uint64_t{n};
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t l = Get32(_scratch.data() + 4 + 4 * i);
        // Each text gets its own zero-terminated calloc'ed copy; the caller frees each one and
        // then the array.
        texts[i] = static_cast<char*>(std::calloc(uint64_t{l} + 1, 1));
        if (texts[i] == nullptr) {
            // When an allocation fails, the strings made so far are freed and nothing is handed
            // out.
            for (uint32_t j = 0; j < i; ++j) std::free(texts[j]);
            std::free(texts);
            err = FN_ALLOC_ERROR;
            return nullptr;
        }
        std::memcpy(texts[i], p, l);
        p += l;
    }
    count = n;
    return texts;
}

int FileNavigator::GetStringsPacked(int index, std::vector<char>& texts, std::vector<uint32_t>& starts) {
    if (auto* t = Trace()) *t << "GetStrings() index = " << index << "\n";
    starts.clear();
    uint32_t n = 0;
    const int err = ReadStringsItem(index, texts, n);
    if (err || n == 0) {
        texts.clear();
        return err;
    }
    // In place: text i moves down to just after text i-1 and its zero byte,
    // never past where it stood (the head of lengths is longer than i bytes).
    starts.resize(n);
    for (uint32_t i = 0; i < n; ++i) starts[i] = Get32(texts.data() + 4 + 4 * i);
    // For {"ab", "c"} the 12-byte head is dropped: "ab" moves to 0 with a zero at 2, and "c" moves
    // to 3 with a zero at 4. starts becomes {0, 3}, and texts ends up 5 bytes long.
    size_t from = 4 + 4 * size_t{n}, to = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t l = starts[i];
        // memmove is needed because the source and destination can overlap.
        std::memmove(texts.data() + to, texts.data() + from, l);
        starts[i] = static_cast<uint32_t>(to);
        from += l;
        to += l;
        texts[to++] = '\0';
    }
    texts.resize(to);
    return 0;
}

uint32_t FileNavigator::ReadWordItem(int index, unsigned type, int wrongType, int integrityCode, int& err) {
    IndexEntry e;
    err = CheckRead(index, type, wrongType, e);
    if (err) return 0;
    // SoundEntry keeps the offset at most BLKSIZE - 4, so a word lies within one block and a
    // single block read suffices.
    int got = _blockFile.ReadBlock(static_cast<int>(AbsBlock(e.blockNumber)));
    if (got < 0 || static_cast<unsigned>(got) < uint64_t{e.offset} + 4) {
        err = FN_BYTES_SHORT;
        return 0;
    }
    if (e.offset > BLKSIZE - 4) {
        err = integrityCode;
        return 0;
    }
    return Get32(_buffer + e.offset);
}

int FileNavigator::GetWord(int index, int& err) {
    if (auto* t = Trace()) *t << "GetWord() index = " << index << "\n";
    return static_cast<int>(ReadWordItem(index, FN_WORD, FN_EXPECT_WORD, FN_WORD_INTEGRITY, err));
}

unsigned FileNavigator::GetUWord(int index, int& err) {
    if (auto* t = Trace()) *t << "GetUWord() index = " << index << "\n";
    return ReadWordItem(index, FN_UWORD, FN_EXPECT_UWORD, FN_UWORD_INTEGRITY, err);
}

template <typename T>
T* FileNavigator::ReadWordsItem(int index, unsigned type, int wrongType, int integrityCode, unsigned& count,
                                int& err) {
    count = 0;
    IndexEntry e;
    err = CheckRead(index, type, wrongType, e);
    if (err) return nullptr;
    err = ReadItemBytes(e, _scratch, integrityCode);
    if (err) return nullptr;
    const uint32_t n = Get32(_scratch.data());
    // The item must be the count word plus exactly count words.
    if (4 + 4 * uint64_t{n} != e.length) {
        err = integrityCode;
        return nullptr;
    }
    // An empty list gives null with err 0.
    if (n == 0) return nullptr;
    // The array is malloc'ed, and the caller frees it.
    auto* values = static_cast<T*>(std::malloc(sizeof(T) * uint64_t{n}));
    if (values == nullptr) {
        err = FN_ALLOC_ERROR;
        return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i) values[i] = static_cast<T>(Get32(_scratch.data() + 4 + 4 * i));
    count = n;
    return values;
}

int* FileNavigator::GetWords(int index, unsigned& count, int& err) {
    if (auto* t = Trace()) *t << "GetWords() index = " << index << "\n";
    return ReadWordsItem<int>(index, FN_WORDS, FN_EXPECT_WORDS, FN_WORDS_INTEGRITY, count, err);
}

unsigned* FileNavigator::GetUWords(int index, unsigned& count, int& err) {
    if (auto* t = Trace()) *t << "GetUWords() index = " << index << "\n";
    return ReadWordsItem<unsigned>(index, FN_UWORDS, FN_EXPECT_UWORDS, FN_UWORDS_INTEGRITY, count, err);
}

// ------------------------------------------------------- deleting, updating

int FileNavigator::DeleteItem(int index) {
    if (!IsOpen()) return Note(FN_NOT_OPEN);
    if (_mode != 2 && _mode != 3) return Note(FN_NOT_WRITE_MODE);
    if (_indices == nullptr) return Note(FN_NO_HEADER);
    if (index < 0 || index >= _nextDataItemIndex) return Note(FN_INDEX_RANGE);
    // Deletion only negates the block number: the bytes and the index slot stay, and CloseFile
    // writes the mark, so the item is still deleted on reopening. Deleting twice keeps the number
    // negative.
    _indices[index].blockNumber = -static_cast<int>(AbsBlock(_indices[index].blockNumber));
    return 0;
}

int FileNavigator::CheckUpdate(int index, unsigned type, int wrongType) const {
    if (!IsOpen()) return FN_NOT_OPEN;
    if (_mode != 2 && _mode != 3) return FN_NOT_WRITE_MODE;
    if (_indices == nullptr) return FN_NO_HEADER;
    if (index < 0 || index >= _nextDataItemIndex) return FN_INDEX_RANGE;
    // The type is checked before the deletion mark, so a deleted item of another type reports the
    // type error.
    if (_indices[index].dataType != type) return wrongType;
    if (_indices[index].blockNumber < 0) return FN_DELETED;
    return 0;
}

// Rewrites in place when the new encoding fits the space the item holds,
// else appends the new value first and only then retires the old item.
#define FN_UPDATE_BODY(LEN, WRITE_AT, WRITE_NEW)              \
    if (static_cast<uint64_t>(LEN) <= _indices[index].vLength) { \
        int r = WRITE_AT;                                      \
        if (r == 0) newIndex = index;                          \
        return r;                                              \
    }                                                          \
    int fresh = -1;                                            \
    int r = WRITE_NEW;                                         \
    if (r != 0) return r;                                      \
    DeleteItem(index);                                         \
    newIndex = fresh;                                          \
    return 0;

int FileNavigator::UpdateString(const char* text, int index, int& newIndex) {
    newIndex = -1;
    if (int r = CheckUpdate(index, FN_STRING, FN_EXPECT_STRING)) return Note(r);
    if (text == nullptr) return Note(FN_NULL_STRING);
    // Encoded sizes: "abc" is 7 and fits an item that reserves 8, so it is rewritten in place;
    // "abcde" is 9 and goes to a new index, and the old item is deleted.
    const uint64_t len = 4 + uint64_t{std::strlen(text)};
    FN_UPDATE_BODY(len, WriteStringAtIndex(text, index), WriteString(text, fresh))
}

int FileNavigator::UpdateStrings(const char* const* texts, unsigned count, int index, int& newIndex) {
    newIndex = -1;
    if (int r = CheckUpdate(index, FN_STRINGS, FN_EXPECT_STRINGS)) return Note(r);
    if (texts == nullptr && count > 0) return Note(FN_NULL_STRINGS);
    uint64_t len = 4 + 4 * uint64_t{count};
    // Null texts count as empty, as in EncodeStrings.
    for (unsigned i = 0; i < count; ++i) len += texts[i] ? std::strlen(texts[i]) : 0;
    FN_UPDATE_BODY(len, WriteStringsAtIndex(texts, count, index), WriteStrings(texts, count, fresh))
}

int FileNavigator::UpdateWord(int value, int index, int& newIndex) {
    newIndex = -1;
    if (int r = CheckUpdate(index, FN_WORD, FN_EXPECT_WORD)) return Note(r);
    // A word is always 4 bytes and every word item reserves at least 4, so this always rewrites in
    // place.
    FN_UPDATE_BODY(4, WriteWordAtIndex(value, index), WriteWord(value, fresh))
}

int FileNavigator::UpdateWords(const int* values, unsigned count, int index, int& newIndex) {
    newIndex = -1;
    if (int r = CheckUpdate(index, FN_WORDS, FN_EXPECT_WORDS)) return Note(r);
    if (values == nullptr && count > 0) return Note(FN_NULL_WORDS);
    const uint64_t len = 4 + 4 * uint64_t{count};
    FN_UPDATE_BODY(len, WriteWordsAtIndex(values, count, index), WriteWords(values, count, fresh))
}

int FileNavigator::UpdateUWord(unsigned value, int index, int& newIndex) {
    newIndex = -1;
    if (int r = CheckUpdate(index, FN_UWORD, FN_EXPECT_UWORD)) return Note(r);
    FN_UPDATE_BODY(4, WriteUWordAtIndex(value, index), WriteUWord(value, fresh))
}

int FileNavigator::UpdateUWords(const unsigned* values, unsigned count, int index, int& newIndex) {
    newIndex = -1;
    if (int r = CheckUpdate(index, FN_UWORDS, FN_EXPECT_UWORDS)) return Note(r);
    if (values == nullptr && count > 0) return Note(FN_NULL_UWORDS);
    const uint64_t len = 4 + 4 * uint64_t{count};
    FN_UPDATE_BODY(len, WriteUWordsAtIndex(values, count, index), WriteUWords(values, count, fresh))
}

#undef FN_UPDATE_BODY

// -------------------------------------------------------------- positioning

int FileNavigator::GetLastDataBuffer() {
    if (!IsOpen()) return FN_NOT_OPEN;
    if (_mode == 1) return FN_READ_MODE;
    if (_indices == nullptr) return FN_NO_HEADER;
    if (_nextDataItemIndex == 0) return FN_INDEX_RANGE;
    auto* t = Trace();
    const IndexEntry& last = _indices[_nextDataItemIndex - 1];
    if (t) {
        *t << "+++++++++ Entering GetLastDataBuffer \n"
           << "Last written index " << _nextDataItemIndex - 1 << " block   " << last.blockNumber << " length  "
           << last.length << " vlength " << last.vLength << " offset  " << last.offset << "\n"
           << "Word remainder " << (last.offset + last.vLength) % 4 << "\n";
    }
    // Places _currentBlock and _currentOffset just after the last item's reserved space, then
    // loads that block into the shared buffer.
    uint64_t off = Round4(static_cast<uint64_t>(last.offset) + last.vLength);
    _currentBlock = AbsBlock(last.blockNumber) + static_cast<unsigned>(off / BLKSIZE);
    _currentOffset = static_cast<unsigned>(off % BLKSIZE);
    if (t) *t << "Reseting current block " << _currentBlock << " offset " << _currentOffset << "\n";
    if (_currentBlock > static_cast<unsigned>(INT_MAX)) return FN_BYTES_SHORT;
    int got = _blockFile.ReadBlock(static_cast<int>(_currentBlock));
    // A block shorter than BLKSIZE on disk, such as one past the end of the file, counts as a
    // failure.
    if (got < BLKSIZE) {
        if (t) *t << "**Quitting with bytesRead = " << got << "\n";
        return FN_BYTES_SHORT;
    }
    if (t) *t << "+++++++++ Leaving GetLastDataBuffer " << std::endl;
    return 0;
}

int FileNavigator::GetDataBufferAtIndex(int index) {
    if (!IsOpen()) return FN_NOT_OPEN;
    if (_mode == 1) return FN_READ_MODE;
    if (_indices == nullptr) return FN_NO_HEADER;
    if (index < 0 || index >= _nextDataItemIndex) return FN_INDEX_RANGE;
    auto* t = Trace();
    const IndexEntry& e = _indices[index];
    if (t) {
        *t << "+++++++++ Entering GetDataBufferAtIndex \n"
           << "Index " << index << " block " << e.blockNumber << " offset " << e.offset << " length " << e.length
           << "\n";
    }
    // Deleted items are located too, through AbsBlock; only the item's first block is loaded.
    _currentBlock = AbsBlock(e.blockNumber);
    _currentOffset = e.offset;
    if (t) *t << "Reseting current block " << _currentBlock << "\n";
    int got = _blockFile.ReadBlock(static_cast<int>(_currentBlock));
    if (got < BLKSIZE) {
        if (t) *t << "*** Read incomplete block = " << got << "\n";
        return FN_BYTES_SHORT;
    }
    if (t) *t << "+++++++++ Leaving GetDataBufferAtIndex " << std::endl;
    return 0;
}

// --------------------------------------------------------------- byte order

int FileNavigator::ReverseWord(int word) {
    // Swaps unconditionally, unlike ToLittle, which swaps only on a big-endian host.
    return static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(word)));
}

unsigned FileNavigator::ReverseUWord(unsigned word) { return __builtin_bswap32(word); }

void FileNavigator::ReverseHeader(const IndexInfo& in, IndexInfo& out) {
    // Every header field is byte-swapped, the reserved words included.
    out.fileIndexBlock = ReverseUWord(in.fileIndexBlock);
    out.fileIndexNumBlocks = ReverseUWord(in.fileIndexNumBlocks);
    out.fileIndexLength = ReverseUWord(in.fileIndexLength);
    out.numIndices = ReverseUWord(in.numIndices);
    for (int i = 0; i < 4; ++i) out.reserved[i] = ReverseUWord(in.reserved[i]);
}

void FileNavigator::ReverseIndexEntry(const IndexEntry& in, IndexEntry& out) {
    out.blockNumber = ReverseWord(in.blockNumber);
    out.offset = ReverseUWord(in.offset);
    out.length = ReverseUWord(in.length);
    out.dataType = ReverseUWord(in.dataType);
    out.vLength = ReverseUWord(in.vLength);
    for (int i = 0; i < 3; ++i) out.reserved[i] = ReverseUWord(in.reserved[i]);
}
