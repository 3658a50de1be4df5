// glTF dependency scan: reads a manifest's "buffers" and "images" URIs as files relative to it, both as
// written and as the model loader (tinygltf) reads them.

#include "assets/gltf_dependency_scan.hpp"

#include "assets/assets_constants.hpp"
#include "assets/gltf_json_survey.hpp"
#include "document/bounded_file_read.hpp"
#include "document/project_file_read.hpp"
#include "document/json_depth.hpp"
#include "document/utf8_path.hpp"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <string_view>
#include <system_error>

namespace kavro_engine {
namespace {

// glTF dependency scan.
constexpr std::string_view kGltfBuffersKey = "buffers";
constexpr std::string_view kGltfImagesKey = "images";
constexpr std::string_view kGltfUriKey = "uri";
constexpr std::string_view kGltfDataUriPrefix = "data:";
// The model loader reads these two spellings as binary glTF and every other as JSON.
constexpr std::string_view kGlbExtensionLower = ".glb";
constexpr std::string_view kGlbExtensionUpper = ".GLB";
// A GLB starts with "glTF", its version and its length, then the JSON chunk's length and type; the
// JSON text follows. A second chunk, the binary one, may follow the JSON chunk.
constexpr std::string_view kGlbMagic = "glTF";
constexpr std::size_t kGlbVersionAt = 4;
constexpr std::size_t kGlbLengthAt = 8;
constexpr std::size_t kGlbHeaderBytes = 12;
constexpr std::size_t kGlbChunkHeaderBytes = 8;
constexpr std::string_view kGlbChunkPastEnd = "GLB chunk length runs past the end of the file";

// A reference that, once normal, is rooted, the folder itself or leads up out of it.
bool leavesManifestFolder(const std::filesystem::path& normal)
{
    if (normal.has_root_path()) return true;
    if (normal == ".") return true;
    return !normal.empty() && *normal.begin() == "..";
}

// The string "uri" of an element of "buffers" or "images"; null for any other element.
const std::string* elementUri(const nlohmann::json& element)
{
    if (!element.is_object()) return nullptr;
    const auto uri = element.find(kGltfUriKey);
    if (uri == element.end() || !uri->is_string()) return nullptr;
    return &uri->get_ref<const std::string&>();
}

// The member of a manifest, or an empty array when it has none. A manifest that is no object fails
// with the library's own message.
const nlohmann::json& manifestMember(const nlohmann::json& manifest, std::string_view key)
{
    static const nlohmann::json none = nlohmann::json::array();
    if (!manifest.is_object()) (void)manifest.value(key, none); // throws "cannot use value() with <type>"
    const auto member = manifest.find(key);
    return member == manifest.end() ? none : *member;
}

void scanManifestText(std::string_view text, GltfDependencyScan& scan)
{
    // The tree of a document past the model loader's budget would take many times its text.
    if (const std::uint64_t budget = gltfJsonValueBudget(); countGltfJsonValues(text, budget) > budget) {
        scan.error = std::string(kInvalidGltfManifestPrefix) + std::string(kGltfJsonValueBudgetExceeded) +
                     std::to_string(budget);
        return;
    }
    try {
        const nlohmann::json manifest = parseJsonText(text);
        const nlohmann::json& buffers = manifestMember(manifest, kGltfBuffersKey);
        const nlohmann::json& images = manifestMember(manifest, kGltfImagesKey);
        std::unordered_set<std::string> listed;
        scanGltfDependencies(buffers, scan, listed);
        scanGltfDependencies(images, scan, listed);
        std::unordered_set<std::string> loaderListed;
        scanGltfLoaderFiles(buffers, scan, loaderListed);
        scan.loaderBufferCount = scan.loaderFiles.size();
        scanGltfLoaderFiles(images, scan, loaderListed);
    } catch (const nlohmann::json::exception& error) {
        scan.error = std::string(kInvalidGltfManifestPrefix) + error.what();
    }
}

uint32_t littleEndian32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The byte value of one hexadecimal digit as the loader reads it: 0 for any other character.
unsigned char hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
    return 0;
}

} // namespace

std::string decodeGltfUri(const std::string& uri)
{
    std::string decoded;
    decoded.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '+') {
            decoded += ' ';
        } else if (uri[i] == '%' && uri.size() > i + 2) {
            decoded += static_cast<char>(hexDigitValue(uri[i + 1]) << 4 | hexDigitValue(uri[i + 2]));
            i += 2;
        } else {
            decoded += uri[i];
        }
    }
    return decoded;
}

void scanGltfDependencies(const nlohmann::json& value, GltfDependencyScan& scan,
                          std::unordered_set<std::string>& listed)
{
    if (!value.is_array()) return;
    for (const nlohmann::json& element : value) {
        const std::string* uri = elementUri(element);
        if (!uri || uri->empty() || uri->starts_with(kGltfDataUriPrefix)) continue;

        // The URI names a file as written: no percent-decoding.
        const std::filesystem::path normal = pathFromUtf8(*uri).lexically_normal();
        if (leavesManifestFolder(normal)) {
            scan.error = std::string(kGltfDependencyOutsidePrefix) + *uri;
            continue;
        }
        if (listed.insert(normal.string()).second) scan.dependencies.push_back(normal);
    }
}

namespace {

// Appends the file the loader opens for `uri` to `files`, unless it takes the URI for embedded data
// or `listed` holds the name already.
void listLoaderFile(const std::string& uri, std::vector<std::filesystem::path>& files,
                    std::unordered_set<std::string>& listed)
{
    // Only the loader's own kinds of embedded data are no file: any other "data:" URI names one.
    if (uri.empty() || tinygltf::IsDataURI(uri)) return;
    std::string name = decodeGltfUri(uri);
    // The file system takes the name up to its first NUL byte. What is left of an empty name is
    // the folder itself, which the loader never reads as a file.
    name.resize(std::min(name.size(), name.find('\0')));
    if (name.empty()) return;
    std::filesystem::path file;
    try {
        file = pathFromUtf8(name);
    } catch (const std::system_error&) {
        // Where paths are wide, bytes that are no UTF-8 name no file the loader could open.
        return;
    }
    if (listed.insert(name).second) files.push_back(file);
}

} // namespace

void scanGltfLoaderFiles(const nlohmann::json& value, GltfDependencyScan& scan, std::unordered_set<std::string>& listed)
{
    if (!value.is_array()) return;
    for (const nlohmann::json& element : value) {
        if (const std::string* uri = elementUri(element)) listLoaderFile(*uri, scan.loaderFiles, listed);
    }
}

std::vector<std::filesystem::path> gltfLoaderPictureFiles(const tinygltf::Model& model)
{
    std::vector<std::filesystem::path> buffers;
    std::unordered_set<std::string> listed;
    for (const tinygltf::Buffer& buffer : model.buffers)
        listLoaderFile(buffer.uri, buffers, listed);
    std::vector<std::filesystem::path> pictures;
    for (const tinygltf::Image& image : model.images)
        listLoaderFile(image.uri, pictures, listed);
    return pictures;
}

GltfDependencyScan readGltfManifest(const std::filesystem::path& manifestPath, const ProjectFolder& project)
{
    GltfDependencyScan scan;
    // Scanned under the load budget.
    ProjectFileRead read =
        readProjectFile(manifestPath, project, {kMeshFileMaxBytes}, {kCannotOpenGltfManifestPrefix, {}},
                        [&scan](std::string&& bytes) { scanManifestText(bytes, scan); });
    if (!read.ok()) {
        scan = {};
        scan.error = std::move(read.error);
    }
    return scan;
}

namespace {

// readGlbJsonChunk's reading of the open file.
void readGlbJsonChunkFrom(std::istream& in, GlbJsonChunk& glb);

} // namespace

GlbJsonChunk readGlbJsonChunk(const std::filesystem::path& glbPath, const ProjectFolder& project)
{
    GlbJsonChunk glb;
    ProjectFileRead read =
        readProjectFileStream(glbPath, project, {kMeshFileMaxBytes}, {kCannotOpenGltfManifestPrefix, {}},
                              [&glb](std::istream& in) { readGlbJsonChunkFrom(in, glb); });
    if (!read.ok()) {
        glb.json.clear();
        glb.error = std::move(read.error);
    }
    return glb;
}

namespace {

// What the GLB header tells of the JSON chunk: its length, once the header passed the checks both
// readers make.
struct GlbLayout {
    std::uint32_t version = 0;
    std::uint64_t jsonBytes = 0;
};

// The checks of a GLB of `size` bytes whose header and first chunk header are `header`: the error
// (kGlbTooShort, kGlbBadMagic, kGlbChunkPastEnd), or empty. `chunkLengthAt(offset, length)` reads the
// length of the chunk header at `offset` (false when it cannot).
template <class ChunkLengthAt>
std::string_view checkGlbLayout(const unsigned char* header, std::uint64_t size, GlbLayout& layout,
                                ChunkLengthAt&& chunkLengthAt)
{
    if (size < kGlbHeaderBytes + kGlbChunkHeaderBytes) return kGlbTooShort;
    if (std::string_view(reinterpret_cast<const char*>(header), kGlbMagic.size()) != kGlbMagic) return kGlbBadMagic;
    layout.version = littleEndian32(header + kGlbVersionAt);
    // The loader allocates for the lengths the file declares: each must lie inside the file's real size.
    layout.jsonBytes = littleEndian32(header + kGlbHeaderBytes);
    const std::uint64_t jsonEnd = kGlbHeaderBytes + kGlbChunkHeaderBytes + layout.jsonBytes;
    bool fits = littleEndian32(header + kGlbLengthAt) <= size && jsonEnd <= size;
    if (fits && jsonEnd + kGlbChunkHeaderBytes <= size) {
        std::uint64_t binBytes = 0;
        fits = chunkLengthAt(jsonEnd, binBytes) && jsonEnd + kGlbChunkHeaderBytes + binBytes <= size;
    }
    return fits ? std::string_view() : kGlbChunkPastEnd;
}

void readGlbJsonChunkFrom(std::istream& in, GlbJsonChunk& glb)
{
    glb.opened = true;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.clear();
    in.seekg(0);
    const std::uint64_t size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    unsigned char header[kGlbHeaderBytes + kGlbChunkHeaderBytes] = {};
    if (size >= sizeof(header) && !in.read(reinterpret_cast<char*>(header), sizeof(header))) {
        glb.error = std::string(kGlbTooShort);
        return;
    }
    GlbLayout layout;
    const std::string_view error =
        checkGlbLayout(header, size, layout, [&in](std::uint64_t offset, std::uint64_t& length) {
            unsigned char chunkHeader[kGlbChunkHeaderBytes] = {};
            in.seekg(static_cast<std::streamoff>(offset));
            if (!in.read(reinterpret_cast<char*>(chunkHeader), sizeof(chunkHeader))) return false;
            length = littleEndian32(chunkHeader);
            return true;
        });
    glb.version = layout.version;
    if (!error.empty()) {
        glb.error = std::string(error);
        return;
    }
    in.clear();
    in.seekg(static_cast<std::streamoff>(kGlbHeaderBytes + kGlbChunkHeaderBytes));
    glb.json.resize(static_cast<std::size_t>(layout.jsonBytes));
    // A file that shrank since it was opened fails the read.
    if (layout.jsonBytes > 0 && !in.read(glb.json.data(), static_cast<std::streamsize>(glb.json.size()))) {
        glb.json.clear();
        glb.error = std::string(kGlbChunkPastEnd);
    }
}

} // namespace

GlbJsonView viewGlbJsonChunk(std::string_view bytes)
{
    GlbJsonView glb;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    GlbLayout layout;
    const std::string_view error =
        checkGlbLayout(data, bytes.size(), layout, [data](std::uint64_t offset, std::uint64_t& length) {
            length = littleEndian32(data + offset);
            return true;
        });
    glb.version = layout.version;
    if (!error.empty()) {
        glb.error = std::string(error);
        return glb;
    }
    glb.json = bytes.substr(kGlbHeaderBytes + kGlbChunkHeaderBytes, static_cast<std::size_t>(layout.jsonBytes));
    return glb;
}

GltfDependencyScan readGlbManifest(const std::filesystem::path& glbPath, const ProjectFolder& project)
{
    GltfDependencyScan scan;
    const GlbJsonChunk glb = readGlbJsonChunk(glbPath, project);
    if (!glb.error.empty()) {
        scan.error = glb.opened ? std::string(kInvalidGltfManifestPrefix) + glb.error : glb.error;
        return scan;
    }
    scanManifestText(glb.json, scan);
    return scan;
}

bool isGlbModelPath(const std::filesystem::path& modelPath)
{
    const std::string extension = pathToUtf8(modelPath.extension());
    return extension == kGlbExtensionLower || extension == kGlbExtensionUpper;
}

GltfDependencyScan readGltfModelManifest(const std::filesystem::path& modelPath, const ProjectFolder& project)
{
    return isGlbModelPath(modelPath) ? readGlbManifest(modelPath, project) : readGltfManifest(modelPath, project);
}

} // namespace kavro_engine
