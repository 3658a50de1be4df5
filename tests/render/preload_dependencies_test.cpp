// Collection and checks of a sequence's preload dependencies.

#include "render/preload_dependencies.hpp"

#include "document/project_records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace kavro_engine;

namespace {

AssetRecord asset(const std::string& id, AssetKind kind, bool enabled = true)
{
    AssetRecord record;
    record.id = id;
    record.name = id + " name";
    record.type = kind;
    record.enabled = enabled;
    return record;
}

SceneVisualLayer depthLayer(const std::string& id, const std::string& assetId, bool hole = true)
{
    SceneVisualLayer layer;
    layer.id = id;
    layer.assetId = assetId;
    layer.hole.enabled = hole;
    return layer;
}

// Scene 0 uses every kind of dependency; scene 1 repeats some and is disabled in one test.
Project sequenceProject()
{
    Project project;
    project.scenes.resize(2);
    Scene& first = project.scenes[0];
    first.content.background.assetId = "bg";
    first.content.hand.handAssetId = "hand";
    first.content.hand.handAlphaAssetId = "";
    first.content.hand.pencilAssetId = "pencil";
    SceneObject object;
    object.assetId = "mesh";
    first.objects.push_back(object);
    object.assetId = "off-object";
    object.enabled = false;
    first.objects.push_back(object);
    first.visualLayers = {depthLayer("layer-a", "depth"), depthLayer("layer-b", "depth", false)};
    first.visualLayers[0].depthContour.rgbBackgroundCutoff = 0.5f;

    Scene& second = project.scenes[1];
    object = SceneObject{};
    object.assetId = "mesh";
    second.objects.push_back(object);
    object.assetId = "other";
    second.objects.push_back(object);
    second.content.hand.visible = false;
    second.content.hand.handAssetId = "hidden-hand";
    second.visualLayers = {depthLayer("layer-a", "depth")};
    return project;
}

std::string thrownMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<nothing thrown>";
}

} // namespace

TEST(PreloadDependencies, CollectsDistinctAssetsAndEveryDepthLayerOfTheListedScenes)
{
    const Project project = sequenceProject();
    const PreloadDependencies deps = collectPreloadDependencies(project, {0, 1, 7, -1});
    // First-met order without duplicates or empty ids; no disabled object and no hidden hand. A layer
    // whose hole is disabled still needs its asset but is no depth layer.
    EXPECT_EQ(deps.assetIds, (std::vector<std::string>{"bg", "hand", "pencil", "mesh", "depth", "other"}));
    ASSERT_EQ(deps.depthLayers.size(), 2u); // layer-a in both scenes; layer-b has its hole disabled
    EXPECT_EQ(deps.depthLayers[0].layerId, "layer-a");
    EXPECT_FLOAT_EQ(deps.depthLayers[0].rgbBackgroundCutoff, 0.5f);
    EXPECT_EQ(deps.depthLayerIds, (std::vector<std::string>{"layer-a"}));
}

TEST(PreloadDependencies, DisabledScenesAndIndicesOutsideTheListContributeNothing)
{
    Project project = sequenceProject();
    project.scenes[0].enabled = false;
    const PreloadDependencies deps = collectPreloadDependencies(project, {0, 2, -3});
    EXPECT_TRUE(deps.assetIds.empty());
    EXPECT_TRUE(deps.depthLayers.empty());

    project.scenes[0].enabled = true;
    project.scenes[0].content.background.enabled = false;
    project.scenes[0].content.hand.enabled = false;
    const PreloadDependencies partial = collectPreloadDependencies(project, {0});
    EXPECT_EQ(partial.assetIds, (std::vector<std::string>{"mesh", "depth"}));
}

TEST(PreloadDependencies, BadDependenciesGiveTheirMessages)
{
    Project project = sequenceProject();
    project.assets = {asset("bg", AssetKind::Raster), asset("mesh", AssetKind::Obj, false),
                      asset("picture", AssetKind::Raster)};

    EXPECT_EQ(&requirePreloadAsset(project, "bg"), &project.assets[0]);
    EXPECT_EQ(thrownMessage([&] { requirePreloadAsset(project, "ghost"); }),
              "Preload dependency is missing from project: ghost");
    EXPECT_EQ(thrownMessage([&] { requirePreloadAsset(project, "mesh"); }),
              "Preload dependency is disabled: mesh name");

    // A depth layer on a raster picture, on a missing asset, on an empty id and on a disabled
    // sequence: all invalid with the layer's asset id.
    project.assets.push_back(asset("off-depth", AssetKind::DepthSequence, false));
    for (const std::string id : {"picture", "ghost", "", "off-depth"}) {
        const PreloadDepthLayer layer{"layer", id, 0.14f};
        EXPECT_EQ(thrownMessage([&] { requireDepthSequenceAsset(project, layer); }),
                  "Depth sequence preload dependency is invalid: " + id)
            << id;
    }
    project.assets.push_back(asset("depth", AssetKind::DepthSequence));
    EXPECT_EQ(requireDepthSequenceAsset(project, {"layer", "depth", 0.14f}).id, "depth");
}

TEST(PreloadDependencies, MeshChecksNameTheAssetAndTheReason)
{
    const AssetRecord record = asset("tree", AssetKind::Procedural);
    EXPECT_EQ(thrownMessage([&] { preloadMeshNeedsUpload(record, nullptr); }),
              "Cannot preload mesh asset 'tree name': mesh cache returned null");
    PreviewMesh broken;
    broken.statusText = "OBJ file cannot be opened";
    EXPECT_EQ(thrownMessage([&] { preloadMeshNeedsUpload(record, &broken); }),
              "Cannot preload mesh asset 'tree name': OBJ file cannot be opened");

    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
    mesh.edges = {{0, 1}};
    EXPECT_TRUE(preloadMeshNeedsUpload(record, &mesh));
    mesh.rasterPixels = {0xFFFFFFFFu}; // a traced picture is stroked on the CPU: nothing to upload
    EXPECT_FALSE(preloadMeshNeedsUpload(record, &mesh));
    mesh.vertices.clear();
    EXPECT_FALSE(preloadMeshNeedsUpload(record, &mesh));
    mesh.rasterPixels.clear();
    EXPECT_EQ(thrownMessage([&] { preloadMeshNeedsUpload(record, &mesh); }), "Cannot preload mesh asset 'tree name': ");
}
