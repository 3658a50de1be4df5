#include "document/atomic_file.hpp"

#include <fstream>
#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

// Files written through a temporary file carry this suffix until they are moved into place.
constexpr std::string_view kTemporaryFileSuffix = ".tmp";

} // namespace

std::filesystem::path temporaryPathFor(const std::filesystem::path& target)
{
    std::filesystem::path temporary = target;
    temporary += std::string(kTemporaryFileSuffix);
    return temporary;
}

bool isTemporaryWritePath(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    return name.size() > kTemporaryFileSuffix.size() && name.ends_with(kTemporaryFileSuffix);
}

namespace {

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicWriteMessages& messages)
{
    streamFileAtomically(
        target, [bytes](const std::function<void(std::string_view)>& write) { write(bytes); }, messages);
}

void streamFileAtomically(const std::filesystem::path& target, const AtomicWriteProducer& produce,
                          const AtomicWriteMessages& messages)
{
    writeStreamAtomically(
        target,
        [&produce](std::ostream& out) {
            produce([&out](std::string_view piece) {
                // After a failed write the rest is dropped; the failure is reported once at the end.
                if (out) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            });
        },
        messages);
}

void writeStreamAtomically(const std::filesystem::path& target, const AtomicStreamProducer& produce,
                           const AtomicWriteMessages& messages)
{
    const std::filesystem::path temporary = temporaryPathFor(target);
    const std::string named = messages.nameTarget ? target.string() : temporary.string();
    // A temporary file left by an earlier write that was killed goes first; removing it rather than
    // truncating it also keeps a link planted under that name from redirecting the write. A folder
    // under that name is none of ours: it stays, and the open below fails on it.
    std::error_code statusError;
    if (std::filesystem::symlink_status(temporary, statusError).type() != std::filesystem::file_type::directory)
        removeQuietly(temporary);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw AtomicWriteError(std::string(messages.openError) + named);
        try {
            produce(out);
        } catch (...) {
            out.close();
            removeQuietly(temporary);
            throw;
        }
        out.flush();
        out.close();
        if (!out) {
            removeQuietly(temporary);
            throw AtomicWriteError(std::string(messages.writeError) + named);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        removeQuietly(temporary);
        throw std::runtime_error(std::string(messages.replaceError) + target.string() + ": " + error.message());
    }
}

} // namespace kavro_engine
