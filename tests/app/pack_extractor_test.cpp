// Pack extraction of hand-made packs: header checks, the entry path rule, sizes that the file
// cannot hold, the extraction folder's ownership, and the streaming snappy decoder against snappy's
// own.

#include "app/pack_extractor.hpp"
#include "app/temporary_directory.hpp"

#include "app/pack_test_fixtures.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <snappy-sinksource.h>
#include <snappy.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::packBytes;
using test::RawPackEntry;
using test::readFileText;
using test::TempDir;
using test::writeFileText;

// Feeds byte-built packs to extractPack and checks the error text, the counts and the files left
// on disk. A fresh TempDir holds the pack and, two levels down, the folder it is extracted into.
// extract() does not clear that folder, so a test that extracts again after getting past the
// header must remove out first. Tests that need an owner or another target call extractPack
// directly.
class PackExtractorTest : public ::testing::Test {
protected:
    PackBuildResult extract(const std::string& bytes)
    {
        writeFileText(pack(), bytes);
        // Cleared so that a path from an earlier extraction cannot pass for this one's result.
        projectFile.clear();
        return extractPack(pack(), folder(), projectFile);
    }
    fs::path pack() const { return temp / "input.kavropack"; }
    // Nested in out, so an entry that climbs one level lands in temp/out, and one that climbs two
    // lands in temp, where the tests can look for it.
    fs::path folder() const { return temp / "out" / "extracted"; }
    std::size_t filesUnder(const fs::path& root) const
    {
        std::size_t count = 0;
        // The iterator throws when root does not exist, so call this only after an extraction has
        // created it.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    TempDir temp;
    fs::path projectFile;
};

TEST_F(PackExtractorTest, RefusesPathsThatLeaveTheFolderAfterWritingEarlierEntries)
{
    // "assets/../../evil" goes down one level and up two, so it would end at out/evil, just like
    // "../evil".
    const std::string cases[] = {"../evil", "assets/../../evil", "/tmp/evil", "C:/evil", "C:evil"};
    for (const std::string& path : cases) {
        fs::remove_all(temp / "out");
        // The good entry comes first to show that entries are written as they are met: the refusal
        // ends the run but takes back nothing, so fileCount is 1.
        const PackBuildResult result = extract(packBytes({{"first.txt", "kept"}, {path, "evil"}}));
        EXPECT_EQ(result.error, "Invalid KavroPack entry path: " + path);
        EXPECT_EQ(result.fileCount, 1u);
        EXPECT_EQ(readFileText(folder() / "first.txt"), "kept");
        // Counted from out instead of the extraction folder, so a file that escaped by one level
        // would make it 2.
        EXPECT_EQ(filesUnder(temp / "out"), 1u) << path;
    }
    EXPECT_FALSE(fs::exists(temp / "out" / "evil"));
    // The loop removes only out, so a file written here by an earlier round would still be found.
    EXPECT_FALSE(fs::exists(temp / "evil"));
}

TEST_F(PackExtractorTest, HeaderErrors)
{
    EXPECT_EQ(extractPack(temp / "missing.kavropack", folder(), projectFile).error,
              "Cannot open package: " + (temp / "missing.kavropack").string());
    // Nine bytes: the eight of the magic and one of the version, where a whole header has 16.
    EXPECT_EQ(extract("VOZIZAV1\x01").error, "Invalid KavroPack header: " + pack().string());
    EXPECT_EQ(extract("VOZIZAV2" + test::packHeaderBytes(0).substr(8)).error,
              "Invalid KavroPack header: " + pack().string());
    EXPECT_EQ(extract(test::packHeaderBytes(0, 2)).error, "Unsupported KavroPack version: 2");
    EXPECT_FALSE(fs::exists(folder())) << "nothing is created before the header is accepted";
}

TEST_F(PackExtractorTest, EntryErrors)
{
    const std::string project = packBytes({{"project.kavro.json", "{}"}});
    // Drops the 16 header bytes and puts a header for two entries in front, so whatever a case
    // appends is read as the second entry.
    const std::string twoEntries = test::packHeaderBytes(2) + project.substr(16);
    struct Case {
        std::string bytes;
        std::string error;
    };
    // An entry header is 20 bytes: 4 of path length, then 8 each for the uncompressed and
    // compressed size. Ten zero bytes are half of one. Cut at 26, the entry keeps 6 path bytes,
    // and the message shows just those. Cut at 34, the 12-byte path is whole but only 2 bytes of
    // its block remain, which is reported as a path error too. The last case declares 3 bytes for
    // a block that holds 2.
    const Case cases[] = {
        {test::packHeaderBytes(0), "KavroPack does not contain project.kavro.json"},
        {packBytes({{"sub/project.kavro.json", "{}"}}), "KavroPack does not contain project.kavro.json"},
        {twoEntries + std::string(10, '\0'), "Invalid KavroPack entry header"},
        {packBytes({{"", "x"}}), "Invalid KavroPack entry header"},
        {packBytes({{std::string(1025, 'a'), "x"}}), "Invalid KavroPack entry header"},
        {twoEntries + test::packEntryBytes({"assets/long-name.png", "data"}).substr(0, 26),
         "Invalid KavroPack entry path: assets"},
        {twoEntries + test::packEntryBytes({"assets/x.png", std::string(100, 'd')}).substr(0, 34),
         "Invalid KavroPack entry path: assets/x.png"},
        {packBytes({{"project.kavro.json", "not a snappy block", true}}),
         "Cannot decompress KavroPack entry: project.kavro.json"},
        {packBytes({{"project.kavro.json", "{}", false, 3}}), "Cannot decompress KavroPack entry: project.kavro.json"},
    };
    for (const Case& c : cases) {
        fs::remove_all(temp / "out");
        const PackBuildResult result = extract(c.bytes);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST_F(PackExtractorTest, DeclaredSizesBeyondTheFileAreRefusedBeforeAllocation)
{
    // Sizes like these would make a reader that trusts them allocate terabytes (and fail under the
    // sanitizer's allocator).
    const std::int64_t huge = std::int64_t{1} << 60;
    // Only the compressed size is 2^60 here, and the file ends long before it. In the next call it
    // is the uncompressed size, which the block's own length of 2 contradicts.
    EXPECT_EQ(extract(packBytes({{"project.kavro.json", "{}", false, -1, huge}})).error,
              "Invalid KavroPack entry path: project.kavro.json");
    fs::remove_all(temp / "out");
    EXPECT_EQ(extract(packBytes({{"project.kavro.json", "{}", false, huge}})).error,
              "Cannot decompress KavroPack entry: project.kavro.json");

    // A block whose own header claims 4 GiB - 1 bytes, declared with the same size.
    std::string lyingBlock = "\xff\xff\xff\xff\x0f";
    // The five varint bytes spell 2^32 - 1, so the declared size and the block's agree. The 16
    // zero bytes read as eight one-byte literals, a zero tag and its byte each, so the block can
    // yield only 8 bytes.
    lyingBlock += std::string(16, '\0');
    fs::remove_all(temp / "out");
    EXPECT_EQ(extract(packBytes({{"project.kavro.json", lyingBlock, true, 0xffffffffLL}})).error,
              "Cannot decompress KavroPack entry: project.kavro.json");
}

TEST_F(PackExtractorTest, AcceptsAnyOrderDuplicatesEmptyFilesAndTrailingBytes)
{
    // The fourth path names the same file as the first. The header says four entries, so reading
    // ends there and the text behind them is ignored.
    const PackBuildResult result = extract(packBytes({{"assets/a.txt", "first"},
                                                      {"assets/empty.bin", ""},
                                                      {"./project.kavro.json", "{}"},
                                                      {"assets/./a.txt", "second"}}) +
                                           "trailing bytes");
    ASSERT_TRUE(result.ok) << result.error;
    // Paths compare element by element, so the returned path must have lost its "." as well.
    EXPECT_EQ(projectFile, folder() / "project.kavro.json");
    // Entries are counted, not files on disk: a.txt is written twice, so four entries leave three
    // files, and both its sizes go into the total below.
    EXPECT_EQ(result.fileCount, 4u);
    EXPECT_EQ(result.uncompressedBytes, 5u + 0u + 2u + 6u);
    EXPECT_EQ(readFileText(folder() / "assets" / "a.txt"), "second");
    EXPECT_TRUE(fs::exists(folder() / "assets" / "empty.bin"));
    EXPECT_EQ(fs::file_size(folder() / "assets" / "empty.bin"), 0u);
}

TEST_F(PackExtractorTest, ExistingFolderIsNeverReused)
{
    // Writing this file makes the extraction folder exist before the run. The pack has an entry of
    // the same name, so reuse of the folder would change its text.
    writeFileText(folder() / "someone-elses.txt", "theirs");
    writeFileText(pack(), packBytes({{"project.kavro.json", "{}"}, {"someone-elses.txt", "overwritten"}}));
    TemporaryDirectory owner;
    const PackBuildResult result = extractPack(pack(), folder(), projectFile, &owner);
    EXPECT_EQ(result.error, "KavroPack extraction directory already exists: " + folder().string());
    EXPECT_TRUE(owner.path().empty()) << "a folder this run did not create is not taken";
    EXPECT_EQ(readFileText(folder() / "someone-elses.txt"), "theirs");

    writeFileText(temp / "plain-file", "a file");
    EXPECT_EQ(extractPack(pack(), temp / "plain-file", projectFile, &owner).error,
              "KavroPack extraction directory already exists: " + (temp / "plain-file").string());
    EXPECT_EQ(readFileText(temp / "plain-file"), "a file");
}

TEST_F(PackExtractorTest, OwnerTakesTheFolderOnCreationAndRemovesItAfterFailure)
{
    writeFileText(pack(), packBytes({{"assets/a.txt", "a"}, {"../evil", "x"}}));
    {
        // The inner scope ends the owner's life before the last two checks; its destructor is what
        // removes the folder.
        TemporaryDirectory owner;
        const PackBuildResult result = extractPack(pack(), folder(), projectFile, &owner);
        EXPECT_FALSE(result.ok);
        // The owner has the path although the extraction failed. Were it handed over only on
        // success, a failed run would leave its files behind.
        EXPECT_EQ(owner.path(), folder());
        EXPECT_TRUE(fs::exists(folder() / "assets" / "a.txt"));
    }
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_TRUE(fs::exists(temp / "out")) << "only the extraction folder itself is removed";
}

TEST_F(PackExtractorTest, AnEntryThatDoesNotDecodeLeavesNothingUnderItsName)
{
    std::string block;
    snappy::Compress("content", 7, &block);
    // The second block holds all 7 bytes of content before its surplus one, so the error can come
    // after the full output.
    const std::string cases[] = {"not a snappy block", block + "x", block.substr(0, block.size() - 1)};
    for (const std::string& data : cases) {
        fs::remove_all(temp / "out");
        const PackBuildResult result = extract(packBytes({{"assets/a.txt", "kept"}, {"assets/b.txt", data, true, 7}}));
        EXPECT_EQ(result.error, "Cannot decompress KavroPack entry: assets/b.txt");
        EXPECT_EQ(result.fileCount, 1u);
        EXPECT_EQ(readFileText(folder() / "assets" / "a.txt"), "kept");
        EXPECT_EQ(filesUnder(folder()), 1u) << "neither the entry nor a file begun for it stays";
    }
}

TEST_F(PackExtractorTest, APackThatIsAFifoIsRefusedWithoutBlocking)
{
    // On POSIX, opening a FIFO for reading waits for a writer. There is none here, so an extractor
    // that simply opened the pack would hang the test.
    if (!test::makeFifo(pack())) GTEST_SKIP() << "no FIFOs in this file system";
    EXPECT_EQ(extractPack(pack(), folder(), projectFile).error,
              "Cannot open package: Not a regular file (a folder, FIFO or device?): " + pack().string());
    EXPECT_FALSE(fs::exists(folder()));
}

// --- The streaming decoder ---

class DecodedBytesSink final : public snappy::Sink {
public:
    void Append(const char* data, size_t count) override { bytes.append(data, count); }
    std::string bytes;
};

// Hands out its bytes `step` at a time, so that tags, lengths and offsets straddle the chunks.
class SteppedBlockSource final : public snappy::Source {
public:
    // Keeps a reference, so the string must outlive the source. step must be at least 1, or Peek
    // would offer nothing while bytes remain.
    SteppedBlockSource(const std::string& bytes, std::size_t step) : bytes_(bytes), step_(step) {}
    size_t Available() const override { return bytes_.size() - position_; }
    const char* Peek(size_t* length) override
    {
        *length = std::min(step_, Available());
        return bytes_.data() + position_;
    }
    // count must not exceed Available(), whose unsigned subtraction would wrap.
    void Skip(size_t count) override { position_ += count; }

private:
    const std::string& bytes_;
    std::size_t step_;
    std::size_t position_ = 0;
};

// bytes also holds what a failed decode passed on before it stopped.
struct StreamDecode {
    bool ok = false;
    std::string bytes;
};

StreamDecode streamDecode(const std::string& block, std::uint64_t expected, std::size_t step)
{
    SteppedBlockSource source(block, step);
    DecodedBytesSink sink;
    StreamDecode result;
    result.ok = decodeSnappyStream(source, sink, expected);
    result.bytes = sink.bytes;
    return result;
}

// Seven bits a byte, lowest first, with the top bit set on all but the last: 70004 becomes F4 A2
// 04.
std::string snappyVarint(std::uint32_t value)
{
    std::string bytes;
    for (; value >= 0x80; value >>= 7)
        bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
    bytes.push_back(static_cast<char>(value));
    return bytes;
}

// A literal element with `lengthBytes` bytes of length after the tag (0: the length in the tag).
std::string snappyLiteral(const std::string& text, int lengthBytes)
{
    // The format stores the length less one, so text must not be empty.
    const std::size_t stored = text.size() - 1;
    std::string bytes;
    if (lengthBytes == 0) {
        bytes.push_back(static_cast<char>(stored << 2));
    } else {
        // Values 60 to 63 in the tag's upper six bits say that 1 to 4 length bytes follow. Three
        // of them for 70000 bytes give F8, then 6F 11 01, which is 69999.
        bytes.push_back(static_cast<char>((59 + lengthBytes) << 2));
        test::appendLittleEndian(bytes, stored, lengthBytes);
    }
    return bytes + text;
}

// A copy element with an offset of `offsetBytes` bytes (1, 2 or 4).
std::string snappyCopy(std::uint32_t offset, std::uint32_t length, int offsetBytes)
{
    std::string bytes;
    if (offsetBytes == 1) {
        // The tag has three bits for a length of 4 to 11 and three for the top of an 11-bit
        // offset, so the offset must stay below 2048. Offset 4 and length 4 give 01 04.
        bytes.push_back(static_cast<char>(1 | ((length - 4) << 2) | ((offset >> 8) << 5)));
        bytes.push_back(static_cast<char>(offset & 0xFF));
        return bytes;
    }
    // A length of 1 to 64 fits the six bits here. Offset 1 and length 10 with two offset bytes
    // give 26 01 00.
    bytes.push_back(static_cast<char>((offsetBytes == 2 ? 2 : 3) | ((length - 1) << 2)));
    test::appendLittleEndian(bytes, offset, offsetBytes);
    return bytes;
}

TEST(SnappyStreamDecoder, GivesBackWhatSnappyCompressedInChunksOfAnySize)
{
    std::mt19937 random(11);
    std::string noise(3 * 1024 * 1024 + 5, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    std::string text;
    while (text.size() < 1500 * 1000)
        text += "v " + std::to_string(random() % 1000) + " 0.5 " + std::to_string(random() % 7) + "\n";
    // Noise hardly compresses and becomes long literals, the run of one letter becomes copies that
    // overlap their own output, and the last input switches from one kind of data to the next.
    const std::string inputs[] = {"",    "x",
                                  noise, std::string(2500 * 1000, 'a'),
                                  text,  noise.substr(0, 70000) + std::string(200000, 'b') + text.substr(0, 90000)};
    for (const std::string& input : inputs) {
        std::string block;
        snappy::Compress(input.data(), input.size(), &block);
        for (const std::size_t step : {std::size_t{1}, std::size_t{4093}, block.size() + 1}) {
            if (step == 1 && block.size() > 400000) continue;
            const StreamDecode decoded = streamDecode(block, input.size(), step);
            EXPECT_TRUE(decoded.ok) << input.size() << " in steps of " << step;
            // Compared with == because EXPECT_EQ would print megabytes on a mismatch.
            EXPECT_TRUE(decoded.bytes == input) << input.size() << " in steps of " << step;
        }
        EXPECT_FALSE(streamDecode(block, input.size() + 1, 4093).ok) << "a length other than the block's";
    }
}

TEST(SnappyStreamDecoder, AgreesWithSnappyOnHandMadeBlocks)
{
    const std::string far(70000, 'f');
    struct Case {
        const char* name;
        std::string block;
        bool onlySnappyAccepts = false;
    };
    // A copy may read bytes it is itself producing: one "a" and a copy of 10 from offset 1 give
    // 11. Offset 0, or 3 with 2 bytes written, points at nothing. The six-byte length spells 3,
    // but a 32-bit varint has at most five bytes. The last copy reaches 70000 bytes back, further
    // than the streaming decoder keeps its output.
    const Case cases[] = {
        {"literal, length in the tag", snappyVarint(3) + snappyLiteral("abc", 0)},
        {"literal, 1 length byte", snappyVarint(3) + snappyLiteral("abc", 1)},
        {"literal, 2 length bytes", snappyVarint(5) + snappyLiteral("hello", 2)},
        {"literal, 3 length bytes", snappyVarint(5) + snappyLiteral("hello", 3)},
        {"literal, 4 length bytes", snappyVarint(5) + snappyLiteral("hello", 4)},
        {"copy, 1-byte offset", snappyVarint(8) + snappyLiteral("abcd", 0) + snappyCopy(4, 4, 1)},
        {"copy overlapping itself", snappyVarint(11) + snappyLiteral("a", 0) + snappyCopy(1, 10, 2)},
        {"copy, 4-byte offset", snappyVarint(4) + snappyLiteral("ab", 0) + snappyCopy(2, 2, 4)},
        {"copy of offset 0", snappyVarint(4) + snappyLiteral("ab", 0) + snappyCopy(0, 2, 2)},
        {"copy before the start", snappyVarint(4) + snappyLiteral("ab", 0) + snappyCopy(3, 2, 2)},
        {"more than the length", snappyVarint(2) + snappyLiteral("abc", 0)},
        {"less than the length", snappyVarint(5) + snappyLiteral("abc", 0)},
        {"copy past the length", snappyVarint(5) + snappyLiteral("abc", 0) + snappyCopy(1, 4, 2)},
        {"tag cut short", snappyVarint(5) + snappyLiteral("abc", 0) + snappyCopy(1, 2, 2).substr(0, 2)},
        {"literal cut short", snappyVarint(5) + snappyLiteral("abcde", 0).substr(0, 4)},
        {"length of six bytes",
         std::string("\x83\x80\x80\x80\x80", 5) + std::string(1, '\0') + snappyLiteral("abc", 0)},
        {"empty", ""},
        {"copy further back than the window", snappyVarint(70004) + snappyLiteral(far, 3) + snappyCopy(70000, 4, 4),
         true},
    };
    for (const Case& c : cases) {
        std::string reference;
        const bool snappyAccepts = snappy::Uncompress(c.block.data(), c.block.size(), &reference);
        std::size_t expected = 0;
        // The return value is not used: for a block without a readable length, such as the empty
        // one, expected stays 0 and the decoder must refuse even so.
        snappy::GetUncompressedLength(c.block.data(), c.block.size(), &expected);
        for (const std::size_t step : {std::size_t{1}, c.block.size() + 1}) {
            const StreamDecode decoded = streamDecode(c.block, expected, step);
            EXPECT_EQ(decoded.ok, snappyAccepts && !c.onlySnappyAccepts) << c.name;
            if (decoded.ok) {
                EXPECT_EQ(decoded.bytes, reference) << c.name;
            }
        }
    }
}

} // namespace
} // namespace kavro_engine
