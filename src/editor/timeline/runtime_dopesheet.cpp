// EditorApp::Runtime::drawDopesheet: the Timeline's main body. One row per animatable property of the
// selected scene under a ruler and the row of sequence clips; keys are drawn where the scene's clip
// shows them on the project timeline. The row list and every hover result are rebuilt each frame;
// only the gestures' state in TimelineState lives on.

#include "editor/core/runtime.hpp"

#include "document/ids.hpp"
#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/property_labels.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/timeline/curve_math.hpp"
#include "editor/timeline/style_color.hpp"
#include "editor/timeline/timeline_mapping.hpp"
#include "editor/timeline/timeline_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kavro_engine {

namespace {

constexpr const char* kDopesheetNoScene = "Select or create a scene to show tracks.";
constexpr float kDopesheetBottomMargin = 8.0f;
constexpr float kKeyGlyphRadius = 4.5f;
constexpr float kKeyGlyphActiveRadius = 6.0f;
constexpr float kKeyHitBox = 7.0f;    // strict, both axes
constexpr float kClipEdgeGrab = 7.0f; // inclusive
constexpr float kClipBoxInset = 3.0f; // top and bottom; also the corner rounding
constexpr float kLayerBarInset = 5.0f;
constexpr float kLayerBarRounding = 3.0f;
constexpr double kDopesheetMinimumClipSpeed = 0.01;
// A layer with zero duration still gets this span, so its bar keeps a positive width and its right
// edge stays to the right of its left edge.
constexpr double kMinimumLayerSpanSeconds = 0.001;
constexpr float kFitAllMinimumWidth = 160.0f;
constexpr float kClipSpeedSliderWidth = 100.0f;
constexpr float kClipSpeedMinimum = 0.1f;
constexpr float kClipSpeedMaximum = 4.0f;
constexpr float kSceneColorSwatchSize = 19.0f;
constexpr const char* kSceneColorPopup = "timeline_scene_color_context";
constexpr const char* kTimelineKeyframeAdded = "Timeline keyframe added";
constexpr const char* kTimelineKeyframesMoved = "Timeline keyframes moved";
constexpr const char* kSequenceClipResized = "Sequence clip resized";
constexpr const char* kSequenceClipMoved = "Sequence clip moved";
constexpr const char* kSceneTimelineColorChanged = "Scene timeline color changed";
constexpr const char* kSceneTimelineColorReset = "Scene timeline color reset";
constexpr const char* kSequenceClipSpeedChanged = "Sequence clip speed changed";
constexpr const char* kClipSpeedLabel = "Speed";
constexpr const char* kInterpolationLabel = "Interpolation";
// Each preset holds its colour twice: the text that is stored in the scene and the floats that
// paint the swatch. The two must be kept in step by hand: #5269a6 has a red byte of 0x52, which is
// 82, and 82 / 255 gives the 0.322 beside it.
constexpr SceneColorPreset kSceneColorPresets[] = {
    {"Blue", "#5269a6", {0.322f, 0.412f, 0.651f, 1.0f}},  {"Teal", "#397d86", {0.224f, 0.490f, 0.525f, 1.0f}},
    {"Green", "#4f855f", {0.310f, 0.522f, 0.373f, 1.0f}}, {"Orange", "#9a6a45", {0.604f, 0.416f, 0.271f, 1.0f}},
    {"Red", "#97545d", {0.592f, 0.329f, 0.365f, 1.0f}},   {"Purple", "#805b8f", {0.502f, 0.357f, 0.561f, 1.0f}},
    {"Gold", "#a9853d", {0.663f, 0.522f, 0.239f, 1.0f}},
};

using Runtime = EditorApp::Runtime;

// What the mouse rests on this frame.
struct DopesheetHover {
    bool surface = false;  // the surface button is hovered
    bool timeArea = false; // ... with the mouse between timeLeft and timeRight
    // Index into project.sequence with disabled entries counted, or -1. drawClips sets it from the
    // mouse position alone, so a reader must also check surface or timeArea.
    int clip = -1;         // sequence entry
    bool nearLeft = false;
    bool nearRight = false;
    int layerHeader = -1;
    // Points into DopesheetFrame::rows, so the row list must not change while this is in use. It
    // is set for rows without a track too, because a double-click there creates the first key.
    const DopesheetRow* row = nullptr; // property row
    bool key = false;
    // When key is true, one of the two track pointers is set and the other is null; the click code
    // uses keyContentTrack to tell the two kinds of key apart.
    TimelineTrack* keyTrack = nullptr;
    SceneContentTrack* keyContentTrack = nullptr;
    // For a key of a TimelineTrack, a value of 0 or more means the click selects that object;
    // otherwise keyLayer is selected.
    int keyObject = -1;
    int keyLayer = -1;
    // The same key on two time scales: keyTick is the time stored in the scene's track, and
    // keyProjectTick is where the clip shows it on the project timeline.
    int64_t keyTick = 0;
    int64_t keyProjectTick = 0;
};

// One frame of the dopesheet: the scene, its clip, the rows, the layout and the hover results.
struct DopesheetFrame {
    Scene* scene = nullptr;
    // Converts between scene time and project time. It is read twice per frame, before the toolbar
    // and again after it, because the toolbar can change the clip's speed.
    SceneClip clip;
    double seconds = 0.0; // timelineSeconds
    std::vector<DopesheetRow> rows;
    float headerHeight = 0.0f;
    float rowHeight = 0.0f;
    float textOffset = 0.0f;
    // Top left of the whole surface in screen coordinates. It moves up as the child scrolls, so
    // rows are placed from it, while the ruler and the clips are placed from bandTop.
    ImVec2 origin;
    ImVec2 size;
    // The ruler and the clip row stay at the top of the child while the rows scroll under them:
    // the band from bandTop to bandBottom, in screen coordinates.
    float bandTop = 0.0f;
    float bandBottom = 0.0f;
    // A copy of scroll and zoom taken when the surface is laid out. Later changes to TimelineState
    // do not reach it by themselves, so a wheel zoom or a pan shows in the next frame.
    TimelineView view;
    ImVec2 mouse;
    ImDrawList* draw = nullptr;
    DopesheetHover hover;
};

// Row 0 starts below the ruler and the clip row. With a header of 24 and rows of 20 pixels, row 2
// starts 24 + 20 + 2 * 20 = 84 pixels below the origin.
float rowTop(const DopesheetFrame& f, std::size_t row)
{
    return f.origin.y + f.headerHeight + f.rowHeight + static_cast<float>(row) * f.rowHeight;
}

int64_t frameMouseTick(const DopesheetFrame& f, float mouseX)
{
    return mouseTick(f.view, mouseX, f.seconds);
}

// An object or layer index marks a row whose name is in property; a row with neither is scene
// content and is named by contentProperty. Both fields exist on each row, so the indices must be
// tested first.
const char* rowLabel(const DopesheetRow& row)
{
    if (row.objectIndex >= 0 || row.visualLayerIndex >= 0) return animatedPropertyLabel(row.property);
    return sceneContentPropertyLabel(row.contentProperty);
}

// A row may have neither kind of track, which counts as having no keys and greys its label.
bool rowHasKeys(const DopesheetRow& row)
{
    if (row.track) return !row.track->keyframes.empty();
    return row.contentTrack && !row.contentTrack->keyframes.empty();
}

// --- Toolbar ---

// The first sequence entry of the scene, enabled or not; null when the scene has none.
SequenceEntry* sceneEntry(Runtime& rt, const Scene& scene)
{
    std::vector<SequenceEntry>& sequence = rt.document.project.sequence;
    // The result points into the sequence vector, so it holds only until entries are added,
    // removed or reordered. The toolbar looks it up again each frame.
    const auto found = std::find_if(sequence.begin(), sequence.end(),
                                    [&](const SequenceEntry& entry) { return entry.sceneId == scene.id; });
    return found == sequence.end() ? nullptr : &*found;
}

// Must add up the same parts that drawClipSpeedControl places: label, one item spacing and slider.
// The toolbar layout reserves this width before the control is drawn.
float clipSpeedControlWidth()
{
    return ImGui::CalcTextSize(kClipSpeedLabel).x + ImGui::GetStyle().ItemSpacing.x + kClipSpeedSliderWidth;
}

// Wide enough for every choice and "mixed".
float interpolationComboBoxWidth()
{
    return comboWidthFor({"linear", "constant", "smooth", "cubic", "mixed"});
}

// Draws the speed slider and writes a change straight into the entry. Dragging the slider and
// double-clicking the label or slider share one path at the end, and differ in how the undo step
// is taken.
void drawClipSpeedControl(Runtime& rt, SequenceEntry& entry)
{
    // The ID is the entry's position, found by pointer difference, so entry must be a reference to
    // an element of this vector and not to a copy.
    ImGui::PushID(static_cast<int>(&entry - rt.document.project.sequence.data()));
    ScopedId id;
    ImGui::TextUnformatted(kClipSpeedLabel);
    const ImVec2 start = ImGui::GetItemRectMin();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kClipSpeedSliderWidth);
    // Works on a local copy, so a stored speed below 0.01 is raised for display without changing
    // the project. The entry is written only after the slider reports a change or a reset is asked
    // for.
    float speed = std::max(entry.speed, static_cast<float>(kDopesheetMinimumClipSpeed));
    // A typed speed is held to the slider's ends: the slider shows at least 0.01x, and a project's
    // speeds must stay positive to be saved.
    const bool changed = NumberInput::sliderFloat("##clip_speed", speed, kClipSpeedMinimum, kClipSpeedMaximum, "%.2fx",
                                                  ImGuiSliderFlags_AlwaysClamp);
    // One undo step per slider gesture, taken at its first change (a press on the grab itself
    // changes nothing in the frame it activates).
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The slider's own ID is the key of the flag that says whether this gesture has taken its undo
    // step. It must be read right after the slider, while that is still the last item.
    const ImGuiID pushedKey = ImGui::GetItemID();
    if (ImGui::IsItemActivated()) storage->SetBool(pushedKey, false);
    // The label and the slider answer a double-click only while no other window lies over them.
    const bool reset = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) &&
                       ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       ImGui::IsMouseHoveringRect(start, ImGui::GetItemRectMax());
    if (!changed && !reset) return;
    // The reset comes first, so it wins when the same click also made the slider jump: a slider
    // value of 2.30x is replaced by 1.0 before the entry is written.
    if (reset) {
        speed = 1.0f;
        rt.pushUndoSnapshot();
    } else if (!storage->GetBool(pushedKey, false)) {
        // The snapshot has to come before the write to entry.speed, or undo would restore the new
        // speed. Later changes of the same gesture find the flag set and skip it.
        rt.pushUndoSnapshot();
        storage->SetBool(pushedKey, true);
    }
    entry.speed = speed;
    rt.refreshEvaluation();
    rt.markProjectChanged(kSequenceClipSpeedChanged, false);
}

// The combo while keys are selected; else its slot stays empty, so that nothing moves.
void drawInterpolationCombo(Runtime& rt, float box)
{
    if (rt.selection.selectedKeyframes.empty()) {
        ImGui::Dummy(ImVec2(labelledItemWidth(box, kInterpolationLabel), ImGui::GetFrameHeight()));
        return;
    }
    const std::string current = rt.selectedKeyframesInterpolation();
    ImGui::SetNextItemWidth(box);
    if (!ImGui::BeginCombo(kInterpolationLabel, current.c_str())) return;
    for (const KeyframeInterpolation interpolation : kOfferedInterpolations) {
        const std::string name(keyframeInterpolationName(interpolation));
        // When the current text matches none of the offered names, as with "mixed", no choice is
        // marked and each one can be applied. Picking the choice already in force does nothing.
        const bool isCurrent = current == name;
        if (ImGui::Selectable(name.c_str(), isCurrent) && !isCurrent)
            rt.setSelectedKeyframesInterpolation(interpolation);
        if (isCurrent) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

// The cursor at x (from the toolbar's left edge `startX`) of `line`: beside the last item when it
// is on that line, else on the line the last item's end moved to.
void moveToToolbarSlot(int& currentLine, int line, float startX, float x)
{
    if (line == currentLine) ImGui::SameLine();
    currentLine = line;
    ImGui::SetCursorPosX(startX + x);
}

// Draws the buttons and checkboxes first, measures how far they reach, and lets
// layOutDopesheetToolbar decide on which line and at what x the speed control and the
// interpolation combo go.
void drawToolbar(Runtime& rt, const DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    const float startX = ImGui::GetCursorPosX();
    // Kept beside startX because item rectangles are in screen coordinates while SetCursorPosX
    // takes window coordinates; mixing the two would shift the layout by the window's position.
    const float startScreenX = ImGui::GetCursorScreenPos().x;
    // The width left for time beside the label column. It can be negative in a narrow panel, so
    // both uses below raise it to at least 160 pixels.
    const float areaWidth = ImGui::GetContentRegionAvail().x - kDopesheetLabelWidth;
    if (ImGui::SmallButton("Fit All")) {
        // The zoom at which the whole timeline fills the area: 800 pixels for 20 seconds give 40
        // pixels per second, before the zoom limits are applied. The floor on the seconds keeps
        // the divisor from getting too small.
        timeline.pixelsPerSecond =
            std::clamp(static_cast<float>(static_cast<double>(std::max(areaWidth, kFitAllMinimumWidth)) /
                                          std::max(f.seconds, kMinimumTimelineSceneSeconds)),
                       kTimelineMinimumZoom, kTimelineMaximumZoom);
        timeline.scrollTick = 0;
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(rt.selection.selectedKeyframes.empty());
    if (ImGui::SmallButton("Frame Selected")) {
        rt.frameSelectedKeyframes(std::max(areaWidth, kFitAllMinimumWidth), f.clip.startTick, f.clip.inTick,
                                  f.clip.speed);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Checkbox("Snap", &timeline.snap);
    ImGui::SameLine();
    if (ImGui::Checkbox("Sync", &timeline.sync)) {
        rt.saveEditorConfig();
        // The view jumps to the selection only at the moment Sync is switched on; switching it off
        // just saves the setting.
        if (timeline.sync && rt.hasValidSceneSelection()) {
            if (rt.selection.selectedObject < 0)
                rt.revealSceneInTimeline(rt.selection.selectedScene);
            else
                rt.revealObjectInTimeline(rt.selection.selectedObject);
        }
    }
    ImGui::SameLine();
    if (ImGui::Checkbox("Follow", &timeline.follow)) rt.saveEditorConfig();

    SequenceEntry* entry = sceneEntry(rt, *f.scene);
    const float box = interpolationComboBoxWidth();
    DopesheetToolbarWidths widths;
    widths.available = ImGui::GetContentRegionMax().x - startX;
    widths.spacing = ImGui::GetStyle().ItemSpacing.x;
    // The last item here is still the Follow checkbox, so its right edge gives the width of the
    // fixed controls. An item drawn before this line would change the measurement.
    widths.fixedRun = ImGui::GetItemRectMax().x - startScreenX;
    widths.interpolation = labelledItemWidth(box, kInterpolationLabel);
    widths.speed = entry ? clipSpeedControlWidth() : 0.0f;
    const DopesheetToolbarLayout layout = layOutDopesheetToolbar(widths);
    int line = 0;
    if (entry && layout.speedLine < layout.interpolationLine) {
        moveToToolbarSlot(line, layout.speedLine, startX, layout.speedX);
        drawClipSpeedControl(rt, *entry);
        entry = nullptr;
    }
    moveToToolbarSlot(line, layout.interpolationLine, startX, layout.interpolationX);
    drawInterpolationCombo(rt, box);
    if (entry) {
        moveToToolbarSlot(line, layout.speedLine, startX, layout.speedX);
        drawClipSpeedControl(rt, *entry);
    }
    ImGui::Separator();
}

// --- Ruler, clips and rows ---

// The fills of the label column and the time area from top to bottom.
void fillSurface(const DopesheetFrame& f, float top, float bottom)
{
    // The first fill covers the label column as well, and the second then paints that column over
    // it, so the order of the two matters.
    f.draw->AddRectFilled(ImVec2(f.origin.x, top), ImVec2(f.origin.x + f.size.x, bottom), styleColor(ImGuiCol_ChildBg));
    f.draw->AddRectFilled(ImVec2(f.origin.x, top), ImVec2(f.view.timeLeft, bottom), styleColor(ImGuiCol_WindowBg));
}

// A line at every whole second the child shows, from top to bottom, with the labels in the ruler
// when labelled.
void drawSecondLines(const DopesheetFrame& f, float top, float bottom, bool labelled)
{
    ImDrawList* draw = f.draw;
    draw->PushClipRect(ImVec2(f.view.timeLeft, top), ImVec2(f.view.timeRight, bottom), true);
    const float room = ImGui::CalcTextSize(kRulerLabelSample).x + kRulerLabelPadding;
    const int64_t step = rulerLabelStep(f.view.pixelsPerSecond, room);
    // Held to at least 1 because it divides the visible width when the last second is worked out.
    const double zoom = static_cast<double>(std::max(f.view.pixelsPerSecond, 1.0f));
    const double scroll = scrollSeconds(f.view);
    // Only the seconds the child window shows; the surface may be far wider.
    const float visibleRight = std::min(f.view.timeRight, ImGui::GetWindowPos().x + ImGui::GetWindowSize().x);
    const auto first = static_cast<int64_t>(std::floor(scroll));
    const auto last =
        static_cast<int64_t>(std::ceil(scroll + static_cast<double>(visibleRight - f.view.timeLeft) / zoom));
    for (int64_t s = first; s <= last; ++s) {
        const float x = f.view.timeLeft + static_cast<float>((static_cast<double>(s) - scroll) * zoom);
        draw->AddLine(ImVec2(x, top), ImVec2(x, bottom), styleColor(ImGuiCol_TableBorderLight));
        // With a step of 5 only 0s, 5s, 10s and so on get a label. A line left of the area gets
        // none, but one pixel of tolerance keeps the label of a second that lies on the left edge
        // and rounds to just outside it.
        if (!labelled || s % step != 0 || x < f.view.timeLeft - 1.0f || x > f.view.timeRight) continue;
        const std::string label = std::to_string(s) + "s";
        draw->AddText(ImVec2(x + 4.0f, f.bandTop + 5.0f), styleColor(ImGuiCol_TextDisabled), label.c_str());
    }
    draw->PopClipRect();
}

// Under the rows: the surface's fills and its second lines.
void drawBackground(const DopesheetFrame& f)
{
    const float bottom = f.origin.y + f.size.y;
    fillSurface(f, f.origin.y, bottom);
    drawSecondLines(f, f.origin.y, bottom, false);
}

// Over the rows: the ruler and the clip row's caption, at the top of the child whatever its scroll.
void drawRuler(const DopesheetFrame& f)
{
    // These fills hide the rows that have scrolled under the band, so this has to run after
    // drawRows and before drawClips.
    fillSurface(f, f.bandTop, f.bandBottom);
    drawSecondLines(f, f.bandTop, f.bandBottom, true);
    f.draw->AddText(ImVec2(f.origin.x + 8.0f, f.bandTop + 5.0f), styleColor(ImGuiCol_Text), "Time");
    f.draw->AddText(ImVec2(f.origin.x + 8.0f, f.bandTop + f.headerHeight + f.textOffset), styleColor(ImGuiCol_Text),
                    "Sequence clips");
    // The line between labels and time area runs the full height and is drawn here rather than
    // with the background, because the header rows are filled across it.
    f.draw->AddLine(ImVec2(f.view.timeLeft, f.origin.y), ImVec2(f.view.timeLeft, f.origin.y + f.size.y),
                    styleColor(ImGuiCol_Text));
}

// A scene colour that clipColor can read takes precedence over the theme. The selected and
// unselected tab colours are used only when there is none.
ImU32 clipFill(const Scene& scene, bool selected)
{
    const std::optional<Color4> colour = clipColor(scene.timelineColor);
    if (!colour) return styleColor(selected ? ImGuiCol_TabActive : ImGuiCol_Tab);
    return ImGui::GetColorU32(ImVec4(colour->r, colour->g, colour->b, colour->a));
}

// Draws the enabled clips and finds the one under the mouse in the same pass. The colour popup and
// the click handling read that result, so they must come later in the frame.
void drawClips(Runtime& rt, DopesheetFrame& f)
{
    const Project& project = rt.document.project;
    const float top = f.bandTop + f.headerHeight;
    f.draw->PushClipRect(ImVec2(f.view.timeLeft, f.bandTop), ImVec2(f.view.timeRight, f.bandBottom), true);
    for (std::size_t j = 0; j < project.sequence.size(); ++j) {
        const SequenceEntry& entry = project.sequence[j];
        if (!entry.enabled) continue;
        const auto scene = std::find_if(project.scenes.begin(), project.scenes.end(),
                                        [&](const Scene& s) { return s.id == entry.sceneId; });
        if (scene == project.scenes.end()) continue;
        // A negative start is shown at 0, and a duration below 1 means the clip lasts as long as
        // its scene. clickClip applies the same two rules, so a drag starts from the clip as it is
        // drawn.
        const int64_t start = std::max<int64_t>(entry.startTick, 0);
        const int64_t duration =
            entry.durationTick >= 1 ? entry.durationTick : secondsToTicks(static_cast<double>(scene->duration));
        const float x0 = xForTick(f.view, start);
        const float x1 = xForTick(f.view, addTicksSaturating(start, duration));
        if (!(x1 > f.view.timeLeft)) continue;
        // The box is cut at the left edge of the time area, but x0 keeps the true start. For a
        // clip that begins 50 pixels further left, the visible left side is therefore not a grab
        // edge.
        const ImVec2 boxMin(std::max(f.view.timeLeft, x0), top + kClipBoxInset);
        const ImVec2 boxMax(x1, top + f.rowHeight - kClipBoxInset);
        const bool selected = static_cast<int>(scene - project.scenes.begin()) == rt.selection.selectedScene;
        f.draw->AddRectFilled(boxMin, boxMax, clipFill(*scene, selected), kClipBoxInset);
        // A name longer than its clip is cut at the clip's edges, not drawn over the clips after it.
        f.draw->PushClipRect(boxMin, boxMax, true);
        f.draw->AddText(ImVec2(boxMin.x + 6.0f, top + f.textOffset), styleColor(ImGuiCol_Text), scene->name.c_str());
        f.draw->PopClipRect();
        if (f.mouse.x >= boxMin.x && f.mouse.x <= boxMax.x && f.mouse.y >= boxMin.y && f.mouse.y <= boxMax.y) {
            // The loop does not stop at a hit. Where clips overlap, the later entry is drawn on
            // top and also replaces the earlier one here, so the mouse gets the clip it sees.
            f.hover.clip = static_cast<int>(j);
            f.hover.nearLeft = std::fabs(f.mouse.x - x0) <= kClipEdgeGrab;
            f.hover.nearRight = std::fabs(f.mouse.x - x1) <= kClipEdgeGrab;
        }
    }
    f.draw->PopClipRect();
}

void drawSceneColorPopup(Runtime& rt, DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (f.hover.surface && f.hover.clip >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // The entry is remembered because the popup stays open over many frames while the mouse
        // leaves the clip and hover.clip changes.
        timeline.sceneColorPopupClip = f.hover.clip;
        ImGui::OpenPopup(kSceneColorPopup);
    }
    ScopedPopup popup(ImGui::BeginPopup(kSceneColorPopup, ImGuiWindowFlags_NoTitleBar));
    if (!popup.open) return;
    Project& project = rt.document.project;
    const int index = timeline.sceneColorPopupClip;
    // The stored index is from an earlier frame and the sequence may have changed since, so the
    // index and the scene ID are looked up again each frame.
    if (index < 0 || static_cast<std::size_t>(index) >= project.sequence.size()) return;
    const std::string& sceneId = project.sequence[static_cast<std::size_t>(index)].sceneId;
    const auto scene =
        std::find_if(project.scenes.begin(), project.scenes.end(), [&](const Scene& s) { return s.id == sceneId; });
    if (scene == project.scenes.end()) return;
    ImGui::TextUnformatted("Scene color");
    for (std::size_t i = 0; i < std::size(kSceneColorPresets); ++i) {
        const SceneColorPreset& preset = kSceneColorPresets[i];
        if (i > 0) ImGui::SameLine();
        // The swatch buttons share one label, so the loop index is what gives each its own ImGui
        // ID.
        ImGui::PushID(static_cast<int>(i));
        ScopedId id;
        const ImVec4 swatch(preset.swatch[0], preset.swatch[1], preset.swatch[2], preset.swatch[3]);
        const bool clicked =
            ImGui::ColorButton("##scene_color", swatch, ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop,
                               ImVec2(kSceneColorSwatchSize, kSceneColorSwatchSize));
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", preset.name);
        if (!clicked) continue;
        scene->timelineColor = preset.stored;
        rt.markProjectChanged(kSceneTimelineColorChanged, true);
        ImGui::CloseCurrentPopup();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Default")) {
        scene->timelineColor.clear();
        rt.markProjectChanged(kSceneTimelineColorReset, true);
        ImGui::CloseCurrentPopup();
    }
}

void drawLayerHeader(Runtime& rt, DopesheetFrame& f, const DopesheetRow& row, float top)
{
    const SceneVisualLayer& layer = f.scene->visualLayers[static_cast<std::size_t>(row.visualLayerIndex)];
    const float bottom = top + f.rowHeight;
    const bool selected = row.visualLayerIndex == rt.selection.selectedVisualLayer;
    f.draw->AddRectFilled(ImVec2(f.origin.x, top), ImVec2(f.view.timeRight, bottom),
                          styleColor(selected ? ImGuiCol_HeaderActive : ImGuiCol_TableBorderLight));
    const std::string label = "Layer: " + layer.name;
    f.draw->AddText(ImVec2(f.origin.x + 8.0f, top + f.textOffset),
                    styleColor(layer.enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled), label.c_str());
    // The layer's start is in scene seconds and is converted through the clip. Its length is only
    // divided by the speed: a layer of 4 seconds in a clip at 2x covers 2 seconds of the project
    // timeline.
    const double start = projectSecondsForSceneSeconds(f.clip, static_cast<double>(layer.start));
    const double width =
        std::max(static_cast<double>(layer.duration), kMinimumLayerSpanSeconds) / static_cast<double>(f.clip.speed);
    f.draw->PushClipRect(ImVec2(f.view.timeLeft, top), ImVec2(f.view.timeRight, bottom), true);
    f.draw->AddRectFilled(ImVec2(xForSeconds(f.view, start), top + kLayerBarInset),
                          ImVec2(xForSeconds(f.view, start + width), bottom - kLayerBarInset),
                          styleColor(layer.enabled ? ImGuiCol_SliderGrabActive : ImGuiCol_TextDisabled),
                          kLayerBarRounding);
    f.draw->PopClipRect();
    // Taking the larger of the row's top and the band's bottom leaves out the part hidden under
    // the ruler and clip row. The bottom edge is excluded, so a mouse on the border belongs to the
    // next row only.
    if (f.mouse.y >= std::max(top, f.bandBottom) && f.mouse.y < bottom) f.hover.layerHeader = row.visualLayerIndex;
}

// Leaves no hover result, so a click on such a header inside the time area falls through to
// scrubbing.
void drawGroupHeader(DopesheetFrame& f, const char* label, bool highlighted, float top)
{
    f.draw->AddRectFilled(ImVec2(f.origin.x, top), ImVec2(f.view.timeRight, top + f.rowHeight),
                          styleColor(highlighted ? ImGuiCol_HeaderActive : ImGuiCol_TableBorderLight));
    f.draw->AddText(ImVec2(f.origin.x + 8.0f, top + f.textOffset), styleColor(ImGuiCol_Text), label);
}

// The range of keys whose project tick lies in [first, last]; keys are sorted except while a drag
// holds them, when every key is visited.
template <typename Keys>
std::pair<std::size_t, std::size_t> visibleKeyRange(const Runtime& rt, const SceneClip& clip, const Keys& keys,
                                                    int64_t first, int64_t last)
{
    // Dragged keys keep their index while their ticks change, so the order a binary search needs
    // may be broken until finishKeyDrag sorts the tracks.
    if (rt.timeline.draggingKeys) return {0, keys.size()};
    // Both searches need project ticks that rise with scene ticks. For keys shown at 10, 20, 30
    // and 40 and a range of 15 to 30, the result is 1 and 3, so the keys at 20 and 30 are drawn.
    const auto begin = std::partition_point(keys.begin(), keys.end(), [&](const Keyframe& key) {
        return projectTickForSceneTick(clip, key.timeTick) < first;
    });
    const auto end = std::partition_point(
        begin, keys.end(), [&](const Keyframe& key) { return projectTickForSceneTick(clip, key.timeTick) <= last; });
    return {static_cast<std::size_t>(begin - keys.begin()), static_cast<std::size_t>(end - keys.begin())};
}

// Draws the visible keys of one row and records the key under the mouse. The row must have a track
// or a content track; drawPropertyRow returns earlier when it has neither.
void drawRowKeys(const Runtime& rt, DopesheetFrame& f, const DopesheetRow& row, float top)
{
    const std::vector<Keyframe>& keys = row.track ? row.track->keyframes : row.contentTrack->keyframes;
    const float centreY = top + f.rowHeight * 0.5f;
    const float visibleRight = std::min(f.view.timeRight, ImGui::GetWindowPos().x + ImGui::GetWindowSize().x);
    // One tick more on each side makes up for rounding between pixels and ticks. The test on x in
    // the loop then decides which keys are really inside.
    const int64_t first = secondsToTicks(secondsForX(f.view, f.view.timeLeft)) - 1;
    const int64_t last = secondsToTicks(secondsForX(f.view, visibleRight)) + 1;
    const auto [begin, end] = visibleKeyRange(rt, f.clip, keys, first, last);
    const EditorSelection& selection = rt.selection;
    for (std::size_t i = begin; i < end; ++i) {
        const Keyframe& key = keys[i];
        const int64_t projectTick = projectTickForSceneTick(f.clip, key.timeTick);
        const float x = xForTick(f.view, projectTick);
        if (x < f.view.timeLeft || x > f.view.timeRight) continue;
        const bool hovered = f.hover.surface && f.mouse.y >= f.bandBottom && std::fabs(f.mouse.x - x) < kKeyHitBox &&
                             std::fabs(f.mouse.y - centreY) < kKeyHitBox;
        if (hovered) {
            // A later key overwrites an earlier one, so when several lie within reach the last one
            // visited, which is drawn on top, is picked.
            f.hover.key = true;
            f.hover.keyTrack = row.track;
            f.hover.keyContentTrack = row.track ? nullptr : row.contentTrack;
            f.hover.keyObject = row.objectIndex;
            f.hover.keyLayer = row.visualLayerIndex;
            f.hover.keyTick = key.timeTick;
            f.hover.keyProjectTick = projectTick;
        }
        bool active = hovered;
        bool large = hovered;
        // Size shows that the key itself is selected, while colour also marks the other keys of
        // the selected track. A content key is drawn large only when its track is the selected one
        // too.
        if (!hovered && row.track) {
            large = rt.isKeyframeSelected(row.track->id, key.timeTick);
            active = large || row.track->id == selection.selectedTrackId;
        } else if (!hovered) {
            active = row.contentTrack->id == selection.selectedContentTrackId;
            large = active && rt.isKeyframeSelected(row.contentTrack->id, key.timeTick);
        }
        f.draw->AddCircleFilled(ImVec2(x, centreY), large ? kKeyGlyphActiveRadius : kKeyGlyphRadius,
                                styleColor(active ? ImGuiCol_SliderGrabActive : ImGuiCol_HeaderActive));
    }
}

void drawPropertyRow(const Runtime& rt, DopesheetFrame& f, const DopesheetRow& row, float top)
{
    const float bottom = top + f.rowHeight;
    f.draw->AddLine(ImVec2(f.origin.x, bottom), ImVec2(f.view.timeRight, bottom),
                    styleColor(ImGuiCol_TableBorderLight));
    f.draw->AddText(ImVec2(f.origin.x + 22.0f, top + f.textOffset),
                    styleColor(rowHasKeys(row) ? ImGuiCol_Text : ImGuiCol_TextDisabled), rowLabel(row));
    // Set before the return for rows without a track, so that a double-click on an empty row can
    // still find the row.
    if (f.hover.timeArea && f.mouse.y >= std::max(top, f.bandBottom) && f.mouse.y < bottom) f.hover.row = &row;
    if (!row.track && !row.contentTrack) return;
    // Wide enough for a whole glyph of a key at either end of the time area.
    f.draw->PushClipRect(ImVec2(f.view.timeLeft - kKeyGlyphActiveRadius, top),
                         ImVec2(f.view.timeRight + kKeyGlyphActiveRadius, bottom), true);
    drawRowKeys(rt, f, row, top);
    f.draw->PopClipRect();
}

void drawRows(Runtime& rt, DopesheetFrame& f)
{
    // Rows outside the child's visible height are skipped; they can be neither seen nor hovered.
    // Rows scrolled under the ruler and the clip row are hidden by them.
    const float windowTop = ImGui::GetWindowPos().y;
    const float windowBottom = windowTop + ImGui::GetWindowSize().y;
    // Clips from the bottom of the band, so that no part of a row is drawn over the area the ruler
    // and clip row occupy.
    f.draw->PushClipRect(ImVec2(f.origin.x, f.bandBottom), ImVec2(f.origin.x + f.size.x, windowBottom), true);
    for (std::size_t r = 0; r < f.rows.size(); ++r) {
        const DopesheetRow& row = f.rows[r];
        const float top = rowTop(f, r);
        if (top + f.rowHeight < windowTop || top > windowBottom) continue;
        if (row.visualLayerHeader) {
            drawLayerHeader(rt, f, row, top);
        } else if (row.contentHeader) {
            drawGroupHeader(f, row.contentTarget == SceneContentTarget::Hand ? "Hand" : "Camera", false, top);
        } else if (row.objectHeader) {
            const std::string label = "Object: " + f.scene->objects[static_cast<std::size_t>(row.objectIndex)].name;
            drawGroupHeader(f, label.c_str(), row.objectIndex == rt.selection.selectedObject, top);
        } else {
            drawPropertyRow(rt, f, row, top);
        }
    }
    f.draw->PopClipRect();
}

void drawPlayhead(const Runtime& rt, const DopesheetFrame& f)
{
    // Drawn after the rows, ruler and clips so that it lies on top of them. The line spans the
    // surface, but the triangle hangs from bandTop to stay in view when the rows are scrolled.
    const float x = xForTick(f.view, rt.timeline.globalTick);
    if (x < f.view.timeLeft || x > f.view.timeRight) return;
    const ImU32 colour = styleColor(ImGuiCol_SliderGrabActive);
    f.draw->AddLine(ImVec2(x, f.origin.y), ImVec2(x, f.origin.y + f.size.y), colour, 2.0f);
    f.draw->AddTriangleFilled(ImVec2(x - 5.0f, f.bandTop), ImVec2(x + 5.0f, f.bandTop), ImVec2(x, f.bandTop + 8.0f),
                              colour);
}

// --- Mouse ---

void handleWheelAndPan(Runtime& rt, const DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    const ImGuiIO& io = ImGui::GetIO();
    // A real horizontal wheel movement has priority; otherwise Shift turns the vertical wheel into
    // a horizontal one. The zoom branch below therefore excludes Shift, or one turn would scroll
    // and zoom together.
    const float horizontal =
        std::fabs(io.MouseWheelH) > kTimelineWheelEpsilon ? io.MouseWheelH : (io.KeyShift ? io.MouseWheel : 0.0f);
    if (f.hover.timeArea && !io.KeyCtrl) {
        if (horizontal != 0.0f) rt.scrollTimeline(horizontal);
        if (io.MouseWheel != 0.0f && !io.KeyShift) {
            const float oldZoom = timeline.pixelsPerSecond;
            const float newZoom = zoomedPixelsPerSecond(oldZoom, io.MouseWheel);
            // The new scroll depends on the zoom before and after as well as on the mouse's
            // distance from the left edge, so it is worked out before pixelsPerSecond is
            // overwritten.
            timeline.scrollTick = zoomScrollTick(timeline.scrollTick, f.mouse.x - f.view.timeLeft, oldZoom, newZoom);
            timeline.pixelsPerSecond = newZoom;
        }
    }
    // The pan must begin in the time area, but it then goes on wherever the mouse moves until the
    // middle button is up.
    if (!timeline.panning && f.hover.timeArea && ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) {
        timeline.panning = true;
        timeline.panLastX = f.mouse.x;
    }
    if (!timeline.panning) return;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
        timeline.panning = false;
        return;
    }
    // Each frame applies only the movement since the last one. A mouse going from 100 to 112 and
    // then to 115 pans by 12 and then by 3, which is why panLastX is updated straight afterwards.
    timeline.scrollTick = panScrollTick(timeline.scrollTick, f.mouse.x - timeline.panLastX, timeline.pixelsPerSecond);
    timeline.panLastX = f.mouse.x;
}

void clearKeySelection(EditorSelection& selection)
{
    selection.selectedKeyframes.clear();
    selection.selectedTrackId.clear();
    selection.selectedContentTrackId.clear();
}

// Every jump of the playhead in this panel goes through here: the tick is set first because the
// evaluation reads it. The evaluation can also change which scene is selected, so callers must not
// count on the selection from before.
void seekTo(Runtime& rt, int64_t tick)
{
    rt.timeline.globalTick = tick;
    rt.evaluateAtGlobalTick();
}

// The playhead goes to the key, and the key's scene (the one the dopesheet shows) stays selected: a
// key on its scene's last tick lies where the next clip begins, which the project timeline shows.
void seekToKey(Runtime& rt, const DopesheetHover& hover)
{
    // Read before the seek, which may select the next clip's scene. In that case the selection is
    // moved back, and the scene time is set from the key's own tick, since the project tick
    // belongs to the other clip.
    const int keyScene = rt.selection.selectedScene;
    seekTo(rt, hover.keyProjectTick);
    if (rt.selection.selectedScene == keyScene) return;
    rt.moveSelectionToScene(keyScene);
    rt.timeline.sceneTime = static_cast<float>(ticksToSeconds(hover.keyTick));
    rt.refreshEvaluation();
}

// Selects the content track and drops the selected keyframes. No drag is armed here, so content
// keys can be clicked but not moved with the mouse.
void clickContentKey(Runtime& rt, const DopesheetHover& hover)
{
    rt.timeline.scrubbing = false;
    seekToKey(rt, hover);
    rt.selection.selectedContentTrackId = hover.keyContentTrack->id;
    rt.selection.selectedTrackId.clear();
    rt.selection.selectedKeyframes.clear();
}

// Records the index and the starting project tick of each selected key. The index is used because
// the tick changes during the drag, so keys must not be added, removed or reordered until the drag
// is finished.
void armKeyDrag(Runtime& rt, const DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    timeline.keyDrag.clear();
    for (const SelectedKeyframe& selected : rt.selection.selectedKeyframes) {
        const TimelineTrack* track = f.scene->findTrack(selected.trackId);
        // A selected key whose track or tick is no longer in the scene is left out. If none
        // remains, draggingKeys stays false and no drag starts.
        if (!track) continue;
        const auto key = std::find_if(track->keyframes.begin(), track->keyframes.end(),
                                      [&](const Keyframe& k) { return k.timeTick == selected.tick; });
        if (key == track->keyframes.end()) continue;
        timeline.keyDrag.push_back(KeyDragEntry{track->id, static_cast<std::size_t>(key - track->keyframes.begin()),
                                                projectTickForSceneTick(f.clip, selected.tick)});
    }
    timeline.draggingKeys = !timeline.keyDrag.empty();
    timeline.keysMoved = false;
    timeline.keyDragUndoPushed = false;
    timeline.keyDragStartX = f.mouse.x;
}

void clickKey(Runtime& rt, const DopesheetFrame& f)
{
    const DopesheetHover& hover = f.hover;
    const ImGuiIO& io = ImGui::GetIO();
    const std::string trackId = hover.keyTrack->id;
    rt.timeline.scrubbing = false;
    seekToKey(rt, hover);
    rt.selection.selectedContentTrackId.clear();
    rt.selectKeyframe(trackId, hover.keyTick, io.KeyShift, io.KeyCtrl);
    if (hover.keyObject >= 0)
        rt.selectObject(hover.keyObject);
    else
        rt.selectVisualLayer(hover.keyLayer);
    // Set after the object or layer has been selected, so that the clicked track is the final
    // choice whatever those calls did to it.
    rt.selection.selectedTrackId = trackId;
    // A Ctrl click that took the key out of the selection ends here; otherwise pressing it would
    // start dragging the keys that are still selected.
    if (io.KeyCtrl && !rt.isKeyframeSelected(trackId, hover.keyTick)) return;
    armKeyDrag(rt, f);
}

// Selects the clip's scene and starts a move or a trim. The scene lookup is not checked because
// drawClips reports a hovered clip only when it found its scene in the same frame.
void clickClip(Runtime& rt, const DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    const Project& project = rt.document.project;
    const SequenceEntry& entry = project.sequence[static_cast<std::size_t>(f.hover.clip)];
    timeline.scrubbing = false;
    const auto scene = std::find_if(project.scenes.begin(), project.scenes.end(),
                                    [&](const Scene& s) { return s.id == entry.sceneId; });
    const int sceneIndex = static_cast<int>(scene - project.scenes.begin());
    if (sceneIndex != rt.selection.selectedScene) rt.selectScene(sceneIndex);
    clearKeySelection(rt.selection);
    timeline.clipDragIndex = f.hover.clip;
    timeline.clipDragActive = true;
    timeline.clipDragResize = f.hover.nearLeft || f.hover.nearRight;
    // On a very narrow clip both edges can be in reach, and then the right edge wins: in the
    // middle of a clip 10 pixels wide the mouse is 5 from either end, and the drag trims the
    // right.
    timeline.clipDragResizeLeft = f.hover.nearLeft && !f.hover.nearRight;
    timeline.clipDragUndoPushed = false;
    timeline.clipDragStartX = f.mouse.x;
    // The start and duration at the press are kept so that each later frame computes the clip from
    // them and not from the result of the frame before.
    timeline.clipDragStartTick = std::max<int64_t>(entry.startTick, 0);
    timeline.clipDragDurationTicks =
        entry.durationTick >= 1 ? entry.durationTick : secondsToTicks(static_cast<double>(scene->duration));
}

void addContentKey(Runtime& rt, Scene& scene, const DopesheetRow& row, int64_t localTick)
{
    SceneContentTrack* track = findContentTrack(scene, row.contentTarget, row.contentProperty);
    if (!track) {
        SceneContentTrack created;
        created.id = makeId(kContentTrackIdPrefix);
        created.target = row.contentTarget;
        created.property = row.contentProperty;
        // Adding a track may move the others in memory, so track pointers gathered for this
        // frame's rows should be treated as stale from here on; the rows are rebuilt in the next
        // frame.
        track = &scene.content.tracks.emplace_back(std::move(created));
    }
    // The key takes the value currently evaluated for the property. The caller must therefore seek
    // to the key's time first, as doubleClickRow does.
    writeKeyframeValue(
        track->keyframes, localTick,
        sceneContentPropertyValue(rt.playback.evaluation.content, row.contentTarget, row.contentProperty));
    rt.selection.selectedContentTrackId = track->id;
    rt.selection.selectedTrackId.clear();
    rt.refreshEvaluation();
    rt.markProjectChanged(kSceneContentKeyframeAdded, true);
}

void doubleClickRow(Runtime& rt, DopesheetFrame& f)
{
    // A copy, so that what follows does not depend on the hover pointer while selection, playhead
    // and tracks change.
    const DopesheetRow row = *f.hover.row;
    const int64_t tick = rt.snapTick(frameMouseTick(f, f.mouse.x), ImGui::GetIO().KeyShift);
    if (row.visualLayerIndex >= 0) rt.selectVisualLayer(row.visualLayerIndex);
    seekTo(rt, tick);
    // The seek may select the scene of another clip; the key goes to the scene the row belongs to.
    Scene& scene = *f.scene;
    // Taken after the selection and the seek but before a key or track is written, so that undo
    // removes the new key.
    rt.pushUndoSnapshot();
    // The tick under the mouse is on the project timeline, but tracks store scene time, so it is
    // converted with the clip this frame shows.
    const int64_t localTick = sceneTickForProjectTick(f.clip, tick);
    if (row.visualLayerIndex >= 0) {
        rt.setVisualLayerKeyframe(scene, scene.visualLayers[static_cast<std::size_t>(row.visualLayerIndex)],
                                  row.property, localTick);
        rt.markProjectChanged(kVisualLayerKeyframeAdded, true);
    } else if (row.objectIndex >= 0) {
        rt.setObjectKeyframe(scene, scene.objects[static_cast<std::size_t>(row.objectIndex)], row.property, localTick);
        rt.markProjectChanged(kTimelineKeyframeAdded, true);
    } else {
        addContentKey(rt, scene, row, localTick);
    }
}

void startScrubbing(Runtime& rt, const DopesheetFrame& f)
{
    rt.timeline.scrubbing = true;
    clearKeySelection(rt.selection);
    seekTo(rt, rt.snapTick(frameMouseTick(f, f.mouse.x), ImGui::GetIO().KeyShift));
}

// Decides what a left press means, from the most specific target to the least: layer header, key,
// clip, double-clicked row and at last scrubbing. The first match returns, so a single press
// starts at most one gesture.
void handleLeftClick(Runtime& rt, DopesheetFrame& f)
{
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
    const DopesheetHover& hover = f.hover;
    // Layer headers react over the label column as well, which is why surface is tested and not
    // timeArea. The playhead moves only when the press was in the time area.
    if (hover.surface && hover.layerHeader >= 0) {
        rt.timeline.scrubbing = false;
        rt.selectVisualLayer(hover.layerHeader);
        if (hover.timeArea) seekTo(rt, rt.snapTick(frameMouseTick(f, f.mouse.x), ImGui::GetIO().KeyShift));
        return;
    }
    if (!hover.timeArea) return;
    if (hover.key && hover.keyContentTrack) return clickContentKey(rt, hover);
    if (hover.key) return clickKey(rt, f);
    if (hover.clip >= 0) return clickClip(rt, f);
    // The first press of a double-click is an ordinary click and has already moved the playhead
    // through startScrubbing. The second press adds the key and does not start scrubbing again.
    if (hover.row && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) return doubleClickRow(rt, f);
    startScrubbing(rt, f);
}

void continueScrubbing(Runtime& rt, DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (!timeline.scrubbing) return;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        timeline.scrubbing = false;
        return;
    }
    rt.autoScrollTimeline(f.mouse.x, f.view.timeLeft, f.view.timeRight);
    // The automatic scroll may have changed the timeline's scroll tick after the view was copied.
    // Without this line the mouse would be converted with the old scroll and the playhead would
    // lag behind.
    f.view.scrollTick = timeline.scrollTick;
    // The mouse may leave the time area during the gesture, and the playhead then stays at the
    // nearer edge while the automatic scroll brings in new time.
    const float x = std::clamp(f.mouse.x, f.view.timeLeft, f.view.timeRight);
    timeline.playing = false;
    seekTo(rt, rt.snapTick(frameMouseTick(f, x), ImGui::GetIO().KeyShift));
}

void finishKeyDrag(Runtime& rt, Scene& scene)
{
    TimelineState& timeline = rt.timeline;
    if (timeline.keysMoved) {
        std::vector<SelectedKeyframe> moved;
        // The new ticks are collected by index before the sort. If keys at 10, 20 and 30 have the
        // first dragged to 25, index 0 holds 25 now but 20 after sorting, so reading later would
        // select the wrong key.
        for (const KeyDragEntry& entry : timeline.keyDrag) {
            const TimelineTrack* track = scene.findTrack(entry.trackId);
            if (!track || entry.keyIndex >= track->keyframes.size()) continue;
            moved.push_back(SelectedKeyframe{entry.trackId, track->keyframes[entry.keyIndex].timeTick});
        }
        rt.selection.selectedKeyframes = std::move(moved);
        for (TimelineTrack& track : scene.tracks) {
            sortKeyframesByTick(track.keyframes);
        }
        rt.refreshEvaluation();
        rt.markProjectChanged(kTimelineKeyframesMoved, true);
    }
    // Cleared only after the tracks are sorted, because visibleKeyRange goes back to its binary
    // search once this is false. A press without movement gets here directly and leaves the
    // project untouched.
    timeline.draggingKeys = false;
    timeline.keysMoved = false;
    timeline.keyDragUndoPushed = false;
    timeline.keyDrag.clear();
}

void continueKeyDrag(Runtime& rt, const DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (!timeline.draggingKeys) return;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) return finishKeyDrag(rt, *f.scene);
    const float dx = f.mouse.x - timeline.keyDragStartX;
    // Small movements are ignored, so that a plain click on a key neither shifts it nor takes an
    // undo step.
    if (!(std::fabs(dx) > kTimelineDragThreshold)) return;
    if (!timeline.keyDragUndoPushed) {
        rt.pushUndoSnapshot();
        timeline.keyDragUndoPushed = true;
    }
    // Measured from where the drag began, and applied to each key's starting tick. Snapping
    // therefore works on the full distance each frame and its rounding does not add up.
    const int64_t delta = dragDeltaTicks(dx, timeline.pixelsPerSecond);
    const int64_t frameTicks = projectFrameTicks(rt.document.project.settings.fps);
    const bool snap = timeline.snap && !ImGui::GetIO().KeyShift;
    for (const KeyDragEntry& entry : timeline.keyDrag) {
        TimelineTrack* track = f.scene->findTrack(entry.trackId);
        // The entry was recorded at the press, so the track and index are checked again before
        // writing in case the scene has changed since.
        if (!track || entry.keyIndex >= track->keyframes.size()) continue;
        track->keyframes[entry.keyIndex].timeTick =
            keyDragSceneTick(f.clip, entry.startGlobalTick, delta, frameTicks, snap);
    }
    // The moved keys are sorted when the drag ends; until then a track can be out of time order.
    rt.playback.evaluationCache.forgetSegments();
    timeline.keysMoved = true;
}

void continueClipDrag(Runtime& rt, const DopesheetFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (!timeline.clipDragActive) return;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        // The undo flag also tells whether the drag ever passed the threshold; a mere click on a
        // clip does not mark the project as changed. After a real change the playhead's tick may
        // fall elsewhere in the clips, so it is evaluated again.
        if (timeline.clipDragUndoPushed) {
            rt.evaluateAtGlobalTick();
            rt.markProjectChanged(timeline.clipDragResize ? kSequenceClipResized : kSequenceClipMoved, true);
        }
        timeline.clipDragActive = false;
        timeline.clipDragResize = false;
        timeline.clipDragResizeLeft = false;
        timeline.clipDragUndoPushed = false;
        return;
    }
    std::vector<SequenceEntry>& sequence = rt.document.project.sequence;
    const float dx = f.mouse.x - timeline.clipDragStartX;
    if (!(std::fabs(dx) > kTimelineDragThreshold)) return;
    if (timeline.clipDragIndex < 0 || static_cast<std::size_t>(timeline.clipDragIndex) >= sequence.size()) return;
    if (!timeline.clipDragUndoPushed) {
        rt.pushUndoSnapshot();
        timeline.clipDragUndoPushed = true;
    }
    const ClipDragKind kind = !timeline.clipDragResize      ? ClipDragKind::Move
                              : timeline.clipDragResizeLeft ? ClipDragKind::TrimLeft
                                                            : ClipDragKind::TrimRight;
    // Starts from the position and length saved at the press, so each frame replaces the previous
    // result. Holding Shift turns snapping off for as long as it is down.
    applyClipDrag(sequence[static_cast<std::size_t>(timeline.clipDragIndex)],
                  ClipDragOrigin{timeline.clipDragStartTick, timeline.clipDragDurationTicks}, kind,
                  dragDeltaTicks(dx, timeline.pixelsPerSecond), projectFrameTicks(rt.document.project.settings.fps),
                  timeline.snap && !ImGui::GetIO().KeyShift);
}

// --- Frame set-up ---

DopesheetFrame beginFrame(Runtime& rt, Scene& scene)
{
    DopesheetFrame f;
    f.scene = &scene;
    f.clip = selectedSceneClip(rt.document.project, rt.selection.selectedScene);
    f.seconds = timelineSeconds(sequenceEndTick(rt.document.project), scene.duration);
    // The rows hold pointers to the scene's tracks, so the list is good for this frame only and is
    // built anew each time.
    f.rows = buildDopesheetRows(scene, rt.selection.selectedVisualLayer);
    // Sizes follow the current font with fixed minimums. The text is centred in its row: a line of
    // 14 in a row of 24 pixels starts (24 - 14) / 2 = 5 below the top.
    const float line = ImGui::GetTextLineHeight();
    f.headerHeight = std::max(line + kDopesheetHeaderPadding, kDopesheetMinimumHeaderHeight);
    f.rowHeight = std::max(line + kDopesheetRowPadding, kDopesheetMinimumRowHeight);
    f.textOffset = (f.rowHeight - line) * 0.5f;
    return f;
}

bool showsSoundtrackStrip(Runtime& rt)
{
    const AudioVisualization& audio = rt.soundtrackVisualization;
    return !audio.samples.empty() && audio.sampleRate > 0;
}

void layOutSurface(Runtime& rt, DopesheetFrame& f)
{
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const float area = available.x - kDopesheetLabelWidth;
    rt.timeline.viewWidth = std::max(area, 1.0f);
    // Half a second is added after the end, and the surface is never narrower than the panel. With
    // 20 seconds at 50 pixels each the time part is 1025 wide; at 10 pixels it would be 205, so an
    // area of 800 is filled instead.
    f.size.x = kDopesheetLabelWidth +
               std::max(static_cast<float>((f.seconds + 0.5) * static_cast<double>(rt.timeline.pixelsPerSecond)), area);
    f.size.y = f.rowHeight + f.headerHeight + static_cast<float>(f.rows.size()) * f.rowHeight + kDopesheetBottomMargin;
    // Read before the button is submitted, since the button moves the cursor on.
    f.origin = ImGui::GetCursorScreenPos();
    // One invisible item covers the whole surface and takes the mouse; rows, clips and keys are
    // only drawn and are hit-tested by hand against its position.
    ImGui::InvisibleButton("timeline_surface", f.size);
    f.draw = ImGui::GetWindowDrawList();
    f.mouse = ImGui::GetIO().MousePos;
    f.view = TimelineView{f.origin.x + kDopesheetLabelWidth, f.origin.x + f.size.x, rt.timeline.scrollTick,
                          rt.timeline.pixelsPerSecond};
    // Scrolling by 60 pixels moves origin.y up by 60, and adding the scroll back puts the band at
    // the same place on the screen.
    f.bandTop = f.origin.y + ImGui::GetScrollY();
    f.bandBottom = f.bandTop + f.headerHeight + f.rowHeight;
    // Asks about the last item, so no other ImGui item may be submitted between the invisible
    // button and this line.
    f.hover.surface = ImGui::IsItemHovered();
    f.hover.timeArea = f.hover.surface && f.mouse.x >= f.view.timeLeft && f.mouse.x <= f.view.timeRight;
}

} // namespace

void EditorApp::Runtime::drawDopesheet()
{
    Scene* scene = selectedSceneRecord();
    if (!scene) {
        ImGui::TextDisabled("%s", kDopesheetNoScene);
        return;
    }
    DopesheetFrame f = beginFrame(*this, *scene);
    drawToolbar(*this, f);
    // Measured after the toolbar, which may take one or more lines, so that the height is worked
    // out from what is really left.
    const float height =
        dopesheetHeight(ImGui::GetContentRegionAvail().y, hasCurveSelection(), showsSoundtrackStrip(*this));
    // The wheel zooms and scrolls the time axis, so the child must not also use it to scroll the
    // rows.
    ScopedChild child(ImGui::BeginChild("timeline_dopesheet", ImVec2(0.0f, height), ImGuiChildFlags_Border,
                                        ImGuiWindowFlags_NoScrollWithMouse));
    if (!child.visible) return;
    // The toolbar may have changed the scene's records (speed) or the view (Fit All).
    f.clip = selectedSceneClip(document.project, selection.selectedScene);
    layOutSurface(*this, f);
    // From here the order matters: each step paints over the one before, and the rows and clips
    // fill in the hover results as they are drawn. The mouse handlers come last because they need
    // those results and may change the data just drawn.
    drawBackground(f);
    drawRows(*this, f);
    drawRuler(f);
    drawClips(*this, f);
    drawSceneColorPopup(*this, f);
    drawPlayhead(*this, f);
    handleWheelAndPan(*this, f);
    // Runs before the three handlers below, so a gesture started by this press is already
    // continued in the same frame.
    handleLeftClick(*this, f);
    continueScrubbing(*this, f);
    continueKeyDrag(*this, f);
    continueClipDrag(*this, f);
}

} // namespace kavro_engine
