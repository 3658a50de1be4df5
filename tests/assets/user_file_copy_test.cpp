// Copying a user's file into the project: the bytes arrive whole, an existing entry is never
// replaced, and anything but a regular file copies nothing and is reported as absent at once.

#include "assets/user_file_copy.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// Covers the successful copies: a large file, an empty one, which must still create its target and
// return true, and a source reached through a symbolic link.
TEST(UserFileCopy, CopiesEveryByteIntoANewFile)
{
    test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) // several copy chunks and a part of one
        bytes.push_back(static_cast<char>(i * 7 % 256));
    test::writeFileText(dir / "big.bin", bytes);
    test::writeFileText(dir / "empty.bin", "");
    fs::create_directory(dir / "out");
    ASSERT_TRUE(copyUserFile(dir / "big.bin", dir / "out" / "big.bin"));
    EXPECT_EQ(test::readFileText(dir / "out" / "big.bin"), bytes);
    ASSERT_TRUE(copyUserFile(dir / "empty.bin", dir / "out" / "empty.bin", dir.path()));
    EXPECT_EQ(test::readFileText(dir / "out" / "empty.bin"), "");
    if (test::canMakeSymbolicLinks()) {
        // The link is followed: the target holds the bytes of the file it points to and is not a
        // link itself.
        fs::create_symlink(dir / "big.bin", dir / "link.bin");
        ASSERT_TRUE(copyUserFile(dir / "link.bin", dir / "out" / "from-link.bin"));
        EXPECT_EQ(test::readFileText(dir / "out" / "from-link.bin"), bytes);
        EXPECT_FALSE(fs::is_symlink(dir / "out" / "from-link.bin"));
    }
}

// A taken name is an error and throws, unlike an unusable source, for which copyUserFile returns
// false. Both a file and a folder count as taken.
TEST(UserFileCopy, NeverReplacesAnEntryUnderTheTargetsName)
{
    test::TempDir dir;
    test::writeFileText(dir / "new.bin", "new");
    test::writeFileText(dir / "taken.bin", "old");
    fs::create_directory(dir / "taken-folder");
    for (const char* taken : {"taken.bin", "taken-folder"}) {
        try {
            copyUserFile(dir / "new.bin", dir / taken);
            // Reached only when nothing was thrown. It does not end the test, so the other entry
            // is still tried.
            ADD_FAILURE() << "copied over " << taken;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::errc::file_exists) << taken;
            EXPECT_NE(std::string(error.what()).find("copy_file"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(test::readFileText(dir / "taken.bin"), "old");
    EXPECT_TRUE(fs::is_directory(dir / "taken-folder"));
}

TEST(UserFileCopy, WhatIsNoRegularFileCopiesNothingAndReturnsAtOnce)
{
    test::TempDir dir;
    fs::create_directory(dir / "folder.png");
    std::vector<fs::path> sources = {dir / "missing.png", dir / "folder.png"};
    // A FIFO without a writer: a blocking open would never return.
    if (test::makeFifo(dir / "fifo.png")) sources.push_back(dir / "fifo.png");
    // Reading this device never reaches an end, so copying until end of file would fill the disk.
    if (test::devicesInFileSystem()) sources.push_back("/dev/zero");
    fs::create_directory(dir / "out");
    for (const fs::path& source : sources) {
        // All sources share one target name, which works because each must leave it unused.
        const fs::path target = dir / "out" / "copy.png";
        EXPECT_FALSE(copyUserFile(source, target)) << source;
        EXPECT_FALSE(fs::exists(target)) << source;
        // No partial copy may stay behind beside the target either.
        EXPECT_FALSE(fs::exists(dir / "out" / "copy.png.tmp")) << source;
    }
}

} // namespace
} // namespace kavro_engine
