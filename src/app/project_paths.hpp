#pragma once

// Paths around a project file: its folder, the name a new project takes from the file name, the
// search for a project given on the command line, and the folders of a new project.

#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {

// The parent folder of the project file; the current working folder when it has no parent part.
std::filesystem::path projectRootOf(const std::filesystem::path& projectFile);

// One path element as UTF-8 text, whatever the system's names hold: bytes that are no UTF-8 (POSIX)
// and unpaired surrogates (Windows) become U+FFFD, so that the text can be stored in a project file.
std::string utf8NameText(const std::filesystem::path& element);

// The file name without its last extension and without a trailing ".kavro", as utf8NameText;
// "Untitled Kavro Demo" when nothing is left. intro.kavro.json gives intro.
std::string projectNameFromPath(const std::filesystem::path& projectFile);

// The name of a project created in `folder`: the folder's last element, as utf8NameText; "Untitled
// Kavro Demo" when it has none.
std::string projectNameFromFolder(const std::filesystem::path& folder);

// The project path as given when absolute; else the absolute path against the working folder when
// that exists, else the same path beside the executable named by argv0 when that exists, else the
// path unchanged (the caller's existence test then fails). A candidate the file system refuses to look
// at is taken, so that the caller's status test reports why. searchList receives the candidates.
std::filesystem::path resolveProjectPath(const std::filesystem::path& path, const std::filesystem::path& argv0,
                                         std::string& searchList);

// The folder of the program file as named by argv[0], absolute and lexically normal (the working
// folder when argv[0] is empty). A bare program name, found through PATH, gives the folder of the
// running program file.
std::filesystem::path programFolderOf(const std::filesystem::path& argv0);

// Creates "assets", "backups" and "cache" below the project's folder, in that order, with their
// missing parents, and returns the folders this call made, parents first. A folder that cannot be
// made, something other than a folder standing in its place included, throws the file-system error
// of "create_directories" for it, after removing again the folders made so far.
std::vector<std::filesystem::path> createProjectFolders(const std::filesystem::path& projectFile);

// Removes those of `made` (as createProjectFolders returns them) that are empty, the last made first,
// so that a creation that failed after them leaves no folder of its own behind. Never throws.
void removeEmptyFolders(const std::vector<std::filesystem::path>& made);

} // namespace kavro_engine
