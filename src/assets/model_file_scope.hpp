#pragma once

// Where a file that a model names lies (a glTF's buffer or picture, an OBJ's material library), and
// whether the model's loader may read it: the one rule that the loaders and the pack both ask. A
// model that lies in the project folder reads only files that, once "..", percent-escapes and links
// are resolved, lie inside that folder too; a model outside the project reads its files where they lie.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kavro_engine {

// How a loader turns a name into a file beside the model.
enum class ModelFileNaming {
    // tinygltf: the name, percent-decoded, joined by text onto the model's folder, so that a name
    // starting with "/" stays below the folder.
    Gltf,
    // The OBJ reader: the material library's name joined as a path onto the OBJ's folder; an absolute
    // name replaces the folder.
    Obj,
};

// What the model's files are checked against, worked out once per model.
struct ModelFileScope {
    std::filesystem::path model;
    // True when the model lies in the project folder: its files must lie inside it too.
    bool confined = false;
    // The project folder with its links resolved; empty when not confined.
    std::filesystem::path realProjectFolder;
};

// The scope of `model`'s files. Without a project folder (a model read on its own) or for a model
// outside the project folder (as written), nothing confines them.
ModelFileScope modelFileScope(const std::filesystem::path& model,
                              const std::optional<std::filesystem::path>& projectFolder);

enum class ModelFileAccess {
    Readable,
    // Confined, and the file lies outside the project folder once resolved.
    OutsideProject,
    // Confined, and an OBJ names the file by an absolute path: it would be read there also from an
    // unpacked copy of the project.
    AbsoluteName,
    // Confined, and the file system could not resolve the name (`error` says why).
    Unresolved,
};

struct ModelFileLocation {
    // The name joined onto the model's folder as its loader joins it, lexically normal: where the
    // model names the file, for messages and pack entries.
    std::filesystem::path file;
    // The file the loader opens: the joined name with its links and ".." resolved. The joined name as
    // it stands when nothing confines the model.
    std::filesystem::path realFile;
    ModelFileAccess access = ModelFileAccess::Unresolved;
    std::error_code error;
};

// Where the file that the model names `reference` lies, and whether it may be read. `reference` is
// the name as the loader hands it to the file system (a glTF URI percent-decoded as tinygltf decodes
// it); the file system reads a name up to its first NUL byte, and so does this.
ModelFileLocation locateModelFile(const ModelFileScope& scope, const std::filesystem::path& reference,
                                  ModelFileNaming naming);

// Why the loader may not read a located file (its access as text, or the file system's reason);
// empty when it may.
std::string modelFileRefusal(const ModelFileLocation& location);

// Why the loader does not read a located file: modelFileRefusal's reason, else "missing" or "not a
// regular file" from the status of the file it would open; empty when it reads it.
std::string modelFileUnreadReason(const ModelFileLocation& location);

// "<file> (<reason>, named by <model>)": a file a model names that its loader does not read, as the
// pack and the Log name it. The file named is the one refused: where the name leads once links are
// resolved, when the rule got that far.
std::string modelFileProblemText(const ModelFileLocation& location, std::string_view reason,
                                 const std::filesystem::path& model);

// The pictures of a glTF or GLB model that its loader does not read, each as modelFileProblemText
// names it, from the picture files the loader named for it (gltfLoaderPictureFiles of the model it
// read). The model is drawn without them, so nothing else tells.
std::vector<std::string> unreadGltfPictures(const std::filesystem::path& model,
                                            const std::optional<std::filesystem::path>& projectFolder,
                                            const std::vector<std::filesystem::path>& pictureFiles);

// The name of `model` to hand tinygltf so that it takes the folder that modelFileBesideModel joins
// onto: a name without a folder gets "./", and a model at the root a second "/", so that its folder
// is "/" and not nothing.
std::string gltfLoaderModelName(const std::filesystem::path& model);

// The text tinygltf puts before every name it joins onto the folder of the model it was handed as
// gltfLoaderModelName: the folder and one "/".
std::string gltfLoaderFolderPrefix(const std::filesystem::path& model);

// The name joined onto the model's folder as the loader joins it, lexically normal. No file-system
// access.
std::filesystem::path modelFileBesideModel(const std::filesystem::path& model, const std::filesystem::path& reference,
                                           ModelFileNaming naming);

} // namespace kavro_engine
