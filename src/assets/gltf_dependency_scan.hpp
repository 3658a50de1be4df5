#pragma once

// The external files a glTF model depends on (its buffers and images by relative URI), so that an
// import can copy them along, the asset scan can report the missing ones and a pack can carry them.
// References that would reach outside the manifest's folder are rejected from the dependencies; the
// files the model loader would open are listed apart, those outside the folder included. The GLB
// container reader here is the one the model loader uses too.

#include "document/project_folder.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tinygltf {
class Model;
}

namespace kavro_engine {

struct GltfDependencyScan {
    // Relative to the manifest's folder, lexically normal, each once: buffers first, then images,
    // each group in array order.
    std::vector<std::filesystem::path> dependencies;
    // Every file the model loader would open for the manifest, named as the loader hands the name to
    // the file system: each buffer and image URI that it does not take for embedded data,
    // percent-decoded as it decodes them and cut at a NUL byte as the file system reads the name; not
    // made normal, so that ".." after a link means what it means to the file system. Relative to the
    // manifest's folder or rooted (locateModelFile joins either onto the folder as the loader does);
    // those that leave the folder are listed too. Each name once, buffers first.
    std::vector<std::filesystem::path> loaderFiles;
    // How many of loaderFiles the buffers name; the pictures' follow (a file named by both is a buffer).
    std::size_t loaderBufferCount = 0;
    std::string error; // empty when the manifest was read without complaint
};

// Never throws for a bad manifest: every failure becomes the error text, and what was listed before
// the failure stays listed. A manifest of more JSON values than the model loader takes
// (gltfJsonValueBudget) is not parsed: "Invalid glTF manifest: JSON values exceed the budget of " and
// the budget.
GltfDependencyScan readGltfManifest(const std::filesystem::path& manifestPath, const ProjectFolder& project);

// The same scan of a binary glTF (GLB): its JSON chunk, found as the loader finds it.
GltfDependencyScan readGlbManifest(const std::filesystem::path& glbPath, const ProjectFolder& project);

// A GLB container's header and JSON chunk, found as the model loader finds them.
struct GlbJsonChunk {
    bool opened = false;       // the file was a bounded regular file and could be opened
    std::uint32_t version = 0; // 0 until the header's magic has been read
    std::string json;
    std::string error; // why the container cannot be read; empty when it can
};

// Reads a GLB's header and its JSON chunk: a bounded regular file (the bounded-file refusal, or
// "Cannot open glTF manifest: " + path), at least 20 bytes long (kGlbTooShort), starting with "glTF"
// (kGlbBadMagic), whose declared length and first two chunks lie inside the file ("GLB chunk length
// runs past the end of the file"). `version` is set once the magic is read, also when a later check
// fails, so that a caller can name an older layout before the chunk bounds, which only describe
// version 2.
GlbJsonChunk readGlbJsonChunk(const std::filesystem::path& glbPath, const ProjectFolder& project);

// readGlbJsonChunk's checks over the bytes of a whole GLB file already read: `json` views the JSON
// chunk inside `bytes`, and the errors are readGlbJsonChunk's.
struct GlbJsonView {
    std::uint32_t version = 0; // 0 until the header's magic has been read
    std::string_view json;
    std::string error;
};
GlbJsonView viewGlbJsonChunk(std::string_view bytes);

// The files the loader opened, or looked for, for the pictures of a model it read: the loader files of
// its images that no buffer names, each once, in order, as GltfDependencyScan::loaderFiles lists them
// after the buffers'. Taken from the loaded model, which keeps every buffer's URI and every external
// picture's.
std::vector<std::filesystem::path> gltfLoaderPictureFiles(const tinygltf::Model& model);

// True for the file extensions the model loader reads as binary glTF: exactly ".glb" or ".GLB".
bool isGlbModelPath(const std::filesystem::path& modelPath);

// readGlbManifest for a file the model loader reads as binary (extension ".glb" or ".GLB"),
// readGltfManifest for any other.
GltfDependencyScan readGltfModelManifest(const std::filesystem::path& modelPath, const ProjectFolder& project);

// Lists the file URIs of one "buffers" or "images" value (anything but an array is ignored). `listed`
// holds the texts of the dependencies already in `scan`.
void scanGltfDependencies(const nlohmann::json& value, GltfDependencyScan& scan,
                          std::unordered_set<std::string>& listed);

// Lists the files the loader opens for one "buffers" or "images" value in `scan.loaderFiles`.
// `listed` holds the texts of the loader files already there.
void scanGltfLoaderFiles(const nlohmann::json& value, GltfDependencyScan& scan,
                         std::unordered_set<std::string>& listed);

// The URI as the loader decodes it before it looks for the file: "%" and two more characters become
// the byte of their hexadecimal value (a character that is no hexadecimal digit counts as 0), "+"
// becomes a space.
std::string decodeGltfUri(const std::string& uri);

} // namespace kavro_engine
