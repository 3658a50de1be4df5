// Opening a user's file for reading: only a regular file opens, and whatever else lies under the name
// is refused at once, before a byte is read.

#include "platform/existing_file.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// The whole file through read(), in pieces of `piece` bytes.
std::string readAllOf(ExistingFile& file, std::size_t piece)
{
    std::string bytes;
    std::vector<char> buffer(piece);
    for (;;) {
        const std::int64_t got = file.read(buffer.data(), buffer.size());
        if (got <= 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return bytes;
}

#ifndef _WIN32
// A listening Unix socket bound at `path`; -1 when the system refuses one there.
int bindUnixSocket(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socketFd < 0) return -1;
    if (::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(socketFd);
        return -1;
    }
    return socketFd;
}
#endif

TEST(ExistingFile, OpensRegularFilesOnlyAndRefusesEverythingElseAtOnce)
{
    test::TempDir dir;
    test::writeFileText(dir / "a.bin", "abc");
    test::writeFileText(dir / "empty.bin", "");
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        ExistingFileStatus status;
        std::uint64_t size;
    };
    std::vector<Case> cases = {
        {dir / "a.bin", ExistingFileStatus::Ok, 3},
        {dir / "empty.bin", ExistingFileStatus::Ok, 0},
        {dir / "missing.bin", ExistingFileStatus::Missing, 0},
        {dir / "no-folder" / "missing.bin", ExistingFileStatus::Missing, 0},
        {dir / "folder", ExistingFileStatus::NotRegular, 0},
    };
    if (test::canMakeSymbolicLinks()) {
        fs::create_symlink(dir / "a.bin", dir / "link.bin");
        fs::create_symlink(dir / "missing.bin", dir / "dangling.bin");
        fs::create_directory_symlink(dir / "folder", dir / "folder-link");
        cases.push_back({dir / "link.bin", ExistingFileStatus::Ok, 3});
        cases.push_back({dir / "dangling.bin", ExistingFileStatus::Missing, 0});
        cases.push_back({dir / "folder-link", ExistingFileStatus::NotRegular, 0});
    }
    // A FIFO without a writer would hold a blocking open for ever: this test returning shows that it
    // is refused without waiting.
    if (test::makeFifo(dir / "fifo")) {
        cases.push_back({dir / "fifo", ExistingFileStatus::NotRegular, 0});
        fs::create_symlink(dir / "fifo", dir / "fifo-link");
        cases.push_back({dir / "fifo-link", ExistingFileStatus::NotRegular, 0});
    }
    if (test::devicesInFileSystem()) {
        cases.push_back({"/dev/null", ExistingFileStatus::NotRegular, 0});
        cases.push_back({"/dev/zero", ExistingFileStatus::NotRegular, 0});
    }
#ifndef _WIN32
    cases.push_back({dir / "a.bin" / "below", ExistingFileStatus::Missing, 0});
    const int socketFd = bindUnixSocket(dir / "socket");
    if (socketFd >= 0) cases.push_back({dir / "socket", ExistingFileStatus::NotRegular, 0});
#endif

    for (const Case& c : cases) {
        ExistingFile file;
        EXPECT_EQ(file.open(c.path), c.status) << c.path;
        EXPECT_EQ(file.isOpen(), c.status == ExistingFileStatus::Ok) << c.path;
        EXPECT_EQ(file.size(), c.size) << c.path;
        if (c.status == ExistingFileStatus::Ok) continue;
        char byte = 0;
        EXPECT_EQ(file.read(&byte, 1), -1) << c.path;
        EXPECT_FALSE(file.seek(0)) << c.path;
    }
#ifndef _WIN32
    if (socketFd >= 0) ::close(socketFd);
#endif
}

TEST(ExistingFile, ReadsSeeksAndReopensTheBytesOfTheFile)
{
    test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes.push_back(static_cast<char>((i * 131) % 251));
    test::writeFileText(dir / "data.bin", bytes);
    test::writeFileText(dir / "other.bin", "xyz");

    ExistingFile file;
    ASSERT_EQ(file.open(dir / "data.bin"), ExistingFileStatus::Ok);
    EXPECT_EQ(file.size(), bytes.size());
    EXPECT_EQ(readAllOf(file, 4093), bytes);
    char byte = 0;
    EXPECT_EQ(file.read(&byte, 1), 0); // at the end

    ASSERT_TRUE(file.seek(99998));
    EXPECT_EQ(readAllOf(file, 16), bytes.substr(99998));
    ASSERT_TRUE(file.seek(5));
    EXPECT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, bytes[5]);
    ASSERT_TRUE(file.seek(200000)); // past the end: nothing more to read
    EXPECT_EQ(file.read(&byte, 1), 0);

    // A second open closes the first file and reads the new one from its start.
    ASSERT_EQ(file.open(dir / "other.bin"), ExistingFileStatus::Ok);
    EXPECT_EQ(file.size(), 3u);
    EXPECT_EQ(readAllOf(file, 2), "xyz");
    // A refused open leaves nothing open.
    EXPECT_EQ(file.open(dir.path()), ExistingFileStatus::NotRegular);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.size(), 0u);
    file.close();
    EXPECT_EQ(file.read(&byte, 1), -1);
}

} // namespace
} // namespace kavro_engine
