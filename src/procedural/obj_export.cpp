// OBJ and MTL export of procedural results.

#include "procedural/obj_export.hpp"

#include "procedural/procedural_constants.hpp"

#include <locale>
#include <sstream>

namespace kavro_engine {

namespace {

// OBJ and MTL export.
constexpr int kObjExportPrecision = 9; // significant digits of every printed number
constexpr std::string_view kObjExportHeader = "# KavroEngine procedural OBJ export";

// The classic locale keeps a point as decimal mark and leaves out digit grouping, whatever the
// global locale is. Nine significant digits let a 32-bit float be read back unchanged.
std::ostringstream makeTextStream()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(kObjExportPrecision);
    return out;
}

// 1-based index as OBJ counts; widened so that the largest u32 index cannot wrap.
uint64_t objIndex(uint32_t index)
{
    return static_cast<uint64_t>(index) + 1;
}

// Returns false and leaves the output untouched when the triangle has no usable material: no
// materials at all, a material list shorter than the triangles, or an index that is negative or
// past the end.
bool materialIndexOf(const PreviewMesh& mesh, size_t triangle, size_t& material)
{
    if (mesh.materials.empty() || triangle >= mesh.triangleMaterials.size()) return false;
    const int32_t index = mesh.triangleMaterials[triangle];
    if (index < 0 || static_cast<size_t>(index) >= mesh.materials.size()) return false;
    material = static_cast<size_t>(index);
    return true;
}

// Writes a material line only when the material changes: triangles with materials 0, 0, 1 give two
// such lines.
void writeFaces(std::ostringstream& out, const PreviewMesh& mesh)
{
    const size_t vertexCount = mesh.vertices.size();
    bool hasLastMaterial = false;
    size_t lastMaterial = 0;
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        const MeshTriangle& triangle = mesh.triangles[i];
        // A triangle pointing past the vertices is skipped, but i still advances, so later
        // triangles keep their own material entry.
        if (triangle[0] >= vertexCount || triangle[1] >= vertexCount || triangle[2] >= vertexCount) continue;
        size_t material = 0;
        if (materialIndexOf(mesh, i, material) && (!hasLastMaterial || material != lastMaterial)) {
            // The id must be the same one mtlExportText writes after newmtl, since the two files
            // are joined by this name.
            out << "usemtl " << mesh.materials[material].id << '\n';
            lastMaterial = material;
            hasLastMaterial = true;
        }
        // Zero-based corners 0, 1, 2 come out as "f 1 2 3".
        out << "f " << objIndex(triangle[0]) << ' ' << objIndex(triangle[1]) << ' ' << objIndex(triangle[2]) << '\n';
    }
}

} // namespace

// Takes the stem as UTF-8 bytes, so the name does not depend on the platform's narrow encoding.
std::string objMaterialFileName(const std::filesystem::path& objPath)
{
    const std::u8string stem = objPath.stem().u8string();
    return std::string(stem.begin(), stem.end()) + std::string(kObjExportMaterialSuffix);
}

// The order matters to readers: the material library precedes its first use, and vertices precede
// the faces and lines that index them.
std::string objExportText(const ProceduralGenerationResult& result, std::string_view materialFileName)
{
    const PreviewMesh& mesh = result.mesh;
    std::ostringstream out = makeTextStream();
    out << kObjExportHeader << '\n';
    // These counts are the mesh's own, taken before faces and edges with bad indices are left out.
    out << "# Vertices: " << mesh.vertices.size() << " | Triangles: " << mesh.triangles.size()
        << " | Edges: " << mesh.edges.size() << '\n';
    if (!mesh.materials.empty()) out << "mtllib " << materialFileName << '\n';
    for (const Vec3& vertex : mesh.vertices)
        out << "v " << vertex.x << ' ' << vertex.y << ' ' << vertex.z << '\n';
    out << "s off\n";
    writeFaces(out, mesh);
    const size_t vertexCount = mesh.vertices.size();
    for (const MeshEdge& edge : mesh.edges) {
        if (edge[0] >= vertexCount || edge[1] >= vertexCount) continue;
        out << "l " << objIndex(edge[0]) << ' ' << objIndex(edge[1]) << '\n';
    }
    // Groups are written as comment lines, which OBJ readers pass over.
    for (const SemanticGroup& group : result.semanticGroups)
        out << "# semantic-group " << group.id << " | " << group.name << '\n';
    return out.str();
}

// Gives an empty text for a mesh without materials, matching the missing mtllib line in the OBJ.
std::string mtlExportText(const PreviewMesh& mesh)
{
    std::ostringstream out = makeTextStream();
    for (const PreviewMaterial& material : mesh.materials) {
        const Color4& color = material.baseColor;
        out << "newmtl " << material.id << '\n';
        out << "Kd " << color.r << ' ' << color.g << ' ' << color.b << '\n';
        out << "d " << color.a << '\n';
        out << '\n';
    }
    return out.str();
}

} // namespace kavro_engine
