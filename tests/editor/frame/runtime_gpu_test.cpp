// Start-up of the runtime on a real window under the test display: window, device, interface and
// renderer, then the first frame of the editor or the start of playback.

#include "editor/core/runtime.hpp"
#include "platform/executable_path.hpp"
#include "render/kavro_renderer.hpp"
#include "support/temp_dir.hpp"
#include "support/vulkan_library_pins.hpp"
#include "window/vulkan_window.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kavro_engine {
namespace {

class RuntimeStartGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's software driver keeps compiled-shader state in its own statics; pinning it keeps
        // that state reachable after the instance is gone, so it is not reported as leaked.
        test::pinVulkanLibraries();
    }

    std::unique_ptr<EditorApp::Runtime> makeRuntime(ApplicationMode mode, LaunchFlags flags)
    {
        Project project;
        project.settings.width = 640;
        project.settings.height = 360;
        Scene scene;
        scene.id = "scene-1";
        scene.name = "Opening";
        scene.duration = 2.0f;
        project.scenes = {scene};
        RuntimeServices services;
        services.audioBackend = AudioBackend::Null;
        // The test program's folder holds the compiled shaders, as the program's folder does.
        const std::filesystem::path base = executableFolder();
        return std::make_unique<EditorApp::Runtime>(std::move(project), folder / "project.kavro.json", mode, base,
                                                    flags, std::move(services));
    }

    test::TempDir folder;
};

TEST_F(RuntimeStartGpuTest, EditorOpensAtTheProjectSizeAndEvaluatesTheFirstFrame)
{
    test::writeFileText(folder / "editor.layout.ini", "[Window][Project Settings]\n[Window][Viewport]\n");
    auto runtime = makeRuntime(ApplicationMode::Editor, {});
    runtime->initialize();

    GLFWwindow* window = runtime->vulkanWindow.window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_VISIBLE), GLFW_TRUE);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_FALSE(runtime->ui.placement.fullscreen);
    EXPECT_EQ(runtime->ui.gui.layoutIniPath, pathToUtf8(folder / "editor.layout.ini"));
    EXPECT_FALSE(runtime->ui.useSavedLayout); // the saved layout lacks the Hints window
    EXPECT_NE(runtime->renderer.device, VK_NULL_HANDLE);
    EXPECT_TRUE(runtime->playback.evaluation.sceneEnabled);
    EXPECT_EQ(runtime->selection.selectedScene, 0);
    EXPECT_FALSE(runtime->timeline.playing);
}

TEST_F(RuntimeStartGpuTest, FullscreenPlaybackStartsPlayingFromTheFirstScene)
{
    auto runtime = makeRuntime(ApplicationMode::Playback, LaunchFlags{true, true, false});
    runtime->initialize();

    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(runtime->ui.placement.fullscreen);
    EXPECT_EQ(runtime->ui.placement.windowX, (mode->width - 640) / 2);
    EXPECT_EQ(runtime->ui.placement.windowY, (mode->height - 360) / 2);
    EXPECT_EQ(runtime->ui.placement.windowedWidth, 640);
    EXPECT_TRUE(runtime->timeline.playing);
    EXPECT_EQ(runtime->selection.selectedScene, 0);
    EXPECT_EQ(glfwGetInputMode(runtime->vulkanWindow.window, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
    EXPECT_FALSE(runtime->ui.useSavedLayout);
}

TEST_F(RuntimeStartGpuTest, PlaybackPreloadStopsOnAMissingDependency)
{
    auto runtime = makeRuntime(ApplicationMode::Playback, LaunchFlags{false, false, true});
    SceneObject ghost;
    ghost.id = "object-1";
    ghost.assetId = "asset-ghost";
    runtime->document.project.scenes[0].objects = {ghost};
    try {
        runtime->initialize();
        FAIL() << "initialize did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Preload dependency is missing from project: asset-ghost");
    }
    EXPECT_FALSE(runtime->timeline.playing);
}

} // namespace
} // namespace kavro_engine
