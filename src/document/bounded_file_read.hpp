#pragma once

// Reading a whole file that came from outside: only a regular file (a link to one is fine) no larger
// than a bound the caller sets for its kind. The file is opened without blocking and its type taken
// from the opened file, so a FIFO, a device or a folder is refused before a byte is read: nothing
// blocks and nothing reads without end; the read itself stops one byte past the bound, so a file that
// grows after the check cannot exhaust memory either.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

// Every file read whole is a regular file within a bound set for its kind.
inline constexpr std::string_view kFileNotRegularError = "Not a regular file (a folder, FIFO or device?): ";
inline constexpr std::string_view kFileTooLargeErrorPrefix = "File is larger than the limit of ";
inline constexpr std::string_view kFileTooLargeErrorInfix = " bytes: ";
inline constexpr std::uintmax_t kMebibyte = 1024 * 1024;
// Far above what the editor saves (a project of 150,000 keyframes is about 100 MB); a save that would
// pass it is refused, so a saved project always opens again.
inline constexpr std::uintmax_t kProjectFileMaxBytes = 1024 * kMebibyte;
inline constexpr std::uintmax_t kSettingsFileMaxBytes = 4 * kMebibyte;    // editor configuration, layout, theme
inline constexpr std::uintmax_t kDefinitionFileMaxBytes = 16 * kMebibyte; // procedural definitions and presets
inline constexpr std::uintmax_t kJsonCacheFileMaxBytes = 64 * kMebibyte;  // trace caches, preview metadata
inline constexpr std::uintmax_t kMeshFileMaxBytes = 512 * kMebibyte;      // OBJ, glTF, SVG
inline constexpr std::uintmax_t kPictureFileMaxBytes = 256 * kMebibyte;
inline constexpr std::uintmax_t kSoundFileMaxBytes = 1024 * kMebibyte;
inline constexpr std::uintmax_t kDepthStreamFileMaxBytes = 16 * 1024 * kMebibyte;
// The program's own files beside it: shaders and fonts, far below it.
inline constexpr std::uintmax_t kProgramFileMaxBytes = 64 * kMebibyte;

enum class FileReadStatus {
    Ok,
    Missing,    // no entry at the path (or a dangling link)
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // larger than the bound, found before or while reading
    Unreadable, // the entry exists but could not be opened or read
};

struct BoundedFileRead {
    FileReadStatus status = FileReadStatus::Unreadable;
    std::string bytes; // the whole file when status is Ok, else empty
    std::string error; // for NotRegular and TooLarge: a message naming the file and the bound
};

// Never throws.
BoundedFileRead readBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// The refusal message for NotRegular and TooLarge, and an empty text for the other states (whose
// wording belongs to the caller).
std::string boundedFileRefusal(const std::filesystem::path& path, FileReadStatus status, std::uintmax_t maxBytes);

// Throws std::runtime_error: for Missing and Unreadable with `openErrorPrefix` + the path, for the
// refusals with their own message.
std::string readBoundedFileOrThrow(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                   std::string_view openErrorPrefix);

// True when the path names a regular file (through links) of at most `maxBytes`; for readers that
// hand the path to a library which opens the file itself.
bool isBoundedRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string* refusal = nullptr);

} // namespace kavro_engine
