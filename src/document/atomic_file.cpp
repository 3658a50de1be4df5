#include "document/atomic_file.hpp"

#include "document/file_name_cut.hpp"
#include "document/path_inside_folder.hpp"
#include "platform/file_name_limit.hpp"
#include "platform/file_replace.hpp"
#include "platform/new_file.hpp"
#include "platform/process_identity.hpp"

#include <array>
#include <atomic>
#include <charconv>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

using NativeUnit = std::filesystem::path::value_type;

// Files written through a temporary file carry this suffix until they are moved into place.
constexpr std::string_view kTemporaryFileSuffix = ".tmp";
// Between the target's name and the suffix: "." + the writer's process id + "-" + its counter.
constexpr char kTemporaryNameSeparator = '.';
constexpr char kTemporaryCounterSeparator = '-';
// The longest decimal form of a process id or a counter (64 bits).
constexpr std::size_t kLongestDecimal = 20;
// What a shortened name holds after its hashed cut at its longest, the writer's part, so that the cut
// depends on the name and the limit only, never on a process id or a counter.
constexpr std::size_t kWriterPartLongest = 1 + kLongestDecimal + 1 + kLongestDecimal + kTemporaryFileSuffix.size();
// Names tried before giving up when something already stands under a fresh temporary name (a
// leftover of a dead process that had the same id, or an entry planted there).
constexpr int kTemporaryNameAttempts = 16;

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// "<cut name>~<hash>": the start of every shortened temporary name of a target named `targetName` in
// a folder that takes names of at most `nameLimit` units.
NativeName shortenedStem(const NativeName& targetName, std::size_t nameLimit)
{
    return cutFileNameWithHash(targetName, nameLimit > kWriterPartLongest ? nameLimit - kWriterPartLongest : 0);
}

NativeName writerPart(std::uint64_t processId, std::uint64_t counter)
{
    return nativeText(kTemporaryNameSeparator + std::to_string(processId) + kTemporaryCounterSeparator +
                      std::to_string(counter) + std::string(kTemporaryFileSuffix));
}

// Reads the decimal number that makes up all of `digits`; false for anything else.
bool readDecimal(const NativeName& digits, std::uint64_t& value)
{
    if (digits.empty() || digits.size() > kLongestDecimal) return false;
    std::string narrow;
    for (const auto c : digits) {
        if (c < '0' || c > '9') return false;
        narrow.push_back(static_cast<char>(c));
    }
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return error == std::errc() && end == narrow.data() + narrow.size();
}

// The two starts of a target's temporary names, each followed by the writer's part: the target's
// whole name, and its shortened stem.
struct TemporaryNameStarts {
    NativeName whole;
    NativeName shortened;
};

TemporaryNameStarts temporaryNameStarts(const std::filesystem::path& target)
{
    const NativeName targetName = target.filename().native();
    return {targetName, shortenedStem(targetName, fileNameLimit(folderOf(target)))};
}

// Splits a writer's temporary name, "<stem>.<process id>-<counter>.tmp" (the stem being the target's
// whole name or its shortened stem); false for any other name.
bool splitWriterName(const NativeName& name, NativeName& stem, std::uint64_t& processId)
{
    const NativeName suffix = nativeText(kTemporaryFileSuffix);
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
    const NativeName rest = name.substr(0, name.size() - suffix.size());
    const auto dot = rest.rfind(static_cast<NativeUnit>(kTemporaryNameSeparator));
    if (dot == NativeName::npos || dot == 0) return false;
    const NativeName middle = rest.substr(dot + 1);
    const auto dash = middle.find(static_cast<NativeUnit>(kTemporaryCounterSeparator));
    if (dash == NativeName::npos) return false;
    std::uint64_t counter = 0;
    if (!readDecimal(middle.substr(0, dash), processId) || processId == 0 ||
        !readDecimal(middle.substr(dash + 1), counter))
        return false;
    stem = rest.substr(0, dot);
    return true;
}

// The process id in `name` when it is one of the target's temporary names that temporaryPathOfWriter
// gives.
bool readWriterOfTemporary(const NativeName& name, const TemporaryNameStarts& starts, std::uint64_t& processId)
{
    NativeName stem;
    return splitWriterName(name, stem, processId) && (stem == starts.whole || stem == starts.shortened);
}

// Whether `path` names the same file as one of `files`.
bool isOneOf(const std::filesystem::path& path, const std::vector<std::filesystem::path>& files)
{
    for (const std::filesystem::path& file : files) {
        std::error_code error;
        if (std::filesystem::equivalent(path, file, error) && !error) return true;
    }
    return false;
}

// The target's temporary files, in any of the forms, that stand beside it now.
std::vector<std::filesystem::path> temporariesOf(const std::filesystem::path& target, const TemporaryNameStarts& starts)
{
    std::vector<std::filesystem::path> found;
    const NativeName oldName = temporaryPathFor(target).filename().native();
    std::error_code error;
    std::filesystem::directory_iterator entry(folderOf(target), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const NativeName name = entry->path().filename().native();
        std::uint64_t processId = 0;
        if (name == oldName || readWriterOfTemporary(name, starts, processId)) found.push_back(entry->path());
    }
    return found;
}

// Counts the temporary files this process creates, so that two writers (threads) never share a name.
std::uint64_t nextTemporaryCounter()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool isFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory;
}

bool entryExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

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

std::filesystem::path temporaryPathOfWriter(const std::filesystem::path& target, std::uint64_t processId,
                                            std::uint64_t counter, std::size_t nameLimit)
{
    const NativeName targetName = target.filename().native();
    const NativeName writer = writerPart(processId, counter);
    // A target whose own name is too long keeps the whole form: its write fails as the target's would.
    const bool shorten = targetName.size() <= nameLimit && targetName.size() + writer.size() > nameLimit;
    std::filesystem::path temporary = target;
    temporary.replace_filename((shorten ? shortenedStem(targetName, nameLimit) : targetName) + writer);
    return temporary;
}

std::vector<std::filesystem::path> temporaryPathsOf(const std::filesystem::path& target)
{
    return temporariesOf(target, temporaryNameStarts(target));
}

void removeLeftoverTemporaries(const std::filesystem::path& target, const std::vector<std::filesystem::path>& keep)
{
    // Tidying up after a write that succeeded: running out of memory here leaves the leftovers for the
    // next write and does not turn the success into a failure.
    try {
        const TemporaryNameStarts starts = temporaryNameStarts(target);
        const std::uint64_t self = currentProcessId();
        for (const std::filesystem::path& temporary : temporariesOf(target, starts)) {
            // A folder under such a name is none of ours, and a live writer's file is still being
            // written (this process's own included: another thread may be writing the same target).
            if (isFolder(temporary)) continue;
            std::uint64_t processId = 0;
            if (readWriterOfTemporary(temporary.filename().native(), starts, processId) &&
                (processId == self || isProcessRunning(processId)))
                continue;
            // A file of that name the caller still uses is no leftover, whatever its name says.
            if (isOneOf(temporary, keep)) continue;
            removeQuietly(temporary);
        }
    } catch (...) {
    }
}

bool isTemporaryWritePath(const std::filesystem::path& path)
{
    try {
        const NativeName name = path.filename().native();
        const NativeName suffix = nativeText(kTemporaryFileSuffix);
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
        // A writer's name, whatever its stem: the file it replaces may not exist yet (a first write),
        // and its writer may still be running.
        NativeName stem;
        std::uint64_t processId = 0;
        if (splitWriterName(name, stem, processId)) return true;
        // The earlier fixed form, "<target>.tmp", beside its target.
        return entryExists(folderOf(path) / name.substr(0, name.size() - suffix.size()));
    } catch (...) {
        // A name the file system cannot take apart is nobody's temporary file.
        return false;
    }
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
    // Each write gets a name of its own, created exclusively and never through a link: whatever stands
    // under a fresh name (a dead writer's leftover, a planted link) makes the creation fail, and the
    // next name is tried.
    const std::uint64_t processId = currentProcessId();
    const std::size_t nameLimit = fileNameLimit(folderOf(target));
    std::filesystem::path temporary;
    NewFile file;
    bool created = false;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !created; ++attempt) {
        temporary = temporaryPathOfWriter(target, processId, nextTemporaryCounter(), nameLimit);
        created = file.create(temporary);
        if (!created && !entryExists(temporary)) break;
    }
    const std::string named = messages.nameTarget ? target.string() : temporary.string();
    if (!created) throw AtomicWriteError(std::string(messages.openError) + named);
    {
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
    replaceFile(temporary, target, error);
    if (error) {
        removeQuietly(temporary);
        throw std::runtime_error(std::string(messages.replaceError) + target.string() + ": " + error.message());
    }
    if (messages.tidyLeftovers) removeLeftoverTemporaries(target, messages.keep);
}

} // namespace kavro_engine
