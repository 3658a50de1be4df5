// glTF conversion: matrices, primitives by mode, accessor checks, materials, mirroring, pictures,
// cyclic hierarchies and the loader's file scope.

#include "assets/gltf_conversion.hpp"

#include "assets/assets_constants.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "document/path_inside_folder.hpp"
#include "document/utf8_path.hpp"
#include "support/special_files.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace kavro_engine {
namespace {

// Builds a model in memory: every accessor gets its own buffer view over one shared buffer.
struct ModelBuilder {
    // Open to the tests, which change nodes, materials or accessors after the builder has added
    // them and before convert reads them.
    tinygltf::Model model;

    // Buffer 0 has to exist before the first addAccessor, which appends to it without a check.
    ModelBuilder() { model.buffers.emplace_back(); }

    // Appends the bytes to buffer 0, covers them with a new view and puts an accessor over that
    // view, whose index is returned. The byte length, type and count are taken as given and not
    // compared, so a test can describe data that does not fit its accessor. A stride of 0 means
    // packed elements.
    int addAccessor(const void* data, std::size_t bytes, int type, int componentType, std::size_t count,
                    std::size_t stride = 0)
    {
        std::vector<unsigned char>& buffer = model.buffers[0].data;
        tinygltf::BufferView view;
        view.buffer = 0;
        // Taken before the insert below, while the buffer's size is still the start of the new
        // bytes: after one triangle of positions, 36 bytes, the next view starts at 36. No padding
        // is added between views.
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        view.byteStride = stride;
        const auto* begin = static_cast<const unsigned char*>(data);
        buffer.insert(buffer.end(), begin, begin + bytes);
        model.bufferViews.push_back(view);
        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model.bufferViews.size() - 1);
        accessor.type = type;
        accessor.componentType = componentType;
        accessor.count = count;
        model.accessors.push_back(accessor);
        return static_cast<int>(model.accessors.size() - 1);
    }

    // Takes three floats a vertex; the count is a whole division, so nine floats give 36 bytes and
    // a count of 3.
    int addPositions(const std::vector<float>& xyz)
    {
        return addAccessor(xyz.data(), xyz.size() * sizeof(float), TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT,
                           xyz.size() / 3);
    }

    int addTexcoords(const std::vector<float>& uv)
    {
        return addAccessor(uv.data(), uv.size() * sizeof(float), TINYGLTF_TYPE_VEC2, TINYGLTF_COMPONENT_TYPE_FLOAT,
                           uv.size() / 2);
    }

    int addIndices(const std::vector<uint16_t>& indices)
    {
        return addAccessor(indices.data(), indices.size() * 2, TINYGLTF_TYPE_SCALAR,
                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, indices.size());
    }

    // The defaults of -1 are how tinygltf marks a value that the file does not set. Without
    // indices the vertices are taken in order, and without a mode the primitive is converted as
    // triangles. Further attributes, such as texture coordinates, are added to the returned copy
    // before it goes to addNode.
    tinygltf::Primitive primitive(int positions, int indices = -1, int mode = -1, int material = -1)
    {
        tinygltf::Primitive p;
        p.attributes["POSITION"] = positions;
        p.indices = indices;
        p.mode = mode;
        p.material = material;
        return p;
    }

    // A node showing a new mesh made of the given primitives; returns the node index.
    int addNode(std::vector<tinygltf::Primitive> primitives)
    {
        tinygltf::Mesh mesh;
        mesh.primitives = std::move(primitives);
        model.meshes.push_back(mesh);
        tinygltf::Node node;
        // The mesh was just appended, so its index is the last one. An empty primitive list still
        // gives the node a mesh, one that adds no vertices, which is how tests make plain parent
        // nodes.
        node.mesh = static_cast<int>(model.meshes.size() - 1);
        model.nodes.push_back(node);
        return static_cast<int>(model.nodes.size() - 1);
    }

    // Converts one node and its children from an identity matrix, without looking at scenes. The
    // order is that of a real load: textures first, then nodes. Each call starts a new mesh, so
    // the builder can be converted again after a change.
    PreviewMesh convert(int node = 0)
    {
        PreviewMesh mesh;
        copyGltfTextures(model, mesh);
        convertGltfNode(model, node, Mat4{}, mesh);
        return mesh;
    }
};

// Three corners in the z = 0 plane, nine floats or 36 bytes; triangleGltf states that same length
// for its buffer.
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Converts one primitive over the four corners of a unit square, so indices 0 to 3 are valid and 4
// upwards are out of range. It adds to the given builder but converts just the node it added, so
// the returned edges count from vertex 0.
std::vector<MeshEdge> edgesOf(ModelBuilder& b, int mode, const std::vector<uint16_t>& indices)
{
    const int positions = b.addPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    const int indexAccessor = b.addIndices(indices);
    const int node = b.addNode({b.primitive(positions, indexAccessor, mode)});
    return b.convert(node).edges;
}

TEST(GltfConversion, TrianglesWithoutIndicesTakeVerticesInThrees)
{
    ModelBuilder b;
    // Seven vertices make two triangles; the seventh is left over, kept as a vertex but used by no
    // triangle.
    const int positions = b.addPositions({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, 2, 1, 0, 9, 9, 9});
    b.addNode({b.primitive(positions)});
    const PreviewMesh mesh = b.convert();
    EXPECT_EQ(mesh.vertices.size(), 7u);
    EXPECT_EQ(mesh.triangles, (std::vector<MeshTriangle>{{0, 1, 2}, {3, 4, 5}}));
    // An edge is stored with its smaller index first, so the closing side from 2 back to 0 becomes
    // {0, 2}. Sides follow the order of the triangles.
    EXPECT_EQ(mesh.edges, (std::vector<MeshEdge>{{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}}));
    EXPECT_EQ(mesh.triangleMaterials, (std::vector<int32_t>{-1, -1}));
    ASSERT_EQ(mesh.triangleUvs.size(), 2u);
    // Without texture coordinates a triangle still gets its entry, filled with zeros, so
    // triangleUvs stays in step with the triangles.
    EXPECT_EQ(mesh.triangleUvs[0][2], Vec2{});
}

TEST(GltfConversion, ModesAddTheirEdgesWithoutDuplicates)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<uint16_t> indices;
        std::vector<MeshEdge> edges;
    };
    // In the loop of two the closing side 2 to 1 is the edge {1, 2} again and is dropped. The
    // index 7 lies past the four vertices, so both strip edges that touch it, 0 to 7 and 7 to 1,
    // are left out. The two triangles have six sides but share 0 to 2, which leaves five edges.
    const Case cases[] = {
        {"points", TINYGLTF_MODE_POINTS, {0, 1, 2}, {}},
        {"lines drop the unpaired index", TINYGLTF_MODE_LINE, {0, 1, 2, 3, 3}, {{0, 1}, {2, 3}}},
        {"lines skip zero length", TINYGLTF_MODE_LINE, {1, 1, 3, 0}, {{0, 3}}},
        {"loop of one", TINYGLTF_MODE_LINE_LOOP, {2}, {}},
        {"loop of two", TINYGLTF_MODE_LINE_LOOP, {1, 2}, {{1, 2}}},
        {"loop of four", TINYGLTF_MODE_LINE_LOOP, {0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}, {0, 3}}},
        {"strip", TINYGLTF_MODE_LINE_STRIP, {3, 2, 1}, {{2, 3}, {1, 2}}},
        {"out-of-range index", TINYGLTF_MODE_LINE_STRIP, {0, 7, 1}, {}},
        {"two triangles share a side",
         TINYGLTF_MODE_TRIANGLES,
         {0, 1, 2, 0, 2, 3},
         {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}}},
        {"unknown mode", 9, {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        ModelBuilder b;
        EXPECT_EQ(edgesOf(b, c.mode, c.indices), c.edges) << c.name;
    }
}

TEST(GltfConversion, StripsAndFansKeepAlternatingWinding)
{
    struct Case {
        int mode;
        std::vector<MeshTriangle> triangles;
    };
    // The second triangle of a strip covers vertices 1, 2 and 3, but taken in that order it would
    // face the other way; swapping its first two corners gives {2, 1, 3}. A fan keeps vertex 0 as
    // the first corner and needs no swap.
    const Case cases[] = {
        {TINYGLTF_MODE_TRIANGLE_STRIP, {{0, 1, 2}, {2, 1, 3}}},
        {TINYGLTF_MODE_TRIANGLE_FAN, {{0, 1, 2}, {0, 2, 3}}},
    };
    for (const Case& c : cases) {
        ModelBuilder b;
        const int positions = b.addPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        b.addNode({b.primitive(positions, b.addIndices({0, 1, 2, 3}), c.mode)});
        EXPECT_EQ(b.convert().triangles, c.triangles) << c.mode;
    }
}

TEST(GltfConversion, MirroredNodeSwapsWindingAndTexcoords)
{
    ModelBuilder b;
    const int positions = b.addPositions(kTriangle);
    const int uvs = b.addTexcoords({0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f});
    // The attribute goes into this copy before addNode, since the node's mesh holds its own copy
    // of the primitive.
    tinygltf::Primitive p = b.primitive(positions);
    p.attributes["TEXCOORD_0"] = uvs;
    b.addNode({p});
    // One negative factor mirrors the node, which turns the winding of its triangles around.
    b.model.nodes[0].scale = {-1.0, 1.0, 1.0};
    const PreviewMesh mesh = b.convert();
    EXPECT_EQ(mesh.vertices[1], (Vec3{-1, 0, 0}));
    // Swapping the last two corners undoes the reversal, so the triangle faces the way it did
    // before mirroring.
    EXPECT_EQ(mesh.triangles, (std::vector<MeshTriangle>{{0, 2, 1}}));
    ASSERT_EQ(mesh.triangleUvs.size(), 1u);
    EXPECT_EQ(mesh.triangleUvs[0][0], (Vec2{0, 0}));
    // The coordinates are swapped along with the corners: the second corner is now vertex 2, whose
    // coordinates are (0, 1). Swapping the indices alone would lay the picture on the wrong
    // corners.
    EXPECT_EQ(mesh.triangleUvs[0][1], (Vec2{0, 1}));
    EXPECT_EQ(mesh.triangleUvs[0][2], (Vec2{1, 0}));
}

TEST(GltfConversion, TexcoordsOfOtherComponentTypesAreZero)
{
    ModelBuilder b;
    const int positions = b.addPositions(kTriangle);
    // Three pairs of bytes that would read as 0 and 1 if they were scaled from 255. They are not
    // converted, so the result is zeros and not some raw 255.
    const uint8_t bytes[] = {0, 0, 255, 0, 0, 255};
    const int uvs = b.addAccessor(bytes, sizeof bytes, TINYGLTF_TYPE_VEC2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, 3);
    tinygltf::Primitive p = b.primitive(positions);
    p.attributes["TEXCOORD_0"] = uvs;
    b.addNode({p});
    const PreviewMesh mesh = b.convert();
    ASSERT_EQ(mesh.triangleUvs.size(), 1u);
    for (const Vec2& uv : mesh.triangleUvs[0])
        EXPECT_EQ(uv, Vec2{});
}

TEST(GltfConversion, UnusablePositionAccessorsAddNothing)
{
    {
        ModelBuilder b;
        // The nine values take 18 bytes, exactly what the accessor claims, so the component type
        // is the sole reason for the refusal.
        const uint16_t shorts[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const int positions =
            b.addAccessor(shorts, sizeof shorts, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, 3);
        b.addNode({b.primitive(positions)});
        EXPECT_TRUE(b.convert().vertices.empty()) << "unsigned short positions";
    }
    {
        ModelBuilder b;
        // Three pairs of floats fill the 24 bytes, so the data fits its accessor and just the VEC2
        // type rules it out.
        const int positions = b.addAccessor(kTriangle.data(), 24, TINYGLTF_TYPE_VEC2, TINYGLTF_COMPONENT_TYPE_FLOAT, 3);
        b.addNode({b.primitive(positions)});
        EXPECT_TRUE(b.convert().vertices.empty()) << "VEC2 positions";
    }
    {
        ModelBuilder b;
        const int positions = b.addPositions(kTriangle);
        b.model.buffers[0].data.pop_back(); // the last element ends one byte past the buffer
        b.addNode({b.primitive(positions)});
        EXPECT_TRUE(b.convert().vertices.empty()) << "short buffer";
    }
    {
        ModelBuilder b;
        const int positions = b.addPositions(kTriangle);
        // With 12 bytes an element, a count of 2^62 needs 3 * 2^64 bytes, which wraps to 0 in 64
        // bits. A bounds check that multiplied without regard to overflow would let it through.
        b.model.accessors[static_cast<std::size_t>(positions)].count = std::size_t{1} << 62;
        b.addNode({b.primitive(positions)});
        EXPECT_TRUE(b.convert().vertices.empty()) << "count far beyond the buffer";
    }
}

TEST(GltfConversion, NonIntegerIndicesKeepVerticesButAddNoGeometry)
{
    ModelBuilder b;
    const int positions = b.addPositions(kTriangle);
    const float floats[] = {0, 1, 2};
    const int indices = b.addAccessor(floats, sizeof floats, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_FLOAT, 3);
    // The primitive names a material that exists, so the empty material list below shows that a
    // refused index list stops the work before the material is added.
    tinygltf::Primitive p = b.primitive(positions, indices, TINYGLTF_MODE_TRIANGLES, 0);
    b.model.materials.emplace_back();
    PreviewMesh mesh;
    // Called directly to see the result, which is false although the positions were already
    // appended. A caller therefore cannot take false to mean that the mesh is unchanged.
    EXPECT_FALSE(convertGltfPrimitive(b.model, p, Mat4{}, mesh));
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_TRUE(mesh.edges.empty());
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_TRUE(mesh.materials.empty());
}

TEST(GltfConversion, IndexReadsHonourSizeStrideAndBufferEnd)
{
    tinygltf::Buffer buffer;
    buffer.data = {1, 2, 3, 4, 5, 6, 7, 8};
    tinygltf::BufferView view;
    // The offsets of view and accessor add up, so element 0 starts at byte 2. The view's
    // byteLength is left at 0, so the end that these reads run into is that of the buffer.
    view.byteOffset = 1;
    tinygltf::Accessor accessor;
    accessor.byteOffset = 1;
    accessor.count = 3;
    uint32_t value = 0;

    accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    ASSERT_TRUE(readGltfIndex(accessor, view, buffer, 1, value));
    // Packed elements are two bytes apart, so element 1 lies at 2 + 2 = 4 and holds the bytes 5
    // and 6. The low byte comes first, which gives 0x0605.
    EXPECT_EQ(value, 0x0605u);
    EXPECT_FALSE(readGltfIndex(accessor, view, buffer, 3, value)) << "beyond the count";

    accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    // A stride of 2 is smaller than the four-byte element, so elements overlap. Element 1 starts
    // at 4 and ends exactly at the buffer's end, byte 8.
    view.byteStride = 2;
    ASSERT_TRUE(readGltfIndex(accessor, view, buffer, 1, value));
    EXPECT_EQ(value, 0x08070605u);
    // Element 2 is within the count but would cover bytes 6 to 9 of a buffer of eight.
    EXPECT_FALSE(readGltfIndex(accessor, view, buffer, 2, value)) << "ends past the buffer";

    accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    view.byteStride = 0;
    ASSERT_TRUE(readGltfIndex(accessor, view, buffer, 2, value));
    // Back to packed bytes, element 2 lies at 2 + 2 = 4, which holds 5.
    EXPECT_EQ(value, 5u);

    accessor.componentType = TINYGLTF_COMPONENT_TYPE_SHORT;
    // Element 0 would fit in the buffer; it is the signed type that is refused, as glTF indices
    // are unsigned.
    EXPECT_FALSE(readGltfIndex(accessor, view, buffer, 0, value));
}

// One strip read through indices of each component size, packed or strided, gives one mesh; an index
// list whose last element ends past the buffer adds no geometry.
TEST(GltfConversion, IndicesOfEverySizeAndStrideGiveTheSameMesh)
{
    // Vertices 1 and 0 come back at the end, so the strip repeats sides and the comparison also
    // covers the dropping of duplicate edges.
    const std::vector<uint32_t> strip = {0, 1, 2, 3, 1, 0};
    // Writes the strip with the given element size and stride and converts it. The count is passed
    // separately, so a caller can claim more elements than the data holds.
    const auto convertWith = [&](int componentType, std::size_t bytes, std::size_t stride, std::size_t count) {
        ModelBuilder b;
        const int positions = b.addPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        const std::size_t step = stride != 0 ? stride : bytes;
        // The gaps between elements are filled with 0xEE, so a read at the wrong step picks up an
        // index far beyond the four vertices and not a harmless zero.
        std::vector<unsigned char> data(step * strip.size(), 0xEE);
        for (std::size_t k = 0; k < strip.size(); ++k)
            for (std::size_t byte = 0; byte < bytes; ++byte)
                data[k * step + byte] = static_cast<unsigned char>(strip[k] >> (8 * byte));
        // Cuts the padding after the last element: six one-byte indices with a stride of 3 need 5
        // * 3 + 1 = 16 bytes, not 18. A check that asked for a full stride after the last element
        // would refuse this valid list.
        data.resize(step * (strip.size() - 1) + bytes); // the last element ends the buffer
        const int indices = b.addAccessor(data.data(), data.size(), TINYGLTF_TYPE_SCALAR, componentType, count, stride);
        const int node = b.addNode({b.primitive(positions, indices, TINYGLTF_MODE_TRIANGLE_STRIP)});
        return b.convert(node);
    };
    const PreviewMesh reference = convertWith(TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, 4, 0, strip.size());
    // The three-vertex windows of the strip are 0 1 2, 1 2 3, 2 3 1 and 3 1 0. The second and
    // fourth have their first two corners swapped, giving {2, 1, 3} and {1, 3, 0}.
    EXPECT_EQ(reference.triangles, (std::vector<MeshTriangle>{{0, 1, 2}, {2, 1, 3}, {2, 3, 1}, {1, 3, 0}}));
    // The four triangles have twelve sides between them, of which six are distinct. They are
    // listed in the order in which they first appear.
    EXPECT_EQ(reference.edges, (std::vector<MeshEdge>{{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}}));
    struct Case {
        int componentType;
        std::size_t bytes;
        std::size_t stride;
    };
    const Case cases[] = {{TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, 1, 0},
                          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, 1, 3},
                          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, 2, 0},
                          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, 2, 6},
                          {TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, 4, 8}};
    for (const Case& c : cases) {
        const PreviewMesh mesh = convertWith(c.componentType, c.bytes, c.stride, strip.size());
        EXPECT_EQ(mesh.triangles, reference.triangles) << c.bytes << " stride " << c.stride;
        EXPECT_EQ(mesh.edges, reference.edges) << c.bytes << " stride " << c.stride;
        // One element too many makes the whole list unusable: the six indices that could be read
        // add nothing either, while the four vertices stay.
        const PreviewMesh tooLong = convertWith(c.componentType, c.bytes, c.stride, strip.size() + 1);
        EXPECT_EQ(tooLong.vertices.size(), 4u);
        EXPECT_TRUE(tooLong.triangles.empty() && tooLong.edges.empty()) << c.bytes << " stride " << c.stride;
    }
}

TEST(GltfConversion, PrimitivesNamingOneMaterialShareIt)
{
    ModelBuilder b;
    tinygltf::Material named;
    named.name = "Paper";
    named.doubleSided = true;
    named.pbrMetallicRoughness.baseColorFactor = {0.5, 0.25, 1.0, 0.75};
    // The unnamed material is glTF index 0 and the named one is index 1, the reverse of the order
    // in which the primitives use them.
    b.model.materials = {tinygltf::Material{}, named};
    const int positions = b.addPositions(kTriangle);
    // The primitives name materials 1, 0, 1 and 5. The last one does not exist in the model.
    b.addNode({b.primitive(positions, -1, -1, 1), b.primitive(positions, -1, -1, 0), b.primitive(positions, -1, -1, 1),
               b.primitive(positions, -1, -1, 5)});
    const PreviewMesh mesh = b.convert();
    ASSERT_EQ(mesh.materials.size(), 2u);
    // Materials enter the mesh in the order of first use, but the id keeps the glTF index, so slot
    // 0 is "gltf-material-1".
    EXPECT_EQ(mesh.materials[0].id, "gltf-material-1");
    EXPECT_EQ(mesh.materials[0].name, "Paper");
    EXPECT_EQ(mesh.materials[0].baseColor, (Color4{0.5f, 0.25f, 1.0f, 0.75f}));
    EXPECT_TRUE(mesh.materials[0].doubleSided);
    EXPECT_TRUE(mesh.materials[0].filled);
    EXPECT_EQ(mesh.materials[1].id, "gltf-material-0");
    // A material without a name takes its id as its name.
    EXPECT_EQ(mesh.materials[1].name, "gltf-material-0");
    EXPECT_FALSE(mesh.materials[1].doubleSided);
    // These are slots in the mesh's list, not glTF indices: material 1 is slot 0 both times,
    // material 0 is slot 1, and the missing material 5 becomes -1 while its triangle is kept.
    EXPECT_EQ(mesh.triangleMaterials, (std::vector<int32_t>{0, 1, 0, -1}));
}

TEST(GltfConversion, BlackUntexturedMaterialTakesTheEmissiveColour)
{
    ModelBuilder b;
    b.model.images.resize(1);
    b.model.images[0].width = 1;
    b.model.images[0].height = 1;
    b.model.images[0].image = {1, 2, 3, 4};
    tinygltf::Texture texture;
    texture.source = 0;
    b.model.textures = {texture};
    tinygltf::Material glowing;
    glowing.pbrMetallicRoughness.baseColorFactor = {0.0, 0.0, 0.0, 0.5};
    glowing.emissiveFactor = {1.0, 0.5, 0.25};
    // A copy that differs from the glowing material in its texture alone, so any difference in the
    // results comes from that.
    tinygltf::Material textured = glowing;
    textured.pbrMetallicRoughness.baseColorTexture.index = 0;
    b.model.materials = {glowing, textured};
    const int positions = b.addPositions(kTriangle);
    b.addNode({b.primitive(positions, -1, -1, 0), b.primitive(positions, -1, -1, 1)});
    const PreviewMesh mesh = b.convert();
    ASSERT_EQ(mesh.materials.size(), 2u);
    // Red, green and blue come from the emissive factor, but the alpha of 0.5 is still the one
    // from the base colour.
    EXPECT_EQ(mesh.materials[0].baseColor, (Color4{1.0f, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(mesh.materials[0].textureIndex, -1);
    // With a texture the black base colour stays as it is, and the emissive factor is not used.
    EXPECT_EQ(mesh.materials[1].baseColor, (Color4{0.0f, 0.0f, 0.0f, 0.5f}));
    EXPECT_EQ(mesh.materials[1].textureIndex, 0);
}

TEST(GltfConversion, TexturesFollowImagesAndKeepOnlyCompletePixels)
{
    tinygltf::Model model;
    model.images.resize(2);
    model.images[0].width = 1;
    model.images[0].height = 1;
    model.images[0].image = {9, 8, 7, 6};
    model.images[1].width = 2;
    model.images[1].height = 1;
    // Two pixels of four channels need eight bytes, and here are four.
    model.images[1].image = {1, 2, 3, 4};
    PreviewMesh mesh;
    copyGltfTextures(model, mesh);
    ASSERT_EQ(mesh.textures.size(), 2u);
    EXPECT_EQ(mesh.textures[0].name, "gltf-image-0");
    EXPECT_EQ(mesh.textures[0].pixels, (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(mesh.textures[1].name, "gltf-image-1");
    EXPECT_EQ(mesh.textures[1].width, 2);
    // The entry stays in the list with its size but without pixels. Dropping it would shift the
    // later textures away from their image indices.
    EXPECT_TRUE(mesh.textures[1].pixels.empty());
}

TEST(GltfConversion, NodeMatricesComposeParentTimesLocal)
{
    ModelBuilder b;
    // One point on each axis, so each expected vertex shows what happens to one axis direction.
    const int positions = b.addPositions({1, 0, 0, 0, 1, 0, 0, 0, 1});
    const int parent = b.addNode({});
    const int child = b.addNode({b.primitive(positions, -1, TINYGLTF_MODE_POINTS)});
    // addNode gave the parent an empty mesh; -1 takes it away, so this node carries nothing but
    // its transform.
    b.model.nodes[static_cast<std::size_t>(parent)].mesh = -1;
    b.model.nodes[static_cast<std::size_t>(parent)].children = {child};
    // Parent: quarter turn about z (x goes to y), then moved by (10, 0, 0).
    b.model.nodes[static_cast<std::size_t>(parent)].rotation = {0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)};
    b.model.nodes[static_cast<std::size_t>(parent)].translation = {10.0, 0.0, 0.0};
    // Child: a column-major matrix scaling by 2 and moving by (1, 0, 0).
    b.model.nodes[static_cast<std::size_t>(child)].matrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    const PreviewMesh mesh = b.convert(parent);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // The child takes (1, 0, 0) to (3, 0, 0), the parent's turn makes that (0, 3, 0), and its move
    // gives (10, 3, 0). Multiplied the other way round, the same point would end at (21, 2, 0).
    const Vec3 expected[] = {{10, 3, 0}, {8, 1, 0}, {10, 1, 2}};
    for (int i = 0; i < 3; ++i) {
        // The rotation is built from square roots, so the results are compared with a tolerance.
        EXPECT_NEAR(mesh.vertices[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(mesh.vertices[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(mesh.vertices[i].z, expected[i].z, 1e-5f) << i;
    }
}

TEST(GltfConversion, EdgesOfManyPrimitivesMatchEachPrimitiveAlone)
{
    // Primitives repeating one accessor, in every mode, on a node reached twice. Each primitive keeps
    // its own duplicate set; the mesh's edges are those of each primitive converted alone, offset past
    // the vertices before it, and none repeats across the whole mesh.
    const std::vector<uint16_t> quad = {0, 1, 2, 2, 3, 0, 0, 1, 2};
    const std::vector<int> modes = {-1,
                                    TINYGLTF_MODE_LINE,
                                    TINYGLTF_MODE_LINE_LOOP,
                                    TINYGLTF_MODE_LINE_STRIP,
                                    TINYGLTF_MODE_TRIANGLE_STRIP,
                                    TINYGLTF_MODE_TRIANGLE_FAN};
    ModelBuilder b;
    const int positions = b.addPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    const int indices = b.addIndices(quad);
    std::vector<tinygltf::Primitive> primitives;
    for (const int mode : modes)
        primitives.push_back(b.primitive(positions, indices, mode));
    const int shared = b.addNode(primitives);
    // The root has one primitive of its own with no mode set, which comes before those of its
    // children.
    const int root = b.addNode({b.primitive(positions, indices)});
    b.model.nodes[static_cast<std::size_t>(root)].children = {shared, shared};
    const PreviewMesh mesh = b.convert(root);

    // The expected order of conversion: the root's own primitive, then the six of the shared node
    // for each of its two visits, 13 in all.
    std::vector<int> walk = {-1};
    for (int pass = 0; pass < 2; ++pass)
        walk.insert(walk.end(), modes.begin(), modes.end());
    std::vector<MeshEdge> expected;
    for (std::size_t k = 0; k < walk.size(); ++k) {
        ModelBuilder alone;
        // Each conversion of a primitive appends its four vertices again, even over a shared
        // accessor, so primitive k starts at vertex 4 * k. For k = 2 the edge {0, 1} becomes {8,
        // 9}.
        for (const MeshEdge& edge : edgesOf(alone, walk[k], quad))
            expected.push_back({edge[0] + static_cast<uint32_t>(4 * k), edge[1] + static_cast<uint32_t>(4 * k)});
    }
    EXPECT_EQ(mesh.edges, expected);
    std::set<std::pair<uint32_t, uint32_t>> whole;
    // The pair is sorted first, so an edge stored in the opposite direction would also count as a
    // repeat; insert reports false for one.
    for (const MeshEdge& edge : mesh.edges)
        EXPECT_TRUE(whole.insert({std::min(edge[0], edge[1]), std::max(edge[0], edge[1])}).second);
}

TEST(GltfConversion, CyclicHierarchyEndsAndSharedNodesConvertPerPath)
{
    ModelBuilder b;
    const int positions = b.addPositions(kTriangle);
    const int a = b.addNode({b.primitive(positions)});
    const int c = b.addNode({b.primitive(positions)});
    // Besides the other node the list holds the node itself, an index past the end and a negative
    // one. All three have to be skipped without adding vertices.
    b.model.nodes[static_cast<std::size_t>(a)].children = {c, a, 7, -1};
    b.model.nodes[static_cast<std::size_t>(c)].children = {a, c};
    EXPECT_EQ(b.convert(a).vertices.size(), 6u) << "each node once on the one path";

    // A node reached through two parents is converted once per path.
    ModelBuilder d;
    const int shared = d.addNode({d.primitive(d.addPositions(kTriangle))});
    const int left = d.addNode({});
    const int root = d.addNode({});
    d.model.nodes[static_cast<std::size_t>(left)].children = {shared};
    d.model.nodes[static_cast<std::size_t>(root)].children = {left, shared};
    // Three vertices come by way of the left node and three directly from the root. A guard that
    // remembered visited nodes for the whole walk, and not just for the current path, would give
    // 3.
    EXPECT_EQ(d.convert(root).vertices.size(), 6u);
}

TEST(GltfConversion, DecodesPicturesToRgba)
{
    test::RgbaPicture picture(2, 1, test::kWhite);
    picture.set(1, 0, test::Rgba{10, 20, 30, 40});
    const std::vector<uint8_t> png = test::encodePng(picture);
    tinygltf::Image image;
    // Set beforehand, so that the check below shows the decoder clearing it: the pixels are
    // decoded and no longer the file's own bytes.
    image.as_is = true;
    std::string error;
    ASSERT_TRUE(decodeGltfImage(&image, 0, &error, nullptr, 0, 0, png.data(), static_cast<int>(png.size()), nullptr));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.component, 4);
    EXPECT_EQ(image.bits, 8);
    EXPECT_EQ(image.pixel_type, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE);
    EXPECT_FALSE(image.as_is);
    // Rows of four bytes a pixel. The second pixel keeps its colour unchanged beside an alpha of
    // 40, so the colour is not multiplied by the alpha.
    EXPECT_EQ(image.image, (std::vector<unsigned char>{255, 255, 255, 255, 10, 20, 30, 40}));

    const unsigned char junk[] = {1, 2, 3};
    EXPECT_FALSE(decodeGltfImage(&image, 0, &error, nullptr, 0, 0, junk, 3, nullptr));
    EXPECT_EQ(error, "stb_image could not decode glTF texture");
    EXPECT_FALSE(decodeGltfImage(nullptr, 0, &error, nullptr, 0, 0, junk, 3, nullptr));
    // No picture data and a negative size are refused before decoding, and with a null error
    // pointer the failure is told by the return value alone.
    EXPECT_FALSE(decodeGltfImage(&image, 0, nullptr, nullptr, 0, 0, nullptr, 3, nullptr));
    EXPECT_FALSE(decodeGltfImage(&image, 0, nullptr, nullptr, 0, 0, junk, -1, nullptr));
}

TEST(GltfConversion, PathsInsideTheModelFolder)
{
    const std::filesystem::path folder = std::filesystem::path("/models/tree");
    struct Case {
        std::filesystem::path file;
        bool inside;
    };
    // Dots are resolved before the comparison, so a path may leave a subfolder and come back. The
    // comparison goes by whole path parts: "treehouse" begins with the text "tree" but is another
    // folder. The folder itself does not count as inside.
    const Case cases[] = {
        {"/models/tree/scene.bin", true},
        {"/models/tree/textures/../textures/a.png", true},
        {"/models/tree/./sub/b.png", true},
        {"/models/tree/../outside.bin", false},
        {"/models/tree", false},
        {"/models/treehouse/a.bin", false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPathInsideFolder(c.file, folder), c.inside) << c.file;
    // A trailing slash gives a std::filesystem::path an empty last part, which must not count as a
    // part to be matched.
    EXPECT_TRUE(isPathInsideFolder("/models/tree/a.bin", "/models/tree/"));
}

// A one-triangle glTF whose positions lie in `bufferUri` and whose texture is `imageUri`.
std::string triangleGltf(const std::string& bufferUri, const std::string& imageUri)
{
    // The raw strings break off inside the quotes of each uri, and the names go in as they are, so
    // they must not contain quotes or backslashes. The length of 36 is three vertices of three
    // four-byte floats and has to agree with the buffer file that GltfFolder writes.
    return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
      "meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],
      "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
      "textures":[{"source":0}],"images":[{"uri":")" +
           imageUri + R"("}],
      "buffers":[{"uri":")" +
           bufferUri + R"(","byteLength":36}],
      "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36}],
      "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}]})";
}

struct GltfFolder {
    // Holds a "model" folder with the glTF file, its buffer and pictures, and beside that folder a
    // second buffer and picture, which a uri reaches through "..".
    test::TempDir dir;
    std::filesystem::path model;

    GltfFolder(const std::string& bufferUri, const std::string& imageUri)
    {
        // Built with an explicit length, since the floats contain zero bytes that would end a C
        // string early.
        const std::string triangle(reinterpret_cast<const char*>(kTriangle.data()), kTriangle.size() * sizeof(float));
        test::writeFileText(dir / "model" / "mesh.bin", triangle);
        test::writeFileText(dir / "outside.bin", triangle);
        test::writePngFixture(dir / "model" / "tex.png", test::RgbaPicture(2, 2, test::kBlack));
        test::writePngFixture(dir / "outside.png", test::RgbaPicture(2, 2, test::kBlack));
        test::writeFileText(dir / "model" / "broken.png", "not a picture");
        model = dir / "model" / "scene.gltf";
        test::writeFileText(model, triangleGltf(bufferUri, imageUri));
    }

    // Loads through a new loader and a new scope, so the allowance is counted afresh for each
    // call. The scope is a local that lives until the load has returned, and both hooks are
    // installed before the load begins.
    bool load(tinygltf::Model& out, std::string& error, std::uintmax_t byteAllowance = kMeshFileMaxBytes)
    {
        tinygltf::TinyGLTF loader;
        GltfFileScope scope{byteAllowance};
        // The loader is given the name returned here and not the model's path, so that its file
        // reads go through the scope.
        const std::string name = installGltfFileScope(loader, scope, modelFileScope(model, std::nullopt));
        installGltfImageDecoder(loader);
        std::string warning;
        return loader.LoadASCIIFromFile(&out, &error, &warning, name);
    }
};

TEST(GltfConversion, ScopedLoaderReadsBuffersAndPicturesInsideTheFolder)
{
    GltfFolder folder("mesh.bin", "tex.png");
    tinygltf::Model model;
    std::string error;
    ASSERT_TRUE(folder.load(model, error)) << error;
    PreviewMesh mesh;
    copyGltfTextures(model, mesh);
    for (int node : model.scenes[0].nodes)
        convertGltfNode(model, node, Mat4{}, mesh);
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.edges.size(), 3u);
    ASSERT_EQ(mesh.textures.size(), 1u);
    // Two by two pixels with four channels make 16 bytes.
    EXPECT_EQ(mesh.textures[0].pixels.size(), 16u);
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].textureIndex, 0);
}

// A model's files count together against its allowance: the model, its buffer and its picture.
TEST(GltfConversion, ScopedLoaderReadsWithinOneAllowanceForAllTheModelsFiles)
{
    GltfFolder folder("mesh.bin", "tex.png");
    const std::uintmax_t modelAndBuffer =
        std::filesystem::file_size(folder.model) + std::filesystem::file_size(folder.dir / "model" / "mesh.bin");
    const std::uintmax_t all = modelAndBuffer + std::filesystem::file_size(folder.dir / "model" / "tex.png");
    tinygltf::Model model;
    std::string error;
    // The allowance equals the sum of the three sizes, so the bound itself is still permitted.
    ASSERT_TRUE(folder.load(model, error, all)) << error;
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_FALSE(model.images[0].image.empty());

    // A picture past the allowance is left out, as one that cannot be read; a buffer fails the load.
    model = {};
    ASSERT_TRUE(folder.load(model, error, all - 1)) << error;
    EXPECT_TRUE(model.images[0].image.empty());
    model = {};
    // The model file alone still fits; the last byte of the buffer is what goes past the
    // allowance.
    EXPECT_FALSE(folder.load(model, error, modelAndBuffer - 1));
    EXPECT_NE(error.find("the files of the model together exceed the bound of " + std::to_string(modelAndBuffer - 1)),
              std::string::npos)
        << error;
}

// A model's buffers and pictures are read where they lie, beside it, above it or in a sibling folder.
TEST(GltfConversion, ModelFilesAreReadWhereTheyLie)
{
    struct Case {
        const char* bufferUri;
        const char* imageUri;
    };
    const Case cases[] = {
        {"mesh.bin", "tex.png"},
        {"../outside.bin", "tex.png"},
        {"mesh.bin", "../textures/side.png"},
        {"../outside.bin", "../outside.png"},
    };
    for (const Case& c : cases) {
        GltfFolder folder(c.bufferUri, c.imageUri);
        // Written for each case before the load, as GltfFolder does not create a sibling folder of
        // its own.
        test::writePngFixture(folder.dir / "textures" / "side.png", test::RgbaPicture(2, 2, test::kBlack));
        const PreviewMesh mesh = loadGltfPreview(folder.model);
        // An empty status text is how the loader reports success.
        EXPECT_EQ(mesh.statusText, "") << c.bufferUri << " " << c.imageUri;
        EXPECT_EQ(mesh.vertices.size(), 3u) << c.bufferUri;
        ASSERT_EQ(mesh.textures.size(), 1u) << c.imageUri;
        EXPECT_EQ(mesh.textures[0].pixels.size(), 16u) << c.imageUri;
        ASSERT_EQ(mesh.materials.size(), 1u);
        EXPECT_EQ(mesh.materials[0].textureIndex, 0) << c.imageUri;
    }
}

// Bytes this process has read through the system so far, where the system tells.
std::optional<std::uint64_t> bytesReadSoFar()
{
    // A Linux file of name and number pairs. Elsewhere it does not open, the loop never runs and
    // the result is empty, which callers take as a reason to skip the byte checks.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        // This counter covers what read calls returned, including data from the page cache, so a
        // second read of a cached file would still show.
        if (key == "rchar:") return value;
    }
    return std::nullopt;
}

// The model's file is read once and parsed once: the pictures it names but the loader does not read
// come from the model the loader built. A model of a megabyte reads little more than a megabyte.
TEST(GltfConversion, TheModelIsReadOnceAndItsUnreadPicturesComeFromTheLoadedModel)
{
    GltfFolder folder("mesh.bin", "gone.png");
    std::string text = triangleGltf("mesh.bin", "gone.png");
    // The spaces go in just before the closing brace, where JSON ignores them, so the file grows
    // by a megabyte without changing the model.
    text.insert(text.size() - 1, std::string(1 << 20, ' '));
    test::writeFileText(folder.model, text);
    // Filled beforehand to show that the list is replaced and not added to.
    std::vector<std::string> unread = {"stale"};
    // Both counts are taken right around the load, so writing the fixture above is not included.
    const std::optional<std::uint64_t> before = bytesReadSoFar();
    const PreviewMesh mesh = loadGltfPreview(folder.model, std::nullopt, &unread);
    const std::optional<std::uint64_t> after = bytesReadSoFar();
    EXPECT_EQ(mesh.statusText, "");
    EXPECT_EQ(mesh.vertices.size(), 3u);
    const std::string gone = pathToUtf8(folder.dir / "model" / "gone.png");
    EXPECT_EQ(unread, (std::vector<std::string>{gone + " (missing, named by " + pathToUtf8(folder.model) + ")"}));
    if (before && after) {
        EXPECT_GE(*after - *before, text.size());
        // A second read of the model would bring the count to at least twice its size, well past
        // the one and a half allowed here. The margin leaves room for the small buffer and for
        // reading the counter.
        EXPECT_LT(*after - *before, text.size() + text.size() / 2);
    }

    // A picture that is read is not named; nor is any for a load that fails.
    for (const char* picture : {"tex.png"}) {
        test::writeFileText(folder.model, triangleGltf("mesh.bin", picture));
        (void)loadGltfPreview(folder.model, std::nullopt, &unread);
        EXPECT_TRUE(unread.empty()) << picture;
    }
    // Now the buffer is missing as well, so the load fails. The list has to come back empty even
    // though the picture is missing too.
    test::writeFileText(folder.model, triangleGltf("missing.bin", "gone.png"));
    EXPECT_NE(loadGltfPreview(folder.model, std::nullopt, &unread).statusText, "");
    EXPECT_TRUE(unread.empty());
}

// Runs a test from another working folder and goes back to the one it found.
struct GltfWorkingFolder {
    // Initialized before the constructor's body changes the folder, so it holds the folder to
    // return to.
    std::filesystem::path previous = std::filesystem::current_path();
    explicit GltfWorkingFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
    // The working folder belongs to the whole process, so it would otherwise stay changed for the
    // tests that follow. The guards below are declared after their GltfFolder and so go back
    // before that folder's object is destroyed.
    ~GltfWorkingFolder() { std::filesystem::current_path(previous); }
};

// A model's files are read beside it and nowhere else: a file of the missing name in the working
// folder is not taken, whether the model is named with its folder or without, and a name that starts
// with "/" is read below the model's folder.
TEST(GltfConversion, ModelFilesAreNeverReadFromTheWorkingFolder)
{
    GltfFolder missing("buf.bin", "tex.png");
    // Puts a valid buffer under the wanted name into the folder that becomes the working folder,
    // so a fallback to it would make the load succeed.
    std::filesystem::copy_file(missing.dir / "model" / "mesh.bin", missing.dir / "buf.bin");
    {
        GltfWorkingFolder here(missing.dir.path());
        const PreviewMesh mesh = loadGltfPreview(missing.model);
        EXPECT_TRUE(mesh.statusText.starts_with("glTF load failed: ")) << mesh.statusText;
        // The message has to name the file that could not be read.
        EXPECT_NE(mesh.statusText.find("buf.bin"), std::string::npos) << mesh.statusText;
        EXPECT_TRUE(mesh.vertices.empty());
    }

    GltfFolder rooted("/mesh.bin", "/tex.png");
    // A copy of the model under a name that does not occur in the first path, so the two rounds
    // load different files with the same contents.
    std::filesystem::copy_file(rooted.dir / "model" / "scene.gltf", rooted.dir / "model" / "bare.gltf");
    // The second path has no folder part, so the model's folder has to come from the working
    // folder, which the guard sets to it.
    for (const std::filesystem::path& model : {rooted.model, std::filesystem::path("bare.gltf")}) {
        GltfWorkingFolder here(rooted.dir / "model");
        const PreviewMesh mesh = loadGltfPreview(model);
        EXPECT_EQ(mesh.statusText, "") << model;
        EXPECT_EQ(mesh.vertices.size(), 3u) << model;
        ASSERT_EQ(mesh.textures.size(), 1u) << model;
        EXPECT_EQ(mesh.textures[0].pixels.size(), 16u) << model;
    }
}

// A folder or a FIFO named as a model's buffer is refused like a missing file, at once.
TEST(GltfConversion, ModelFilesThatAreNotRegularFilesAreRefused)
{
    for (const bool fifo : {false, true}) {
        // The constructor writes no file of this name; the folder or FIFO is put there afterwards.
        GltfFolder folder("../pipe.bin", "tex.png");
        const std::filesystem::path buffer = folder.dir / "pipe.bin";
        if (fifo) {
            // Where a FIFO cannot be made, this round is skipped and the one with the folder still
            // counts.
            if (!test::makeFifo(buffer)) continue;
        } else {
            std::filesystem::create_directories(buffer);
        }
        // Opening a FIFO for reading normally waits for a writer, and there is none, so a loader
        // that did not look at the file type first would hang here and not fail.
        const PreviewMesh mesh = loadGltfPreview(folder.model);
        EXPECT_TRUE(mesh.statusText.starts_with("glTF load failed: ")) << mesh.statusText;
        EXPECT_NE(mesh.statusText.find("pipe.bin"), std::string::npos) << mesh.statusText;
        EXPECT_TRUE(mesh.vertices.empty());
    }
}

TEST(GltfConversion, UndecodablePictureFailsTheLoad)
{
    GltfFolder folder("mesh.bin", "broken.png");
    tinygltf::Model model;
    std::string error;
    // Unlike a missing picture, which is left out while the load goes on, one that was read but
    // cannot be decoded ends the load.
    EXPECT_FALSE(folder.load(model, error));
    EXPECT_NE(error.find("stb_image could not decode glTF texture"), std::string::npos) << error;
}

} // namespace
} // namespace kavro_engine
