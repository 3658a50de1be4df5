/*
 * Reads a file's size and last-write time through the error-code calls of std::filesystem and
 * renders them as text. Every text function here ends in the same formatter, differing only in
 * separator and in what stands for an unreadable file.
 */
#include "assets/file_stamp.hpp"

#include "assets/assets_constants.hpp"

#include <system_error>

namespace kavro_engine {

std::optional<FileStamp> readFileStamp(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    // A second, separate query: a file that vanishes after its size was read gives no stamp, not
    // half of one.
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return FileStamp{static_cast<uint64_t>(size), static_cast<int64_t>(written.time_since_epoch().count())};
}

std::string fileStampText(const std::filesystem::path& path, char separator, std::string_view whenUnreadable)
{
    return fileStampText(readFileStamp(path), separator, whenUnreadable);
}

std::string fileStampText(const std::optional<FileStamp>& stamp, char separator, std::string_view whenUnreadable)
{
    if (!stamp) return std::string(whenUnreadable);
    // With '@', 1200 bytes written at tick 55 give "1200@55".
    std::string text = std::to_string(stamp->size);
    text.push_back(separator);
    text += std::to_string(stamp->writeTicks);
    return text;
}

std::string previewFileStamp(const std::filesystem::path& path)
{
    return fileStampText(path, kPreviewStampSeparator, kMissingFileStamp);
}

std::string fileFingerprint(const std::filesystem::path& path)
{
    return fileStampText(path, kFingerprintStampSeparator, "");
}

} // namespace kavro_engine
