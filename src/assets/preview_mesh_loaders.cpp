// Preview-mesh loaders: OBJ + MTL, glTF/GLB, SVG, raster pictures and stored procedural meshes.

#include "assets/preview_mesh_loaders.hpp"

#include "assets/assets_constants.hpp"
#include "assets/gltf_conversion.hpp"
#include "assets/gltf_dependency_scan.hpp"
#include "assets/gltf_json_survey.hpp"
#include "assets/image_decode.hpp"
#include "assets/obj_face_triangulation.hpp"
#include "assets/obj_text_count.hpp"
#include "assets/model_file_scope.hpp"
#include "document/bounded_file_read.hpp"
#include "document/load_budget.hpp"
#include "document/project_file_read.hpp"
#include "document/file_input_stream.hpp"
#include "platform/existing_file.hpp"
#include "document/document_constants.hpp"
#include "document/json_depth.hpp"
#include "document/utf8_path.hpp"
#include "assets/svg_flattening.hpp"
#include "assets/svg_number_guard.hpp"
#include "mesh/mesh_constants.hpp"
#include "mesh/mesh_edges.hpp"
#include "mesh/polygon_triangulation.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"
#include "procedural/procedural_mesh_cache.hpp"

#include <nanosvg.h>
#include <nlohmann/json.hpp>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kavro_engine {
namespace {

// The reader's positions are single precision, as the triangles of its faces were worked out in.
static_assert(std::is_same_v<tinyobj::real_t, float>);

// Raster previews are sampled nearest-neighbour down to at most this many pixels per side.
constexpr int32_t kRasterPreviewMaxSide = 96;
// nanosvg reads SVG user units as pixels (at kSvgDotsPerInch).
constexpr std::string_view kSvgUnits = "px";
// Curved SVG segments become line pieces no farther than this from the curve (SVG pixels), and
// no more than this many pieces per segment.
constexpr float kSvgFlatteningTolerance = 0.25f;
constexpr int kSvgMaxPiecesPerSegment = 64;
// Follows "SVG load failed: ": the budget, " bytes: " and the path.
constexpr std::string_view kSvgParseBudgetExceeded = "parsing exceeds the budget of ";
// Follows "SVG load failed: ": the count, " steps: " and the path.
constexpr std::string_view kSvgGradientStepsExceeded = "gradient lookups and stops exceed the budget of ";
constexpr std::string_view kObjMaterialIdPrefix = "obj-material-";
constexpr std::string_view kObjMissingPrefix = "OBJ file is missing: ";
constexpr std::string_view kObjNoEdges = "OBJ contains no drawable edges";
constexpr std::string_view kObjMaterialMissingPrefix = "Material file cannot be opened: ";
constexpr std::string_view kObjNotUtf8 = "OBJ is not UTF-8 text";
// Bytes read from the start of an OBJ to tell wide text.
constexpr std::size_t kObjTextProbeBytes = 4096;
// OBJ text is handed to the reader in blocks of this size (a longer line grows its block).
constexpr std::size_t kObjReadBlockBytes = std::size_t{1} << 16;
constexpr uint64_t kObjFaceCornerBudget = 6 * kMeshVertexBudget;
constexpr std::string_view kObjFaceCornerBudgetExceeded = "face corners exceed the budget of ";
// Face lines (a face of no corners costs the reader a face too) and "usemtl" lines: at most one of
// each for the triangles the corner budget allows.
constexpr uint64_t kObjFaceBudget = kObjFaceCornerBudget / 3;
constexpr std::string_view kObjFaceBudgetExceeded = "faces exceed the budget of ";
// The triangles the faces make (a face of n corners makes n - 2): four for each vertex of the budget,
// as many as hexagons at the corner budget make. Faces of more corners make more triangles of the same
// corners, and the mesh's triangles and the edges between them outweigh the reader's lists: at the
// corner budget, faces of 64 corners would make half as many again, past the load budget.
constexpr uint64_t kObjTriangleBudget = 4 * kMeshVertexBudget;
constexpr std::string_view kObjTriangleBudgetExceeded = "triangles exceed the budget of ";
constexpr std::string_view kObjMaterialUseBudgetExceeded = "material uses exceed the budget of ";
// Normals and texture coordinates: as many as the vertices.
constexpr std::string_view kObjNormalBudgetExceeded = "normals exceed the budget of ";
constexpr std::string_view kObjTexcoordBudgetExceeded = "texture coordinates exceed the budget of ";
// Faces are read whole and triangulated here. Up to this many corners a face takes the triangles the
// reader's own triangulation made of it (models keep the triangles they always had), unless one of them
// would lie outside the face; a larger face, or one the reader would have cut wrongly, is cut by
// triangulatePolygon in time near linear in its corners.
constexpr std::size_t kObjReaderTriangulationCorners = 64;
// Materials of all the libraries an OBJ names: the reader keeps some 2 KB for each.
constexpr uint64_t kObjMaterialBudget = 65'536;
constexpr std::string_view kObjMaterialBudgetExceeded = "materials exceed the budget of ";
constexpr std::string_view kGltfNoEdges = "glTF contains no drawable edges";
constexpr std::string_view kSvgNoPaths = "SVG contains no drawable paths";
// Follows a loader's empty-mesh status when vertices were dropped: " (non-finite vertices dropped: 3)".
constexpr std::string_view kNonFiniteVerticesPrefix = " (non-finite vertices dropped: ";
constexpr std::string_view kNonFiniteVerticesSuffix = ")";
constexpr std::string_view kProceduralOutdated = "Procedural cache is outdated; regenerating preview";
constexpr std::string_view kProceduralNoPreview = "Procedural asset has no generated preview yet";

// A model's own file, or a file it names, opened for its reader within a mesh file's bound.
bool openModelFile(const std::filesystem::path& path, ExistingFile& file)
{
    return openModelLoaderFile(path, kMeshFileMaxBytes, {}, file).ok();
}

// As openModelFile, with the open's failure in the file's terms. Its reader stops one byte past its own
// bound and names the size: a file past it is opened here, not refused.
ExistingFileStatus openModelFileStatus(const std::filesystem::path& path, ExistingFile& file)
{
    switch (openModelLoaderFile(path, std::numeric_limits<std::uintmax_t>::max(), {}, file).status) {
    case ProjectFileReadStatus::Ok: return ExistingFileStatus::Ok;
    case ProjectFileReadStatus::Missing: return ExistingFileStatus::Missing;
    case ProjectFileReadStatus::Unreadable: break;
    case ProjectFileReadStatus::Refused: return ExistingFileStatus::NotRegular;
    }
    return ExistingFileStatus::Unreadable;
}

// A model's own file read whole within the mesh file bound, as openModelFile reads it, in the terms of
// a bounded read. The caller's load budget counts the bytes.
BoundedFileRead readModelFile(const std::filesystem::path& path)
{
    BoundedFileRead read;
    const ProjectFileRead door = readModelLoaderFile(path, {kMeshFileMaxBytes}, {},
                                                     [&read](std::string&& bytes) { read.bytes = std::move(bytes); });
    switch (door.status) {
    case ProjectFileReadStatus::Ok: read.status = FileReadStatus::Ok; break;
    case ProjectFileReadStatus::Missing: read.status = FileReadStatus::Missing; break;
    case ProjectFileReadStatus::Unreadable: read.status = FileReadStatus::Unreadable; break;
    case ProjectFileReadStatus::Refused:
        // Not a regular file, past the bound, or past the load budget: the refusal names the file.
        read.status = FileReadStatus::TooLarge;
        read.bytes.clear();
        read.error = door.error;
        break;
    }
    return read;
}

// The "newmtl" lines of a material library, as the reader takes them: after leading blanks, the
// keyword and a blank. Each starts a material.
uint64_t countMtlMaterials(std::string_view text)
{
    uint64_t materials = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const std::string_view line = text.substr(at);
        if (line.size() > 6 && line.substr(0, 6) == "newmtl" && (line[6] == ' ' || line[6] == '\t')) ++materials;
        const std::size_t next = text.find_first_of("\r\n", at);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    return materials;
}

// Reads "mtllib" files the way tinyobjloader's file reader does, relative to the OBJ's folder or
// absolute, where the model-file rule lets the OBJ read them (locateModelFile). Only regular files are
// read, opened without blocking, and every library counts with the OBJ itself against one mesh file's
// bound; a library that cannot or may not be read is skipped.
class ObjMaterialReader : public tinyobj::MaterialReader {
public:
    ObjMaterialReader(ModelFileScope files, std::uintmax_t allowance) : files_(std::move(files)), allowance_(allowance)
    {
    }

    bool operator()(const std::string& materialId, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* materialMap, std::string* warning, std::string* error) override
    {
        // A name is located once per load: the reader asks again for each "mtllib" line that names a
        // library it could not read.
        if (const auto seen = answered_.find(materialId); seen != answered_.end()) return seen->second;
        const bool read = readLibrary(materialId, materials, materialMap, warning, error);
        answered_.emplace(materialId, read);
        return read;
    }

    // Whether the libraries named held more materials than the budget; none of theirs was read then.
    bool tooManyMaterials() const { return tooManyMaterials_; }

private:
    bool readLibrary(const std::string& materialId, std::vector<tinyobj::material_t>* materials,
                     std::map<std::string, int>* materialMap, std::string* warning, std::string* error)
    {
        ModelFileLocation location;
        try {
            location = locateModelFile(files_, pathFromUtf8(materialId), ModelFileNaming::Obj);
        } catch (const std::system_error&) {
            // Where paths are wide, bytes that are no UTF-8 name no file the reader could open.
        }
        std::string bytes;
        const LibraryRead read = location.access == ModelFileAccess::Readable
                                     ? readWeighedLibrary(location.realFile, bytes)
                                     : LibraryRead::Unreadable;
        if (read == LibraryRead::TooManyMaterials) {
            tooManyMaterials_ = true;
            return false;
        }
        if (read == LibraryRead::Unreadable || tooManyMaterials_) {
            if (read == LibraryRead::Unreadable && warning)
                *warning += std::string(kObjMaterialMissingPrefix) + materialId + "\n";
            return false;
        }
        allowance_ -= bytes.size();
        std::istringstream in(bytes);
        tinyobj::LoadMtl(materialMap, materials, &in, warning, error);
        return true;
    }

    enum class LibraryRead { Read, Unreadable, TooManyMaterials };

    // Reads a library whole, like a bounded file read against what the allowance has left, weighing
    // its whole lines as they arrive: once the materials of the load pass the budget, the rest of the
    // file is not read.
    LibraryRead readWeighedLibrary(const std::filesystem::path& path, std::string& bytes)
    {
        ExistingFile file;
        if (!openModelFile(path, file) || file.size() > allowance_) return LibraryRead::Unreadable;
        try {
            std::size_t filled = 0;
            std::size_t weighed = 0; // bytes up to the last line break met
            for (;;) {
                bytes.resize(filled + kObjReadBlockBytes);
                const std::int64_t got = file.read(bytes.data() + filled, kObjReadBlockBytes);
                if (got < 0) return LibraryRead::Unreadable;
                const std::size_t blockStart = filled;
                filled += static_cast<std::size_t>(got);
                if (filled > allowance_) return LibraryRead::Unreadable;
                // The last line break of this block (earlier ones were weighed); at the end, the last line.
                std::size_t end = filled;
                if (got > 0) {
                    while (end > blockStart && bytes[end - 1] != '\n' && bytes[end - 1] != '\r')
                        --end;
                    if (end == blockStart) end = weighed;
                }
                materialCount_ += countMtlMaterials({bytes.data() + weighed, end - weighed});
                weighed = end;
                if (materialCount_ > kObjMaterialBudget) return LibraryRead::TooManyMaterials;
                if (got == 0) break;
            }
            bytes.resize(filled);
        } catch (const std::exception&) {
            return LibraryRead::Unreadable;
        }
        return LibraryRead::Read;
    }

    ModelFileScope files_;
    std::uintmax_t allowance_;
    std::map<std::string, bool> answered_;
    uint64_t materialCount_ = 0;
    bool tooManyMaterials_ = false;
};

PreviewMaterial objMaterial(const tinyobj::material_t& source, std::size_t index)
{
    PreviewMaterial material;
    material.id = source.name.empty() ? std::string(kObjMaterialIdPrefix) + std::to_string(index) : source.name;
    material.name = material.id;
    material.baseColor =
        Color4{static_cast<float>(source.diffuse[0]), static_cast<float>(source.diffuse[1]),
               static_cast<float>(source.diffuse[2]), std::clamp(static_cast<float>(source.dissolve), 0.0f, 1.0f)};
    return material;
}

// The face's material index, or -1 when it has none the file defines.
int32_t objFaceMaterial(const tinyobj::mesh_t& shapeMesh, std::size_t face, std::size_t materialCount)
{
    if (face >= shapeMesh.material_ids.size()) return -1;
    const int id = shapeMesh.material_ids[face];
    return id >= 0 && static_cast<std::size_t>(id) < materialCount ? id : -1;
}

// What one face adds when it has fewer than three valid corners: the sides of its ring, no triangle.
void addObjFaceRing(const std::vector<uint32_t>& corners, EdgeListBuilder& edges)
{
    forEachRingSide(corners, [&](uint32_t a, uint32_t b) { edges.append(a, b); });
}

// One triangle of valid vertex indices: its three sides in ring order, then the triangle.
void addObjTriangle(const MeshTriangle& triangle, int32_t material, EdgeListBuilder& edges, PreviewMesh& mesh)
{
    edges.append(triangle[0], triangle[1]);
    edges.append(triangle[1], triangle[2]);
    edges.append(triangle[2], triangle[0]);
    mesh.triangles.push_back(triangle);
    mesh.triangleMaterials.push_back(material);
}

// A triangle of the face whose corners carry `indices`, as a face of three corners: the triangle when
// all three are valid, else the sides between the valid ones.
void addObjFaceTriangle(std::span<const int> indices, const PolygonTriangle& triangle, int32_t material,
                        std::vector<uint32_t>& scratch, EdgeListBuilder& edges, PreviewMesh& mesh)
{
    const std::size_t vertexCount = mesh.vertices.size();
    scratch.clear();
    for (const uint32_t corner : triangle) {
        const int index = indices[corner];
        if (index >= 0 && static_cast<std::size_t>(index) < vertexCount)
            scratch.push_back(static_cast<uint32_t>(index));
    }
    if (scratch.size() == 3)
        addObjTriangle({scratch[0], scratch[1], scratch[2]}, material, edges, mesh);
    else
        addObjFaceRing(scratch, edges);
}

// Scratch lists reused from face to face.
struct ObjFaceScratch {
    std::vector<int> indices;
    std::vector<uint32_t> corners;
    std::vector<Vec3> points;
    std::vector<uint32_t> triangle;
};

// One face of `cornerCount` corners from `begin` in the shape's index list: its triangles, each with
// its sides as edges. A small face takes the reader's triangles when they all lie inside it (or it
// names a position that does not exist, which the reader cut its own way); any other face is cut by
// triangulatePolygon over its valid corners.
void addObjFace(const std::vector<tinyobj::index_t>& shapeIndices, std::size_t begin, std::size_t cornerCount,
                int32_t material, ObjFaceScratch& scratch, EdgeListBuilder& edges, PreviewMesh& mesh)
{
    const std::size_t end = std::min(begin + cornerCount, shapeIndices.size());
    scratch.indices.clear();
    for (std::size_t k = begin; k < end; ++k)
        scratch.indices.push_back(shapeIndices[k].vertex_index);
    const std::size_t vertexCount = mesh.vertices.size();
    scratch.corners.clear();
    for (const int index : scratch.indices) {
        if (index >= 0 && static_cast<std::size_t>(index) < vertexCount)
            scratch.corners.push_back(static_cast<uint32_t>(index));
    }
    const bool allValid = scratch.corners.size() == scratch.indices.size();
    if (scratch.indices.size() == 3) {
        addObjFaceTriangle(scratch.indices, {0, 1, 2}, material, scratch.triangle, edges, mesh);
        return;
    }
    scratch.points.clear();
    for (const uint32_t corner : scratch.corners)
        scratch.points.push_back(mesh.vertices[corner]);
    if (scratch.indices.size() <= kObjReaderTriangulationCorners) {
        const std::vector<PolygonTriangle> reader = objReaderFaceTriangles(scratch.indices, mesh.vertices);
        if (!allValid || trianglesFollowPolygon(scratch.points, reader)) {
            for (const PolygonTriangle& triangle : reader)
                addObjFaceTriangle(scratch.indices, triangle, material, scratch.triangle, edges, mesh);
            return;
        }
    }
    if (scratch.corners.size() < 3) {
        addObjFaceRing(scratch.corners, edges);
        return;
    }
    const PolygonTriangulation cut = triangulatePolygon(scratch.points);
    for (const PolygonTriangle& triangle : cut.triangles) {
        addObjTriangle({scratch.corners[triangle[0]], scratch.corners[triangle[1]], scratch.corners[triangle[2]]},
                       material, edges, mesh);
    }
}

// The common face of a triangulated file, three corners with valid position indices, added as
// addObjFace adds it without gathering the corners first; false, with nothing added, for any other face.
bool addObjPlainTriangle(const std::vector<tinyobj::index_t>& indices, std::size_t begin, int32_t material,
                         EdgeListBuilder& edges, PreviewMesh& mesh)
{
    if (begin + 3 > indices.size()) return false;
    const std::size_t vertexCount = mesh.vertices.size();
    const auto valid = [&](int index) { return index >= 0 && static_cast<std::size_t>(index) < vertexCount; };
    const int a = indices[begin].vertex_index;
    const int b = indices[begin + 1].vertex_index;
    const int c = indices[begin + 2].vertex_index;
    if (!valid(a) || !valid(b) || !valid(c)) return false;
    addObjTriangle({static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)}, material, edges,
                   mesh);
    return true;
}

// Adds the faces of every shape. Corners without a valid position index are left out. The reader
// keeps a face's corner count in a byte: the faces of `longFaces` (by their place among all the
// faces of the shapes) take their count from the text instead.
void addObjFaces(const std::vector<tinyobj::shape_t>& shapes, std::size_t materialCount,
                 const std::vector<ObjLongFace>& longFaces, PreviewMesh& mesh)
{
    std::size_t faceCount = 0;
    std::size_t cornerTotal = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        faceCount += shape.mesh.num_face_vertices.size();
        cornerTotal += shape.mesh.indices.size();
    }
    // A face of n corners (three or more, as the reader keeps them) becomes n - 2 triangles.
    const std::size_t triangleCount = cornerTotal > 2 * faceCount ? cornerTotal - 2 * faceCount : 0;
    const std::size_t expectedEdges = expectedTriangleMeshEdges(3 * triangleCount, triangleCount, mesh.vertices.size());
    mesh.edges.reserve(expectedEdges);
    EdgeListBuilder edges(mesh.edges, 0, mesh.vertices.size(), expectedEdges);
    mesh.triangles.reserve(triangleCount);
    mesh.triangleMaterials.reserve(triangleCount);

    ObjFaceScratch scratch;
    std::size_t faceNumber = 0;
    std::size_t nextLongFace = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        std::size_t offset = 0;
        for (std::size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face, ++faceNumber) {
            std::size_t cornerCount = shape.mesh.num_face_vertices[face];
            if (nextLongFace < longFaces.size() && longFaces[nextLongFace].face == faceNumber)
                cornerCount = static_cast<std::size_t>(longFaces[nextLongFace++].corners);
            const std::size_t begin = offset;
            offset += cornerCount;
            if (cornerCount < 2) continue;
            const int32_t material = objFaceMaterial(shape.mesh, face, materialCount);
            if (cornerCount == 3 && addObjPlainTriangle(shape.mesh.indices, begin, material, edges, mesh)) continue;
            addObjFace(shape.mesh.indices, begin, cornerCount, material, scratch, edges, mesh);
        }
    }
}

// Lines the program never reads but tinyobjloader stores, at a cost out of all proportion to their
// text or unsafely, become comments before the text reaches it: "vw" (vertex weights: joint ids kept
// without a range check), "t" (tags: "t a 8192/8192/8192" of 20 bytes sizes three lists of 8192
// values), "l" and "p" (lines and points: a list of their own each, some 100 bytes for "l 1 2").
// The text keeps its length and line numbers, and the faces, vertices and materials read are the same.
constexpr std::string_view kObjUnreadKeywords[] = {"vw", "t", "l", "p"};

// Comments out the lines of one keyword. `begin` starts a line, and a line starts after a '\r' or
// '\n', as the reader splits lines. Only the keyword's last letter followed by a blank is looked for
// (memchr), and each found is checked in place: the scan costs a fraction of the parse, also on files
// of millions of lines.
void commentOutObjKeywordLines(char* begin, char* end, std::string_view keyword)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const std::size_t lead = keyword.size() - 1;
    for (char* last = begin;
         (last = static_cast<char*>(std::memchr(last, keyword.back(), static_cast<std::size_t>(end - last)))); ++last) {
        if (last + 1 == end || !blank(last[1])) continue;
        if (static_cast<std::size_t>(last - begin) < lead || std::memcmp(last - lead, keyword.data(), lead) != 0)
            continue;
        char* first = last - lead;
        const char* before = first;
        while (before != begin && blank(before[-1]))
            --before;
        if (before == begin || before[-1] == '\n' || before[-1] == '\r') *first = '#';
    }
}

void commentOutObjUnreadLines(char* begin, char* end)
{
    for (const std::string_view keyword : kObjUnreadKeywords)
        commentOutObjKeywordLines(begin, end, keyword);
}

// Whether the reader may build what the text holds: the mesh vertex budget, six face corners for each
// vertex of it (about two triangles a vertex, as many as a glTF model may index), and the triangles
// the faces make.
bool objWithinBudget(const ObjTextCount& count)
{
    return count.vertices <= kMeshVertexBudget && count.faceCorners <= kObjFaceCornerBudget &&
           count.faces <= kObjFaceBudget && count.triangles <= kObjTriangleBudget &&
           count.normals <= kMeshVertexBudget && count.texcoords <= kMeshVertexBudget &&
           count.materialUses <= kObjFaceBudget;
}

// "vertices exceed the budget of 2000000" or "face corners exceed the budget of 12000000"; empty
// within the budget.
std::string objBudgetRefusal(const ObjTextCount& count)
{
    if (count.vertices > kMeshVertexBudget)
        return std::string(kVertexBudgetExceeded) + std::to_string(kMeshVertexBudget);
    if (count.faceCorners > kObjFaceCornerBudget)
        return std::string(kObjFaceCornerBudgetExceeded) + std::to_string(kObjFaceCornerBudget);
    if (count.faces > kObjFaceBudget) return std::string(kObjFaceBudgetExceeded) + std::to_string(kObjFaceBudget);
    if (count.triangles > kObjTriangleBudget)
        return std::string(kObjTriangleBudgetExceeded) + std::to_string(kObjTriangleBudget);
    if (count.normals > kMeshVertexBudget)
        return std::string(kObjNormalBudgetExceeded) + std::to_string(kMeshVertexBudget);
    if (count.texcoords > kMeshVertexBudget)
        return std::string(kObjTexcoordBudgetExceeded) + std::to_string(kMeshVertexBudget);
    if (count.materialUses > kObjFaceBudget)
        return std::string(kObjMaterialUseBudgetExceeded) + std::to_string(kObjFaceBudget);
    return {};
}

// The text of an OBJ file for the reader, handed on in blocks that end at a line break: no more than
// a block and one line are in memory at once beside the reader's own lists, and in every block the
// lines the program never reads are commented out as whole lines. Bounded like a whole-file read: past
// `maxBytes` the text ends early and `tooLarge` says so. The vertices and face corners of every block
// are counted before it is handed on; once they pass the budget the text ends early too, and
// `overBudget` says so.
class ObjTextBuffer : public std::streambuf {
public:
    ObjTextBuffer(const std::filesystem::path& path, std::uintmax_t maxBytes)
        : status_(openModelFileStatus(path, file_)), maxBytes_(maxBytes), block_(kObjReadBlockBytes)
    {
    }

    ExistingFileStatus status() const { return status_; }
    bool tooLarge() const { return tooLarge_; }
    bool readFailed() const { return readFailed_; }
    bool overBudget() const { return !objWithinBudget(count_); }
    const ObjTextCount& count() const { return count_; }
    // The file's size when it was opened.
    std::uintmax_t size() const { return file_.size(); }

    // The first bytes of the file, up to `bytes`, read ahead before the reader starts.
    std::string_view head(std::size_t bytes)
    {
        readMore();
        return {block_.data(), std::min(bytes, filled_)};
    }

    // Takes the next block as the reader would, without a reader; false at the end of the text.
    bool skipBlock()
    {
        if (underflow() == traits_type::eof()) return false;
        setg(eback(), egptr(), egptr());
        return true;
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        std::memmove(block_.data(), block_.data() + handed_, filled_ - handed_);
        filled_ -= handed_;
        handed_ = 0;
        for (;;) {
            readMore();
            std::size_t cut = filled_;
            if (!end_) {
                while (cut > 0 && block_[cut - 1] != '\n' && block_[cut - 1] != '\r')
                    --cut;
            }
            if (cut > 0) {
                countObjLines({block_.data(), cut}, count_);
                if (overBudget()) return traits_type::eof();
                commentOutObjUnreadLines(block_.data(), block_.data() + cut);
                setg(block_.data(), block_.data(), block_.data() + cut);
                handed_ = cut;
                return traits_type::to_int_type(block_[0]);
            }
            if (end_) return traits_type::eof();
            block_.resize(block_.size() * 2); // a line longer than the block
        }
    }

private:
    // Fills the block from the file, up to its size; at the end of the file (or past the bound, or
    // on a read error) `end_` is set.
    void readMore()
    {
        while (!end_ && filled_ < block_.size()) {
            const std::int64_t got = file_.read(block_.data() + filled_, block_.size() - filled_);
            if (got <= 0) {
                readFailed_ = got < 0;
                end_ = true;
                break;
            }
            filled_ += static_cast<std::size_t>(got);
            total_ += static_cast<std::uintmax_t>(got);
            if (total_ > maxBytes_) {
                tooLarge_ = true;
                filled_ = 0;
                end_ = true;
            }
        }
    }

    ExistingFile file_;
    ExistingFileStatus status_;
    std::uintmax_t maxBytes_;
    std::uintmax_t total_ = 0;
    std::vector<char> block_;
    std::size_t filled_ = 0; // bytes of the file in the block
    std::size_t handed_ = 0; // of those, the bytes handed to the reader
    ObjTextCount count_;     // of the bytes handed
    bool end_ = false;
    bool tooLarge_ = false;
    bool readFailed_ = false;
};

// Whether the start of an OBJ file shows text that is not UTF-8 (or ASCII): a UTF-16 byte-order mark
// or a zero byte, which no OBJ text holds. Such a file would read as one without geometry.
bool objLooksLikeWideText(std::string_view head)
{
    const bool bom =
        head.size() >= 2 && ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'));
    return bom || head.find('\0') != std::string_view::npos;
}

// The loader's own words for a model file it cannot read, which the load keeps: "Failed to read
// file: " + the name it was handed + ": cannot open " + that name, and a line break; "Empty file.".
constexpr std::string_view kGltfReadFailedPrefix = "Failed to read file: ";
constexpr std::string_view kGltfCannotOpenPrefix = ": cannot open ";
constexpr std::string_view kGltfEmptyFile = "Empty file.";

// The reason a glTF document (a GLB's JSON chunk) cannot be read here, when it is one of the known
// ones: JSON nested too deep or holding more values than the budget, the first version of the format,
// or geometry that only Draco can decode. Empty otherwise.
std::string unsupportedGltfReason(std::string_view text)
{
    // The loader's tree, and its copies of "extras", grow with the values: they are counted first, in a
    // pass that stops at the budget.
    if (const std::uint64_t budget = gltfJsonValueBudget(); countGltfJsonValues(text, budget) > budget)
        return std::string(kGltfJsonValueBudgetExceeded) + std::to_string(budget);
    // tinygltf's own reader copies values recursively: a deep document is refused before it sees it.
    try {
        requireJsonNestingDepth(text);
    } catch (const nlohmann::json::exception& error) {
        return error.what();
    }
    return unsupportedGltfJsonReason(text);
}

// Why the model's own file, read once as `read`, cannot be handed to the loader; empty when it can,
// and then `document` views its JSON (the whole file, or a GLB's JSON chunk).
std::string gltfModelFileRefusal(const std::filesystem::path& path, const BoundedFileRead& read, bool binary,
                                 const std::string& loaderName, std::string_view& document)
{
    if (read.status != FileReadStatus::Ok) {
        if (!read.error.empty()) return read.error;
        if (binary) return std::string(kCannotOpenGltfManifestPrefix) + path.string();
        return std::string(kGltfReadFailedPrefix) + loaderName + std::string(kGltfCannotOpenPrefix) + loaderName + "\n";
    }
    if (binary) {
        const GlbJsonView glb = viewGlbJsonChunk(read.bytes);
        // A version 1 file has one content block and a body instead of chunks: its cause is named
        // before the chunk bounds, which only describe version 2.
        if (glb.version == 1) return std::string(kGltfVersionOneUnsupported);
        if (!glb.error.empty()) return glb.error;
        document = glb.json;
    } else {
        document = read.bytes;
    }
    if (std::string reason = unsupportedGltfReason(document); !reason.empty()) return reason;
    if (!binary && read.bytes.empty()) return std::string(kGltfEmptyFile);
    return {};
}

// Reads the file's positions, materials and faces into `mesh`; false with the status text set when
// it cannot be read. The reader's own lists, several times the mesh's size, are gone on return, before
// the mesh is finished.
bool readObjGeometry(const std::filesystem::path& path, const std::optional<std::filesystem::path>& projectFolder,
                     PreviewMesh& mesh)
{
    const std::string missing = std::string(kObjMissingPrefix) + pathToUtf8(path);
    ObjTextBuffer text(path, kMeshFileMaxBytes);
    if (text.status() != ExistingFileStatus::Ok) {
        const std::string refusal = text.status() == ExistingFileStatus::NotRegular
                                        ? boundedFileRefusal(path, FileReadStatus::NotRegular, kMeshFileMaxBytes)
                                        : std::string();
        mesh.statusText = refusal.empty() ? missing : std::string(kObjLoadFailedPrefix) + refusal;
        return false;
    }
    if (text.size() > kMeshFileMaxBytes) {
        mesh.statusText =
            std::string(kObjLoadFailedPrefix) + boundedFileRefusal(path, FileReadStatus::TooLarge, kMeshFileMaxBytes);
        return false;
    }
    if (objLooksLikeWideText(text.head(kObjTextProbeBytes))) {
        mesh.statusText = std::string(kObjLoadFailedPrefix) + std::string(kObjNotUtf8);
        return false;
    }
    // The reader's lists take some 20 times the text's bytes: the text is counted first, and a file
    // past the budget refused after a pass that holds one block. The reading below counts again, so
    // a file that grows in between is cut off at the budget too.
    ObjTextBuffer counted(path, kMeshFileMaxBytes);
    while (counted.skipBlock()) {
    }
    if (const std::string refusal = objBudgetRefusal(counted.count()); !refusal.empty()) {
        mesh.statusText = std::string(kObjLoadFailedPrefix) + refusal;
        return false;
    }
    std::istream in(&text);
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string error;
    // The material libraries share one mesh file's bound with the OBJ itself.
    ObjMaterialReader materialReader(modelFileScope(path, projectFolder), kMeshFileMaxBytes - text.size());
    // Warnings are not read: the reader keeps none (it would keep one for every face without corners
    // and every unknown material, out of proportion to their text). Faces are read whole, and
    // triangulated as the mesh is built.
    // The reader builds plain lists, freed without allocating: the load budget may refuse inside it.
    bool loaded = false;
    {
        const LoadBudgetRefusalSection refusable;
        loaded = tinyobj::LoadObj(&attributes, &shapes, &materials, nullptr, &error, &in, &materialReader, false, true);
    }
    // A file that grew past the bound or failed while read is refused whatever the reader made of it.
    if (text.tooLarge()) {
        mesh.statusText =
            std::string(kObjLoadFailedPrefix) + boundedFileRefusal(path, FileReadStatus::TooLarge, kMeshFileMaxBytes);
        return false;
    }
    if (text.readFailed()) {
        mesh.statusText = missing;
        return false;
    }
    if (text.overBudget()) {
        mesh.statusText = std::string(kObjLoadFailedPrefix) + objBudgetRefusal(text.count());
        return false;
    }
    if (materialReader.tooManyMaterials()) {
        mesh.statusText = std::string(kObjLoadFailedPrefix) + std::string(kObjMaterialBudgetExceeded) +
                          std::to_string(kObjMaterialBudget);
        return false;
    }
    if (!loaded) {
        mesh.statusText = std::string(kObjLoadFailedPrefix) + error;
        return false;
    }

    const LoadBudgetRefusalSection refusable;
    const std::vector<tinyobj::real_t>& positions = attributes.vertices;
    mesh.vertices.reserve(positions.size() / 3);
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        mesh.vertices.push_back(Vec3{static_cast<float>(positions[i]), static_cast<float>(positions[i + 1]),
                                     static_cast<float>(positions[i + 2])});
    }
    mesh.materials.reserve(materials.size());
    for (std::size_t j = 0; j < materials.size(); ++j)
        mesh.materials.push_back(objMaterial(materials[j], j));
    addObjFaces(shapes, materials.size(), text.count().longFaces, mesh);
    return true;
}

// Converts the model into `mesh`; false with the status text set when it cannot be read. The model's
// own file is read once, and the loader parses those bytes; the files it names are read through the
// model-file rule. `unreadPictures` gets the pictures the loader named but did not read, taken from
// the model it built. The parsed document and its buffers are gone on return, before the mesh is
// finished.
bool readGltfGeometry(const std::filesystem::path& path, const std::optional<std::filesystem::path>& projectFolder,
                      PreviewMesh& mesh, std::vector<std::string>& unreadPictures)
{
    tinygltf::TinyGLTF loader;
    GltfFileScope scope;
    // The file-system callbacks take UTF-8 file names.
    const std::string file = installGltfFileScope(loader, scope, modelFileScope(path, projectFolder));
    installGltfImageDecoder(loader);

    const bool binary = isGlbModelPath(path);
    std::string_view document;
    BoundedFileRead read = readModelFile(path);
    if (const std::string reason = gltfModelFileRefusal(path, read, binary, file, document); !reason.empty()) {
        mesh.statusText = std::string(kGltfLoadFailedPrefix) + reason;
        return false;
    }
    // The loader frees its JSON tree with the library's own destructor, which allocates: it never runs
    // where the load budget may refuse. It is weighed instead, and a document whose parse cannot fit
    // what the budget has left is refused before it is parsed. (What it reads beside the document, the
    // buffers and pictures it names, is bounded by the mesh file's bound.)
    if (gltfLoaderBytesEstimate(document, read.bytes.size() - document.size()) > loadBudgetRoom()) {
        markLoadBudgetExceeded();
        return false;
    }
    // The model counts with the files it names against one mesh file's bound, as when the loader read it.
    scope.bytesRead += read.bytes.size();
    // The folder the loader joins the model's files onto: its name up to the last separator.
    const std::string folder = file.substr(0, file.find_last_of("/\\"));

    tinygltf::Model model;
    std::string error;
    std::string warning;
    const bool loaded = binary ? loader.LoadBinaryFromMemory(&model, &error, &warning,
                                                             reinterpret_cast<const unsigned char*>(read.bytes.data()),
                                                             static_cast<unsigned int>(read.bytes.size()), folder)
                               : loader.LoadASCIIFromString(&model, &error, &warning, read.bytes.data(),
                                                            static_cast<unsigned int>(read.bytes.size()), folder);
    read = BoundedFileRead{};
    if (!loaded) {
        mesh.statusText = std::string(kGltfLoadFailedPrefix) + error;
        return false;
    }
    copyGltfTextures(model, mesh);
    GltfWalkBudget budget = gltfWalkBudget(model);
    for (const tinygltf::Scene& scene : model.scenes) {
        for (const int node : scene.nodes)
            convertGltfNode(model, node, Mat4{}, mesh, budget);
    }
    if (!budget.exceeded.empty()) {
        mesh = PreviewMesh{};
        mesh.statusText = std::string(kGltfLoadFailedPrefix) + budget.exceeded;
        return false;
    }
    unreadPictures = unreadGltfPictures(path, projectFolder, gltfLoaderPictureFiles(model));
    return true;
}

// "SVG load failed: vertices exceed the budget of 2000000: " + path.
std::string svgVertexBudgetRefusal(const std::filesystem::path& path)
{
    return std::string(kSvgLoadFailedPrefix) + std::string(kVertexBudgetExceeded) + std::to_string(kMeshVertexBudget) +
           ": " + path.string();
}

struct SvgImageDelete {
    void operator()(NSVGimage* image) const { nsvgDelete(image); }
};

// The drawing's paths flattened into `mesh`, or the status text that refuses it.
void readSvgPreview(const std::filesystem::path& path, PreviewMesh& mesh)
{
    BoundedFileRead read = readModelFile(path);
    if (read.status != FileReadStatus::Ok) {
        mesh.statusText = std::string(kSvgLoadFailedPrefix) + (read.error.empty() ? path.string() : read.error);
        return;
    }
    const SvgTextSurvey survey = surveySvgText(read.bytes, kMeshVertexBudget);
    if (survey.verdict != SvgNumberVerdict::InRange) {
        mesh.statusText =
            std::string(kSvgLoadFailedPrefix) + std::string(svgNumberRefusal(survey.verdict)) + path.string();
        return;
    }
    // nanosvg keeps the whole drawing before a vertex can be counted: what it would make is weighed
    // from the text first.
    if (survey.weight.fewestVertices > kMeshVertexBudget) {
        mesh.statusText = svgVertexBudgetRefusal(path);
        return;
    }
    if (const uint64_t parseBudget = svgParseByteBudget(kMeshVertexBudget, kLoadMemoryBudget, read.bytes.size());
        survey.weight.mostParseBytes > parseBudget) {
        mesh.statusText = std::string(kSvgLoadFailedPrefix) + std::string(kSvgParseBudgetExceeded) +
                          std::to_string(parseBudget) + " bytes: " + path.string();
        return;
    }
    if (survey.weight.mostGradientSteps > kSvgMostGradientSteps) {
        mesh.statusText = std::string(kSvgLoadFailedPrefix) + std::string(kSvgGradientStepsExceeded) +
                          std::to_string(kSvgMostGradientSteps) + " steps: " + path.string();
        return;
    }
    const std::string units(kSvgUnits);
    // nanosvg parses in place and needs the terminating zero that std::string keeps.
    const std::unique_ptr<NSVGimage, SvgImageDelete> image(
        nsvgParse(read.bytes.data(), units.c_str(), kSvgDotsPerInch));
    if (!image) {
        mesh.statusText = std::string(kSvgLoadFailedPrefix) + path.string();
        return;
    }
    // The parsed paths grow with the file; their flattening does not (a large arc becomes hundreds of
    // pieces), so the vertices are counted before any is made.
    std::size_t vertexCount = 0;
    for (const NSVGshape* shape = image->shapes; shape; shape = shape->next) {
        for (const NSVGpath* svgPath = shape->paths; svgPath; svgPath = svgPath->next) {
            vertexCount += flattenedSvgPathVertexCount(svgPath->pts, svgPath->npts, kSvgFlatteningTolerance,
                                                       kSvgMaxPiecesPerSegment);
            if (vertexCount <= kMeshVertexBudget) continue;
            mesh.statusText = svgVertexBudgetRefusal(path);
            return;
        }
    }
    mesh.vertices.reserve(vertexCount);
    mesh.edges.reserve(vertexCount);
    for (const NSVGshape* shape = image->shapes; shape; shape = shape->next) {
        for (const NSVGpath* svgPath = shape->paths; svgPath; svgPath = svgPath->next) {
            const auto first = static_cast<uint32_t>(mesh.vertices.size());
            appendFlattenedSvgPath(svgPath->pts, svgPath->npts, kSvgFlatteningTolerance, kSvgMaxPiecesPerSegment,
                                   mesh.vertices);
            const auto last = static_cast<uint32_t>(mesh.vertices.size());
            if (last - first < 2) continue;
            for (uint32_t v = first; v + 1 < last; ++v)
                mesh.edges.push_back({v, v + 1});
            if (svgPath->closed) mesh.edges.push_back({last - 1, first});
        }
    }
    finishLoadedMesh(mesh, kSvgNoPaths);
}

// The small picture and the traced outline in `mesh`, or the status text of a picture that does not decode.
void readRasterPreview(const std::filesystem::path& path, const RasterTraceResult& trace, SharedPictureDecode& picture,
                       PreviewMesh& mesh)
{
    if (trace.traced) mesh.polylines = trace.paths;
    const DecodedImage& image = picture.image();
    if (image.empty() || image.width <= 0 || image.height <= 0) {
        mesh.statusText = std::string(kRasterLoadFailedPrefix) + path.string();
    } else {
        const int64_t width = image.width;
        const int64_t height = image.height;
        mesh.rasterWidth = std::min(image.width, kRasterPreviewMaxSide);
        mesh.rasterHeight = std::min(image.height, kRasterPreviewMaxSide);
        mesh.rasterPixels.resize(static_cast<std::size_t>(mesh.rasterWidth) *
                                 static_cast<std::size_t>(mesh.rasterHeight));
        const uint8_t* source = image.pixels.get();
        for (int32_t y = 0; y < mesh.rasterHeight; ++y) {
            const int64_t row = y * height / mesh.rasterHeight;
            for (int32_t x = 0; x < mesh.rasterWidth; ++x) {
                const int64_t column = x * width / mesh.rasterWidth;
                const uint8_t* pixel = source + (row * width + column) * 4;
                std::memcpy(
                    &mesh.rasterPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mesh.rasterWidth) +
                                       static_cast<std::size_t>(x)],
                    pixel, 4);
            }
        }
    }
    mesh.updatePolylineBounds();
}

// Runs `load` (filling the mesh it is given) under the load budget. A load that passes the budget
// keeps nothing: its mesh is only the refusal, `prefix` + "needs more than N MB of memory: " +
// `pathText`. Only the budget's own refusal is caught: a heap out of room stays the caller's failure.
template <typename Load> PreviewMesh loadWithinBudget(std::string_view prefix, const std::string& pathText, Load&& load)
{
    PreviewMesh mesh;
    const std::optional<uint64_t> refusedAt =
        loadBudgetRefusedAt(kLoadMemoryBudget, [&](const LoadBudgetScope&) { load(mesh); });
    if (!refusedAt) return mesh;
    PreviewMesh refused;
    refused.statusText = std::string(prefix) + loadBudgetRefusal(*refusedAt, pathText);
    return refused;
}

} // namespace

std::filesystem::path previewSourcePath(const AssetRecord& asset, const std::filesystem::path& projectDirectory)
{
    return projectDirectory / asset.source;
}

std::size_t dropNonFiniteVertices(PreviewMesh& mesh)
{
    const auto finite = [](const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    // Most meshes have none: they are scanned once and keep every list as it is.
    const auto firstDropped = std::find_if_not(mesh.vertices.begin(), mesh.vertices.end(), finite);
    if (firstDropped == mesh.vertices.end()) return 0;

    constexpr uint32_t kDropped = UINT32_MAX;
    std::vector<uint32_t> renumbered(mesh.vertices.size(), kDropped);
    std::size_t kept = 0;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Vec3& p = mesh.vertices[v];
        if (!finite(p)) continue;
        renumbered[v] = static_cast<uint32_t>(kept);
        mesh.vertices[kept++] = p;
    }
    const std::size_t dropped = mesh.vertices.size() - kept;
    mesh.vertices.resize(kept);

    const auto keep = [&](auto& corners) {
        for (auto& corner : corners) {
            if (corner >= renumbered.size() || renumbered[corner] == kDropped) return false;
            corner = renumbered[corner];
        }
        return true;
    };
    std::erase_if(mesh.edges, [&](MeshEdge& edge) { return !keep(edge); });
    const bool withMaterials = mesh.triangleMaterials.size() == mesh.triangles.size();
    const bool withUvs = mesh.triangleUvs.size() == mesh.triangles.size();
    std::size_t next = 0;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        if (!keep(mesh.triangles[t])) continue;
        mesh.triangles[next] = mesh.triangles[t];
        if (withMaterials) mesh.triangleMaterials[next] = mesh.triangleMaterials[t];
        if (withUvs) mesh.triangleUvs[next] = mesh.triangleUvs[t];
        ++next;
    }
    mesh.triangles.resize(next);
    if (withMaterials) mesh.triangleMaterials.resize(next);
    if (withUvs) mesh.triangleUvs.resize(next);
    return dropped;
}

void finishLoadedMesh(PreviewMesh& mesh, std::string_view emptyStatus)
{
    const std::size_t dropped = dropNonFiniteVertices(mesh);
    mesh.normalizeToUnitBox();
    mesh.buildClusters();
    mesh.updatePreviewPlane();
    if (!mesh.vertices.empty() && !mesh.edges.empty()) return;
    mesh.statusText = std::string(emptyStatus);
    if (dropped > 0)
        mesh.statusText +=
            std::string(kNonFiniteVerticesPrefix) + std::to_string(dropped) + std::string(kNonFiniteVerticesSuffix);
}

PreviewMesh loadObjPreview(const std::filesystem::path& path, const std::optional<std::filesystem::path>& projectFolder)
{
    return loadWithinBudget(kObjLoadFailedPrefix, utf8TextOfNative(path.native()), [&](PreviewMesh& mesh) {
        if (readObjGeometry(path, projectFolder, mesh)) finishLoadedMesh(mesh, kObjNoEdges);
    });
}

PreviewMesh loadGltfPreview(const std::filesystem::path& path,
                            const std::optional<std::filesystem::path>& projectFolder,
                            std::vector<std::string>* unreadPictures)
{
    std::vector<std::string> unread;
    PreviewMesh mesh =
        loadWithinBudget(kGltfLoadFailedPrefix, utf8TextOfNative(path.native()), [&](PreviewMesh& loading) {
            if (readGltfGeometry(path, projectFolder, loading, unread)) finishLoadedMesh(loading, kGltfNoEdges);
        });
    if (unreadPictures) *unreadPictures = mesh.statusText.empty() ? std::move(unread) : std::vector<std::string>{};
    return mesh;
}

PreviewMesh loadSvgPreview(const std::filesystem::path& path)
{
    return loadWithinBudget(kSvgLoadFailedPrefix, utf8TextOfNative(path.native()),
                            [&](PreviewMesh& mesh) { readSvgPreview(path, mesh); });
}

PreviewMesh loadRasterPreview(const std::filesystem::path& path, const ProjectFolder& project,
                              const RasterTraceResult& trace, SharedPictureDecode* picture)
{
    return loadWithinBudget(kRasterLoadFailedPrefix, utf8TextOfNative(path.native()), [&](PreviewMesh& mesh) {
        if (picture && picture->file() == path) {
            readRasterPreview(path, trace, *picture, mesh);
            return;
        }
        SharedPictureDecode own(path, project);
        readRasterPreview(path, trace, own, mesh);
    });
}

PreviewMesh loadProceduralPreview(const AssetRecord& asset, const std::filesystem::path& projectDirectory,
                                  const GeneratorVersions& generatorVersions)
{
    PreviewMesh mesh;
    try {
        const ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(
            previewSourcePath(asset, projectDirectory), ProjectFolder(projectDirectory));
        // An unregistered generator does not make the stored mesh stale.
        const auto registered = generatorVersions.find(definition.generatorId);
        if (registered != generatorVersions.end() && registered->second != definition.generatorVersion) {
            mesh.statusText = std::string(kProceduralOutdated);
            return mesh;
        }
        // The mesh cache the editor, the bake and the pack take: inside the project, links resolved.
        ProceduralGenerationResult result = ProceduralAssetSerializer::loadMeshCache(
            projectMeshCacheFile(definition, projectDirectory, asset.id), ProjectFolder(projectDirectory));
        if (!result.cancelled && result.error.empty() && result.mesh.isDrawable()) {
            PreviewMesh stored = std::move(result.mesh);
            stored.updatePreviewPlane();
            return stored;
        }
        mesh.statusText = result.error.empty() ? std::string(kProceduralNoPreview) : result.error;
    } catch (const std::exception& error) {
        mesh.statusText = std::string(kProceduralInvalidPrefix) + error.what();
    }
    return mesh;
}

} // namespace kavro_engine
