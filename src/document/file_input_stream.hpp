#pragma once

// An input stream over a user's file, for readers that take a std::istream: the file is opened with
// ExistingFile, so the open never blocks and only a regular file is read (a FIFO, device, socket or
// folder is refused before a byte is read). Seeks to the start, the current position and the end
// work, as on a std::ifstream opened in binary mode.

#include "document/bounded_file_read.hpp"
#include "platform/existing_file.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <streambuf>

namespace kavro_engine {

class ExistingFileBuffer : public std::streambuf {
public:
    ExistingFileStatus open(const std::filesystem::path& path);
    bool isOpen() const { return file.isOpen(); }
    std::uint64_t size() const { return file.size(); }
    void close() { file.close(); }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* out, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type target, std::ios_base::openmode which) override;

private:
    ExistingFile file;
    std::array<char, 64 * 1024> buffer{};
    std::uint64_t bufferStart = 0; // position in the file of the buffer's first byte
};

// Opened on construction: `status()` says why a stream that is not good was refused.
class FileInputStream : public std::istream {
public:
    explicit FileInputStream(const std::filesystem::path& path);
    ExistingFileStatus status() const { return openStatus; }
    bool isOpen() const { return fileBuffer.isOpen(); }
    // The file's size when it was opened (0 when it is not open).
    std::uint64_t size() const { return fileBuffer.size(); }

private:
    ExistingFileBuffer fileBuffer;
    ExistingFileStatus openStatus = ExistingFileStatus::Unreadable;
};

// The stream's open in the terms of bounded reads: its open status, or TooLarge when it opened a file
// larger than `maxBytes`. With boundedFileRefusal it gives the usual refusal message.
FileReadStatus boundedStreamStatus(const FileInputStream& in, std::uintmax_t maxBytes);

} // namespace kavro_engine
