// One rule for the files a model names: each case is read through playback's loader (the preview-mesh
// cache with the project folder) and through the pack, and the two must agree; what the pack carries
// loads again from the unpacked project.

#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/asset_records.hpp"

#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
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
        const std::vector<uint8_t> bytes = test::gltfBufferBytes(kSoup);
        const std::string buffer(bytes.begin(), bytes.end());
        for (const fs::path& folder : {robot(), models(), outside(), temp.path()}) {
            writeFileText(folder / "mesh.bin", buffer);
            writeFileText(folder / "red.mtl", "newmtl red\nKd 1 0 0\n");
            test::writePngFixture(folder / "tex.png", test::RgbaPicture(2, 2, test::kBlack));
        }
        writeFileText(robot() / "my mesh.bin", buffer);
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
        {Named::Buffer, "loop/mesh.bin", false, false},
        {Named::Picture, "out/tex.png", false, false},
        {Named::Picture, "in/tex.png", true, true},
        {Named::Library, "out/red.mtl", false, false},
        {Named::Library, "linked.mtl", false, false},
        {Named::Library, "in/red.mtl", true, true},
    };
    for (const ModelFileCase& c : cases)
        check(c);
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
