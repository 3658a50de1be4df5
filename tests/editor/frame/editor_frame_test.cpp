// The editor frame: drawUi's windows and layout, the status text, the log colours, the modal check,
// the Hints/Log front window and the layout file.

#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/dock_layout.hpp"
#include "editor/frame/editor_frame.hpp"
#include "editor/timeline/timeline_panel.hpp"
#include "editor/widgets/inspector_widgets.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::RuntimeFixture;

TEST(EditorFrame, StatusTextSaysSavedOrUnsavedWithTheScale)
{
    EXPECT_EQ(editorStatusText(false, 1.25f), "saved   UI 125%");
    EXPECT_EQ(editorStatusText(true, 1.0f), "* unsaved changes   UI 100%");
}

TEST(EditorFrame, LogLinesAreColouredAndPrefixedBySeverity)
{
    // With `coloured` false, logLineColor must return no colour at all, and `red` and `green` are
    // then never read.
    struct Case {
        LogSeverity severity;
        const char* shown;
        bool coloured;
        float red, green;
    };
    const Case cases[] = {
        {LogSeverity::Error, "[error] Cannot open", true, 1.0f, 0.35f},
        {LogSeverity::Warning, "[warning] Cannot open", true, 1.0f, 0.8f},
        {LogSeverity::Updated, "[updated] Cannot open", true, 0.35f, 1.0f},
        {LogSeverity::Info, "[info] Cannot open", false, 0, 0},
        {LogSeverity::Preload, "[preload] Cannot open", false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logLineText(LogMessage{c.severity, "Cannot open"}), c.shown);
        const std::optional<ImVec4> colour = logLineColor(c.severity);
        // A mismatch ends the test here. After it, an empty colour means the case expects none, so
        // the skip below keeps the dereferences to colours that exist.
        ASSERT_EQ(colour.has_value(), c.coloured) << c.shown;
        if (!colour) continue;
        EXPECT_FLOAT_EQ(colour->x, c.red) << c.shown;
        EXPECT_FLOAT_EQ(colour->y, c.green) << c.shown;
    }
}

// ImGui keeps a window's record after the code stops submitting it, so finding the name is not
// enough: its last active frame must equal the current frame count. Call this between frames,
// while the count still belongs to the frame just drawn. A window hidden behind another tab counts
// too, as long as it was submitted.
bool submittedLastFrame(const char* name)
{
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window && window->LastFrameActive == ImGui::GetFrameCount();
}

// Position and size as ImGui holds them after the last frame, in the form the dock computations
// return, so the two compare directly. An unknown name gives a default DockRect instead of a null
// dereference.
DockRect windowRect(const char* name)
{
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (!window) return {};
    return {window->Pos.x, window->Pos.y, window->Size.x, window->Size.y};
}

// Couples an editor runtime with the GUI harness that drives its drawUi. `runtime` is declared
// first, so it is built before `gui` and destroyed after it.
struct FrameFixture {
    RuntimeFixture runtime;
    GuiHarness gui;

    explicit FrameFixture(Project project = {}, ApplicationMode mode = ApplicationMode::Editor,
                          ImVec2 display = ImVec2(1920, 1080))
        : runtime(std::move(project), mode), gui(GuiHarnessOptions{display})
    {
    }
    // Draws `count` whole frames. Tests ask for several because ImGui works out content sizes and
    // scroll ranges from the frame before, so a single frame can still show unsettled geometry.
    void frames(int count)
    {
        gui.frames(count, [&] { runtime->drawUi(); });
    }
};

// An active child window of `parent` whose name holds `name`.
const ImGuiWindow* childWindow(const char* parent, std::string_view name)
{
    // The list also holds windows that are no longer drawn, hence the Active check. Comparing the
    // root window instead of the direct parent finds nested children as well, and the name is
    // searched as a substring because ImGui builds a child's full name from its parent's name and
    // an id. The first match wins; callers must handle null.
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (!window->Active || !window->ParentWindow) continue;
        if (std::string_view(window->RootWindow->Name) != parent) continue;
        if (std::string_view(window->Name).find(name) != std::string_view::npos) return window;
    }
    return nullptr;
}

// A scene with one object whose opacity track has two keys: the curve editor's track.
Project curveProject()
{
    Project project;
    project.settings.fps = 30;
    // The ids tie the project together: "a" links the scene to its sequence entry, "pot" links the
    // object to its track.
    Scene scene = test::makeScene("a", 10.0f);
    scene.objects.push_back(test::makeObject("pot", "Pot"));
    TimelineTrack track;
    track.id = "pot-opacity";
    track.objectId = "pot";
    track.property = AnimatedProperty::Opacity;
    // The first key keeps its default time and value; only the second is filled in. Tests select
    // that one by track id and tick, so 6000 must match their selectKeyframe calls.
    track.keyframes.resize(2);
    track.keyframes[1].timeTick = 6000;
    track.keyframes[1].value[0] = 1.0f;
    scene.tracks.push_back(track);
    project.scenes.push_back(scene);
    project.sequence.push_back(test::makeEntry("a", 0));
    return project;
}

TEST(EditorFrame, LayoutKeepsTheViewportHighAndTheTimelineScrollsToTheCurvePlot)
{
    for (const ImVec2 display : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << display.x << " x " << display.y);
        FrameFixture frame(curveProject(), ApplicationMode::Editor, display);
        frame.runtime->selectScene(0);
        // Both the track and its key are selected before the first frame, so the settled layout
        // already includes the curve plot and the selected key's toolbar controls.
        frame.runtime->selection.selectedTrackId = "pot-opacity";
        frame.runtime->selectKeyframe("pot-opacity", 6000, false, false);
        frame.frames(4);
        ASSERT_TRUE(frame.runtime->hasCurveSelection());

        // The left column keeps its ratio, the right one is widened where needed for the Inspector's
        // rows; the strip under the Viewport is raised above its ratio's part to hold the transport and
        // the dopesheet, no further.
        const float menu = ImGui::GetFrameHeight();
        // The area the dock regions divide: the display less one frame height for the menu bar.
        const DockRect work{0, menu, display.x, display.y - menu};
        DockMinimums widths;
        widths.rightColumnWidth = std::ceil(inspectorMinimumWidth()) + kDockGap;
        widths.centreWidth = std::floor(display.x * kDockCentreMinimumWidthShare);
        // Only the two width minimums are set by hand, so this gives the layout before the
        // Timeline's needs raise the bottom strip. Windows that must stay put are compared with it
        // exactly, the Timeline only by its bottom edge.
        const DockRegions ratiosOnly = computeDockRegions(work, kDefaultDockRatios, widths);
        EXPECT_GE(ratiosOnly.regions[static_cast<std::size_t>(DockRegion::RightTop)].width, widths.rightColumnWidth);
        const auto placed = [&](DockRegion which) {
            return dockWindowRect(ratiosOnly.regions[static_cast<std::size_t>(which)]);
        };
        EXPECT_EQ(windowRect("Scene Browser"), placed(DockRegion::LeftTop));
        EXPECT_EQ(windowRect("Inspector"), placed(DockRegion::RightTop));
        const DockRect assets = windowRect("Asset Library"); // in front of the Preset Browser's tab
        const DockRect leftBottom = placed(DockRegion::LeftBottom);
        EXPECT_EQ(assets.y + assets.height, leftBottom.y + leftBottom.height);
        EXPECT_TRUE(ImGui::FindWindowByName("Preset Browser")->Hidden);
        const ImGuiWindow* timeline = ImGui::FindWindowByName("Timeline");
        const DockRect strip = placed(DockRegion::Bottom);
        // A smaller y is higher on the screen: the top edge must have moved up while the bottom
        // edge stays, so the extra height comes from the Viewport above.
        EXPECT_LT(timeline->Pos.y, strip.y);
        EXPECT_EQ(timeline->Pos.y + timeline->Size.y, strip.y + strip.height);
        const DockRect viewport = windowRect("Viewport");
        EXPECT_EQ(viewport.y, placed(DockRegion::Centre).y);
        // The Viewport gives up height to the strip but not below its share of the work area; the
        // gap is subtracted because the window is smaller than its region.
        EXPECT_GE(viewport.height, std::floor(work.height * kDockCentreMinimumShare) - kDockGap);
        // The Viewport hands its fitted image to the renderer: the 1920 x 1080 project in the centre.
        const ViewportRect& image = frame.runtime->viewportRect;
        EXPECT_TRUE(image.valid);
        EXPECT_NEAR(image.width / image.height, 1920.0f / 1080.0f, 1e-3f);

        // The ruler, the clip row and four property rows lie inside the dopesheet (three at 1280 x 720,
        // where the Viewport's share leaves the strip lower than the Timeline's minimum and the wider
        // Inspector puts the selected key's interpolation on a second toolbar line); the whole curve
        // plot lies below it.
        const ImGuiWindow* dopesheet = childWindow("Timeline", "timeline_dopesheet");
        const ImGuiWindow* plot = childWindow("Timeline", "timeline_curve_editor");
        ASSERT_NE(dopesheet, nullptr);
        ASSERT_NE(plot, nullptr);
        const float line = ImGui::GetTextLineHeight();
        // Worked out here from the text height, so a change to the dopesheet's row sizes has to be
        // repeated. With a 13 pixel line the lower limits apply: header 30, row 28.
        const float header = std::max(line + 10.0f, 30.0f);
        const float row = std::max(line + 8.0f, 28.0f);
        // The clip row plus four property rows, or plus three on the small display. With header 30
        // and rows of 28 that needs 30 + 5 * 28 = 170 pixels, or 142 for four rows.
        const float rows = display.y >= 1080.0f ? 5.0f : 4.0f;
        // CursorStartPos is where the content begins, with padding and scrolling already applied,
        // so the sum is a screen position that can be held against the visible clip edge.
        const float lastRowBottom = dopesheet->DC.CursorStartPos.y + header + rows * row;
        EXPECT_LE(lastRowBottom, dopesheet->InnerClipRect.Max.y);
        EXPECT_GE(plot->Pos.y, dopesheet->Pos.y + dopesheet->Size.y);
        // The Timeline's body scrolls to it; the window itself never scrolls, so the transport bar and
        // the scrubber above the body stay in place.
        const ImGuiWindow* body = childWindow("Timeline", "timeline_body");
        ASSERT_NE(body, nullptr);
        // The body's visible bottom plus its full scroll range is the lowest point scrolling can
        // reveal, measured from an unscrolled body. One pixel is allowed for rounding.
        EXPECT_LE(plot->Pos.y + plot->Size.y, body->InnerRect.Max.y + body->ScrollMax.y + 1.0f);
        EXPECT_EQ(timeline->ScrollMax.y, 0.0f);
        EXPECT_GE(plot->Size.y, curvePlotMinimumHeight());
        // The transport bar, scrubber and toolbar sit between the title bar and the dopesheet.
        EXPECT_GE(dopesheet->Pos.y, timeline->Pos.y + timeline->TitleBarHeight() + 3.0f * ImGui::GetFrameHeight());
    }
}

TEST(EditorFrame, SelectingAKeyMovesNothingInTheTimeline)
{
    for (const ImVec2 display : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << display.x << " x " << display.y);
        FrameFixture frame(curveProject(), ApplicationMode::Editor, display);
        frame.runtime->selectScene(0);
        // The track is selected from the start so that the curve plot already exists; the key
        // selection is then the only change between the two measurements.
        frame.runtime->selection.selectedTrackId = "pot-opacity";
        frame.frames(4);
        // Packs two heights into one ImVec2: x holds the dopesheet's top, y the plot's. EXPECT is
        // used because gtest's ASSERT cannot return from a function that yields a value.
        const auto tops = [] {
            const ImGuiWindow* dopesheet = childWindow("Timeline", "timeline_dopesheet");
            const ImGuiWindow* plot = childWindow("Timeline", "timeline_curve_editor");
            EXPECT_NE(dopesheet, nullptr);
            EXPECT_NE(plot, nullptr);
            return dopesheet && plot ? ImVec2(dopesheet->Pos.y, plot->Pos.y) : ImVec2();
        };
        const ImVec2 before = tops();
        frame.runtime->selectKeyframe("pot-opacity", 6000, false, false);
        frame.frames(2);
        // Without a key really selected, the equal positions below would prove nothing.
        ASSERT_FALSE(frame.runtime->selection.selectedKeyframes.empty());
        const ImVec2 after = tops();
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
    }
}

TEST(EditorFrame, FocusModeAndEditorSettingsLeaveWindowsOut)
{
    FrameFixture frame;
    frame.frames(2);
    for (const char* name :
         {"Scene Browser", "Asset Library", "Viewport", "Timeline", "Project Settings", "Inspector", "Log", "Hints"})
        EXPECT_TRUE(submittedLastFrame(name)) << name;
    // The overlay belongs to the modal dialogs, so its absence here gives the later check its
    // meaning.
    EXPECT_FALSE(submittedLastFrame("##kavro_engine_modal_overlay"));

    frame.runtime->ui.focusMode = true;
    frame.frames(1);
    for (const char* name : {"Asset Library", "Project Settings", "Log", "Hints"})
        EXPECT_FALSE(submittedLastFrame(name)) << name;
    EXPECT_TRUE(submittedLastFrame("Inspector"));

    frame.runtime->ui.focusMode = false;
    frame.runtime->ui.editorSettingsRequested = true;
    frame.frames(1);
    EXPECT_FALSE(submittedLastFrame("Viewport"));
    EXPECT_TRUE(submittedLastFrame("##kavro_engine_modal_overlay"));

    // The dialog is still requested at this point, so it takes precedence and the fullscreen
    // Viewport has to wait until the dialog closes.
    frame.runtime->ui.viewportOnly = true;
    frame.frames(1);
    EXPECT_FALSE(submittedLastFrame("##ViewportFullscreen"));
    // Closed the way the dialog's own exits close it: requested and shown together.
    frame.runtime->ui.editorSettingsRequested = false;
    frame.runtime->ui.editorSettingsShown = false;
    frame.frames(1);
    EXPECT_TRUE(submittedLastFrame("##ViewportFullscreen"));
    EXPECT_FALSE(submittedLastFrame("Inspector"));
}

// Each dialog passes through several states, and the check must report a modal in every one of
// them, including the steps between the request and the dialog appearing. The flags are set
// directly and no frame is drawn.
TEST(EditorFrame, ModalCheckSeesEveryDialogState)
{
    RuntimeFixture fixture;
    EditorApp::Runtime& rt = *fixture;
    EXPECT_FALSE(rt.isModalDialogOpen());
    // Each entry raises exactly one state, so a state the check overlooks fails under its own
    // index. The keyframe deletion counts as pending as soon as a callable is stored, even one
    // that does nothing.
    const std::function<void()> raisers[] = {
        [&] { rt.ui.editorSettingsRequested = true; }, [&] { rt.ui.editorSettingsOpenPending = true; },
        [&] { rt.ui.editorSettingsShown = true; },     [&] { rt.ui.closeRequested = true; },
        [&] { rt.ui.closeDialogOpenPending = true; },  [&] { rt.ui.closeDialogShown = true; },
        [&] { rt.deleteSceneRequested = true; },       [&] { rt.deleteSceneOpenPending = true; },
        [&] { rt.deleteSceneShown = true; },           [&] { rt.pendingProceduralDeleteId = "asset-1"; },
        [&] { rt.pendingDeleteKeyframes = [] {}; },
    };
    for (std::size_t i = 0; i < std::size(raisers); ++i) {
        raisers[i]();
        EXPECT_TRUE(rt.isModalDialogOpen()) << i;
        // Clears every state a raiser can set, so the next round starts from nothing. A new raiser
        // for a state outside `ui` needs its own reset here.
        rt.ui = EditorUiState{};
        rt.deleteSceneRequested = rt.deleteSceneOpenPending = rt.deleteSceneShown = false;
        rt.pendingProceduralDeleteId.clear();
        rt.pendingDeleteKeyframes = nullptr;
        EXPECT_FALSE(rt.isModalDialogOpen()) << i;
    }
}

TEST(EditorFrame, HintsComeToFrontWithAHintAndLogWhenItIsGone)
{
    FrameFixture frame;
    frame.frames(3);
    // ImGui orders its windows from back to front, so the larger index is the window in front.
    const auto displayIndex = [](const char* name) {
        return ImGui::FindWindowDisplayIndex(ImGui::FindWindowByName(name));
    };
    EXPECT_GT(displayIndex("Log"), displayIndex("Hints"));
    EXPECT_FALSE(frame.runtime->ui.hintsLogFocusOnHints);

    // Over the Viewport's image the hint shows.
    const ViewportRect image = frame.runtime->viewportRect;
    frame.gui.mouseMove(ImVec2(image.x + image.width / 2, image.y + image.height / 2));
    frame.frames(2);
    EXPECT_EQ(frame.runtime->ui.hintText,
              "Mouse wheel: zoom around cursor. Right mouse: pan. Reset view: restore 100%.");
    EXPECT_TRUE(frame.runtime->ui.hintsLogFocusOnHints);
    EXPECT_GT(displayIndex("Hints"), displayIndex("Log"));

    // A point at the left edge, outside the Viewport's image, so the hint text must empty and Log
    // return to the front.
    frame.gui.mouseMove(ImVec2(5, 500));
    frame.frames(2);
    EXPECT_TRUE(frame.runtime->ui.hintText.empty());
    EXPECT_GT(displayIndex("Log"), displayIndex("Hints"));
}

TEST(EditorFrame, LoadingTheLayoutFileDecidesFromItsTextWhetherTheSavedLayoutIsUsed)
{
    struct Case {
        const char* text; // nullptr: no file
        bool used;
    };
    // The saved layout is used only for the text that has sections for both Project Settings and
    // Hints; Hints alone is not enough, and neither is a missing file.
    const Case cases[] = {
        {"[Window][Project Settings]\nPos=1,1\n[Window][Hints]\nPos=2,2\n", true},
        {"[Window][Hints]\nPos=2,2\n", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so the one without a file cannot find the text written
        // before it.
        test::TempDir folder;
        const std::string iniPath = (folder / "editor.layout.ini").string();
        if (c.text) {
            std::ofstream out(iniPath);
            out << c.text;
        }
        FrameFixture frame;
        // Starts from the opposite of the expected value, so a load that leaves the flag untouched
        // fails.
        frame.runtime->ui.useSavedLayout = !c.used;
        frame.runtime->ui.gui.layoutIniPath = iniPath;
        frame.runtime->loadLayoutFile();
        EXPECT_EQ(frame.runtime->ui.useSavedLayout, c.used) << (c.text ? c.text : "no file");
    }
}

TEST(EditorFrame, LayoutFileKeepsTheLayoutAndALayoutWithoutThePanelsIsRebuilt)
{
    test::TempDir folder;
    const std::string iniPath = (folder / "editor.layout.ini").string();
    {
        // The enclosing block closes the stream, so the text is on disk before the layout is
        // loaded.
        std::ofstream out(iniPath);
        out << "[Window][Hints]\nPos=0,0\nSize=10,10\n\n[KavroDock][Layout]\nRatios=0.3,0.25,0.2,0.5,0.4,0.1\n"
               "Detached=Inspector\n";
    }
    for (const bool savedLayout : {true, false}) {
        FrameFixture frame;
        frame.runtime->ui.gui.layoutIniPath = iniPath;
        frame.runtime->loadLayoutFile();
        // Set after loading because loadLayoutFile decides this flag itself. This way the same
        // file is run through both outcomes.
        frame.runtime->ui.useSavedLayout = savedLayout;
        frame.frames(3);
        const DockLayoutState& state = frame.runtime->dockLayout;
        // Keeping the layout retains the file's 0.3 and the detached Inspector; rebuilding returns
        // the first ratio to 0.21 and docks the Inspector again.
        EXPECT_NEAR(state.ratios[0], savedLayout ? 0.3f : 0.21f, 1e-4f) << savedLayout;
        EXPECT_EQ(isDockWindowDetached(state, "Inspector"), savedLayout);

        // What the GUI writes back holds the two panels the start-up check looks for and the layout.
        const std::string saved = ImGui::SaveIniSettingsToMemory();
        EXPECT_NE(saved.find("[Window][Project Settings]"), std::string::npos);
        EXPECT_NE(saved.find("[Window][Hints]"), std::string::npos);
        EXPECT_NE(saved.find("[KavroDock][Layout]\nRatios="), std::string::npos);
    }
}

TEST(EditorFrame, PlaybackDrawsOnlyTheViewportWithoutToolbar)
{
    FrameFixture frame({}, ApplicationMode::Playback);
    frame.frames(3);
    EXPECT_TRUE(submittedLastFrame("##PlaybackViewport"));
    EXPECT_FALSE(submittedLastFrame("Viewport"));
    EXPECT_FALSE(submittedLastFrame("KavroEngine DockSpace"));
    EXPECT_TRUE(frame.runtime->viewportRect.valid);

    // Wheel zoom and right-button pan work as in the editor.
    const ViewportRect image = frame.runtime->viewportRect;
    // The pointer gets a frame of its own before the wheel turns, so the image is already hovered
    // when the scroll arrives.
    frame.gui.mouseMove(ImVec2(image.x + image.width / 2, image.y + image.height / 2));
    frame.frames(1);
    frame.gui.wheel(1.0f);
    frame.frames(2);
    // One wheel step takes the zoom to 1.15.
    EXPECT_FLOAT_EQ(frame.runtime->ui.viewportZoom, 1.15f);
    EXPECT_EQ(frame.runtime->ui.gizmoTool, 0);
}

} // namespace
} // namespace kavro_engine
