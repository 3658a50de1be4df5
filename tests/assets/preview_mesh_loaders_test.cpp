// Preview-mesh loaders: OBJ with materials and bad indices, glTF and GLB, SVG paths, raster
// previews, and their status texts.

#include "assets/preview_mesh_loaders.hpp"

#include "assets/assets_constants.hpp"
#include "assets/svg_flattening.hpp"
#include "mesh/polygon_triangulation.hpp"
#include "document/utf8_path.hpp"
#include "support/mesh_fixture.hpp"
#include "support/heap_peak.hpp"
#include "support/png_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    test::writeFileText(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void expectIndicesBelowVertexCount(const PreviewMesh& mesh)
{
    for (const MeshEdge& edge : mesh.edges) {
        EXPECT_LT(edge[0], mesh.vertices.size());
        EXPECT_LT(edge[1], mesh.vertices.size());
        EXPECT_LT(edge[0], edge[1]);
    }
    for (const MeshTriangle& triangle : mesh.triangles) {
        for (const uint32_t corner : triangle)
            EXPECT_LT(corner, mesh.vertices.size());
    }
}

TEST(ObjPreview, QuadWithMaterialIsTriangulatedNormalisedAndClustered)
{
    test::TempDir dir;
    test::writeFileText(dir / "quad.mtl", "newmtl red\nKd 1 0 0\nd 1.5\n");
    test::writeFileText(dir / "quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\n"
                                          "usemtl red\nf 1 2 3 4\n");
    const PreviewMesh mesh = loadObjPreview(dir / "quad.obj");
    EXPECT_EQ(mesh.statusText, "");
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, -0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].y, -0.25f);
    EXPECT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.edges.size(), 5u); // the quad's sides and its diagonal
    expectIndicesBelowVertexCount(mesh);
    ASSERT_GE(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].id, "red");
    EXPECT_EQ(mesh.materials[0].name, "red");
    EXPECT_EQ(mesh.materials[0].baseColor.r, 1.0f);
    EXPECT_EQ(mesh.materials[0].baseColor.b, 0.0f);
    EXPECT_EQ(mesh.materials[0].baseColor.a, 1.0f); // dissolve clamped
    EXPECT_EQ(mesh.materials[0].textureIndex, -1);
    EXPECT_EQ(mesh.triangleMaterials, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(mesh.triangleClusters.size(), 2u);
    EXPECT_EQ(mesh.triangleEdges.size(), 2u);
    EXPECT_TRUE(mesh.triangleUvs.empty());
}

TEST(ObjPreview, UnnamedMaterialGetsIndexedId)
{
    test::TempDir dir;
    test::writeFileText(dir / "m.mtl", "newmtl\nKd 0 0 1\n");
    test::writeFileText(dir / "m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const PreviewMesh mesh = loadObjPreview(dir / "m.obj");
    bool found = false;
    for (std::size_t j = 0; j < mesh.materials.size(); ++j) {
        if (mesh.materials[j].baseColor.b == 1.0f && mesh.materials[j].baseColor.r == 0.0f) {
            EXPECT_EQ(mesh.materials[j].id, "obj-material-" + std::to_string(j));
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(ObjPreview, FaceIndicesOutsideTheVertexListNeverReachEdgesOrTriangles)
{
    test::TempDir dir;
    test::writeFileText(dir / "bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\nf 3 -7 2\nf 1 2 5 6\n");
    const PreviewMesh mesh = loadObjPreview(dir / "bad.obj");
    EXPECT_EQ(mesh.statusText, "");
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.edges.size(), 3u);
    expectIndicesBelowVertexCount(mesh);
}

// Material libraries are read where they lie: beside the model, above it, or by an absolute path.
TEST(ObjPreview, MaterialLibrariesAreReadWhereTheyLie)
{
    test::TempDir root;
    test::writeFileText(root / "m.mtl", "newmtl above\nKd 0 1 0\n");
    test::writeFileText(root / "materials" / "red.mtl", "newmtl red\nKd 1 0 0\n");
    test::writeFileText(root / "absolute.mtl", "newmtl absolute\nKd 0 0 1\n");
    const std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl above\nf 1 2 3\n";
    struct Case {
        std::string library;
        const char* material;
    };
    const Case cases[] = {
        {"../m.mtl", "above"},
        {"../materials/red.mtl", "red"},
        {pathToUtf8(root / "absolute.mtl"), "absolute"},
    };
    for (const Case& c : cases) {
        test::writeFileText(root / "models" / "m.obj", "mtllib " + c.library + "\n" + faces);
        const PreviewMesh mesh = loadObjPreview(root / "models" / "m.obj");
        EXPECT_EQ(mesh.statusText, "") << c.library;
        EXPECT_EQ(mesh.vertices.size(), 3u);
        ASSERT_EQ(mesh.materials.size(), 1u) << c.library;
        EXPECT_EQ(mesh.materials[0].id, c.material);
    }

    // A folder or a FIFO named as a library is skipped at once; the model loads without it.
    std::filesystem::create_directories(root / "folder.mtl");
    const bool fifo = test::makeFifo(root / "pipe.mtl");
    for (const char* library : {"../folder.mtl", "../pipe.mtl"}) {
        if (!fifo && std::string_view(library) == "../pipe.mtl") continue;
        test::writeFileText(root / "models" / "m.obj", std::string("mtllib ") + library + "\n" + faces);
        const PreviewMesh mesh = loadObjPreview(root / "models" / "m.obj");
        EXPECT_EQ(mesh.statusText, "") << library;
        EXPECT_TRUE(mesh.materials.empty()) << library;
        EXPECT_EQ(mesh.triangles.size(), 1u);
    }
}

// A cylinder as modelling tools export it: side quads and two caps of one face each, the caps in a
// group of their own with a material, and a triangle after them. A cap's count of corners is kept
// whatever its size, past the 255 the reader counts a face's corners up to.
TEST(ObjPreview, FacesOfAnyCornerCountAreTriangulated)
{
    test::TempDir dir;
    test::writeFileText(dir / "cap.mtl", "newmtl cap\nKd 0 0 1\n");
    for (const int segments : {128, 256, 300}) {
        std::string text = "mtllib cap.mtl\n";
        for (int ring = 0; ring < 2; ++ring) {
            for (int i = 0; i < segments; ++i) {
                const double angle = 2.0 * 3.14159265358979 * i / segments;
                text += "v " + std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " " +
                        std::to_string(ring) + "\n";
            }
        }
        text += "g caps\nusemtl cap\nf";
        for (int i = segments; i >= 1; --i)
            text += " " + std::to_string(i);
        text += "\nf";
        for (int i = 1; i <= segments; ++i)
            text += " " + std::to_string(segments + i);
        text += "\ng side\nusemtl none\n";
        for (int i = 1; i <= segments; ++i) {
            const int next = i % segments + 1;
            text += "f " + std::to_string(i) + " " + std::to_string(next) + " " + std::to_string(segments + next) +
                    " " + std::to_string(segments + i) + "\n";
        }
        text += "f " + std::to_string(segments + 1) + " " + std::to_string(segments + 2) + " " +
                std::to_string(segments + 3) + "\n";
        test::writeFileText(dir / "cylinder.obj", text);
        const PreviewMesh mesh = loadObjPreview(dir / "cylinder.obj");
        const std::size_t s = static_cast<std::size_t>(segments);
        EXPECT_EQ(mesh.statusText, "") << segments;
        ASSERT_EQ(mesh.triangles.size(), 2 * (s - 2) + 2 * s + 1) << segments;
        // Two rings, the uprights, a diagonal per quad and the caps' fans (the last triangle's sides are
        // among them).
        EXPECT_EQ(mesh.edges.size(), 2 * s + s + s + 2 * (s - 3)) << segments;
        expectIndicesBelowVertexCount(mesh);
        ASSERT_EQ(mesh.triangleMaterials.size(), mesh.triangles.size());
        EXPECT_EQ(std::count(mesh.triangleMaterials.begin(), mesh.triangleMaterials.end(), 0), 2 * (segments - 2));
        // Each cap's triangles cover it once: their areas add up to the cap's.
        double capArea = 0.0;
        for (std::size_t t = 0; t < 2 * (s - 2); ++t) {
            const Vec3& a = mesh.vertices[mesh.triangles[t][0]];
            const Vec3& b = mesh.vertices[mesh.triangles[t][1]];
            const Vec3& c = mesh.vertices[mesh.triangles[t][2]];
            capArea += 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        }
        const double radius = std::fabs(mesh.vertices[0].x); // the normalised cylinder's
        EXPECT_NEAR(capArea, segments * radius * radius * std::sin(2 * 3.14159265358979 / segments), 1e-3) << segments;
    }
}

// The faces the reader triangulated while reading keep its triangles exactly, unless one of them
// would lie outside the face: a concave face it cut wrongly, or one it left partly uncut, is cut
// inside itself instead.
TEST(ObjPreview, SmallFacesKeepTheReadersTrianglesUnlessTheyLieOutside)
{
    test::TempDir dir;
    std::mt19937 random(98);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int kept = 0;
    int mended = 0;
    for (int face = 0; face < 150; ++face) {
        // A face round a centre away from the origin, convex or notched, in the XY or the XZ plane.
        const int corners = 4 + face % 61;
        const bool notched = face % 3 != 0;
        const double cx = 3.0 * unit(random) - 1.0;
        const double cy = 3.0 * unit(random) - 1.0;
        std::string text;
        std::vector<Vec3> points;
        for (int i = 0; i < corners; ++i) {
            const double angle = 2.0 * 3.14159265358979 * (i + 0.3 * unit(random)) / corners;
            const double radius = notched ? 0.3 + unit(random) : 1.0;
            const Vec3 p{static_cast<float>(cx + radius * std::cos(angle)),
                         static_cast<float>(cy + radius * std::sin(angle)), 0.0f};
            points.push_back(face % 2 == 0 ? p : Vec3{p.x, 0.0f, p.y});
            text += "v " + std::to_string(points.back().x) + " " + std::to_string(points.back().y) + " " +
                    std::to_string(points.back().z) + "\n";
        }
        text += "f";
        for (int i = 1; i <= corners; ++i)
            text += " " + std::to_string(i);
        text += "\n";

        std::istringstream in(text);
        tinyobj::attrib_t attributes;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string error;
        ASSERT_TRUE(tinyobj::LoadObj(&attributes, &shapes, &materials, nullptr, &error, &in, nullptr, true, true));
        std::vector<MeshTriangle> reader;
        std::vector<PolygonTriangle> readerCorners;
        for (const tinyobj::shape_t& shape : shapes) {
            for (std::size_t k = 0; k + 2 < shape.mesh.indices.size(); k += 3) {
                reader.push_back({static_cast<uint32_t>(shape.mesh.indices[k].vertex_index),
                                  static_cast<uint32_t>(shape.mesh.indices[k + 1].vertex_index),
                                  static_cast<uint32_t>(shape.mesh.indices[k + 2].vertex_index)});
                readerCorners.push_back(reader.back());
            }
        }
        // Read from positions as the reader stores them.
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {attributes.vertices[3 * i], attributes.vertices[3 * i + 1], attributes.vertices[3 * i + 2]};

        test::writeFileText(dir / "face.obj", text);
        const PreviewMesh mesh = loadObjPreview(dir / "face.obj");
        ASSERT_EQ(mesh.statusText, "") << text;
        std::vector<PolygonTriangle> loaded(mesh.triangles.begin(), mesh.triangles.end());
        if (trianglesFollowPolygon(points, readerCorners)) {
            EXPECT_EQ(mesh.triangles, reader) << text;
            ++kept;
        } else {
            EXPECT_TRUE(trianglesFollowPolygon(points, loaded)) << text;
            ++mended;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(mended, 0);
}

TEST(ObjPreview, StatusTexts)
{
    test::TempDir dir;
    EXPECT_EQ(loadObjPreview(dir / "none.obj").statusText, "OBJ file is missing: " + pathToUtf8(dir / "none.obj"));

    test::writeFileText(dir / "points.obj", "v 0 0 0\nv 1 0 0\n");
    const PreviewMesh points = loadObjPreview(dir / "points.obj");
    EXPECT_EQ(points.statusText, "OBJ contains no drawable edges");
    EXPECT_EQ(points.vertices.size(), 2u); // what was loaded stays

    // UTF-16 text, with and without a byte-order mark, names its cause.
    const std::string utf16 = std::string("v\0 \0"
                                          "0\0 \0"
                                          "0\0 \0"
                                          "0\0\n\0",
                                          16);
    for (const std::string& bytes : {std::string("\xFF\xFE") + utf16, utf16}) {
        test::writeFileText(dir / "wide.obj", bytes);
        EXPECT_EQ(loadObjPreview(dir / "wide.obj").statusText, "OBJ load failed: OBJ is not UTF-8 text");
    }
}

TEST(GltfPreview, GltfWithBufferFileAndGlbGiveTheSameMesh)
{
    test::TempDir dir;
    const test::TriangleSoup soup = test::gridMesh(3, 2);
    test::writeFileText(dir / "grid.gltf", test::gltfJson(soup, "grid.bin"));
    writeBytes(dir / "grid.bin", test::gltfBufferBytes(soup));
    writeBytes(dir / "grid.glb", test::glbBytes(soup));
    writeBytes(dir / "upper.GLB", test::glbBytes(soup));

    const PreviewMesh text = loadGltfPreview(dir / "grid.gltf");
    const PreviewMesh binary = loadGltfPreview(dir / "grid.glb");
    EXPECT_EQ(text.statusText, "");
    EXPECT_EQ(binary.statusText, "");
    EXPECT_EQ(text.vertices.size(), 12u);
    EXPECT_EQ(text.triangles.size(), 12u);
    EXPECT_EQ(text.edges.size(), binary.edges.size());
    EXPECT_EQ(text.triangles, binary.triangles);
    EXPECT_EQ(text.triangleUvs.size(), 12u);
    EXPECT_EQ(text.triangleClusters.size(), 12u);
    expectIndicesBelowVertexCount(text);
    EXPECT_EQ(loadGltfPreview(dir / "upper.GLB").statusText, "");
}

TEST(GltfPreview, NonFiniteVerticesAreDroppedWithWhatUsesThem)
{
    test::TempDir dir;
    const float inf = std::numeric_limits<float>::infinity();
    const auto write = [&](const test::TriangleSoup& soup) {
        std::string json = test::gltfJson(soup, "m.bin");
        // The accessor's bounds are only a hint; keep the JSON valid.
        for (std::size_t at = json.find("inf"); at != std::string::npos; at = json.find("inf"))
            json.replace(at, 3, "1e39");
        test::writeFileText(dir / "m.gltf", json);
        writeBytes(dir / "m.bin", test::gltfBufferBytes(soup));
        return loadGltfPreview(dir / "m.gltf");
    };
    // Two triangles; the second has one infinite corner.
    const PreviewMesh kept = write({{0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, inf, 0, 0, 2, 1, 0}, {0, 1, 2, 3, 4, 5}});
    EXPECT_EQ(kept.statusText, "");
    EXPECT_EQ(kept.vertices.size(), 5u);
    EXPECT_EQ(kept.triangles, (std::vector<MeshTriangle>{{0, 1, 2}}));
    EXPECT_EQ(kept.triangleUvs.size(), 1u);
    EXPECT_EQ(kept.edges.size(), 4u); // the dropped triangle's side between two finite corners stays
    for (const Vec3& v : kept.vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    expectIndicesBelowVertexCount(kept);

    const PreviewMesh none = write({{0, 0, 0, inf, 0, 0, 0, -inf, 0}, {0, 1, 2}});
    EXPECT_EQ(none.statusText, "glTF contains no drawable edges (non-finite vertices dropped: 2)");
    EXPECT_FALSE(none.isDrawable());
}

TEST(GltfPreview, StatusTexts)
{
    test::TempDir dir;
    // A mixed-case extension is read as JSON, which a GLB is not.
    writeBytes(dir / "mixed.Glb", test::glbBytes(test::gridMesh(1, 1)));
    EXPECT_TRUE(loadGltfPreview(dir / "mixed.Glb").statusText.starts_with("glTF load failed: "));
    EXPECT_TRUE(loadGltfPreview(dir / "none.gltf").statusText.starts_with("glTF load failed: "));

    const test::TriangleSoup soup = test::gridMesh(1, 1);

    test::writeFileText(dir / "empty.gltf", R"({"asset": {"version": "2.0"}})");
    EXPECT_EQ(loadGltfPreview(dir / "empty.gltf").statusText, "glTF contains no drawable edges");

    // Files of a kind this loader cannot read say why.
    const std::string versionOne = "glTF load failed: glTF 1.0 is not supported";
    test::writeFileText(dir / "old.gltf", R"({"asset": {"version": "1.0"}, "meshes": {"box": {}}})");
    EXPECT_EQ(loadGltfPreview(dir / "old.gltf").statusText, versionOne);
    test::writeFileText(dir / "older.gltf", R"({"meshes": {"box": {"primitives": []}}})");
    EXPECT_EQ(loadGltfPreview(dir / "older.gltf").statusText, versionOne);
    std::vector<uint8_t> glbOne = test::glbBytes(soup);
    glbOne[4] = 1;
    writeBytes(dir / "old.glb", glbOne);
    EXPECT_EQ(loadGltfPreview(dir / "old.glb").statusText, versionOne);
    // A binary glTF 1.0 file as written: header, content length and format 0, the JSON, then a body
    // without a chunk header (read as version 2 chunks, its bytes would run past the end).
    const std::string content = R"({"meshes": {"box": {"primitives": []}}})";
    const std::vector<uint8_t> body(16, 0xFF);
    const uint32_t total = static_cast<uint32_t>(20 + content.size() + body.size());
    std::vector<uint8_t> binaryOne = {'g', 'l', 'T', 'F', 1, 0, 0, 0};
    for (const uint32_t value : {total, static_cast<uint32_t>(content.size()), 0u})
        for (int shift = 0; shift < 32; shift += 8)
            binaryOne.push_back(static_cast<uint8_t>(value >> shift));
    binaryOne.insert(binaryOne.end(), content.begin(), content.end());
    binaryOne.insert(binaryOne.end(), body.begin(), body.end());
    writeBytes(dir / "binary-one.glb", binaryOne);
    EXPECT_EQ(loadGltfPreview(dir / "binary-one.glb").statusText, versionOne);
    std::string draco = test::gltfJson(soup, "m.bin");
    draco.insert(1, R"("extensionsUsed": ["KHR_draco_mesh_compression"], )"
                    R"("extensionsRequired": ["KHR_draco_mesh_compression"], )");
    test::writeFileText(dir / "draco.gltf", draco);
    EXPECT_EQ(loadGltfPreview(dir / "draco.gltf").statusText,
              "glTF load failed: Draco-compressed glTF is not supported");
}

TEST(GltfPreview, GlbChunkLengthsBeyondTheFileAreRefusedBeforeReading)
{
    test::TempDir dir;
    const std::vector<uint8_t> valid = test::glbBytes(test::gridMesh(1, 1));
    const auto patched = [&](std::size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = valid;
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    const uint32_t jsonLength = valid[12] | valid[13] << 8 | valid[14] << 16 | valid[15] << 24;
    const std::size_t binHeader = 20 + jsonLength;
    // 28 bytes: a header and a JSON chunk that announces 64 MB.
    std::vector<uint8_t> tiny = {'g', 'l', 'T', 'F', 2, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 4, 'J', 'S', 'O', 'N'};
    tiny.resize(28, ' ');
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"28-byte file with a 64 MB JSON chunk", tiny},
        {"declared length past the end", patched(8, static_cast<uint32_t>(valid.size() + 1))},
        {"JSON chunk past the end", patched(12, static_cast<uint32_t>(valid.size()))},
        {"JSON chunk of 4 GB", patched(12, 0xFFFFFFFFu)},
        {"binary chunk past the end", patched(binHeader, static_cast<uint32_t>(valid.size()))},
    };
    for (const Case& c : cases) {
        writeBytes(dir / "hostile.glb", c.bytes);
        EXPECT_EQ(loadGltfPreview(dir / "hostile.glb").statusText,
                  "glTF load failed: GLB chunk length runs past the end of the file")
            << c.name;
    }
    writeBytes(dir / "valid.glb", valid);
    EXPECT_EQ(loadGltfPreview(dir / "valid.glb").statusText, "");
}

TEST(SvgPreview, PathEndPointsBecomeVerticesJoinedAlongEachPath)
{
    test::TempDir dir;
    test::writeFileText(dir / "d.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
      <polyline points="0,0 10,0 10,10" fill="none" stroke="black"/>
      <polygon points="20,20 40,20 40,40" fill="black"/>
    </svg>)");
    const PreviewMesh mesh = loadSvgPreview(dir / "d.svg");
    EXPECT_EQ(mesh.statusText, "");
    ASSERT_GE(mesh.vertices.size(), 6u);
    // The open polyline: three vertices, two edges; the closed polygon: as many edges as vertices.
    EXPECT_EQ(mesh.edges.size(), 2 + (mesh.vertices.size() - 3));
    EXPECT_EQ(mesh.edges[0], (MeshEdge{0, 1}));
    EXPECT_EQ(mesh.edges[1], (MeshEdge{1, 2}));
    EXPECT_EQ(mesh.edges.back()[0], mesh.vertices.size() - 1);
    EXPECT_EQ(mesh.edges.back()[1], 3u);
    for (const Vec3& vertex : mesh.vertices)
        EXPECT_EQ(vertex.z, 0.0f);
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_EQ(mesh.edgeClusters.size(), mesh.edges.size());
}

// How far a drawing's vertices and edge midpoints stray from the circle through them, as a fraction
// of its mean radius.
double circleDeviation(const PreviewMesh& mesh)
{
    // The centre of the bounds: a closed path repeats its first point, which would pull a mean aside.
    double minX = mesh.vertices[0].x, maxX = minX, minY = mesh.vertices[0].y, maxY = minY;
    for (const Vec3& v : mesh.vertices) {
        minX = std::min<double>(minX, v.x);
        maxX = std::max<double>(maxX, v.x);
        minY = std::min<double>(minY, v.y);
        maxY = std::max<double>(maxY, v.y);
    }
    const double cx = (minX + maxX) / 2.0;
    const double cy = (minY + maxY) / 2.0;
    std::vector<double> radii;
    for (const MeshEdge& edge : mesh.edges) {
        const Vec3& a = mesh.vertices[edge[0]];
        const Vec3& b = mesh.vertices[edge[1]];
        radii.push_back(std::hypot(a.x - cx, a.y - cy));
        radii.push_back(std::hypot((a.x + b.x) * 0.5 - cx, (a.y + b.y) * 0.5 - cy));
    }
    const double mean = std::accumulate(radii.begin(), radii.end(), 0.0) / static_cast<double>(radii.size());
    double worst = 0.0;
    for (const double r : radii)
        worst = std::max(worst, std::fabs(r - mean) / mean);
    return worst;
}

TEST(SvgPreview, CurvesAreFlattenedWithinTheTolerance)
{
    test::TempDir dir;
    // A circle of radius 40 px is four cubic segments; drawn by their end points it was a diamond.
    test::writeFileText(dir / "c.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
      <circle cx="50" cy="50" r="40" fill="black"/></svg>)");
    const PreviewMesh circle = loadSvgPreview(dir / "c.svg");
    EXPECT_EQ(circle.statusText, "");
    EXPECT_GT(circle.vertices.size(), 16u);
    // A quarter pixel out of 40, with room for the parser's own cubic fit of the arc.
    EXPECT_LT(circleDeviation(circle), 0.01);

    // A huge circle reaches the cap of 64 pieces per curved segment (the parser closes it with a
    // straight one); end points stay where they were.
    test::writeFileText(dir / "big.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1e6" height="1e6">
      <circle cx="500000" cy="500000" r="400000" fill="black"/></svg>)");
    const PreviewMesh big = loadSvgPreview(dir / "big.svg");
    EXPECT_LE(big.vertices.size(), 4u * 64u + 2u);
    EXPECT_GT(big.vertices.size(), 4u * 60u);

    std::vector<Vec3> flattened;
    const float cubic[] = {0, 0, 10, 40, 30, 40, 40, 0};
    appendFlattenedSvgPath(cubic, 4, 0.25f, 64, flattened);
    EXPECT_EQ(flattened.front(), (Vec3{0, 0, 0}));
    EXPECT_EQ(flattened.back(), (Vec3{40, 0, 0}));
    const float straight[] = {0, 0, 10, 10, 20, 20, 30, 30};
    EXPECT_EQ(cubicSegmentPieceCount(straight, 0.25f, 64), 1);
}

TEST(SvgPreview, TheVertexCountWeighedAgainstTheBudgetIsTheOneFlatteningMakes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Path {
        const char* name;
        std::vector<float> points;
    };
    const Path paths[] = {
        {"empty", {}},
        {"one point", {3, 4}},
        {"straight and curved", {0, 0, 10, 10, 20, 20, 30, 30, 40, 80, 90, 80, 100, 0}},
        {"at the piece cap", {0, 0, 0, 4e5f, 4e5f, 4e5f, 4e5f, 0}},
        {"a segment cut short", {0, 0, 10, 40, 30, 40, 40, 0, 50, 50, 60}},
        {"not finite", {0, 0, inf, 0, 0, nan, 5, 5, 1, 1, -inf, 2, 3, 3}},
    };
    for (const Path& path : paths) {
        const int pointCount = static_cast<int>(path.points.size() / 2);
        std::vector<Vec3> made;
        appendFlattenedSvgPath(path.points.data(), pointCount, 0.25f, 64, made);
        EXPECT_EQ(flattenedSvgPathVertexCount(path.points.data(), pointCount, 0.25f, 64), made.size()) << path.name;
    }
}

TEST(SvgPreview, StatusTexts)
{
    test::TempDir dir;
    EXPECT_EQ(loadSvgPreview(dir / "none.svg").statusText, "SVG load failed: " + (dir / "none.svg").string());
    test::writeFileText(dir / "empty.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)");
    EXPECT_EQ(loadSvgPreview(dir / "empty.svg").statusText, "SVG contains no drawable paths");
}

TEST(ObjPreview, LinesTheProgramNeverReadsAreIgnored)
{
    test::TempDir dir;
    // tinyobjloader keeps a "vw" joint id without a range check, sizes three lists of up to 8192
    // values for a "t" tag line, and a list for every "l" and "p" line; the program reads none of them.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvw v 4e44\n  vw 0 99999999999 1\nl 1 2 3\n\tp 1\n";
    for (int i = 0; i < 2000; ++i)
        text += "t a 8192/8192/8192\nl 1 2\np 1\n";
    test::writeFileText(dir / "unread.obj", text + "o o\nf 1 2 3\nl 2 3\n");
    PreviewMesh mesh;
    const std::optional<uint64_t> peak = test::heapPeakBytesDuring([&] { mesh = loadObjPreview(dir / "unread.obj"); });
    EXPECT_TRUE(mesh.statusText.empty()) << mesh.statusText;
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.edges.size(), 3u);
    // The tags alone would take 640 MB.
    if (peak) {
        EXPECT_LT(*peak, 4u << 20);
    }
}

// The text reaches the reader in blocks of 64 KiB ending at a line break: a weight line across a
// block's end, a line longer than a block and breaks of every kind still read as one whole text.
TEST(ObjPreview, LongTextReadsWholeAcrossBlocks)
{
    test::TempDir dir;
    const std::string weight = "vw 0 99999999999 1\n";
    std::string text = "v 0 0 0\nv 1 0 0\r\nv 0 1 0\rv 1 1 0\n";
    text += "#" + std::string((std::size_t{1} << 16) - text.size() - 3, 'x') + "\n";
    text += weight;                                             // starts two bytes before the first block's end
    text += "#" + std::string(100000, 'y') + "\r\n  " + weight; // a line longer than a block
    text += "f 1 2 3\r\nf 2 4 3";                               // the last line without a break
    test::writeFileText(dir / "long.obj", text);
    const PreviewMesh mesh = loadObjPreview(dir / "long.obj");
    EXPECT_TRUE(mesh.statusText.empty()) << mesh.statusText;
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.triangles.size(), 2u);
}

TEST(RasterPreview, SamplesDownToAtMost96PixelsPerSide)
{
    test::TempDir dir;
    test::RgbaPicture wide(300, 50, test::kWhite);
    // Preview column 1 samples source column 1 * 300 / 96 = 3; row 2 samples row 2 * 50 / 50 = 2.
    wide.set(3, 2, test::Rgba{200, 10, 20, 255});
    test::writePngFixture(dir / "wide.png", wide);
    test::writePngFixture(dir / "small.png", test::RgbaPicture(40, 40, test::kBlack));

    RasterTraceResult trace;
    trace.traced = true;
    trace.paths = {{{-1.0f, -0.5f}, {1.0f, 0.5f}}};
    const PreviewMesh mesh =
        loadRasterPreview(dir / "wide.png", ProjectFolder((dir / "wide.png").parent_path()), trace);
    EXPECT_EQ(mesh.statusText, "");
    EXPECT_EQ(mesh.rasterWidth, 96);
    EXPECT_EQ(mesh.rasterHeight, 50);
    ASSERT_EQ(mesh.rasterPixels.size(), 96u * 50u);
    uint8_t pixel[4];
    std::memcpy(pixel, &mesh.rasterPixels[2 * 96 + 1], 4);
    EXPECT_EQ(pixel[0], 200);
    EXPECT_EQ(pixel[1], 10);
    EXPECT_EQ(pixel[2], 20);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(mesh.polylines.size(), 1u);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.isDrawable());

    const PreviewMesh small =
        loadRasterPreview(dir / "small.png", ProjectFolder((dir / "small.png").parent_path()), RasterTraceResult{});
    EXPECT_EQ(small.rasterWidth, 40);
    EXPECT_EQ(small.rasterHeight, 40);
    EXPECT_TRUE(small.polylines.empty());
}

TEST(RasterPreview, UndecodablePictureKeepsTheTracedOutline)
{
    test::TempDir dir;
    test::writeFileText(dir / "bad.png", "not a picture");
    RasterTraceResult trace;
    trace.traced = true;
    trace.paths = {{{0.0f, 0.0f}, {1.0f, 1.0f}}};
    const PreviewMesh mesh = loadRasterPreview(dir / "bad.png", ProjectFolder((dir / "bad.png").parent_path()), trace);
    EXPECT_EQ(mesh.statusText, "Raster load failed: " + (dir / "bad.png").string());
    EXPECT_EQ(mesh.polylines.size(), 1u);
    EXPECT_EQ(mesh.rasterWidth, 0);
}

} // namespace
} // namespace kavro_engine
