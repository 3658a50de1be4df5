/*
 * Turns a path into file content for a parser, or into an open handle or stream, behind checks
 * that end in a status and a message instead of an exception. The project entry points first ask
 * projectRefusal whether the path may be read; the entry points for other files skip that step.
 * Whole reads then go through readBoundedThenParse inside underLoadBudget, while the functions
 * that open a file for the caller check only its kind and size and set no budget. Both kinds of
 * read share fromBoundedStatus and failedOpen, so the same failure is worded alike whichever way
 * the file was reached.
 */
#include "document/project_file_read.hpp"

#include "document/file_input_stream.hpp"
#include "document/load_budget.hpp"
#include "document/path_inside_folder.hpp"

#include <optional>
#include <stdexcept>
#include <utility>

namespace kavro_engine {

namespace {

namespace fs = std::filesystem;

// The caller's words for a file that is not there or cannot be read; none of this throws.
ProjectFileRead failedOpen(ProjectFileReadStatus status, const fs::path& file, const ProjectFileReadWords& words)
{
    // The status is set before the first allocation, so a failure while building the text still
    // returns it with an empty error. Callers must therefore test ok(), not whether the error is
    // empty.
    ProjectFileRead read{status, {}};
    try {
        read.error = std::string(words.openError) + file.string();
    } catch (...) {
        // Out of memory outside the budget: the status still says what happened.
    }
    return read;
}

ProjectFileRead refused(std::string refusal)
{
    return {ProjectFileReadStatus::Refused, std::move(refusal)};
}

// The project's rule: empty when the file may be read. A refusal of the load budget passes on to the
// scope that names it.
std::string projectRefusal(const fs::path& file, const ProjectFolder& project)
{
    try {
        return projectFileReadRefusal(file, project.path());
    } catch (const LoadBudgetExceeded&) {
        // Without this clause the catch-all below would report an exhausted budget as a path that
        // leaves the folder.
        throw;
    } catch (...) {
        // A file system that cannot say where the name leads (or no memory to say it in): not read.
        return std::string(kPathLeavesFolderPrefix) + file.string();
    }
}

// Called once the budget's scope has ended, so wording the refusal is not charged to the budget
// that was just exceeded.
ProjectFileRead overBudget(const fs::path& file, std::uint64_t budgetBytes, const ProjectFileReadWords& words)
{
    ProjectFileRead read{ProjectFileReadStatus::Refused, {}};
    try {
        read.error = std::string(words.budgetPrefix) + loadBudgetRefusal(budgetBytes, file.string());
    } catch (...) {
    }
    return read;
}

// Success, missing and unreadable return from the switch; whatever else arrives falls out of it to
// the shared refusal, so a status added later would be refused rather than read.
ProjectFileRead fromBoundedStatus(FileReadStatus status, const fs::path& file, const ProjectFileReadLimits& limits,
                                  const ProjectFileReadWords& words)
{
    switch (status) {
    case FileReadStatus::Ok: return {};
    case FileReadStatus::Missing: return failedOpen(ProjectFileReadStatus::Missing, file, words);
    case FileReadStatus::Unreadable: return failedOpen(ProjectFileReadStatus::Unreadable, file, words);
    case FileReadStatus::NotRegular:
    case FileReadStatus::TooLarge: break;
    }
    return refused(boundedFileRefusal(file, status, limits.maxBytes));
}

// Runs `readAndParse` under the load budget: a refused allocation, or one a C library made past the
// budget, refuses the file; any other exception passes through.
template <class ReadAndParse>
ProjectFileRead underLoadBudget(const fs::path& file, const ProjectFileReadLimits& limits,
                                const ProjectFileReadWords& words, ReadAndParse&& readAndParse)
{
    // Lives outside the lambda so that the result outlasts the budget's scope. If the work throws,
    // this keeps its default status, which is Ok.
    ProjectFileRead read;
    const std::optional<std::uint64_t> refusedAt =
        loadBudgetRefusedAt(limits.budgetBytes, [&](const LoadBudgetScope& budget) {
            try {
                read = readAndParse();
            } catch (...) {
                // The budget's refusal, or a reader that turned it into an error of its own.
                if (!budget.exceeded()) throw;
            }
        });
    // Must come before the return of `read`: after a swallowed exception `read` still says Ok, and
    // a parse that finished past the budget says Ok as well. The message takes its figure from
    // refusedAt because an enclosing budget may be smaller than the one in `limits`.
    if (refusedAt) return overBudget(file, *refusedAt, words);
    return read;
}

// The file's kind and size checked before its first byte, then read whole and parsed.
ProjectFileRead readBoundedThenParse(const fs::path& file, const ProjectFileReadLimits& limits,
                                     const ProjectFileReadWords& words,
                                     const std::function<void(std::string&& bytes)>& parse)
{
    BoundedFileRead bytes = readBoundedFile(file, limits.maxBytes);
    ProjectFileRead read = fromBoundedStatus(bytes.status, file, limits, words);
    // The parser runs only on a complete read, and the bytes are moved to it, so no second copy
    // counts toward the budget.
    if (read.ok()) parse(std::move(bytes.bytes));
    return read;
}

// As readBoundedThenParse, under the load budget.
ProjectFileRead readBoundedUnderBudget(const fs::path& file, const ProjectFileReadLimits& limits,
                                       const ProjectFileReadWords& words,
                                       const std::function<void(std::string&& bytes)>& parse)
{
    return underLoadBudget(file, limits, words, [&]() { return readBoundedThenParse(file, limits, words, parse); });
}

// Declared ahead because the public functions below call it before its definition, which sits in a
// later unnamed namespace of the same source file.
ProjectFileRead openBoundedFile(const fs::path& file, std::uintmax_t maxBytes, const ProjectFileReadWords& words,
                                ExistingFile& out);

} // namespace

ProjectFileRead readProjectFile(const fs::path& file, const ProjectFolder& project, const ProjectFileReadLimits& limits,
                                const ProjectFileReadWords& words,
                                const std::function<void(std::string&& bytes)>& parse)
{
    // The rule is asked inside the budget too: what it takes counts toward the read it decides.
    return underLoadBudget(file, limits, words, [&]() {
        // An empty string means the rule lets the file through; any text ends the read before the
        // file's content is asked for.
        if (std::string refusal = projectRefusal(file, project); !refusal.empty()) return refused(std::move(refusal));
        return readBoundedThenParse(file, limits, words, parse);
    });
}

ProjectFileRead readProjectFileStream(const fs::path& file, const ProjectFolder& project,
                                      const ProjectFileReadLimits& limits, const ProjectFileReadWords& words,
                                      const std::function<void(std::istream& in)>& parse)
{
    // The stream is local to this lambda and closes when it ends, so `parse` must finish with it
    // before returning and keep no reference to it.
    return underLoadBudget(file, limits, words, [&]() {
        if (std::string refusal = projectRefusal(file, project); !refusal.empty()) return refused(std::move(refusal));
        FileInputStream in(file);
        ProjectFileRead read = fromBoundedStatus(boundedStreamStatus(in, limits.maxBytes), file, limits, words);
        if (read.ok()) parse(in);
        return read;
    });
}

// No budget scope is opened here, so a LoadBudgetExceeded that projectRefusal lets through reaches
// the caller's own scope.
ProjectFileRead openProjectFile(const fs::path& file, const ProjectFolder& project, std::uintmax_t maxBytes,
                                const ProjectFileReadWords& words, ExistingFile& out)
{
    // Closed before the rule is asked, so a refusal can't leave the caller holding a file from an
    // earlier call.
    out.close();
    if (std::string refusal = projectRefusal(file, project); !refusal.empty()) return refused(std::move(refusal));
    return openBoundedFile(file, maxBytes, words, out);
}

BoundedFileRead readProgramFile(const fs::path& file, std::uintmax_t maxBytes)
{
    return readBoundedFile(file, maxBytes);
}

ProjectFileRead readPresetLibraryFile(const fs::path& file, const ProjectFileReadLimits& limits,
                                      const ProjectFileReadWords& words,
                                      const std::function<void(std::string&& bytes)>& parse)
{
    return readBoundedUnderBudget(file, limits, words, parse);
}

void readImportedFileOrThrow(const fs::path& file, const ProjectFileReadLimits& limits,
                             const ProjectFileReadWords& words, const std::function<void(std::string&& bytes)>& parse)
{
    ProjectFileRead read = readBoundedUnderBudget(file, limits, words, parse);
    // Reached after the budget's scope has ended. Exceptions thrown by `parse` itself don't come
    // this way and keep their own type.
    if (!read.ok()) throw std::runtime_error(std::move(read.error));
}

ProjectFileRead openModelLoaderFile(const fs::path& file, std::uintmax_t maxBytes, const ProjectFileReadWords& words,
                                    ExistingFile& out)
{
    out.close();
    return openBoundedFile(file, maxBytes, words, out);
}

ProjectFileRead readModelLoaderFile(const fs::path& file, const ProjectFileReadLimits& limits,
                                    const ProjectFileReadWords& words,
                                    const std::function<void(std::string&& bytes)>& parse)
{
    return readBoundedUnderBudget(file, limits, words, parse);
}

ProjectFileRead openAudioLibraryFile(const fs::path& file, std::uintmax_t maxBytes, ExistingFile& out)
{
    out.close();
    // With no words from the caller, the error for a missing or unreadable sound is its path
    // alone.
    return openBoundedFile(file, maxBytes, {}, out);
}

namespace {

ProjectFileRead openBoundedFile(const fs::path& file, std::uintmax_t maxBytes, const ProjectFileReadWords& words,
                                ExistingFile& out)
{
    // Only maxBytes matters here: it is what fromBoundedStatus needs to word a refusal, and the
    // default budget goes unused.
    ProjectFileReadLimits limits;
    limits.maxBytes = maxBytes;
    switch (out.open(file)) {
    case ExistingFileStatus::Ok: break;
    case ExistingFileStatus::Missing: return failedOpen(ProjectFileReadStatus::Missing, file, words);
    case ExistingFileStatus::Unreadable: return failedOpen(ProjectFileReadStatus::Unreadable, file, words);
    case ExistingFileStatus::NotRegular: return fromBoundedStatus(FileReadStatus::NotRegular, file, limits, words);
    }
    // The bound is inclusive: with maxBytes at 1024, a file of 1024 bytes stays open and one of
    // 1025 is closed and refused.
    if (out.size() > maxBytes) {
        out.close();
        return fromBoundedStatus(FileReadStatus::TooLarge, file, limits, words);
    }
    return {};
}

} // namespace

ProjectFileRead openProjectFileStream(const fs::path& file, const ProjectFolder& project, std::uintmax_t maxBytes,
                                      const ProjectFileReadWords& words, std::unique_ptr<FileInputStream>& out)
{
    out.reset();
    if (std::string refusal = projectRefusal(file, project); !refusal.empty()) return refused(std::move(refusal));
    ProjectFileReadLimits limits;
    limits.maxBytes = maxBytes;
    // Held locally until the checks pass, so a refused stream is destroyed on return and `out`
    // stays empty.
    auto in = std::make_unique<FileInputStream>(file);
    ProjectFileRead read = fromBoundedStatus(boundedStreamStatus(*in, limits.maxBytes), file, limits, words);
    if (read.ok()) out = std::move(in);
    return read;
}

// Missing, unreadable and refused all become the same exception type here; a caller that must tell
// them apart needs readProjectFile and its status.
void readProjectFileOrThrow(const fs::path& file, const ProjectFolder& project, const ProjectFileReadLimits& limits,
                            const ProjectFileReadWords& words, const std::function<void(std::string&& bytes)>& parse)
{
    ProjectFileRead read = readProjectFile(file, project, limits, words, parse);
    if (!read.ok()) throw std::runtime_error(std::move(read.error));
}

} // namespace kavro_engine
