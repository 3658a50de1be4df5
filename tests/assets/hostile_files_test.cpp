// Hostile and damaged files given to the asset readers: each ends in a clear failure, quickly and
// without unbounded memory (deep JSON, empty or foreign GLB data, node graphs that multiply).

#include "assets/assets_constants.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/gltf_dependency_scan.hpp"
#include "assets/image_decode.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/document_constants.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"
#include "support/process_memory.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

const std::string kDeep = std::string(70000, '[') + std::string(70000, ']');

bool mentions(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

TEST(HostileAssetFiles, DeepJsonIsRefusedByEveryReader)
{
    test::TempDir dir;
    const auto file = [&](const char* name, const std::string& text) {
        const auto path = dir / name;
        test::writeFileText(path, text);
        return path;
    };
    std::string depthError = "no error";
    try {
        readDepthSequenceManifest(
            file("deep.kavro-depth.json", R"({"format": )" + kDeep + "}"),
            ProjectFolder((file("deep.kavro-depth.json", R"({"format": )" + kDeep + "}")).parent_path()));
    } catch (const std::exception& error) {
        depthError = error.what();
    }
    EXPECT_TRUE(mentions(depthError, kJsonTooDeepMessage)) << depthError;

    const GltfDependencyScan scan =
        readGltfManifest(file("buffers.gltf", R"({"buffers": )" + kDeep + "}"),
                         ProjectFolder((file("buffers.gltf", R"({"buffers": )" + kDeep + "}")).parent_path()));
    EXPECT_TRUE(scan.error.starts_with(kInvalidGltfManifestPrefix)) << scan.error;
    EXPECT_TRUE(mentions(scan.error, kJsonTooDeepMessage)) << scan.error;

    std::vector<Polyline> paths;
    EXPECT_FALSE(readRasterTraceCache(
        file("r.raster-trace.json", R"({"paths": )" + kDeep + "}"),
        ProjectFolder((file("r.raster-trace.json", R"({"paths": )" + kDeep + "}")).parent_path()), "key", paths));

    const PreviewMesh extras =
        loadGltfPreview(file("extras.gltf", R"({"asset": {"version": "2.0"}, "extras": )" + kDeep + "}"));
    EXPECT_TRUE(extras.statusText.starts_with(kGltfLoadFailedPrefix)) << extras.statusText;
    EXPECT_TRUE(mentions(extras.statusText, kJsonTooDeepMessage)) << extras.statusText;
}

TEST(HostileAssetFiles, DevicesAndFifosAreRefusedWithoutBlockingByEveryFileReader)
{
    test::TempDir dir;
    ASSERT_TRUE(test::makeFifo(dir / "fifo"));
    for (const std::filesystem::path& input : {std::filesystem::path("/dev/zero"), dir / "fifo"}) {
        const std::string notRegular = "Not a regular file (a folder, FIFO or device?): " + input.string();
        EXPECT_EQ(loadObjPreview(input).statusText, "OBJ load failed: " + notRegular);
        EXPECT_EQ(loadSvgPreview(input).statusText, "SVG load failed: " + notRegular);
        EXPECT_EQ(loadGltfPreview(input).statusText, "glTF load failed: " + notRegular);
        EXPECT_EQ(decodeImageFile(input, ProjectFolder((input).parent_path())).failure, notRegular);
        EXPECT_EQ(readGltfManifest(input, ProjectFolder((input).parent_path())).error, notRegular);
        EXPECT_EQ(readGlbManifest(input, ProjectFolder((input).parent_path())).error, notRegular);
        std::vector<Polyline> paths;
        EXPECT_FALSE(readRasterTraceCache(input, ProjectFolder((input).parent_path()), "key", paths));
        std::string depthError;
        try {
            readDepthSequenceManifest(input, ProjectFolder((input).parent_path()));
        } catch (const std::exception& error) {
            depthError = error.what();
        }
        EXPECT_EQ(depthError, notRegular);
        EXPECT_TRUE(ProceduralAssetSerializer::loadMeshCache(input, ProjectFolder((input).parent_path()))
                        .error.starts_with("Not a regular file"));
    }
}

TEST(HostileAssetFiles, DamagedGltfFailsWithTheReason)
{
    test::TempDir dir;
    // Two nodes per layer, each listing both nodes of the next layer: the paths double per layer.
    std::string nodes;
    constexpr int kLayers = 18;
    for (int layer = 0; layer < kLayers; ++layer) {
        const std::string children = layer + 1 < kLayers ? R"({"children": [)" + std::to_string(2 * layer + 2) + ", " +
                                                               std::to_string(2 * layer + 3) + "]}"
                                                         : "{}";
        nodes += (layer ? ", " : "") + children + ", " + children;
    }
    const std::string graph =
        R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0, 1]}], "nodes": [)" + nodes + "]}";
    const std::string badTexture =
        R"({"asset": {"version": "2.0"}, "images": [{"uri": "data:image/png;base64,UDUKNDAwMCA0MDAwCjY1NTM1Cg=="}]})";
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"empty.glb", "", std::string(kGlbTooShort)},
        {"short.glb", "glTF", std::string(kGlbTooShort)},
        {"foreign.glb", std::string(64, 'x'), std::string(kGlbBadMagic)},
        // 36 nodes reached on half a million paths: past the instances any model may reach.
        {"graph.gltf", graph, std::string(kGltfInstanceBudgetExceeded) + "65536"},
        {"texture.gltf", badTexture, "stb_image could not decode glTF texture"},
    };
    for (const auto& c : cases) {
        test::writeFileText(dir / c.name, c.bytes);
        const PreviewMesh mesh = loadGltfPreview(dir / c.name);
        EXPECT_TRUE(mesh.statusText.starts_with(kGltfLoadFailedPrefix)) << c.name << ": " << mesh.statusText;
        EXPECT_TRUE(mentions(mesh.statusText, c.reason)) << c.name << ": " << mesh.statusText;
        EXPECT_TRUE(mesh.vertices.empty()) << c.name;
    }
}

// A model of one mesh over one buffer file: `bytes` is the buffer, `positions` the POSITION accessor's
// count over its first 12 * count bytes, and `rest` more members of the document (after a comma).
void writeGltfModel(const std::filesystem::path& file, const std::string& bytes, std::size_t positions,
                    const std::string& primitives, const std::string& nodes, const std::string& rest = "")
{
    const std::string bin = file.stem().string() + ".bin";
    test::writeFileText(file.parent_path() / bin, bytes);
    const std::string length = std::to_string(bytes.size());
    test::writeFileText(file, R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": )" + nodes +
                                  R"(, "meshes": [{"primitives": )" + primitives + R"(}], "buffers": [{"uri": ")" +
                                  bin + R"(", "byteLength": )" + length +
                                  R"(}], "bufferViews": [{"buffer": 0, "byteLength": )" + length +
                                  R"(}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
                                  std::to_string(positions) + R"(, "type": "VEC3"})" + rest + "]}");
}

// `count` distinct points: (i mod 1000, i / 1000, 0).
std::string pointBytes(std::size_t count)
{
    std::string bytes(count * 12, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        const float xyz[3] = {static_cast<float>(i % 1000), static_cast<float>(i / 1000), 0.0f};
        std::memcpy(bytes.data() + i * 12, xyz, sizeof(xyz));
    }
    return bytes;
}

// What a glTF load may produce follows what its buffers hold, not a fixed count: a model of three
// million vertices loads, while instancing a mesh or rereading an accessor past what the buffers
// back (and past the mesh budget that any model has) is refused before it is read.
TEST(HostileAssetFiles, GltfLimitsFollowWhatTheBuffersHold)
{
    test::TempDir dir;
    constexpr std::size_t kBig = 3'000'000;
    writeGltfModel(dir / "scan.gltf", pointBytes(kBig), kBig, R"([{"attributes": {"POSITION": 0}, "mode": 1}])",
                   R"([{"mesh": 0}])");
    const PreviewMesh scan = loadGltfPreview(dir / "scan.gltf");
    EXPECT_EQ(scan.statusText, "");
    EXPECT_EQ(scan.vertices.size(), kBig);
    EXPECT_EQ(scan.edges.size(), kBig / 2);

    // A triangle on a root with 70000 children: a model of many nodes may reach every one of them.
    std::string manyNodes = R"([{"mesh": 0, "children": [)";
    for (int i = 1; i <= 70000; ++i)
        manyNodes += (i > 1 ? ", " : "") + std::to_string(i);
    manyNodes += "]}";
    for (int i = 1; i <= 70000; ++i)
        manyNodes += ", {}";
    writeGltfModel(dir / "assembly.gltf", pointBytes(3), 3, R"([{"attributes": {"POSITION": 0}}])", manyNodes + "]");
    const PreviewMesh assembly = loadGltfPreview(dir / "assembly.gltf");
    EXPECT_EQ(assembly.statusText, "");
    EXPECT_EQ(assembly.triangles.size(), 1u);

    // One node listing a mesh of 100000 vertices 30 times: 3 million vertices from 1.2 MB of buffer.
    std::string children;
    for (int i = 0; i < 30; ++i)
        children += (i ? ", 1" : "1");
    writeGltfModel(dir / "instances.gltf", pointBytes(100000), 100000,
                   R"([{"attributes": {"POSITION": 0}, "mode": 3}])",
                   R"([{"children": [)" + children + R"(]}, {"mesh": 0}])");
    // Thirteen primitives reading one index accessor of a million bytes: past the twelve million
    // indices any model may read.
    std::string reused;
    for (int i = 0; i < 13; ++i)
        reused += std::string(i ? ", " : "") + R"({"attributes": {"POSITION": 0}, "indices": 1, "mode": 0})";
    writeGltfModel(
        dir / "reused.gltf", pointBytes(3) + std::string(1'000'000, '\0'), 3, "[" + reused + "]", R"([{"mesh": 0}])",
        R"(, {"bufferView": 0, "byteOffset": 36, "componentType": 5121, "count": 1000000, "type": "SCALAR"})");
    const struct {
        const char* name;
        std::string reason;
    } refused[] = {
        {"instances.gltf", "vertices exceed the budget of 2000000"},
        {"reused.gltf", "indices exceed the budget of 12000000"},
    };
    for (const auto& c : refused) {
        const PreviewMesh mesh = loadGltfPreview(dir / c.name);
        EXPECT_EQ(mesh.statusText, std::string(kGltfLoadFailedPrefix) + c.reason) << c.name;
        EXPECT_TRUE(mesh.vertices.empty()) << c.name;
    }
}

// A path of `arcs` large arcs: each is four cubic segments of 64 line pieces once flattened, so a few
// bytes of text become 256 vertices.
std::string largeArcsDrawing(int arcs)
{
    std::string drawing = "<svg><path d='M0 0";
    for (int i = 0; i < arcs; ++i)
        drawing += " a9e3 9e3 0 1 0 50 0";
    return drawing + "'/></svg>";
}

// An SVG is weighed against the mesh vertex budget before its geometry is made: the refusal costs what
// parsing the file costs (some 5 MB under the sanitizers), not the 2 million vertices and edges it
// would have built first (some 40 MB more).
TEST(HostileAssetFiles, SvgPastTheVertexBudgetIsRefusedBeforeItsGeometry)
{
    test::TempDir dir;
    constexpr int kArcsWithinBudget = 7812; // 7812 * 256 + 1 = 1999873 vertices
    test::writeFileText(dir / "over.svg", largeArcsDrawing(kArcsWithinBudget + 1));
    test::writeFileText(dir / "within.svg", largeArcsDrawing(kArcsWithinBudget));

    const long before = test::peakResidentKilobytes();
    const PreviewMesh over = loadSvgPreview(dir / "over.svg");
    EXPECT_LT(test::peakResidentKilobytes() - before, 16 * 1024) << "kilobytes";
    EXPECT_EQ(over.statusText,
              "SVG load failed: vertices exceed the budget of 2000000: " + (dir / "over.svg").string());
    EXPECT_TRUE(over.vertices.empty());

    const PreviewMesh within = loadSvgPreview(dir / "within.svg");
    EXPECT_EQ(within.statusText, "");
    EXPECT_EQ(within.vertices.size(), 256u * kArcsWithinBudget + 1u);
}

} // namespace
} // namespace kavro_engine
