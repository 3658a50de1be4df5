// The one rule for the files a model reads beside itself: how each loader joins a name onto the
// model's folder, and whether the file, resolved, stays inside the project.

#include "assets/model_file_scope.hpp"

#include "assets/assets_constants.hpp"

#include "document/path_inside_folder.hpp"
#include "document/utf8_path.hpp"

#include <algorithm>
#include <string_view>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// The separators tinygltf cuts a model's name at to find its folder: "\" too, on every system.
constexpr std::string_view kGltfFolderSeparators = "/\\";

// Why a model's file is not read.
constexpr std::string_view kModelFileOutsideProject = "outside the project folder";
// An absolute name reaches the file where it lies on this machine, also from an unpacked copy.
constexpr std::string_view kModelFileAbsoluteName = "an absolute path, not read from the pack";

// The name as the file system reads it: up to its first NUL byte.
fs::path nameUpToNul(const fs::path& reference)
{
    std::string text = pathToUtf8(reference);
    text.resize(std::min(text.size(), text.find('\0')));
    return pathFromUtf8(text);
}

// The name joined onto the model's folder as the loader joins it, as the loader hands it to the file
// system: not made normal, so that ".." after a link is resolved where the link leads.
fs::path joinedName(const fs::path& model, const fs::path& name, ModelFileNaming naming)
{
    if (naming == ModelFileNaming::Gltf) return pathFromUtf8(gltfLoaderFolderPrefix(model) + pathToUtf8(name));
    return model.parent_path() / name;
}

} // namespace

std::string gltfLoaderModelName(const fs::path& model)
{
    const std::string name = pathToUtf8(model);
    const std::size_t separator = name.find_last_of(kGltfFolderSeparators);
    if (separator == std::string::npos) return "./" + name;
    if (separator == 0) return "/" + name;
    return name;
}

std::string gltfLoaderFolderPrefix(const fs::path& model)
{
    // tinygltf's folder is the text before the last separator; it joins a name onto it with "/",
    // unless the folder already ends with one.
    const std::string name = gltfLoaderModelName(model);
    const std::string folder = name.substr(0, name.find_last_of(kGltfFolderSeparators));
    return folder.ends_with('/') ? folder : folder + "/";
}

fs::path modelFileBesideModel(const fs::path& model, const fs::path& reference, ModelFileNaming naming)
{
    return joinedName(model, nameUpToNul(reference), naming).lexically_normal();
}

ModelFileScope modelFileScope(const fs::path& model, const std::optional<fs::path>& projectFolder)
{
    ModelFileScope scope;
    scope.model = model;
    // As written: a model placed in the project through a link to elsewhere is confined too.
    if (!projectFolder || !isPathInsideFolder(model, *projectFolder)) return scope;
    scope.confined = true;
    std::error_code error;
    const fs::path folder = projectFolder->empty() ? fs::current_path(error) : fs::absolute(*projectFolder, error);
    if (!error) scope.realProjectFolder = fs::weakly_canonical(folder, error);
    if (error) scope.realProjectFolder.clear();
    return scope;
}

ModelFileLocation locateModelFile(const ModelFileScope& scope, const fs::path& reference, ModelFileNaming naming)
{
    ModelFileLocation location;
    try {
        const fs::path name = nameUpToNul(reference);
        const fs::path joined = joinedName(scope.model, name, naming);
        location.file = joined.lexically_normal();
        if (!scope.confined) {
            location.realFile = joined;
            location.access = ModelFileAccess::Readable;
            return location;
        }
        if (scope.realProjectFolder.empty()) {
            location.error = std::make_error_code(std::errc::no_such_file_or_directory);
            return location;
        }
        const fs::path absolute = fs::absolute(joined, location.error);
        if (!location.error) location.realFile = fs::weakly_canonical(absolute, location.error);
        if (location.error) {
            location.realFile.clear();
            return location;
        }
        if (!isPathInsideFolder(location.realFile, scope.realProjectFolder))
            location.access = ModelFileAccess::OutsideProject;
        else if (naming == ModelFileNaming::Obj && name.has_root_path())
            location.access = ModelFileAccess::AbsoluteName;
        else
            location.access = ModelFileAccess::Readable;
    } catch (const std::system_error& error) {
        // Where paths are wide, bytes that are no UTF-8 name no file the loader could open.
        location = ModelFileLocation{};
        location.error = error.code();
    }
    return location;
}

std::string modelFileRefusal(const ModelFileLocation& location)
{
    switch (location.access) {
    case ModelFileAccess::Readable: return {};
    case ModelFileAccess::OutsideProject: return std::string(kModelFileOutsideProject);
    case ModelFileAccess::AbsoluteName: return std::string(kModelFileAbsoluteName);
    case ModelFileAccess::Unresolved: break;
    }
    return location.error.message();
}

std::string modelFileUnreadReason(const ModelFileLocation& location)
{
    if (std::string refusal = modelFileRefusal(location); !refusal.empty()) return refusal;
    std::error_code error;
    const fs::file_status status = fs::status(location.realFile, error);
    if (status.type() == fs::file_type::not_found) return std::string(kModelFileMissingReason);
    if (error) return error.message();
    if (status.type() != fs::file_type::regular) return std::string(kModelFileNotRegularReason);
    return {};
}

std::string modelFileProblemText(const ModelFileLocation& location, std::string_view reason, const fs::path& model)
{
    const fs::path& file = location.realFile.empty() ? location.file : location.realFile;
    // Native separators, as the pack's other messages name files.
    return utf8TextOfNative(file.native()) + " (" + std::string(reason) + std::string(kModelFileNamedBy) +
           utf8TextOfNative(model.native()) + ")";
}

std::vector<std::string> unreadGltfPictures(const fs::path& model, const std::optional<fs::path>& projectFolder,
                                            const std::vector<fs::path>& pictureFiles)
{
    std::vector<std::string> unread;
    if (pictureFiles.empty()) return unread;
    const ModelFileScope scope = modelFileScope(model, projectFolder);
    for (const fs::path& picture : pictureFiles) {
        const ModelFileLocation location = locateModelFile(scope, picture, ModelFileNaming::Gltf);
        if (const std::string reason = modelFileUnreadReason(location); !reason.empty())
            unread.push_back(modelFileProblemText(location, reason, model));
    }
    return unread;
}

} // namespace kavro_engine
