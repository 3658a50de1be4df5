// glTF dependency scan: listed files, their order and de-duplication, rejected references and
// unreadable manifests.

#include "assets/gltf_dependency_scan.hpp"

#include "assets/assets_constants.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

GltfDependencyScan scanText(const test::TempDir& dir, const std::string& manifest)
{
    const std::filesystem::path path = dir / "model.gltf";
    test::writeFileText(path, manifest);
    return readGltfManifest(path);
}

std::vector<std::string> texts(const GltfDependencyScan& scan)
{
    std::vector<std::string> out;
    for (const std::filesystem::path& path : scan.dependencies)
        out.push_back(path.generic_string());
    return out;
}

TEST(GltfDependencyScan, ListsEachFileOnceBuffersFirst)
{
    test::TempDir dir;
    const GltfDependencyScan scan = scanText(dir, R"({
      "buffers": [{"uri": "data:application/octet-stream;base64,AAAA"}, {"uri": "scene.bin"}, {"byteLength": 4}],
      "images": [{"uri": "textures/a.png"}, {"uri": "./textures/a.png"}, {"uri": "textures/../textures/b.png"},
                 {"uri": "scene.bin"}, {"uri": ""}, {"uri": 7}, 3, {"bufferView": 0}]
    })");
    EXPECT_EQ(scan.error, "");
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"scene.bin", "textures/a.png", "textures/b.png"}));
}

TEST(GltfDependencyScan, RejectsReferencesOutsideTheFolderAndKeepsScanning)
{
    test::TempDir dir;
    GltfDependencyScan scan = scanText(dir, R"({"buffers": [{"uri": "../shared.bin"}, {"uri": "scene.bin"}],
                                               "images": [{"uri": "a.png"}]})");
    EXPECT_EQ(scan.error, std::string(kGltfDependencyOutsidePrefix) + "../shared.bin");
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"scene.bin", "a.png"}));

    for (const char* uri : {"/abs/a.png", ".", "sub/..", "a/../", "a/../../b.png"}) {
        scan = scanText(dir, std::string(R"({"images": [{"uri": ")") + uri + R"("}]})");
        EXPECT_EQ(scan.error, std::string(kGltfDependencyOutsidePrefix) + uri) << uri;
        EXPECT_TRUE(scan.dependencies.empty()) << uri;
    }

    // The last rejected reference names the message.
    scan = scanText(dir, R"({"buffers": [{"uri": "../one.bin"}], "images": [{"uri": "../two.png"}]})");
    EXPECT_EQ(scan.error, std::string(kGltfDependencyOutsidePrefix) + "../two.png");
}

TEST(GltfDependencyScan, UpperCaseDataIsAFilePath)
{
    test::TempDir dir;
    const GltfDependencyScan scan = scanText(dir, R"({"buffers": [{"uri": "DATA:abc"}]})");
    EXPECT_EQ(scan.error, "");
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"DATA:abc"}));
}

TEST(GltfDependencyScan, ManifestWithoutFilesOrOfWrongShape)
{
    test::TempDir dir;
    GltfDependencyScan scan = scanText(dir, R"({"asset": {"version": "2.0"}, "buffers": {"uri": "x.bin"}})");
    EXPECT_EQ(scan.error, "");
    EXPECT_TRUE(scan.dependencies.empty());

    for (const char* text : {R"([{"uri": "x.bin"}])", "{ // comment\n}", "{\"buffers\": ["}) {
        scan = scanText(dir, text);
        EXPECT_TRUE(scan.error.starts_with(kInvalidGltfManifestPrefix)) << scan.error;
        EXPECT_TRUE(scan.dependencies.empty());
    }

    const std::filesystem::path missing = dir / "missing.gltf";
    scan = readGltfManifest(missing);
    EXPECT_EQ(scan.error, std::string(kCannotOpenGltfManifestPrefix) + missing.string());
}

} // namespace
} // namespace kavro_engine
