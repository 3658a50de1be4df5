// The document of ".kavro-mesh" procedural mesh caches and where they lie. The files are read and
// written by procedural_asset_serializer_mesh_cache.cpp.

#include "procedural/procedural_mesh_cache.hpp"

#include "document/project_file_read.hpp"
#include "document/atomic_file.hpp"
#include "document/json_writer.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "procedural/procedural_constants.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine {

namespace {

// Writes a generation result as the JSON of a mesh cache, works out where an asset's cache lies,
// and guards the copying and overwriting of such files. The path functions build on one another:
// first the default or the definition's own path, then the check that it stays inside the project,
// then, for writing, the check that it would replace nothing but a cache. A cache is recognised by
// its opening bytes, not by its suffix. Negative indices are stored by unsigned conversion, so -1
// is written as 4294967295.
uint32_t storedOptionalIndex(int32_t index)
{
    return static_cast<uint32_t>(index);
}

// The stored forms of the lists whose entries may hold "none".
struct StoredMaterialIndices {
    // Only a reference: the wrapper must not outlive the mesh whose list it names.
    const std::vector<int32_t>& list;
};

// A type of its own makes overload resolution pick the writer that converts each side.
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

// One inner array per triangle, so positions match the mesh's list: sides 4, -1, 7 are written as
// 4, 4294967295, 7.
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

// The strings are the member names in the file, so renaming one changes the cache format, while
// renaming a C++ field does not.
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
    // These two lists may hold negative entries and so go through the wrappers; the locals stay
    // alive until members.write below.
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
    // The format and then the mesh must stay the first two members: readMeshCacheHead accepts only
    // a file that opens with them in this order.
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
    // An absolute meshPath replaces projectDirectory in this join, and one with ".." can climb out
    // of it; projectMeshCacheFile checks the outcome.
    return projectDirectory / definition.cache.meshPath;
}

std::filesystem::path projectMeshCacheFile(const ProceduralAssetDefinition& definition,
                                           const std::filesystem::path& projectDirectory, std::string_view assetId)
{
    // Normalised before the check, so that "cache/../../x" below /p is judged as /x, which lies
    // outside.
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

// A copy moves a cache through a buffer of this size, never the whole file.
constexpr std::size_t kMeshCacheCopyPieceBytes = std::size_t{1} << 20;
constexpr std::string_view kMeshCacheCopyBudgetPrefix = "Procedural mesh cache would not load: ";

// Skips whitespace, then consumes `token` when the text continues with it.
bool consumeToken(std::string_view& text, std::string_view token)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    // On a mismatch the token stays in the text, but the whitespace before it is already gone.
    if (!text.starts_with(token)) return false;
    text.remove_prefix(token.size());
    return true;
}

// Compares the paths as spelled, without resolving links: "/p/a/../b" and "/p/b" are the same. A
// path that cannot be made absolute counts as different.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const std::filesystem::path left = std::filesystem::absolute(a, error).lexically_normal();
    if (error) return false;
    const std::filesystem::path right = std::filesystem::absolute(b, error).lexically_normal();
    return !error && left == right;
}

// Judges the last path component alone, so the file need not exist; case matters.
bool namesProjectDocument(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    return name == kProjectFileName || name.ends_with(kProceduralDefinitionSuffix) ||
           name.ends_with(kProceduralPresetSuffix);
}

// Reads the head of a cache file from `in` into `head`; true when it begins as the cache writer begins
// every file.
bool readMeshCacheHead(std::istream& in, std::string& head)
{
    head.resize(kMeshCacheHeadBytes);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was read, so a 40-byte file leaves 40 bytes. They have now left the stream, and
    // a caller that wants the whole file must take them from `head`.
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::string_view text = head;
    const std::string format = std::to_string(kProceduralMeshCacheFormat);
    // Each call moves `text` past its token and && stops at the first mismatch, so the order here
    // is the grammar. With format 1, a file of format 12 fails: "1" is consumed, then "2" stands
    // where the comma should be.
    return consumeToken(text, "{") && consumeToken(text, "\"format\"") && consumeToken(text, ":") &&
           consumeToken(text, format) && consumeToken(text, ",") && consumeToken(text, "\"mesh\"");
}

} // namespace

bool isProceduralMeshCacheFile(const std::filesystem::path& file, const ProjectFolder& project)
{
    std::error_code error;
    // symlink_status does not follow links, so a link is refused even when it points to a cache.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)) || error) return false;
    // Opened without blocking: a FIFO or device put under the name since the look is refused.
    std::unique_ptr<FileInputStream> opened;
    if (!openProjectFileStream(file, project, kProceduralMeshCacheMaxBytes, {}, opened).ok()) return false;
    std::string head;
    // Only the head is looked at; true does not mean that the rest of the file parses.
    return readMeshCacheHead(*opened, head);
}

std::string copyProceduralMeshCache(const std::filesystem::path& from, const std::filesystem::path& to,
                                    const std::filesystem::path& projectFolder,
                                    const std::vector<std::filesystem::path>& keep)
{
    // Set when the file opens well but is no cache, which the read itself does not count as an
    // error.
    std::string refusal;
    const ProjectFileRead read = readProjectFileStream(
        from, ProjectFolder(projectFolder), {kProceduralMeshCacheMaxBytes},
        {kProceduralMeshCacheOpenError, kMeshCacheCopyBudgetPrefix}, [&](std::istream& in) {
            // The head decides on the opened file itself, so nothing put under the name since a look
            // is copied.
            std::string head;
            if (!readMeshCacheHead(in, head)) {
                refusal = std::string(kMeshCacheNotACacheError) + from.string();
                return;
            }
            // Comes after the head check, so a refused source leaves no new folder behind.
            if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path());
            const AtomicWriteProducer copy = [&](const std::function<void(std::string_view)>& write) {
                // The head was already taken from the stream; without this write the copy would
                // lack its first 256 bytes.
                write(head);
                std::uint64_t copied = head.size();
                std::vector<char> piece(kMeshCacheCopyPieceBytes);
                // A short last read fails yet still delivers bytes, hence the gcount test. A
                // source of 1048842 bytes gives the 256 of the head, one full piece of 1048576,
                // then 10; the next read delivers none and ends the loop.
                while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
                    const auto count = static_cast<std::size_t>(in.gcount());
                    copied += count;
                    // A file that grew past the bound since it was opened is not copied at all.
                    if (copied > kProceduralMeshCacheMaxBytes)
                        throw std::runtime_error(
                            boundedFileRefusal(from, FileReadStatus::TooLarge, kProceduralMeshCacheMaxBytes));
                    write(std::string_view(piece.data(), count));
                }
                // The loop ends alike at the end of the file and on a read error; only bad() tells
                // a broken read from a finished one.
                if (in.bad()) throw std::runtime_error(std::string(kProceduralMeshCacheOpenError) + from.string());
            };
            streamFileAtomically(
                to, copy,
                {kAtomicWriteOpenError, kAtomicWriteError, false, projectFolder, kAtomicReplaceError, true, keep});
        });
    // A read error takes precedence; after a finished copy both are empty of complaint and the
    // returned string is empty.
    if (!read.ok()) return read.error;
    return refusal;
}

std::filesystem::path projectMeshCacheWriteFile(const ProceduralAssetDefinition& definition, const Project& project,
                                                const std::filesystem::path& projectFile, std::string_view assetId)
{
    const std::filesystem::path projectFolder = projectFile.parent_path();
    // Throws by itself for a path outside the project, so the checks below deal only with paths
    // inside it.
    const std::filesystem::path file = projectMeshCacheFile(definition, projectFolder, assetId);
    bool refused = namesProjectDocument(file) || sameFile(file, projectFile);
    for (const AssetRecord& asset : project.assets) {
        if (refused) break;
        // An asset without a source has no file to protect. Any other source is refused as a
        // target, whatever its contents.
        refused = !asset.source.empty() && sameFile(file, projectSourceFile(projectFolder, asset.source));
    }
    std::error_code error;
    const std::filesystem::file_status entry = std::filesystem::symlink_status(file, error);
    // The type is tested before `error`, because a missing file may set that too. A free name is
    // accepted; whatever already stands there must be a cache, so a folder or a link is refused.
    if (!refused && entry.type() != std::filesystem::file_type::not_found)
        refused = error || !isProceduralMeshCacheFile(file, ProjectFolder(projectFolder));
    if (refused) throw std::runtime_error(std::string(kMeshCacheNotACacheError) + file.string());
    return file;
}

} // namespace kavro_engine
