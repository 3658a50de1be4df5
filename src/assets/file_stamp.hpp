#pragma once

// Stamps of a file's size and last-write time, the one way the program tells that a file on disk
// has changed: "size:ticks" keys the preview cache, "size@ticks" fingerprints assets and depth
// sequences. Stamps only ever live in memory, compared with stamps of the same running program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

struct FileStamp {
    uint64_t size = 0;
    int64_t writeTicks = 0; // the file clock's native tick count

    bool operator==(const FileStamp&) const = default;
};

// Size and last-write time of the file (symbolic links followed); empty when either cannot be read.
// Never throws.
std::optional<FileStamp> readFileStamp(const std::filesystem::path& path);

// Size in decimal, the separator, the tick count in decimal; whenUnreadable when the stamp cannot be read.
std::string fileStampText(const std::filesystem::path& path, char separator, std::string_view whenUnreadable);
// The same text of a stamp already read; whenUnreadable when it is empty.
std::string fileStampText(const std::optional<FileStamp>& stamp, char separator, std::string_view whenUnreadable);

// "size:ticks", or "missing": the preview cache's source stamp.
std::string previewFileStamp(const std::filesystem::path& path);

// "size@ticks", or empty: the asset scan's fingerprint.
std::string fileFingerprint(const std::filesystem::path& path);

} // namespace kavro_engine
