// The copy of a user's file: a non-blocking open of the source, then chunks through the atomic writer.

#include "assets/user_file_copy.hpp"

#include "document/atomic_file.hpp"
#include "document/utf8_path.hpp"
#include "platform/existing_file.hpp"

#include <string>
#include <string_view>
#include <system_error>

namespace kavro_engine {
namespace {

// Copies a regular file to a name that nothing occupies yet, and rewrites file names that hold
// control characters. The copy settles the source first, then the target, and only then hands the
// atomic writer a callback that pulls the data through one fixed buffer, so file size does not
// affect the buffer's size. A missing or non-regular source is an ordinary false; the failures
// detected here throw with both paths attached.
constexpr std::size_t kCopyChunkBytes = 1 << 16;
constexpr const char* kCopyOperation = "copy_file";

[[noreturn]] void failCopy(const std::filesystem::path& from, const std::filesystem::path& to, std::errc reason)
{
    throw std::filesystem::filesystem_error(kCopyOperation, from, to, std::make_error_code(reason));
}

} // namespace

bool copyUserFile(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::filesystem::path& insideFolder, const std::vector<std::filesystem::path>& keep)
{
    ExistingFile source;
    switch (source.open(from)) {
    case ExistingFileStatus::Ok: break;
    case ExistingFileStatus::Missing:
    case ExistingFileStatus::NotRegular: return false;
    case ExistingFileStatus::Unreadable: failCopy(from, to, std::errc::permission_denied);
    }
    // A copy never replaces what stands under its name (the atomic writer's rename would).
    std::error_code error;
    // The link itself is examined, so even a dangling symlink counts as occupying the name.
    const std::filesystem::file_status target = std::filesystem::symlink_status(to, error);
    // The type is tested before the error because a plain "not found" may set the error too.
    if (target.type() != std::filesystem::file_type::not_found) {
        if (error) throw std::filesystem::filesystem_error(kCopyOperation, from, to, error);
        failCopy(from, to, std::errc::file_exists);
    }
    AtomicWriteMessages messages;
    messages.insideFolder = insideFolder;
    messages.keep = keep;
    streamFileAtomically(
        to,
        [&](const std::function<void(std::string_view)>& write) {
            // Each read overwrites this buffer, so a view given to write holds its bytes only
            // until the next pass. With full reads, 150000 bytes arrive as 65536, 65536 and 18928,
            // then 0 ends the loop.
            std::string chunk(kCopyChunkBytes, '\0');
            for (;;) {
                const std::int64_t got = source.read(chunk.data(), chunk.size());
                // Must precede the cast below, which would turn a negative count into a huge
                // length.
                if (got < 0) failCopy(from, to, std::errc::io_error);
                if (got == 0) break;
                write(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
            }
        },
        messages);
    return true;
}

std::filesystem::path portableFileName(const std::filesystem::path& name)
{
    constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
    const std::string text = utf8TextOfNative(name.native());
    std::string portable;
    // A lower bound only: each replaced byte grows to three, so "a\tb" goes from 3 bytes to 5.
    portable.reserve(text.size());
    // Control characters are single bytes that never occur inside a longer UTF-8 sequence.
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20 and break every
        // multi-byte character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            portable += kReplacementCharacter;
        else
            portable += c;
    }
    return pathFromUtf8(portable);
}

} // namespace kavro_engine
