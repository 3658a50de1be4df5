// One Scene Browser frame with 500 objects: on text and procedural assets, whose row labels come
// from definition and preset files, against 500 on mesh assets, whose labels are the objects'
// names. Target: the text and procedural frame at most 2x the mesh frame.

#include "document/project_normalization.hpp"
#include "editor/core/runtime.hpp"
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

constexpr int kObjects = 500;

// Every object on its own asset. Procedural: text assets (caption from the "text" parameter) and,
// every other one, trees made from a preset whose revision moved on (" [preset changed]").
Project browsedProject(const fs::path& folder, bool procedural)
{
    Project project = createProject("Bench");
    Scene scene;
    scene.id = "scene";
    scene.name = "Scene";
    ProceduralPresetDefinition preset;
    preset.generatorId = "tree";
    preset.displayName = "Oak";
    preset.revision = 2;
    ProceduralAssetSerializer::savePreset(preset, folder / "assets/procedural/oak.kavro-preset.json");
    for (int i = 0; i < kObjects; ++i) {
        const std::string id = "asset-" + std::to_string(i);
        AssetRecord asset;
        asset.id = id;
        asset.name = "Asset " + std::to_string(i);
        if (procedural) {
            const bool text = i % 2 == 0;
            asset.type = AssetKind::Procedural;
            asset.generatorId = text ? "text" : "tree";
            asset.source = "assets/procedural/" + id + ".kavro-proc.json";
            ProceduralAssetDefinition definition;
            definition.generatorId = asset.generatorId;
            definition.displayName = asset.name;
            if (text) {
                definition.parameters = {{"text", "Caption number " + std::to_string(i)}};
            } else {
                definition.preset.id = "oak";
                definition.preset.path = "oak.kavro-preset.json";
                definition.preset.revision = 1;
            }
            ProceduralAssetSerializer::save(definition, folder / asset.source);
        } else {
            asset.type = AssetKind::Obj;
            asset.source = "assets/" + id + ".obj";
        }
        project.assets.push_back(asset);
        SceneObject object;
        object.id = "object-" + std::to_string(i);
        object.name = "Object " + std::to_string(i);
        object.assetId = id;
        scene.objects.push_back(object);
    }
    project.scenes = {scene};
    return project;
}

void sceneBrowserFrame(benchmark::State& state, bool procedural)
{
    BenchFolder folder("kavro-browser-bench-");
    BenchGui gui(ImVec2(1280.0f, 4000.0f));
    auto runtime = makeBenchRuntime(browsedProject(folder.path(), procedural), folder.path() / "project.kavro.json");
    runtime->selectScene(0);
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(480.0f, 4000.0f));
        runtime->drawSceneBrowser();
        ImGui::Render();
    };
    frame(); // a new window shows from its second frame
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_SceneBrowserFrame_MeshObjects(benchmark::State& state)
{
    sceneBrowserFrame(state, false);
}

void BM_SceneBrowserFrame_TextAndProceduralObjects(benchmark::State& state)
{
    sceneBrowserFrame(state, true);
}

BENCHMARK(BM_SceneBrowserFrame_MeshObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneBrowserFrame_TextAndProceduralObjects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
