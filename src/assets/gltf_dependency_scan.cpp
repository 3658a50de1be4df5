// glTF dependency scan: reads a manifest's "buffers" and "images" URIs as files relative to it.

#include "assets/gltf_dependency_scan.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"

#include "assets/assets_constants.hpp"
#include "document/utf8_path.hpp"
#include "document/json_depth.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

namespace kavro_engine {
namespace {

// glTF dependency scan.
constexpr std::string_view kGltfBuffersKey = "buffers";
constexpr std::string_view kGltfImagesKey = "images";
constexpr std::string_view kGltfUriKey = "uri";
constexpr std::string_view kGltfDataUriPrefix = "data:";

// A reference that, once normal, is rooted, the folder itself or leads up out of it.
bool leavesManifestFolder(const std::filesystem::path& normal)
{
    if (normal.has_root_path()) return true;
    if (normal == ".") return true;
    return !normal.empty() && *normal.begin() == "..";
}

} // namespace

void scanGltfDependencies(const nlohmann::json& value, GltfDependencyScan& scan,
                          std::unordered_set<std::string>& listed)
{
    if (!value.is_array()) return;
    for (const nlohmann::json& element : value) {
        if (!element.is_object()) continue;
        const auto uriMember = element.find(kGltfUriKey);
        if (uriMember == element.end() || !uriMember->is_string()) continue;
        const std::string& uri = uriMember->get_ref<const std::string&>();
        if (uri.empty() || uri.starts_with(kGltfDataUriPrefix)) continue;

        // The URI names a file as written: no percent-decoding.
        const std::filesystem::path normal = pathFromUtf8(uri).lexically_normal();
        if (leavesManifestFolder(normal)) {
            scan.error = std::string(kGltfDependencyOutsidePrefix) + uri;
            continue;
        }
        if (listed.insert(normal.string()).second) scan.dependencies.push_back(normal);
    }
}

GltfDependencyScan readGltfManifest(const std::filesystem::path& manifestPath)
{
    GltfDependencyScan scan;
    const BoundedFileRead read = readBoundedFile(manifestPath, kMeshFileMaxBytes);
    if (read.status != FileReadStatus::Ok) {
        scan.error =
            read.error.empty() ? std::string(kCannotOpenGltfManifestPrefix) + manifestPath.string() : read.error;
        return scan;
    }
    try {
        const nlohmann::json manifest = parseJsonText(read.bytes);
        std::unordered_set<std::string> listed;
        const nlohmann::json none = nlohmann::json::array();
        scanGltfDependencies(manifest.value(kGltfBuffersKey, none), scan, listed);
        scanGltfDependencies(manifest.value(kGltfImagesKey, none), scan, listed);
    } catch (const nlohmann::json::exception& error) {
        scan.error = std::string(kInvalidGltfManifestPrefix) + error.what();
    }
    return scan;
}

} // namespace kavro_engine
