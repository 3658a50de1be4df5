// The Preset Browser in the running editor on a real window under the test display: a project's
// tree presets are generated in the background and their pictures show on the cards.

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/dock_layout.hpp"
#include "editor/presets/preset_browser_panel.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "platform/executable_path.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "render/png_writer.hpp"
#include "support/gui/window_pixels.hpp"
#include "support/temp_dir.hpp"
#include "support/vulkan_library_pins.hpp"
#include "window/vulkan_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

using Pixels = test::WindowPixels;
using test::readWindowRect;

// Distinct colours in the pixels, coarsely: a drawn tree on its background has many; a flat
// placeholder card has a handful (fill, border, text).
std::size_t colourCount(const Pixels& pixels)
{
    std::vector<bool> seen(1u << 15, false);
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
        const auto channel = [&](std::size_t k) { return static_cast<unsigned>(pixels.rgba[i + k]) >> 3u; };
        const unsigned key = channel(0) << 10u | channel(1) << 5u | channel(2);
        if (!seen[key]) {
            seen[key] = true;
            ++count;
        }
    }
    return count;
}

class PresetBrowserGpuTest : public ::testing::Test {
protected:
    // Mesa's software driver keeps compiled-shader state in its statics; pinning it keeps that state
    // reachable after the instance is gone.
    void SetUp() override { test::pinVulkanLibraries(); }

    void writeTreePreset(const std::string& name, uint64_t seed)
    {
        ProceduralPresetDefinition preset;
        preset.id = "tree:" + name;
        preset.generatorId = "tree";
        preset.displayName = name;
        preset.seed = seed;
        preset.parameters = {{"levels", 2}, {"branchesPerLevel", 5}, {"segmentsPerBranch", 6}, {"leafCount", 30}};
        ProceduralAssetSerializer::savePreset(preset, folder / "presets" / "tree" / (name + ".kavro-preset.json"));
    }

    test::TempDir folder;
};

TEST_F(PresetBrowserGpuTest, CardsShowTheGeneratedTreePictures)
{
    writeTreePreset("Oak", 3);
    writeTreePreset("Birch", 11);
    Project project;
    project.projectId = "project-00000000000000000000000000000040";
    RuntimeServices services;
    services.audioBackend = AudioBackend::Null;
    const fs::path base = executableFolder();
    auto runtime = std::make_unique<EditorApp::Runtime>(project, folder / "project.kavro.json", ApplicationMode::Editor,
                                                        base, LaunchFlags{}, std::move(services));
    runtime->initialize();
    runtime->presetBrowserPanel.selectedGenerator = "tree";
    ASSERT_TRUE(runtime->runLoopPass());
    ASSERT_TRUE(runtime->runLoopPass());

    // The browser starts as a tab behind the Asset Library: float it, larger, over the work area.
    floatWindow(runtime->dockLayout, "Preset Browser");
    const auto place = [] {
        ImGuiWindow* browser = ImGui::FindWindowByName("Preset Browser");
        if (!browser) return;
        ImGui::SetWindowPos(browser, ImVec2(20.0f, 40.0f), ImGuiCond_Always);
        ImGui::SetWindowSize(browser, ImVec2(620.0f, 420.0f), ImGuiCond_Always);
        ImGui::FocusWindow(browser);
    };

    // Generation runs on the worker; pass frames until both cards have their mesh (a safety limit only).
    const fs::path oak = (folder / "presets" / "tree" / "Oak.kavro-preset.json").lexically_normal();
    const fs::path birch = (folder / "presets" / "tree" / "Birch.kavro-preset.json").lexically_normal();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < limit &&
           !(runtime->presetPreview(oak).mesh && runtime->presetPreview(birch).mesh)) {
        place();
        ASSERT_TRUE(runtime->runLoopPass());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(runtime->presetPreview(oak).mesh);
    ASSERT_TRUE(runtime->presetPreview(birch).mesh);

    // The cards: child windows "card" of the browser, drawn once their mesh is in.
    Pixels cards;
    for (int pass = 0; pass < 40; ++pass) {
        place();
        ASSERT_TRUE(runtime->runLoopPass());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const ImGuiWindow* browser = ImGui::FindWindowByName("Preset Browser");
        ASSERT_NE(browser, nullptr);
        cards = readWindowRect(runtime->vulkanWindow.window, static_cast<int>(browser->Pos.x),
                               static_cast<int>(browser->Pos.y), static_cast<int>(browser->Size.x),
                               static_cast<int>(browser->Size.y));
        if (cards.width > 0 && colourCount(cards) > 40) break;
    }
    ASSERT_GT(cards.width, 0);
    // Kept beside the test program for a look at what the browser showed.
    EXPECT_TRUE(writeRgbaPngAtomically(cards.rgba.data(), cards.width, cards.height,
                                       fs::current_path() / "preset_browser_gpu_test.png"));
    EXPECT_GT(colourCount(cards), 40u) << "the cards show drawn trees, not flat placeholders";
    runtime->shutdown();
}

} // namespace
} // namespace kavro_engine
