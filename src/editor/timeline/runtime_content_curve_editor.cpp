// EditorApp::Runtime::drawSceneContentCurveEditor: the curve area for a hand or camera content track.
// It always shows the whole scene, plots the keys' first value component as a polyline, drags a key
// in time and value, and types a key's value in a small menu.

#include "editor/core/runtime.hpp"

#include "document/document_constants.hpp"
#include "editor/timeline/curve_math.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/widgets/property_labels.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/timeline/style_color.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kavro_engine {

namespace {

// The child area keeps this height even when the panel has less room left: with 120 pixels
// available, the child is still 180 high.
constexpr float kContentCurveMinimumHeight = 180.0f;
constexpr float kContentCurveSurfaceMinimumHeight = 140.0f;
constexpr const char* kContentCurveChild = "scene_content_curve_editor";
constexpr const char* kContentCurveSurface = "scene_content_curve_surface";
constexpr const char* kContentCurveMenu = "scene_content_curve_context";
constexpr const char* kContentCurveHelp = "LMB drag: move keyframe | RMB: edit value | wheel: zoom";
constexpr const char* kContentCurveKeyMoved = "Scene content curve keyframe moved";
constexpr const char* kContentCurveValueChanged = "Scene content curve value changed";

using Runtime = EditorApp::Runtime;

// Built anew on each call of drawSceneContentCurveEditor and handed through its steps; track and
// draw are borrowed for that call. hoveredKey stays -1 until drawKeys finds a key under the mouse,
// so the press and menu steps have to run after it.
struct ContentCurveFrame {
    SceneContentTrack* track = nullptr;
    ContentCurveMapping m;
    ImVec2 mouse;
    ImDrawList* draw = nullptr;
    bool hovered = false;
    int hoveredKey = -1;
};

ImVec2 keyPoint(const ContentCurveFrame& f, const Keyframe& key)
{
    return ImVec2(contentCurveX(f.m, key.timeTick), contentCurveY(f.m, key.value[0]));
}

void drawHeader(Runtime& rt, const SceneContentTrack& track)
{
    ImGui::SeparatorText(kCurveEditorTitle);
    ImGui::TextDisabled("Scene Content: %s", sceneContentPropertyLabel(track.property));
    ImGui::SameLine();
    if (ImGui::SmallButton("Fit All##content_curve_fit")) {
        // This view always shows everything; the requests wait for the track curve editor.
        rt.timeline.curveFitXRequested = true;
        rt.timeline.curveFitYRequested = true;
    }
    ImGui::SameLine();
    ImGui::TextDisabled("%s", kContentCurveHelp);
}

// Neighbouring keys are joined by straight lines whatever their interpolation is, so between two
// keys the line does not show the evaluated value.
void drawPlot(const ContentCurveFrame& f)
{
    const ContentCurveMapping& m = f.m;
    const ImU32 grid = styleColor(ImGuiCol_TableBorderLight);
    for (int i = 0; i <= 4; ++i) {
        const float x = m.originX + static_cast<float>(i) * m.width / 4.0f;
        const float y = m.originY + static_cast<float>(i) * m.height / 4.0f;
        f.draw->AddLine(ImVec2(x, m.originY), ImVec2(x, m.originY + m.height), grid, 1.0f);
        f.draw->AddLine(ImVec2(m.originX, y), ImVec2(m.originX + m.width, y), grid, 1.0f);
    }
    const std::vector<Keyframe>& keys = f.track->keyframes;
    const ImU32 curve = styleColor(ImGuiCol_SliderGrabActive);
    // Writing the test as i + 1 < size() matters because the size is unsigned: size() - 1 would
    // wrap round on an empty list. Three keys give two lines, 0 to 1 and 1 to 2.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        f.draw->AddLine(keyPoint(f, keys[i]), keyPoint(f, keys[i + 1]), curve, kCurveLineThickness);
    }
}

void drawKeys(ContentCurveFrame& f)
{
    const std::vector<Keyframe>& keys = f.track->keyframes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const ImVec2 point = keyPoint(f, keys[i]);
        const bool hovered =
            f.hovered && std::fabs(f.mouse.x - point.x) < kCurveHitBox && std::fabs(f.mouse.y - point.y) < kCurveHitBox;
        // Where hit boxes overlap, the later key overwrites the earlier one, which matches the
        // drawing order: the later circle lies on top.
        if (hovered) f.hoveredKey = static_cast<int>(i);
        f.draw->AddCircleFilled(point, hovered ? kCurveKeyActiveRadius : kCurveKeyRadius,
                                styleColor(hovered ? ImGuiCol_SliderGrabActive : ImGuiCol_Text));
    }
}

void handlePress(Runtime& rt, const ContentCurveFrame& f)
{
    if (!f.hovered || f.hoveredKey < 0 || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
    TimelineState& timeline = rt.timeline;
    timeline.contentCurveDragActive = true;
    timeline.contentCurveUndoPushed = false;
    // The drag remembers an index, not a pointer, because it lives across frames while the key
    // storage may change. continueDrag checks the index again before using it.
    timeline.contentCurveKeyIndex = static_cast<std::size_t>(f.hoveredKey);
    timeline.curveDragStartX = f.mouse.x;
    timeline.curveDragStartY = f.mouse.y;
}

// A press only arms the drag: the key follows the mouse once it has gone more than the timeline's
// drag threshold from the press, so that a click changes nothing.
void continueDrag(Runtime& rt, const ContentCurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (!timeline.contentCurveDragActive) return;
    std::vector<Keyframe>& keys = f.track->keyframes;
    // The release is handled before the index is checked, so the drag ends even if the key has
    // gone in the meantime. Without a snapshot nothing was moved, and the project is not marked as
    // changed.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (timeline.contentCurveUndoPushed) {
            // Sorting waits for the release because contentCurveKeyIndex must name the same key
            // for the whole drag; sorting earlier could put another key at that index once the
            // dragged one passes a neighbour.
            sortKeyframesByTick(keys);
            rt.markProjectChanged(kContentCurveKeyMoved, true);
        }
        timeline.contentCurveDragActive = false;
        timeline.contentCurveUndoPushed = false;
        return;
    }
    if (timeline.contentCurveKeyIndex >= keys.size()) return;
    // The threshold counts only until the snapshot is taken. After that the key follows the mouse
    // even back to the place of the press. The snapshot has to come before the first write so that
    // it holds the old time and value.
    if (!timeline.contentCurveUndoPushed) {
        const float moved =
            std::fabs(f.mouse.x - timeline.curveDragStartX) + std::fabs(f.mouse.y - timeline.curveDragStartY);
        if (!(moved > kTimelineDragThreshold)) return;
        rt.pushUndoSnapshot();
        timeline.contentCurveUndoPushed = true;
    }
    Keyframe& key = keys[timeline.contentCurveKeyIndex];
    key.timeTick = contentCurveTickAt(f.m, f.mouse.x);
    key.value[0] = contentCurveValueAt(f.m, f.mouse.y);
    rt.refreshEvaluation();
}

// The value menu: one undo step per opening, taken at its first change.
void drawValueMenu(Runtime& rt, const ContentCurveFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (f.hovered && f.hoveredKey >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // The menu stores its key in the same field as the drag, and again as an index that is
        // checked against the key count before use.
        timeline.contentCurveKeyIndex = static_cast<std::size_t>(f.hoveredKey);
        timeline.contentCurveValueUndoPushed = false;
        ImGui::OpenPopup(kContentCurveMenu);
    }
    ScopedPopup popup(ImGui::BeginPopup(kContentCurveMenu));
    if (!popup.open || timeline.contentCurveKeyIndex >= f.track->keyframes.size()) return;
    Keyframe& key = f.track->keyframes[timeline.contentCurveKeyIndex];
    // The widget edits a copy, so the key is written only when a change is reported and after the
    // undo snapshot has captured the old value.
    float value = key.value[0];
    if (NumberInput::inputFloat("Value", value, 0.0f, 0.0f, "%.3f")) {
        if (!timeline.contentCurveValueUndoPushed) {
            rt.pushUndoSnapshot();
            timeline.contentCurveValueUndoPushed = true;
        }
        key.value[0] = value;
        rt.refreshEvaluation();
        rt.markProjectChanged(kContentCurveValueChanged, false);
    }
    ImGui::Text("Time: %.3fs", static_cast<double>(key.timeTick) / kTicksPerSecond);
}

void drawRangeLabel(const ContentCurveFrame& f)
{
    char text[128];
    // The buffer holds the longest text: a float printed with %f takes at most 47 characters
    // (sign, 39 digits, point, 6 decimals), so two of them and the 10 fixed characters make 104,
    // plus the terminator.
    std::snprintf(text, sizeof text, "Value %f .. %f", static_cast<double>(f.m.bottom), static_cast<double>(f.m.top));
    f.draw->AddText(ImVec2(f.m.originX + 6.0f, f.m.originY + 5.0f), styleColor(ImGuiCol_Text), text);
}

} // namespace

void EditorApp::Runtime::drawSceneContentCurveEditor(Scene& scene, SceneContentTrack& track)
{
    // The flag is shared with drawCurveEditor, which clears it when it has no track to draw.
    timeline.curveEditorInitialised = true;
    drawHeader(*this, track);
    const float height = std::max(ImGui::GetContentRegionAvail().y, kContentCurveMinimumHeight);
    ScopedChild child(ImGui::BeginChild(kContentCurveChild, ImVec2(0.0f, height), ImGuiChildFlags_Border,
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoScrollbar));
    if (!child.visible) return;
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(available.x, kCurveSurfaceMinimumWidth),
                      std::max(available.y, kContentCurveSurfaceMinimumHeight));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The invisible button claims the surface, so a left drag over it does not move the window.
    // The hover query below refers to the last item and must follow it directly.
    ImGui::InvisibleButton(kContentCurveSurface, size);
    ContentCurveFrame f;
    f.track = &track;
    f.hovered = ImGui::IsItemHovered();
    f.mouse = ImGui::GetIO().MousePos;
    f.draw = ImGui::GetWindowDrawList();
    // The mapping is worked out from the keys and the scene duration in each frame, so no view
    // range is stored for this editor.
    f.m = contentCurveMapping(track.keyframes, scene.duration, origin.x, origin.y, size.x, size.y);
    drawPlot(f);
    drawKeys(f);
    handlePress(*this, f);
    continueDrag(*this, f);
    // The drag may have stretched the range; the menu and the label use this frame's keys.
    f.m = contentCurveMapping(track.keyframes, scene.duration, origin.x, origin.y, size.x, size.y);
    drawValueMenu(*this, f);
    drawRangeLabel(f);
}

} // namespace kavro_engine
