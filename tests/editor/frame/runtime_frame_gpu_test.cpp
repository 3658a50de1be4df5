// The runtime's frames on a real window under the test display: the playback preload frame, frame
// passes with screenshots, saving from the keyboard, a multisampling switch and a tour of the
// editor on the example.

#include "document/project_file.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/runtime.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "platform/executable_path.hpp"
#include "procedural/project_bake.hpp"
#include "support/log_lines.hpp"
#include "support/png_fixture.hpp"
#include "support/vulkan_library_pins.hpp"

#include "editor/core/runtime_fixture.hpp"
#include "editor/previews/mesh_preview_widget.hpp"
#include "editor/previews/preset_previews.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/temp_dir.hpp"
#include "render/kavro_renderer.hpp"
#include "render/png_writer.hpp"
#include "window/vulkan_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
#include <sstream>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

bool logHas(const EditorApp::Runtime& runtime, const std::string& line)
{
    const std::vector<std::string> lines = shownLines(runtime.document.logLines);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RuntimeFrameGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's software driver keeps compiled-shader state in its own statics; pinning it keeps
        // that state reachable after the instance is gone, so it is not reported as leaked.
        test::pinVulkanLibraries();
    }

    // One scene "Opening Titles" of two seconds on the sequence, and a triangle OBJ placed in it.
    Project makeProject()
    {
        test::writeFileText(folder / "assets" / "triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        Project project;
        project.projectId = "project-00000000000000000000000000000024";
        project.settings.width = 320;
        project.settings.height = 180;
        AssetRecord triangle;
        triangle.id = "asset-triangle";
        triangle.name = "Triangle";
        triangle.type = AssetKind::Obj;
        triangle.source = "assets/triangle.obj";
        project.assets = {triangle};
        Scene scene = test::makeScene("scene-1", 2.0f);
        scene.name = "Opening Titles";
        scene.objects = {test::makeObject("object-1", "Triangle", "asset-triangle")};
        project.scenes = {scene};
        project.sequence = {test::makeEntry("scene-1", 0, 12000)};
        return project;
    }

    // The project with a hand picture of 40000 x 4 pixels, longer than the device's 2D image side.
    Project withStripHand(Project project)
    {
        test::writePngFixture(folder / "assets" / "hand.png", test::RgbaPicture(40000, 4, test::kBlack));
        AssetRecord hand;
        hand.id = "asset-hand";
        hand.name = "Hand";
        hand.type = AssetKind::Raster;
        hand.source = "assets/hand.png";
        project.assets.push_back(hand);
        project.scenes[0].content.hand.handAssetId = hand.id;
        return project;
    }

    std::unique_ptr<EditorApp::Runtime> makeRuntime(Project project, ApplicationMode mode, LaunchFlags flags = {})
    {
        RuntimeServices services;
        services.audioBackend = AudioBackend::Null;
        // The test program's folder holds the compiled shaders, as the program's folder does.
        const fs::path base = executableFolder();
        return std::make_unique<EditorApp::Runtime>(std::move(project), folder / "project.kavro.json", mode, base,
                                                    flags, std::move(services));
    }

    test::TempDir folder;
};

TEST_F(RuntimeFrameGpuTest, PreloadMakesTheSequenceResidentInOneFrame)
{
    Project project = makeProject();
    project.scenes.push_back(project.scenes.front());
    project.scenes[1].id = "scene-2";
    project.sequence.push_back(test::makeEntry("scene-2", 12000, 6000));
    auto runtime = makeRuntime(std::move(project), ApplicationMode::Playback, LaunchFlags{false, false, true});
    runtime->initialize();

    EXPECT_TRUE(logHas(*runtime, "[preload] Resident resources prepared for 2 sequence scenes"));
    EXPECT_TRUE(runtime->renderer.preloaded);
    EXPECT_EQ(runtime->renderer.edgeMeshes.count("asset-triangle"), 1u);
    EXPECT_EQ(runtime->renderer.fillMeshes.count("asset-triangle"), 1u);
    EXPECT_TRUE(runtime->timeline.playing);
    // The preload frame was presented: the next frame finds the swapchain ready.
    EXPECT_TRUE(runtime->runLoopPass());
}

TEST_F(RuntimeFrameGpuTest, PreloadStopsOnAMeshThatDoesNotDecode)
{
    auto runtime = makeRuntime(makeProject(), ApplicationMode::Playback, LaunchFlags{false, false, true});
    test::writeFileText(folder / "assets" / "triangle.obj", "v 0 0 0\n"); // points only: no edges
    try {
        runtime->initialize();
        FAIL() << "initialize did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Preload mesh decode failed for 'Triangle': "))
            << error.what();
    }
    EXPECT_FALSE(runtime->renderer.preloaded);
}

TEST_F(RuntimeFrameGpuTest, AMeshPastTheDevicesLimitIsLoggedOnceAndShownWhileTheEditorRuns)
{
    Project project = makeProject();
    project.settings.width = 1280; // room for the Viewport's image, so the scene is drawn
    project.settings.height = 720;
    auto runtime = makeRuntime(std::move(project), ApplicationMode::Editor);
    runtime->initialize();
    // The triangle's three edges take 864 bytes, its fill 168.
    runtime->renderer.deviceLimits.maxMemoryAllocationSize = 500;
    for (int pass = 0; pass < 4; ++pass)
        ASSERT_TRUE(runtime->runLoopPass());

    const std::string message = "Cannot draw mesh asset 'Triangle': edge buffer of 864 bytes passes the device's "
                                "maxMemoryAllocationSize of 500 bytes";
    const std::vector<std::string> lines = shownLines(runtime->document.logLines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[warning] " + message), 1);
    const AssetPreviewInfo info = runtime->assetPreviewInfo(runtime->document.project.assets.front());
    EXPECT_EQ(info.error, message);
    EXPECT_EQ(info.mesh, nullptr);
}

TEST_F(RuntimeFrameGpuTest, AHandPicturePastTheDevicesImageLimitIsLoggedOnceAndShownWhileTheEditorRuns)
{
    Project project = withStripHand(makeProject());
    project.settings.width = 1280;
    project.settings.height = 720;
    auto runtime = makeRuntime(std::move(project), ApplicationMode::Editor);
    runtime->initialize();
    for (int pass = 0; pass < 4; ++pass)
        ASSERT_TRUE(runtime->runLoopPass());

    ASSERT_LT(runtime->renderer.deviceLimits.maxImageDimension2D, 40000u);
    const std::string message = "Cannot draw raster asset 'Hand': picture of 40000 x 4 pixels passes the device's "
                                "maxImageDimension2D of " +
                                std::to_string(runtime->renderer.deviceLimits.maxImageDimension2D) + " pixels";
    const std::vector<std::string> lines = shownLines(runtime->document.logLines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[warning] " + message), 1);
    EXPECT_EQ(runtime->renderer.handTexture, nullptr);
    const AssetPreviewInfo info = runtime->assetPreviewInfo(runtime->document.project.assets.back());
    EXPECT_EQ(info.error, message);
}

TEST_F(RuntimeFrameGpuTest, PreloadEndsOnAHandPicturePastTheDevicesImageLimit)
{
    auto runtime =
        makeRuntime(withStripHand(makeProject()), ApplicationMode::Playback, LaunchFlags{false, false, true});
    try {
        runtime->initialize();
        FAIL() << "initialize did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot preload raster asset 'Hand': picture of 40000 x 4 pixels passes "
                                             "the device's maxImageDimension2D of " +
                                                 std::to_string(runtime->renderer.deviceLimits.maxImageDimension2D) +
                                                 " pixels");
    }
}

TEST_F(RuntimeFrameGpuTest, ScreenshotIsWrittenUnderTheSceneNameAndLogged)
{
    // The window takes the project's size; the docked Viewport needs room for its image.
    Project project = makeProject();
    project.settings.width = 1280;
    project.settings.height = 720;
    auto runtime = makeRuntime(std::move(project), ApplicationMode::Editor);
    runtime->initialize();
    ASSERT_TRUE(runtime->runLoopPass()); // the Viewport lays out its image rectangle
    runtime->requestScreenshot();
    ASSERT_TRUE(runtime->runLoopPass());

    EXPECT_FALSE(runtime->screenshotRequested);
    EXPECT_TRUE(runtime->screenshotInFlightPath.empty());
    const fs::path folderOfShots = folder / "screenshots";
    ASSERT_TRUE(fs::is_directory(folderOfShots));
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folderOfShots))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files.front().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("Opening_Titles_[0-9]{8}_[0-9]{6}\\.png"))) << name;
    EXPECT_GT(fs::file_size(files.front()), 1000u);
    EXPECT_TRUE(logHas(*runtime, "[info] Screenshot saved: " + pathToUtf8(files.front())));
}

// A preset preview waiting for the picture of its rotated pose: once the picture of that pose has
// loaded, the preview shows it instead of its live view; a picture of an older pose does not.
TEST_F(RuntimeFrameGpuTest, ALoadedPresetPictureOfTheSubmittedPoseEndsItsLiveView)
{
    auto runtime = makeRuntime(makeProject(), ApplicationMode::Editor);
    runtime->initialize();
    const fs::path oak = folder / "presets" / "tree" / "oak.kavro-preset.json";
    const fs::path elm = folder / "presets" / "tree" / "elm.kavro-preset.json";
    const std::vector<uint8_t> grey(8 * 6 * 4, 128);
    for (const fs::path& preset : {oak, elm}) {
        ASSERT_TRUE(writeRgbaPngAtomically(grey.data(), 8, 6, runtime->presetPreviewThumbnailPath(preset)));
        const std::string key = runtime->presetKey(preset);
        requestPresetPreviewTexture(runtime->presetPreviews, key);
        MeshPreviewPose& pose = runtime->ui.previewPose(key);
        pose.live = true;
        pose.pngRequested = true;
        pose.revision = 2;
        pose.submittedRevision = 2;
        pose.renderedRevision = preset == oak ? 2 : 1;
    }
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_TRUE(runtime->runLoopPass());

    const MeshPreviewPose& shown = runtime->ui.previewPoses.at(runtime->presetKey(oak));
    EXPECT_NE(runtime->presetPreviewTexture(oak), 0u);
    EXPECT_FALSE(shown.live);
    EXPECT_FALSE(shown.pngRequested);
    const MeshPreviewPose& waiting = runtime->ui.previewPoses.at(runtime->presetKey(elm));
    EXPECT_NE(runtime->presetPreviewTexture(elm), 0u);
    EXPECT_TRUE(waiting.live);
    EXPECT_TRUE(waiting.pngRequested);
}

TEST_F(RuntimeFrameGpuTest, ScreenshotWaitsForAValidViewport)
{
    // The project's 320 x 180 window leaves the docked Viewport no room for its image.
    auto runtime = makeRuntime(makeProject(), ApplicationMode::Editor);
    runtime->initialize();
    runtime->requestScreenshot();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(runtime->runLoopPass());
        ASSERT_FALSE(runtime->viewportRect.valid) << "frame " << frame;
        EXPECT_TRUE(runtime->screenshotRequested) << "frame " << frame;
    }
    EXPECT_FALSE(fs::exists(folder / "screenshots"));

    // Given room, the Viewport lays out its image and the waiting request is taken. The display
    // resizes the window in its own time: frames are counted, never seconds.
    glfwSetWindowSize(runtime->vulkanWindow.window, 1280, 720);
    constexpr int kFrameBound = 600;
    int frames = 0;
    while (runtime->screenshotRequested && frames < kFrameBound) {
        ASSERT_TRUE(runtime->runLoopPass());
        ++frames;
    }
    ASSERT_FALSE(runtime->screenshotRequested) << "still waiting after " << frames << " frames";
    EXPECT_TRUE(runtime->viewportRect.valid);
    EXPECT_TRUE(runtime->screenshotInFlightPath.empty());
    EXPECT_TRUE(fs::is_directory(folder / "screenshots"));
}

TEST_F(RuntimeFrameGpuTest, ScreenshotThatCannotBeWrittenIsReportedAndForgotten)
{
    test::writeFileText(folder / "screenshots", "a file where the folder should be");
    Project project = makeProject();
    project.settings.width = 1280;
    project.settings.height = 720;
    auto runtime = makeRuntime(std::move(project), ApplicationMode::Editor);
    runtime->initialize();
    ASSERT_TRUE(runtime->runLoopPass()); // the Viewport lays out its image rectangle
    runtime->requestScreenshot();
    ASSERT_TRUE(runtime->runLoopPass());
    EXPECT_FALSE(runtime->screenshotRequested);
    EXPECT_TRUE(runtime->screenshotInFlightPath.empty());
    const std::vector<std::string> lines = shownLines(runtime->document.logLines);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("[error] Screenshot could not be saved: ");
    }));
}

TEST_F(RuntimeFrameGpuTest, CtrlSSavesTheProjectInTheEditorOnly)
{
    for (const ApplicationMode mode : {ApplicationMode::Editor, ApplicationMode::Playback}) {
        fs::remove(folder / "project.kavro.json");
        auto runtime = makeRuntime(makeProject(), mode);
        runtime->initialize();
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        io.AddKeyEvent(ImGuiKey_LeftCtrl, true);
        io.AddKeyEvent(ImGuiKey_S, true);
        ASSERT_TRUE(runtime->runLoopPass());
        EXPECT_EQ(fs::exists(folder / "project.kavro.json"), mode == ApplicationMode::Editor) << static_cast<int>(mode);
        runtime->shutdown();
    }
}

TEST_F(RuntimeFrameGpuTest, MsaaChangeRebuildsWindowInterfaceAndRenderer)
{
    auto runtime = makeRuntime(makeProject(), ApplicationMode::Editor);
    runtime->initialize();
    ASSERT_TRUE(runtime->runLoopPass());
    runtime->document.project.settings.msaa = MsaaMode::X4;
    runtime->pendingMsaaMode = MsaaMode::X4;
    ASSERT_TRUE(runtime->runLoopPass());
    EXPECT_FALSE(runtime->pendingMsaaMode.has_value());
    EXPECT_EQ(runtime->vulkanWindow.msaaSamples, 4);
    EXPECT_EQ(runtime->renderer.sampleCount, 4u);
    EXPECT_EQ(runtime->document.project.settings.msaa, MsaaMode::X4);
    EXPECT_FALSE(runtime->document.hasUnsavedChanges);
    // Frames keep coming with the rebuilt pass.
    EXPECT_TRUE(runtime->runLoopPass());
}

// The editor on the example the way a user goes through it: the Viewport playing, multisampling
// 1 -> 4 -> 1, the docked Project Settings drawn every frame, a GPU thumbnail, the Vulkan asset
// preview with a pick, a resize and fullscreen there and back. The test run's validation layer
// stops the test at the first message any of it causes.
TEST_F(RuntimeFrameGpuTest, EditorTourOfTheExampleRunsEveryFrame)
{
    fs::copy(fs::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour", folder.path(), fs::copy_options::recursive);
    const fs::path file = folder / "project.kavro.json";
    Project project = loadProject(file);
    std::ostringstream bakeLog;
    bakeProceduralProject(project, file, bakeLog);
    auto runtime = makeRuntime(std::move(project), ApplicationMode::Editor);
    runtime->initialize();
    const auto passes = [&](int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(runtime->runLoopPass()) << i;
    };
    runtime->timeline.playing = true;
    passes(20);
    for (const MsaaMode mode : {MsaaMode::X4, MsaaMode::None}) {
        runtime->document.project.settings.msaa = mode;
        runtime->pendingMsaaMode = mode;
        passes(4);
    }
    EXPECT_EQ(runtime->renderer.sampleCount, 1u);

    const std::vector<AssetRecord>& assets = runtime->document.project.assets;
    const auto house = std::find_if(assets.begin(), assets.end(),
                                    [](const AssetRecord& asset) { return asset.type == AssetKind::Obj; });
    ASSERT_NE(house, assets.end());
    const PreviewMesh* mesh = runtime->previewMeshCache.getOrLoad(*house, folder.path());
    ASSERT_NE(mesh, nullptr);
    const fs::path thumbnail = folder / "house-thumbnail.png";
    ASSERT_TRUE(runtime->renderer.requestThumbnail({.key = "tour", .output = thumbnail}, *mesh));
    passes(2);
    EXPECT_TRUE(fs::exists(thumbnail));

    AssetPreviewVulkanRequest preview;
    preview.mesh = mesh;
    preview.key = house->id;
    preview.rectX = 40.0f;
    preview.rectY = 60.0f;
    preview.rectWidth = 320.0f;
    preview.rectHeight = 240.0f;
    preview.edges = true;
    preview.gizmoVisible = true;
    preview.pickRequested = true;
    preview.pickMode = 0;
    preview.pickX = 160.0f;
    preview.pickY = 120.0f;
    runtime->assetPreviewRequest = preview;
    passes(1);
    preview.pickRequested = false;
    runtime->assetPreviewRequest = preview;
    passes(1);

    glfwSetWindowSize(runtime->vulkanWindow.window, 900, 640);
    passes(4);
    runtime->toggleFullscreen();
    passes(3);
    runtime->toggleFullscreen();
    passes(3);
    runtime->shutdown();
}

TEST_F(RuntimeFrameGpuTest, CloseFlagEndsPlaybackAndAsksTheEditorFirst)
{
    auto playback = makeRuntime(makeProject(), ApplicationMode::Playback);
    playback->initialize();
    playback->document.hasUnsavedChanges = true;
    glfwSetWindowShouldClose(playback->vulkanWindow.window, GLFW_TRUE);
    EXPECT_FALSE(playback->runLoopPass());
    playback->shutdown();

    auto editor = makeRuntime(makeProject(), ApplicationMode::Editor);
    editor->initialize();
    editor->document.hasUnsavedChanges = true;
    for (int pass = 0; pass < 2; ++pass) {
        glfwSetWindowShouldClose(editor->vulkanWindow.window, GLFW_TRUE);
        EXPECT_TRUE(editor->runLoopPass()) << pass;
        EXPECT_TRUE(editor->ui.closeRequested);
        EXPECT_EQ(glfwWindowShouldClose(editor->vulkanWindow.window), GLFW_FALSE);
    }
    editor->document.hasUnsavedChanges = false;
    glfwSetWindowShouldClose(editor->vulkanWindow.window, GLFW_TRUE);
    EXPECT_FALSE(editor->runLoopPass());
}

// A click on the calibration preview goes from the widget's request through the renderer's pick
// to the pencil model's calibration: the clicked surface point becomes the point being placed.
// The model is a square fan in the plane z = 0, symmetric about its centre line, and the click lies
// on that line, so the expected point does not depend on which way the preview shows y.
TEST_F(RuntimeFrameGpuTest, ACalibrationClickOnThePreviewPlacesThePointOnTheSurface)
{
    test::writeFileText(folder / "assets" / "square.obj",
                        "v 0 0 0\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\nf 1 4 5\nf 1 5 2\n");
    Project project = makeProject();
    project.settings.width = 1280;
    project.settings.height = 720;
    AssetRecord pencil;
    pencil.id = "asset-pencil";
    pencil.name = "Pencil";
    pencil.type = AssetKind::Obj;
    pencil.source = "assets/square.obj";
    project.assets.push_back(pencil);
    auto runtime = makeRuntime(std::move(project), ApplicationMode::Editor);
    runtime->initialize();
    ASSERT_TRUE(runtime->runLoopPass());
    ImGuiContext* editorGui = ImGui::GetCurrentContext();

    AssetRecord& asset = runtime->document.project.assets.back();
    const PreviewMesh* mesh = runtime->previewMeshCache.getOrLoad(asset, folder.path());
    ASSERT_NE(mesh, nullptr);
    MeshPreviewPose& pose = runtime->ui.previewPose(asset.id);
    pose.key = asset.id;
    pose.placingCalibration = true;
    pose.calibrationPoint = 1; // Back
    const Vec3 target{0.5f, 0.0f, 0.0f};

    // The Inspector's widget, in a GUI of its own: the request it sends for the click.
    AssetPreviewVulkanRequest shown;
    std::optional<AssetPreviewVulkanRequest> pick;
    float pixelsPerUnit = 0.0f;
    {
        test::GuiHarness gui;
        const auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 320));
            ImGui::Begin("Inspector");
            MeshPreviewArguments args;
            args.key = asset.id;
            args.pose = &pose;
            args.width = 320.0f;
            args.height = 240.0f;
            args.requestVulkanPreview = [&](const AssetPreviewVulkanRequest& request) {
                shown = request;
                if (request.pickRequested) pick = request;
            };
            drawMeshPreview(*mesh, args, PencilCalibrationHooks{&asset.pencilCalibration, {}, {}});
            ImGui::End();
        };
        gui.frames(2, draw);
        const PreviewRect area{shown.rectX, shown.rectY, shown.rectWidth, shown.rectHeight};
        const Vec2 at = projectCalibrationPoint(*mesh, target, area, pose, false);
        const Vec2 right = projectCalibrationPoint(*mesh, Vec3{1.5f, 0.0f, 0.0f}, area, pose, false);
        pixelsPerUnit = std::fabs(right.x - at.x);
        gui.mouseMove(ImVec2(at.x, at.y));
        gui.frames(2, draw);
        gui.click(ImVec2(at.x, at.y));
        gui.frames(3, draw);
    }
    ImGui::SetCurrentContext(editorGui);
    ASSERT_TRUE(pick.has_value());
    ASSERT_GT(pixelsPerUnit, 10.0f);

    runtime->assetPreviewRequest = *pick;
    ASSERT_TRUE(runtime->runLoopPass());

    const PencilCalibrationPoint& back = runtime->document.project.assets.back().pencilCalibration.back;
    ASSERT_TRUE(back.positionValid);
    const float texel = 1.0f / pixelsPerUnit;
    EXPECT_NEAR(back.position.x, target.x, 1.5f * texel);
    EXPECT_NEAR(back.position.y, target.y, 1.5f * texel);
    EXPECT_NEAR(back.position.z, target.z, 1e-4f);
    EXPECT_FALSE(pose.pickPending);
    EXPECT_FALSE(pose.pickFailed);
    EXPECT_EQ(pose.lastPickedPoint, 1);
    EXPECT_EQ(pose.calibrationPoint, 2); // Up is placed next
    EXPECT_TRUE(runtime->document.hasUnsavedChanges);

    // A click beside the model answers with a failed pick and changes nothing.
    AssetPreviewVulkanRequest miss = *pick;
    miss.pickX = 2.0f;
    miss.pickY = 2.0f;
    miss.pickMode = 0;
    pose.pickPending = true;
    runtime->assetPreviewRequest = miss;
    ASSERT_TRUE(runtime->runLoopPass());
    EXPECT_TRUE(pose.pickFailed);
    EXPECT_EQ(pose.lastPickedPoint, -1);
    EXPECT_FALSE(runtime->document.project.assets.back().pencilCalibration.tip.positionValid);
}

} // namespace
} // namespace kavro_engine
