// What lies on top of the Inspector's live asset preview, as the window shows it: the preview is
// drawn in its window's place among the GUI's windows, so a dialog opened over it covers it.

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/dock_layout.hpp"
#include "platform/executable_path.hpp"
#include "render/png_writer.hpp"
#include "support/gui/window_pixels.hpp"
#include "support/temp_dir.hpp"
#include "support/vulkan_library_pins.hpp"
#include "window/vulkan_window.hpp"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

using test::readWindow;
using test::WindowPixels;

class PreviewOrderGpuTest : public ::testing::Test {
protected:
    void SetUp() override { test::pinVulkanLibraries(); }

    Project makeProject()
    {
        test::writeFileText(folder / "assets" / "house.obj",
                            "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.3 0\nv 0 0.7 0\nv -0.5 0.3 0\nf 1 2 3 4 5\n");
        Project project;
        project.projectId = "project-00000000000000000000000000000026";
        AssetRecord house;
        house.id = "asset-house";
        house.name = "House";
        house.type = AssetKind::Obj;
        house.source = "assets/house.obj";
        project.assets = {house};
        project.scenes = {test::makeScene("scene-1", 2.0f)};
        project.sequence = {test::makeEntry("scene-1", 0, 12000)};
        return project;
    }

    test::TempDir folder;
};

int colourDistance(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST_F(PreviewOrderGpuTest, ADialogOverTheInspectorPreviewShowsTheDialog)
{
    RuntimeServices services;
    services.audioBackend = AudioBackend::Null;
    const fs::path base = executableFolder();
    auto runtime =
        std::make_unique<EditorApp::Runtime>(makeProject(), folder / "project.kavro.json", ApplicationMode::Editor,
                                             base, LaunchFlags{}, std::move(services));
    runtime->initialize();
    // The preview stays live as while a picture of a new pose is awaited.
    const auto passes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            MeshPreviewPose& pose = runtime->ui.previewPose("asset-house");
            pose.live = true;
            pose.pngRequested = true;
            ASSERT_TRUE(runtime->runLoopPass()) << i;
        }
    };
    runtime->selectAssetById("asset-house");
    passes(4);

    ASSERT_TRUE(runtime->pendingVulkanAssetPreview.has_value());
    ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
    ASSERT_NE(inspector, nullptr);
    const ImVec2 offset(runtime->pendingVulkanAssetPreview->rectX - inspector->Pos.x,
                        runtime->pendingVulkanAssetPreview->rectY - inspector->Pos.y);

    runtime->document.hasUnsavedChanges = true;
    glfwSetWindowShouldClose(runtime->vulkanWindow.window, GLFW_TRUE);
    passes(6);
    ASSERT_TRUE(runtime->ui.closeDialogShown);
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    const ImRect dialog = GImGui->OpenPopupStack.back().Window->Rect();

    // The Inspector floats under the dialog's lower left corner, its preview across the dialog's edge.
    floatWindow(runtime->dockLayout, "Inspector");
    const float height = runtime->pendingVulkanAssetPreview->rectHeight;
    ImGui::SetWindowPos(inspector, ImVec2(dialog.Min.x - 20.0f - offset.x, dialog.Max.y - height * 0.5f - offset.y));
    passes(4);
    ASSERT_TRUE(runtime->pendingVulkanAssetPreview.has_value()) << "the preview is still drawn under the dialog";
    const AssetPreviewVulkanRequest& preview = *runtime->pendingVulkanAssetPreview;
    const ImRect previewRect(preview.rectX, preview.rectY, preview.rectX + preview.rectWidth,
                             preview.rectY + preview.rectHeight);

    // The dialog's left and right padding, where it draws nothing but its background: the left one
    // lies over the preview, the right one beyond it; both show the dialog's background.
    const int y = static_cast<int>(dialog.Max.y) - 12;
    const int over = static_cast<int>(dialog.Min.x) + 3;
    const int beside = static_cast<int>(dialog.Max.x) - 3;
    ASSERT_TRUE(previewRect.Contains(ImVec2(static_cast<float>(over), static_cast<float>(y))));
    ASSERT_FALSE(previewRect.Contains(ImVec2(static_cast<float>(beside), static_cast<float>(y))));
    WindowPixels pixels;
    for (int attempt = 0; attempt < 10; ++attempt) {
        pixels = readWindow(runtime->vulkanWindow.window);
        if (pixels.width > 0 && colourDistance(pixels.at(over, y), pixels.at(beside, y)) <= 12) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        passes(1);
    }
    ASSERT_GT(pixels.width, 0);
    EXPECT_TRUE(writeRgbaPngAtomically(pixels.rgba.data(), pixels.width, pixels.height,
                                       fs::current_path() / "preview_order_gpu_test.png"));
    EXPECT_LE(colourDistance(pixels.at(over, y), pixels.at(beside, y)), 12);
    runtime->document.hasUnsavedChanges = false;
    runtime->shutdown();
}

} // namespace
} // namespace kavro_engine
