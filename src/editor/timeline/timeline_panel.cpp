// The Timeline window and its transport bar, and the runtime's side of them: the context it builds,
// its hosts and whether a curve is selected.

#include "editor/timeline/timeline_panel.hpp"

#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/timeline_math.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/timeline/timeline_mapping.hpp"
#include "window/gui_fonts.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace kavro_engine {

namespace {

// Draws the Timeline window as a fixed transport bar above a scrolling body with the dopesheet,
// the soundtrack and the curve editor. The drawing functions reach the editor only through a
// TimelinePanelContext, which withTimelinePanelContext fills with pointers and callbacks into the
// runtime for the length of one call. Buttons and scrubber change the shared TimelineState, and
// the scrubber then asks for a new evaluation at the tick it set. The height functions measure
// with the current ImGui font and style, so they need a live ImGui context.
constexpr const char* kTimelineHint =
    "Mouse wheel: zoom. Middle mouse: pan. Shift: bypass snap. Double-click: add key. Delete: remove. Curve/audio "
    "areas use the same navigation.";
constexpr float kScrubberGrab[4] = {0.95f, 0.58f, 0.16f, 1.0f};
constexpr float kScrubberGrabActive[4] = {1.0f, 0.78f, 0.25f, 1.0f};
constexpr float kAudioStripReserve = 160.0f;
constexpr int kDopesheetMinimumRows = 4; // property rows the dopesheet always shows
constexpr float kCurvePlotHeight = 250.0f;
constexpr float kStatusGapInFontSizes = 0.75f;

// The "##" in the ids keeps ImGui from showing them as text. They still identify the buttons, so
// each must be unique within the window.
struct ToolbarButton {
    const char* id;
    TimelineToolbarAction action;
};

constexpr ToolbarButton kPreviousFrame{"##timeline_previous", TimelineToolbarAction::PreviousFrame};
constexpr ToolbarButton kNextFrame{"##timeline_next", TimelineToolbarAction::NextFrame};
constexpr ToolbarButton kFirstFrame{"##timeline_first", TimelineToolbarAction::FirstFrame};
constexpr ToolbarButton kPreviousScene{"##timeline_scene_previous", TimelineToolbarAction::PreviousScene};
constexpr ToolbarButton kNextScene{"##timeline_scene_next", TimelineToolbarAction::NextScene};

// Puts the button on the line of the item before it, so something must already have been drawn
// there. The play button starts the line and therefore calls toolbarButton directly.
bool pressed(TimelinePanelContext& ctx, const ToolbarButton& button)
{
    ImGui::SameLine();
    return ctx.toolbarButton(button.id, button.action);
}

void drawStatusLine(const TimelinePanelContext& ctx, const Project& project)
{
    const std::string status =
        transportStatusText(ctx.timeline->globalTick, ctx.timeline->sceneTime, project.settings.fps);
    // Without a monospaced font the text is drawn in the current one. Push and pop hang on the
    // same test, which keeps ImGui's font stack balanced.
    ImFont* mono = monoFont();
    if (mono) ImGui::PushFont(mono);
    ImGui::TextUnformatted(status.c_str());
    if (mono) ImGui::PopFont();
}

void drawScrubber(TimelinePanelContext& ctx, const Project& project)
{
    const float endSeconds = static_cast<float>(ticksToSeconds(sequenceEndTick(project)));
    // A project with no length has no range to scrub, so no slider is drawn. Returning before the
    // colours are pushed also leaves nothing to pop.
    if (!(endSeconds > 0.0f)) return;
    TimelineState& timeline = *ctx.timeline;
    const auto& grab = kScrubberGrab;
    const auto& grabActive = kScrubberGrabActive;
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, ImVec4(grab[0], grab[1], grab[2], grab[3]));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive,
                          ImVec4(grabActive[0], grabActive[1], grabActive[2], grabActive[3]));
    // A tiny negative width is ImGui's way to stretch an item to the right edge of the content
    // region.
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Read from the global tick on each frame, so the grab follows playback as well as dragging.
    float value = static_cast<float>(ticksToSeconds(timeline.globalTick));
    if (NumberInput::sliderFloat("##project_timeline", value, 0.0f, endSeconds, "")) {
        // Dragging the scrubber stops playback, so that the position stays where the user puts it.
        timeline.playing = false;
        // Snapped as the dopesheet's scrubbing is, so that a key set here lands on a frame.
        const bool snap = timeline.snap && !ImGui::GetIO().KeyShift;
        timeline.globalTick = std::max<int64_t>(
            snapTickToFrame(secondsToTicks(static_cast<double>(value)), projectFrameTicks(project.settings.fps), snap),
            0);
        // Must come after globalTick is set, as the callback takes no tick of its own.
        ctx.evaluateAtGlobalTick();
    }
    ImGui::PopStyleColor(2);
}

} // namespace

// The sum has five rows of equal height, one for the clip and four for properties. Header and row
// heights grow with the font but never fall below their fixed minimums.
float dopesheetMinimumHeight()
{
    const float line = ImGui::GetTextLineHeight();
    const float header = std::max(line + kDopesheetHeaderPadding, kDopesheetMinimumHeaderHeight);
    const float row = std::max(line + kDopesheetRowPadding, kDopesheetMinimumRowHeight);
    // The child's padding above and below, the ruler, the clip row and the property rows.
    return 2.0f * ImGui::GetStyle().WindowPadding.y + header + row * static_cast<float>(1 + kDopesheetMinimumRows);
}

// For a font size of 13, separator padding 3, border 3 and item spacing 4, the title takes 19 and
// the whole header 19 + 4 + 13 + 4 = 40 pixels.
float curveEditorHeaderHeight()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float title =
        std::max(ImGui::GetFontSize() + 2.0f * style.SeparatorTextPadding.y, style.SeparatorTextBorderSize);
    // The title, then one line of small buttons and texts.
    return title + style.ItemSpacing.y + ImGui::GetFontSize() + style.ItemSpacing.y;
}

float curvePlotMinimumHeight()
{
    return kCurveSurfaceMinimumHeight + 2.0f * ImGui::GetStyle().WindowPadding.y;
}

float timelineMinimumHeight()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frameLine = ImGui::GetFrameHeight() + style.ItemSpacing.y;
    const float separator = 1.0f + style.ItemSpacing.y;
    // The first frame height stands for the title bar. With font 13, frame padding 3, window
    // padding 8, border 1 and spacing 4, this is 37 and the lines and separators below add 69 +
    // 10, so the window needs 116 pixels plus the dopesheet.
    const float chrome = ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y + 2.0f * style.WindowBorderSize;
    // Title bar and paddings; transport line, separator, scrubber; dopesheet toolbar and separator;
    // the dopesheet. The curve editor and the soundtrack strip below it scroll into view.
    return chrome + 3.0f * frameLine + 2.0f * separator + dopesheetMinimumHeight();
}

float dopesheetHeight(float available, bool curveSelected, bool soundtrackStrip)
{
    float reserve = 0.0f;
    // A selected curve takes precedence over the soundtrack strip, matching drawTimelinePanel,
    // which leaves the strip out while a curve is selected.
    if (curveSelected)
        reserve = ImGui::GetStyle().ItemSpacing.y + curveEditorHeaderHeight() + kCurvePlotHeight;
    else if (soundtrackStrip)
        reserve = kAudioStripReserve;
    // From 600 pixels the strip leaves 440. When too little is left, the minimum wins and the
    // content grows past the body, which then scrolls.
    return std::max(available - reserve, dopesheetMinimumHeight());
}

float curvePlotHeight(float available)
{
    // The minimum is applied last, so it wins even if large window padding lifts it above
    // kCurvePlotHeight. std::clamp would not allow its bounds to cross like that.
    return std::max(std::min(available, kCurvePlotHeight), curvePlotMinimumHeight());
}

IconKind timelineToolbarIcon(TimelineToolbarAction action, bool playing)
{
    switch (action) {
    // The icon shows what a press will do, not the present state.
    case TimelineToolbarAction::PlayPause: return playing ? IconKind::Pause : IconKind::Play;
    case TimelineToolbarAction::PreviousFrame: return IconKind::Previous;
    case TimelineToolbarAction::NextFrame: return IconKind::Next;
    case TimelineToolbarAction::FirstFrame: return IconKind::First;
    case TimelineToolbarAction::PreviousScene: return IconKind::PreviousScene;
    case TimelineToolbarAction::NextScene: return IconKind::NextScene;
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new action is left out.
    return IconKind::Play;
}

void drawTimelineTransportBar(TimelinePanelContext& ctx)
{
    TimelineState& timeline = *ctx.timeline;
    const Project& project = *ctx.project;
    // Drawn before the disabled group opens, so playback can be toggled without a selected scene.
    if (ctx.toolbarButton("##timeline_play", TimelineToolbarAction::PlayPause)) timeline.playing = !timeline.playing;

    const bool hasScene = ctx.hasSceneSelection();
    ImGui::BeginDisabled(!hasScene);
    {
        // Closes the BeginDisabled above when the block ends. Each guard here must directly follow
        // its own BeginDisabled, or ImGui's disabled stack goes out of balance.
        ScopedDisabled sceneGroup;
        if (pressed(ctx, kPreviousFrame)) ctx.stepFrames(-1);
        if (pressed(ctx, kNextFrame)) ctx.stepFrames(1);
        if (pressed(ctx, kFirstFrame)) ctx.seekToStart();
        {
            ImGui::BeginDisabled(!hasScene);
            ScopedDisabled previousGroup;
            if (pressed(ctx, kPreviousScene)) ctx.jumpScene(-1);
        }
        {
            const int selected = ctx.selection->selectedScene;
            // With three scenes, index 2 is the last, as 2 + 1 >= 3. An index of -1 wraps round to
            // 0 in this sum and would not count as last, which is why the condition below tests
            // for negative values separately.
            const bool last = static_cast<std::size_t>(selected) + 1 >= project.scenes.size();
            ImGui::BeginDisabled(!hasScene || selected < 0 || last);
            ScopedDisabled nextGroup;
            if (pressed(ctx, kNextScene)) ctx.jumpScene(1);
        }
    }
    // A gap wider than the item spacing, so that the status reads apart from the last button.
    ImGui::SameLine(0.0f, ImGui::GetFontSize() * kStatusGapInFontSizes);
    drawStatusLine(ctx, project);
    ImGui::Separator();
    drawScrubber(ctx, project);
}

void drawTimelinePanel(TimelinePanelContext& ctx)
{
    // ImGui wants End called even when Begin returns false, so the guard is built before the
    // visibility test and covers the early return as well.
    ScopedWindow window(
        ImGui::Begin(kTimelineWindow, nullptr, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse));
    if (!window.visible) return;
    // Taken before the body child begins, while the Timeline is still the current window; inside
    // the child these calls would return the child's rectangle.
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    drawTimelineTransportBar(ctx);
    {
        // The transport bar and scrubber stay in place; below them a low strip scrolls down to the
        // curve plot or the soundtrack, by the scrollbar only, as the wheel zooms the views inside.
        ScopedChild body(ImGui::BeginChild(kTimelineBodyChild, ImVec2(0.0f, 0.0f), ImGuiChildFlags_None,
                                           ImGuiWindowFlags_NoScrollWithMouse));
        if (body.visible) {
            ctx.drawDopesheet();
            // The soundtrack gives way to a selected curve, while drawCurveEditor is called in
            // both cases.
            if (!ctx.hasCurveSelection()) ctx.drawAudioVisualizer();
            ctx.drawCurveEditor();
        }
    }
    // Tests the whole window rectangle, so the hint also appears while the mouse is over the body
    // child. It runs after the child has closed, so the clipping is that of the Timeline window.
    if (ImGui::IsMouseHoveringRect(min, max, true)) ctx.ui->hintText = kTimelineHint;
}

// The context and its lambdas hold plain pointers to this runtime and the context dies on return,
// so body must not keep a reference to it.
void EditorApp::Runtime::withTimelinePanelContext(const std::function<void(TimelinePanelContext&)>& body)
{
    EditorApp::Runtime* rt = this;
    TimelinePanelContext ctx;
    ctx.project = &document.project;
    ctx.selection = &selection;
    ctx.timeline = &timeline;
    ctx.ui = &ui;
    // Reads the playing flag when the button is drawn, not when the context is built, so the icon
    // matches the state at that moment.
    ctx.toolbarButton = [rt](const char* id, TimelineToolbarAction action) {
        return drawIconButton(id, timelineToolbarIcon(action, rt->timeline.playing));
    };
    ctx.hasSceneSelection = [rt] { return rt->hasValidSceneSelection(); };
    ctx.stepFrames = [rt](int frames) { rt->stepFrames(frames); };
    ctx.seekToStart = [rt] { rt->seekToProjectStart(); };
    ctx.jumpScene = [rt](int direction) { rt->jumpToAdjacentScene(direction, true); };
    ctx.evaluateAtGlobalTick = [rt] { rt->evaluateAtGlobalTick(); };
    ctx.hasCurveSelection = [rt] { return rt->hasCurveSelection(); };
    ctx.drawDopesheet = [rt] { rt->drawDopesheet(); };
    ctx.drawAudioVisualizer = [rt] { rt->drawAudioVisualizer(); };
    ctx.drawCurveEditor = [rt] { rt->drawCurveEditor(); };
    body(ctx);
}

void EditorApp::Runtime::drawTimeline()
{
    withTimelinePanelContext(drawTimelinePanel);
}

void EditorApp::Runtime::drawTimelineTransport()
{
    withTimelinePanelContext(drawTimelineTransportBar);
}

bool EditorApp::Runtime::hasCurveSelection() const
{
    if (!hasValidSceneSelection()) return false;
    // The index is safe to cast and use only because hasValidSceneSelection was checked first.
    const Scene& scene = document.project.scenes[static_cast<std::size_t>(selection.selectedScene)];
    // A selected content track id settles the answer alone. If it matches no track, or one without
    // keyframes, the result is false even when selectedTrackId names a track with keys.
    if (!selection.selectedContentTrackId.empty()) {
        for (const SceneContentTrack& track : scene.content.tracks) {
            if (track.id == selection.selectedContentTrackId) return !track.keyframes.empty();
        }
        return false;
    }
    if (selection.selectedTrackId.empty()) return false;
    for (const TimelineTrack& track : scene.tracks) {
        if (track.id == selection.selectedTrackId && !track.keyframes.empty()) return true;
    }
    return false;
}

} // namespace kavro_engine
