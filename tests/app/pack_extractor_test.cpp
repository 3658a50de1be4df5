// Pack extraction of hand-made packs: header checks, the entry path rule, sizes that the file
// cannot hold, and the extraction folder's ownership.

#include "app/pack_extractor.hpp"
#include "app/temporary_directory.hpp"

#include "app/pack_test_fixtures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::packBytes;
using test::RawPackEntry;
using test::readFileText;
using test::TempDir;
using test::writeFileText;

class PackExtractorTest : public ::testing::Test {
protected:
    PackBuildResult extract(const std::string& bytes)
    {
        writeFileText(pack(), bytes);
        projectFile.clear();
        return extractPack(pack(), folder(), projectFile);
    }
    fs::path pack() const { return temp / "input.kavropack"; }
    fs::path folder() const { return temp / "out" / "extracted"; }
    std::size_t filesUnder(const fs::path& root) const
    {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    TempDir temp;
    fs::path projectFile;
};

TEST_F(PackExtractorTest, RefusesPathsThatLeaveTheFolderAfterWritingEarlierEntries)
{
    const std::string cases[] = {"../evil", "assets/../../evil", "/tmp/evil", "C:/evil", "C:evil"};
    for (const std::string& path : cases) {
        fs::remove_all(temp / "out");
        const PackBuildResult result = extract(packBytes({{"first.txt", "kept"}, {path, "evil"}}));
        EXPECT_EQ(result.error, "Invalid KavroPack entry path: " + path);
        EXPECT_EQ(result.fileCount, 1u);
        EXPECT_EQ(readFileText(folder() / "first.txt"), "kept");
        EXPECT_EQ(filesUnder(temp / "out"), 1u) << path;
    }
    EXPECT_FALSE(fs::exists(temp / "out" / "evil"));
    EXPECT_FALSE(fs::exists(temp / "evil"));
}

TEST_F(PackExtractorTest, HeaderErrors)
{
    EXPECT_EQ(extractPack(temp / "missing.kavropack", folder(), projectFile).error,
              "Cannot open package: " + (temp / "missing.kavropack").string());
    EXPECT_EQ(extract("VOZIZAV1\x01").error, "Invalid KavroPack header: " + pack().string());
    EXPECT_EQ(extract("VOZIZAV2" + test::packHeaderBytes(0).substr(8)).error,
              "Invalid KavroPack header: " + pack().string());
    EXPECT_EQ(extract(test::packHeaderBytes(0, 2)).error, "Unsupported KavroPack version: 2");
    EXPECT_FALSE(fs::exists(folder())) << "nothing is created before the header is accepted";
}

TEST_F(PackExtractorTest, EntryErrors)
{
    const std::string project = packBytes({{"project.kavro.json", "{}"}});
    const std::string twoEntries = test::packHeaderBytes(2) + project.substr(16);
    struct Case {
        std::string bytes;
        std::string error;
    };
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
    EXPECT_EQ(extract(packBytes({{"project.kavro.json", "{}", false, -1, huge}})).error,
              "Invalid KavroPack entry path: project.kavro.json");
    fs::remove_all(temp / "out");
    EXPECT_EQ(extract(packBytes({{"project.kavro.json", "{}", false, huge}})).error,
              "Cannot decompress KavroPack entry: project.kavro.json");

    // A block whose own header claims 4 GiB - 1 bytes, declared with the same size.
    std::string lyingBlock = "\xff\xff\xff\xff\x0f";
    lyingBlock += std::string(16, '\0');
    fs::remove_all(temp / "out");
    EXPECT_EQ(extract(packBytes({{"project.kavro.json", lyingBlock, true, 0xffffffffLL}})).error,
              "Cannot decompress KavroPack entry: project.kavro.json");
}

TEST_F(PackExtractorTest, AcceptsAnyOrderDuplicatesEmptyFilesAndTrailingBytes)
{
    const PackBuildResult result = extract(packBytes({{"assets/a.txt", "first"},
                                                      {"assets/empty.bin", ""},
                                                      {"./project.kavro.json", "{}"},
                                                      {"assets/./a.txt", "second"}}) +
                                           "trailing bytes");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(projectFile, folder() / "project.kavro.json");
    EXPECT_EQ(result.fileCount, 4u);
    EXPECT_EQ(result.uncompressedBytes, 5u + 0u + 2u + 6u);
    EXPECT_EQ(readFileText(folder() / "assets" / "a.txt"), "second");
    EXPECT_TRUE(fs::exists(folder() / "assets" / "empty.bin"));
    EXPECT_EQ(fs::file_size(folder() / "assets" / "empty.bin"), 0u);
}

TEST_F(PackExtractorTest, ExistingFolderIsNeverReused)
{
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
        TemporaryDirectory owner;
        const PackBuildResult result = extractPack(pack(), folder(), projectFile, &owner);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(owner.path(), folder());
        EXPECT_TRUE(fs::exists(folder() / "assets" / "a.txt"));
    }
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_TRUE(fs::exists(temp / "out")) << "only the extraction folder itself is removed";
}

} // namespace
} // namespace kavro_engine
