// One Preset Browser frame listing 500 presets with nine cards in view, against one listing 50 with
// the same nine in view. Each preset's preview carries a small drawable mesh. Target: the 500-preset
// frame at most 2x the 50-preset frame (a card out of view costs a placeholder of its size).

#include "editor/presets/preset_browser_panel.hpp"
#include "editor/presets/preset_browser_context.hpp"
#include "mesh/preview_mesh.hpp"
#include "procedural/test_generators.hpp"

#include "bench_gui.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace kavro_engine;

// A fan of triangles: enough for the card previews to draw something real.
PreviewMesh fanMesh()
{
    PreviewMesh mesh;
    constexpr int kSpokes = 24;
    mesh.vertices.push_back({0.0f, 0.0f, 0.0f});
    for (int i = 0; i <= kSpokes; ++i) {
        const float angle = static_cast<float>(i) * 6.2831853f / kSpokes;
        mesh.vertices.push_back({std::cos(angle), std::sin(angle), 0.0f});
    }
    for (uint32_t i = 1; i <= kSpokes; ++i) {
        mesh.triangles.push_back({0, i, i + 1});
        mesh.edges.push_back({i, i + 1});
    }
    mesh.boundsWidth = 2.0f;
    mesh.boundsHeight = 2.0f;
    return mesh;
}

void presetBrowserFrame(benchmark::State& state, int presetCount)
{
    BenchGui gui(ImVec2(1280.0f, 1000.0f));
    ProceduralGeneratorRegistry registry;
    registry.registerGenerator(std::make_shared<test::TestGenerator>("tree"));
    std::vector<std::filesystem::path> presets;
    for (int i = 0; i < presetCount; ++i) {
        char name[40];
        std::snprintf(name, sizeof(name), "Preset %03d.kavro-preset.json", i);
        presets.push_back(std::filesystem::path("presets") / "tree" / name);
    }
    const PreviewMesh mesh = fanMesh();
    PresetBrowserContext ctx;
    ctx.generators = &registry;
    ctx.listPresets = [&](const std::string&) -> const std::vector<std::filesystem::path>& { return presets; };
    ctx.presetPreview = [&](const std::filesystem::path&) {
        PresetBrowserPreview preview;
        preview.mesh = &mesh;
        preview.displayName = "Oak";
        return preview;
    };
    ctx.iconSize = 200.0f;
    ctx.hoverPreviewWidth = 400.0f;
    PresetBrowserPanel panel;
    panel.selectedGenerator = "tree";
    // 3 columns of 200-pixel cards, three rows in view: nine cards.
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(700.0f, 780.0f));
        panel.draw(ctx);
        ImGui::Render();
    };
    frame(); // a new window shows from its second frame
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * presetCount);
}

void BM_PresetBrowserFrame_50Presets(benchmark::State& state)
{
    presetBrowserFrame(state, 50);
}

void BM_PresetBrowserFrame_500Presets(benchmark::State& state)
{
    presetBrowserFrame(state, 500);
}

BENCHMARK(BM_PresetBrowserFrame_50Presets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresetBrowserFrame_500Presets)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
