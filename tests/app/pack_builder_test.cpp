// Pack building from project folders: which files go in, in which order, the errors, and the
// round trip through extraction.

#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"

#include "app/pack_test_fixtures.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::readFileText;
using test::TempDir;
using test::writeFileText;

// The entry paths of a pack in file order.
std::vector<std::string> packEntryPaths(const fs::path& pack)
{
    std::ifstream in(pack, std::ios::binary);
    in.seekg(12);
    std::uint32_t count = 0;
    readU32(in, count);
    std::vector<std::string> paths;
    for (std::uint32_t index = 0; index < count; ++index) {
        std::uint32_t length = 0;
        std::uint64_t uncompressed = 0;
        std::uint64_t compressed = 0;
        readU32(in, length);
        readU64(in, uncompressed);
        readU64(in, compressed);
        std::string path(length, '\0');
        in.read(path.data(), length);
        in.seekg(static_cast<std::streamoff>(compressed), std::ios::cur);
        paths.push_back(path);
    }
    return paths;
}

std::string manifestWithProcedural(const std::string& referencedId, const std::string& source = "")
{
    return R"({"assets": [
        {"id": ")" +
           referencedId + R"(", "type": "procedural", "name": "Tall tree", "source": ")" + source + R"("},
        {"id": "asset-unused", "type": "procedural", "name": "Unused", "source": ""},
        {"id": "asset-mesh", "type": "obj", "name": "Mesh", "source": "assets/m.obj"}],
      "scenes": [{"content": {"hand": {"handAssetId": "asset-hand"}},
                  "objects": [{"assetId": ")" +
           referencedId + R"("}, {"ids": ["asset-unused"]}]}]})";
}

class PackBuilderTest : public ::testing::Test {
protected:
    fs::path projectFile() const { return temp / "project" / "project.kavro.json"; }
    fs::path folder() const { return temp / "project"; }
    fs::path output() const { return temp / "out" / "demo.kavropack"; }

    TempDir temp;
};

TEST_F(PackBuilderTest, PacksTheProjectAssetsCacheFilesAndReferencedMeshCaches)
{
    writeFileText(projectFile(), manifestWithProcedural("asset-tree"));
    writeFileText(folder() / "assets" / "m.obj", "v 0 0 0\n");
    writeFileText(folder() / "assets" / "sub" / "picture.png", std::string(5000, 'p'));
    writeFileText(folder() / "assets" / "empty.txt", "");
    writeFileText(folder() / "cache" / "asset-x.raster-trace.json", "{}");
    writeFileText(folder() / "cache" / "previews" / "thumb.png", "not packed");
    writeFileText(folder() / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh", "tree mesh");
    writeFileText(folder() / "cache" / "procedural" / "asset-unused" / "latest.kavro-mesh", "not packed");
    writeFileText(folder() / "notes.txt", "not packed");

    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.fileCount, 6u);

    const std::vector<std::string> paths = packEntryPaths(output());
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(paths.front(), "project.kavro.json");
    EXPECT_EQ(paths[4], "cache/asset-x.raster-trace.json");
    EXPECT_EQ(paths[5], "cache/procedural/asset-tree/latest.kavro-mesh");
    const std::vector<std::string> assetPaths(paths.begin() + 1, paths.begin() + 4);
    for (const char* expected : {"assets/m.obj", "assets/sub/picture.png", "assets/empty.txt"})
        EXPECT_NE(std::find(assetPaths.begin(), assetPaths.end(), expected), assetPaths.end()) << expected;

    const std::string bytes = readFileText(output());
    EXPECT_EQ(bytes.substr(0, 16), test::packHeaderBytes(6));

    fs::path extractedProject;
    const PackBuildResult extracted = extractPack(output(), temp / "extracted", extractedProject);
    ASSERT_TRUE(extracted.ok) << extracted.error;
    EXPECT_EQ(extractedProject, temp / "extracted" / "project.kavro.json");
    EXPECT_EQ(extracted.fileCount, built.fileCount);
    EXPECT_EQ(extracted.uncompressedBytes, built.uncompressedBytes);
    EXPECT_EQ(extracted.packedBytes, built.packedBytes);
    EXPECT_EQ(built.uncompressedBytes, fs::file_size(projectFile()) + 8 + 5000 + 0 + 2 + 9);
    for (const std::string& path : paths)
        EXPECT_EQ(readFileText(temp / "extracted" / path), readFileText(folder() / path)) << path;
    EXPECT_FALSE(fs::exists(temp / "extracted" / "cache" / "previews"));
}

TEST_F(PackBuilderTest, ProjectFileAloneMakesOneEntry)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.fileCount, 1u);
    EXPECT_EQ(fs::file_size(output()), 16 + 20 + 18 + built.packedBytes);
}

TEST_F(PackBuilderTest, MeshPathOfTheDefinitionIsUsedAndNotPackedTwice)
{
    writeFileText(projectFile(), manifestWithProcedural("asset-tree", "assets/tree.kavro-proc.json"));
    writeFileText(folder() / "assets" / "tree.kavro-proc.json",
                  R"({"cache": {"meshPath": "assets/./baked.kavro-mesh"}})");
    writeFileText(folder() / "assets" / "baked.kavro-mesh", "mesh");
    fs::create_directories(folder() / "cache");

    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.fileCount, 3u);
}

TEST_F(PackBuilderTest, ReportsItsErrors)
{
    EXPECT_EQ(buildPack(projectFile(), output()).error, "Project file does not exist: " + projectFile().string());

    writeFileText(folder() / "Project.kavro.json", test::kMinimalProjectJson);
    EXPECT_EQ(buildPack(folder() / "Project.kavro.json", output()).error,
              "KavroPack input must be named project.kavro.json");

    // Without a cache folder no procedural asset is examined.
    writeFileText(projectFile(), manifestWithProcedural("asset-tree"));
    EXPECT_TRUE(buildPack(projectFile(), output()).ok);

    fs::create_directories(folder() / "cache");
    EXPECT_EQ(buildPack(projectFile(), output()).error,
              "Referenced procedural asset has no baked mesh cache: Tall tree. Run --bake before --pack.");

    writeFileText(projectFile(), manifestWithProcedural("asset-tree", "def.kavro-proc.json"));
    writeFileText(folder() / "def.kavro-proc.json", R"({"cache": {"meshPath": "../outside.kavro-mesh"}})");
    writeFileText(temp / "outside.kavro-mesh", "outside");
    const PackBuildResult outside = buildPack(projectFile(), output());
    EXPECT_TRUE(outside.error.starts_with("Unsafe package input path: ")) << outside.error;

    writeFileText(projectFile(), "{ not json");
    const PackBuildResult broken = buildPack(projectFile(), output());
    EXPECT_TRUE(
        broken.error.starts_with("Cannot parse project manifest for KavroPack: " + projectFile().string() + "\n"))
        << broken.error;
}

TEST_F(PackBuilderTest, SymbolicLinksMayNotLeadOutOfTheProject)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    writeFileText(folder() / "assets" / "inside.txt", "inside");
    fs::create_symlink(folder() / "assets" / "inside.txt", folder() / "assets" / "link-inside.txt");
    writeFileText(temp / "secret" / "key.txt", "secret");
    fs::create_directory_symlink(temp / "secret", folder() / "assets" / "linked-folder");
    const PackBuildResult withInnerLinks = buildPack(projectFile(), output());
    ASSERT_TRUE(withInnerLinks.ok) << withInnerLinks.error;
    EXPECT_EQ(withInnerLinks.fileCount, 3u) << "links to folders are not followed";

    fs::create_symlink(temp / "secret" / "key.txt", folder() / "assets" / "link-outside.txt");
    const PackBuildResult withOuterLink = buildPack(projectFile(), output());
    EXPECT_FALSE(withOuterLink.ok);
    EXPECT_EQ(withOuterLink.error, "Unsafe package input path: " + (folder() / "assets" / "link-outside.txt").string());
}

TEST_F(PackBuilderTest, PathsUpToTheLimitAreWrittenAndRead)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    // "assets/" + four folders of 200 characters with their separators = 811 bytes.
    fs::path deep = folder() / "assets";
    for (int level = 0; level < 4; ++level)
        deep /= std::string(200, static_cast<char>('a' + level));
    writeFileText(deep / std::string(213, 'f'), "longest");
    const PackBuildResult longest = buildPack(projectFile(), output());
    ASSERT_TRUE(longest.ok) << longest.error;
    fs::path extracted;
    ASSERT_TRUE(extractPack(output(), temp / "x", extracted).ok);

    writeFileText(deep / std::string(214, 'g'), "too long");
    const PackBuildResult tooLong = buildPack(projectFile(), output());
    EXPECT_TRUE(tooLong.error.starts_with("Package path is too long: assets/")) << tooLong.error;
}

TEST_F(PackBuilderTest, RefusesAnOutputThatTheProjectUsesAndTouchesNothing)
{
    writeFileText(projectFile(), manifestWithProcedural("asset-tree", "assets/tree.kavro-proc.json"));
    writeFileText(folder() / "assets" / "tree.kavro-proc.json", R"({"cache": {}})");
    writeFileText(folder() / "assets" / "picture.png", "picture bytes");
    writeFileText(folder() / "cache" / "asset-x.raster-trace.json", "{}");
    writeFileText(folder() / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh", "tree mesh");
    const fs::path otherSpelling = folder() / "assets" / ".." / "project.kavro.json";

    struct Case {
        fs::path output;
        fs::path named;
    };
    std::vector<Case> cases = {
        {projectFile(), projectFile()},
        {otherSpelling, otherSpelling},
        {folder() / "assets" / "picture.png", folder() / "assets" / "picture.png"},
        {folder() / "assets" / "tree.kavro-proc.json", folder() / "assets" / "tree.kavro-proc.json"},
        {folder() / "cache" / "asset-x.raster-trace.json", folder() / "cache" / "asset-x.raster-trace.json"},
        {folder() / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh",
         folder() / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh"},
        {folder(), folder()},
        {folder() / "assets", folder() / "assets"},
    };
    if (test::canMakeSymbolicLinks()) {
        fs::create_symlink(projectFile(), temp / "link-to-project.json");
        cases.push_back({temp / "link-to-project.json", temp / "link-to-project.json"});
    }
    std::map<fs::path, std::string> before;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.path()))
        if (entry.is_regular_file()) before[entry.path()] = readFileText(entry.path());

    for (const Case& c : cases) {
        const PackBuildResult built = buildPack(projectFile(), c.output);
        EXPECT_FALSE(built.ok) << c.output;
        EXPECT_TRUE(built.outputRefused) << c.output;
        EXPECT_EQ(built.error, "The pack would overwrite " + c.named.string() + ", which the project uses");
    }
    std::map<fs::path, std::string> after;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.path()))
        if (entry.is_regular_file()) after[entry.path()] = readFileText(entry.path());
    EXPECT_EQ(after, before);
}

TEST_F(PackBuilderTest, TheTemporaryFileMayNotBeAnInputEither)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    writeFileText(folder() / "assets" / "demo.kavropack.tmp", "an asset");
    const fs::path output = folder() / "assets" / "demo.kavropack";
    const PackBuildResult built = buildPack(projectFile(), output);
    EXPECT_TRUE(built.outputRefused);
    EXPECT_EQ(built.error, "The pack would overwrite " + (folder() / "assets" / "demo.kavropack.tmp").string() +
                               ", which the project uses");
    EXPECT_EQ(readFileText(folder() / "assets" / "demo.kavropack.tmp"), "an asset");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(PackBuilderTest, AFailureMidWriteLeavesThePreviousPackIntact)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    writeFileText(folder() / "assets" / "a.txt", std::string(100000, 'a'));
    ASSERT_TRUE(buildPack(projectFile(), output()).ok);
    const std::string previous = readFileText(output());

    // The second input vanishes after listing, once the header and the first entry are written.
    PackInputList inputs;
    PackBuildResult listed;
    addPackInput(folder(), projectFile(), inputs, listed);
    addPackInput(folder(), folder() / "assets" / "a.txt", inputs, listed);
    addPackInput(folder(), folder() / "assets" / "gone.txt", inputs, listed);
    ASSERT_TRUE(listed.error.empty());
    PackBuildResult written;
    writePackFile(output(), inputs, written);
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, "Cannot open package input: " + (folder() / "assets" / "gone.txt").string());
    EXPECT_EQ(readFileText(output()), previous);
    EXPECT_FALSE(fs::exists(output().string() + ".tmp"));
}

TEST_F(PackBuilderTest, AStaleTemporaryFileIsReplacedAndADeviceOutputRefused)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    writeFileText(output().string() + ".tmp", "left by a killed run");
    ASSERT_TRUE(buildPack(projectFile(), output()).ok);
    EXPECT_FALSE(fs::exists(output().string() + ".tmp"));
    fs::path extracted;
    EXPECT_TRUE(extractPack(output(), temp / "x", extracted).ok);

    if (!test::devicesInFileSystem()) return;
    const PackBuildResult device = buildPack(projectFile(), "/dev/null");
    EXPECT_TRUE(device.outputRefused);
    EXPECT_EQ(device.error, "The pack output is not a regular file: /dev/null");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(PackManifest, ReferencedIdsComeFromAssetIdMembersOnly)
{
    const nlohmann::json manifest = nlohmann::json::parse(R"({
        "assetId": "a", "handAssetId": "b", "pencilModelAssetId": "c", "assetIds": ["d"], "otherassetid": "e",
        "nested": [{"assetId": "f"}, {"x": {"backgroundAssetId": "g"}}], "emptyAssetId": "", "numberAssetId": 3})");
    std::unordered_set<std::string> ids;
    collectReferencedAssetIds(manifest, ids);
    EXPECT_EQ(ids, (std::unordered_set<std::string>{"a", "b", "c", "f", "g"}));
}

} // namespace
} // namespace kavro_engine
