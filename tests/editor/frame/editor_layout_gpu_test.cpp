// The editor on the example in a real window under the test display, read back as the display
// shows it: the Inspector's rows with an object selected, and a combo list opened over the Log
// that covers the Log's text. Each picture is kept beside the test program for a look.

#include "document/project_file.hpp"
#include "editor/core/runtime.hpp"
#include "editor/frame/editor_frame_pass.hpp"
#include "platform/executable_path.hpp"
#include "render/png_writer.hpp"
#include "support/gui/item_recorder.hpp"
#include "support/gui/window_pixels.hpp"
#include "support/temp_dir.hpp"
#include "support/vulkan_library_pins.hpp"
#include "window/vulkan_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_vulkan.h>
#include <imgui_internal.h>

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

// Pixels of a rectangle that differ from the colour by more than `tolerance` (summed over RGB).
int countDiffering(const WindowPixels& pixels, const ImRect& rect, ImU32 colour, int tolerance = 24)
{
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    const int wanted[3] = {static_cast<int>(c.x * 255.0f + 0.5f), static_cast<int>(c.y * 255.0f + 0.5f),
                           static_cast<int>(c.z * 255.0f + 0.5f)};
    int count = 0;
    for (int y = static_cast<int>(rect.Min.y); y < static_cast<int>(rect.Max.y); ++y) {
        for (int x = static_cast<int>(rect.Min.x); x < static_cast<int>(rect.Max.x); ++x) {
            const uint8_t* p = pixels.at(x, y);
            if (std::abs(p[0] - wanted[0]) + std::abs(p[1] - wanted[1]) + std::abs(p[2] - wanted[2]) > tolerance)
                ++count;
        }
    }
    return count;
}

class EditorLayoutGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::pinVulkanLibraries();
        fs::copy(fs::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour", folder.path(), fs::copy_options::recursive);
        const fs::path file = folder / "project.kavro.json";
        RuntimeServices services;
        services.audioBackend = AudioBackend::Null;
        runtime = std::make_unique<EditorApp::Runtime>(loadProject(file), file, ApplicationMode::Editor,
                                                       executableFolder(), LaunchFlags{}, std::move(services));
        runtime->initialize();
        runtime->selectScene(0);
    }

    void TearDown() override { runtime->shutdown(); }

    void pass(const std::function<void()>& extra = {}) { test::editorFramePass(*runtime, extra); }

    // Sizes the window and lets the layout settle on the new size.
    bool resize(int width, int height)
    {
        glfwSetWindowSize(runtime->vulkanWindow.window, width, height);
        for (int attempt = 0; attempt < 40; ++attempt) {
            pass();
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            if (static_cast<int>(display.x) == width && static_cast<int>(display.y) == height) {
                for (int settle = 0; settle < 4; ++settle)
                    pass();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    // The display shows a presented frame a little later when the machine is busy: passes and reads
    // go on until the wanted picture has arrived (at most about two seconds).
    WindowPixels showUntil(const std::function<void()>& extra, const std::function<bool(const WindowPixels&)>& arrived,
                           const std::string& pngName)
    {
        WindowPixels pixels;
        for (int attempt = 0; attempt < 40; ++attempt) {
            pass(extra);
            pixels = readWindow(runtime->vulkanWindow.window);
            if (pixels.width > 0 && arrived(pixels)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pixels.width > 0)
            writeRgbaPngAtomically(pixels.rgba.data(), pixels.width, pixels.height, fs::current_path() / pngName);
        return pixels;
    }

    // Scrolls the Inspector until the field with this label shows near its top. A field outside the
    // view is laid out without its label, so the Inspector is paged down until the label comes.
    void scrollInspectorTo(const char* fieldLabel)
    {
        const auto scrollInspectorBy = [](float pages) {
            for (ImGuiWindow* window : GImGui->Windows) {
                if (!window->Active || std::string(window->Name).find("inspector_content") == std::string::npos)
                    continue;
                ImGui::SetScrollY(window,
                                  pages < 0.0f ? 0.0f : window->Scroll.y + pages * window->InnerRect.GetHeight());
            }
        };
        scrollInspectorBy(-1.0f);
        pass();
        for (int page = 0; page < 40; ++page) {
            test::RecordedItem field;
            {
                test::ItemRecorder recorder;
                pass();
                for (const test::RecordedItem& item : recorder.items) {
                    if (item.label == fieldLabel) field = item;
                }
            }
            ImGuiWindow* window = field.window;
            if (window) {
                const float margin = 3.0f * ImGui::GetFrameHeightWithSpacing();
                ImGui::SetScrollY(window, window->Scroll.y + field.rect.Min.y - window->InnerRect.Min.y - margin);
                pass();
                return;
            }
            scrollInspectorBy(0.5f);
        }
        ADD_FAILURE() << "no field " << fieldLabel << " in the Inspector";
    }

    test::TempDir folder;
    std::unique_ptr<EditorApp::Runtime> runtime;
};

// The Inspector with the first object selected: its rows carry text across its width (labels,
// whole values), and the picture is kept for a look at each size the test display holds.
TEST_F(EditorLayoutGpuTest, InspectorWithAnObjectSelectedShowsItsRows)
{
    runtime->selectObject(0);
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    struct Size {
        int width;
        int height;
        float uiScale;
    };
    for (const Size size : {Size{1280, 720, 1.0f}, Size{1920, 1080, 1.0f}, Size{1920, 1080, 1.5f}}) {
        if (mode && (mode->width < size.width || mode->height < size.height)) continue;
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " at " << size.uiScale);
        runtime->ui.gui.uiScale = size.uiScale;
        ImGui::GetIO().FontGlobalScale = size.uiScale;
        ASSERT_TRUE(resize(size.width, size.height));
        const ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
        ASSERT_NE(inspector, nullptr);
        const ImRect rect = inspector->Rect();
        const std::string png = "editor_layout_" + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                "_" + std::to_string(static_cast<int>(size.uiScale * 100.0f)) + ".png";
        const ImU32 background = ImGui::GetColorU32(ImGuiCol_WindowBg);
        const WindowPixels pixels = showUntil(
            {}, [&](const WindowPixels& p) { return countDiffering(p, rect, background) > 2000; }, png);
        ASSERT_GT(pixels.width, 0);
        EXPECT_GT(countDiffering(pixels, rect, background), 2000) << "the Inspector's rows are drawn";

        // The scene content's rows too, for a look.
        runtime->selectSceneContent();
        showUntil(
            {}, [](const WindowPixels&) { return true; }, "editor_layout_scene_content_" + png.substr(14));
        runtime->selectObject(0);
    }
}

// The model selected: the Inspector shows its preview with the info block, whose counts line flows
// onto the Inspector's width (the headless layout test checks that every text shows whole). The
// pictures are kept for a look at each size.
TEST_F(EditorLayoutGpuTest, ModelPreviewWithItsInfoBlock)
{
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    runtime->selectAssetById("asset-house-model");
    for (const ImVec2 size : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        const int width = static_cast<int>(size.x);
        const int height = static_cast<int>(size.y);
        if (mode && (mode->width < width || mode->height < height)) continue;
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        ASSERT_TRUE(resize(width, height));
        const ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
        ASSERT_NE(inspector, nullptr);
        const ImRect rect = inspector->Rect();
        const ImU32 background = ImGui::GetColorU32(ImGuiCol_WindowBg);
        const WindowPixels pixels = showUntil(
            {}, [&](const WindowPixels& p) { return countDiffering(p, rect, background) > 2000; },
            "preview_info_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
        ASSERT_GT(pixels.width, 0);
        EXPECT_GT(countDiffering(pixels, rect, background), 2000) << "the Inspector shows the preview";
    }
}

// A combo beside the Log opens its list over it; where the list lies beside its own items, the
// display shows the list's background, none of the Log's text.
TEST_F(EditorLayoutGpuTest, ComboListOverTheLogHidesTheLogsText)
{
    ASSERT_TRUE(resize(1280, 720));
    runtime->selectObject(0);
    std::string longLine;
    for (int word = 0; word < 12; ++word)
        longLine += "text to hide ";
    for (int line = 0; line < 60; ++line)
        runtime->document.logLines.push_back(LogMessage{LogSeverity::Info, longLine});
    for (int settle = 0; settle < 3; ++settle)
        pass();
    const ImGuiWindow* log = ImGui::FindWindowByName("Log");
    ASSERT_NE(log, nullptr);
    const ImRect logRect = log->InnerRect;

    // The combo stands at the Log's top left, its list open below it over the Log's lines.
    const auto probe = [&] {
        ImGui::SetNextWindowPos(logRect.Min);
        ImGui::Begin("Combo probe", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetNextItemWidth(logRect.GetWidth() * 0.8f);
        const ImGuiID popup = ImHashStr("##ComboPopup", 0, ImGui::GetID("##probe_combo"));
        if (!ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(popup);
        if (ImGui::BeginCombo("##probe_combo", "Ink")) {
            for (const char* item : {"Ink", "Chalk", "Paint", "Pencil", "Charcoal"})
                ImGui::Selectable(item);
            ImGui::EndCombo();
        }
        ImGui::End();
    };
    for (int settle = 0; settle < 3; ++settle)
        pass(probe); // the list opens, sizes itself and shows
    const ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(list, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Beside the list's item texts (the widest is "Charcoal"), where the Log's long lines run.
    ImRect area(
        ImVec2(list->Pos.x + style.WindowPadding.x + ImGui::CalcTextSize("Charcoal").x + 12.0f, list->Pos.y + 4.0f),
        ImVec2(list->Pos.x + list->Size.x - 4.0f, list->Pos.y + list->Size.y - 4.0f));
    area.ClipWithFull(logRect);
    ASSERT_GT(area.GetWidth(), 40.0f) << "the list lies over the Log";
    ASSERT_GT(area.GetHeight(), 40.0f) << "the list lies over the Log";

    // The Log's text runs under that area while the list is closed.
    const ImU32 logBackground = ImGui::GetColorU32(ImGuiCol_WindowBg);
    const WindowPixels before = showUntil(
        {}, [&](const WindowPixels& p) { return countDiffering(p, area, logBackground) > 100; },
        "editor_layout_log.png");
    ASSERT_GT(before.width, 0);
    ASSERT_GT(countDiffering(before, area, logBackground), 100) << "the Log's text lies under the list";

    // Opaque: not even a faint trace of the text (a list at 98% would let 2% of it through).
    const ImU32 listBackground = ImGui::GetColorU32(ImGuiCol_PopupBg);
    constexpr int kFaint = 3;
    const WindowPixels shown = showUntil(
        probe, [&](const WindowPixels& p) { return countDiffering(p, area, listBackground, kFaint) == 0; },
        "editor_layout_combo_over_log.png");
    ASSERT_GT(shown.width, 0);
    EXPECT_EQ(countDiffering(shown, area, listBackground, kFaint), 0) << "the Log's text shows through the list";
}

// The top of the Timeline's dopesheet, in the window.
float dopesheetTop()
{
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && std::string(window->Name).find("timeline_dopesheet") != std::string::npos)
            return window->Pos.y;
    }
    return -1.0f;
}

// The tree's and the title's parameter rows in the Inspector beside the Timeline of the keyed scene:
// selecting a key moves no dopesheet row with the real fonts, and the pictures are kept for a look.
TEST_F(EditorLayoutGpuTest, ParameterRowsAndTheTimelineWithAKeySelected)
{
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    runtime->selectScene(1);
    const TimelineTrack& track = runtime->document.project.scenes[1].tracks.at(0);
    runtime->selection.selectedTrackId = track.id;
    const int64_t keyTick = track.keyframes.at(0).timeTick;
    for (const ImVec2 size : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        const int width = static_cast<int>(size.x);
        const int height = static_cast<int>(size.y);
        if (mode && (mode->width < width || mode->height < height)) continue;
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        runtime->selection.selectedKeyframes.clear();
        ASSERT_TRUE(resize(width, height));
        const float before = dopesheetTop();
        ASSERT_GT(before, 0.0f);
        const std::string suffix = std::to_string(width) + "x" + std::to_string(height) + ".png";
        struct Shown {
            const char* asset;
            const char* field; // the row shown at the Inspector's top
        };
        const Shown views[] = {{"asset-tree", "##levels"},
                               {"asset-tree", "##smooth"},
                               {"asset-tree", "##branchRotation"},
                               {"asset-title", "##fontSize"}};
        for (const Shown& shown : views) {
            const char* asset = shown.asset;
            runtime->selectAssetById(asset);
            runtime->selectKeyframe(track.id, keyTick, false, false);
            ASSERT_FALSE(runtime->selection.selectedKeyframes.empty());
            scrollInspectorTo(shown.field);
            const std::string png = std::string("parameters_") + asset + "_" + (shown.field + 2) + "_" + suffix;
            showUntil(
                {}, [](const WindowPixels&) { return true; }, png);
            EXPECT_EQ(dopesheetTop(), before) << asset;
        }
    }
}

} // namespace
} // namespace kavro_engine
