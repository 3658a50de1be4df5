#include "document/atomic_file.hpp"

#include "document/path_inside_folder.hpp"
#include "platform/new_file.hpp"

#include <array>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

// Files written through a temporary file carry this suffix until they are moved into place.
constexpr std::string_view kTemporaryFileSuffix = ".tmp";

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The stream buffer of a file created new: buffered writes, and seeks to an absolute position (and
// the position query) for writers that fill in a size once they know it.
class NewFileBuffer : public std::streambuf {
public:
    explicit NewFileBuffer(NewFile& target) : file(target) { resetPut(); }

    bool flushed() { return flushPut(); }

protected:
    int_type overflow(int_type ch) override
    {
        if (!flushPut()) return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }

    int sync() override { return flushPut() ? 0 : -1; }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override
    {
        if (direction == std::ios_base::beg) return seekpos(pos_type(offset), which);
        if (direction == std::ios_base::cur && offset == 0)
            return pos_type(static_cast<off_type>(position + static_cast<std::uint64_t>(pptr() - pbase())));
        return pos_type(off_type(-1));
    }

    pos_type seekpos(pos_type target, std::ios_base::openmode) override
    {
        const auto offset = static_cast<off_type>(target);
        if (offset < 0 || !flushPut() || !file.seek(static_cast<std::uint64_t>(offset))) return pos_type(off_type(-1));
        position = static_cast<std::uint64_t>(offset);
        return target;
    }

private:
    void resetPut() { setp(buffer.data(), buffer.data() + buffer.size()); }

    bool flushPut()
    {
        const auto pending = static_cast<std::size_t>(pptr() - pbase());
        if (pending > 0 && !file.write(std::string_view(pbase(), pending))) return false;
        position += pending;
        resetPut();
        return true;
    }

    NewFile& file;
    std::array<char, 64 * 1024> buffer{};
    std::uint64_t position = 0; // of the buffer's first byte in the file
};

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
        NewFile file;
        if (!file.create(temporary)) throw AtomicWriteError(std::string(messages.openError) + named);
        NewFileBuffer buffer(file);
        std::ostream out(&buffer);
        try {
            produce(out);
        } catch (...) {
            file.close();
            removeQuietly(temporary);
            throw;
        }
        const bool written = out.good() && buffer.flushed();
        if (!file.close() || !written) {
            removeQuietly(temporary);
            throw AtomicWriteError(std::string(messages.writeError) + named);
        }
    }
    // rename replaces an entry under the target's name, a link included, without following it.
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        removeQuietly(temporary);
        throw std::runtime_error(std::string(messages.replaceError) + target.string() + ": " + error.message());
    }
}

} // namespace kavro_engine
