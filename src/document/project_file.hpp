#pragma once

// The only routines that touch the project file on disk: load (read, migrate, normalise, validate),
// save through a temporary file that replaces the old file in one rename, and save with a
// timestamped copy of the previous file in the "backups" folder beside it.

#include "document/document_constants.hpp"
#include "document/project_records.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// What loading and saving take from the outside world; tests pin the clock, make the replace fail or
// lower the memory a project's tree may take.
struct ProjectFileHooks {
    // Wall-clock time of a backup's stamp; empty: the system clock.
    std::function<std::chrono::system_clock::time_point()> now;
    // Writes the bytes to a temporary file beside the target and renames that over the target; empty:
    // writeFileAtomically.
    std::function<void(const std::filesystem::path& target, std::string_view bytes)> writeAtomically;
    // The most heap that the parsed tree of a project may take, as jsonTreeWeight weighs its text (never
    // above the tree's share of the load budget); loading refuses a file past it and saving refuses to
    // write one.
    std::uintmax_t jsonTreeMaxBytes = kProjectJsonTreeMaxBytes;
    // Files that the writers' tidy of leftover temporary files leaves, beside the files the project
    // lists itself (which saving always keeps): those its procedural definitions name.
    std::vector<std::filesystem::path> keep;
};

// Throws "Project file cannot be opened: <path>", the refusals of a file too large, a FIFO or a device,
// "Project JSON is invalid: <path>\n<detail>", the value types' shape errors, or "Project validation
// failed: ..." (checked with the version the file stores); an allocation failure becomes an error
// naming the file. The returned project carries the current schema version.
Project loadProject(const std::filesystem::path& path, const ProjectFileHooks& hooks = {});

// The project file's JSON as loading reads it, for a reader that takes the document whole (the pack):
// through the project's door under the load budget, its tree weighed from its text before the parse,
// so a file loading refuses for its kind, size, tree or budget is refused in loading's words. A file
// that cannot be opened throws `openErrorPrefix` + path; the JSON library's own errors pass unchanged.
void readProjectJson(const std::filesystem::path& path, std::string_view openErrorPrefix, nlohmann::json& document);

// Validates first (nothing on disk is touched on failure), creates missing parent folders, then
// replaces the file through a temporary file beside it; the old file stays whole until the rename.
void saveProject(const Project& project, const std::filesystem::path& path, const ProjectFileHooks& hooks = {});

// Copies an existing file at `path` to backups/<stem>.<stamp><extension> (then _1, _2, ... while the
// name is taken), then saves. The backup stays even when the save fails. Where such a name would pass
// the backups folder's name limit, the stem is cut on a character boundary and followed by "~" and
// the 16 hexadecimal digits of the whole stem's FNV-1a hash.
void saveProjectWithBackup(const Project& project, const std::filesystem::path& path,
                           const ProjectFileHooks& hooks = {});

// Writes the project as it is in memory (unvalidated: an editor ending on an error keeps what it can)
// to backups/<stem>.<stamp>.recovery<extension> beside `projectFile` (the stem cut as a backup's is),
// through a temporary file; the project file itself is never touched. Returns the written file;
// throws on any failure.
std::filesystem::path saveProjectRecovery(const Project& project, const std::filesystem::path& projectFile,
                                          const ProjectFileHooks& hooks = {});

// The recovery files of `projectFile` in its backups folder, under its whole stem or its cut one,
// oldest first (by stamp, then number); empty when there are none or the folder cannot be listed.
std::vector<std::filesystem::path> findProjectRecoveryFiles(const std::filesystem::path& projectFile);

// Local time "%Y%m%d_%H%M%S" + "_" + the milliseconds as three digits, e.g. 20261212_191500_042.
std::string backupStamp(std::chrono::system_clock::time_point time);

} // namespace kavro_engine
