// Project paths of the entry routine and the pack builder.

#include "app/project_paths.hpp"

#include "app/app_constants.hpp"
#include "document/document_constants.hpp"
#include "document/project_layout.hpp"
#include "platform/executable_path.hpp"

#include <stdexcept>
#include <system_error>

namespace kavro_engine {

namespace {

constexpr std::string_view kProjectStemSuffix = ".kavro";
constexpr std::string_view kProjectSearchFallback = "\n  fallback: ";
constexpr std::string_view kCannotCreateFolderError = "Cannot create folder ";

} // namespace

std::filesystem::path projectRootOf(const std::filesystem::path& projectFile)
{
    if (projectFile.has_parent_path()) return projectFile.parent_path();
    return std::filesystem::current_path();
}

std::string projectNameFromPath(const std::filesystem::path& projectFile)
{
    std::string name = projectFile.stem().string();
    if (name.size() >= kProjectStemSuffix.size() && name.ends_with(kProjectStemSuffix))
        name.resize(name.size() - kProjectStemSuffix.size());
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

void createProjectFolders(const std::filesystem::path& projectFile)
{
    const std::filesystem::path root = projectRootOf(projectFile);
    for (std::string_view folder : {kProjectAssetsFolder, kProjectBackupsFolder, kProjectCacheFolder}) {
        std::error_code error;
        std::filesystem::create_directories(root / folder, error);
        if (error)
            throw std::runtime_error(std::string(kCannotCreateFolderError) + (root / folder).string() + ": " +
                                     error.message());
    }
}

} // namespace kavro_engine
