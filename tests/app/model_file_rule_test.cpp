// One rule for the files a model names: each case is read through playback's loader (the preview-mesh
// cache with the project folder) and through the pack, and the two must agree; what the pack carries
// loads again from the unpacked project.

#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"
#include "assets/asset_scan.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/bounded_file_read.hpp"
#include "assets/raster_trace_cache.hpp"
#include "assets/audio_player.hpp"
#include "assets/audio_file_check.hpp"
#include "assets/audio_analysis.hpp"
#include "document/log_message.hpp"
#include "document/project_records.hpp"
#include "procedural/project_bake.hpp"
#include "document/asset_records.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include "procedural/test_generators.hpp"

#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::writeFileText;

// The kind of file a model names.
enum class Named { Buffer, Picture, Library };

// A name a model gives one of its files, whether playback's loader reads the file and whether the
// pack takes the model. They must agree.
struct ModelFileCase {
    Named named;
    std::string name; // a glTF buffer or picture URI as written, or an OBJ material library's name
    bool read;
    bool packed;
};

const test::TriangleSoup kSoup = test::gridMesh(1, 1);

// The soup with its first vertex raised by `mark`: as long as kSoup's buffer, drawn otherwise.
test::TriangleSoup markedSoup(int mark)
{
    test::TriangleSoup soup = kSoup;
    soup.positions[2] += 0.25f * static_cast<float>(mark);
    return soup;
}

std::string bufferText(const test::TriangleSoup& soup)
{
    const std::vector<uint8_t> bytes = test::gltfBufferBytes(soup);
    return std::string(bytes.begin(), bytes.end());
}

// What a loaded model draws with: its vertices, pictures and material colours.
struct DrawnModel {
    std::string status;
    std::vector<Vec3> vertices;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<Color4> colours;
};

bool operator==(const DrawnModel& a, const DrawnModel& b)
{
    return a.status == b.status && a.vertices == b.vertices && a.pictures == b.pictures && a.colours == b.colours;
}

DrawnModel drawnModel(const AssetRecord& asset, const fs::path& folder)
{
    PreviewMeshCache cache;
    const PreviewMesh* mesh = cache.getOrLoad(asset, folder);
    DrawnModel drawn{mesh->statusText, mesh->vertices, {}, {}};
    for (const PreviewTexture& texture : mesh->textures)
        drawn.pictures.push_back(texture.pixels);
    for (const PreviewMaterial& material : mesh->materials)
        drawn.colours.push_back(material.baseColor);
    return drawn;
}

// A project showing one model, models/robot/robot.gltf or models/robot/chair.obj, with the files its
// names may reach: beside it, above it inside the project, and outside the project. The model stands
// beside "assets", so that links planted next to it are judged by the model's rule alone, not by the
// pack's walk of "assets".
class ModelFileRule : public ::testing::Test {
protected:
    fs::path project() const { return temp / "project"; }
    fs::path models() const { return project() / "models"; }
    fs::path robot() const { return models() / "robot"; }
    fs::path outside() const { return temp / "outside"; }

    void SetUp() override
    {
        // Each folder's files are told apart by what they draw: a marked vertex, a grey, a red.
        int mark = 0;
        for (const fs::path& folder : {robot(), models(), project(), outside(), temp.path()}) {
            writeFileText(folder / "mesh.bin", bufferText(markedSoup(mark)));
            writeFileText(folder / "red.mtl", "newmtl red\nKd " + std::to_string(0.5 + 0.1 * mark) + " 0 0\n");
            const auto grey = static_cast<uint8_t>(40 * mark);
            test::writePngFixture(folder / "tex.png", test::RgbaPicture(2, 2, test::Rgba{grey, grey, grey, 255}));
            ++mark;
        }
        writeFileText(robot() / "my mesh.bin", bufferText(kSoup));
        fs::create_directories(robot() / "sub");
    }

    // Writes the model naming the case's file, and a project that shows it.
    AssetRecord writeModel(const ModelFileCase& c) const
    {
        const bool obj = c.named == Named::Library;
        const fs::path model = robot() / (obj ? "chair.obj" : "robot.gltf");
        if (obj) {
            writeFileText(model, "mtllib " + c.name + "\nusemtl red\n" + test::objText(kSoup));
        } else if (c.named == Named::Buffer) {
            writeFileText(model, test::gltfJson(kSoup, c.name));
        } else {
            nlohmann::json gltf = nlohmann::json::parse(test::gltfJson(kSoup, "mesh.bin"));
            gltf["images"] = {{{"uri", c.name}}};
            writeFileText(model, gltf.dump());
        }
        AssetRecord asset;
        asset.id = "model";
        asset.name = "Model";
        asset.type = obj ? AssetKind::Obj : AssetKind::Gltf;
        asset.source = model.lexically_relative(project());
        const nlohmann::json record = {{"id", asset.id},
                                       {"type", obj ? "obj" : "gltf"},
                                       {"name", asset.name},
                                       {"source", asset.source.generic_string()}};
        writeFileText(
            project() / "project.kavro.json",
            nlohmann::json{{"assets", {record}}, {"scenes", {{{"objects", {{{"assetId", "model"}}}}}}}}.dump());
        return asset;
    }

    // Whether playback reads the named file: the model loads (a buffer it cannot read fails it), and
    // gets its picture or material.
    static bool readsTheFile(const ModelFileCase& c, const AssetRecord& asset, const fs::path& folder)
    {
        PreviewMeshCache cache;
        const PreviewMesh* mesh = cache.getOrLoad(asset, folder);
        if (!mesh->statusText.empty()) return false;
        if (c.named == Named::Picture) return mesh->textures.size() == 1 && !mesh->textures[0].pixels.empty();
        return c.named == Named::Buffer || mesh->materials.size() == 1;
    }

    void check(const ModelFileCase& c)
    {
        const AssetRecord asset = writeModel(c);
        const bool read = readsTheFile(c, asset, project());
        const DrawnModel drawn = drawnModel(asset, project());
        const fs::path pack = temp / ("out-" + std::to_string(++packs) + ".kavropack");
        const PackBuildResult built = buildPack(project() / "project.kavro.json", pack);
        EXPECT_EQ(read, c.read) << c.name;
        EXPECT_EQ(built.ok, c.packed) << c.name << ": " << built.error;
        EXPECT_EQ(read, built.ok) << c.name << ": playback and the pack disagree";
        if (!built.ok) return;
        fs::path extractedProject;
        const fs::path extracted = temp / ("extracted-" + std::to_string(packs));
        ASSERT_TRUE(extractPack(pack, extracted, extractedProject).ok) << c.name;
        EXPECT_EQ(readsTheFile(c, asset, extracted), c.read) << c.name << " from the pack";
        // The very bytes the editor's loader read.
        EXPECT_TRUE(drawnModel(asset, extracted) == drawn) << c.name << ": the pack draws otherwise";
    }

    test::TempDir temp;
    int packs = 0;
};

TEST_F(ModelFileRule, LoaderAndPackAgreeOnDotsEscapesAndRootedNames)
{
    const std::string outsideMtl = (outside() / "red.mtl").generic_string();
    const std::string insideMtl = (robot() / "red.mtl").generic_string();
    const ModelFileCase cases[] = {
        {Named::Buffer, "mesh.bin", true, true},
        {Named::Buffer, "./sub/../mesh.bin", true, true},
        // Above the model, still inside the project.
        {Named::Buffer, "../mesh.bin", true, true},
        {Named::Buffer, "my%20mesh.bin", true, true},
        {Named::Buffer, "%2E%2E/mesh.bin", true, true},
        // Rooted: tinygltf joins it onto the model's folder by text.
        {Named::Buffer, "/mesh.bin", true, true},
        // The file system reads a name up to its NUL byte.
        {Named::Buffer, "mesh.bin%00/../../../../outside/mesh.bin", true, true},
        {Named::Buffer, "../../../outside/mesh.bin", false, false},
        {Named::Buffer, "%2E%2E/%2E%2E/%2E%2E/outside/mesh.bin", false, false},
        {Named::Buffer, "..%2F..%2F..%2Foutside%2Fmesh.bin", false, false},
        {Named::Buffer, "sub/../../../../mesh.bin", false, false},
        {Named::Buffer, "missing.bin", false, false},
        {Named::Picture, "../tex.png", true, true},
        {Named::Picture, "../../../outside/tex.png", false, false},
        {Named::Picture, "%2e%2e/%2e%2e/%2e%2e/tex.png", false, false},
        {Named::Library, "red.mtl", true, true},
        {Named::Library, "../red.mtl", true, true},
        {Named::Library, "../../../outside/red.mtl", false, false},
        {Named::Library, outsideMtl, false, false},
        // Inside, but named where it lies on this machine: an unpacked copy would read it here.
        {Named::Library, insideMtl, false, false},
    };
    for (const ModelFileCase& c : cases)
        check(c);

    // The model's status says why.
    const AssetRecord asset = writeModel({Named::Buffer, "../../../outside/mesh.bin", false, false});
    PreviewMeshCache cache;
    const std::string status = cache.getOrLoad(asset, project())->statusText;
    EXPECT_TRUE(status.starts_with("glTF load failed: ")) << status;
    EXPECT_NE(status.find("outside the project folder"), std::string::npos) << status;
}

// Links are resolved before the file is judged: a link out of the project takes the file out, and
// ".." after a link climbs from where the link leads.
TEST_F(ModelFileRule, LoaderAndPackAgreeOnLinks)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    fs::create_directory_symlink(outside(), robot() / "out");
    fs::create_symlink(outside() / "mesh.bin", robot() / "linked.bin");
    fs::create_symlink(outside() / "red.mtl", robot() / "linked.mtl");
    fs::create_directory_symlink(models(), robot() / "in");
    fs::create_directory_symlink(robot() / "loop", robot() / "loop");
    const ModelFileCase cases[] = {
        {Named::Buffer, "out/mesh.bin", false, false},
        {Named::Buffer, "linked.bin", false, false},
        // Lexically "mesh.bin" beside the model; through the link it is the one beside the project.
        {Named::Buffer, "out/../mesh.bin", false, false},
        {Named::Buffer, "in/mesh.bin", true, true},
        // Lexically beside the model; through the link, the one beside "models": the pack carries that
        // one under the name the unpacked model gives it.
        {Named::Buffer, "in/../mesh.bin", true, true},
        {Named::Buffer, "in/../robot/../mesh.bin", true, true},
        {Named::Buffer, "loop/mesh.bin", false, false},
        {Named::Picture, "out/tex.png", false, false},
        {Named::Picture, "in/tex.png", true, true},
        {Named::Picture, "in/../tex.png", true, true},
        {Named::Library, "out/red.mtl", false, false},
        {Named::Library, "linked.mtl", false, false},
        {Named::Library, "in/red.mtl", true, true},
        {Named::Library, "in/../red.mtl", true, true},
    };
    for (const ModelFileCase& c : cases)
        check(c);

    // The model's status names the file refused, where the link leads.
    const AssetRecord asset = writeModel({Named::Buffer, "out/mesh.bin", false, false});
    PreviewMeshCache cache;
    const std::string status = cache.getOrLoad(asset, project())->statusText;
    EXPECT_NE(status.find("outside the project folder: " + fs::weakly_canonical(outside() / "mesh.bin").string()),
              std::string::npos)
        << status;
}

// The case of a model in "assets" whose buffer's name climbs out of a link: the editor reads the file
// beside the link's target. The pack carries those bytes under the name the unpacked model gives the
// file, and refuses by name when another file of the project stands under that name.
TEST_F(ModelFileRule, DotsAfterALinkReadTheSameBytesFromThePack)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    const fs::path assets = project() / "assets";
    const fs::path model = assets / "models" / "m.gltf";
    writeFileText(model, test::gltfJson(kSoup, "lnk/../buf.bin"));
    fs::create_directories(assets / "deep" / "x");
    fs::create_directory_symlink(fs::path("..") / "deep" / "x", assets / "models" / "lnk");
    const std::string deepBytes = bufferText(markedSoup(3));
    writeFileText(assets / "deep" / "buf.bin", deepBytes);
    AssetRecord asset;
    asset.id = "model";
    asset.name = "Model";
    asset.type = AssetKind::Gltf;
    asset.source = "assets/models/m.gltf";
    writeFileText(project() / "project.kavro.json",
                  nlohmann::json{{"assets", {{{"id", "model"}, {"type", "gltf"}, {"source", "assets/models/m.gltf"}}}},
                                 {"scenes", {{{"objects", {{{"assetId", "model"}}}}}}}}
                      .dump());
    const DrawnModel drawn = drawnModel(asset, project());
    ASSERT_EQ(drawn.status, "");

    const fs::path pack = temp / "deep.kavropack";
    const PackBuildResult built = buildPack(project() / "project.kavro.json", pack);
    ASSERT_TRUE(built.ok) << built.error;
    fs::path extractedProject;
    ASSERT_TRUE(extractPack(pack, temp / "deep-extracted", extractedProject).ok);
    EXPECT_EQ(test::readFileText(temp / "deep-extracted" / "assets" / "models" / "buf.bin"), deepBytes);
    EXPECT_TRUE(drawnModel(asset, temp / "deep-extracted") == drawn);

    // Another file under the unpacked name: the unpacked model would read it instead.
    writeFileText(assets / "models" / "buf.bin", "8 bytes!");
    EXPECT_EQ(drawnModel(asset, project()).status, "");
    const PackBuildResult refused = buildPack(project() / "project.kavro.json", temp / "clash.kavropack");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find((assets / "models" / "buf.bin").string()), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find(fs::weakly_canonical(assets / "deep" / "buf.bin").string()), std::string::npos)
        << refused.error;
    EXPECT_FALSE(fs::exists(temp / "clash.kavropack"));
}

// A picture that is not read leaves the model drawable: the cache names it for the Log and the
// preload, as the pack names it.
TEST_F(ModelFileRule, APictureThatIsNotReadIsNamed)
{
    const AssetRecord asset = writeModel({Named::Picture, "../../../outside/tex.png", false, false});
    PreviewMeshCache cache;
    EXPECT_EQ(cache.getOrLoad(asset, project())->statusText, "");
    const std::vector<std::string> notes = cache.takeNotes();
    ASSERT_EQ(notes.size(), 1u);
    const std::string named = fs::weakly_canonical(outside() / "tex.png").string() +
                              " (outside the project folder, named by " + (robot() / "robot.gltf").string() + ")";
    EXPECT_EQ(notes[0], "glTF picture not read: " + named);
    EXPECT_TRUE(cache.takeNotes().empty());
    const PackBuildResult built = buildPack(project() / "project.kavro.json", temp / "picture.kavropack");
    EXPECT_EQ(built.error, "Model dependency cannot be packed: " + named);
}

// A mesh cache in the project that is a link to a file outside it is not read at playback, and the
// asset's status names it: the pack refuses it too.
TEST_F(ModelFileRule, AMeshCacheLinkedOutOfTheProjectIsNotRead)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    ProceduralAssetSerializer::save(definition, project() / "assets" / "tree.kavro-proc.json");
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), outside() / "latest.kavro-mesh");
    const fs::path cacheFile = project() / "cache" / "procedural" / "tree" / "latest.kavro-mesh";
    fs::create_directories(cacheFile.parent_path());
    fs::create_symlink(outside() / "latest.kavro-mesh", cacheFile);
    AssetRecord asset;
    asset.id = "tree";
    asset.name = "Tree";
    asset.type = AssetKind::Procedural;
    asset.source = "assets/tree.kavro-proc.json";
    writeFileText(project() / "project.kavro.json",
                  nlohmann::json{
                      {"assets", {{{"id", "tree"}, {"type", "procedural"}, {"source", "assets/tree.kavro-proc.json"}}}},
                      {"scenes", {{{"objects", {{{"assetId", "tree"}}}}}}}}
                      .dump());

    PreviewMeshCache cache;
    const PreviewMesh* mesh = cache.getOrLoad(asset, project());
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_NE(mesh->statusText.find(cacheFile.lexically_normal().string()), std::string::npos) << mesh->statusText;
    EXPECT_NE(mesh->statusText.find("outside its folder"), std::string::npos) << mesh->statusText;
    const PackBuildResult built = buildPack(project() / "project.kavro.json", temp / "tree.kavropack");
    EXPECT_EQ(built.error, "Unsafe package input path: " + cacheFile.lexically_normal().string());

    // The same file inside the project is read.
    fs::remove(cacheFile);
    fs::copy_file(outside() / "latest.kavro-mesh", cacheFile);
    PreviewMeshCache again;
    EXPECT_EQ(again.getOrLoad(asset, project())->statusText, "");
}

// A definition in the project that is a link to one outside it is read by none of playback, the bake
// and the scan, and each names it, as the pack does.
TEST_F(ModelFileRule, ADefinitionLinkedOutOfTheProjectIsReadByNone)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    definition.parameters = {{"text", "Hi"}};
    ProceduralAssetSerializer::save(definition, outside() / "tree.kavro-proc.json");
    const fs::path linked = project() / "assets" / "tree.kavro-proc.json";
    fs::create_directories(linked.parent_path());
    fs::create_symlink(outside() / "tree.kavro-proc.json", linked);
    AssetRecord asset;
    asset.id = "tree";
    asset.name = "Tree";
    asset.type = AssetKind::Procedural;
    asset.source = "assets/tree.kavro-proc.json";
    writeFileText(project() / "project.kavro.json",
                  nlohmann::json{
                      {"assets", {{{"id", "tree"}, {"type", "procedural"}, {"source", "assets/tree.kavro-proc.json"}}}},
                      {"scenes", {{{"objects", {{{"assetId", "tree"}}}}}}}}
                      .dump());
    const std::string refusal =
        "Refused: the path leads outside its folder through a link or \"..\": " + linked.lexically_normal().string();

    PreviewMeshCache cache;
    EXPECT_EQ(cache.getOrLoad(asset, project())->statusText, "Procedural asset definition is invalid: " + refusal);

    Project bakeProject;
    bakeProject.assets = {asset};
    std::ostringstream log;
    const ProceduralBakeReport report = bakeProceduralProject(bakeProject, project() / "project.kavro.json", log);
    EXPECT_EQ(report.generated, 0);
    EXPECT_NE(log.str().find("ERROR: " + refusal), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("READY"), std::string::npos) << log.str();
    EXPECT_FALSE(fs::exists(project() / "cache" / "procedural" / "tree"));

    AssetScanState state;
    AssetScanReport scanned;
    std::vector<AssetRecord> assets = {asset};
    scanAssets(state, scanned, assets, project());
    ASSERT_FALSE(scanned.messages.empty());
    EXPECT_EQ(logLineText(scanned.messages[0]), "[error] Procedural asset is invalid: Tree | " + refusal);

    const PackBuildResult built = buildPack(project() / "project.kavro.json", temp / "tree.kavropack");
    EXPECT_FALSE(built.ok);
    EXPECT_NE(built.error.find(linked.lexically_normal().string()), std::string::npos) << built.error;
}

// A picture, a sound and an OBJ's material library in the project that are links to files outside it:
// playback and its preload, the rescan's trace, the previews' signature and duration probe, and the
// pack leave each unread, in the rule's own words (the rule is asked before the file's kind, so a
// refusal that names the rule was made before anything opened the file), and nothing derived from them
// is written into the project.
TEST_F(ModelFileRule, FilesLinkedOutOfTheProjectAreReadByNoneAndLeaveNothingBehind)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    test::writeWavFile(outside() / "tone.wav", test::sineSamples(440.0, 8000, 800), 1, 8000);
    const std::string leaves = "Refused: the path leads outside its folder through a link or \"..\": ";
    fs::create_directories(project() / "assets");
    const fs::path sun = project() / "assets" / "sun.png";
    const fs::path tone = project() / "assets" / "tone.wav";
    fs::create_symlink(outside() / "tex.png", sun);
    fs::create_symlink(outside() / "tone.wav", tone);
    const ModelFileCase library{Named::Library, "../../assets/red.mtl", false, false};
    fs::create_symlink(outside() / "red.mtl", project() / "assets" / "red.mtl");

    struct Case {
        AssetRecord asset;
        std::string refused; // the file the rule names
    };
    AssetRecord picture;
    picture.id = "sun";
    picture.type = AssetKind::Raster;
    picture.source = "assets/sun.png";
    AssetRecord sound;
    sound.id = "tone";
    sound.type = AssetKind::Wav;
    sound.source = "assets/tone.wav";
    const AssetRecord model = writeModel(library);
    const Case cases[] = {{picture, sun.string()}, {sound, tone.string()}, {model, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset.id);
        const nlohmann::json record = {{"id", c.asset.id},
                                       {"type", c.asset.type == AssetKind::Raster ? "raster"
                                                : c.asset.type == AssetKind::Wav  ? "wav"
                                                                                  : "obj"},
                                       {"source", c.asset.source.generic_string()}};
        writeFileText(
            project() / "project.kavro.json",
            nlohmann::json{{"assets", {record}}, {"scenes", {{{"objects", {{{"assetId", c.asset.id}}}}}}}}.dump());
        const fs::path pack = temp / (c.asset.id + ".kavropack");
        const PackBuildResult built = buildPack(project() / "project.kavro.json", pack);
        EXPECT_FALSE(built.ok);
        EXPECT_FALSE(fs::exists(pack));
        if (c.asset.type == AssetKind::Obj) {
            // Playback draws the model without the library it may not read.
            EXPECT_FALSE(readsTheFile(library, c.asset, project()));
            continue;
        }
        const fs::path file = project() / c.asset.source;
        if (c.asset.type == AssetKind::Raster) {
            // Playback and its preload: the preview-mesh cache, which traces rasters.
            PreviewMeshCache cache;
            const std::string status = cache.getOrLoad(c.asset, project())->statusText;
            EXPECT_NE(status.find(leaves + c.refused), std::string::npos) << status;
            // The rescan's trace: refused before the picture is hashed, decoded or traced.
            const RasterTraceResult trace = RasterTraceCache().getOrTrace(c.asset, project());
            EXPECT_EQ(trace.error, leaves + c.refused);
            EXPECT_FALSE(trace.source.contentHash.has_value());
            // The previews' signature hash.
            EXPECT_FALSE(readAssetSourceIdentity(file, ProjectFolder(project()), {1, kPictureFileMaxBytes})
                             .contentHash.has_value());
            EXPECT_FALSE(fs::exists(rasterTraceCacheFile(c.asset, project())));
        } else {
            // The soundtrack, its analysis and the previews' duration probe.
            EXPECT_EQ(audioFileRefusal(file, ProjectFolder(project())), leaves + c.refused);
            AudioVisualization analysis;
            EXPECT_FALSE(analysis.analyse(file, ProjectFolder(project())));
            EXPECT_EQ(analysis.failure, leaves + c.refused);
            EXPECT_EQ(probeAudioDurationSeconds(file, ProjectFolder(project())), 0.0f);
        }
    }
    // Nothing was written into the project: no trace, no preview, no pack entry.
    EXPECT_FALSE(fs::exists(project() / "cache"));
    // The same files, copied into the project, are read.
    for (const fs::path& name : {sun, tone}) {
        const fs::path target = fs::read_symlink(name);
        fs::remove(name);
        fs::copy_file(target, name);
    }
    EXPECT_TRUE(RasterTraceCache().getOrTrace(picture, project()).traced);
    EXPECT_GT(probeAudioDurationSeconds(tone, ProjectFolder(project())), 0.0f);
}

// A model outside the project (a source the project may name) reads its files where they lie.
TEST_F(ModelFileRule, AModelOutsideTheProjectReadsItsFilesWhereTheyLie)
{
    const fs::path library = temp / "library" / "models";
    writeFileText(library / "robot.gltf", test::gltfJson(kSoup, "../../outside/mesh.bin"));
    AssetRecord asset;
    asset.id = "model";
    asset.type = AssetKind::Gltf;
    asset.source = library / "robot.gltf";
    PreviewMeshCache cache;
    EXPECT_EQ(cache.getOrLoad(asset, project())->statusText, "");
}

} // namespace
} // namespace kavro_engine
