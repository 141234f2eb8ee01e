// Work copies: structure names, temporary files, decompression.
#include "validation/WorkCopy.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

#include "ValidationTestSupport.h"

namespace {

// The directory part is cut off and a final ".gz" or ".Z" is removed and reported; the match is
// case-sensitive, so ".z" and ".GZ" stay in the name, and a suffix on a directory name does not
// count.
TEST(StructureName, DirectoryAndCompressionSuffixAreCut) {
    const struct {
        const char* input;
        const char* name;
        Compression compression;
    } cases[] = {
        {"1abc.pdb", "1abc.pdb", Compression::kNone},
        {"data/1abc.pdb.gz", "1abc.pdb", Compression::kGzip},
        {"/a/b/1ABC.Z", "1ABC", Compression::kCompress},
        {"1abc.z", "1abc.z", Compression::kNone},
        {"1abc.GZ", "1abc.GZ", Compression::kNone},
        {"dir.gz/1abc", "1abc", Compression::kNone},
        {"dir/", "", Compression::kNone},
        {".Z", "", Compression::kCompress},
    };
    for (const auto& c : cases) {
        Compression kind;
        EXPECT_EQ(structure_name_of(c.input, &kind), c.name) << c.input;
        EXPECT_EQ(kind, c.compression) << c.input;
    }
}

// Builds plain, gzip and compress inputs from one raw text and checks the cleaned work copy along
// with what is left in the working directory.
class WorkCopy : public vt::ScratchDir {
protected:
    // Text with every kind of byte the cleaner changes.
    const std::string raw_ = "HEADER\tX\r\nATOM  \x01 1\rEND\r\n";
    // The TAB and the 0x01 byte give "ATOM" followed by three spaces: two kept, the control byte
    // dropped, the TAB a space.
    const std::string clean_ = "HEADER X\nATOM   1\nEND\n";

    static void gzip_file(const std::string& name, const std::string& bytes) {
        gzFile f = gzopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
        ASSERT_EQ(gzclose(f), Z_OK);
    }
    // compress(1) output, made outside the working directory.
    std::string compress_file(const std::string& bytes) {
        const std::string plain = (dir_ / "plain").string();
        vt::write_file(plain, bytes);
        int status = -1;
        // The plain file's path goes after "--", and compress writes to standard output, which is
        // sent to plain.Z.
        run_csh_command({"compress", "-c", "--", plain}, {(dir_ / "plain.Z").string()}, &status);
        EXPECT_EQ(status, 0);
        return vt::read_file(dir_ / "plain.Z");
    }

    // Takes the compression kind from the input's name, makes the work copy into a fresh TempFile
    // and reads its text before `work` goes out of scope, since the work file is removed along
    // with it.
    WorkCopyStatus copy(const std::string& input, std::string* text = nullptr) {
        Compression kind;
        structure_name_of(input, &kind);
        TempFile work;
        EXPECT_TRUE(work.Create());
        // Work files get six-character names in the working directory.
        EXPECT_EQ(work.name().size(), 6u);
        WorkCopyStatus status = make_work_copy(input, kind, work);
        if (text != nullptr) *text = vt::read_file(work.name());
        return status;
    }
};

// Two TempFiles get different names, exist once created, name no directory, and leave nothing
// behind when they are destroyed.
TEST_F(WorkCopy, TempFileIsUniqueAndRemoved) {
    std::string first, second;
    {
        TempFile a, b;
        ASSERT_TRUE(a.Create());
        ASSERT_TRUE(b.Create());
        first = a.name();
        second = b.name();
        EXPECT_NE(first, second);
        EXPECT_TRUE(vt::fs::exists(first));
        EXPECT_EQ(first.find('/'), std::string::npos);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(WorkCopy, PlainGzipAndCompressInputsGiveTheSameCleanText) {
    vt::write_file("plain.pdb", raw_);
    gzip_file("packed.pdb.gz", raw_);
    vt::write_file("packed.pdb.Z", compress_file(raw_));
    // Two gzip members one after the other read as one text.
    gzip_file("one.gz", "HEADER\r\n");
    gzip_file("two.gz", "END\r\n");
    vt::write_file("both.gz", vt::read_file("one.gz") + vt::read_file("two.gz"));

    for (const char* input : {"plain.pdb", "packed.pdb.gz", "packed.pdb.Z"}) {
        std::string text;
        EXPECT_EQ(copy(input, &text), WorkCopyStatus::kOk) << input;
        EXPECT_EQ(text, clean_) << input;
    }
    std::string text;
    EXPECT_EQ(copy("both.gz", &text), WorkCopyStatus::kOk);
    EXPECT_EQ(text, "HEADER\nEND\n");
    // Only the inputs remain: no decompressed or work file is left.
    EXPECT_EQ(entries(), (std::set<std::string>{"plain.pdb", "packed.pdb.gz", "packed.pdb.Z", "one.gz",
                                                 "two.gz", "both.gz"}));
}

TEST_F(WorkCopy, FailedDecompressionIsReported) {
    // The inputs are a real gzip file cut in half, empty files, plain text under both suffixes,
    // and one byte in the middle of the gzip data flipped; each must be kNotDecompressed rather
    // than a short or empty copy.
    const std::string real = vt::read_file(vt::kTestData + "/entries/1A8O.pdb.gz");
    vt::write_file("cut.pdb.gz", real.substr(0, real.size() / 2));
    vt::write_file("empty.gz", "");
    vt::write_file("text.gz", "HEADER not compressed\n");
    std::string damaged = real;
    damaged[damaged.size() / 2] ^= 0x55;
    vt::write_file("damaged.gz", damaged);
    vt::write_file("text.Z", "HEADER not compressed\n");
    vt::write_file("empty.Z", "");
    for (const char* input : {"cut.pdb.gz", "empty.gz", "text.gz", "damaged.gz", "text.Z", "empty.Z"})
        EXPECT_EQ(copy(input), WorkCopyStatus::kNotDecompressed) << input;
}

// Missing files and directories count as kUnreadable for every compression kind, never as failed
// decompression.
TEST_F(WorkCopy, UnreadableInputs) {
    vt::fs::create_directory("dir.pdb");
    vt::fs::create_directory("dir.gz");
    vt::fs::create_directory("dir.Z");
    EXPECT_EQ(copy("dir.pdb"), WorkCopyStatus::kUnreadable);
    EXPECT_EQ(copy("missing.pdb"), WorkCopyStatus::kUnreadable);
    EXPECT_EQ(copy("missing.gz"), WorkCopyStatus::kUnreadable);
    EXPECT_EQ(copy("missing.Z"), WorkCopyStatus::kUnreadable);
    EXPECT_EQ(copy("dir.gz"), WorkCopyStatus::kUnreadable);
    EXPECT_EQ(copy("dir.Z"), WorkCopyStatus::kUnreadable);
}

// Names with spaces, quotes, leading dashes, ";", "$()", backquotes and "|" must reach the
// decompressor as plain file names.
TEST_F(WorkCopy, NamesThatAShellWouldReadAsCommandsAreOnlyNames) {
    const std::string packed = compress_file(raw_);
    const std::string names[] = {
        "-x.Z", "a b.Z", "it's.Z", "\"q\".Z", "x; touch pwned.Z", "$(touch pwned).Z", "`touch pwned`.Z",
        "--help.Z", "a|b.Z", "-n.gz", "x; touch pwned.gz",
    };
    for (const std::string& name : names) {
        if (name.ends_with(".gz"))
            gzip_file(name, raw_);
        else
            vt::write_file(name, packed);
        std::string text;
        EXPECT_EQ(copy(name, &text), WorkCopyStatus::kOk) << name;
        EXPECT_EQ(text, clean_) << name;
    }
    // Had a name run as a shell command, "touch" would have created this file.
    EXPECT_FALSE(vt::fs::exists("pwned"));
    // One file per name and nothing more, so no extra file was created and no work file remains.
    EXPECT_EQ(entries().size(), std::size(names));
}

}  // namespace
