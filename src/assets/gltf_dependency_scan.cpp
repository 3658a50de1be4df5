// glTF dependency scan: reads a manifest's "buffers" and "images" URIs as files relative to it, both as
// written and as the model loader (tinygltf) reads them.

#include "assets/gltf_dependency_scan.hpp"

#include "assets/assets_constants.hpp"
#include "assets/gltf_json_survey.hpp"
#include "document/bounded_file_read.hpp"
#include "document/project_file_read.hpp"
#include "document/json_depth.hpp"
#include "document/load_budget.hpp"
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
// The JSON library's error number for value() asked of a value that is no object.
constexpr int kJsonValueOfNonObjectErrorId = 306;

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

// The URIs of the manifest's "buffers" and "images" arrays, read with the JSON library's event
// parser as its tree would hold them (a repeated key keeps its last value), without building the
// tree: the string "uri" of each element that has one, in array order. Depth 1 is inside the root
// object, 2 inside one of its members, 3 inside an element of the array.
class GltfUriReader {
public:
    bool null() { return scalar("null"); }
    bool boolean(bool) { return scalar("boolean"); }
    bool number_integer(nlohmann::json::number_integer_t) { return scalar("number"); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return scalar("number"); }
    bool number_float(nlohmann::json::number_float_t, const nlohmann::json::string_t&) { return scalar("number"); }
    bool binary(nlohmann::json::binary_t&) { return scalar("binary"); }

    bool string(nlohmann::json::string_t& value)
    {
        if (depth_ == 3 && elementOpen_ && inUri_) {
            uri_ = std::move(value);
            hasUri_ = true;
            return true;
        }
        return scalar("string");
    }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(nlohmann::json::string_t& name)
    {
        if (depth_ == 1) {
            member_ = name == kGltfBuffersKey ? &buffers_ : name == kGltfImagesKey ? &images_ : nullptr;
        } else if (depth_ == 3 && elementOpen_) {
            inUri_ = name == kGltfUriKey;
        }
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

    // The root's type as the library names it, when it is no object.
    const char* rootType() const { return rootType_; }
    const std::vector<std::string>& buffers() const { return buffers_; }
    const std::vector<std::string>& images() const { return images_; }

private:
    bool scalar(const char* type)
    {
        if (depth_ == 0) rootType_ = type;
        if (depth_ == 1) memberValue(false);
        // A repeated "uri" whose last value is no string names no file.
        if (depth_ == 3 && elementOpen_ && inUri_) hasUri_ = false;
        return true;
    }

    // The value of a root member begins: a later "buffers" or "images" replaces an earlier one.
    void memberValue(bool array)
    {
        collecting_ = nullptr;
        if (!member_) return;
        member_->clear();
        if (array) collecting_ = member_;
    }

    bool open(bool object)
    {
        if (depth_ == 0) rootType_ = object ? nullptr : "array";
        if (depth_ == 1) memberValue(!object);
        if (depth_ == 2 && collecting_ && object) {
            elementOpen_ = true;
            hasUri_ = false;
            inUri_ = false;
        }
        if (depth_ == 3 && elementOpen_ && inUri_) hasUri_ = false;
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (depth_ == 2 && elementOpen_) {
            elementOpen_ = false;
            if (hasUri_) collecting_->push_back(std::move(uri_));
        }
        if (depth_ == 1) collecting_ = nullptr;
        return true;
    }

    std::size_t depth_ = 0;
    const char* rootType_ = nullptr;
    std::vector<std::string>* member_ = nullptr;
    std::vector<std::string>* collecting_ = nullptr;
    bool elementOpen_ = false;
    bool inUri_ = false;
    bool hasUri_ = false;
    std::string uri_;
    std::vector<std::string> buffers_;
    std::vector<std::string> images_;
};

void addDependencyUri(const std::string& uri, GltfDependencyScan& scan, std::unordered_set<std::string>& listed);
void listLoaderFile(const std::string& uri, std::vector<std::filesystem::path>& files,
                    std::unordered_set<std::string>& listed);

void scanManifestText(std::string_view text, GltfDependencyScan& scan)
{
    // A document past the model loader's budget is refused as the loader refuses it.
    if (const std::uint64_t budget = gltfJsonValueBudget(); countGltfJsonValues(text, budget) > budget) {
        scan.error = std::string(kInvalidGltfManifestPrefix) + std::string(kGltfJsonValueBudgetExceeded) +
                     std::to_string(budget);
        return;
    }
    try {
        requireJsonNestingDepth(text);
        GltfUriReader reader;
        {
            // The reader keeps strings and lists of them, nothing whose release allocates: the load
            // budget may refuse inside the parse.
            const LoadBudgetRefusalSection refusable;
            nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, false);
        }
        // A manifest that is no object fails as the library's value() fails on one.
        if (const char* type = reader.rootType())
            throw nlohmann::json::type_error::create(kJsonValueOfNonObjectErrorId,
                                                     std::string("cannot use value() with ") + type, nullptr);
        std::unordered_set<std::string> listed;
        for (const std::string& uri : reader.buffers())
            addDependencyUri(uri, scan, listed);
        for (const std::string& uri : reader.images())
            addDependencyUri(uri, scan, listed);
        std::unordered_set<std::string> loaderListed;
        for (const std::string& uri : reader.buffers())
            listLoaderFile(uri, scan.loaderFiles, loaderListed);
        scan.loaderBufferCount = scan.loaderFiles.size();
        for (const std::string& uri : reader.images())
            listLoaderFile(uri, scan.loaderFiles, loaderListed);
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
        if (const std::string* uri = elementUri(element)) addDependencyUri(*uri, scan, listed);
    }
}

namespace {

void addDependencyUri(const std::string& uri, GltfDependencyScan& scan, std::unordered_set<std::string>& listed)
{
    if (uri.empty() || uri.starts_with(kGltfDataUriPrefix)) return;
    // The URI names a file as written: no percent-decoding.
    const std::filesystem::path normal = pathFromUtf8(uri).lexically_normal();
    if (leavesManifestFolder(normal)) {
        scan.error = std::string(kGltfDependencyOutsidePrefix) + uri;
        return;
    }
    if (listed.insert(normal.string()).second) scan.dependencies.push_back(normal);
}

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
    // The chunk is read and scanned under the one load budget of the read.
    ProjectFileRead read = readProjectFileStream(
        glbPath, project, {kMeshFileMaxBytes}, {kCannotOpenGltfManifestPrefix, {}}, [&scan](std::istream& in) {
            GlbJsonChunk glb;
            readGlbJsonChunkFrom(in, glb);
            if (glb.error.empty())
                scanManifestText(glb.json, scan);
            else
                scan.error = std::string(kInvalidGltfManifestPrefix) + glb.error;
        });
    if (!read.ok()) {
        scan = {};
        scan.error = std::move(read.error);
    }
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
