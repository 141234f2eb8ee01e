// A file opened for reading keeps its item index on disk and decodes entries
// as they are asked for; the other modes hold the index in memory. Both must
// see the same entries and items, and what the reader does not know (the
// reserved words) must survive an update untouched.
#include "table/FileNavigator.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileNavigatorTestSupport.h"

using namespace tfile_test;

namespace {

class IndexOnDiskTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
};

// Entry i as the file's bytes hold it, decoded by hand.
std::array<uint32_t, 8> RawEntry(const std::vector<unsigned char>& b, int i) {
    // Header word 0 holds the index's block number. Each entry takes 32 bytes, as eight words:
    // block, offset, length, data type, vLength and three reserved words. So entry i starts at
    // that block's first byte plus 32*i; with the index at block 5, entry 3 starts at
    // 5*BLKSIZE+96.
    const size_t at = size_t{WordAt(b, 0)} * BLKSIZE + 32 * static_cast<size_t>(i);
    std::array<uint32_t, 8> w{};
    for (size_t k = 0; k < 8; ++k) w[k] = WordAt(b, at + 4 * k);
    return w;
}

// One item as a reader hands it out: its status and its value as text.
std::string Item(FileNavigator& nav, int i, unsigned type) {
    // The status is part of the returned text, so comparing two readers checks their errors as
    // well as their values. Every buffer the getters return is released with std::free, and a null
    // string shows as <null>.
    int err = 0;
    unsigned n = 0;
    std::string out;
    switch (type) {
    case FN_STRING: {
        char* s = nav.GetString(i, err);
        out = s ? s : "<null>";
        std::free(s);
        break;
    }
    case FN_STRINGS: {
        char** v = nav.GetStrings(i, n, err);
        for (unsigned k = 0; k < n; ++k) {
            out += std::string(v[k]) + "|";
            std::free(v[k]);
        }
        std::free(v);
        break;
    }
    case FN_WORD: out = std::to_string(nav.GetWord(i, err)); break;
    case FN_UWORD: out = std::to_string(nav.GetUWord(i, err)); break;
    case FN_WORDS: {
        int* v = nav.GetWords(i, n, err);
        // Each element is followed by a separator, so an empty list gives just the status and the
        // colon.
        for (unsigned k = 0; k < n; ++k) out += std::to_string(v[k]) + ",";
        std::free(v);
        break;
    }
    // Any other type, FN_UWORDS included, lands here.
    default: {
        unsigned* v = nav.GetUWords(i, n, err);
        for (unsigned k = 0; k < n; ++k) out += std::to_string(v[k]) + ",";
        std::free(v);
        break;
    }
    }
    return std::to_string(err) + ":" + out;
}

// Both WriteRandom and the wrong-type read index this list with rng() % 6.
const unsigned kTypes[] = {FN_STRING, FN_STRINGS, FN_WORD, FN_WORDS, FN_UWORD, FN_UWORDS};

// Writes an item of a random kind and size (some cross block edges).
unsigned WriteRandom(FileNavigator& nav, std::mt19937& rng, int& id) {
    const unsigned type = kTypes[rng() % 6];
    // One draw in five allows up to 11999 elements, enough for items that cross block edges; the
    // rest stay under 40.
    const size_t size = rng() % 5 == 0 ? rng() % 12000 : rng() % 40;
    switch (type) {
    case FN_STRING: {
        const std::string s(size, static_cast<char>('a' + rng() % 26));
        EXPECT_EQ(nav.WriteString(s.c_str(), id), 0);
        break;
    }
    case FN_STRINGS: {
        // size % 7 + 1 gives one to seven texts, each under 30 characters.
        std::vector<std::string> texts(size % 7 + 1);
        for (auto& t : texts) t.assign(rng() % 30, static_cast<char>('A' + rng() % 26));
        std::vector<const char*> p;
        for (auto& t : texts) p.push_back(t.c_str());
        EXPECT_EQ(nav.WriteStrings(p.data(), static_cast<unsigned>(p.size()), id), 0);
        break;
    }
    case FN_WORD: EXPECT_EQ(nav.WriteWord(static_cast<int>(rng()), id), 0); break;
    // Masked to 31 bits, so the value also fits in a non-negative int.
    case FN_UWORD: EXPECT_EQ(nav.WriteUWord(rng() & 0x7fffffffu, id), 0); break;
    case FN_WORDS: {
        std::vector<int> v(size);
        for (int& x : v) x = static_cast<int>(rng());
        EXPECT_EQ(nav.WriteWords(v.data(), static_cast<unsigned>(v.size()), id), 0);
        break;
    }
    default: {
        std::vector<unsigned> v(size);
        for (unsigned& x : v) x = rng() & 0x7fffffffu;
        EXPECT_EQ(nav.WriteUWords(v.data(), static_cast<unsigned>(v.size()), id), 0);
        break;
    }
    }
    return type;
}

}  // namespace

TEST_F(IndexOnDiskTest, EntriesAndItemsAgreeWithAPlainDecodeAndTheInMemoryIndex) {
    // Each of the four seeds builds r.odb from scratch in mode 2, changes it in mode 3 and then
    // reads it both ways.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::vector<unsigned> types;
        {
            FileNavigator nav;
            ASSERT_EQ(nav.OpenFile("r.odb", 2), 0);
            ASSERT_EQ(nav.ReadFileHeader(), 0);
            // Between 300 and 1799 items.
            const int n = 300 + static_cast<int>(rng() % 1500);
            int id = -1;
            for (int i = 0; i < n; ++i) types.push_back(WriteRandom(nav, rng, id));
            ASSERT_EQ(nav.CloseFile(), 0);
        }
        {
            // Deleted items, items rewritten shorter in place (vLength above
            // length) and items moved to the end.
            FileNavigator nav;
            ASSERT_EQ(nav.OpenFile("r.odb", 3), 0);
            ASSERT_EQ(nav.ReadFileHeader(), 0);
            for (int k = 0; k < 60; ++k) {
                const int i = static_cast<int>(rng() % types.size());
                int fresh = -1;
                // types holds the expected kind of every index. Only strings are rewritten and all
                // other kinds are deleted. A deleted item keeps its slot, so NumItems still equals
                // types.size().
                if (types[static_cast<size_t>(i)] == FN_STRING) {
                    const std::string s(rng() % 80, 'q');
                    nav.UpdateString(s.c_str(), i, fresh);
                    // When UpdateString reports another index, the string went to the end, and
                    // that new index needs its type recorded too.
                    if (fresh >= 0 && fresh != i) types.push_back(FN_STRING);
                } else {
                    nav.DeleteItem(i);
                }
            }
            ASSERT_EQ(nav.CloseFile(), 0);
        }
        // The bytes are taken before either reader opens, so the final comparison shows that
        // reading and closing wrote nothing.
        const auto bytes = ReadBytes("r.odb");
        FileNavigator onDisk, inMemory;
        ASSERT_EQ(onDisk.OpenFile("r.odb", 1), 0);
        ASSERT_EQ(onDisk.ReadFileHeader(), 0);
        ASSERT_EQ(inMemory.OpenFile("r.odb", 3), 0);
        ASSERT_EQ(inMemory.ReadFileHeader(), 0);
        ASSERT_TRUE(onDisk.HasIndex());
        // Header bytes 12 to 15 hold the item count.
        ASSERT_EQ(onDisk.NumItems(), static_cast<int>(WordAt(bytes, 12)));
        ASSERT_EQ(onDisk.NumItems(), static_cast<int>(types.size()));
        // Out of order, so index blocks are left and come back.
        std::vector<int> visit(types.size());
        for (size_t i = 0; i < visit.size(); ++i) visit[i] = static_cast<int>(i);
        std::shuffle(visit.begin(), visit.end(), rng);
        for (int i : visit) {
            const auto raw = RawEntry(bytes, i);
            const auto e = onDisk.Entry(i);
            ASSERT_TRUE(e.has_value()) << i;
            EXPECT_EQ(static_cast<uint32_t>(e->blockNumber), raw[0]) << i;
            EXPECT_EQ(e->offset, raw[1]) << i;
            EXPECT_EQ(e->length, raw[2]) << i;
            EXPECT_EQ(e->dataType, raw[3]) << i;
            EXPECT_EQ(e->vLength, raw[4]) << i;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(e->reserved[k], raw[5 + static_cast<size_t>(k)]) << i;
            // Every reader, the right kind and a wrong one, answers alike.
            const unsigned type = types[static_cast<size_t>(i)];
            EXPECT_EQ(Item(onDisk, i, type), Item(inMemory, i, type)) << i;
            // A random kind, often not the item's own, must give the same status and text from
            // both readers.
            const unsigned other = kTypes[rng() % 6];
            EXPECT_EQ(Item(onDisk, i, other), Item(inMemory, i, other)) << i;
        }
        // -1 and NumItems() are the first indices outside the valid range on each side.
        for (int i : {-1, onDisk.NumItems()}) {
            EXPECT_FALSE(onDisk.Entry(i).has_value());
            EXPECT_EQ(Item(onDisk, i, FN_WORD), Item(inMemory, i, FN_WORD));
        }
        // Both handles close before the bytes are compared, so the comparison covers anything
        // either close might write.
        inMemory.Close();
        EXPECT_EQ(onDisk.CloseFile(), 0);
        EXPECT_EQ(ReadBytes("r.odb"), bytes);
    }
}

TEST_F(IndexOnDiskTest, NonZeroReservedWordsSurviveReadingAndUpdating) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("res.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        // Item i holds i*3, so any read can be checked without a lookup table.
        for (int i = 0; i < 600; ++i) ASSERT_EQ(nav.WriteWord(i * 3, id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    auto bytes = ReadBytes("res.odb");
    const size_t indexAt = size_t{WordAt(bytes, 0)} * BLKSIZE;
    // Entry 256 starts exactly 8192 bytes into the index, so 255 and 256 sit on either side of
    // that point, and 0 and 599 are the two ends.
    const int marked[] = {0, 5, 255, 256, 599};
    for (int i : marked) {
        // Words 5 to 7 of each marked entry (bytes 20, 24 and 28) get values that differ by entry
        // and by word. For example, entry 255, word 2 becomes 0xA5000000 + 4080 + 2.
        for (size_t k = 0; k < 3; ++k)
            PutWord(bytes, indexAt + 32 * static_cast<size_t>(i) + 20 + 4 * k, 0xA5000000u + 16 * static_cast<uint32_t>(i) + static_cast<uint32_t>(k));
    }
    // Header bytes 16 to 31 are filled as well, and the update below must carry them over.
    for (size_t k = 0; k < 4; ++k) PutWord(bytes, 16 + 4 * k, 0x5A000000u + static_cast<uint32_t>(k));
    WriteBytes("res.odb", bytes);
    // These are the expected entries after patching, to compare with the index once the update has
    // rewritten it.
    const std::vector<std::array<uint32_t, 8>> entries = [&] {
        std::vector<std::array<uint32_t, 8>> v;
        for (int i = 0; i < 600; ++i) v.push_back(RawEntry(bytes, i));
        return v;
    }();

    {
        // Reading changes no byte.
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("res.odb", 1), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int err;
        for (int i = 0; i < 600; ++i) ASSERT_EQ(nav.GetWord(i, err), i * 3);
        EXPECT_EQ(nav.Entry(255)->reserved[2], 0xA5000000u + 16 * 255 + 2);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    EXPECT_EQ(ReadBytes("res.odb"), bytes);

    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("res.odb", 3), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id = -1;
        // -5 replaces 15 in a word item of the same size, so the item stays at index 5 and id
        // reports that.
        ASSERT_EQ(nav.UpdateWord(-5, 5, id), 0);
        ASSERT_EQ(id, 5);
        // The appended word becomes item 600 with a fresh entry.
        ASSERT_EQ(nav.WriteWord(77, id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    const auto after = ReadBytes("res.odb");
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(WordAt(after, 16 + 4 * k), 0x5A000000u + k);
    ASSERT_EQ(WordAt(after, 12), 601u);
    // Every old entry is the same 32 bytes wherever the index now stands;
    // the rewritten one kept its place, so its entry is unchanged too.
    for (int i = 0; i < 600; ++i) EXPECT_EQ(RawEntry(after, i), entries[static_cast<size_t>(i)]) << i;
    const auto added = RawEntry(after, 600);
    // A new entry's reserved words are written as zero.
    for (size_t k = 5; k < 8; ++k) EXPECT_EQ(added[k], 0u);

    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("res.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int err;
    EXPECT_EQ(nav.GetWord(5, err), -5);
    EXPECT_EQ(nav.GetWord(600, err), 77);
    // An item next to the changed ones reads as before.
    EXPECT_EQ(nav.GetWord(599, err), 599 * 3);
}

TEST_F(IndexOnDiskTest, IndexDamagedAfterOpeningIsAnErrorOfTheItemAlone) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("d.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        for (int i = 0; i < 700; ++i) ASSERT_EQ(nav.WriteWord(i, id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    const auto bytes = ReadBytes("d.odb");
    const uint32_t indexBlock = WordAt(bytes, 0);
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("d.odb", 1), 0);
    // The header is read before the damage, so the damage only shows when an entry is decoded on
    // demand.
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    // Another writer ignoring the lock: entry 3 points at block 0, and the
    // last index block is cut off.
    const int fd = ::open("d.odb", O_RDWR);
    ASSERT_GE(fd, 0);
    const uint32_t zero = 0;
    // Entry 3's first word, its block number, becomes 0, which is the header block.
    ASSERT_EQ(::pwrite(fd, &zero, 4, static_cast<off_t>(indexBlock) * BLKSIZE + 32 * 3), 4);
    // The file now ends two blocks past the index's first block, cutting off the part that holds
    // entry 650.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(indexBlock + 2) * BLKSIZE), 0);
    ::close(fd);
    int err = 0;
    nav.GetWord(3, err);
    EXPECT_EQ(err, FN_HEADER_INCONSISTENT);
    EXPECT_FALSE(nav.Entry(3).has_value());
    // Entries still intact read normally and the status returns to 0, so one bad entry does not
    // spoil the reader.
    EXPECT_EQ(nav.GetWord(4, err), 4);
    EXPECT_EQ(err, 0);
    nav.GetWord(650, err);
    // A cut-off entry reports short bytes rather than a header inconsistency.
    EXPECT_EQ(err, FN_BYTES_SHORT);
    EXPECT_FALSE(nav.Entry(650).has_value());
    EXPECT_EQ(nav.GetWord(300, err), 300);
    EXPECT_EQ(err, 0);
}
