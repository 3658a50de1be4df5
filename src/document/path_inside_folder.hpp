#pragma once

// The one rule for files that must stay inside a folder (model dependencies, material libraries,
// procedural mesh caches): after both paths are made lexically normal, the file lies below the
// folder, with no ".." on the way.

#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

// Both paths are made absolute first; the folder itself is not inside.
bool isPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// As isPathInsideFolder, after resolving symbolic links: the real location of the folder and of the
// file (every part of it that exists, the file itself included) are compared. A file reached through
// a link that leaves the folder is outside. False when the file system cannot answer.
bool isRealPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// Throws std::runtime_error kPathLeavesFolderPrefix + file when isRealPathInsideFolder is false. Every
// write, rename or delete below a project (or the user's preset folder) goes through this first.
void requireRealPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// For a file about to be replaced through a temporary file beside it: the folders on the way, once
// links are resolved, lie inside `folder` (which may be the file's own folder). The file's own name is
// not resolved: a link standing there is replaced by the write, not followed. Throws std::runtime_error
// kPathLeavesFolderPrefix + file otherwise, or when the file system cannot answer.
void requireWritePathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// An asset source or definition path, absolute or relative to the project folder, as the file it
// names (lexically normal). Sources are read wherever they lie, inside the project or not.
std::filesystem::path projectSourceFile(const std::filesystem::path& projectFolder,
                                        const std::filesystem::path& source);
// Whether the source belongs to the project: it lies below the folder both as written and once
// symbolic links are resolved. Decides what is written back to a source and what a package takes.
bool isProjectSourceInside(const std::filesystem::path& projectFolder, const std::filesystem::path& source);

// Before writing to a source: throws std::runtime_error kPathLeavesFolderPrefix + the resolved file
// when the source lies outside. Returns the resolved file otherwise.
std::filesystem::path requireProjectSourceInside(const std::filesystem::path& projectFolder,
                                                 const std::filesystem::path& source);

// Why the program may not read a project's own file: named inside `projectFolder` (as written), it
// lies outside once links are resolved (kPathLeavesFolderPrefix + the file), or a ".." after a link
// in its name leads to another file than the name made normal, the one an unpacked copy reads
// ("Refused: \"..\" after a link names another file once unpacked: " + the file). Else empty; a file
// named outside the folder is read where it lies, and a name the file system refuses as written (too
// long for it) is left to its reader, which cannot open it either. The rules by which the pack refuses a file, so that
// what plays from a folder plays from its pack.
std::string projectFileReadRefusal(const std::filesystem::path& file, const std::filesystem::path& projectFolder);

// Lexical only, no file system access: the root itself counts as inside; a candidate on another
// root name (drive) or one that climbs out with ".." does not.
bool isPathInsideDirectory(const std::filesystem::path& root, const std::filesystem::path& candidate);

// One plain file name: not empty, not "." or "..", no "/", "\", ":" or NUL. Ids that name folders
// or files on disk (procedural caches, dependencies, previews) must pass this.
bool isPlainFileName(std::string_view name);

} // namespace kavro_engine
