// Whole-file reads of outside files: only regular files within their bound, decided before the read.

#include "document/bounded_file_read.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// The bound is inclusive: five bytes pass a bound of 5 and fail a bound of 4. Links are followed,
// so a link gives the status and bytes of the file it leads to.
TEST(BoundedFileRead, ReadsRegularFilesAndLinksToThemWithinTheBound)
{
    test::TempDir dir;
    test::writeFileText(dir / "a.json", "12345");
    fs::create_symlink(dir / "a.json", dir / "link.json");
    test::writeFileText(dir / "empty.json", "");
    struct Case {
        const char* name;
        std::uintmax_t bound;
        FileReadStatus status;
        const char* bytes;
    };
    // A file over its bound gives no bytes at all, not the first four. An empty file under a bound
    // of 0 is still Ok, so empty bytes alone do not mean failure; callers have to look at the
    // status.
    const Case cases[] = {
        {"a.json", 5, FileReadStatus::Ok, "12345"},       {"link.json", 5, FileReadStatus::Ok, "12345"},
        {"empty.json", 0, FileReadStatus::Ok, ""},        {"a.json", 4, FileReadStatus::TooLarge, ""},
        {"missing.json", 5, FileReadStatus::Missing, ""},
    };
    for (const Case& c : cases) {
        const BoundedFileRead read = readBoundedFile(dir / c.name, c.bound);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
    }
    // Creating a link does not require its target to exist. Since the link is followed, a dangling
    // one is reported as Missing.
    fs::create_symlink(dir / "missing.json", dir / "dangling.json");
    EXPECT_EQ(readBoundedFile(dir / "dangling.json", 5).status, FileReadStatus::Missing);
}

// Reading these would hang instead of failing: /dev/zero never ends, and opening a FIFO for
// reading normally waits for a writer. The kind and the size therefore have to be settled before
// any read.
TEST(BoundedFileRead, RefusesDevicesFifosFoldersAndOversizedFilesWithoutReading)
{
    test::TempDir dir;
    // Without the FIFO the rows below would see a missing file and fail for a misleading reason,
    // so the test stops here.
    ASSERT_TRUE(test::makeFifo(dir / "fifo.json"));
    fs::create_directory(dir / "folder.json");
    // A sparse file: its size is set without writing its bytes.
    test::writeFileText(dir / "huge.json", "");
    // One byte past the inclusive bound is the smallest size that must be refused.
    fs::resize_file(dir / "huge.json", kProjectFileMaxBytes + 1);
    fs::create_symlink("/dev/zero", dir / "zero-link.json");

    struct Case {
        fs::path path;
        FileReadStatus status;
        std::string error;
    };
    const std::string notRegular = "Not a regular file (a folder, FIFO or device?): ";
    const std::string tooLarge =
        "File is larger than the limit of " + std::to_string(kProjectFileMaxBytes) + " bytes: ";
    // The error names the path as the caller gave it, so the link row expects the link's own name
    // and not /dev/zero.
    const Case cases[] = {
        {"/dev/zero", FileReadStatus::NotRegular, notRegular + "/dev/zero"},
        {dir / "zero-link.json", FileReadStatus::NotRegular, notRegular + (dir / "zero-link.json").string()},
        {dir / "fifo.json", FileReadStatus::NotRegular, notRegular + (dir / "fifo.json").string()},
        {dir / "folder.json", FileReadStatus::NotRegular, notRegular + (dir / "folder.json").string()},
        {dir / "huge.json", FileReadStatus::TooLarge, tooLarge + (dir / "huge.json").string()},
    };
    for (const Case& c : cases) {
        const BoundedFileRead read = readBoundedFile(c.path, kProjectFileMaxBytes);
        EXPECT_EQ(read.status, c.status) << c.path;
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.bytes.empty());
        try {
            // The throwing form carries the same text as read.error. The caller's "Cannot open: "
            // must not appear in front of a refusal.
            readBoundedFileOrThrow(c.path, kProjectFileMaxBytes, "Cannot open: ");
            ADD_FAILURE() << "no refusal for " << c.path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
    // A missing file is the case that does use the caller's prefix, followed by the path.
    try {
        readBoundedFileOrThrow(dir / "missing.json", 10, "Cannot open: ");
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open: " + (dir / "missing.json").string());
    }
}

} // namespace
} // namespace kavro_engine
