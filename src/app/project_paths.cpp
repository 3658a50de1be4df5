// Project paths of the entry routine and the pack builder.

#include "app/project_paths.hpp"

#include "app/app_constants.hpp"
#include "document/document_constants.hpp"
#include "document/project_layout.hpp"
#include "document/utf8_path.hpp"
#include "platform/executable_path.hpp"

#include <filesystem>
#include <system_error>

namespace kavro_engine {

namespace {

constexpr std::string_view kProjectStemSuffix = ".kavro";
constexpr std::string_view kProjectSearchFallback = "\n  fallback: ";
// The operation a folder that cannot be made is reported under, as the standard library names it.
constexpr std::string_view kCreateFoldersOperation = "create_directories";

// Makes `folder` and its missing parents, one level at a time, adding each folder this call made to
// `made`, parents first; a folder that stood already is not added. Something other than a folder on
// the way (a file named like one of them) fails with not_a_directory before anything is made, as
// create_directories fails, and so does a status the system cannot give.
void makeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made, std::error_code& error)
{
    std::vector<std::filesystem::path> missing; // nearest first
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code statusError;
        const std::filesystem::file_type type = std::filesystem::status(at, statusError).type();
        if (type == std::filesystem::file_type::directory) break;
        if (type != std::filesystem::file_type::not_found) {
            error = statusError ? statusError : std::make_error_code(std::errc::not_a_directory);
            return;
        }
        missing.push_back(at);
        if (at.parent_path() == at) break;
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        const bool created = std::filesystem::create_directory(*at, error);
        if (error) return;
        if (created) made.push_back(*at);
    }
}

} // namespace

std::string utf8NameText(const std::filesystem::path& element)
{
    return utf8TextOfNative(element.native());
}

std::filesystem::path projectRootOf(const std::filesystem::path& projectFile)
{
    if (projectFile.has_parent_path()) return projectFile.parent_path();
    return std::filesystem::current_path();
}

std::string projectNameFromPath(const std::filesystem::path& projectFile)
{
    std::string name = utf8NameText(projectFile.stem());
    if (name.size() >= kProjectStemSuffix.size() && name.ends_with(kProjectStemSuffix))
        name.resize(name.size() - kProjectStemSuffix.size());
    if (name.empty()) return std::string(kDefaultProjectName);
    return name;
}

std::string projectNameFromFolder(const std::filesystem::path& folder)
{
    const std::string name = utf8NameText(folder.filename());
    if (name.empty()) return std::string(kDefaultProjectName);
    return name;
}

std::filesystem::path resolveProjectPath(const std::filesystem::path& path, const std::filesystem::path& argv0,
                                         std::string& searchList)
{
    if (path.is_absolute()) {
        searchList = path.string();
        return path;
    }
    // A candidate the file system refuses to look at is taken: the caller reports why it cannot be read.
    std::error_code error;
    const std::filesystem::path inWorkingFolder = std::filesystem::absolute(path).lexically_normal();
    if (std::filesystem::exists(inWorkingFolder, error) || error) {
        searchList = inWorkingFolder.string();
        return inWorkingFolder;
    }
    const std::filesystem::path besideExecutable = (programFolderOf(argv0) / path).lexically_normal();
    searchList = inWorkingFolder.string() + std::string(kProjectSearchFallback) + besideExecutable.string();
    if (std::filesystem::exists(besideExecutable, error) || error) return besideExecutable;
    return path;
}

std::filesystem::path programFolderOf(const std::filesystem::path& argv0)
{
    if (argv0.empty()) return std::filesystem::current_path();
    // A bare name was found on PATH, not in the working folder: the running program file tells where.
    if (!argv0.has_parent_path()) {
        const std::filesystem::path running = executableFolder();
        if (!running.empty()) return running;
    }
    return std::filesystem::absolute(argv0).lexically_normal().parent_path();
}

std::vector<std::filesystem::path> createProjectFolders(const std::filesystem::path& projectFile)
{
    const std::filesystem::path root = projectRootOf(projectFile);
    std::vector<std::filesystem::path> made;
    for (std::string_view folder : {kProjectAssetsFolder, kProjectBackupsFolder, kProjectCacheFolder}) {
        std::error_code error;
        makeFolders(root / folder, made, error);
        if (!error) continue;
        removeEmptyFolders(made);
        throw std::filesystem::filesystem_error(std::string(kCreateFoldersOperation), root / folder, error);
    }
    return made;
}

void removeEmptyFolders(const std::vector<std::filesystem::path>& made)
{
    // remove() takes an empty folder only: whatever another writer put inside keeps its folder. An
    // entry put under a made folder's name since is none of this call's.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        std::error_code ignored;
        if (std::filesystem::symlink_status(*folder, ignored).type() != std::filesystem::file_type::directory) continue;
        std::filesystem::remove(*folder, ignored);
    }
}

} // namespace kavro_engine
