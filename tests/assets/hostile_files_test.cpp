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
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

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
        readDepthSequenceManifest(file("deep.kavro-depth.json", R"({"format": )" + kDeep + "}"));
    } catch (const std::exception& error) {
        depthError = error.what();
    }
    EXPECT_TRUE(mentions(depthError, kJsonTooDeepMessage)) << depthError;

    const GltfDependencyScan scan = readGltfManifest(file("buffers.gltf", R"({"buffers": )" + kDeep + "}"));
    EXPECT_TRUE(scan.error.starts_with(kInvalidGltfManifestPrefix)) << scan.error;
    EXPECT_TRUE(mentions(scan.error, kJsonTooDeepMessage)) << scan.error;

    std::vector<Polyline> paths;
    EXPECT_FALSE(readRasterTraceCache(file("r.raster-trace.json", R"({"paths": )" + kDeep + "}"), "key", paths));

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
        EXPECT_EQ(decodeImageFile(input).failure, notRegular);
        EXPECT_EQ(readGltfManifest(input).error, notRegular);
        std::vector<Polyline> paths;
        EXPECT_FALSE(readRasterTraceCache(input, "key", paths));
        std::string depthError;
        try {
            readDepthSequenceManifest(input);
        } catch (const std::exception& error) {
            depthError = error.what();
        }
        EXPECT_EQ(depthError, notRegular);
        EXPECT_TRUE(ProceduralAssetSerializer::loadMeshCache(input).error.starts_with("Not a regular file"));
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
        {"graph.gltf", graph, std::string(kGltfInstanceBudgetExceeded) + std::to_string(kGltfInstanceBudget)},
        {"texture.gltf", badTexture, std::string(kImageNotDecodable)},
    };
    for (const auto& c : cases) {
        test::writeFileText(dir / c.name, c.bytes);
        const PreviewMesh mesh = loadGltfPreview(dir / c.name);
        EXPECT_TRUE(mesh.statusText.starts_with(kGltfLoadFailedPrefix)) << c.name << ": " << mesh.statusText;
        EXPECT_TRUE(mentions(mesh.statusText, c.reason)) << c.name << ": " << mesh.statusText;
        EXPECT_TRUE(mesh.vertices.empty()) << c.name;
    }
}

} // namespace
} // namespace kavro_engine
