// Asset source identity: stamp, byte hash from a chosen basis, the stamp comparison and key texts.

#include "assets/asset_source_identity.hpp"
#include "document/bounded_file_read.hpp"

#include "document/fnv1a.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

TEST(AssetSourceIdentity, ReadsStampAndHashesEveryChunkFromTheBasis)
{
    test::TempDir dir;
    const auto path = dir / "picture.png";
    // Longer than one read chunk, and not a whole number of chunks.
    std::string bytes(2 * 65536 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 % 251);
    test::writeFileText(path, bytes);

    const AssetSourceIdentity plain = readAssetSourceIdentity(path);
    EXPECT_EQ(plain.file, path);
    ASSERT_TRUE(plain.stamp.has_value());
    EXPECT_EQ(plain.stamp->size, bytes.size());
    EXPECT_FALSE(plain.contentHash.has_value()); // no basis, no hash
    EXPECT_EQ(sourceStampText(plain), std::to_string(bytes.size()) + ":" + std::to_string(plain.stamp->writeTicks));
    EXPECT_EQ(sourceHashText(plain), "");

    const AssetSourceIdentity standard =
        readAssetSourceIdentity(path, ProjectFolder(path.parent_path()), {0xcbf29ce484222325ULL, kPictureFileMaxBytes});
    EXPECT_EQ(standard.stamp, plain.stamp);
    EXPECT_EQ(standard.contentHash, fnv1a64(bytes));
    const AssetSourceIdentity seeded =
        readAssetSourceIdentity(path, ProjectFolder(path.parent_path()), {0x14650fb0739d0383ULL, kPictureFileMaxBytes});
    EXPECT_EQ(seeded.contentHash, fnv1a64(bytes, 0x14650fb0739d0383ULL));

    test::writeFileText(path, "a");
    EXPECT_EQ(sourceHashText(readAssetSourceIdentity(path, ProjectFolder(path.parent_path()),
                                                     {0xcbf29ce484222325ULL, kPictureFileMaxBytes})),
              "fnv1a64:af63dc4c8601ec8c");
}

TEST(AssetSourceIdentity, UnreadableSourcesHaveNeitherStampNorHash)
{
    test::TempDir dir;
    std::vector<std::filesystem::path> paths = {dir / "absent.png", dir.path()};
    // A FIFO without a writer: hashing it would wait for ever at the open.
    if (test::makeFifo(dir / "fifo.png")) paths.push_back(dir / "fifo.png");
    for (const std::filesystem::path& path : paths) {
        const AssetSourceIdentity identity = readAssetSourceIdentity(path, ProjectFolder(path.parent_path()),
                                                                     {0xcbf29ce484222325ULL, kPictureFileMaxBytes});
        EXPECT_FALSE(identity.stamp.has_value()) << path;
        // A folder opens but cannot be read: no hash of its empty prefix.
        EXPECT_FALSE(identity.contentHash.has_value()) << path;
        EXPECT_EQ(sourceStampText(identity), "missing") << path;
        EXPECT_EQ(sourceHashText(identity), "") << path;
    }
}

TEST(AssetSourceIdentity, SameStampNeedsTheSameFileAndAStampReadBothTimes)
{
    const FileStamp stamp{5, 1234};
    const FileStamp touched{5, 1235};
    struct Case {
        AssetSourceIdentity kept;
        AssetSourceIdentity current;
        bool same;
    };
    const Case cases[] = {
        {{"a.png", stamp, 1}, {"a.png", stamp, std::nullopt}, true}, // the hash is not compared
        {{"a.png", stamp, 1}, {"b.png", stamp, 1}, false},
        {{"a.png", stamp, 1}, {"a.png", touched, 1}, false},
        {{"a.png", std::nullopt, 1}, {"a.png", std::nullopt, 1}, false},
        {{"a.png", stamp, 1}, {"a.png", std::nullopt, 1}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sameSourceStamp(cases[i].kept, cases[i].current), cases[i].same) << "case " << i;
}

} // namespace
} // namespace kavro_engine
