// What lies on top in the editor's window, as the display shows it: the scene is part of the GUI
// (the Viewport's image), so a combo list, a tooltip and a modal dialog's dimming lie above it; the
// picture follows the window through a resize and a multisampling switch.

#include "editor/core/runtime.hpp"
#include "editor/frame/editor_frame_pass.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "platform/executable_path.hpp"
#include "render/kavro_renderer.hpp"
#include "render/png_writer.hpp"
#include "support/gui/window_pixels.hpp"
#include "support/temp_dir.hpp"
#include "support/vulkan_library_pins.hpp"
#include "window/vulkan_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_vulkan.h>
#include <imgui_internal.h>

#include <array>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

using test::readWindow;
using test::WindowPixels;
using Rgb = std::array<int, 3>;

Rgb rgbAt(const WindowPixels& pixels, ImVec2 point)
{
    const uint8_t* p = pixels.at(static_cast<int>(point.x), static_cast<int>(point.y));
    return {p[0], p[1], p[2]};
}

int brightness(const Rgb& c)
{
    return c[0] + c[1] + c[2];
}

int largestDifference(const Rgb& a, const Rgb& b)
{
    int largest = 0;
    for (int i = 0; i < 3; ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// The GUI colour as it lands over a pixel of the picture below it.
Rgb blendedOver(const ImVec4& colour, const Rgb& below)
{
    const float c[3] = {colour.x, colour.y, colour.z};
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(c[i] * 255.0f * colour.w + static_cast<float>(below[i]) * (1.0f - colour.w) + 0.5f);
    return out;
}

ImVec2 windowPoint(const char* name, float fx, float fy, float inset)
{
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr) return ImVec2(-1.0f, -1.0f);
    return ImVec2(window->Pos.x + inset + (window->Size.x - 2.0f * inset) * fx,
                  window->Pos.y + inset + (window->Size.y - 2.0f * inset) * fy);
}

bool inside(const ViewportRect& image, ImVec2 point)
{
    return point.x > image.x && point.y > image.y && point.x < image.x + image.width &&
           point.y < image.y + image.height;
}

class ViewportLayeringGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::pinVulkanLibraries();
        test::writeFileText(folder / "assets" / "house.obj",
                            "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.3 0\nv 0 0.7 0\nv -0.5 0.3 0\nf 1 2 3 4 5\n");
        Project project;
        project.projectId = "project-00000000000000000000000000000050";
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

        RuntimeServices services;
        services.audioBackend = AudioBackend::Null;
        const fs::path base = executableFolder();
        runtime =
            std::make_unique<EditorApp::Runtime>(std::move(project), folder / "project.kavro.json",
                                                 ApplicationMode::Editor, base, LaunchFlags{}, std::move(services));
        runtime->initialize();
        runtime->selectScene(0);
        runtime->timeline.sceneTime = 2.0f; // the house fully drawn
        runtime->refreshEvaluation();
    }

    void TearDown() override { runtime->shutdown(); }

    void pass(const std::function<void()>& extra = {}) { test::editorFramePass(*runtime, extra); }

    // The display shows a presented frame a little later when the machine is busy: passes and reads
    // go on until the wanted picture has arrived (at most about two seconds).
    WindowPixels showUntil(const std::function<void()>& extra, const std::function<bool(const WindowPixels&)>& arrived,
                           const char* pngName)
    {
        WindowPixels pixels;
        for (int attempt = 0; attempt < 40; ++attempt) {
            pass(extra);
            pixels = readWindow(runtime->vulkanWindow.window);
            if (pixels.width > 0 && arrived(pixels)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Kept beside the test program for a look at what the window showed.
        if (pixels.width > 0)
            writeRgbaPngAtomically(pixels.rgba.data(), pixels.width, pixels.height, fs::current_path() / pngName);
        return pixels;
    }

    // The scene as the Viewport shows it with nothing above it.
    WindowPixels showScene(const char* pngName)
    {
        for (int warmUp = 0; warmUp < 6; ++warmUp)
            pass();
        const ViewportRect image = runtime->viewportRect;
        const ImVec2 centre(image.x + image.width / 2, image.y + image.height / 4);
        return showUntil(
            {}, [&](const WindowPixels& p) { return brightness(rgbAt(p, centre)) > 3 * 120; }, pngName);
    }

    test::TempDir folder;
    std::unique_ptr<EditorApp::Runtime> runtime;
};

TEST_F(ViewportLayeringGpuTest, ComboListAndTooltipLieAboveTheScene)
{
    const WindowPixels scene = showScene("viewport_layering_scene.png");
    ASSERT_GT(scene.width, 0);
    ASSERT_TRUE(runtime->viewportRect.valid);
    const ViewportRect image = runtime->viewportRect;

    // A combo with its list open drops over the right of the image; a short tooltip stands at its left
    // (the Viewport may be small beside a Timeline with room for its rows).
    const auto probe = [&] {
        ImGui::SetNextWindowPos(ImVec2(image.x + image.width * 0.45f, image.y + image.height * 0.15f));
        ImGui::Begin("Layering probe", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetNextItemWidth(image.width * 0.4f);
        const ImGuiID popup = ImHashStr("##ComboPopup", 0, ImGui::GetID("##probe_combo"));
        if (!ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(popup);
        if (ImGui::BeginCombo("##probe_combo", "Paper")) {
            for (const char* item : {"Paper", "Card", "Board"})
                ImGui::Selectable(item);
            ImGui::EndCombo();
        }
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(image.x + image.width * 0.02f, image.y + image.height * 0.6f));
        ImGui::BeginTooltip();
        ImGui::TextUnformatted("Tip above");
        ImGui::EndTooltip();
    };
    for (int settle = 0; settle < 3; ++settle)
        pass(probe); // the list and the tooltip open, size themselves and show
    // The right end of a list row and of the tooltip's text line, where only background lies.
    const ImVec2 listPoint = windowPoint("##Combo_00", 0.97f, 0.5f, 4.0f);
    const ImVec2 tipPoint = windowPoint("##Tooltip_00", 1.0f, 0.5f, 4.0f);
    ASSERT_TRUE(inside(image, listPoint));
    ASSERT_TRUE(inside(image, tipPoint));
    const ImVec4 popupBg = ImGui::GetStyleColorVec4(ImGuiCol_PopupBg);
    const Rgb listWanted = blendedOver(popupBg, rgbAt(scene, listPoint));
    const Rgb tipWanted = blendedOver(popupBg, rgbAt(scene, tipPoint));
    ASSERT_GT(largestDifference(listWanted, rgbAt(scene, listPoint)), 40) << "the popup differs from the sheet";

    const WindowPixels shown = showUntil(
        probe,
        [&](const WindowPixels& p) {
            return largestDifference(rgbAt(p, listPoint), listWanted) <= 6 &&
                   largestDifference(rgbAt(p, tipPoint), tipWanted) <= 6;
        },
        "viewport_layering_popups.png");
    ASSERT_GT(shown.width, 0);
    EXPECT_LE(largestDifference(rgbAt(shown, listPoint), listWanted), 6) << "the combo list, not the scene";
    EXPECT_LE(largestDifference(rgbAt(shown, tipPoint), tipWanted), 6) << "the tooltip, not the scene";
}

TEST_F(ViewportLayeringGpuTest, ModalDialogDimsTheSceneInsteadOfBlackingItOut)
{
    const WindowPixels scene = showScene("viewport_layering_before_modal.png");
    ASSERT_GT(scene.width, 0);
    const ViewportRect image = runtime->viewportRect;
    runtime->requestDeleteAllKeyframes(3, [] {});
    for (int settle = 0; settle < 3; ++settle)
        pass(); // the dialog opens, sizes itself and shows
    ASSERT_TRUE(runtime->isModalDialogOpen());
    const ImGuiWindow* dialog = ImGui::GetTopMostPopupModal();
    ASSERT_NE(dialog, nullptr);

    // Points of the image beside the dialog, on the sheet.
    const ImVec2 points[] = {ImVec2(image.x + image.width * 0.06f, image.y + image.height * 0.3f),
                             ImVec2(image.x + image.width * 0.06f, image.y + image.height * 0.8f)};
    for (const ImVec2& point : points) {
        ASSERT_TRUE(inside(image, point));
        ASSERT_FALSE(dialog->Rect().Contains(point));
        ASSERT_GT(brightness(rgbAt(scene, point)), 3 * 120) << "the sheet is light";
    }
    const auto dimmed = [&](const WindowPixels& p, ImVec2 point) {
        const int now = brightness(rgbAt(p, point));
        const int before = brightness(rgbAt(scene, point));
        return now < before * 7 / 10 && now > before * 15 / 100;
    };
    const WindowPixels shown = showUntil(
        {}, [&](const WindowPixels& p) { return dimmed(p, points[0]) && dimmed(p, points[1]); },
        "viewport_layering_modal.png");
    ASSERT_GT(shown.width, 0);
    for (const ImVec2& point : points) {
        const Rgb before = rgbAt(scene, point);
        const Rgb now = rgbAt(shown, point);
        EXPECT_TRUE(dimmed(shown, point)) << "before " << brightness(before) << ", with the dialog " << brightness(now)
                                          << " at " << point.x << "," << point.y;
    }
}

TEST_F(ViewportLayeringGpuTest, PictureFollowsAResizeAndAMultisamplingSwitch)
{
    ASSERT_GT(showScene("viewport_layering_first.png").width, 0);
    glfwSetWindowSize(runtime->vulkanWindow.window, 1100, 680);
    runtime->document.project.settings.msaa = MsaaMode::X4;
    runtime->pendingMsaaMode = MsaaMode::X4;
    ASSERT_TRUE(runtime->runLoopPass());
    for (int attempt = 0; attempt < 100 && runtime->vulkanWindow.imguiWindow.Width != 1100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(runtime->runLoopPass());
    }
    const SceneLayer& layer = runtime->renderer.sceneLayer;
    EXPECT_EQ(layer.target.width, static_cast<uint32_t>(runtime->vulkanWindow.imguiWindow.Width));
    EXPECT_EQ(layer.target.height, static_cast<uint32_t>(runtime->vulkanWindow.imguiWindow.Height));
    EXPECT_EQ(layer.sampleCount, 4u);
    EXPECT_NE(runtime->renderer.sceneLayerTexture(), 0u);

    // The rebuilt layer shows the scene, and a screenshot begins the rebuilt window's pass.
    const WindowPixels pixels = showScene("viewport_layering_resized.png");
    ASSERT_GT(pixels.width, 0);
    const ViewportRect image = runtime->viewportRect;
    EXPECT_GT(brightness(rgbAt(pixels, ImVec2(image.x + image.width / 2, image.y + image.height / 4))), 3 * 120);
    runtime->requestScreenshot();
    ASSERT_TRUE(runtime->runLoopPass());
    EXPECT_TRUE(runtime->screenshotInFlightPath.empty());
    EXPECT_TRUE(fs::is_directory(folder / "screenshots"));
}

} // namespace
} // namespace kavro_engine
