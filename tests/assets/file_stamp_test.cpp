// File stamps: size and last-write ticks, with the separator and the unreadable text of each user.

#include "assets/file_stamp.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace kavro_engine {
namespace {

TEST(FileStamp, JoinsSizeAndTicksWithEachUsersSeparator)
{
    test::TempDir dir;
    const auto path = dir / "a.bin";
    test::writeFileText(path, "12345");
    // The expected ticks are read back from the file, because the write time differs from run to
    // run and cannot be written into the test.
    const auto ticks = std::to_string(std::filesystem::last_write_time(path).time_since_epoch().count());
    EXPECT_EQ(previewFileStamp(path), "5:" + ticks);
    EXPECT_EQ(fileFingerprint(path), "5@" + ticks);
    // The same path through the general function, with the separator passed in, has to give
    // exactly what fileFingerprint gives.
    EXPECT_EQ(fileStampText(path, '@', "missing"), "5@" + ticks);
}

TEST(FileStamp, ReportsAnUnreadableFileWithoutThrowing)
{
    test::TempDir dir;
    EXPECT_EQ(previewFileStamp(dir / "absent"), "missing");
    // An empty fingerprint stands for an unreadable file here, where the preview stamp says
    // "missing".
    EXPECT_EQ(fileFingerprint(dir / "absent"), "");
    EXPECT_FALSE(readFileStamp(dir / "absent").has_value());
    EXPECT_EQ(previewFileStamp(dir.path()), "missing"); // a folder has no file size
}

TEST(FileStamp, ChangesWhenOnlyTheWriteTimeChanges)
{
    test::TempDir dir;
    const auto path = dir / "a.bin";
    test::writeFileText(path, "abc");
    const std::string before = fileFingerprint(path);
    // The contents stay at three bytes, so the ticks alone can tell the stamps apart. Whole
    // seconds keep the step visible on file systems that store write times coarsely.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(3));
    const std::string after = fileFingerprint(path);
    EXPECT_NE(before, after);
    EXPECT_EQ(after.substr(0, 2), "3@");
}

} // namespace
} // namespace kavro_engine
