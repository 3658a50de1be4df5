// Bounded whole-file reads: the type and size are checked before the file is opened.

#include "document/bounded_file_read.hpp"

#include "document/document_constants.hpp"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kavro_engine {

namespace {

// The type and size of the entry, following links; Ok means a regular file within the bound.
FileReadStatus checkEntry(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return FileReadStatus::Missing;
    if (error) return FileReadStatus::Unreadable;
    if (status.type() != std::filesystem::file_type::regular) return FileReadStatus::NotRegular;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return FileReadStatus::Unreadable;
    if (size > maxBytes) return FileReadStatus::TooLarge;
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
    read.status = checkEntry(path, maxBytes);
    if (read.status != FileReadStatus::Ok) {
        read.error = boundedFileRefusal(path, read.status, maxBytes);
        return read;
    }
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            read.status = FileReadStatus::Unreadable;
            return read;
        }
        // Chunks up to one byte past the bound: the size found above may have changed since.
        constexpr std::size_t kChunk = 1 << 16;
        std::string bytes;
        char buffer[kChunk];
        while (in) {
            in.read(buffer, kChunk);
            const std::streamsize got = in.gcount();
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            if (bytes.size() > maxBytes) {
                read.status = FileReadStatus::TooLarge;
                read.error = boundedFileRefusal(path, read.status, maxBytes);
                return read;
            }
        }
        if (in.bad()) {
            read.status = FileReadStatus::Unreadable;
            return read;
        }
        read.bytes = std::move(bytes);
    } catch (const std::exception&) {
        read.status = FileReadStatus::Unreadable;
        read.bytes.clear();
        return read;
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
