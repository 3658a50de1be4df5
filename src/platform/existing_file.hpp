#pragma once

// A file opened for reading that never blocks on what it opens: on POSIX the open is O_NONBLOCK and
// the opened entry's type is taken with fstat before a byte is read, so a FIFO, a device, a socket or
// a folder under the name is refused at once instead of hanging or reading without end. Links are
// followed (a link to a regular file reads that file). On Windows only a disk file is accepted.

#include <cstdint>
#include <filesystem>

namespace kavro_engine {

enum class ExistingFileStatus {
    Ok,
    Missing,    // no entry at the path (or a dangling link)
    NotRegular, // a folder, FIFO, device or socket
    Unreadable, // the entry exists but could not be opened
};

class ExistingFile {
public:
    ExistingFile() = default;
    ~ExistingFile();
    ExistingFile(const ExistingFile&) = delete;
    ExistingFile& operator=(const ExistingFile&) = delete;

    // Opens a regular file; anything else is refused with its status and nothing stays open.
    ExistingFileStatus open(const std::filesystem::path& path);
    bool isOpen() const { return handle != -1; }
    // The file's size when it was opened.
    std::uint64_t size() const { return openedSize; }
    // Up to `count` bytes into `buffer`: the count read, 0 at the end, -1 on an error or with no file open.
    std::int64_t read(char* buffer, std::size_t count);
    // Moves the read position to `offset` bytes from the start; false on failure or with no file open.
    bool seek(std::uint64_t offset);
    void close();

private:
    std::intptr_t handle = -1;
    std::uint64_t openedSize = 0;
};

} // namespace kavro_engine
