#include "document/atomic_file.hpp"

#include "document/path_inside_folder.hpp"
#include "platform/new_file.hpp"

#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

// Files written through a temporary file carry this suffix until they are moved into place.
constexpr std::string_view kTemporaryFileSuffix = ".tmp";
constexpr std::string_view kAtomicReplaceError = "Cannot replace file: ";

} // namespace

std::filesystem::path temporaryPathFor(const std::filesystem::path& target)
{
    std::filesystem::path temporary = target;
    temporary += std::string(kTemporaryFileSuffix);
    return temporary;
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
    if (!messages.insideFolder.empty()) requireWritePathInsideFolder(target, messages.insideFolder);
    const std::filesystem::path temporary = temporaryPathFor(target);
    const std::string named = messages.nameTarget ? target.string() : temporary.string();
    // A temporary file left by an earlier write that was killed goes first, and so does a link planted
    // under that name. A folder under that name is none of ours: it stays, and the creation below fails
    // on it. The creation is exclusive and never follows a link, so whatever appears under the name in
    // between makes it fail rather than redirect the bytes.
    std::error_code statusError;
    if (std::filesystem::symlink_status(temporary, statusError).type() != std::filesystem::file_type::directory)
        removeQuietly(temporary);
    {
        NewFile out;
        if (!out.create(temporary)) throw AtomicWriteError(std::string(messages.openError) + named);
        bool failed = false;
        try {
            produce([&out, &failed](std::string_view piece) {
                if (failed) return;
                failed = !out.write(piece);
            });
        } catch (...) {
            out.close();
            removeQuietly(temporary);
            throw;
        }
        if (!out.close() || failed) {
            removeQuietly(temporary);
            throw AtomicWriteError(std::string(messages.writeError) + named);
        }
    }
    // rename replaces an entry under the target's name, a link included, without following it.
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        removeQuietly(temporary);
        throw std::runtime_error(std::string(kAtomicReplaceError) + target.string() + ": " + error.message());
    }
}

} // namespace kavro_engine
