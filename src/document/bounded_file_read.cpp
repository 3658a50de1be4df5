// Bounded whole-file reads: the type and size are taken from the opened file before a byte is read.

#include "document/bounded_file_read.hpp"

#include "document/document_constants.hpp"
#include "platform/existing_file.hpp"

#include <stdexcept>
#include <system_error>

namespace kavro_engine {

namespace {

// The type and size of the entry, following links; Ok means a regular file within the bound, whose
// size then goes to `size` when given.
FileReadStatus checkEntry(const std::filesystem::path& path, std::uintmax_t maxBytes, std::uintmax_t* size = nullptr)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return FileReadStatus::Missing;
    if (error) return FileReadStatus::Unreadable;
    if (status.type() != std::filesystem::file_type::regular) return FileReadStatus::NotRegular;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) return FileReadStatus::Unreadable;
    if (bytes > maxBytes) return FileReadStatus::TooLarge;
    if (size) *size = bytes;
    return FileReadStatus::Ok;
}

} // namespace

std::string boundedFileRefusal(const std::filesystem::path& path, FileReadStatus status, std::uintmax_t maxBytes)
{
    if (status == FileReadStatus::NotRegular) return std::string(kFileNotRegularError) + path.string();
    if (status == FileReadStatus::TooLarge)
        return std::string(kFileTooLargeErrorPrefix) + std::to_string(maxBytes) + std::string(kFileTooLargeErrorInfix) +
               path.string();
    return {};
}

BoundedFileRead readBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    BoundedFileRead read;
    // The type is taken from the opened file itself, and the open never blocks: a FIFO or device put
    // under the name between a check and the read is refused all the same.
    ExistingFile file;
    switch (file.open(path)) {
    case ExistingFileStatus::Ok: break;
    case ExistingFileStatus::Missing: read.status = FileReadStatus::Missing; return read;
    case ExistingFileStatus::NotRegular:
        read.status = FileReadStatus::NotRegular;
        read.error = boundedFileRefusal(path, read.status, maxBytes);
        return read;
    case ExistingFileStatus::Unreadable: read.status = FileReadStatus::Unreadable; return read;
    }
    if (file.size() > maxBytes) {
        read.status = FileReadStatus::TooLarge;
        read.error = boundedFileRefusal(path, read.status, maxBytes);
        return read;
    }
    try {
        // Straight into one block of the size found above and one byte more, which shows whether the
        // file grew since; a file that did is read on in chunks up to one byte past the bound.
        constexpr std::size_t kChunk = 1 << 16;
        std::string bytes(static_cast<std::size_t>(file.size()) + 1, '\0');
        std::size_t filled = 0;
        for (;;) {
            if (filled == bytes.size()) bytes.resize(filled + kChunk);
            const std::int64_t got = file.read(bytes.data() + filled, bytes.size() - filled);
            if (got < 0) {
                read.status = FileReadStatus::Unreadable;
                return read;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
            if (filled > maxBytes) {
                read.status = FileReadStatus::TooLarge;
                read.error = boundedFileRefusal(path, read.status, maxBytes);
                return read;
            }
        }
        bytes.resize(filled);
        read.bytes = std::move(bytes);
        read.status = FileReadStatus::Ok;
    } catch (const std::exception&) {
        read.status = FileReadStatus::Unreadable;
        read.bytes.clear();
    }
    return read;
}

std::string readBoundedFileOrThrow(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                   std::string_view openErrorPrefix)
{
    BoundedFileRead read = readBoundedFile(path, maxBytes);
    if (read.status == FileReadStatus::Ok) return std::move(read.bytes);
    if (!read.error.empty()) throw std::runtime_error(read.error);
    throw std::runtime_error(std::string(openErrorPrefix) + path.string());
}

bool isBoundedRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string* refusal)
{
    const FileReadStatus status = checkEntry(path, maxBytes);
    if (refusal) *refusal = boundedFileRefusal(path, status, maxBytes);
    return status == FileReadStatus::Ok;
}

} // namespace kavro_engine
