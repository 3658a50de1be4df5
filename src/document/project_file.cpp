#include "document/project_file.hpp"

#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/draw_profile_upkeep.hpp"
#include "document/file_name_cut.hpp"
#include "document/file_input_stream.hpp"
#include "document/json_depth.hpp"
#include "document/json_weight.hpp"
#include "document/json_writer.hpp"
#include "document/project_layout.hpp"
#include "document/project_listed_files.hpp"
#include "document/project_file_read.hpp"
#include "document/project_normalization.hpp"
#include "document/project_validation.hpp"
#include "platform/file_name_limit.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <compare>
#include <cstdio>
#include <ctime>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kavro_engine {

namespace {

constexpr std::string_view kProjectOpenError = "Project file cannot be opened: ";
constexpr std::string_view kProjectJsonError = "Project JSON is invalid: ";
constexpr std::string_view kProjectTemporaryOpenError = "Project temporary file cannot be opened: ";
constexpr std::string_view kProjectTemporaryWriteError = "Project temporary file cannot be written: ";
constexpr std::string_view kProjectTooLargePrefix = "Project would be larger than the limit of ";
constexpr std::string_view kProjectTooLargeInfix = " bytes that opening it allows: ";
constexpr std::string_view kProjectTreeTooLargePrefix = "Project JSON would take more than the limit of ";
constexpr std::string_view kProjectTreeTooLargeInfix = " bytes of memory that opening it allows: ";
constexpr std::string_view kProjectLoadBudgetPrefix = "Project file would not load: ";
constexpr std::string_view kProjectOutOfMemoryError = "Not enough memory to open the project: ";
constexpr std::string_view kBackupSourceOpenError = "Project file cannot be opened for a backup: ";
constexpr std::size_t kBackupCopyChunkBytes = 1024 * 1024;
// Backups: "<folder>/backups/<stem>.<stamp>[_N]<extension>", stamp "%Y%m%d_%H%M%S" + "_" + milliseconds;
// only where such a name would pass the folder's name limit is the stem cut, followed by "~" and the
// hash of the whole stem.
constexpr const char* kBackupStampFormat = "%Y%m%d_%H%M%S";
// Recovery files: "<folder>/backups/<stem>.<stamp>[_N].recovery<extension>".
constexpr std::string_view kRecoveryMark = ".recovery";

namespace fs = std::filesystem;

// The tree's share of the load budget, or the hooks' lower bound.
std::uintmax_t treeWeightLimit(const ProjectFileHooks& hooks)
{
    return std::min(hooks.jsonTreeMaxBytes, kProjectLoadTreeMaxBytes);
}

// Opening holds the text and the tree while it parses, then the tree and the records read from it
// (the records of text the writer made never outweigh its tree). So the tree's weight stays within its
// share of the load budget, and the text with it within the whole budget. Whitespace weighs nothing:
// a project compact or indented weighs the same, and only its text's bytes tell them apart.
void requireOpenableWeight(std::string_view text, const fs::path& path, const ProjectFileHooks& hooks)
{
    const std::uintmax_t weight = jsonTreeWeight(text);
    std::uintmax_t limit = treeWeightLimit(hooks);
    if (weight <= limit) {
        if (text.size() + weight <= kProjectFileLoadBudget) return;
        limit = kProjectFileLoadBudget;
    }
    throw std::runtime_error(std::string(kProjectTreeTooLargePrefix) + std::to_string(limit) +
                             std::string(kProjectTreeTooLargeInfix) + path.string());
}

// Loading refuses a file above kProjectFileMaxBytes or one that would weigh more than opening allows,
// so no save writes one.
void requireOpenableSize(std::string_view text, const fs::path& path, const ProjectFileHooks& hooks)
{
    if (text.size() > kProjectFileMaxBytes)
        throw std::runtime_error(std::string(kProjectTooLargePrefix) + std::to_string(kProjectFileMaxBytes) +
                                 std::string(kProjectTooLargeInfix) + path.string());
    requireOpenableWeight(text, path, hooks);
}

// What the tidy after each write of a project's files leaves: the files the project lists, and the
// caller's (a user's file may bear the name of a leftover temporary file).
std::vector<fs::path> filesToKeep(const Project& project, const fs::path& projectFile, const ProjectFileHooks& hooks)
{
    std::vector<fs::path> keep = projectListedFiles(project.assets, projectFile.parent_path());
    keep.insert(keep.end(), hooks.keep.begin(), hooks.keep.end());
    return keep;
}

// Saving a project reports a failed temporary file in the project's words; a failed rename names
// the file itself. Callers weigh the text first, so text that loading would refuse is never written.
// `insideFolder`, when set,
// is the project folder that a file below it (a backup, a recovery file) must not leave.
void writeProjectText(const fs::path& path, std::string_view text, const ProjectFileHooks& hooks,
                      std::vector<fs::path> keep, const fs::path& insideFolder = {})
{
    if (hooks.writeAtomically) {
        hooks.writeAtomically(path, text);
        return;
    }
    AtomicWriteMessages messages{kProjectTemporaryOpenError, kProjectTemporaryWriteError, false, insideFolder};
    messages.keep = std::move(keep);
    writeFileAtomically(path, text, messages);
}

// The backup is written like every other file below the project: created new, then renamed into
// place, never through a link that stands under its name or on its way.
// The project file is opened without blocking and only when it is a regular file: a FIFO or device
// put under its name would otherwise hang the save, or copy without end.
void copyToBackup(const fs::path& path, const fs::path& backup, std::vector<fs::path> keep)
{
    FileInputStream in(path);
    if (in.status() == ExistingFileStatus::NotRegular)
        throw std::runtime_error(boundedFileRefusal(path, FileReadStatus::NotRegular, kProjectFileMaxBytes));
    if (!in.isOpen()) throw std::runtime_error(std::string(kBackupSourceOpenError) + path.string());
    streamFileAtomically(backup,
                         [&in, &path](const std::function<void(std::string_view)>& write) {
                             std::string chunk(kBackupCopyChunkBytes, '\0');
                             while (in) {
                                 in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                                 write(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
                             }
                             if (in.bad())
                                 throw std::runtime_error(std::string(kBackupSourceOpenError) + path.string());
                         },
                         {kAtomicWriteOpenError, kAtomicWriteError, false, path.parent_path(), kAtomicReplaceError,
                          true, std::move(keep)});
}

// Reads the records from the file's text, all under the load budget; the text and the tree are gone
// before the records are migrated, normalised and checked, so at most the tree and the records are
// held at once. A project file named in its folder that lies outside it once links are resolved is
// not read, as the pack would not take it.
Project readProjectRecords(const fs::path& path, const ProjectFileHooks& hooks)
{
    Project project;
    readProjectFileOrThrow(path, ProjectFolder::ofProjectFile(path), {kProjectFileMaxBytes, kProjectFileLoadBudget},
                           {kProjectOpenError, kProjectLoadBudgetPrefix}, [&](std::string&& bytes) {
                               ParsedJsonTree tree;
                               {
                                   const std::string text = std::move(bytes);
                                   requireOpenableWeight(text, path, hooks);
                                   // Strict JSON: exceptions on, no comments; the library skips a UTF-8
                                   // byte-order mark.
                                   parseJsonTextInto(text, tree.document);
                               }
                               tree.document.get_to(project);
                           });
    return project;
}

// What loading does to the records it read: migration, normalisation and validation.
void finishReadProject(Project& project, const fs::path& path)
{
    const int32_t storedVersion = project.schemaVersion; // 0 when the file has no "schemaVersion"
    if (storedVersion < kCurrentSchemaVersion) migrateLegacyDrawOverrides(project);
    normalizeProject(project);
    // Validation judges the version the file stores; the project in memory is always current.
    project.schemaVersion = storedVersion;
    validateProjectOrThrow(project, path);
    project.schemaVersion = kCurrentSchemaVersion;
}

Project readProjectDocument(const fs::path& path, const ProjectFileHooks& hooks)
{
    Project project = readProjectRecords(path, hooks);
    finishReadProject(project, path);
    return project;
}

// The text of a project as saving writes it, and whether it reads back as other numbers than those
// written (a NaN or an infinity, which JSON cannot spell).
struct WrittenProject {
    std::string text;
    bool replacedNonFinite = false;
};

WrittenProject writeProjectJson(const Project& project)
{
    JsonWriter writer;
    writeJson(writer, project);
    writer.finish();
    WrittenProject written;
    written.replacedNonFinite = writer.replacedNonFiniteNumber();
    written.text = writer.takeText();
    return written;
}

// Reads the text as loadProject reads the file and throws what loadProject would throw.
void readBackAsOpening(std::string_view text, const fs::path& path)
{
    try {
        Project project;
        {
            ParsedJsonTree tree;
            parseJsonTextInto(text, tree.document);
            tree.document.get_to(project);
        }
        finishReadProject(project, path);
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(std::string(kProjectJsonError) + path.string() + "\n" + error.what());
    }
}

// Throws what opening the written text would throw, with opening's own message. The text is weighed as
// opening weighs it (unless `weighed` says the caller did). Where every number was written as it is
// held and opening's normalisation would change nothing that validation reads, opening reads back the
// records just validated, so nothing more is read; otherwise (a NaN, an infinity, legacy transform keys,
// a sequence not yet placed) the text is read back as opening reads it.
void requireProjectOpensAgain(const Project& project, const WrittenProject& written, const fs::path& path,
                              const ProjectFileHooks& hooks, bool weighed)
{
    if (!weighed) requireOpenableSize(written.text, path, hooks);
    if (!written.replacedNonFinite && normalizationKeepsCheckedRecords(project)) return;
    readBackAsOpening(written.text, path);
}

// Validates (nothing on disk is touched on failure), creates the missing folders, then writes the
// project's text: `written` when the caller converted it already, else converted here, before any file
// is opened, so text that is not valid UTF-8 fails here and leaves no temporary file behind. A project
// that would not open again is refused with opening's own message and the old file stays as it was.
void saveValidatedProject(const Project& project, const fs::path& path, const WrittenProject* written,
                          const ProjectFileHooks& hooks)
{
    validateProjectOrThrow(project, path);
    const bool weighed = written != nullptr;
    WrittenProject converted;
    if (!written) {
        converted = writeProjectJson(project);
        written = &converted;
    }
    requireProjectOpensAgain(project, *written, path, hooks, weighed);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    writeProjectText(path, written->text, hooks, filesToKeep(project, path, hooks));
}

// The longest stamp backupStamp makes ("%Y%m%d_%H%M%S" + "_" + three digits) and the longest "_N" a
// taken name adds (a 64-bit counter in decimal).
constexpr std::size_t kBackupStampLength = 19;
constexpr std::size_t kBackupNumberLongest = 1 + 20;

// The two stems a backup or recovery name of a project file can start with: the file's own, and the
// one cut with the hash of the whole, in room for the longest stamp, number, recovery mark and
// extension. The shortened stem depends on the file's name and the folder's limit only, and two long
// names cut alike keep their backups apart by their hashes.
struct BackupStems {
    NativeName whole;
    NativeName shortened;
};

BackupStems backupStemsOf(const fs::path& path, std::size_t limit)
{
    const NativeName stem = path.filename().stem().native();
    const std::size_t tail = 1 + kBackupStampLength + kBackupNumberLongest + kRecoveryMark.size() +
                             path.filename().extension().native().size();
    return {stem, cutFileNameWithHash(stem, limit > tail ? limit - tail : 0)};
}

// The backup or recovery name that ends in `rest` (".<stamp>[_N][.recovery]<extension>"): the whole
// stem's where that name fits the folder, else the shortened stem's.
NativeName backupName(const BackupStems& stems, const NativeName& rest, std::size_t limit)
{
    if (stems.whole.size() + rest.size() <= limit) return stems.whole + rest;
    return stems.shortened + rest;
}

fs::path firstFreeBackupPath(const fs::path& folder, const fs::path& path, const std::string& stamp,
                             std::string_view mark = {})
{
    const std::size_t limit = fileNameLimit(folder);
    const BackupStems stems = backupStemsOf(path, limit);
    NativeName stamped = nativeText(".");
    stamped += nativeText(stamp);
    NativeName ending = nativeText(mark);
    ending += path.filename().extension().native();
    fs::path candidate = folder / backupName(stems, stamped + ending, limit);
    // Taken is anything under the name, a dangling link too.
    for (unsigned long long number = 1; fs::symlink_status(candidate).type() != fs::file_type::not_found; ++number) {
        NativeName rest = stamped;
        rest += nativeText("_");
        rest += nativeText(std::to_string(number));
        rest += ending;
        candidate = folder / backupName(stems, rest, limit);
    }
    return candidate;
}

bool allDigits(const NativeName& text, std::size_t from, std::size_t count)
{
    if (count == 0 || from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// What a backup or recovery name holds between its stem and its ending: the stamp, and the number
// of a taken name (0 for none). Sorting by both puts the files in the order they were written.
struct BackupStamp {
    NativeName stamp;
    unsigned long long number = 0;

    auto operator<=>(const BackupStamp&) const = default;
};

// Reads "YYYYMMDD_HHMMSS_mmm", as backupStamp makes it, with or without a taken name's "_N".
std::optional<BackupStamp> readBackupStamp(const NativeName& text)
{
    if (text.size() < kBackupStampLength) return std::nullopt;
    if (!allDigits(text, 0, 8) || text[8] != '_' || !allDigits(text, 9, 6) || text[15] != '_' ||
        !allDigits(text, 16, 3))
        return std::nullopt;
    BackupStamp read{text.substr(0, kBackupStampLength)};
    if (text.size() == kBackupStampLength) return read;
    const std::size_t digits = text.size() - kBackupStampLength - 1;
    if (text[kBackupStampLength] != '_' || digits >= kBackupNumberLongest ||
        !allDigits(text, kBackupStampLength + 1, digits))
        return std::nullopt;
    for (std::size_t i = kBackupStampLength + 1; i < text.size(); ++i)
        read.number = read.number * 10 + static_cast<unsigned long long>(text[i] - '0');
    return read;
}

} // namespace

std::string backupStamp(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto milliseconds = floor<std::chrono::milliseconds>(time);
    const auto seconds = floor<std::chrono::seconds>(milliseconds);
    const auto millisecondsInSecond = (milliseconds - seconds).count(); // 0 .. 999
    const std::time_t wholeSeconds = system_clock::to_time_t(seconds);
    // Saving runs on the main thread only, so the library's shared calendar buffer is not contended;
    // it is copied at once.
    std::tm local{};
    if (const std::tm* converted = std::localtime(&wholeSeconds)) local = *converted;
    char calendar[32] = {};
    std::strftime(calendar, sizeof(calendar), kBackupStampFormat, &local);
    char millisecondsText[8] = {};
    std::snprintf(millisecondsText, sizeof(millisecondsText), "%03d", static_cast<int>(millisecondsInSecond));
    return std::string(calendar) + "_" + millisecondsText;
}

Project loadProject(const fs::path& path, const ProjectFileHooks& hooks)
{
    try {
        return readProjectDocument(path, hooks);
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(std::string(kProjectJsonError) + path.string() + "\n" + error.what());
    } catch (const std::bad_alloc&) {
        // Whatever was built is freed by now, so the message has room.
        throw std::runtime_error(std::string(kProjectOutOfMemoryError) + path.string());
    }
}

void saveProject(const Project& project, const fs::path& path, const ProjectFileHooks& hooks)
{
    saveValidatedProject(project, path, nullptr, hooks);
}

void saveProjectWithBackup(const Project& project, const fs::path& path, const ProjectFileHooks& hooks)
{
    // A project too large to open again is refused before anything is written, its backup included.
    // Text the JSON writer refuses fails in the save below, after the backup, as it always has.
    std::optional<WrittenProject> written;
    try {
        written = writeProjectJson(project);
    } catch (const nlohmann::json::exception&) {
    }
    if (written) requireOpenableSize(written->text, path, hooks);
    if (fs::exists(path)) {
        const fs::path folder = projectBackupsFolder(path.parent_path());
        fs::create_directories(folder);
        const auto now = hooks.now ? hooks.now() : std::chrono::system_clock::now();
        const fs::path backup = firstFreeBackupPath(folder, path, backupStamp(now));
        copyToBackup(path, backup, filesToKeep(project, path, hooks));
    }
    saveValidatedProject(project, path, written ? &*written : nullptr, hooks);
}

fs::path saveProjectRecovery(const Project& project, const fs::path& projectFile, const ProjectFileHooks& hooks)
{
    const fs::path folder = projectBackupsFolder(projectFile.parent_path());
    fs::create_directories(folder);
    const auto now = hooks.now ? hooks.now() : std::chrono::system_clock::now();
    const fs::path target = firstFreeBackupPath(folder, projectFile, backupStamp(now), kRecoveryMark);
    const std::string text = writeJsonText(project);
    requireOpenableSize(text, target, hooks);
    writeProjectText(target, text, hooks, filesToKeep(project, projectFile, hooks), projectFile.parent_path());
    return target;
}

std::vector<fs::path> findProjectRecoveryFiles(const fs::path& projectFile)
{
    const fs::path folder = projectBackupsFolder(projectFile.parent_path());
    const BackupStems stems = backupStemsOf(projectFile, fileNameLimit(folder));
    NativeName suffix = nativeText(kRecoveryMark);
    suffix += projectFile.filename().extension().native();
    // A recovery file of this project is "<stem>.<stamp>[_N]<suffix>", its stem whole or shortened;
    // the stamp between them keeps apart another project whose stem begins with this one's.
    const auto stampOf = [&](const NativeName& name) -> std::optional<BackupStamp> {
        if (!name.ends_with(suffix)) return std::nullopt;
        for (const NativeName* stem : {&stems.whole, &stems.shortened}) {
            const std::size_t start = stem->size() + 1;
            if (name.size() <= start + suffix.size()) continue;
            if (!name.starts_with(*stem) || name[stem->size()] != '.') continue;
            if (auto stamp = readBackupStamp(name.substr(start, name.size() - start - suffix.size()))) return stamp;
        }
        return std::nullopt;
    };
    std::vector<std::pair<BackupStamp, fs::path>> stamped;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        std::optional<BackupStamp> stamp = stampOf(entry->path().filename().native());
        if (!stamp) continue;
        std::error_code typeError;
        if (!entry->is_regular_file(typeError) || typeError) continue;
        stamped.emplace_back(std::move(*stamp), entry->path());
    }
    std::sort(stamped.begin(), stamped.end());
    std::vector<fs::path> found;
    for (auto& [stamp, path] : stamped)
        found.push_back(std::move(path));
    return found;
}

void readProjectJson(const fs::path& path, std::string_view openErrorPrefix, nlohmann::json& document)
{
    readProjectFileOrThrow(path, ProjectFolder::ofProjectFile(path), {kProjectFileMaxBytes, kProjectFileLoadBudget},
                           {openErrorPrefix, kProjectLoadBudgetPrefix}, [&](std::string&& bytes) {
                               ParsedJsonTree tree;
                               {
                                   const std::string text = std::move(bytes);
                                   requireOpenableWeight(text, path, ProjectFileHooks{});
                                   parseJsonTextInto(text, tree.document);
                               }
                               document = std::move(tree.document);
                           });
}

} // namespace kavro_engine
