// EditorApp::Runtime::drawCurveEditor: the Timeline's lowest view. It plots one value component of
// the selected track against scene ticks and lets the user move, scale and retime keys, drag cubic
// tangent handles, type a key's value and use a per-key menu. A selected content track hands over to
// the scene-content curve editor. The fitted view and the gestures live in TimelineState.

#include "editor/core/runtime.hpp"

#include "document/document_constants.hpp"
#include "editor/core/timeline_math.hpp"
#include "editor/timeline/curve_math.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/property_labels.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/timeline/style_color.hpp"
#include "editor/timeline/timeline_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {

namespace {

constexpr float kCurveComponentWidth = 28.0f;
constexpr float kCurveHandleRadius = 4.0f;
constexpr float kCurveHandleActiveRadius = 6.0f;
constexpr float kCurveValueBoxWidth = 104.0f;
constexpr int kCurveValueBoxId = 1901;
constexpr const char* kCurveEditorChild = "timeline_curve_editor";
constexpr const char* kCurveSurface = "curve_surface";
constexpr const char* kCurveKeyframeMenu = "curve_keyframe_context";
constexpr const char* kCurveValueBox = "##curve_keyframe_value";
constexpr const char* kCurveTooltipMouseHelp = "LMB drag: move | Ctrl: add/remove | Alt: scale selection";
constexpr const char* kCurveTooltipWheelHelp = "RMB: keyframe menu | Wheel: X zoom | Ctrl+Wheel: Y zoom";
// Button labels of the tangent modes; the keyframe menu shows the modes by their file names.
constexpr EnumKey<TangentMode> kTangentModeButtons[] = {
    {TangentMode::Auto, "Auto"},
    {TangentMode::Aligned, "Aligned"},
    {TangentMode::Broken, "Broken"},
};
constexpr const char* kCurveKeyframeDuplicated = "Curve keyframe duplicated";
constexpr const char* kCurveKeyframeValuePasted = "Curve keyframe value pasted";
constexpr const char* kCurveTangentReset = "Curve tangent reset";
constexpr const char* kCurveKeyframeValueChanged = "Curve keyframe value changed";
constexpr const char* kCurveTangentChanged = "Curve tangent changed";
constexpr const char* kCurveSelectionScaled = "Curve keyframe selection scaled";
constexpr const char* kCurveSelectionMoved = "Curve keyframe selection moved";

using Runtime = EditorApp::Runtime;

// One frame of the curve editor: the track, the surface's mapping and what the mouse rests on.
struct CurveFrame {
    TimelineTrack* track = nullptr;
    std::size_t component = 0;
    CurveMapping m;
    ImVec2 mouse;
    ImDrawList* draw = nullptr;
    bool hovered = false;
    // Keys [first, last) are drawn; the rest lie wholly outside the view.
    std::size_t first = 0;
    std::size_t last = 0;
    // -1 stands for no hit. drawKeys fills these three fields while it draws, and the tooltip, the
    // menu and the press handling read them afterwards in the same frame.
    int hoveredKey = -1;
    int hoveredHandleKey = -1;
    bool hoveredHandleOut = false;
};

// The hit area is a square reaching kCurveHitBox to each side of the point. The comparison is
// strict, so a mouse exactly that far away misses.
bool within(ImVec2 mouse, ImVec2 point)
{
    return std::fabs(mouse.x - point.x) < kCurveHitBox && std::fabs(mouse.y - point.y) < kCurveHitBox;
}

ImVec2 keyPoint(const CurveFrame& f, const Keyframe& key)
{
    return ImVec2(curveX(f.m, key.timeTick), curveY(f.m, key.value[f.component]));
}

bool validKey(const CurveFrame& f, std::size_t index)
{
    return index < f.track->keyframes.size();
}

// For the indices kept in TimelineState as signed numbers, where -1 means none. The sign is tested
// before the cast to an unsigned index.
bool keyIndexFits(const CurveFrame& f, int32_t index)
{
    return index >= 0 && validKey(f, static_cast<std::size_t>(index));
}

int64_t frameTicks(const Runtime& rt)
{
    return projectFrameTicks(rt.document.project.settings.fps);
}

// Drops the key indices and the track id that outlive a frame, since they would otherwise be
// applied to whatever track is shown next.
void resetCurveEditor(TimelineState& timeline)
{
    timeline.curveValueEditKey = -1;
    timeline.curveValueEditTrackId.clear();
    timeline.curveContextKey = -1;
    timeline.curveDragKeys.clear();
}

// The indices of the track's selected keys.
std::vector<std::size_t> selectedKeyIndices(const Runtime& rt, const TimelineTrack& track)
{
    std::vector<std::size_t> indices;
    for (const SelectedKeyframe& selected : rt.selection.selectedKeyframes) {
        if (selected.trackId != track.id) continue;
        // A selected key is stored as a track id and a tick, so its index has to be looked up by
        // time. The first key at that tick is taken, a tick without a key adds nothing, and the
        // result follows the order of the selection, not of time.
        for (std::size_t i = 0; i < track.keyframes.size(); ++i) {
            if (track.keyframes[i].timeTick == selected.tick) {
                indices.push_back(i);
                break;
            }
        }
    }
    return indices;
}

// --- Header and fitting ---

void drawHeader(Runtime& rt, const TimelineTrack& track)
{
    TimelineState& timeline = rt.timeline;
    ImGui::SeparatorText(kCurveEditorTitle);
    ImGui::TextDisabled("Track: %s | %s", animatedPropertyLabel(track.property), track.id.c_str());
    struct FitButton {
        const char* label;
        bool x, y, selected, current;
    };
    // Each row says which requests its button raises. Selected asks for both axes as well, because
    // fitView looks at the selected request only while fitting an axis.
    constexpr FitButton buttons[] = {{"Fit X", true, false, false, false},
                                     {"Fit Y", false, true, false, false},
                                     {"Fit All", true, true, false, false},
                                     {"Selected", true, true, true, false},
                                     {"Current", false, false, false, true}};
    for (const FitButton& button : buttons) {
        ImGui::SameLine();
        if (!ImGui::SmallButton(button.label)) continue;
        // The requests are added with |=, so one that has not been served yet survives. fitView
        // serves them later in the frame; if the plot is not visible, they wait until it is.
        timeline.curveFitXRequested |= button.x;
        timeline.curveFitYRequested |= button.y;
        timeline.curveFitSelectedRequested |= button.selected;
        timeline.curveFrameCurrentRequested |= button.current;
    }
    const int32_t count = curveComponentCount(track.property);
    // The count > 1 test leaves out the component buttons for a property with a single component.
    for (int32_t c = 0; count > 1 && c < count; ++c) {
        ImGui::SameLine();
        ImGui::PushID(c);
        ScopedId id;
        if (ImGui::Selectable(curveComponentLabel(track.property, c), timeline.curveComponent == c, 0,
                              ImVec2(kCurveComponentWidth, 0.0f))) {
            // Changing the component here is enough to get a new view: fitView compares it with
            // curveViewComponent and refits both axes when they differ.
            timeline.curveComponent = c;
        }
    }
    ImGui::SameLine();
    ImGui::TextDisabled("Tangents");
}

void drawTangentModeButtons(Runtime& rt)
{
    // The ID pushed for a button is popped by the guard at the end of the loop body, also when
    // continue leaves it early.
    for (const EnumKey<TangentMode>& button : kTangentModeButtons) {
        const std::string label(button.key);
        ImGui::SameLine();
        ImGui::PushID(label.c_str());
        ScopedId id;
        if (!ImGui::SmallButton(label.c_str())) continue;
        rt.setSelectedKeyframesTangentMode(button.value, static_cast<std::size_t>(rt.timeline.curveComponent));
    }
}

// The view that shows the track's keys (the selected ones when asked and some are selected) of one
// component.
CurveBounds fitCurveBounds(const Runtime& rt, const TimelineTrack& track, std::size_t component, bool onlySelected)
{
    const std::vector<std::size_t> chosen = onlySelected ? selectedKeyIndices(rt, track) : std::vector<std::size_t>{};
    return fitCurveKeys(track.keyframes, component, chosen);
}

void fitView(Runtime& rt, const TimelineTrack& track)
{
    TimelineState& timeline = rt.timeline;
    // Both axes are refitted when the track or component differs from the one last fitted, when
    // the tick range is empty or reversed, or when no value range has been set yet. Otherwise the
    // view stays as the user zoomed and panned it.
    const bool full = timeline.curveTrackId != track.id || timeline.curveViewComponent != timeline.curveComponent ||
                      timeline.curveViewStartTick >= timeline.curveViewEndTick || !timeline.curveViewValid;
    const bool fitX = full || timeline.curveFitXRequested;
    const bool fitY = full || timeline.curveFitYRequested;
    if (fitX || fitY) {
        // An empty selection turns the request into a fit of the whole track. If the selected keys
        // belong to other tracks, the index list comes out empty.
        const bool onlySelected = timeline.curveFitSelectedRequested && !rt.selection.selectedKeyframes.empty();
        const CurveBounds bounds =
            fitCurveBounds(rt, track, static_cast<std::size_t>(timeline.curveComponent), onlySelected);
        if (fitX) {
            timeline.curveViewStartTick = static_cast<int64_t>(bounds.startTick);
            timeline.curveViewEndTick = static_cast<int64_t>(bounds.endTick);
        }
        if (fitY) {
            timeline.curveViewMin = static_cast<float>(bounds.minValue);
            timeline.curveViewMax = static_cast<float>(bounds.maxValue);
            timeline.curveViewValid = true;
        }
        // Recording what was fitted stops the full refit from repeating in the next frame, which
        // would undo zooming and panning at once.
        timeline.curveTrackId = track.id;
        timeline.curveViewComponent = timeline.curveComponent;
        timeline.curveFitXRequested = false;
        timeline.curveFitYRequested = false;
        timeline.curveFitSelectedRequested = false;
    }
    // Centring on the current time comes after fitting, so when both are requested in one frame it
    // starts from the freshly fitted range.
    if (!timeline.curveFrameCurrentRequested) return;
    const CurveTickRange range =
        frameCurrentView(timeline.curveViewStartTick, timeline.curveViewEndTick, timeline.sceneTime);
    timeline.curveViewStartTick = range.start;
    timeline.curveViewEndTick = range.end;
    timeline.curveFrameCurrentRequested = false;
}

// --- Drawing ---

void drawGrid(const CurveFrame& f)
{
    const CurveMapping& m = f.m;
    const ImU32 line = styleColor(ImGuiCol_TableBorderLight);
    const ImU32 label = styleColor(ImGuiCol_TextDisabled);
    // Five lines cut each axis into quarters. With top 1 and a value span of 2 the labels read 1,
    // 0.5, 0, -0.5 and -1 from top to bottom.
    for (int i = 0; i <= 4; ++i) {
        const float y = m.originY + static_cast<float>(i) * m.height / 4.0f;
        f.draw->AddLine(ImVec2(m.originX, y), ImVec2(m.originX + m.width, y), line, 1.0f);
        const double value =
            static_cast<double>(m.top) - static_cast<double>(i) * static_cast<double>(m.valueSpan) / 4.0;
        f.draw->AddText(ImVec2(m.originX + 5.0f, y + 3.0f), label, curveValueLabel(value).c_str());
    }
    for (int j = 0; j <= 4; ++j) {
        const float x = m.originX + static_cast<float>(j) * m.width / 4.0f;
        f.draw->AddLine(ImVec2(x, m.originY), ImVec2(x, m.originY + m.height), line, 1.0f);
        // The offset is cut to a whole tick so that the label names a real tick: a view from 0 to
        // 10 is labelled at 0, 2, 5, 7 and 10.
        const double tick = static_cast<double>(m.start) +
                            std::trunc(static_cast<double>(j) * static_cast<double>(m.end - m.start) / 4.0);
        f.draw->AddText(ImVec2(x + 4.0f, m.originY + m.height - 18.0f), label, curveTimeLabel(tick).c_str());
    }
}

// The keys whose glyphs, segments or handles can reach the view: those within a hit box of it and
// one neighbour on each side. While a drag holds the keys unsorted, all of them.
void findVisibleKeys(const Runtime& rt, CurveFrame& f)
{
    const std::vector<Keyframe>& keys = f.track->keyframes;
    f.first = 0;
    f.last = keys.size();
    // The binary searches below need keys in time order. A key drag breaks that order until it
    // ends, so the whole range set above is kept.
    if (rt.timeline.curveKeyDragActive) return;
    // Turns the hit box from pixels into ticks: a span of 6000 ticks on 600 pixels is 10 ticks per
    // pixel. The extra tick in the margin covers rounding.
    const double ticksPerPixel = f.m.span / static_cast<double>(std::max(f.m.width, 1.0f));
    const double margin = ticksPerPixel * static_cast<double>(kCurveHitBox) + 1.0;
    const double low = static_cast<double>(f.m.start) - margin;
    const double high = static_cast<double>(f.m.end) + margin;
    const auto begin = std::partition_point(keys.begin(), keys.end(),
                                            [&](const Keyframe& k) { return static_cast<double>(k.timeTick) < low; });
    const auto end = std::partition_point(begin, keys.end(),
                                          [&](const Keyframe& k) { return static_cast<double>(k.timeTick) <= high; });
    f.first = static_cast<std::size_t>(begin - keys.begin());
    f.last = static_cast<std::size_t>(end - keys.begin());
    // The neighbours keep a segment visible when both its ends lie outside. With keys at 0 and
    // 10000 and a view from 4000 to 5000, both searches stop at index 1; widening gives [0, 2),
    // and the segment between the keys is drawn.
    if (f.first > 0) --f.first;
    if (f.last < keys.size()) ++f.last;
}

void drawCurve(const CurveFrame& f)
{
    const std::vector<Keyframe>& keys = f.track->keyframes;
    const ImU32 colour = styleColor(ImGuiCol_SliderGrabActive);
    // Stops one key before last, because each pass draws the segment from a key to its successor.
    // A range with fewer than two keys draws nothing.
    for (std::size_t i = f.first; i + 1 < f.last; ++i) {
        const Keyframe& a = keys[i];
        const Keyframe& b = keys[i + 1];
        ImVec2 previous = keyPoint(f, a);
        // Starts at 1 because previous already holds the first key's point; the final step has u =
        // 1, the end of the segment. Time is sampled along with value, so the points need not be
        // evenly spaced in x.
        for (int k = 1; k <= kCurveSegmentSteps; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(kCurveSegmentSteps);
            const ImVec2 point(curveX(f.m, curveSampleTick(a, b, u)),
                               curveY(f.m, curveSampleValue(a, b, f.component, u)));
            f.draw->AddLine(previous, point, colour, kCurveLineThickness);
            previous = point;
        }
    }
}

void drawTangentHandle(CurveFrame& f, std::size_t index, bool outSide)
{
    const std::vector<Keyframe>& keys = f.track->keyframes;
    // This test must come first: the next lines read the key before or after this one, and the
    // first key has none before it and the last none after it.
    if (!hasTangentHandle(keys, index, outSide)) return;
    const Keyframe& key = keys[index];
    const int64_t neighbour = keys[outSide ? index + 1 : index - 1].timeTick;
    const CurvePoint handle = tangentHandlePoint(key, neighbour, f.component, outSide);
    const ImVec2 point(curveX(f.m, handle.tick), curveY(f.m, handle.value));
    f.draw->AddLine(keyPoint(f, key), point, styleColor(ImGuiCol_TextDisabled), 1.0f);
    const bool hovered = f.hovered && within(f.mouse, point);
    if (hovered) {
        // A later hit replaces an earlier one. drawKeys draws the in handle before the out handle,
        // so where the two overlap the out handle is the one grabbed.
        f.hoveredHandleKey = static_cast<int>(index);
        f.hoveredHandleOut = outSide;
    }
    f.draw->AddCircleFilled(point, hovered ? kCurveHandleActiveRadius : kCurveHandleRadius,
                            styleColor(hovered ? ImGuiCol_SliderGrabActive : ImGuiCol_TextDisabled));
}

void drawKeys(const Runtime& rt, CurveFrame& f)
{
    const std::vector<Keyframe>& keys = f.track->keyframes;
    // Handles get a pass of their own before the keys, so that no handle or handle line covers a
    // key's circle.
    for (std::size_t i = f.first; i < f.last; ++i) {
        drawTangentHandle(f, i, false);
        drawTangentHandle(f, i, true);
    }
    for (std::size_t i = f.first; i < f.last; ++i) {
        const ImVec2 point = keyPoint(f, keys[i]);
        const bool hovered = f.hovered && within(f.mouse, point);
        if (hovered) f.hoveredKey = static_cast<int>(i);
        // A hovered key looks the same as a selected one, so the selection lookup is skipped for
        // it.
        const bool selected = !hovered && rt.isKeyframeSelected(f.track->id, keys[i].timeTick);
        const float radius = hovered || selected ? kCurveKeyActiveRadius : kCurveKeyRadius;
        f.draw->AddCircleFilled(point, radius,
                                styleColor(hovered || selected ? ImGuiCol_SliderGrabActive : ImGuiCol_Text));
    }
}

void drawKeyTooltip(const Runtime& rt, const CurveFrame& f)
{
    if (f.hoveredKey < 0) return;
    const Keyframe& key = f.track->keyframes[static_cast<std::size_t>(f.hoveredKey)];
    // A frame rate below 1 counts as 1. The product is formed in 64 bits and the division drops
    // the remainder, so a time between two frames shows the earlier frame number.
    const int64_t fps = std::max<int64_t>(rt.document.project.settings.fps, 1);
    ImGui::BeginTooltip();
    ImGui::Text("Time: %.3fs  |  Frame: %lld", static_cast<double>(key.timeTick) / kTicksPerSecond,
                static_cast<long long>(key.timeTick * fps / 6000));
    ImGui::Text("Value: %.6g", static_cast<double>(key.value[f.component]));
    // The names are copied into strings because the %s format needs zero-terminated text that
    // stays alive during the call.
    const std::string in(keyframeInterpolationName(key.inInterpolation));
    const std::string out(keyframeInterpolationName(key.outInterpolation));
    const std::string mode(tangentModeName(key.tangentMode));
    ImGui::Text("Interpolation: %s -> %s", in.c_str(), out.c_str());
    ImGui::Text("Tangents: %s", mode.c_str());
    ImGui::Separator();
    ImGui::TextDisabled("%s", kCurveTooltipMouseHelp);
    ImGui::TextDisabled("%s", kCurveTooltipWheelHelp);
    ImGui::EndTooltip();
}

// --- Keyframe menu and value box ---

void duplicateKey(Runtime& rt, TimelineTrack& track, std::size_t index)
{
    rt.pushUndoSnapshot();
    // The key is copied by value, since adding to the vector may move its storage and leave a
    // reference into it dangling.
    Keyframe copy = track.keyframes[index];
    copy.timeTick += frameTicks(rt);
    // Selection names a key by track and tick, so two keys on the same tick could not be told
    // apart.
    const bool occupied = std::any_of(track.keyframes.begin(), track.keyframes.end(),
                                      [&](const Keyframe& k) { return k.timeTick == copy.timeTick; });
    if (occupied) return;
    // The tick is saved before the copy is moved away. The new key goes in at the end, sorting
    // puts it in its place, and the saved tick then finds it for the selection.
    const int64_t tick = copy.timeTick;
    track.keyframes.push_back(std::move(copy));
    sortKeyframesByTick(track.keyframes);
    rt.selectKeyframe(track.id, tick, false, false);
    rt.markProjectChanged(kCurveKeyframeDuplicated, true);
}

// Runs one choice of the menu on key `index`; false when the key is gone (the frame stops).
bool runKeyMenu(Runtime& rt, CurveFrame& f, std::size_t index)
{
    TimelineState& timeline = rt.timeline;
    TimelineTrack& track = *f.track;
    Keyframe& key = track.keyframes[index];
    // This reference points into the track's key vector. It stays usable as long as no keys are
    // added or removed, which is why Delete and Duplicate return at once.
    float& value = key.value[f.component];
    ImGui::Text("Keyframe %.3fs", static_cast<double>(key.timeTick) / kTicksPerSecond);
    if (ImGui::MenuItem("Edit value")) {
        // The value box opens through this state: drawValueBox shows it when the stored track id
        // matches the track on view and the index is still in range. The text starts with the
        // current value in up to six significant digits.
        timeline.curveValueEditTrackId = track.id;
        timeline.curveValueEditKey = static_cast<int32_t>(index);
        timeline.curveValueEditUndoPushed = false;
        std::snprintf(timeline.curveValueEditText, sizeof timeline.curveValueEditText, "%.6g",
                      static_cast<double>(value));
    }
    if (ImGui::MenuItem("Delete")) {
        // Deletion works on the selection, so the key of the menu is selected first. Returning
        // false makes drawPlot stop, because the hovered indices of this frame no longer fit the
        // keys.
        rt.selectKeyframe(track.id, key.timeTick, false, false);
        rt.deleteSelectedKeyframes();
        timeline.curveContextKey = -1;
        return false;
    }
    if (ImGui::MenuItem("Duplicate +1 frame")) {
        duplicateKey(rt, track, index);
        timeline.curveContextKey = -1;
        return false; // the keys may have moved
    }
    ImGui::Separator();
    if (ImGui::BeginMenu("Interpolation")) {
        for (const KeyframeInterpolation interpolation : kOfferedInterpolations) {
            const std::string name(keyframeInterpolationName(interpolation));
            // The check mark follows the key's outgoing interpolation; the incoming one is not
            // compared.
            if (!ImGui::MenuItem(name.c_str(), nullptr, key.outInterpolation == interpolation)) continue;
            rt.selectKeyframe(track.id, key.timeTick, false, false);
            rt.setSelectedKeyframesInterpolation(interpolation);
            timeline.curveContextKey = -1;
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Tangent mode")) {
        for (const EnumKey<TangentMode>& entry : kTangentModeKeys) {
            const TangentMode mode = entry.value;
            const std::string name(entry.key);
            if (!ImGui::MenuItem(name.c_str(), nullptr, key.tangentMode == mode)) continue;
            rt.selectKeyframe(track.id, key.timeTick, false, false);
            rt.setSelectedKeyframesTangentMode(mode, f.component);
            timeline.curveContextKey = -1;
        }
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Copy value")) {
        timeline.copiedCurveValue = value;
        timeline.hasCopiedCurveValue = true;
    }
    // The entry is disabled until a value has been copied. The copied number is kept in
    // TimelineState, so it can be pasted on another key, component or track.
    if (ImGui::MenuItem("Paste value", nullptr, false, timeline.hasCopiedCurveValue)) {
        rt.pushUndoSnapshot();
        value = timeline.copiedCurveValue;
        rt.refreshEvaluation();
        rt.markProjectChanged(kCurveKeyframeValuePasted, true);
    }
    if (ImGui::MenuItem("Reset tangent")) {
        rt.pushUndoSnapshot();
        // Only the shown component loses its slopes, but the tangent mode is a single setting of
        // the key, so Broken then applies to its other components too.
        key.inTangent[f.component] = 0.0f;
        key.outTangent[f.component] = 0.0f;
        key.tangentMode = TangentMode::Broken;
        rt.refreshEvaluation();
        rt.markProjectChanged(kCurveTangentReset, true);
    }
    return true;
}

// False when the menu removed or reordered keys; the rest of the frame is then skipped.
bool drawKeyMenu(Runtime& rt, CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (f.hovered && f.hoveredKey >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // The key is remembered here because the menu stays open over many frames, while
        // hoveredKey is worked out anew in each one and changes as the mouse moves into the menu.
        timeline.curveContextKey = f.hoveredKey;
        ImGui::OpenPopup(kCurveKeyframeMenu);
    }
    // The guard receives the result of BeginPopup because ImGui wants EndPopup only after a popup
    // that did open.
    ScopedPopup popup(ImGui::BeginPopup(kCurveKeyframeMenu));
    if (!popup.open || !keyIndexFits(f, timeline.curveContextKey)) return true;
    return runKeyMenu(rt, f, static_cast<std::size_t>(timeline.curveContextKey));
}

void closeValueBox(TimelineState& timeline)
{
    timeline.curveValueEditKey = -1;
    timeline.curveValueEditTrackId.clear();
    timeline.curveValueEditUndoPushed = false;
}

// The typed number when the text starts with one and it is finite.
std::optional<float> parseCurveValue(const char* text)
{
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // Text such as 1.5abc gives 1.5, since strtof stops at the first character it cannot use. abc
    // leaves end at the start and is refused, and so are inf, nan and 1e999, which overflows to
    // infinity.
    if (end == text || !std::isfinite(value)) return std::nullopt;
    return value;
}

void drawValueBox(Runtime& rt, CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (timeline.curveValueEditTrackId != f.track->id || !keyIndexFits(f, timeline.curveValueEditKey)) return;
    Keyframe& key = f.track->keyframes[static_cast<std::size_t>(timeline.curveValueEditKey)];
    const ImVec2 point = keyPoint(f, key);
    const float frame = ImGui::GetFrameHeight();
    // The box sits 10 pixels right of the key and is pushed back to stay on the surface: with the
    // left edge at 0, a width of 600 and a key at 580, the wanted 590 becomes 600 - 104 = 496.
    const float x = std::min(std::max(point.x + 10.0f, f.m.originX), f.m.originX + f.m.width - kCurveValueBoxWidth);
    const float y = std::min(std::max(point.y - frame / 2.0f, f.m.originY), f.m.originY + f.m.height - frame);
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ImGui::PushID(kCurveValueBoxId);
    ScopedId id;
    ImGui::SetNextItemWidth(kCurveValueBoxWidth);
    // With this flag InputText returns true on Enter, not on each typed character, so the key
    // keeps its old value during typing.
    const bool enter = ImGui::InputText(kCurveValueBox, timeline.curveValueEditText, sizeof timeline.curveValueEditText,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    // Both queries refer to the text box just drawn and must stay directly behind it. Leaving
    // after an edit commits like Enter; leaving without one just closes the box.
    const bool editedAndLeft = ImGui::IsItemDeactivatedAfterEdit();
    const bool left = ImGui::IsItemDeactivated();
    if (enter || editedAndLeft) {
        if (const std::optional<float> value = parseCurveValue(timeline.curveValueEditText)) {
            if (!timeline.curveValueEditUndoPushed) {
                rt.pushUndoSnapshot();
                timeline.curveValueEditUndoPushed = true;
            }
            key.value[f.component] = *value;
            rt.refreshEvaluation();
            rt.markProjectChanged(kCurveKeyframeValueChanged, true);
        }
    }
    // Text that does not parse closes the box too and leaves the key as it was. Closing on Enter
    // also means that the loss of focus that follows cannot commit the same text again.
    if (enter || left) closeValueBox(timeline);
}

// --- Wheel and pan ---

void handleWheelAndPan(Runtime& rt, const CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    const ImGuiIO& io = ImGui::GetIO();
    if (f.hovered && io.MouseWheel != 0.0f) {
        if (io.KeyCtrl) {
            // The mouse position as a fraction of the surface, here from the top, tells the zoom
            // where it is aimed; in the time branch 150 of 600 pixels gives 0.25. The lower limit
            // of 1 avoids a division by zero.
            const float a = (f.mouse.y - f.m.originY) / std::max(f.m.height, 1.0f);
            const CurveValueRange values = zoomCurveValues(f.m, a, io.MouseWheel);
            timeline.curveViewMin = values.min;
            timeline.curveViewMax = values.max;
        } else {
            const float a = (f.mouse.x - f.m.originX) / std::max(f.m.width, 1.0f);
            const CurveTickRange range = zoomCurveTime(f.m, a, io.MouseWheel);
            timeline.curveViewStartTick = range.start;
            timeline.curveViewEndTick = range.end;
        }
    }
    // The curve keeps its own pan state: the dopesheet, drawn first in the frame, pans whenever
    // its own flag is set and moves its last x to the mouse.
    if (!timeline.curvePanning && f.hovered && ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
        timeline.curvePanning = true;
        timeline.curvePanLastX = f.mouse.x;
        timeline.panLastY = f.mouse.y;
    }
    if (!timeline.curvePanning) return;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
        timeline.curvePanning = false;
        return;
    }
    // The distance since the last frame becomes ticks: 60 of 600 pixels over a view of 6000 ticks
    // is 600. Moving right lowers the start tick, so the curve goes along with the mouse.
    const auto dt = static_cast<int64_t>((f.mouse.x - timeline.curvePanLastX) / std::max(f.m.width, 1.0f) *
                                         static_cast<float>(f.m.end - f.m.start));
    // The view does not start before tick 0, and the next lines keep its end at least one tick
    // after its start.
    const int64_t start = std::max<int64_t>(f.m.start - dt, 0);
    timeline.curveViewStartTick = start;
    timeline.curveViewEndTick = std::max(start + 1, timeline.curveViewEndTick - dt);
    const float dv = (f.mouse.y - timeline.panLastY) / std::max(f.m.height, 1.0f) * f.m.valueSpan;
    timeline.curveViewMin -= dv;
    timeline.curveViewMax -= dv;
    timeline.curvePanLastX = f.mouse.x;
    timeline.panLastY = f.mouse.y;
}

// --- Left button ---

void armHandleDrag(Runtime& rt, const CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    const auto index = static_cast<std::size_t>(f.hoveredHandleKey);
    const int64_t tick = f.track->keyframes[index].timeTick;
    const ImGuiIO& io = ImGui::GetIO();
    rt.selectKeyframe(f.track->id, tick, io.KeyShift, io.KeyCtrl);
    // A Ctrl click can take the key out of the selection. In that case nothing is armed, and the
    // click changes the selection only.
    if (io.KeyCtrl && !rt.isKeyframeSelected(f.track->id, tick)) return;
    timeline.curveHandleDragActive = true;
    timeline.curveHandleOutSide = f.hoveredHandleOut;
    timeline.curveDragUndoPushed = false;
    timeline.curveDragKeyIndex = index;
    timeline.curveDragStartX = f.mouse.x;
    timeline.curveDragStartY = f.mouse.y;
}

// Selects the pressed key first and then records the track's selected keys with their starting
// time and value, so that one drag moves the whole selection. Nothing is changed until the mouse
// passes the threshold.
void armKeyDrag(Runtime& rt, const CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    const auto index = static_cast<std::size_t>(f.hoveredKey);
    const std::vector<Keyframe>& keys = f.track->keyframes;
    const ImGuiIO& io = ImGui::GetIO();
    rt.selectKeyframe(f.track->id, keys[index].timeTick, io.KeyShift, io.KeyCtrl);
    // The same rule as for handles: a Ctrl click that deselects the key must not start a drag.
    if (io.KeyCtrl && !rt.isKeyframeSelected(f.track->id, keys[index].timeTick)) return;
    timeline.curveKeyDragActive = true;
    timeline.curveDragUndoPushed = false;
    timeline.curveDragKeyIndex = index;
    timeline.curveDragStartX = f.mouse.x;
    timeline.curveDragStartY = f.mouse.y;
    timeline.curveDragKeys.clear();
    std::vector<std::size_t> chosen = selectedKeyIndices(rt, *f.track);
    if (chosen.empty()) chosen.push_back(index);
    for (const std::size_t i : chosen) {
        // The starting values let continueKeyDrag compute each position from the press and not
        // from the last frame, so snapping errors do not add up. A key from tick 1000 with a delta
        // of 250 is at 1250 before snapping, however many frames that took.
        timeline.curveDragKeys.push_back(CurveDragKey{i, keys[i].timeTick, keys[i].value[f.component]});
    }
    // Scaling needs at least two keys. Alt is read at the press, so pressing or releasing it later
    // does not change the kind of drag.
    timeline.curveScaleMode = io.KeyAlt && timeline.curveDragKeys.size() > 1;
}

void handlePress(Runtime& rt, const CurveFrame& f)
{
    if (!f.hovered || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
    // Handles are tested first, so where a handle and a key share the spot under the mouse, the
    // handle is grabbed.
    if (f.hoveredHandleKey >= 0) return armHandleDrag(rt, f);
    if (f.hoveredKey >= 0) return armKeyDrag(rt, f);
}

// Adds the horizontal and vertical distances instead of taking the straight line: 3 pixels across
// and 2 down count as 5. Exactly the threshold is not enough.
bool movedPastThreshold(const TimelineState& timeline, ImVec2 mouse)
{
    return std::fabs(mouse.x - timeline.curveDragStartX) + std::fabs(mouse.y - timeline.curveDragStartY) >
           kTimelineDragThreshold;
}

// Called right before a drag writes to the keys, so the snapshot holds the state before the drag
// and the drag becomes one undo step. The flag also tells the release code whether anything was
// changed.
void pushDragUndoOnce(Runtime& rt)
{
    if (rt.timeline.curveDragUndoPushed) return;
    rt.pushUndoSnapshot();
    rt.timeline.curveDragUndoPushed = true;
}

// Turns the mouse position into a slope for one side of the key. Key times do not change here, so
// unlike a key drag it needs no sorting and leaves the selection alone.
void continueHandleDrag(Runtime& rt, CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (!timeline.curveHandleDragActive) return;
    // Checked before the key index, so that the drag ends on release even when its key no longer
    // exists.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (timeline.curveDragUndoPushed) {
            rt.refreshEvaluation();
            rt.markProjectChanged(kCurveTangentChanged, true);
        }
        timeline.curveHandleDragActive = false;
        timeline.curveDragUndoPushed = false;
        return;
    }
    if (!validKey(f, timeline.curveDragKeyIndex) || !movedPastThreshold(timeline, f.mouse)) return;
    pushDragUndoOnce(rt);
    const float slope = curveHandleSlope(f.track->keyframes, timeline.curveDragKeyIndex, timeline.curveHandleOutSide,
                                         curveTickAt(f.m, f.mouse.x), curveValueAt(f.m, f.mouse.y), f.component);
    applyHandleSlope(f.track->keyframes[timeline.curveDragKeyIndex], f.component, timeline.curveHandleOutSide, slope);
    rt.refreshEvaluation();
}

// Restores what a key drag left open: time order, and a selection that matches the new ticks. A
// press that never passed the threshold skips this and just clears the drag state.
void finishKeyDrag(Runtime& rt, CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (timeline.curveDragUndoPushed && validKey(f, timeline.curveDragKeyIndex)) {
        std::vector<int64_t>& ticks = timeline.curveDragEndTicks;
        ticks.clear();
        for (const CurveDragKey& entry : timeline.curveDragKeys) {
            // The ticks are collected before sorting because keyIndex refers to the unsorted
            // order.
            if (validKey(f, entry.keyIndex)) ticks.push_back(f.track->keyframes[entry.keyIndex].timeTick);
        }
        sortKeyframesByTick(f.track->keyframes);
        // The selection still names the ticks from before the drag, so it is emptied and rebuilt
        // from the collected ones.
        rt.selection.selectedKeyframes.clear();
        for (const int64_t tick : ticks)
            rt.selectKeyframe(f.track->id, tick, true, false);
        rt.refreshEvaluation();
        rt.markProjectChanged(timeline.curveScaleMode ? kCurveSelectionScaled : kCurveSelectionMoved, true);
    }
    timeline.curveKeyDragActive = false;
    timeline.curveDragUndoPushed = false;
    timeline.curveScaleMode = false;
    timeline.curveDragKeys.clear();
}

// Moves or scales the recorded keys. They stay in their old places in the vector even when they
// pass each other, which keeps the recorded indices right until finishKeyDrag sorts.
void continueKeyDrag(Runtime& rt, CurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (!timeline.curveKeyDragActive) return;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) return finishKeyDrag(rt, f);
    if (!validKey(f, timeline.curveDragKeyIndex) || !movedPastThreshold(timeline, f.mouse)) return;
    pushDragUndoOnce(rt);
    // Shift is read in each frame, so snapping can be switched off and on during the drag.
    const bool bypassSnap = ImGui::GetIO().KeyShift;
    std::vector<Keyframe>& keys = f.track->keyframes;
    const float dx = f.mouse.x - timeline.curveDragStartX;
    if (timeline.curveScaleMode) {
        // The scale frame comes from the recorded starting keys, not from their present positions;
        // otherwise the scaling of one frame would be applied again in the next.
        const CurveScaleFrame frame = curveScaleFrame(timeline.curveDragKeys);
        const float timeScale = curveTimeScale(frame, dx, f.m);
        const float valueScale = curveValueScale(frame, f.mouse.y - timeline.curveDragStartY, f.m);
        for (const CurveDragKey& entry : timeline.curveDragKeys) {
            // A recorded index that is out of range by now is passed over, and the other keys
            // still follow the mouse.
            if (!validKey(f, entry.keyIndex)) continue;
            Keyframe& key = keys[entry.keyIndex];
            key.timeTick = rt.snapTick(scaledCurveTick(frame, entry.startTick, timeScale), bypassSnap);
            key.value[f.component] = scaledCurveValue(frame, entry.startValue, valueScale);
        }
    } else {
        const int64_t delta = curveDragDeltaTicks(dx, f.m.width, f.m.end - f.m.start);
        const float valueDelta = curveDragDeltaValue(timeline.curveDragStartY, f.mouse.y, f.m);
        for (const CurveDragKey& entry : timeline.curveDragKeys) {
            if (!validKey(f, entry.keyIndex)) continue;
            Keyframe& key = keys[entry.keyIndex];
            // One delta is added to all the starting ticks, but snapping is done key by key, so
            // the distances between keys that were off the snap positions can change.
            key.timeTick = rt.snapTick(entry.startTick + delta, bypassSnap);
            key.value[f.component] = entry.startValue + valueDelta;
        }
    }
    // The moved keys are sorted when the drag ends; until then the track can be out of time order.
    rt.playback.evaluationCache.forgetSegments();
    rt.refreshEvaluation();
}

// --- Frame ---

TimelineTrack* selectedCurveTrack(Runtime& rt, Scene& scene)
{
    if (rt.selection.selectedTrackId.empty()) return nullptr;
    TimelineTrack* track = scene.findTrack(rt.selection.selectedTrackId);
    // A track without keys counts as no track, so the header and plot code can rely on at least
    // one key.
    return track && !track->keyframes.empty() ? track : nullptr;
}

SceneContentTrack* selectedContentCurveTrack(Runtime& rt, Scene& scene)
{
    if (rt.selection.selectedContentTrackId.empty()) return nullptr;
    for (SceneContentTrack& track : scene.content.tracks) {
        // A match without keys also gives null, and drawCurveEditor then goes on to the selected
        // timeline track.
        if (track.id == rt.selection.selectedContentTrackId) return track.keyframes.empty() ? nullptr : &track;
    }
    return nullptr;
}

// Runs one frame in an order that matters: fit the view, map it, draw and find what the mouse is
// on, then handle input. Input handlers change the stored view and not f.m, so zooming and panning
// show in the next frame.
void drawPlot(Runtime& rt, TimelineTrack& track)
{
    const float height = curvePlotHeight(ImGui::GetContentRegionAvail().y);
    // ImGui wants EndChild whatever BeginChild returned, so the guard is set up before the early
    // return.
    ScopedChild child(ImGui::BeginChild(kCurveEditorChild, ImVec2(0.0f, height), ImGuiChildFlags_Border,
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoScrollbar));
    if (!child.visible) return;
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(available.x, kCurveSurfaceMinimumWidth),
                      std::max(available.y, kCurveSurfaceMinimumHeight));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The value box is drawn over the surface later in the frame and must be able to take the mouse.
    ImGui::SetNextItemAllowOverlap();
    ImGui::InvisibleButton(kCurveSurface, size);

    CurveFrame f;
    f.track = &track;
    f.component = static_cast<std::size_t>(rt.timeline.curveComponent);
    f.hovered = ImGui::IsItemHovered();
    f.mouse = ImGui::GetIO().MousePos;
    f.draw = ImGui::GetWindowDrawList();
    // Must come before the mapping, which reads the view range that fitting may replace.
    fitView(rt, track);
    const TimelineState& timeline = rt.timeline;
    f.m = curveMapping(timeline.curveViewStartTick, timeline.curveViewEndTick, timeline.curveViewMin,
                       timeline.curveViewMax, origin.x, origin.y, size.x, size.y);
    f.draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), styleColor(ImGuiCol_ChildBg));
    drawGrid(f);
    findVisibleKeys(rt, f);
    drawCurve(f);
    drawKeys(rt, f);
    if (f.hovered) drawKeyTooltip(rt, f);
    // After a deletion or duplication the indices in f may name other keys, so the value box and
    // the mouse handling are left out for this frame.
    if (!drawKeyMenu(rt, f)) return;
    drawValueBox(rt, f);
    handleWheelAndPan(rt, f);
    // The press comes before the two drag steps. In the frame of the press the mouse is still at
    // the starting point, so arming a drag moves nothing yet.
    handlePress(rt, f);
    continueHandleDrag(rt, f);
    continueKeyDrag(rt, f);
}

} // namespace

void EditorApp::Runtime::drawCurveEditor()
{
    Scene* scene = selectedSceneRecord();
    if (scene) {
        // A selected content track with keys takes precedence, even if a timeline track is
        // selected as well.
        if (SceneContentTrack* content = selectedContentCurveTrack(*this, *scene)) {
            drawSceneContentCurveEditor(*scene, *content);
            return;
        }
    }
    TimelineTrack* track = scene ? selectedCurveTrack(*this, *scene) : nullptr;
    if (!track) {
        // Clearing the flag makes the next track start afresh, with its view refitted, even if it
        // is the same track as before.
        timeline.curveEditorInitialised = false;
        resetCurveEditor(timeline);
        return;
    }
    if (!timeline.curveEditorInitialised) {
        timeline.curveTrackId.clear();
        timeline.curveViewComponent = -1;
        timeline.curveViewValid = false;
        resetCurveEditor(timeline);
        timeline.curveEditorInitialised = true;
    }
    // The component is kept when the selection changes, so it can be too high for the new track: 2
    // from a three-component property becomes 0 on a single-component one. It indexes the value
    // arrays, so this has to happen before any drawing.
    timeline.curveComponent = std::clamp(timeline.curveComponent, 0, curveComponentCount(track->property) - 1);
    drawHeader(*this, *track);
    ImGui::BeginDisabled(selection.selectedKeyframes.empty());
    ScopedDisabled disabled;
    drawTangentModeButtons(*this);
    drawPlot(*this, *track);
}

} // namespace kavro_engine
