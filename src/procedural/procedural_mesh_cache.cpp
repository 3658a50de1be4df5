// The document of ".kavro-mesh" procedural mesh caches and where they lie. The files are read and
// written by procedural_asset_serializer_mesh_cache.cpp.

#include "procedural/procedural_mesh_cache.hpp"

#include "document/file_input_stream.hpp"
#include "document/json_rules.hpp"
#include "document/json_writer.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "procedural/procedural_constants.hpp"

#include <array>
#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

using nlohmann::json;

// The list under the key, or null when the key is absent; a value that is not a list fails.
const json* findList(const json& object, std::string_view key)
{
    requireJsonObject(object, key);
    const auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!it->is_array())
        throw std::runtime_error("\"" + std::string(key) + "\" must be an array, but is " + it->type_name());
    return &*it;
}

// Indices that may hold "none": stored as unsigned 32-bit values, so 4294967295 reads back as -1.
int32_t readOptionalIndex(const json& value)
{
    int64_t index = 0;
    readNumber(value, index);
    return static_cast<int32_t>(static_cast<uint32_t>(index));
}

uint32_t storedOptionalIndex(int32_t index)
{
    return static_cast<uint32_t>(index);
}

// Entries are read by position; further entries are ignored and a shorter list fails with the
// library's out-of-range error.
template <class T, size_t N> void readFixedEntries(const json& element, std::array<T, N>& out)
{
    for (size_t i = 0; i < N; ++i)
        readNumber(element.at(i), out[i]);
}

template <class T> void readNumberList(const json& object, std::string_view key, std::vector<T>& out)
{
    const json* list = findList(object, key);
    if (!list) return;
    out.reserve(list->size());
    for (const json& element : *list) {
        T value{};
        readNumber(element, value);
        out.push_back(value);
    }
}

template <class T, size_t N>
void readTupleList(const json& object, std::string_view key, std::vector<std::array<T, N>>& out)
{
    const json* list = findList(object, key);
    if (!list) return;
    out.reserve(list->size());
    for (const json& element : *list) {
        std::array<T, N> tuple{};
        readFixedEntries(element, tuple);
        out.push_back(tuple);
    }
}

void readVertices(const json& mesh, std::vector<Vec3>& out)
{
    const json* list = findList(mesh, "vertices");
    if (!list) return;
    out.reserve(list->size());
    for (const json& element : *list) {
        std::array<float, 3> xyz{};
        readFixedEntries(element, xyz);
        out.push_back({xyz[0], xyz[1], xyz[2]});
    }
}

void readMaterials(const json& mesh, std::vector<PreviewMaterial>& out)
{
    const json* list = findList(mesh, "materials");
    if (!list) return;
    for (const json& element : *list) {
        PreviewMaterial material;
        readOptional(element, "id", material.id, std::string());
        readOptional(element, "name", material.name, material.id);
        std::vector<float> color;
        readOptional(element, "baseColor", color, std::vector<float>());
        if (color.size() == 4) material.baseColor = {color[0], color[1], color[2], color[3]};
        out.push_back(std::move(material));
    }
}

void readTriangleMaterials(const json& mesh, std::vector<int32_t>& out)
{
    const json* list = findList(mesh, "triangleMaterials");
    if (!list) return;
    out.reserve(list->size());
    for (const json& element : *list)
        out.push_back(readOptionalIndex(element));
}

void readTriangleEdges(const json& mesh, std::vector<TriangleEdgeIndices>& out)
{
    const json* list = findList(mesh, "triangleEdges");
    if (!list) return;
    out.reserve(list->size());
    for (const json& element : *list) {
        TriangleEdgeIndices sides{};
        for (size_t i = 0; i < sides.size(); ++i)
            sides[i] = readOptionalIndex(element.at(i));
        out.push_back(sides);
    }
}

// Every stored index must lie within the list it points into (or be "none" where one may be):
// the renderer reads them unchecked. Fails naming the first one that does not.
template <class Index>
void requireIndex(Index index, std::size_t count, bool noneAllowed, std::string_view list, std::size_t entry,
                  std::size_t corner, std::string_view target)
{
    const bool none = noneAllowed && static_cast<int64_t>(index) == -1;
    if (none || (static_cast<int64_t>(index) >= 0 && static_cast<uint64_t>(index) < count)) return;
    throw std::runtime_error("\"" + std::string(list) + "\" entry " + std::to_string(entry) + " index " +
                             std::to_string(corner) + " is " + std::to_string(index) + ", past the " +
                             std::to_string(count) + " " + std::string(target));
}

template <class Tuple>
void requireTupleIndices(const std::vector<Tuple>& tuples, std::size_t count, bool noneAllowed, std::string_view list,
                         std::string_view target)
{
    for (std::size_t n = 0; n < tuples.size(); ++n)
        for (std::size_t corner = 0; corner < tuples[n].size(); ++corner)
            requireIndex(tuples[n][corner], count, noneAllowed, list, n, corner, target);
}

void requireMeshIndices(const PreviewMesh& mesh)
{
    requireTupleIndices(mesh.edges, mesh.vertices.size(), false, "edges", "vertices");
    requireTupleIndices(mesh.triangles, mesh.vertices.size(), false, "triangles", "vertices");
    for (std::size_t n = 0; n < mesh.triangleMaterials.size(); ++n)
        requireIndex(mesh.triangleMaterials[n], mesh.materials.size(), true, "triangleMaterials", n, 0, "materials");
    requireTupleIndices(mesh.triangleEdges, mesh.edges.size(), true, "triangleEdges", "edges");
}

void readMesh(const json& mesh, PreviewMesh& out)
{
    readVertices(mesh, out.vertices);
    readTupleList(mesh, "edges", out.edges);
    readTupleList(mesh, "triangles", out.triangles);
    readMaterials(mesh, out.materials);
    readTriangleMaterials(mesh, out.triangleMaterials);
    readTriangleEdges(mesh, out.triangleEdges);
    readNumberList(mesh, "triangleClusters", out.triangleClusters);
    readNumberList(mesh, "edgeClusters", out.edgeClusters);
    readOptional(mesh, "boundsWidth", out.boundsWidth, 1.0f);
    readOptional(mesh, "boundsHeight", out.boundsHeight, 1.0f);
    requireMeshIndices(out);
}

void readGroups(const json& document, std::vector<SemanticGroup>& out)
{
    const json* list = findList(document, "semanticGroups");
    if (!list) return;
    for (const json& element : *list) {
        SemanticGroup group;
        readOptional(element, "id", group.id, std::string());
        readOptional(element, "name", group.name, std::string());
        readOptional(element, "parentId", group.parentId, std::string());
        readNumberList(element, "edgeIndices", group.edgeIndices);
        readNumberList(element, "triangleIndices", group.triangleIndices);
        readOptional(element, "minX", group.minX, 0.0f);
        readOptional(element, "minY", group.minY, 0.0f);
        readOptional(element, "maxX", group.maxX, 0.0f);
        readOptional(element, "maxY", group.maxY, 0.0f);
        out.push_back(std::move(group));
    }
}

void readWarnings(const json& document, std::vector<std::string>& out)
{
    const json* list = findList(document, "warnings");
    if (!list) return;
    for (const json& element : *list)
        out.push_back(element.get<std::string>());
}

// The stored forms of the lists whose entries may hold "none".
struct StoredMaterialIndices {
    const std::vector<int32_t>& list;
};

struct StoredTriangleEdges {
    const std::vector<TriangleEdgeIndices>& list;
};

void writeJson(JsonWriter& writer, const StoredMaterialIndices& indices)
{
    writer.beginArray();
    for (const int32_t index : indices.list)
        writer.unsignedInteger(storedOptionalIndex(index));
    writer.endArray();
}

void writeJson(JsonWriter& writer, const StoredTriangleEdges& sides)
{
    writer.beginArray();
    for (const TriangleEdgeIndices& entry : sides.list) {
        writer.beginArray();
        for (const int32_t side : entry)
            writer.unsignedInteger(storedOptionalIndex(side));
        writer.endArray();
    }
    writer.endArray();
}

} // namespace

template <class Members> void visitJsonMembers(const PreviewMaterial& material, Members& members)
{
    members("id", material.id);
    members("name", material.name);
    members("baseColor", material.baseColor);
}

void writeJson(JsonWriter& writer, const PreviewMaterial& material)
{
    writeJsonMembers(writer, material);
}

template <class Members> void visitJsonMembers(const SemanticGroup& group, Members& members)
{
    members("id", group.id);
    members("name", group.name);
    members("parentId", group.parentId);
    members("edgeIndices", group.edgeIndices);
    members("triangleIndices", group.triangleIndices);
    members("minX", group.minX);
    members("minY", group.minY);
    members("maxX", group.maxX);
    members("maxY", group.maxY);
}

void writeJson(JsonWriter& writer, const SemanticGroup& group)
{
    writeJsonMembers(writer, group);
}

void writeJson(JsonWriter& writer, const PreviewMesh& mesh)
{
    const StoredMaterialIndices triangleMaterials{mesh.triangleMaterials};
    const StoredTriangleEdges triangleEdges{mesh.triangleEdges};
    JsonMemberList members;
    members("vertices", mesh.vertices);
    members("edges", mesh.edges);
    members("triangles", mesh.triangles);
    members("materials", mesh.materials);
    members("triangleMaterials", triangleMaterials);
    members("triangleEdges", triangleEdges);
    members("triangleClusters", mesh.triangleClusters);
    members("edgeClusters", mesh.edgeClusters);
    members("boundsWidth", mesh.boundsWidth);
    members("boundsHeight", mesh.boundsHeight);
    members.write(writer);
}

void writeMeshCacheJson(JsonWriter& writer, const ProceduralGenerationResult& result)
{
    JsonMemberList members;
    members("format", kProceduralMeshCacheFormat);
    members("mesh", result.mesh);
    members("semanticGroups", result.semanticGroups);
    members("warnings", result.warnings);
    members.write(writer);
    writer.finish();
}

std::filesystem::path defaultProceduralMeshCachePath(const std::filesystem::path& projectDirectory,
                                                     std::string_view assetId)
{
    return projectDirectory / proceduralMeshCacheRelativePath(assetId);
}

std::filesystem::path proceduralMeshCachePath(const ProceduralAssetDefinition& definition,
                                              const std::filesystem::path& projectDirectory, std::string_view assetId)
{
    if (definition.cache.meshPath.empty()) return defaultProceduralMeshCachePath(projectDirectory, assetId);
    return projectDirectory / definition.cache.meshPath;
}

std::filesystem::path projectMeshCacheFile(const ProceduralAssetDefinition& definition,
                                           const std::filesystem::path& projectDirectory, std::string_view assetId)
{
    const std::filesystem::path file =
        proceduralMeshCachePath(definition, projectDirectory, assetId).lexically_normal();
    if (!isPathInsideFolder(file, projectDirectory)) {
        throw std::runtime_error(std::string(kMeshCacheOutsideProjectError) + file.string());
    }
    // A "cache" folder that links elsewhere must not take the mesh files with it.
    requireRealPathInsideFolder(file, projectDirectory);
    return file;
}

namespace {

// Enough for the head of a cache file, {"format": 1, "mesh":, with generous whitespace.
constexpr std::size_t kMeshCacheHeadBytes = 256;

// Skips whitespace, then consumes `token` when the text continues with it.
bool consumeToken(std::string_view& text, std::string_view token)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    if (!text.starts_with(token)) return false;
    text.remove_prefix(token.size());
    return true;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const std::filesystem::path left = std::filesystem::absolute(a, error).lexically_normal();
    if (error) return false;
    const std::filesystem::path right = std::filesystem::absolute(b, error).lexically_normal();
    return !error && left == right;
}

bool namesProjectDocument(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    return name == kProjectFileName || name.ends_with(kProceduralDefinitionSuffix) ||
           name.ends_with(kProceduralPresetSuffix);
}

} // namespace

bool isProceduralMeshCacheFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)) || error) return false;
    // Opened without blocking: a FIFO or device put under the name since the look is refused.
    FileInputStream in(file);
    if (!in) return false;
    std::array<char, kMeshCacheHeadBytes> head{};
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::string_view text(head.data(), static_cast<std::size_t>(in.gcount()));
    const std::string format = std::to_string(kProceduralMeshCacheFormat);
    return consumeToken(text, "{") && consumeToken(text, "\"format\"") && consumeToken(text, ":") &&
           consumeToken(text, format) && consumeToken(text, ",") && consumeToken(text, "\"mesh\"");
}

std::filesystem::path projectMeshCacheWriteFile(const ProceduralAssetDefinition& definition, const Project& project,
                                                const std::filesystem::path& projectFile, std::string_view assetId)
{
    const std::filesystem::path projectFolder = projectFile.parent_path();
    const std::filesystem::path file = projectMeshCacheFile(definition, projectFolder, assetId);
    bool refused = namesProjectDocument(file) || sameFile(file, projectFile);
    for (const AssetRecord& asset : project.assets) {
        if (refused) break;
        refused = !asset.source.empty() && sameFile(file, projectSourceFile(projectFolder, asset.source));
    }
    std::error_code error;
    const std::filesystem::file_status entry = std::filesystem::symlink_status(file, error);
    if (!refused && entry.type() != std::filesystem::file_type::not_found)
        refused = error || !isProceduralMeshCacheFile(file);
    if (refused) throw std::runtime_error(std::string(kMeshCacheNotACacheError) + file.string());
    return file;
}

void meshCacheFromJson(const json& document, ProceduralGenerationResult& result)
{
    readMesh(document.at("mesh"), result.mesh);
    readGroups(document, result.semanticGroups);
    readWarnings(document, result.warnings);
}

} // namespace kavro_engine
