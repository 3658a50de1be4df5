// The preload's dependency check on small projects: what it collects and the first failure it names.

#include "render/preload_dependencies.hpp"

#include "document/utf8_path.hpp"
#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kavro_engine {
namespace {

AssetRecord asset(std::string id, AssetKind kind, std::string source)
{
    AssetRecord record;
    record.id = id;
    record.name = "Name of " + id;
    record.type = kind;
    record.source = source;
    return record;
}

SceneObject object(std::string assetId, bool enabled = true)
{
    SceneObject record;
    record.id = "object-" + assetId;
    record.assetId = std::move(assetId);
    record.enabled = enabled;
    return record;
}

struct PreloadFixture {
    test::TempDir folder;
    Project project;
    PreviewMeshCache cache;

    PreloadFixture()
    {
        test::TriangleSoup quad;
        quad.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        quad.indices = {0, 1, 2, 0, 2, 3};
        test::writeFileText(folder / "mesh.obj", test::objText(quad));
        test::writeFileText(folder / "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
        test::writePngFixture(folder / "hand.png", test::RgbaPicture(8, 8, test::kBlack));
        test::writeWavFile(folder / "song.wav", test::sineSamples(440.0, 8000, 800), 1, 8000);
        project.assets = {asset("mesh", AssetKind::Obj, "mesh.obj"),    asset("points", AssetKind::Obj, "points.obj"),
                          asset("hand", AssetKind::Raster, "hand.png"), asset("song", AssetKind::Wav, "absent.wav"),
                          asset("lost", AssetKind::Svg, "lost.svg"),    asset("off", AssetKind::Obj, "mesh.obj")};
        project.assets.back().enabled = false;
        Scene scene;
        scene.id = "s";
        scene.content.hand.handAssetId = "hand";
        scene.content.background.assetId = "song"; // an audio file is only checked for presence in the project
        scene.objects = {object("mesh"), object("removed", false)};
        project.scenes = {scene};
    }

    std::string failure()
    {
        try {
            checkPreloadDependencies(project, folder.path(), {0}, cache);
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }
};

TEST(PreloadDependencies, CollectsWhatTheOrderDraws)
{
    PreloadFixture fixture;
    Scene& scene = fixture.project.scenes[0];
    scene.visualLayers = {SceneVisualLayer{}};
    scene.visualLayers[0].assetId = "layer";
    scene.content.hand.pencilModelAssetId = "pencil";
    EXPECT_EQ(collectPreloadAssetIds(fixture.project, {0, 0, 3, -1}),
              (std::set<std::string>{"hand", "layer", "mesh", "pencil", "song"}));

    scene.content.hand.visible = false;
    scene.content.background.enabled = false;
    scene.visualLayers[0].enabled = false;
    EXPECT_EQ(collectPreloadAssetIds(fixture.project, {0}), (std::set<std::string>{"mesh"}));
    scene.enabled = false;
    EXPECT_TRUE(collectPreloadAssetIds(fixture.project, {0}).empty());
}

TEST(PreloadDependencies, NamesTheFirstBrokenDependency)
{
    struct Case {
        const char* label;
        std::function<void(Project&)> change;
        std::string prefix;
    };
    const Case cases[] = {
        {"all present", [](Project&) {}, ""},
        {"removed asset", [](Project& p) { p.scenes[0].objects.push_back(object("ghost")); },
         "Preload dependency is missing from project: ghost"},
        {"disabled asset", [](Project& p) { p.scenes[0].objects.push_back(object("off")); },
         "Preload dependency is disabled: Name of off"},
        {"missing file", [](Project& p) { p.scenes[0].objects.push_back(object("lost")); },
         "Preload source is missing: "},
        {"no edges", [](Project& p) { p.scenes[0].objects.push_back(object("points")); },
         "Preload mesh decode failed for 'Name of points': OBJ contains no drawable edges"},
    };
    for (const Case& c : cases) {
        PreloadFixture fixture;
        c.change(fixture.project);
        const std::string message = fixture.failure();
        if (c.prefix.empty())
            EXPECT_EQ(message, "") << c.label;
        else
            EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << c.label << ": " << message;
    }
    PreloadFixture fixture;
    fixture.project.scenes[0].objects.push_back(object("lost"));
    EXPECT_EQ(fixture.failure(), "Preload source is missing: " + pathToUtf8(fixture.folder / "lost.svg"));
}

} // namespace
} // namespace kavro_engine
