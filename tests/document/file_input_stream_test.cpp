// The input stream over a user's file: it reads and seeks as a string stream over the same bytes
// does, and a name that is no regular file gives a failed stream with the reason.

#include "document/file_input_stream.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// Bytes of every value, in a pattern that repeats only after the stream's 64 KiB buffer.
std::string streamTestBytes(std::size_t count)
{
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(FileInputStream, ReadsTheWholeFileInAnyPieces)
{
    test::TempDir dir;
    const std::string bytes = streamTestBytes(300000);
    test::writeFileText(dir / "data.bin", bytes);
    {
        FileInputStream in(dir / "data.bin");
        ASSERT_TRUE(in.good());
        EXPECT_EQ(in.status(), ExistingFileStatus::Ok);
        EXPECT_TRUE(in.isOpen());
        EXPECT_EQ(in.size(), bytes.size());
        const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(all, bytes);
    }
    // Small pieces, pieces across the buffer's end and one piece larger than the buffer.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65535}, std::size_t{65537},
                                    std::size_t{200000}, bytes.size() + 10}) {
        FileInputStream in(dir / "data.bin");
        std::string got;
        std::vector<char> buffer(piece);
        while (in.read(buffer.data(), static_cast<std::streamsize>(piece)) || in.gcount() > 0)
            got.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        EXPECT_EQ(got, bytes) << piece;
        EXPECT_TRUE(in.eof()) << piece;
    }
    test::writeFileText(dir / "empty.bin", "");
    FileInputStream empty(dir / "empty.bin");
    EXPECT_TRUE(empty.good());
    EXPECT_EQ(empty.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(empty.eof());
}

// Seeded random reads and seeks from the start, the current position and the end, each followed by
// tellg, done on the file stream and on a string stream over the same bytes: both give the same.
TEST(FileInputStream, SeeksAndTellsAsAStringStreamDoes)
{
    test::TempDir dir;
    const std::string bytes = streamTestBytes(200000);
    test::writeFileText(dir / "data.bin", bytes);
    FileInputStream file(dir / "data.bin");
    std::istringstream reference(bytes);
    std::mt19937 random(11);
    const auto size = static_cast<std::streamoff>(bytes.size());
    for (int step = 0; step < 2000; ++step) {
        const unsigned action = random() % 6;
        const auto offset = static_cast<std::streamoff>(random() % (bytes.size() + 100));
        const auto count = static_cast<std::streamsize>(random() % 3 == 0 ? random() % 150000 : random() % 40);
        std::string fromFile(static_cast<std::size_t>(count), '\0');
        std::string fromReference(static_cast<std::size_t>(count), '\0');
        switch (action) {
        case 0:
            file.seekg(offset, std::ios::beg);
            reference.seekg(offset, std::ios::beg);
            break;
        case 1:
            file.seekg(offset - size / 2, std::ios::cur);
            reference.seekg(offset - size / 2, std::ios::cur);
            break;
        case 2:
            file.seekg(-offset, std::ios::end);
            reference.seekg(-offset, std::ios::end);
            break;
        case 3:
            file.read(fromFile.data(), count);
            reference.read(fromReference.data(), count);
            ASSERT_EQ(file.gcount(), reference.gcount()) << step;
            ASSERT_EQ(fromFile, fromReference) << step;
            break;
        case 4:
            ASSERT_EQ(file.get(), reference.get()) << step;
            ASSERT_EQ(file.peek(), reference.peek()) << step;
            break;
        default:
            file.ignore(count);
            reference.ignore(count);
            break;
        }
        // A seek past either end fails the string stream; the file stream may go past the end
        // instead, so both start again from a known place whenever the reference failed.
        if (!reference) {
            reference.clear();
            file.clear();
            reference.seekg(offset % size);
            file.seekg(offset % size);
        }
        ASSERT_EQ(static_cast<bool>(file), static_cast<bool>(reference)) << step;
        ASSERT_EQ(file.tellg(), reference.tellg()) << step << " action " << action;
    }
}

TEST(FileInputStream, ANameThatIsNoRegularFileGivesAFailedStreamWithTheReason)
{
    test::TempDir dir;
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        ExistingFileStatus status;
    };
    std::vector<Case> cases = {
        {dir / "missing.bin", ExistingFileStatus::Missing},
        {dir / "folder", ExistingFileStatus::NotRegular},
    };
    // Each open returns at once: a FIFO without a writer would otherwise hold it for ever.
    if (test::makeFifo(dir / "fifo")) cases.push_back({dir / "fifo", ExistingFileStatus::NotRegular});
    if (test::devicesInFileSystem()) cases.push_back({"/dev/zero", ExistingFileStatus::NotRegular});
    for (const Case& c : cases) {
        FileInputStream in(c.path);
        EXPECT_EQ(in.status(), c.status) << c.path;
        EXPECT_FALSE(in.isOpen()) << c.path;
        EXPECT_EQ(in.size(), 0u) << c.path;
        EXPECT_TRUE(in.fail()) << c.path;
        char byte = 0;
        EXPECT_FALSE(in.read(&byte, 1)) << c.path;
        in.clear();
        EXPECT_EQ(in.tellg(), std::streampos(-1)) << c.path;
        EXPECT_FALSE(in.read(&byte, 1)) << c.path;
    }
}

} // namespace
} // namespace kavro_engine
