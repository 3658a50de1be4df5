// glTF conversion: textures, node matrices, primitives, materials, and the file-system scope of the
// glTF loader.

#include "assets/gltf_conversion.hpp"

#include "assets/assets_constants.hpp"
#include "assets/image_decode.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/project_file_read.hpp"
#include "document/utf8_path.hpp"
#include "mesh/mesh_constants.hpp"
#include "mesh/mesh_edges.hpp"
#include "platform/existing_file.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

namespace kavro_engine {
namespace {

// glTF conversion.
constexpr std::string_view kGltfImageNamePrefix = "gltf-image-";
constexpr std::string_view kGltfMaterialIdPrefix = "gltf-material-";
constexpr std::string_view kGltfImageDecodeFailed = "stb_image could not decode glTF texture";
constexpr std::string_view kGltfFilesTooLargePrefix = "the files of the model together exceed the bound of ";
// A base colour whose red, green and blue are all at most this counts as black (emissive fallback).
constexpr float kGltfBlackBaseColorLimit = 0.0001f;
constexpr std::string_view kGltfIndexBudgetExceeded = "indices exceed the budget of ";
// The indices any model may read, however small its buffers: six for each vertex of the mesh budget
// (about two triangles a vertex), so a small model's meshes may be instanced up to that budget.
constexpr std::size_t kGltfIndexAllowance = 6 * kMeshVertexBudget;
// The node instances any model may reach, however few nodes it has (a node under several parents
// counts once per path); a model with more nodes may reach each of them.
constexpr std::size_t kGltfInstanceAllowance = 65536;

constexpr std::size_t kPositionBytes = 3 * sizeof(float);
constexpr std::size_t kVec2Bytes = 2 * sizeof(float);

// Whether an element of `elementBytes` at start + index * stride ends within `bufferBytes`, with no
// overflow on the way.
bool elementFits(std::size_t start, std::size_t stride, std::size_t index, std::size_t elementBytes,
                 std::size_t bufferBytes)
{
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (index != 0 && stride > (kMax - start) / index) return false;
    const std::size_t position = start + index * stride;
    return position <= bufferBytes && elementBytes <= bufferBytes - position;
}

bool sumFits(std::size_t a, std::size_t b, std::size_t& sum)
{
    if (a > std::numeric_limits<std::size_t>::max() - b) return false;
    sum = a + b;
    return true;
}

template <typename T> bool validIndex(int index, const std::vector<T>& items)
{
    return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

std::size_t indexComponentBytes(int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return 4;
    default: return 0;
    }
}

// Accessor, view and buffer of an accessor index, when all three indices are valid.
struct AccessorData {
    const tinygltf::Accessor* accessor = nullptr;
    const tinygltf::BufferView* view = nullptr;
    const tinygltf::Buffer* buffer = nullptr;
};

bool resolveAccessor(const tinygltf::Model& model, int accessorIndex, AccessorData& out)
{
    if (!validIndex(accessorIndex, model.accessors)) return false;
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(accessorIndex)];
    if (!validIndex(accessor.bufferView, model.bufferViews)) return false;
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (!validIndex(view.buffer, model.buffers)) return false;
    out = AccessorData{&accessor, &view, &model.buffers[static_cast<std::size_t>(view.buffer)]};
    return true;
}

int findAttribute(const tinygltf::Primitive& primitive, const char* name)
{
    const auto found = primitive.attributes.find(name);
    return found == primitive.attributes.end() ? -1 : found->second;
}

// Room for `extra` more elements. Over many small primitives the list still grows geometrically: a
// reserve of exactly the new size each time would copy the whole list on every primitive.
template <typename T> void reserveMore(std::vector<T>& list, std::size_t extra)
{
    const std::size_t wanted = list.size() + extra;
    if (wanted > list.capacity()) list.reserve(std::max(wanted, list.capacity() * 2));
}

// A primitive's positions as they lie in its buffer: element i is three floats at data + i * stride.
// A count of 0 means the POSITION accessor is missing or unusable, and the primitive adds nothing.
struct PositionList {
    const unsigned char* data = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
};

PositionList resolvePositions(const tinygltf::Model& model, const tinygltf::Primitive& primitive)
{
    AccessorData data;
    if (!resolveAccessor(model, findAttribute(primitive, "POSITION"), data)) return {};
    const tinygltf::Accessor& accessor = *data.accessor;
    if (accessor.type != TINYGLTF_TYPE_VEC3 || accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return {};
    if (accessor.count == 0) return {};
    const std::size_t stride = data.view->byteStride != 0 ? data.view->byteStride : kPositionBytes;
    std::size_t offset = 0;
    if (!sumFits(accessor.byteOffset, data.view->byteOffset, offset)) return {};
    const std::vector<unsigned char>& bytes = data.buffer->data;
    if (!elementFits(offset, stride, accessor.count - 1, kPositionBytes, bytes.size())) return {};
    return PositionList{bytes.data() + offset, stride, accessor.count};
}

// Appends the world-space positions to `out`; false (nothing added) when the accessor is unusable.
bool appendPositions(const tinygltf::Model& model, const tinygltf::Primitive& primitive, const Mat4& world,
                     std::vector<Vec3>& out)
{
    const PositionList positions = resolvePositions(model, primitive);
    if (positions.count == 0) return false;
    reserveMore(out, positions.count);
    for (std::size_t i = 0; i < positions.count; ++i) {
        float xyz[3];
        std::memcpy(xyz, positions.data + i * positions.stride, kPositionBytes);
        out.push_back(transformPoint(world, Vec3{xyz[0], xyz[1], xyz[2]}));
    }
    return true;
}

std::vector<Vec2> readTexcoords(const tinygltf::Model& model, const tinygltf::Primitive& primitive)
{
    AccessorData data;
    if (!resolveAccessor(model, findAttribute(primitive, "TEXCOORD_0"), data)) return {};
    const std::size_t count = data.accessor->count;
    Vec2 probe;
    // The last element ends furthest into the buffer: when it reads, so does every earlier one.
    if (count == 0 || !readGltfVec2(*data.accessor, *data.view, *data.buffer, count - 1, probe)) return {};
    std::vector<Vec2> uvs(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!readGltfVec2(*data.accessor, *data.view, *data.buffer, i, uvs[i])) return {};
    }
    return uvs;
}

// A primitive's index list read in place from its buffer: element k is `componentBytes` little-endian
// bytes at data + k * stride. Without an index accessor the list is 0, 1, 2, ... (componentBytes 0).
struct IndexList {
    const unsigned char* data = nullptr;
    std::size_t stride = 0;
    std::size_t componentBytes = 0;
    std::size_t count = 0;
};

// The index list of an accessor; false when it is unusable. Checking that the last element fits checks
// every earlier one, so the elements are read afterwards without further checks.
bool resolveIndices(const tinygltf::Model& model, int accessorIndex, IndexList& out)
{
    AccessorData data;
    if (!resolveAccessor(model, accessorIndex, data)) return false;
    const std::size_t count = data.accessor->count;
    uint32_t probe = 0;
    if (count > 0 && !readGltfIndex(*data.accessor, *data.view, *data.buffer, count - 1, probe)) return false;
    // An empty list of any component type reads nothing; a size of 0 then means no elements at all.
    const std::size_t size = indexComponentBytes(data.accessor->componentType);
    out.componentBytes = size;
    out.stride = data.view->byteStride != 0 ? data.view->byteStride : size;
    out.count = count;
    // With no elements nothing is read; the offsets need not even lie inside the buffer.
    out.data = count > 0 ? data.buffer->data.data() + data.accessor->byteOffset + data.view->byteOffset : nullptr;
    return true;
}

// Element access over an IndexList of one component size, so the size is decided once per primitive.
template <std::size_t Bytes> struct IndexReader {
    const IndexList& list;
    std::size_t size() const { return list.count; }
    uint32_t operator[](std::size_t k) const
    {
        if constexpr (Bytes == 0) {
            return static_cast<uint32_t>(k);
        } else {
            const unsigned char* at = list.data + k * list.stride;
            uint32_t value = 0;
            for (std::size_t b = 0; b < Bytes; ++b)
                value |= static_cast<uint32_t>(at[b]) << (8 * b);
            return value;
        }
    }
};

int findOrAddMaterial(const tinygltf::Model& model, int materialIndex, PreviewMesh& mesh)
{
    if (!validIndex(materialIndex, model.materials)) return -1;
    const std::string id = std::string(kGltfMaterialIdPrefix) + std::to_string(materialIndex);
    for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
        if (mesh.materials[i].id == id) return static_cast<int>(i);
    }
    const tinygltf::Material& source = model.materials[static_cast<std::size_t>(materialIndex)];
    PreviewMaterial material;
    material.id = id;
    const std::vector<double>& factor = source.pbrMetallicRoughness.baseColorFactor;
    if (factor.size() == 4) {
        material.baseColor = Color4{static_cast<float>(factor[0]), static_cast<float>(factor[1]),
                                    static_cast<float>(factor[2]), static_cast<float>(factor[3])};
    }
    const int textureIndex = source.pbrMetallicRoughness.baseColorTexture.index;
    if (validIndex(textureIndex, model.textures)) {
        const int image = model.textures[static_cast<std::size_t>(textureIndex)].source;
        if (validIndex(image, mesh.textures) && !mesh.textures[static_cast<std::size_t>(image)].pixels.empty()) {
            material.textureIndex = image;
        }
    }
    const bool black = material.baseColor.r <= kGltfBlackBaseColorLimit &&
                       material.baseColor.g <= kGltfBlackBaseColorLimit &&
                       material.baseColor.b <= kGltfBlackBaseColorLimit;
    if (material.textureIndex == -1 && black && source.emissiveFactor.size() >= 3) {
        material.baseColor.r = static_cast<float>(source.emissiveFactor[0]);
        material.baseColor.g = static_cast<float>(source.emissiveFactor[1]);
        material.baseColor.b = static_cast<float>(source.emissiveFactor[2]);
    }
    material.name = source.name.empty() ? id : source.name;
    material.doubleSided = source.doubleSided;
    material.filled = true;
    mesh.materials.push_back(std::move(material));
    return static_cast<int>(mesh.materials.size() - 1);
}

// Charges one primitive's vertices and index reads to the load's budget before it is converted;
// false, with the budget's `exceeded` set, when that would pass a limit.
bool chargePrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, std::size_t vertexCount,
                     GltfWalkBudget& budget)
{
    const std::size_t vertices = resolvePositions(model, primitive).count;
    if (vertices == 0) return true; // adds nothing and reads no indices
    if (vertexCount > budget.vertexLimit || vertices > budget.vertexLimit - vertexCount) {
        budget.exceeded = std::string(kVertexBudgetExceeded) + std::to_string(budget.vertexLimit);
        return false;
    }
    IndexList indices;
    if (!validIndex(primitive.indices, model.accessors) || !resolveIndices(model, primitive.indices, indices))
        return true;
    if (indices.count > budget.indexLimit - budget.indicesRead) {
        budget.exceeded = std::string(kGltfIndexBudgetExceeded) + std::to_string(budget.indexLimit);
        return false;
    }
    budget.indicesRead += indices.count;
    return true;
}

float upperDeterminant(const Mat4& matrix)
{
    const auto& m = matrix.m;
    // Element (row r, column c) is m[4c + r].
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// What a primitive of `indexCount` indices over `vertexCount` vertices in that mode adds: triangles
// at most, and about as many edges as it will have (reserving short would double the list at the end).
struct PrimitiveCounts {
    std::size_t triangles = 0;
    std::size_t edges = 0;
};

PrimitiveCounts expectedPrimitiveCounts(int mode, std::size_t indexCount, std::size_t vertexCount)
{
    std::size_t triangles = 0;
    switch (mode) {
    case TINYGLTF_MODE_LINE: return {0, indexCount / 2};
    case TINYGLTF_MODE_LINE_LOOP:
    case TINYGLTF_MODE_LINE_STRIP: return {0, indexCount};
    case -1:
    case TINYGLTF_MODE_TRIANGLES: triangles = indexCount / 3; break;
    case TINYGLTF_MODE_TRIANGLE_STRIP:
    case TINYGLTF_MODE_TRIANGLE_FAN: triangles = indexCount >= 3 ? indexCount - 2 : 0; break;
    default: return {};
    }
    return {triangles, expectedTriangleMeshEdges(triangles * 3, triangles, vertexCount)};
}

// Adds the edges and triangles of one primitive, with indices relative to its first vertex. Its edges
// lie past every vertex before it, so only its own edges can repeat: the edge builder is its own.
class PrimitiveBuilder {
public:
    PrimitiveBuilder(PreviewMesh& mesh, uint32_t base, std::size_t vertexCount, int material, bool flip,
                     std::vector<Vec2> uvs, const PrimitiveCounts& expected)
        : mesh_(mesh), base_(base), vertexCount_(vertexCount), material_(material), flip_(flip), uvs_(std::move(uvs)),
          hasUvs_(uvs_.size() == vertexCount), edges_(mesh.edges, base, vertexCount, expected.edges)
    {
        reserveMore(mesh_.edges, expected.edges);
        reserveMore(mesh_.triangles, expected.triangles);
        reserveMore(mesh_.triangleMaterials, expected.triangles);
        reserveMore(mesh_.triangleUvs, expected.triangles);
    }

    void addEdge(uint32_t a, uint32_t b)
    {
        if (a >= vertexCount_ || b >= vertexCount_) return;
        edges_.append(a, b);
    }

    void addTriangle(uint32_t a, uint32_t b, uint32_t c)
    {
        if (a >= vertexCount_ || b >= vertexCount_ || c >= vertexCount_) return;
        const uint32_t second = flip_ ? c : b;
        const uint32_t third = flip_ ? b : c;
        mesh_.triangles.push_back(MeshTriangle{base_ + a, base_ + second, base_ + third});
        mesh_.triangleMaterials.push_back(material_);
        if (hasUvs_) {
            mesh_.triangleUvs.push_back(TriangleUvs{uvs_[a], uvs_[second], uvs_[third]});
        } else {
            mesh_.triangleUvs.push_back(TriangleUvs{});
        }
        edges_.append(a, b);
        edges_.append(b, c);
        edges_.append(c, a);
    }

private:
    PreviewMesh& mesh_;
    uint32_t base_;
    std::size_t vertexCount_;
    int material_;
    bool flip_;
    std::vector<Vec2> uvs_;
    bool hasUvs_;
    EdgeListBuilder edges_;
};

template <typename Indices> void addByMode(PrimitiveBuilder& builder, int mode, const Indices& i)
{
    const std::size_t n = i.size();
    switch (mode) {
    case TINYGLTF_MODE_LINE:
        for (std::size_t k = 1; k < n; k += 2)
            builder.addEdge(i[k - 1], i[k]);
        break;
    case TINYGLTF_MODE_LINE_LOOP: forEachRingSide(i, [&](uint32_t a, uint32_t b) { builder.addEdge(a, b); }); break;
    case TINYGLTF_MODE_LINE_STRIP:
        for (std::size_t k = 1; k < n; ++k)
            builder.addEdge(i[k - 1], i[k]);
        break;
    case -1:
    case TINYGLTF_MODE_TRIANGLES:
        for (std::size_t k = 2; k < n; k += 3)
            builder.addTriangle(i[k - 2], i[k - 1], i[k]);
        break;
    case TINYGLTF_MODE_TRIANGLE_STRIP:
        for (std::size_t k = 2; k < n; ++k) {
            if (k % 2 == 0)
                builder.addTriangle(i[k - 2], i[k - 1], i[k]);
            else
                builder.addTriangle(i[k - 1], i[k - 2], i[k]);
        }
        break;
    case TINYGLTF_MODE_TRIANGLE_FAN:
        forEachFanTriangle(i, [&](uint32_t a, uint32_t b, uint32_t c) { builder.addTriangle(a, b, c); });
        break;
    default: // points and unknown modes draw nothing
        break;
    }
}

// The file the loader names `path`, located by the model-file rule; none when the loader names it
// other than below the model's folder (its fallback to the working folder) or as the model itself,
// which is read where it lies like any source.
std::optional<ModelFileLocation> locateLoaderFile(const std::string& path, const GltfFileScope& scope)
{
    if (path == scope.modelName) {
        ModelFileLocation model;
        model.file = scope.files.model;
        model.realFile = scope.files.model;
        model.access = ModelFileAccess::Readable;
        return model;
    }
    if (path.size() <= scope.folderPrefix.size() || !path.starts_with(scope.folderPrefix)) return std::nullopt;
    try {
        return locateModelFile(scope.files, pathFromUtf8(std::string_view(path).substr(scope.folderPrefix.size())),
                               ModelFileNaming::Gltf);
    } catch (const std::system_error&) {
        // Where paths are wide, bytes that are no UTF-8 name no file the loader could open.
        return std::nullopt;
    }
}

// A file that exists is reported as one even when it may not be read, so that the read names why.
bool scopedFileExists(const std::string& path, void* userData)
{
    const auto* scope = static_cast<const GltfFileScope*>(userData);
    if (!scope) return false;
    const std::optional<ModelFileLocation> location = locateLoaderFile(path, *scope);
    if (!location || location->realFile.empty()) return false;
    std::error_code ignored;
    return std::filesystem::is_regular_file(location->realFile, ignored);
}

// No expansion of "~" or variables: a URI names a file as written.
std::string keepFilePath(const std::string& path, void*)
{
    return path;
}

bool scopedReadWholeFile(std::vector<unsigned char>* out, std::string* error, const std::string& path, void* userData)
{
    auto* scope = static_cast<GltfFileScope*>(userData);
    if (!out || !scope) return false;
    const std::optional<ModelFileLocation> location = locateLoaderFile(path, *scope);
    if (!location) {
        if (error) *error = "not beside the model: " + path;
        return false;
    }
    if (const std::string refusal = modelFileRefusal(*location); !refusal.empty()) {
        // The file refused: where the name leads once links are resolved, when the rule got that far.
        const std::string refused = location->realFile.empty() ? path : utf8TextOfNative(location->realFile.native());
        if (error) *error = refusal + ": " + refused;
        return false;
    }
    // The resolved file: what was checked is what is read.
    const std::filesystem::path& file = location->realFile;
    // Opened where it lies, the model-file rule applied above; the loader's budget counts the bytes.
    ExistingFile in;
    ProjectFileRead opened = openModelLoaderFile(file, kMeshFileMaxBytes, {}, in);
    if (!opened.ok()) {
        if (error)
            *error = opened.status == ProjectFileReadStatus::Refused ? std::move(opened.error) : "cannot open " + path;
        return false;
    }
    const std::uint64_t size = in.size();
    // A model names its files as often as it likes: together they stay within one mesh file's bound.
    if (size > scope->byteAllowance - std::min(scope->bytesRead, scope->byteAllowance)) {
        if (error) *error = std::string(kGltfFilesTooLargePrefix) + std::to_string(scope->byteAllowance) + ": " + path;
        return false;
    }
    scope->bytesRead += size;
    // Read whole: a model's buffers run to hundreds of megabytes. A file that shrank since it was
    // opened fails; one that grew is read up to the size it had.
    out->resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < out->size()) {
        const std::int64_t got = in.read(reinterpret_cast<char*>(out->data()) + filled, out->size() - filled);
        if (got <= 0) {
            if (error) *error = "cannot read " + path;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

bool refuseWriteWholeFile(std::string* error, const std::string& path, const std::vector<unsigned char>&, void*)
{
    if (error) *error = "glTF loader does not write files: " + path;
    return false;
}

} // namespace

bool decodeGltfImage(tinygltf::Image* image, const int, std::string* error, std::string*, int, int,
                     const unsigned char* bytes, int byteCount, void*)
{
    if (!image || byteCount < 0 || (byteCount >= 1 && !bytes)) return false;
    DecodedImage decoded = decodeImageMemory(bytes, static_cast<std::size_t>(byteCount));
    if (decoded.empty()) {
        if (error) *error = std::string(kGltfImageDecodeFailed);
        return false;
    }
    image->width = decoded.width;
    image->height = decoded.height;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->as_is = false;
    image->image.assign(decoded.pixels.get(), decoded.pixels.get() + decoded.byteCount());
    return true;
}

void copyGltfTextures(const tinygltf::Model& model, PreviewMesh& mesh)
{
    for (std::size_t n = 0; n < model.images.size(); ++n) {
        const tinygltf::Image& image = model.images[n];
        PreviewTexture texture;
        texture.name = std::string(kGltfImageNamePrefix) + std::to_string(n);
        texture.width = image.width;
        texture.height = image.height;
        if (image.width > 0 && image.height > 0 &&
            image.image.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
            texture.pixels = image.image;
        }
        mesh.textures.push_back(std::move(texture));
    }
}

Mat4 gltfNodeLocalMatrix(const tinygltf::Node& node)
{
    Mat4 local;
    if (node.matrix.size() == 16) {
        for (std::size_t i = 0; i < 16; ++i)
            local.m[i] = static_cast<float>(node.matrix[i]);
        return local;
    }
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
    if (node.rotation.size() == 4) {
        x = node.rotation[0];
        y = node.rotation[1];
        z = node.rotation[2];
        w = node.rotation[3];
    }
    double sx = 1.0, sy = 1.0, sz = 1.0;
    if (node.scale.size() == 3) {
        sx = node.scale[0];
        sy = node.scale[1];
        sz = node.scale[2];
    }
    double tx = 0.0, ty = 0.0, tz = 0.0;
    if (node.translation.size() == 3) {
        tx = node.translation[0];
        ty = node.translation[1];
        tz = node.translation[2];
    }
    const double columns[3][3] = {
        {sx * (1 - 2 * (y * y + z * z)), sx * 2 * (x * y + z * w), sx * 2 * (x * z - y * w)},
        {sy * 2 * (x * y - z * w), sy * (1 - 2 * (x * x + z * z)), sy * 2 * (y * z + x * w)},
        {sz * 2 * (x * z + y * w), sz * 2 * (y * z - x * w), sz * (1 - 2 * (x * x + y * y))},
    };
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            local.m[static_cast<std::size_t>(4 * c + r)] = static_cast<float>(columns[c][r]);
        local.m[static_cast<std::size_t>(4 * c + 3)] = 0.0f;
    }
    local.m[12] = static_cast<float>(tx);
    local.m[13] = static_cast<float>(ty);
    local.m[14] = static_cast<float>(tz);
    local.m[15] = 1.0f;
    return local;
}

Mat4 multiplyMat4(const Mat4& parent, const Mat4& local)
{
    Mat4 result;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += parent.m[static_cast<std::size_t>(4 * k + r)] * local.m[static_cast<std::size_t>(4 * c + k)];
            result.m[static_cast<std::size_t>(4 * c + r)] = sum;
        }
    }
    return result;
}

Vec3 transformPoint(const Mat4& matrix, const Vec3& p)
{
    const auto& m = matrix.m;
    return Vec3{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

bool readGltfIndex(const tinygltf::Accessor& accessor, const tinygltf::BufferView& view, const tinygltf::Buffer& buffer,
                   std::size_t i, uint32_t& out)
{
    const std::size_t size = indexComponentBytes(accessor.componentType);
    if (size == 0 || i >= accessor.count) return false;
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : size;
    std::size_t start = 0;
    if (!sumFits(accessor.byteOffset, view.byteOffset, start)) return false;
    if (!elementFits(start, stride, i, size, buffer.data.size())) return false;
    const unsigned char* at = buffer.data.data() + start + i * stride;
    uint32_t value = 0;
    for (std::size_t b = 0; b < size; ++b)
        value |= static_cast<uint32_t>(at[b]) << (8 * b);
    out = value;
    return true;
}

bool readGltfVec2(const tinygltf::Accessor& accessor, const tinygltf::BufferView& view, const tinygltf::Buffer& buffer,
                  std::size_t i, Vec2& out)
{
    if (accessor.type != TINYGLTF_TYPE_VEC2 || accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return false;
    if (i >= accessor.count) return false;
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : kVec2Bytes;
    std::size_t start = 0;
    if (!sumFits(accessor.byteOffset, view.byteOffset, start)) return false;
    if (!elementFits(start, stride, i, kVec2Bytes, buffer.data.size())) return false;
    float xy[2];
    std::memcpy(xy, buffer.data.data() + start + i * stride, kVec2Bytes);
    out = Vec2{xy[0], xy[1]};
    return true;
}

bool convertGltfPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, const Mat4& world,
                          PreviewMesh& mesh)
{
    const std::size_t base = mesh.vertices.size();
    if (!appendPositions(model, primitive, world, mesh.vertices)) return false;
    const std::size_t vertexCount = mesh.vertices.size() - base;
    std::vector<Vec2> uvs = readTexcoords(model, primitive);

    IndexList indices;
    if (!validIndex(primitive.indices, model.accessors)) {
        indices.count = vertexCount;
    } else if (!resolveIndices(model, primitive.indices, indices)) {
        return false;
    }

    const int material = findOrAddMaterial(model, primitive.material, mesh);
    const bool flip = upperDeterminant(world) < 0.0f;
    PrimitiveBuilder builder(mesh, static_cast<uint32_t>(base), vertexCount, material, flip, std::move(uvs),
                             expectedPrimitiveCounts(primitive.mode, indices.count, vertexCount));
    switch (indices.componentBytes) {
    case 0: addByMode(builder, primitive.mode, IndexReader<0>{indices}); break;
    case 1: addByMode(builder, primitive.mode, IndexReader<1>{indices}); break;
    case 2: addByMode(builder, primitive.mode, IndexReader<2>{indices}); break;
    default: addByMode(builder, primitive.mode, IndexReader<4>{indices}); break;
    }
    return true;
}

GltfWalkBudget gltfWalkBudget(const tinygltf::Model& model)
{
    std::size_t bufferBytes = 0;
    for (const tinygltf::Buffer& buffer : model.buffers)
        bufferBytes += buffer.data.size();
    GltfWalkBudget budget;
    budget.vertexLimit = std::max(kMeshVertexBudget, bufferBytes / kPositionBytes);
    budget.indexLimit = std::max(kGltfIndexAllowance, bufferBytes);
    budget.instanceLimit = std::max(kGltfInstanceAllowance, model.nodes.size());
    return budget;
}

void convertGltfNode(const tinygltf::Model& model, int nodeIndex, const Mat4& parent, PreviewMesh& mesh,
                     GltfWalkBudget& budget)
{
    if (!validIndex(nodeIndex, model.nodes) || !budget.exceeded.empty()) return;
    // Depth-first walk with an explicit stack (deep hierarchies cannot exhaust the call stack);
    // `onPath` marks the ancestors of the current node, so a child that is its own ancestor is skipped.
    struct Frame {
        int node;
        Mat4 world;
        std::size_t nextChild;
    };
    std::vector<char> onPath(model.nodes.size(), 0);
    std::vector<Frame> stack;
    const auto enter = [&](int node, const Mat4& parentWorld) {
        if (++budget.instancesReached > budget.instanceLimit) {
            budget.exceeded = std::string(kGltfInstanceBudgetExceeded) + std::to_string(budget.instanceLimit);
            return false;
        }
        const tinygltf::Node& source = model.nodes[static_cast<std::size_t>(node)];
        const Mat4 world = multiplyMat4(parentWorld, gltfNodeLocalMatrix(source));
        if (validIndex(source.mesh, model.meshes)) {
            for (const tinygltf::Primitive& primitive :
                 model.meshes[static_cast<std::size_t>(source.mesh)].primitives) {
                // Charged before anything is read or reserved for it.
                if (!chargePrimitive(model, primitive, mesh.vertices.size(), budget)) return false;
                convertGltfPrimitive(model, primitive, world, mesh);
            }
        }
        onPath[static_cast<std::size_t>(node)] = 1;
        stack.push_back(Frame{node, world, 0});
        return true;
    };

    if (!enter(nodeIndex, parent)) return;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const std::vector<int>& children = model.nodes[static_cast<std::size_t>(top.node)].children;
        if (top.nextChild >= children.size()) {
            onPath[static_cast<std::size_t>(top.node)] = 0;
            stack.pop_back();
            continue;
        }
        const int child = children[top.nextChild++];
        if (!validIndex(child, model.nodes) || onPath[static_cast<std::size_t>(child)]) continue;
        const Mat4 world = top.world; // `top` may move when the child is pushed
        if (!enter(child, world)) return;
    }
}

void convertGltfNode(const tinygltf::Model& model, int nodeIndex, const Mat4& parent, PreviewMesh& mesh)
{
    GltfWalkBudget budget = gltfWalkBudget(model);
    convertGltfNode(model, nodeIndex, parent, mesh, budget);
}

std::string installGltfFileScope(tinygltf::TinyGLTF& loader, GltfFileScope& scope, const ModelFileScope& files)
{
    scope.files = files;
    scope.modelName = gltfLoaderModelName(files.model);
    scope.folderPrefix = gltfLoaderFolderPrefix(files.model);

    tinygltf::FsCallbacks callbacks{};
    callbacks.FileExists = &scopedFileExists;
    callbacks.ExpandFilePath = &keepFilePath;
    callbacks.ReadWholeFile = &scopedReadWholeFile;
    callbacks.WriteWholeFile = &refuseWriteWholeFile;
    callbacks.user_data = &scope;
    loader.SetFsCallbacks(callbacks);
    return scope.modelName;
}

void installGltfImageDecoder(tinygltf::TinyGLTF& loader)
{
    loader.SetImageLoader(&decodeGltfImage, nullptr);
}

} // namespace kavro_engine
