// Project paths of the entry routine and the pack builder.

#include "app/project_paths.hpp"

#include "app/app_constants.hpp"
#include "document/document_constants.hpp"
#include "document/project_layout.hpp"
#include "document/text_utils.hpp"
#include "platform/executable_path.hpp"

#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace kavro_engine {

namespace {

constexpr std::string_view kProjectStemSuffix = ".kavro";
constexpr std::string_view kProjectSearchFallback = "\n  fallback: ";
constexpr std::string_view kCannotCreateFolderError = "Cannot create folder ";

// A native name as UTF-8: POSIX names are bytes that need not be UTF-8, Windows names UTF-16 units
// that may hold unpaired surrogates; both become U+FFFD.
template <typename NativeName> std::string utf8TextOfNative(const NativeName& native)
{
    using Unit = typename NativeName::value_type;
    if constexpr (sizeof(Unit) == 1) {
        return replaceInvalidUtf8(std::string_view(native.data(), native.size()));
    } else {
        constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
        NativeName paired = native;
        for (std::size_t i = 0; i < paired.size(); ++i) {
            const auto unit = static_cast<std::uint32_t>(paired[i]);
            if (unit < 0xD800 || unit > 0xDFFF) continue;
            const bool high = unit <= 0xDBFF;
            const auto next = i + 1 < paired.size() ? static_cast<std::uint32_t>(paired[i + 1]) : 0u;
            if (high && next >= 0xDC00 && next <= 0xDFFF) {
                ++i;
                continue;
            }
            paired[i] = static_cast<Unit>(kReplacementCharacter);
        }
        const std::u8string text = std::filesystem::path(paired).u8string();
        return std::string(text.begin(), text.end());
    }
}

// Makes `folder` and its missing parents, one level at a time, adding each folder this call made to
// `made`, parents first; a folder that stood already is not added.
void makeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made, std::error_code& error)
{
    std::vector<std::filesystem::path> missing; // nearest first
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code statusError;
        if (std::filesystem::status(at, statusError).type() != std::filesystem::file_type::not_found) break;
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
        throw std::runtime_error(std::string(kCannotCreateFolderError) + (root / folder).string() + ": " +
                                 error.message());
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
