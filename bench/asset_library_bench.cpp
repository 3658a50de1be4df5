// One Asset Library frame over 100 and over 1,000 assets, a tenth of them procedural trees with
// definition files, every asset used by an object in one of 20 scenes. Target: the 1,000-asset
// frame within 12x of the 100-asset frame (no per-row walk over the scenes).

#include "editor/core/runtime.hpp"
#include "editor/asset_library/asset_library_panel.hpp"
#include "editor/asset_library/asset_library_context.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include "bench_folder.hpp"
#include "bench_gui.hpp"
#include "bench_runtime.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace kavro_engine;
namespace fs = std::filesystem;

// Stays the same for both sizes, so only the objects per scene grow: 5 with 100 assets, 50 with
// 1,000.
constexpr int kScenes = 20;

// Builds the project in memory and writes just the procedural definitions to disk, under `folder`.
// Sources are relative, so the runtime's project file has to lie in that same folder. The SVG and
// OBJ records name files that are not written here.
Project libraryProject(const fs::path& folder, int assets)
{
    Project project;
    for (int s = 0; s < kScenes; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(s);
        scene.name = "Scene " + std::to_string(s);
        project.scenes.push_back(scene);
    }
    for (int i = 0; i < assets; ++i) {
        const std::string id = "asset-" + std::to_string(i);
        AssetRecord asset;
        asset.id = id;
        asset.name = "Asset " + std::to_string(i);
        if (i % 10 == 0) {
            asset.type = AssetKind::Procedural;
            asset.generatorId = "tree";
            asset.source = "assets/procedural/" + id + ".kavro-proc.json";
            ProceduralAssetDefinition definition;
            definition.generatorId = asset.generatorId;
            definition.displayName = asset.name;
            ProceduralAssetSerializer::save(definition, folder / asset.source);
        } else {
            // Multiples of 30 were taken by the branch above, so 100 assets split into 10
            // procedural, 30 SVG and 60 OBJ.
            asset.type = i % 3 == 0 ? AssetKind::Svg : AssetKind::Obj;
            asset.source = "assets/" + id + (asset.type == AssetKind::Svg ? ".svg" : ".obj");
        }
        project.assets.push_back(asset);
        SceneObject object;
        object.id = "object-" + std::to_string(i);
        object.name = "Object " + std::to_string(i);
        object.assetId = id;
        // Deals the objects out in turn: object 37 goes to scene 17. The scenes are all pushed
        // before this loop, so the index is valid.
        project.scenes[static_cast<std::size_t>(i % kScenes)].objects.push_back(object);
    }
    return project;
}

void assetLibraryFrame(benchmark::State& state)
{
    const int assets = static_cast<int>(state.range(0));
    // Declared before the GUI and the runtime, so it is destroyed after both and the files outlast
    // their user.
    BenchFolder folder("kavro-library-bench-");
    BenchGui gui(ImVec2(1280.0f, 4000.0f));
    auto runtime = makeBenchRuntime(libraryProject(folder.path(), assets), folder.path() / "project.kavro.json");
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(640.0f, 4000.0f));
        AssetLibraryContext ctx = assetLibraryPanelContext(*runtime);
        // The context is made anew on each frame, so this member has to be cleared each time as
        // well.
        ctx.saveEditorConfig = {};
        drawAssetLibraryPanel(ctx);
        ImGui::Render();
    };
    frame(); // a new window shows from its second frame
    for (auto _ : state)
        frame();
    // Reports assets per second. Ten times the assets within 12x the time means this rate may fall
    // to no less than 10/12 of the small case.
    state.SetItemsProcessed(state.iterations() * assets);
}

BENCHMARK(assetLibraryFrame)->Name("BM_AssetLibraryFrame")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
