// The editor on a real window under the test display: a project opens with the menu bar, the panels
// in their regions and the scene drawn into the Viewport, as the window shows it.

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/dock_layout.hpp"
#include "platform/executable_path.hpp"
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

using test::readWindow;
using test::WindowPixels;

// Share of the pixels in a rectangle that differ from its first pixel by more than a little.
double varied(const WindowPixels& pixels, int x0, int y0, int x1, int y1)
{
    const uint8_t* first = pixels.at(x0, y0);
    int count = 0;
    int total = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = pixels.at(x, y);
            ++total;
            if (std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) > 24) ++count;
        }
    }
    return total ? static_cast<double>(count) / total : 0.0;
}

class EditorFrameGpuTest : public ::testing::Test {
protected:
    void SetUp() override { test::pinVulkanLibraries(); }

    Project makeProject()
    {
        test::writeFileText(folder / "assets" / "house.obj",
                            "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.3 0\nv 0 0.7 0\nv -0.5 0.3 0\nf 1 2 3 4 5\n");
        Project project;
        project.projectId = "project-00000000000000000000000000000025";
        project.settings.width = 1280;
        project.settings.height = 720;
        AssetRecord house;
        house.id = "asset-house";
        house.name = "House";
        house.type = AssetKind::Obj;
        house.source = "assets/house.obj";
        project.assets = {house};
        Scene scene = test::makeScene("scene-1", 2.0f);
        scene.objects = {test::makeObject("object-1", "House", "asset-house")};
        project.scenes = {scene};
        project.sequence = {test::makeEntry("scene-1", 0, 12000)};
        return project;
    }

    test::TempDir folder;
};

TEST_F(EditorFrameGpuTest, EditorShowsMenuPanelsAndTheSceneInTheViewport)
{
    RuntimeServices services;
    services.audioBackend = AudioBackend::Null;
    const fs::path base = executableFolder();
    auto runtime =
        std::make_unique<EditorApp::Runtime>(makeProject(), folder / "project.kavro.json", ApplicationMode::Editor,
                                             base, LaunchFlags{}, std::move(services));
    runtime->initialize();
    runtime->selectScene(0);
    runtime->timeline.sceneTime = 2.0f; // the house fully drawn
    runtime->refreshEvaluation();
    for (int pass = 0; pass < 8; ++pass)
        ASSERT_TRUE(runtime->runLoopPass()) << pass;

    // Every docked window in front sits inside the work area below the menu bar, none over another.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ASSERT_GT(viewport->WorkPos.y, 0.0f);
    const ImRect work(viewport->WorkPos,
                      ImVec2(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y));
    std::vector<const ImGuiWindow*> shown;
    for (const DockedWindow& docked : kDockedWindows) {
        const ImGuiWindow* window = ImGui::FindWindowByName(docked.name);
        ASSERT_NE(window, nullptr) << docked.name;
        if (window->Hidden) continue;
        EXPECT_TRUE(work.Contains(window->Rect())) << docked.name;
        for (const ImGuiWindow* other : shown) {
            ImRect overlap = window->Rect();
            overlap.ClipWithFull(other->Rect());
            EXPECT_FALSE(overlap.GetWidth() > 0.0f && overlap.GetHeight() > 0.0f)
                << docked.name << " / " << other->Name;
        }
        shown.push_back(window);
    }
    EXPECT_GE(shown.size(), std::size(kDockedWindows) - 2); // the tabs behind are hidden
    ASSERT_TRUE(runtime->viewportRect.valid);

    // The display shows a presented frame a little later when the machine is busy: read again after
    // further passes until the menu bar has arrived.
    const int menuHeight = static_cast<int>(viewport->WorkPos.y);
    WindowPixels pixels = readWindow(runtime->vulkanWindow.window);
    for (int retry = 0; retry < 40 && pixels.width > 0 && varied(pixels, 0, 0, 400, menuHeight) <= 0.02; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(runtime->runLoopPass());
        pixels = readWindow(runtime->vulkanWindow.window);
    }
    ASSERT_GT(pixels.width, 0);
    // Kept beside the test program for a look at what the editor showed.
    EXPECT_TRUE(writeRgbaPngAtomically(pixels.rgba.data(), pixels.width, pixels.height,
                                       fs::current_path() / "editor_frame_gpu_test.png"));

    // The menu bar carries text; the scene image in the Viewport is drawn (not the panel's black).
    EXPECT_GT(varied(pixels, 0, 0, 400, menuHeight), 0.02);
    const ViewportRect& image = runtime->viewportRect;
    const uint8_t* centre =
        pixels.at(static_cast<int>(image.x + image.width / 2), static_cast<int>(image.y + image.height / 4));
    EXPECT_GT(centre[0] + centre[1] + centre[2], 3 * 120) << "the sheet is light";
    EXPECT_GT(varied(pixels, static_cast<int>(image.x), static_cast<int>(image.y),
                     static_cast<int>(image.x + image.width), static_cast<int>(image.y + image.height)),
              0.001)
        << "strokes on the sheet";
    runtime->shutdown();
}

} // namespace
} // namespace kavro_engine
