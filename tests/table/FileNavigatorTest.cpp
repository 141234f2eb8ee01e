/*
 * Tests the FileNavigator item store end to end: each test opens a file, calls ReadFileHeader,
 * writes or reads numbered items, closes, and usually reopens to check the result. The file is
 * built from BLKSIZE blocks: block 0 holds the header words, data items follow from block 1, and
 * the index of 32-byte entries fills the last blocks. Mode 2 starts a new file, mode 3 updates or
 * starts one, and mode 1 only reads. Every item call needs an open file and a read header first,
 * and CloseFile reports the first failure since the open. Expected files are built byte by byte
 * with ExpectedFile and compared whole.
 */
#include "table/FileNavigator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileNavigatorTestSupport.h"

using namespace tfile_test;

namespace {

// Frees what the readers hand out.
struct Texts {
    // Filled straight from GetStrings, which returns the array and sets n; n must stay the
    // returned count so the destructor frees each text and then the array.
    char** v = nullptr;
    unsigned n = 0;
    ~Texts() {
        for (unsigned i = 0; i < n; ++i) std::free(v[i]);
        std::free(v);
    }
};

// A null result becomes the empty string, so an empty text and a failed read look alike here;
// callers that care check err as well.
std::string ReadString(FileNavigator& nav, int index, int& err) {
    char* s = nav.GetString(index, err);
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

class FileNavigatorTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
};

// Builds the expected bytes of a file from its layout.
struct ExpectedFile {
    // Starts zero-filled, so padding after a text and unused words of an index entry need no
    // explicit writes.
    std::vector<unsigned char> bytes;
    explicit ExpectedFile(size_t blocks) : bytes(blocks * BLKSIZE, 0) {}
    // Places a 32-bit word at its absolute position block * BLKSIZE + offset, in whatever byte
    // order PutWord uses for the file.
    void Word(size_t block, size_t offset, uint32_t v) { PutWord(bytes, block * BLKSIZE + offset, v); }
    void Text(size_t block, size_t offset, const char* s) {
        // Copies the characters without the terminating zero; the word padding after them is
        // already zero.
        std::memcpy(bytes.data() + block * BLKSIZE + offset, s, std::strlen(s));
    }
    void Entry(size_t indexBlock, size_t i, int block, uint32_t offset, uint32_t length, uint32_t type,
               uint32_t vLength) {
        // Each entry is 32 bytes: block, offset, length, type and vLength in the first five words,
        // the last three words left zero. Entry i = 2 starts at byte 64 of the index block.
        size_t at = i * 32;
        Word(indexBlock, at, static_cast<uint32_t>(block));
        Word(indexBlock, at + 4, offset);
        Word(indexBlock, at + 8, length);
        Word(indexBlock, at + 12, type);
        Word(indexBlock, at + 16, vLength);
    }
};

}  // namespace

// An empty file still has its header in block 0 and one index block, block 1, holding no entries.
// Header words: index block 1, one index block, then index length 0 and item count 0.
TEST_F(FileNavigatorTest, EmptyFileIsTwoBlocksWithHeaderOneOneZeroZero) {
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("empty.odb", 2), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    ASSERT_EQ(nav.CloseFile(), 0);

    ExpectedFile want(2);
    want.Word(0, 0, 1);
    want.Word(0, 4, 1);
    EXPECT_EQ(ReadBytes("empty.odb"), want.bytes);

    struct stat st {};
    ASSERT_EQ(::stat("empty.odb", &st), 0);
    // The store creates new files readable and writable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(nav.OpenFile("empty.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    EXPECT_EQ(nav.NumItems(), 0);
    EXPECT_EQ(nav.CloseFile(), 0);
}

TEST_F(FileNavigatorTest, ItemsOfEveryKindHaveTheirByteLayout) {
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("items.odb", 2), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int id = -1;
    ASSERT_EQ(nav.WriteString("abc", id), 0);
    EXPECT_EQ(id, 0);
    ASSERT_EQ(nav.WriteWord(-2, id), 0);
    EXPECT_EQ(id, 1);
    const char* texts[] = {"x", ""};
    ASSERT_EQ(nav.WriteStrings(texts, 2, id), 0);
    const unsigned uw[] = {5, 7};
    ASSERT_EQ(nav.WriteUWords(uw, 2, id), 0);
    ASSERT_EQ(nav.WriteWords(nullptr, 0, id), 0);
    ASSERT_EQ(nav.WriteUWord(9, id), 0);
    EXPECT_EQ(id, 5);
    ASSERT_EQ(nav.CloseFile(), 0);

    // Traces the layout: "abc" is a count word 3 plus three bytes, length 7 rounded to vLength 8,
    // type 2. The word -2 sits at 8, type 7. The two texts start at 12 with count 2, then their
    // lengths 1 and 0, then the characters "x": 4 + 8 + 1 = 13, rounded to 16, type 1. The
    // unsigned pair at 28 is count, 5, 7, length 12, type 10; the empty word array at 40 is just
    // its count, type 8; the unsigned 9 at 44 is type 9. The index follows in block 2.
    ExpectedFile want(3);
    want.Word(0, 0, 2);
    want.Word(0, 4, 1);
    // The third header word is the index length in bytes, six entries of 32; the fourth is the
    // item count.
    want.Word(0, 8, 6 * 32);
    want.Word(0, 12, 6);
    want.Word(1, 0, 3);
    want.Text(1, 4, "abc");
    want.Word(1, 8, static_cast<uint32_t>(-2));
    want.Word(1, 12, 2);
    want.Word(1, 16, 1);
    want.Word(1, 20, 0);
    want.Text(1, 24, "x");
    want.Word(1, 28, 2);
    want.Word(1, 32, 5);
    want.Word(1, 36, 7);
    want.Word(1, 40, 0);
    want.Word(1, 44, 9);
    want.Entry(2, 0, 1, 0, 7, 2, 8);
    want.Entry(2, 1, 1, 8, 4, 7, 4);
    want.Entry(2, 2, 1, 12, 13, 1, 16);
    want.Entry(2, 3, 1, 28, 12, 10, 12);
    want.Entry(2, 4, 1, 40, 4, 8, 4);
    want.Entry(2, 5, 1, 44, 4, 9, 4);
    EXPECT_EQ(ReadBytes("items.odb"), want.bytes);

    ASSERT_EQ(nav.OpenFile("items.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int err = 1;
    EXPECT_EQ(ReadString(nav, 0, err), "abc");
    EXPECT_EQ(err, 0);
    EXPECT_EQ(nav.GetWord(1, err), -2);
    Texts t;
    t.v = nav.GetStrings(2, t.n, err);
    ASSERT_EQ(t.n, 2u);
    EXPECT_STREQ(t.v[0], "x");
    EXPECT_STREQ(t.v[1], "");
    unsigned n = 0;
    unsigned* u = nav.GetUWords(3, n, err);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(u[0], 5u);
    EXPECT_EQ(u[1], 7u);
    std::free(u);
    // An empty word array reads back as a null pointer with err 0 and n 0, so null alone does not
    // mean failure.
    EXPECT_EQ(nav.GetWords(4, n, err), nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(nav.GetUWord(5, err), 9u);
}

TEST_F(FileNavigatorTest, ItemsMeetAndCrossBlockEdges) {
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("edges.odb", 2), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int id;
    // A count word plus 8188 characters fill block 1 exactly, so the next word must start block 2
    // at offset 0.
    const std::string fill(8188, 'f');  // 4 + 8188 = one whole block
    ASSERT_EQ(nav.WriteString(fill.c_str(), id), 0);
    ASSERT_EQ(nav.WriteWord(1, id), 0);
    EXPECT_EQ(nav.Entry(1)->blockNumber, 2);
    EXPECT_EQ(nav.Entry(1)->offset, 0u);
    // Text whose count lands in the last word of a block.
    const std::string pad(8180, 'p');
    // 4 + 8180 = 8184 bytes from offset 4 end at 8188, which puts the next item's count in the
    // last word of block 2 and its text in block 3.
    ASSERT_EQ(nav.WriteString(pad.c_str(), id), 0);
    EXPECT_EQ(nav.Entry(2)->offset, 4u);
    ASSERT_EQ(nav.WriteString("straddle", id), 0);
    EXPECT_EQ(nav.Entry(3)->blockNumber, 2);
    EXPECT_EQ(nav.Entry(3)->offset, 8188u);
    // 10000 characters and then 3000 words (12004 bytes) each span more than one block.
    const std::string big(10000, 'b');
    ASSERT_EQ(nav.WriteString(big.c_str(), id), 0);
    std::vector<int> words(3000);
    for (int i = 0; i < 3000; ++i) words[i] = i * 7 - 100;
    ASSERT_EQ(nav.WriteWords(words.data(), 3000, id), 0);
    ASSERT_EQ(nav.WriteString("abcde", id), 0);
    // "abcde" takes 4 + 5 = 9 bytes and rounds up to 12; the next item starts exactly vLength
    // after it.
    EXPECT_EQ(nav.Entry(id)->length, 9u);
    EXPECT_EQ(nav.Entry(id)->vLength, 12u);
    ASSERT_EQ(nav.WriteWord(5, id), 0);
    EXPECT_EQ(nav.Entry(id)->offset, nav.Entry(id - 1)->offset + 12);
    ASSERT_EQ(nav.CloseFile(), 0);

    ASSERT_EQ(nav.OpenFile("edges.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int err;
    EXPECT_EQ(ReadString(nav, 0, err), fill);
    EXPECT_EQ(nav.GetWord(1, err), 1);
    EXPECT_EQ(ReadString(nav, 3, err), "straddle");
    EXPECT_EQ(ReadString(nav, 4, err), big);
    unsigned n;
    int* w = nav.GetWords(5, n, err);
    ASSERT_EQ(n, 3000u);
    EXPECT_EQ(std::vector<int>(w, w + n), words);
    std::free(w);
    EXPECT_EQ(ReadString(nav, 6, err), "abcde");
    EXPECT_EQ(nav.GetWord(7, err), 5);
}

TEST_F(FileNavigatorTest, IndexBlocksFollowTheItemCount) {
    struct Case {
        int items;
        unsigned indexBlocks;
    };
    // One index block holds 8192 / 32 = 256 entries, so 257 items need two and 1500 items (48000
    // bytes) need six; even zero items keep one index block.
    for (Case c : {Case{0, 1}, Case{256, 1}, Case{257, 2}, Case{1500, 6}}) {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("count.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        for (int i = 0; i < c.items; ++i) ASSERT_EQ(nav.WriteWord(i, id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
        auto bytes = ReadBytes("count.odb");
        EXPECT_EQ(WordAt(bytes, 4), c.indexBlocks) << c.items;
        EXPECT_EQ(WordAt(bytes, 12), static_cast<uint32_t>(c.items));
        // The file ends with its index: its size is the first index block plus the index block
        // count, times BLKSIZE.
        EXPECT_EQ(bytes.size(), (WordAt(bytes, 0) + c.indexBlocks) * size_t{BLKSIZE});

        ASSERT_EQ(nav.OpenFile("count.odb", 1), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        ASSERT_EQ(nav.NumItems(), c.items);
        int err;
        for (int i = 0; i < c.items; ++i) ASSERT_EQ(nav.GetWord(i, err), i);
        nav.CloseFile();
    }
}

TEST_F(FileNavigatorTest, StatusCodesOfModesAndChecks) {
    FileNavigator nav;
    int id = -7, err = 0;
    // id is set to -7 here and to 0 by the one accepted write below; it still reads 0 at the end,
    // so no refused call assigns it.
    EXPECT_EQ(nav.WriteWord(1, id), FN_NOT_OPEN);
    EXPECT_EQ(nav.OpenFile(nullptr, 2), FN_INVALID_FILENAME);
    EXPECT_EQ(nav.OpenFile("missing.odb", 1), FN_OPEN_ERROR);

    ASSERT_EQ(nav.OpenFile("modes.odb", 2), 0);
    EXPECT_EQ(nav.WriteWord(1, id), FN_NO_HEADER);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    ASSERT_EQ(nav.WriteWord(1, id), 0);
    // Reads are refused on a file opened for writing; the error comes back through err.
    nav.GetWord(0, err);
    EXPECT_EQ(err, FN_NOT_READ_MODE);
    // Unsigned values must fit in 31 bits. One bad element refuses the whole array, so the item
    // count stays 1.
    EXPECT_EQ(nav.WriteUWord(0x80000000u, id), FN_UWORD_OVERFLOW);
    const unsigned bad[] = {1, 0x80000000u};
    EXPECT_EQ(nav.WriteUWords(bad, 2, id), FN_UWORD_OVERFLOW);
    EXPECT_EQ(nav.NumItems(), 1);
    EXPECT_EQ(nav.WriteString(nullptr, id), FN_NULL_STRING);
    EXPECT_EQ(nav.WriteStrings(nullptr, 2, id), FN_NULL_STRINGS);
    EXPECT_EQ(nav.WriteWords(nullptr, 2, id), FN_NULL_WORDS);
    EXPECT_EQ(nav.WriteUWords(nullptr, 2, id), FN_NULL_UWORDS);
    // Only item 0 exists, so index 3 is out of range.
    EXPECT_EQ(nav.WriteWordAtIndex(3, 5), FN_INDEX_RANGE);
    EXPECT_EQ(id, 0);
    // Refused items are reported again by the close.
    EXPECT_EQ(nav.CloseFile(), FN_NO_HEADER);

    ASSERT_EQ(nav.OpenFile("modes.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    EXPECT_EQ(nav.WriteWord(2, id), FN_READ_MODE);
    // Deleting needs write mode; read mode gives its own code rather than FN_READ_MODE.
    EXPECT_EQ(nav.DeleteItem(0), FN_NOT_WRITE_MODE);
    nav.GetWord(1, err);
    EXPECT_EQ(err, FN_INDEX_RANGE);
    nav.GetString(0, err);
    // Asking for the wrong kind of item is refused with a code naming the kind that was asked for.
    EXPECT_EQ(err, FN_EXPECT_STRING);
    unsigned n;
    nav.GetWords(0, n, err);
    EXPECT_EQ(err, FN_EXPECT_WORDS);
    EXPECT_EQ(nav.CloseFile(), 0);
    EXPECT_EQ(nav.CloseFile(), FN_NOT_OPEN);
}

TEST_F(FileNavigatorTest, DeleteAndUpdateKeepNumbersDense) {
    FileNavigator nav;
    // Mode 3 also accepts a file that does not exist yet, starting it empty.
    ASSERT_EQ(nav.OpenFile("upd.odb", 3), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int id;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(nav.WriteString("hello world", id), 0);
    ASSERT_EQ(nav.DeleteItem(3), 0);
    // Deleting an item that is already deleted is accepted again.
    ASSERT_EQ(nav.DeleteItem(3), 0);
    // Deleted numbers are not reused: five items were written, so the next one is 5.
    ASSERT_EQ(nav.WriteWord(7, id), 0);
    EXPECT_EQ(id, 5);
    int err;
    nav.GetString(3, err);
    EXPECT_EQ(err, FN_DELETED);

    int newIndex = 0;
    EXPECT_EQ(nav.UpdateString("x", 3, newIndex), FN_DELETED);
    // A refused update sets newIndex to -1.
    EXPECT_EQ(newIndex, -1);
    // "hi" needs 4 + 2 = 6 bytes, which fit in the old 16-byte slot ("hello world" is 15), so it
    // is updated in place and keeps its number and vLength.
    ASSERT_EQ(nav.UpdateString("hi", 1, newIndex), 0);
    EXPECT_EQ(newIndex, 1);
    EXPECT_EQ(nav.Entry(1)->vLength, 16u);
    EXPECT_EQ(nav.Entry(1)->length, 6u);
    // A longer text does not fit: it is written as new item 6 and item 2 is deleted.
    ASSERT_EQ(nav.UpdateString("a much longer text than before", 2, newIndex), 0);
    EXPECT_EQ(newIndex, 6);
    nav.GetString(2, err);
    EXPECT_EQ(err, FN_DELETED);
    // Item 1 is a string, so a word update of it is refused.
    EXPECT_EQ(nav.UpdateWord(1, 0, newIndex), FN_EXPECT_WORD);
    ASSERT_EQ(nav.UpdateWord(8, 5, newIndex), 0);
    EXPECT_EQ(newIndex, 5);
    // The refused update is the first failure since the open.
    ASSERT_EQ(nav.CloseFile(), FN_DELETED);

    ASSERT_EQ(nav.OpenFile("upd.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    EXPECT_EQ(ReadString(nav, 0, err), "hello world");
    EXPECT_EQ(ReadString(nav, 1, err), "hi");
    EXPECT_EQ(ReadString(nav, 4, err), "hello world");
    EXPECT_EQ(ReadString(nav, 6, err), "a much longer text than before");
    EXPECT_EQ(nav.GetWord(5, err), 8);
    // A deleted item shows up in the reopened index as a negative block number.
    EXPECT_LT(nav.Entry(3)->blockNumber, 0);
}

TEST_F(FileNavigatorTest, UpdateModeKeepsTheOldFileReadableUntilTheHeaderIsWritten) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("safe.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        // 300 items need two index blocks, which the next block checks reach beyond.
        for (int i = 0; i < 300; ++i) ASSERT_EQ(nav.WriteWord(i, id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    const auto before = ReadBytes("safe.odb");
    const uint32_t oldIndexBlock = WordAt(before, 0);
    const uint32_t oldIndexBlocks = WordAt(before, 4);
    {
        // A crash after new items reached the disk but before the close.
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("safe.odb", 3), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        const std::string big(20000, 'z');
        ASSERT_EQ(nav.WriteString(big.c_str(), id), 0);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(nav.WriteWord(-i, id), 0);
        // Close, not CloseFile, is called here, so the new header is never written; the old header
        // and index must still describe the file.
        nav.Close();
    }
    auto after = ReadBytes("safe.odb");
    ASSERT_GE(after.size(), before.size());
    // Every old byte is still in place, new data only went after it, and the file may have grown.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("safe.odb", 3), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        ASSERT_EQ(nav.NumItems(), 300);
        int id, err;
        EXPECT_EQ(nav.GetWord(299, err), 299);
        ASSERT_EQ(nav.WriteString("new", id), 0);
        const auto block = static_cast<uint32_t>(nav.Entry(id)->blockNumber);
        // New data must not overwrite the old index blocks, which still matter until the new
        // header is written.
        EXPECT_TRUE(block < oldIndexBlock || block >= oldIndexBlock + oldIndexBlocks) << block;
        const std::string big(9000, 'y');
        ASSERT_EQ(nav.WriteString(big.c_str(), id), 0);
        // A 9000-byte item, longer than one block, is placed at or after the end of the old index.
        EXPECT_GE(static_cast<uint32_t>(nav.Entry(id)->blockNumber), oldIndexBlock + oldIndexBlocks);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("safe.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    ASSERT_EQ(nav.NumItems(), 302);
    int err;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(nav.GetWord(i, err), i);
    EXPECT_EQ(ReadString(nav, 300, err), "new");
    EXPECT_EQ(ReadString(nav, 301, err), std::string(9000, 'y'));
}

TEST_F(FileNavigatorTest, HeaderChecksRefuseInconsistentFiles) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("base.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        // 300 words plus "tail" give 301 items in two index blocks; "tail" is entry 300.
        for (int i = 0; i < 300; ++i) ASSERT_EQ(nav.WriteWord(i, id), 0);
        ASSERT_EQ(nav.WriteString("tail", id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    const auto good = ReadBytes("base.odb");
    // Byte offset of the first index entry, taken from the first header word.
    const size_t indexAt = WordAt(good, 0) * size_t{BLKSIZE};
    struct Case {
        const char* what;
        size_t pos;
        uint32_t value;
        int want;
    };
    // Each case changes one word of the good file; the index length must equal the item count
    // times 32, the index block count must match what that count needs, and each entry must point
    // inside the data blocks with a known type.
    const Case cases[] = {
        {"length not numIndices*32", 8, 300 * 32, FN_HEADER_SIZE},
        {"index block below 2", 0, 1, FN_HEADER_SIZE},
        {"no index blocks", 4, 0, FN_HEADER_SIZE},
        {"too many index blocks", 4, 7, FN_HEADER_SIZE},
        {"index beyond the file", 0, 1000, FN_HEADER_INCONSISTENT},
        {"huge count", 12, 0x7fffffffu, FN_HEADER_SIZE},
        {"entry offset beyond block", indexAt + 4, 9000, FN_HEADER_INCONSISTENT},
        {"entry in block 0", indexAt, 0, FN_HEADER_INCONSISTENT},
        {"entry past the data", indexAt, 50, FN_HEADER_INCONSISTENT},
        {"entry of unknown type", indexAt + 12, 3, FN_HEADER_INCONSISTENT},
        {"entry with huge length", indexAt + 300 * 32 + 8, 0xfffffff0u, FN_HEADER_INCONSISTENT},
        {"most negative block", indexAt, 0x80000000u, FN_HEADER_INCONSISTENT},
    };
    // A refused header must leave no items and the file unusable: later reads still report
    // FN_NO_HEADER.
    for (const Case& c : cases) {
        auto bytes = good;
        PutWord(bytes, c.pos, c.value);
        WriteBytes("bad.odb", bytes);
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("bad.odb", 1), 0);
        EXPECT_EQ(nav.ReadFileHeader(), c.want) << c.what;
        EXPECT_EQ(nav.NumItems(), 0) << c.what;
        int err;
        nav.GetWord(0, err);
        EXPECT_EQ(err, FN_NO_HEADER) << c.what;
    }
    // A file cut inside its index.
    WriteBytes("cut.odb", std::vector<unsigned char>(good.begin(), good.begin() + indexAt + 100));
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("cut.odb", 1), 0);
    EXPECT_EQ(nav.ReadFileHeader(), FN_HEADER_INCONSISTENT);
    // Block 0 shorter than a header.
    WriteBytes("short.odb", std::vector<unsigned char>(3 * BLKSIZE - 1, 0));
    ASSERT_EQ(nav.OpenFile("short.odb", 1), 0);
    // Zero header words describe an empty file, which is accepted even though the file is one byte
    // short of three blocks.
    EXPECT_EQ(nav.ReadFileHeader(), 0);  // all-zero header: no items
    EXPECT_EQ(nav.NumItems(), 0);
}

TEST_F(FileNavigatorTest, ItemCountsDisagreeingWithTheirEntryAreIntegrityErrors) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("items.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        const char* texts[] = {"ab", "cd"};
        // "abcdef" is 4 + 6 = 10 bytes, rounded to 12. The two texts at 12 take count, two lengths
        // and "abcd", 16 bytes, so the words start at 28.
        ASSERT_EQ(nav.WriteString("abcdef", id), 0);  // block 1, offset 0
        ASSERT_EQ(nav.WriteStrings(texts, 2, id), 0);  // offset 12
        const int w[] = {1, 2, 3};
        ASSERT_EQ(nav.WriteWords(w, 3, id), 0);  // offset 28
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    const auto good = ReadBytes("items.odb");
    struct Case {
        size_t pos;
        uint32_t value;
        int item;
        int want;
    };
    // The cases change the count word inside an item, or for the texts also the first text length
    // at 16, so the data disagrees with the entry's length and the reader must give the integrity
    // code of that kind.
    const Case cases[] = {
        {BLKSIZE + 0, 7, 0, FN_STRING_INTEGRITY},
        {BLKSIZE + 0, 0xffffffffu, 0, FN_STRING_INTEGRITY},
        {BLKSIZE + 12, 3, 1, FN_STRINGS_INTEGRITY},
        {BLKSIZE + 12, 0x40000000u, 1, FN_STRINGS_INTEGRITY},
        {BLKSIZE + 16, 0xffffffffu, 1, FN_STRINGS_INTEGRITY},
        {BLKSIZE + 28, 4, 2, FN_WORDS_INTEGRITY},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        PutWord(bytes, c.pos, c.value);
        WriteBytes("bad.odb", bytes);
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("bad.odb", 1), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int err = 0;
        unsigned n = 99;
        switch (c.item) {
        case 0: EXPECT_EQ(nav.GetString(0, err), nullptr); break;
        case 1: EXPECT_EQ(nav.GetStrings(1, n, err), nullptr); break;
        default: EXPECT_EQ(nav.GetWords(2, n, err), nullptr); break;
        }
        EXPECT_EQ(err, c.want) << c.pos;
    }
}

TEST_F(FileNavigatorTest, RandomCorruptionNeverCrashes) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("seed.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        const char* texts[] = {"alpha", "beta", "", "gamma"};
        // 400 rounds of three items give 1200 items, texts of up to 8999 characters, spanning many
        // blocks.
        for (int i = 0; i < 400; ++i) {
            nav.WriteStrings(texts, 4, id);
            nav.WriteWord(i, id);
            nav.WriteString(std::string(static_cast<size_t>(i * 37 % 9000), 'q').c_str(), id);
        }
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    const auto good = ReadBytes("seed.odb");
    // A fixed seed makes every run corrupt the same bytes.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        auto bytes = good;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            size_t pos = rng() % bytes.size();
            // One round in three corrupts only the header words and one in three only the index
            // entries; the rest hit anywhere, and every tenth round also cuts the file short.
            if (round % 3 == 0) pos = rng() % 32;  // header words
            if (round % 3 == 1) pos = WordAt(good, 0) * size_t{BLKSIZE} + rng() % (1200 * 32);
            bytes[pos] = static_cast<unsigned char>(rng());
        }
        if (round % 10 == 9) bytes.resize(rng() % bytes.size());
        WriteBytes("fuzz.odb", bytes);
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("fuzz.odb", 1), 0);
        // Rejected files are skipped; accepted ones are read item by item with all four readers,
        // mostly of the wrong kind, and every result is freed.
        if (nav.ReadFileHeader() != 0) continue;
        for (int i = 0; i < nav.NumItems(); ++i) {
            int err;
            unsigned n;
            std::free(nav.GetString(i, err));
            Texts t;
            t.v = nav.GetStrings(i, t.n, err);
            nav.GetWord(i, err);
            std::free(nav.GetWords(i, n, err));
        }
    }
}

TEST_F(FileNavigatorTest, FailedBlockWritesAreReportedByClose) {
    // Writes to /dev/full fail: the store must say so, not claim success.
    FileNavigator nav;
    // Reading /dev/full gives zeros, which the header check takes as an empty file; writing to it
    // fails.
    if (nav.OpenFile("/dev/full", 3) != 0) GTEST_SKIP() << "/dev/full not usable";
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int id;
    // Three blocks of text make sure the write reaches the device before the close.
    const std::string big(3 * BLKSIZE, 'x');
    int r = nav.WriteString(big.c_str(), id);
    EXPECT_EQ(r, FN_WRITE_ERROR);
    EXPECT_EQ(nav.CloseFile(), FN_WRITE_ERROR);
}

TEST_F(FileNavigatorTest, TraceLogOnlyWhenVerbose) {
    FileNavigator nav;
    // The third argument of 0 turns tracing off, so none of these calls may create
    // FileNavigator.log in the working directory.
    ASSERT_EQ(nav.OpenFile("quiet.odb", 2, 0), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    nav.PrintError(-31);
    nav.PrintIndex();
    ASSERT_EQ(nav.CloseFile(), 0);
    EXPECT_FALSE(FileExists("FileNavigator.log"));

    ASSERT_EQ(nav.OpenFile("one.odb", 2, 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int id;
    nav.WriteString("traced", id);
    nav.PrintError(0);
    nav.PrintError(-31);
    nav.PrintError(-13);
    nav.PrintError(5);
    ASSERT_EQ(nav.CloseFile(), 0);
    ASSERT_EQ(nav.OpenFile("one.odb", 1, 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    nav.PrintError(-60);
    nav.PrintItems();
    nav.PrintIndex();
    int err;
    std::free(nav.GetString(0, err));
    nav.PrintBuffer();
    nav.CloseFile();

    std::ifstream in("FileNavigator.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(" (No error) \n"), std::string::npos);
    EXPECT_NE(log.find(" (Index out of range) \n"), std::string::npos);
    EXPECT_NE(log.find(" (Unknown error code: -13 ) \n"), std::string::npos);
    EXPECT_NE(log.find("Invalid error code\n (Unknown error code: 5 ) \n"), std::string::npos);
    // The write session's trace comes before the later deleted-item message, so tracing on the
    // second open keeps what the first open logged.
    const size_t first = log.find("WriteStringAtIndex index = 0");
    const size_t second = log.find(" (Data item has been deleted) ");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(log.find("   String[6] = traced\n"), std::string::npos);
    EXPECT_NE(log.find("File Navigator Index\n_filename:         one.odb\n_mode:             1\n"),
              std::string::npos);
    // "traced" takes 4 + 6 = 10 bytes, rounded to 12, at offset 0 of block 1.
    EXPECT_NE(log.find("FileNavigator Position 0 blockNumber 1 offset      0 length      10 vLength     12 "
                       "dataType    2\n"),
              std::string::npos);
    EXPECT_NE(log.find("+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+eod+\n"), std::string::npos);
    // The buffer dump: byte 4 is 't', shown as itself and as its value.
    EXPECT_NE(log.find("t (x116) r (x114) "), std::string::npos);
    EXPECT_NE(log.find("\n" + std::string(59, '+') + "\n"), std::string::npos);
}

TEST_F(FileNavigatorTest, WriteLockExcludesOtherProcessesUntilClose) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("locked.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        nav.WriteWord(42, id);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    // Pipes keep the processes in step: hold says the writer has its lock, release lets it close,
    // and got carries the reader's verdict.
    int hold[2], release[2], got[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(got), 0);

    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        FileNavigator nav;
        // In mode 3 the child takes the write lock, then writes the word 43 as item 1 and waits
        // for release before closing.
        int ok = nav.OpenFile("locked.odb", 3) == 0 && nav.ReadFileHeader() == 0;
        int id;
        nav.WriteWord(43, id);
        char c = ok ? 'L' : 'E';
        (void)!::write(hold[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        int rc = nav.CloseFile();
        ::_exit(rc == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(hold[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');

    pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        FileNavigator nav;
        int ok = nav.OpenFile("locked.odb", 1) == 0 && nav.ReadFileHeader() == 0;
        int err = 0;
        // The reader only gets in after the writer closed, so it sees both items.
        char r = ok && nav.NumItems() == 2 && nav.GetWord(1, err) == 43 ? 'R' : 'E';
        (void)!::write(got[1], &r, 1);
        ::_exit(0);
    }
    struct pollfd pfd {got[0], POLLIN, 0};
    // Nothing may arrive within 300 ms, since the reader must still be waiting for the writer's
    // lock.
    EXPECT_EQ(::poll(&pfd, 1, 300), 0) << "reader got in while the write lock was held";
    c = 'x';
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    // Once the writer is released and closes, the reader must get in and report within 20 seconds.
    ASSERT_EQ(::poll(&pfd, 1, 20000), 1);
    ASSERT_EQ(::read(got[0], &c, 1), 1);
    EXPECT_EQ(c, 'R');
    int status = 0;
    ::waitpid(writer, &status, 0);
    // The writer exits 0 only if its CloseFile succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::waitpid(reader, &status, 0);
    for (int fd : {hold[0], hold[1], release[0], release[1], got[0], got[1]}) ::close(fd);
}
