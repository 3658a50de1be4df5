// Pack building from project folders: which files go in, in which order, the errors, and the
// round trip through extraction.

#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"
#include "assets/depth_sequence_runtime.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "document/asset_records.hpp"
#include "document/project_file.hpp"
#include "platform/file_name_limit.hpp"
#include "platform/process_identity.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/project_bake.hpp"

#include "app/pack_test_fixtures.hpp"
#include "support/depth_fixture.hpp"
#include "support/file_size_limit.hpp"
#include "support/long_file_names.hpp"
#include "support/mesh_fixture.hpp"
#include "support/process_memory.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::readFileText;
using test::TempDir;
using test::writeFileText;

// The entry paths of a pack in file order.
std::vector<std::string> packEntryPaths(const fs::path& pack)
{
    // The layout read here is a 16-byte header whose last four bytes, at offset 12, hold the entry
    // count. Each entry then has a 4-byte path length, an 8-byte uncompressed size, an 8-byte
    // compressed size, the path and the compressed data. The three fields must be read in this
    // order, as nothing in the pack marks where an entry begins.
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
        // Skips the data by its compressed size, since that is what the pack stores. Moving by the
        // uncompressed size would land in the middle of another entry and make every later path
        // garbage.
        in.seekg(static_cast<std::streamoff>(compressed), std::ios::cur);
        paths.push_back(path);
    }
    return paths;
}

// The scene shows `referencedId` through an "assetId" member, while "asset-unused" appears only
// under "ids", which does not count as a reference. That gives one procedural asset whose mesh
// must be packed and one whose mesh must not. The arguments are pasted into the JSON text
// unescaped, so they may hold neither quotes nor backslashes.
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

// A project whose scene shows one asset per source, with ids a0, a1, ... in order.
std::string manifestUsing(const std::vector<std::string>& sources)
{
    // An empty `sources` gives a valid project with no assets and one scene with no objects, which
    // several tests fill in by hand. Sources go through the JSON library, so quotes and
    // backslashes in them are escaped by `dump`.
    nlohmann::json assets = nlohmann::json::array();
    nlohmann::json objects = nlohmann::json::array();
    for (std::size_t index = 0; index < sources.size(); ++index) {
        const std::string id = "a" + std::to_string(index);
        assets.push_back({{"id", id}, {"type", "raster"}, {"name", id}, {"source", sources[index]}});
        objects.push_back({{"assetId", id}});
    }
    // The JSON library reads a braced list as an object when all its elements are pairs that start
    // with a string, and as an array otherwise. The extra pair of braces around "objects"
    // therefore makes "scenes" an array of one scene; without it "scenes" would be an object.
    return nlohmann::json{{"assets", assets}, {"scenes", {{{"objects", objects}}}}}.dump();
}

// A project whose scene shows one model of the given type and source, with the id "model".
std::string manifestShowingModel(const std::string& type, const std::string& source)
{
    const nlohmann::json asset = {{"id", "model"}, {"type", type}, {"name", "Model"}, {"source", source}};
    return nlohmann::json{{"assets", {asset}}, {"scenes", {{{"objects", {{{"assetId", "model"}}}}}}}}.dump();
}

// A glTF manifest that names one file in the given array ("buffers" or "images").
std::string gltfNamingOneFile(const std::string& array, const std::string& uri)
{
    // The "byteLength" is a fixed 4, whatever the named file holds. These manifests serve tests of
    // which files a model names, not tests that load a mesh.
    return nlohmann::json{{"asset", {{"version", "2.0"}}}, {array, {{{"uri", uri}, {"byteLength", 4}}}}}.dump();
}

// A GLB of its JSON chunk alone: every buffer it names lies in a file of its own.
std::string glbOfJsonChunk(std::string json)
{
    // GLB chunks must end on a 4-byte boundary, and a JSON chunk is padded with spaces so that it
    // still parses. The padding comes before the lengths are written because both lengths count
    // it.
    while (json.size() % 4 != 0)
        json.push_back(' ');
    std::string bytes = "glTF";
    test::appendLittleEndian(bytes, 2, 4);
    // The total length counts the 12-byte file header, the 8-byte chunk header and the padded
    // JSON. JSON of 77 bytes is padded to 80, so the file length is 100 and the chunk length in
    // the next line is 80.
    test::appendLittleEndian(bytes, 20 + json.size(), 4);
    test::appendLittleEndian(bytes, json.size(), 4);
    return bytes + "JSON" + json;
}

// Gives each test a temporary folder of its own with fixed places for the project and the pack.
// The output lies beside the project folder, not in it, so tests of packs written among the
// project's files choose their own output path. None of these paths exists until a test writes to
// it.
class PackBuilderTest : public ::testing::Test {
protected:
    fs::path projectFile() const { return temp / "project" / "project.kavro.json"; }
    fs::path folder() const { return temp / "project"; }
    fs::path output() const { return temp / "out" / "demo.kavropack"; }

    TempDir temp;
};

TEST_F(PackBuilderTest, PacksTheProjectAssetsCacheFilesAndReferencedMeshCaches)
{
    // Six files should go in: the project file, three from "assets", the trace directly in "cache"
    // and the mesh of the procedural asset the scene shows. The preview, the unused asset's mesh
    // and the notes beside the project file must stay out, and their text says so.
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

    // The order has fixed groups: the project file first, then "assets", then the files directly
    // in "cache", then the referenced meshes. With three asset files that puts the trace at index
    // 4 and the mesh at index 5.
    const std::vector<std::string> paths = packEntryPaths(output());
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(paths.front(), "project.kavro.json");
    EXPECT_EQ(paths[4], "cache/asset-x.raster-trace.json");
    EXPECT_EQ(paths[5], "cache/procedural/asset-tree/latest.kavro-mesh");
    // Within "assets" the order follows the folder walk and is not promised, so the three entries
    // at indexes 1 to 3 are searched instead of compared by position.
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
    // The literal sizes are those of the files written above: 8 bytes of "m.obj", 5000 of the
    // picture, 0 of the empty file, 2 of the trace "{}" and 9 of "tree mesh". An empty file still
    // counts as an entry.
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
    // The size is the 16-byte header, one 20-byte entry header (4 + 8 + 8), the 18 characters of
    // "project.kavro.json" and the data. This also pins down that `packedBytes` counts compressed
    // data only, not headers or paths.
    EXPECT_EQ(fs::file_size(output()), 16 + 20 + 18 + built.packedBytes);
}

TEST_F(PackBuilderTest, MeshPathOfTheDefinitionIsUsedAndNotPackedTwice)
{
    writeFileText(projectFile(), manifestWithProcedural("asset-tree", "assets/tree.kavro-proc.json"));
    // The "./" in the mesh path is on purpose: the walk of "assets" finds the same file as
    // "assets/baked.kavro-mesh". The two spellings must be recognised as one entry, or the count
    // below would be 4 instead of 3.
    writeFileText(folder() / "assets" / "tree.kavro-proc.json",
                  R"({"cache": {"meshPath": "assets/./baked.kavro-mesh"}})");
    writeFileText(folder() / "assets" / "baked.kavro-mesh", "mesh");
    // The empty cache folder is needed, as procedural assets are not examined without one. The
    // definition would then be packed as a plain asset file and its mesh path never read.
    fs::create_directories(folder() / "cache");

    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.fileCount, 3u);
}

TEST_F(PackBuilderTest, ReportsItsErrors)
{
    // Nothing has been written yet, so this is the message for a project file that does not exist.
    // The steps below build on one another in the same folder, and their order matters.
    EXPECT_EQ(buildPack(projectFile(), output()).error, "Project file does not exist: " + projectFile().string());

    // The name differs from the required one only in its capital P, so the name check is
    // case-sensitive.
    writeFileText(folder() / "Project.kavro.json", test::kMinimalProjectJson);
    EXPECT_EQ(buildPack(folder() / "Project.kavro.json", output()).error,
              "KavroPack input must be named project.kavro.json");

    // Without a cache folder no procedural asset is examined.
    writeFileText(projectFile(), manifestWithProcedural("asset-tree"));
    EXPECT_TRUE(buildPack(projectFile(), output()).ok);

    // The folder alone is enough to turn the check on. The message gives the asset's display name,
    // "Tall tree", not its id.
    fs::create_directories(folder() / "cache");
    EXPECT_EQ(buildPack(projectFile(), output()).error,
              "Referenced procedural asset has no baked mesh cache: Tall tree. Run --bake before --pack.");

    // The mesh file outside the project does exist, which shows that the refusal is about where it
    // lies and not about a missing file.
    writeFileText(projectFile(), manifestWithProcedural("asset-tree", "def.kavro-proc.json"));
    writeFileText(folder() / "def.kavro-proc.json", R"({"cache": {"meshPath": "../outside.kavro-mesh"}})");
    writeFileText(temp / "outside.kavro-mesh", "outside");
    const PackBuildResult outside = buildPack(projectFile(), output());
    EXPECT_TRUE(outside.error.starts_with("Unsafe package input path: ")) << outside.error;

    // `loadPackManifest` is called directly here because `buildPack` reports an absent project
    // file earlier and in other words, as the first check of this test shows.
    nlohmann::json manifest;
    PackBuildResult unopened;
    EXPECT_FALSE(loadPackManifest(folder() / "gone" / "project.kavro.json", manifest, unopened));
    EXPECT_EQ(unopened.error,
              "Cannot open project manifest for KavroPack: " + (folder() / "gone" / "project.kavro.json").string());

    // Only the beginning is compared: after the line break comes the parser's own description of
    // the error, whose wording belongs to the JSON library.
    writeFileText(projectFile(), "{ not json");
    const PackBuildResult broken = buildPack(projectFile(), output());
    EXPECT_TRUE(
        broken.error.starts_with("Cannot parse project manifest for KavroPack: " + projectFile().string() + "\n"))
        << broken.error;
}

// Text of `bytes` or a little more: a JSON array of empty arrays, the shape whose tree weighs the most
// for its text.
std::string emptyArrays(std::size_t bytes)
{
    // The text grows by whole blocks of 4096 × 3 = 12288 bytes, so it passes `bytes` by less than
    // one block. For 15,000,000 it takes 1221 blocks and ends at 15,003,652 bytes with the
    // brackets, holding about five million empty arrays. Blocks keep the number of appends small.
    std::string block;
    for (int i = 0; i < 4096; ++i)
        block += ",[]";
    std::string text = "[[]";
    // Room for the largest overshoot and the closing bracket, so that the loop never has to move a
    // text of many megabytes.
    text.reserve(bytes + block.size() + 4);
    while (text.size() < bytes)
        text += block;
    return text + "]";
}

// What the bake refuses (a project file or a definition whose tree would not fit) the pack refuses in the
// same words, and writes nothing.
TEST_F(PackBuilderTest, AProjectOrDefinitionTheBakeRefusesIsRefusedInItsWords)
{
    // With the cache folder in place the second half of the test gets as far as the procedural
    // definition; without it the definition would not be examined.
    fs::create_directories(folder() / "cache");
    writeFileText(projectFile(), R"({"assets": [], "scenes": [], "padding": )" + emptyArrays(30'000'000) + "}");
    // The expected words are taken from the loader itself, so the test holds the two to the same
    // message without repeating its text. If the loader's wording changes, the pack has to follow.
    std::string loadRefusal;
    try {
        (void)loadProject(projectFile());
    } catch (const std::exception& error) {
        loadRefusal = error.what();
    }
    // If the loader accepted the file, the comparison below would be against an empty string and
    // would show nothing about a refusal.
    ASSERT_FALSE(loadRefusal.empty());
    EXPECT_EQ(buildPack(projectFile(), output()).error, loadRefusal);
    EXPECT_FALSE(fs::exists(output()));

    const fs::path definition = folder() / "def.kavro-proc.json";
    // Replaces the oversized project file with an ordinary one, so that the next refusal can only
    // come from the definition.
    writeFileText(projectFile(), manifestWithProcedural("asset-tree", "def.kavro-proc.json"));
    // The mesh the definition names is never created. The expected error is still the definition's
    // own, so the definition must be refused before its mesh is looked for.
    writeFileText(definition,
                  R"({"cache": {"meshPath": "cache/tree.kavro-mesh"}, "padding": )" + emptyArrays(15'000'000) + "}");
    std::string bakeRefusal;
    try {
        (void)ProceduralAssetSerializer::load(definition, ProjectFolder(folder()));
    } catch (const std::exception& error) {
        bakeRefusal = error.what();
    }
    ASSERT_FALSE(bakeRefusal.empty());
    EXPECT_EQ(buildPack(projectFile(), output()).error, bakeRefusal);
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(PackBuilderTest, SymbolicLinksMayNotLeadOutOfTheProject)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    writeFileText(folder() / "assets" / "inside.txt", "inside");
    fs::create_symlink(folder() / "assets" / "inside.txt", folder() / "assets" / "link-inside.txt");
    writeFileText(temp / "secret" / "key.txt", "secret");
    fs::create_directory_symlink(temp / "secret", folder() / "assets" / "linked-folder");
    // The three entries are the project file, "inside.txt" and the link to it, which is packed as
    // a file under its own name. The link to the "secret" folder is neither followed nor an error,
    // so "key.txt" does not appear.
    const PackBuildResult withInnerLinks = buildPack(projectFile(), output());
    ASSERT_TRUE(withInnerLinks.ok) << withInnerLinks.error;
    EXPECT_EQ(withInnerLinks.fileCount, 3u) << "links to folders are not followed";

    // Unlike the folder link, a link to a single file is resolved, and one that leads outside
    // fails the whole pack instead of being left out quietly. The message names the link inside
    // the project, not its target.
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
    // Each level uses another letter, 'a' to 'd', and 200 characters keep every single name well
    // below common file name limits. Only the length of the whole path is under test.
    for (int level = 0; level < 4; ++level)
        deep /= std::string(200, static_cast<char>('a' + level));
    // 811 + 213 = 1024 bytes, the longest path an entry may have. Extraction is tested with the
    // same file, so the writer and the reader must agree on the limit.
    writeFileText(deep / std::string(213, 'f'), "longest");
    const PackBuildResult longest = buildPack(projectFile(), output());
    ASSERT_TRUE(longest.ok) << longest.error;
    fs::path extracted;
    ASSERT_TRUE(extractPack(output(), temp / "x", extracted).ok);

    // One character more makes 811 + 214 = 1025 bytes. The limit applies to the path inside the
    // pack, which starts at "assets/", and not to the full path on disk.
    writeFileText(deep / std::string(214, 'g'), "too long");
    const PackBuildResult tooLong = buildPack(projectFile(), output());
    EXPECT_TRUE(tooLong.error.starts_with("Package path is too long: assets/")) << tooLong.error;
}

// An output that the project lists or uses is refused in those words, even where the pack would not
// carry it (a spare asset's source beside the project file); any other input of the pack in words of
// its own.
TEST_F(PackBuilderTest, RefusesAnOutputThatIsAnInputOrThatTheProjectUsesAndTouchesNothing)
{
    nlohmann::json manifest =
        nlohmann::json::parse(manifestWithProcedural("asset-tree", "assets/tree.kavro-proc.json"));
    // The spare asset is listed but no scene object shows it, and its file lies outside "assets",
    // so the pack would not carry it. Overwriting it would still destroy a file of the project.
    manifest["assets"].push_back({{"id", "spare"}, {"type", "svg"}, {"name", "Spare"}, {"source", "spare.svg"}});
    writeFileText(projectFile(), manifest.dump());
    // The definition names no mesh path, so the mesh in the asset's own folder under
    // "cache/procedural" is the one in use, and it is protected as such.
    writeFileText(folder() / "assets" / "tree.kavro-proc.json", R"({"cache": {}})");
    writeFileText(folder() / "assets" / "picture.png", "picture bytes");
    writeFileText(folder() / "spare.svg", "<svg/>");
    writeFileText(folder() / "cache" / "asset-x.raster-trace.json", "{}");
    writeFileText(folder() / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh", "tree mesh");
    // Names the project file by a detour through "assets". The output has to be compared as a file
    // and not as text, while the message repeats the path as the caller wrote it.
    const fs::path otherSpelling = folder() / "assets" / ".." / "project.kavro.json";

    const auto uses = [](const fs::path& path) {
        return "The pack would overwrite " + path.string() + ", which the project uses";
    };
    const auto input = [](const fs::path& path) {
        return "The pack would overwrite " + path.string() + ", which is one of its inputs";
    };
    // One refused output path and the complete message expected for it.
    struct Case {
        fs::path output;
        std::string error;
    };
    // The wording depends on how a file comes into the project. "picture.png" and the trace are
    // only found in their folders, so they are inputs; the definition, the spare drawing and the
    // baked mesh belong to listed assets, so the project uses them. Existing folders get the
    // general message that the package cannot be created.
    std::vector<Case> cases = {
        {projectFile(), input(projectFile())},
        {otherSpelling, input(otherSpelling)},
        {folder() / "assets" / "picture.png", input(folder() / "assets" / "picture.png")},
        {folder() / "assets" / "tree.kavro-proc.json", uses(folder() / "assets" / "tree.kavro-proc.json")},
        {folder() / "spare.svg", uses(folder() / "spare.svg")},
        {folder() / "cache" / "asset-x.raster-trace.json", input(folder() / "cache" / "asset-x.raster-trace.json")},
        {folder() / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh",
         uses(folder() / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh")},
        {folder(), "Cannot create package: " + folder().string()},
        {folder() / "assets", "Cannot create package: " + (folder() / "assets").string()},
    };
    // The link lies outside the project but leads to the project file, so writing through it would
    // hit an input.
    if (test::canMakeSymbolicLinks()) {
        fs::create_symlink(projectFile(), temp / "link-to-project.json");
        cases.push_back({temp / "link-to-project.json", input(temp / "link-to-project.json")});
    }
    // Records the contents of every regular file before the refused packs run. Comparing whole
    // maps afterwards finds an overwritten file, a deleted one and a temporary file left behind
    // alike.
    std::map<fs::path, std::string> before;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.path()))
        if (entry.is_regular_file()) before[entry.path()] = readFileText(entry.path());

    for (const Case& c : cases) {
        const PackBuildResult built = buildPack(projectFile(), c.output);
        EXPECT_FALSE(built.ok) << c.output;
        EXPECT_EQ(built.error, c.error);
    }
    std::map<fs::path, std::string> after;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.path()))
        if (entry.is_regular_file()) after[entry.path()] = readFileText(entry.path());
    EXPECT_EQ(after, before);
}

// A pack into "assets" carries neither the remains of killed packs of the same output (a dead
// writer's, the old fixed name) nor a live writer's file, and removes the dead ones; a file of such a
// name that the project lists is carried and kept. Packed again, it leaves out its own earlier output.
// Writers' temporary files in "assets": live and dead writers', with and without the file they will
// replace beside them, listed by the project or not. A listed one is packed on every run whatever its
// name; no other is, nor a finished pack.
TEST_F(PackBuilderTest, APackIntoAssetsLeavesOutWritersFilesUnlessListedAndRunsAgain)
{
    const fs::path assets = folder() / "assets";
    const fs::path output = assets / "demo.kavropack";
    // Temporary names have the form output name, process id, dash, number, ".tmp". With the id of
    // this very process a name counts as belonging to a writer that is still running.
    const std::string live = std::to_string(currentProcessId());
    struct Case {
        std::string name;
        // An asset record of the project names the file, whether or not a scene shows it. This
        // alone decides that a file with a writer's name is packed and kept.
        bool listed;
        // A scene object shows the asset. The setup loop reads this only for listed files, and it
        // replaces the whole scene list, so at most one case may set it.
        bool used;
        // The file is expected in the pack on both runs. It is independent of `kept`: a live
        // writer's file stays on disk but is not packed.
        bool packed;
        bool kept; // still there after the runs
    };
    const Case cases[] = {
        {"a.txt", false, false, true, true},
        {"notes.tmp", false, false, true, true},
        // The pack's own stem: a dead writer's, a live one's, the earlier fixed form.
        {"demo.kavropack.4000000001-1.tmp", true, true, true, true},
        {"demo.kavropack.4000000001-2.tmp", false, false, false, false},
        {"demo.kavropack." + live + "-999999.tmp", false, false, false, true},
        {"demo.kavropack." + live + "-999998.tmp", true, false, true, true},
        {"demo.kavropack.tmp", false, false, false, false},
        // Another stem, whose file does not stand beside it (yet).
        {"d.kavropack.99998-1.tmp", true, false, true, true},
        {"other.kavropack." + live + "-5.tmp", false, false, false, true},
        {"gone.bin.4000000001-1.tmp", false, false, false, true},
        {"x.kavropack.4000000001-1.tmp", false, false, false, true},
    };
    nlohmann::json manifest = nlohmann::json::parse(manifestUsing({}));
    std::vector<std::string> expected = {"project.kavro.json"};
    for (const Case& c : cases) {
        // Listed and unlisted files get different contents, so that the last check can tell that a
        // listed file is still the drawing and was not rewritten.
        writeFileText(assets / c.name, c.listed ? "a drawing" : "torn pack");
        if (c.packed) expected.push_back("assets/" + c.name);
        if (!c.listed) continue;
        // The id comes from the number of assets so far, giving "asset-0", "asset-1" and "asset-2"
        // for the three listed cases.
        const std::string id = "asset-" + std::to_string(manifest["assets"].size());
        manifest["assets"].push_back({{"id", id}, {"type", "raster"}, {"name", id}, {"source", "assets/" + c.name}});
        if (c.used) manifest["scenes"] = {{{"objects", {{{"assetId", id}}}}}};
    }
    writeFileText(projectFile(), manifest.dump());
    // Another pack's finished output in "assets" is no file of the project.
    ASSERT_TRUE(buildPack(projectFile(), assets / "other.kavropack").ok);

    // Takes the list by value and returns the sorted copy. The order within "assets" is not fixed,
    // so both sides are sorted before they are compared.
    const auto sorted = [](std::vector<std::string> paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // The first run leaves "demo.kavropack" in "assets", so the second one walks past its own
    // earlier output. The same expected list for both runs proves that it is left out and that the
    // listed files are still there.
    for (int run = 0; run < 2; ++run) {
        const PackBuildResult built = buildPack(projectFile(), output);
        ASSERT_TRUE(built.ok) << run << ": " << built.error;
        EXPECT_EQ(sorted(packEntryPaths(output)), sorted(expected)) << run;
    }
    // Only dead writers' files of the pack's own output name are removed. Unlisted leftovers of
    // other names, such as "gone.bin.4000000001-1.tmp", are left out of the pack but stay on disk,
    // since this pack did not make them.
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(assets / c.name), c.kept) << c.name;
    EXPECT_EQ(readFileText(assets / "d.kavropack.99998-1.tmp"), "a drawing");
}

// Two packs into "assets" at once: each carries neither the other's output nor its temporary file.
TEST_F(PackBuilderTest, TwoPacksIntoAssetsAtOnceCarryNothingOfEachOther)
{
    const fs::path assets = folder() / "assets";
    writeFileText(projectFile(), test::kMinimalProjectJson);
    // Large enough that the two writes overlap.
    std::mt19937 random(7);
    // 8 MiB of random bytes hardly compress, so the written data stays about as large as the
    // input. The fixed seed gives the same bytes on every run.
    std::string noise(std::size_t{8} << 20, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    writeFileText(assets / "noise.bin", noise);

    // From the second round on the finished packs of the round before are in "assets" too, so the
    // later rounds also check that those are left out while they are being replaced.
    for (int round = 0; round < 3; ++round) {
        PackBuildResult first;
        PackBuildResult second;
        std::thread other([&] { first = buildPack(projectFile(), assets / "first.kavropack"); });
        second = buildPack(projectFile(), assets / "second.kavropack");
        // Joined before any assertion: a failing ASSERT returns from the test, and destroying a
        // thread that is still joinable ends the program. The join also makes the other thread's
        // write to `first` visible here.
        other.join();
        ASSERT_TRUE(first.ok) << first.error;
        ASSERT_TRUE(second.ok) << second.error;
        for (const char* pack : {"first.kavropack", "second.kavropack"})
            EXPECT_EQ(packEntryPaths(assets / pack),
                      (std::vector<std::string>{"project.kavro.json", "assets/noise.bin"}))
                << round << ": " << pack;
    }
}

TEST_F(PackBuilderTest, AFailureMidWriteLeavesThePreviousPackIntact)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    writeFileText(folder() / "assets" / "a.txt", std::string(100000, 'a'));
    ASSERT_TRUE(buildPack(projectFile(), output()).ok);
    // The bytes of a complete pack, kept to show later that the failed write did not touch it.
    const std::string previous = readFileText(output());

    // The second input vanishes after listing, once the header and the first entry are written.
    PackInputList inputs;
    PackBuildResult listed;
    addPackInput(folder(), projectFile(), inputs, listed);
    addPackInput(folder(), folder() / "assets" / "a.txt", inputs, listed);
    // Listing takes the path of a file that does not exist without an error, so the absence only
    // shows when the writer opens it. Calling `addPackInput` and `writePackFile` directly gives
    // this order of events without a race.
    addPackInput(folder(), folder() / "assets" / "gone.txt", inputs, listed);
    ASSERT_TRUE(listed.error.empty());
    PackBuildResult written;
    writePackFile(output(), inputs, written);
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, "Cannot open package input: " + (folder() / "assets" / "gone.txt").string());
    // Byte for byte the old pack. This holds only if the new data goes to another file and
    // replaces the output after every entry has been written.
    EXPECT_EQ(readFileText(output()), previous);
    EXPECT_FALSE(fs::exists(output().string() + ".tmp"));
}

TEST_F(PackBuilderTest, AStaleTemporaryFileIsReplacedAndADeviceOutputRefused)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    // The earlier fixed form of the temporary name. The file must neither stop the new pack nor be
    // left behind by it.
    writeFileText(output().string() + ".tmp", "left by a killed run");
    ASSERT_TRUE(buildPack(projectFile(), output()).ok);
    EXPECT_FALSE(fs::exists(output().string() + ".tmp"));
    fs::path extracted;
    EXPECT_TRUE(extractPack(output(), temp / "x", extracted).ok);

    if (!test::devicesInFileSystem()) return;
    // The output is replaced by a rename at the end of a normal pack, which would put a regular
    // file where the device was. The check that "/dev/null" is still a character device afterwards
    // guards against that.
    const PackBuildResult device = buildPack(projectFile(), "/dev/null");
    EXPECT_EQ(device.error, "The pack output is not a regular file: /dev/null");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(PackBuilderTest, ASourceThatIsAFifoFailsThePack)
{
    writeFileText(projectFile(), manifestUsing({"assets/moon.png", "assets/sun.png"}));
    writeFileText(folder() / "assets" / "moon.png", "moon");
    // Opening a FIFO for reading waits until someone writes to it, so a pack that opened this
    // source would hang. The kind of the file therefore has to be looked at before it is opened.
    if (!test::makeFifo(folder() / "assets" / "sun.png")) GTEST_SKIP() << "no FIFOs in this file system";
    const PackBuildResult built = buildPack(projectFile(), output());
    EXPECT_FALSE(built.ok);
    EXPECT_EQ(built.error, "Referenced asset source cannot be packed: " + (folder() / "assets" / "sun.png").string() +
                               " (not a regular file)");
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(PackBuilderTest, EverySourceTheProjectUsesIsPackedOrNamed)
{
    fs::create_directories(folder() / "assets" / "folder.png");
    writeFileText(temp / "outside.png", "outside");
    writeFileText(folder() / "textures" / "beside.png", "beside");
    // `sources` and `reasons` run in parallel, and an empty reason marks a source that can be
    // packed. The two paths to "outside.png", one relative and one absolute, must both be
    // recognised as leaving the project although the file exists.
    std::vector<std::string> sources = {"assets/folder.png", "assets/gone.png", "../outside.png",
                                        (temp / "outside.png").string(), "textures/beside.png"};
    std::vector<std::string> reasons = {"not a regular file", "missing", "outside the project folder",
                                        "outside the project folder", ""};
    if (test::canMakeSymbolicLinks()) {
        // A link that points to its own name, so resolving it never ends and the system reports
        // too many levels. The expected reason is taken from the standard library because its
        // wording differs between systems.
        fs::create_symlink("tune.wav", folder() / "assets" / "tune.wav");
        fs::create_symlink(temp / "outside.png", folder() / "assets" / "linked-out.png");
        // Through the link, "textures/beside.png"; unpacked, "assets/beside.png", which is not there.
        fs::create_directory_symlink(fs::path("..") / "textures" / "deep", folder() / "assets" / "lnk");
        // The target is created after the link, which is allowed. The link text is relative to
        // "assets", so "lnk" leads to "textures/deep", and ".." from there is "textures".
        fs::create_directories(folder() / "textures" / "deep");
        sources.insert(sources.end(), {"assets/tune.wav", "assets/linked-out.png", "assets/lnk/../beside.png"});
        reasons.insert(reasons.end(),
                       {std::make_error_code(std::errc::too_many_symbolic_link_levels).message(),
                        "outside the project folder", "\"..\" after a link names another file once unpacked"});
    }
    // Neither an asset nothing uses nor a disabled one is examined.
    nlohmann::json manifest = nlohmann::json::parse(manifestUsing(sources));
    // Neither file exists, so examining either asset would add a "missing" line to the expected
    // text. The first is in no scene; the second is shown by the scene but disabled, and being
    // disabled wins.
    manifest["assets"].push_back({{"id", "unused"}, {"type", "raster"}, {"name", "u"}, {"source", "assets/x.png"}});
    manifest["assets"].push_back(
        {{"id", "off"}, {"type", "raster"}, {"name", "o"}, {"source", "assets/y.png"}, {"enabled", false}});
    manifest["scenes"][0]["objects"].push_back({{"assetId", "off"}});
    writeFileText(projectFile(), manifest.dump());
    // The link out of the project is found by the walk of "assets" first; here only the sources count.
    PackInputList inputs;
    PackBuildResult collected;
    collectPackReferencedInputs(folder(), manifest, inputs, collected);
    // All refused sources are reported together, one line each in the order of the assets, so that
    // a user sees every problem at once and not one per attempt.
    std::string expected;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        if (reasons[index].empty()) continue;
        if (!expected.empty()) expected += "\n";
        // The message names a relative source by its full path with the dots resolved as text:
        // "../outside.png" becomes the file beside the project folder, and
        // "assets/lnk/../beside.png" becomes "assets/beside.png", the file it would name once
        // unpacked.
        const fs::path file = fs::path(sources[index]).is_absolute() ? fs::path(sources[index])
                                                                     : (folder() / sources[index]).lexically_normal();
        expected += "Referenced asset source cannot be packed: " + file.string() + " (" + reasons[index] + ")";
    }
    EXPECT_EQ(collected.error, expected);
    EXPECT_FALSE(buildPack(projectFile(), output()).ok);

    // A source beside "assets" is packed; files that an interrupted write left beside their targets
    // are not, and a user's own file that merely ends in ".tmp" is.
    writeFileText(projectFile(), manifestUsing({"textures/beside.png"}));
    // Clears away the folder, the looping link and the link out of the project, any of which could
    // fail the pack that follows.
    fs::remove_all(folder() / "assets");
    writeFileText(folder() / "assets" / "a.obj", "v 0 0 0\n");
    // Left out because "a.obj" stands beside it, which marks it as a torn write of that file.
    // "notes.tmp" has no "notes" beside it, so it counts as the user's own.
    writeFileText(folder() / "assets" / "a.obj.tmp", "torn");
    writeFileText(folder() / "assets" / "a.obj.4000000001-2.tmp", "torn");
    writeFileText(folder() / "assets" / "notes.tmp", "mine");
    writeFileText(folder() / "cache" / "asset-x.raster-trace.json", "{}");
    writeFileText(folder() / "cache" / "asset-x.raster-trace.json.tmp", "torn");
    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    std::vector<std::string> paths = packEntryPaths(output());
    // Sorting starts behind the first entry, so the project file must still come first while the
    // order of the others stays open.
    std::sort(paths.begin() + 1, paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"project.kavro.json", "assets/a.obj", "assets/notes.tmp",
                                               "cache/asset-x.raster-trace.json", "textures/beside.png"}));
}

TEST_F(PackBuilderTest, SourcesWrittenWithBackslashesArePackedWhereTheLoaderFindsThem)
{
    // Each doubled backslash is a single one in the source. The project keeps this spelling, and
    // the pack has to read it as a folder separator just as the loader does.
    nlohmann::json manifest = nlohmann::json::parse(manifestUsing({"assets\\pictures\\sun.png", "textures\\moon.png"}));
    manifest["assets"].push_back(
        {{"id", "tree"}, {"type", "procedural"}, {"name", "Tree"}, {"source", "definitions\\tree.kavro-proc.json"}});
    manifest["scenes"][0]["objects"].push_back({{"assetId", "tree"}});
    writeFileText(projectFile(), manifest.dump());
    writeFileText(folder() / "assets" / "pictures" / "sun.png", "sun");
    writeFileText(folder() / "textures" / "moon.png", "moon");
    writeFileText(folder() / "definitions" / "tree.kavro-proc.json",
                  R"({"cache": {"meshPath": "cache/baked/tree.kavro-mesh"}})");
    writeFileText(folder() / "cache" / "baked" / "tree.kavro-mesh", "tree mesh");

    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    // The five are the project file, two pictures, the definition and its mesh. "sun.png" is found
    // both by the walk of "assets" and as a source, and is counted once.
    EXPECT_EQ(built.fileCount, 5u);
    fs::path extractedProject;
    const fs::path extracted = temp / "extracted";
    ASSERT_TRUE(extractPack(output(), extracted, extractedProject).ok);

    // Every source, read and resolved as the loader does, is there in the extracted project.
    const nlohmann::json extractedManifest = nlohmann::json::parse(readFileText(extractedProject));
    // The extracted project file still holds the backslashes, so each source goes through the same
    // reading and resolving as in the program. Joining the raw text to the folder would miss the
    // files on systems where "\" is an ordinary character.
    for (const nlohmann::json& element : extractedManifest.at("assets")) {
        AssetRecord asset;
        from_json(element, asset);
        const fs::path source = resolveProjectRelativePath(extracted, asset.source);
        EXPECT_EQ(readFileText(source), readFileText(resolveProjectRelativePath(folder(), asset.source))) << asset.id;
    }
    EXPECT_EQ(readFileText(extracted / "cache" / "baked" / "tree.kavro-mesh"), "tree mesh");
}

TEST_F(PackBuilderTest, ASourceTheLoaderCannotFindIsRefusedThoughAFileHasItsName)
{
    // Where "\" is a separator no file name holds one.
    if constexpr (fs::path::preferred_separator == '\\') GTEST_SKIP() << "\"\\\" separates folders here";
    // A single file name here: a quote and a backslash in the middle. The loader takes the
    // backslash as a separator and looks for ".png" in a folder called `q"b`, so the pack must
    // report that path as missing even though the literal file lies in "assets".
    const std::string name = "q\"b\\.png";
    writeFileText(projectFile(), manifestUsing({"assets/" + name}));
    writeFileText(folder() / "assets" / name, "picture");
    const PackBuildResult built = buildPack(projectFile(), output());
    EXPECT_FALSE(built.ok);
    EXPECT_EQ(built.error, "Referenced asset source cannot be packed: " +
                               (folder() / "assets" / "q\"b" / ".png").string() + " (missing)");
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(PackBuilderTest, EachWriteFailureHasItsMessage)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    // Lists the given files in their order without the checks `buildPack` makes first, so that a
    // case can hand the writer an input that is missing, a folder or too large.
    const auto listOf = [this](const std::vector<fs::path>& files) {
        PackInputList inputs;
        PackBuildResult listed;
        for (const fs::path& file : files)
            addPackInput(folder(), file, inputs, listed);
        EXPECT_TRUE(listed.error.empty()) << listed.error;
        return inputs;
    };
    // Runs the writer alone and returns its message. It also checks after every failure that no
    // file with the fixed ".tmp" name is left beside the target.
    const auto writeOf = [this](const PackInputList& inputs, const fs::path& target) {
        PackBuildResult written;
        writePackFile(target, inputs, written);
        EXPECT_FALSE(fs::exists(target.string() + ".tmp")) << target;
        return written.error;
    };
    // Caps how large a file this process may write, so that the write breaks off at a chosen part
    // of the pack. The header ends at byte 16, the entry header at 36 and the path
    // "project.kavro.json" at 54. A limit of 10 therefore fails in the header, 30 in the entry
    // header and 60 in the data. The limit lasts until the lambda returns, so the inputs are
    // listed before it is set.
    const auto limitedWrite = [&](std::uint64_t limit) -> std::string {
        const PackInputList inputs = listOf({projectFile()});
        test::ScopedFileSizeLimit scoped(limit);
        if (!scoped.active()) return "skipped";
        return writeOf(inputs, output());
    };

    writeFileText(temp / "plain-file", "x");
    fs::create_directories(folder() / "out-folder");
    fs::create_directories(temp / "tmp-folder");
    // A name one past the longest the folder takes: no temporary file of it can be created.
    const fs::path longOutput =
        temp / "tmp-folder" / test::fileNameOfLength(fileNameLimit(temp / "tmp-folder") + 1, ".kavropack");
    fs::create_directories(folder() / "assets" / "folder");
    writeFileText(folder() / "assets" / "huge.bin", "");
    std::error_code sparse;
    // Two bytes past the largest size an entry may have: 4294967297 against 4294967295. Only the
    // length is set, so a file system with sparse files needs almost no room. If the length cannot
    // be set, `sparse` holds the error and the case is skipped.
    fs::resize_file(folder() / "assets" / "huge.bin", (std::uint64_t{1} << 32) + 1, sparse);
    fs::create_directories(output().parent_path());

    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string error;
        // False where the message ends with the system's own reason. Then only the beginning is
        // compared, and some text must follow it.
        bool wholeMessage = true;
    };
    const std::vector<Case> cases = {
        {"output folder cannot be made",
         [&] { return buildPack(projectFile(), temp / "plain-file" / "demo.kavropack").error; },
         "Cannot create package output directory: ", false},
        {"output is a folder", [&] { return buildPack(projectFile(), folder() / "out-folder").error; },
         "Cannot create package: " + (folder() / "out-folder").string()},
        {"temporary file cannot be created", [&] { return buildPack(projectFile(), longOutput).error; },
         "Cannot create package: " + longOutput.string()},
        {"header", [&] { return limitedWrite(10); }, "Cannot write package header"},
        {"entry header", [&] { return limitedWrite(30); }, "Cannot write package entry header: project.kavro.json"},
        {"entry data", [&] { return limitedWrite(60); }, "Cannot write package entry: project.kavro.json"},
        {"input gone",
         [&] {
             return writeOf(listOf({projectFile(), folder() / "assets" / "gone"}), output());
         },
         "Cannot open package input: " + (folder() / "assets" / "gone").string()},
        {"input is a folder",
         [&] {
             // Listing accepts a folder as well, and the writer stops when it asks for its size,
             // because a folder has none.
             return writeOf(listOf({projectFile(), folder() / "assets" / "folder"}), output());
         },
         "Cannot determine package input size: " + (folder() / "assets" / "folder").string()},
        {"input too large",
         [&] {
             if (sparse) return std::string("skipped");
             return writeOf(listOf({projectFile(), folder() / "assets" / "huge.bin"}), output());
         },
         "Package input is too large: " + (folder() / "assets" / "huge.bin").string() +
             " (an entry holds at most 4294967295 bytes)"},
        {"rename onto a folder that appeared",
         [&] { return writeOf(listOf({projectFile()}), folder() / "out-folder"); },
         "Cannot finalize package: " + (folder() / "out-folder").string() + ": ", false},
    };
    for (const Case& c : cases) {
        const std::string error = c.run();
        // A case whose setup the system does not support says so through this word and is not
        // judged.
        if (error == "skipped") continue;
        if (c.wholeMessage)
            EXPECT_EQ(error, c.error) << c.what;
        else
            EXPECT_TRUE(error.starts_with(c.error) && error.size() > c.error.size()) << c.what << ": " << error;
        // No failure may leave a file under the final name, not even one that happened after part
        // of the pack had been written.
        EXPECT_FALSE(fs::exists(output())) << c.what;
    }

    // A file that delivers fewer bytes than its size says (a kernel attribute file, where there is one).
    const fs::path shortFile = "/sys/devices/system/cpu/online";
    std::error_code sizeError;
    // On an error `file_size` returns the largest possible value, which also passes the comparison
    // with 64. The second test is therefore needed, and it must come after the call that fills in
    // `sizeError`.
    if (fs::file_size(shortFile, sizeError) > 64 && !sizeError) {
        PackInputList inputs = listOf({projectFile()});
        // Added to the list by hand, since the file lies outside the project folder. The writer
        // plans with the reported size and must notice that reading ends before it.
        inputs.entries.push_back({"assets/online", shortFile});
        EXPECT_EQ(writeOf(inputs, output()), "Cannot read package input: " + shortFile.string());
    }
}

TEST_F(PackBuilderTest, InputsLargerThanOneReadAreStreamedWhole)
{
    writeFileText(projectFile(), test::kMinimalProjectJson);
    std::mt19937 random(7);
    std::string mixed;
    // The target is 2.5 MiB and 7 bytes, so the input needs several reads and the last is not a
    // full one. Each turn adds 9 or 10 bytes, which leaves the size between 2,621,447 and
    // 2,621,456. The mix of repeated text and random bytes compresses only in part.
    while (mixed.size() < (5u << 19) + 7) {
        mixed += "v " + std::to_string(random() % 100) + " 0 0\n";
        mixed.push_back(static_cast<char>(random()));
    }
    writeFileText(folder() / "assets" / "mixed.bin", mixed);
    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    // Two entries: a 16-byte header, two entry headers of 20 bytes, 18 characters for
    // "project.kavro.json" and 16 for "assets/mixed.bin".
    EXPECT_EQ(fs::file_size(output()), 16 + 2 * 20 + 18 + 16 + built.packedBytes);
    fs::path extracted;
    ASSERT_TRUE(extractPack(output(), temp / "x", extracted).ok);
    EXPECT_EQ(readFileText(temp / "x" / "assets" / "mixed.bin"), mixed);
}

TEST_F(PackBuilderTest, PeakMemoryDoesNotGrowWithTheSizeOfAnInput)
{
    constexpr std::uint64_t kSparseBytes = std::uint64_t{1} << 30;
    writeFileText(projectFile(), test::kMinimalProjectJson);
    writeFileText(folder() / "assets" / "sun.png", "");
    std::error_code error;
    // Extends the empty file to 1 GiB of zeros by setting its length, which takes hardly any disk
    // space where sparse files exist.
    fs::resize_file(folder() / "assets" / "sun.png", kSparseBytes, error);
    if (error) GTEST_SKIP() << "no sparse files here";

    // The peak belongs to the whole process and never falls, so it is read just before the pack
    // and only the growth is judged.
    const long before = test::peakResidentKilobytes();
    const PackBuildResult built = buildPack(projectFile(), output());
    const long grown = test::peakResidentKilobytes() - before;
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.uncompressedBytes, fs::file_size(projectFile()) + kSparseBytes);
    EXPECT_EQ(fs::file_size(output()), 16 + 2 * 20 + 18 + 14 + built.packedBytes);
    // 64 MiB are allowed for an input of 1024 MiB. Holding the whole file in memory even once
    // would exceed that sixteen times over.
    EXPECT_LT(grown, 64 * 1024) << "kilobytes";
}

TEST_F(PackBuilderTest, AModelFileFromOutsideTheProjectIsRefusedBeforeAnythingIsWritten)
{
    const fs::path outside = temp / "outside";
    writeFileText(outside / "x.bin", "buffer");
    writeFileText(outside / "x.mtl", "newmtl red\n");
    const fs::path robot = folder() / "assets" / "robot";
    const std::string outsideReason = "outside the project folder";
    struct Case {
        std::string type;
        std::string source; // relative to the project folder
        std::string model;  // the model file's bytes
        // Where the name in the model leads after percent-decoding and resolving "..", since the
        // message names that file and not the text in the model. From "assets/robot", three steps
        // up reach the folder that holds both the project and "outside".
        fs::path file;      // the file the message names
        std::string reason;
    };
    // Place is checked before existence: the GLB case names a file that does not exist outside the
    // project, and the expected reason is still that it lies outside. The gltf cases with "gone"
    // files inside the project are reported as missing.
    const Case cases[] = {
        {"gltf", "assets/robot/robot.gltf", gltfNamingOneFile("buffers", "../../../outside/x.bin"), outside / "x.bin",
         outsideReason},
        // A name that starts with "/" is read below the model's folder, where nothing stands (a root
        // folder's name on both systems, as a drive letter in the middle of a path is no Windows name).
        {"gltf", "assets/robot/robot.gltf", gltfNamingOneFile("images", "/outside/gone.png"),
         robot / "outside" / "gone.png", "missing"},
        {"gltf", "assets/robot/robot.gltf", gltfNamingOneFile("buffers", "gone.bin"), robot / "gone.bin", "missing"},
        // As the loader reads it: percent-decoded.
        {"gltf", "assets/robot/robot.gltf", gltfNamingOneFile("buffers", "%2E%2E/%2E%2E/%2E%2E/outside/x.bin"),
         outside / "x.bin", outsideReason},
        {"glb", "assets/robot.glb", glbOfJsonChunk(gltfNamingOneFile("buffers", "../../outside/gone.bin")),
         outside / "gone.bin", outsideReason},
        {"obj", "assets/chair.obj", "mtllib ../../outside/x.mtl\nv 0 0 0\n", outside / "x.mtl", outsideReason},
        {"obj", "assets/chair.obj", "mtllib " + (outside / "x.mtl").generic_string() + "\n", outside / "x.mtl",
         outsideReason},
        // Unpacked elsewhere, the model would still read the file here.
        {"obj", "assets/chair.obj", "mtllib " + (robot / "x.bin").generic_string() + "\n", robot / "x.bin",
         "an absolute path, not read from the pack"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty project, as a model left by an earlier one would still be
        // in "assets". "x.bin" has to be written again each time: the last case needs it to exist
        // inside the project, so that only the absolute path can be the reason.
        fs::remove_all(folder());
        writeFileText(projectFile(), manifestShowingModel(c.type, c.source));
        writeFileText(folder() / c.source, c.model);
        writeFileText(robot / "x.bin", "buffer");
        const PackBuildResult built = buildPack(projectFile(), output());
        EXPECT_FALSE(built.ok) << c.source;
        EXPECT_EQ(built.error, "Model dependency cannot be packed: " + c.file.lexically_normal().string() + " (" +
                                   c.reason + ", named by " + (folder() / c.source).lexically_normal().string() + ")")
            << c.model;
        EXPECT_FALSE(fs::exists(output())) << c.model;
    }
}

// A folder of the model's that links out of the project takes the file out with it; the refusal names
// the file refused, where the link leads.
TEST_F(PackBuilderTest, AModelFileBehindALinkOutOfTheProjectIsRefused)
{
    const fs::path outside = temp / "outside";
    writeFileText(outside / "x.bin", "buffer");
    const fs::path robot = folder() / "assets" / "robot";
    writeFileText(projectFile(), manifestShowingModel("gltf", "assets/robot/robot.gltf"));
    writeFileText(robot / "robot.gltf", gltfNamingOneFile("images", "textures/x.bin"));
    // As text, "textures/x.bin" stays below the model's folder, so the name alone shows nothing
    // wrong. Only resolving the link reveals where the file lies.
    fs::create_directory_symlink(outside, robot / "textures");
    EXPECT_EQ(buildPack(projectFile(), output()).error,
              "Model dependency cannot be packed: " + fs::weakly_canonical(outside / "x.bin").string() +
                  " (outside the project folder, named by " + (robot / "robot.gltf").string() + ")");
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(PackBuilderTest, ModelFilesInsideTheProjectAreCarriedAndReadFromTheUnpackedProject)
{
    const test::TriangleSoup soup = test::gridMesh(2, 1);
    // Real buffer contents that fit the mesh, as the extracted models are loaded at the end and
    // not just compared.
    const std::vector<uint8_t> bufferBytes = test::gltfBufferBytes(soup);
    const std::string buffer(bufferBytes.begin(), bufferBytes.end());
    // A glTF in a subfolder of "assets" whose buffer lies one folder up, still inside the project.
    writeFileText(folder() / "assets" / "robot" / "robot.gltf", test::gltfJson(soup, "../shared.bin"));
    // Reached in two ways: by the walk of "assets" and as the buffer "../shared.bin" of the robot.
    // It must appear once in the pack.
    writeFileText(folder() / "assets" / "shared.bin", buffer);
    // Models beside "assets" bring the files they name, named as their loaders read the names.
    writeFileText(folder() / "models" / "tri.glb", glbOfJsonChunk(test::gltfJson(soup, "tri%20data.bin")));
    // The model writes this name as "tri%20data.bin". glTF names are percent-encoded, so the file
    // to carry is the one with a space.
    writeFileText(folder() / "models" / "tri data.bin", buffer);
    // In the OBJ text the space is escaped with a backslash, so "mats/chair red.mtl" is one file
    // name and not two.
    writeFileText(folder() / "models" / "chair.obj", "mtllib mats/chair\\ red.mtl\n" + test::objText(soup));
    writeFileText(folder() / "models" / "mats" / "chair red.mtl", "newmtl red\nKd 1 0 0\n");
    // Folders beside "assets" are not walked. Only the model and the files it names are taken from
    // "models", so this one stays out.
    writeFileText(folder() / "models" / "unused.bin", "not packed");
    nlohmann::json manifest = nlohmann::json::parse(manifestShowingModel("gltf", "assets/robot/robot.gltf"));
    manifest["assets"].push_back({{"id", "tri"}, {"type", "glb"}, {"name", "Tri"}, {"source", "models/tri.glb"}});
    manifest["assets"].push_back({{"id", "chair"}, {"type", "obj"}, {"name", "Chair"}, {"source", "models/chair.obj"}});
    manifest["scenes"][0]["objects"].push_back({{"assetId", "tri"}});
    manifest["scenes"][0]["objects"].push_back({{"assetId", "chair"}});
    writeFileText(projectFile(), manifest.dump());

    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    std::vector<std::string> paths = packEntryPaths(output());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"assets/robot/robot.gltf", "assets/shared.bin", "models/chair.obj",
                                               "models/mats/chair red.mtl", "models/tri data.bin", "models/tri.glb",
                                               "project.kavro.json"}));

    fs::path extractedProject;
    const fs::path extracted = temp / "extracted";
    ASSERT_TRUE(extractPack(output(), extracted, extractedProject).ok);
    // An empty status text means the model loaded without complaint, which needs its buffer in the
    // right place in the extracted folder.
    for (const char* model : {"assets/robot/robot.gltf", "models/tri.glb"})
        EXPECT_EQ(loadGltfPreview(extracted / model).statusText, "") << model;
    const PreviewMesh chair = loadObjPreview(extracted / "models" / "chair.obj");
    EXPECT_EQ(chair.statusText, "");
    // The material can only come from the ".mtl" file, so finding "red" shows that the loader
    // reached it after extraction.
    ASSERT_EQ(chair.materials.size(), 1u);
    EXPECT_EQ(chair.materials[0].name, "red");
}

// Runs a test from another working folder and goes back to the one it found.
struct PackWorkingFolder {
    // Filled in before the constructor's body changes the folder, so it holds the one to return
    // to. The working folder belongs to the whole process, and a test that did not restore it
    // would affect those that run after it.
    fs::path previous = fs::current_path();
    explicit PackWorkingFolder(const fs::path& folder) { fs::current_path(folder); }
    ~PackWorkingFolder() { fs::current_path(previous); }
};

// The model reads its buffer only beside itself: a file of that name in the folder the program runs
// from neither loads the model nor lets the pack through.
TEST_F(PackBuilderTest, AModelWhoseBufferIsMissingIsRefusedWhereverThePackerRuns)
{
    const test::TriangleSoup soup = test::gridMesh(1, 1);
    const std::vector<uint8_t> bufferBytes = test::gltfBufferBytes(soup);
    const fs::path model = folder() / "models" / "tri.gltf";
    writeFileText(model, test::gltfJson(soup, "buf.bin"));
    writeFileText(projectFile(), manifestShowingModel("gltf", "models/tri.gltf"));
    // A complete and fitting buffer in the wrong place. A loader that also looked in the working
    // folder would load the model and hide the missing file.
    writeFileText(temp / "buf.bin", std::string(bufferBytes.begin(), bufferBytes.end()));
    // As a local object it is destroyed at the end of the test body, before the fixture's
    // temporary folder, so the process has left that folder by then.
    PackWorkingFolder here(temp.path());

    const PreviewMesh mesh = loadGltfPreview(model);
    EXPECT_TRUE(mesh.statusText.starts_with("glTF load failed: ")) << mesh.statusText;
    // The status must name the file that is missing, so that a user knows what to put beside the
    // model.
    EXPECT_NE(mesh.statusText.find("buf.bin"), std::string::npos) << mesh.statusText;
    const PackBuildResult built = buildPack(projectFile(), output());
    EXPECT_EQ(built.error, "Model dependency cannot be packed: " + (folder() / "models" / "buf.bin").string() +
                               " (missing, named by " + model.string() + ")");
    EXPECT_FALSE(fs::exists(output()));
}

// Only the assets the project uses are examined: a spare model or a disabled one that names a file
// outside the project does not stop the pack, and is not carried.
TEST_F(PackBuilderTest, SpareAndDisabledModelsDoNotStopThePack)
{
    writeFileText(temp / "outside.bin", "buffer");
    // From "models", two steps up lead to "outside.bin" beside the project folder. The same name
    // in a model that is in use would refuse the pack, so success here depends on the model not
    // being examined.
    writeFileText(folder() / "models" / "spare.gltf", gltfNamingOneFile("buffers", "../../outside.bin"));
    writeFileText(folder() / "models" / "off.gltf", gltfNamingOneFile("buffers", "../../outside.bin"));
    nlohmann::json manifest = nlohmann::json::parse(manifestUsing({}));
    manifest["assets"].push_back({{"id", "spare"}, {"type", "gltf"}, {"name", "s"}, {"source", "models/spare.gltf"}});
    manifest["assets"].push_back(
        {{"id", "off"}, {"type", "gltf"}, {"name", "o"}, {"source", "models/off.gltf"}, {"enabled", false}});
    // The scene does show this one, so only its "enabled" flag keeps it out of the check. The
    // other model is not shown at all.
    manifest["scenes"][0]["objects"].push_back({{"assetId", "off"}});
    writeFileText(projectFile(), manifest.dump());
    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(packEntryPaths(output()), (std::vector<std::string>{"project.kavro.json"}));
}

// Depth sequences play from the pack: the streams of a bundle beside "assets" are carried with its
// manifest, and so is a stream inside "assets" whose name ends in ".tmp". A stream that lies outside
// the project through a link is refused by name.
TEST_F(PackBuilderTest, DepthSequenceStreamsAreCarriedAndPlayFromThePack)
{
    const test::BundleFixture full = test::fullBundleFixture();
    test::writeBundle(folder() / "sequences" / "walk", full);
    test::BundleFixture temporaryNamed = full;
    // Without the sequence naming it, a file ending in ".tmp" might pass for a leftover. As a
    // stream that the bundle's manifest names, it has to be carried.
    temporaryNamed.fieldName = "field.tmp";
    test::writeBundle(folder() / "assets" / "run", temporaryNamed);
    nlohmann::json manifest = nlohmann::json::parse(
        manifestUsing({"sequences/walk/sequence.kavrodepth.json", "assets/run/sequence.kavrodepth.json"}));
    // `manifestUsing` lists every source as a raster image. The type has to be changed, or the
    // bundles would be packed as single files without their streams.
    for (nlohmann::json& asset : manifest["assets"])
        asset["type"] = "depth_sequence";
    writeFileText(projectFile(), manifest.dump());

    const PackBuildResult built = buildPack(projectFile(), output());
    ASSERT_TRUE(built.ok) << built.error;
    fs::path extractedProject;
    const fs::path extracted = temp / "extracted";
    ASSERT_TRUE(extractPack(output(), extracted, extractedProject).ok);
    for (const char* bundle : {"sequences/walk", "assets/run"}) {
        DepthSequenceRuntime runtime(4);
        const auto frames = runtime.preloadFrames(extracted / bundle / "sequence.kavrodepth.json");
        // Depth, colour and segment data of the last frame are all looked at, so a stream missing
        // from the pack or cut short would show. Comparing one sample with the fixture's formula
        // shows that the depth data belongs to the right frame.
        ASSERT_EQ(frames.size(), 3u) << bundle;
        EXPECT_EQ(frames[2]->depth.size(), 64u) << bundle;
        EXPECT_EQ(frames[2]->depth[5], test::fixtureDepthSample(2, 5)) << bundle;
        EXPECT_FALSE(frames[2]->color.empty()) << bundle;
        EXPECT_FALSE(frames[2]->segments.empty()) << bundle;
    }

    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    // Named where it lies: the file refused.
    const fs::path walk = folder() / "sequences" / "walk";
    // Moves the stream out of the project and leaves a link under its old name. Playback here
    // would go on working, but the pack must refuse the stream as it lies outside.
    fs::rename(walk / "walk.dpt", temp / "walk.dpt");
    fs::create_symlink(temp / "walk.dpt", walk / "walk.dpt");
    EXPECT_EQ(buildPack(projectFile(), output()).error,
              "Depth sequence stream cannot be packed: " + fs::weakly_canonical(temp / "walk.dpt").string() +
                  " (outside the project folder, named by " + (walk / "sequence.kavrodepth.json").string() + ")");

    // "lnk/../walk.dpt" with "lnk" leading to "sequences/other/deep": here playback reads
    // "sequences/other/walk.dpt", unpacked it would read "sequences/walk/walk.dpt".
    fs::remove(walk / "walk.dpt");
    fs::copy_file(temp / "walk.dpt", walk / "walk.dpt");
    fs::create_directories(folder() / "sequences" / "other" / "deep");
    // Both files now exist and hold the same bytes, so neither a missing file nor different
    // contents can explain the refusal. It rests on the path alone, which means another file after
    // unpacking, where the link is gone.
    fs::copy_file(temp / "walk.dpt", folder() / "sequences" / "other" / "walk.dpt");
    fs::create_directory_symlink(fs::path("..") / "other" / "deep", walk / "lnk");
    nlohmann::json walkManifest = nlohmann::json::parse(readFileText(walk / "sequence.kavrodepth.json"));
    walkManifest["field"] = "lnk/../walk.dpt";
    writeFileText(walk / "sequence.kavrodepth.json", walkManifest.dump());
    EXPECT_EQ(buildPack(projectFile(), output()).error,
              "Depth sequence stream cannot be packed: " + (walk / "walk.dpt").string() +
                  " (\"..\" after a link names another file once unpacked, named by " +
                  (walk / "sequence.kavrodepth.json").string() + ")");
}

// The tidy after writing spares what the project holds: a drawing the scene shows and a disabled
// asset's source, each named like a temporary file of the pack, stay; a real leftover goes.
TEST_F(PackBuilderTest, ProjectFilesNamedLikeThePacksTemporaryFilesSurviveThePack)
{
    // The pack goes directly into the project folder, where its temporary files share a folder
    // with sources that lie beside the project file.
    const fs::path pack = folder() / "demo.kavropack";
    const std::string drawing = "demo.kavropack.4000000001-1.tmp";
    // Listed but disabled, so it is not packed. It still belongs to the project and must not be
    // cleared away with the leftovers.
    const std::string disabled = "demo.kavropack.4000000001-2.tmp";
    const fs::path leftover = folder() / "demo.kavropack.4000000001-3.tmp";
    nlohmann::json manifest = nlohmann::json::parse(manifestUsing({drawing}));
    manifest["assets"].push_back(
        {{"id", "off"}, {"type", "raster"}, {"name", "o"}, {"source", disabled}, {"enabled", false}});
    writeFileText(projectFile(), manifest.dump());
    for (const fs::path& file : {folder() / drawing, folder() / disabled, leftover})
        writeFileText(file, "pixels");

    const PackBuildResult built = buildPack(projectFile(), pack);
    ASSERT_TRUE(built.ok) << built.error;
    // The drawing is in the pack because the scene shows it. The disabled source and the leftover
    // are absent, as this folder is not walked and nothing in use names them.
    EXPECT_EQ(packEntryPaths(pack), (std::vector<std::string>{"project.kavro.json", drawing}));
    EXPECT_EQ(readFileText(folder() / drawing), "pixels");
    EXPECT_EQ(readFileText(folder() / disabled), "pixels");
    // Has the same form of name as the two files above, but no asset lists it, and that is the
    // only difference that lets the pack delete it.
    EXPECT_FALSE(fs::exists(leftover));
}

TEST(PackManifest, ReferencedIdsComeFromAssetIdMembersOnly)
{
    // A member counts when its name is "assetId" or ends in "AssetId", with that capitalisation,
    // at any depth of objects and arrays. "assetIds" and "otherassetid" do not match, and a
    // matching member with an empty string or a number as its value is passed over.
    const nlohmann::json manifest = nlohmann::json::parse(R"({
        "assetId": "a", "handAssetId": "b", "pencilModelAssetId": "c", "assetIds": ["d"], "otherassetid": "e",
        "nested": [{"assetId": "f"}, {"x": {"backgroundAssetId": "g"}}], "emptyAssetId": "", "numberAssetId": 3})");
    std::unordered_set<std::string> ids;
    // Adds to the given set and does not return a new one, so an id that several members name is
    // held once.
    collectReferencedAssetIds(manifest, ids);
    EXPECT_EQ(ids, (std::unordered_set<std::string>{"a", "b", "c", "f", "g"}));
}

} // namespace
} // namespace kavro_engine
