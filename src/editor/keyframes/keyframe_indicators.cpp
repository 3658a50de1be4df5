// The keyframe indicator button and the three indicators of object, visual-layer and scene-content
// rows, which read and change the document through the runtime's keying operations.

#include "editor/keyframes/keyframe_indicators.hpp"

#include "editor/core/editor_constants.hpp"
#include "editor/core/panels_constants.hpp"

#include <imgui.h>

#include <string>

namespace kavro_engine {

namespace {

// Draws the key button of one Inspector row and turns its clicks into document edits. Each row
// method first reads the key state and key count, then hands them to the shared button with a
// closure that deletes the row's keys. A left click comes back as the return value and writes a
// key only when none sits at the playhead. Deletion starts from the context menu, either directly
// or through the runtime's dialog.
constexpr const char* kObjectKeyframeAdded = "Object keyframe added";
constexpr float kKeyframeIndicatorDotRadius = 4.0f;
constexpr const char* kKeyframeIndicatorKeyTooltip =
    "Keyframe exists. Left click: add/update. Right click: keyframe menu.";
constexpr const char* kKeyframeIndicatorAddTooltip = "Add keyframe at the current time. Right click: keyframe menu.";
constexpr const char* kKeyframeIndicatorPopupSuffix = "_context";
constexpr const char* kDeleteAllKeyframesItem = "Delete all keyframes";

} // namespace

bool drawKeyframeIndicatorButton(EditorApp::Runtime& runtime, const char* id, bool keyAtPlayhead, std::size_t keyCount,
                                 const std::function<void()>& deleteAll)
{
    // This item supplies only the hit area and has to come first: the rectangle, hover and
    // context-menu calls below refer to the last submitted item, while the visible button is
    // painted by hand into the draw list.
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(kKeyframeIndicatorWidth, ImGui::GetFrameHeight()));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float rounding = ImGui::GetStyle().FrameRounding;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg), rounding);
    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    drawList->AddCircleFilled(centre, kKeyframeIndicatorDotRadius,
                              ImGui::GetColorU32(keyAtPlayhead ? kKeyframeDotAtPlayhead : kKeyframeDotElsewhere));
    if (ImGui::IsItemHovered()) {
        drawList->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_NavHighlight), rounding, ImDrawFlags_None, 1.0f);
        ImGui::SetTooltip("%s", keyAtPlayhead ? kKeyframeIndicatorKeyTooltip : kKeyframeIndicatorAddTooltip);
    }
    const std::string popupId = std::string(id) + kKeyframeIndicatorPopupSuffix;
    // The popup gets an id of its own, built from the button's id, so every row whose button id
    // differs opens its own menu.
    if (ImGui::BeginPopupContextItem(popupId.c_str())) {
        // With no keys the item is shown greyed out, so deleteAll can't be started with nothing to
        // delete.
        if (ImGui::MenuItem(kDeleteAllKeyframesItem, nullptr, false, keyCount != 0)) {
            // A count of 1 deletes at once; a count of 3 goes to the dialog together with the
            // callback, which may then run after this frame. Callers' closures must therefore not
            // hold references to the row's data.
            if (keyCount == 1) {
                deleteAll();
            } else {
                runtime.requestDeleteAllKeyframes(keyCount, deleteAll);
            }
        }
        ImGui::EndPopup();
    }
    return pressed;
}

namespace {

// After an indicator keyed its property: the keying pushed its own undo step, so the Inspector's
// gesture adds none; then the change is reported.
void reportIndicatorKey(EditorApp::Runtime& runtime, const char* message)
{
    if (runtime.inspectorUndo.inspectorEditTracking) runtime.inspectorUndo.pendingSnapshotPushed = true;
    runtime.markProjectChanged(message, true);
}

} // namespace

bool EditorApp::Runtime::drawTransformKeyframeIndicator(const char* id, const SceneObject& object,
                                                        AnimatedProperty property)
{
    if (!hasValidSceneSelection()) return false;
    // Read before the button is drawn, because the click handling below has to judge the same
    // state that the dot showed.
    const bool keyAtPlayhead = hasObjectKeyframeAtPlayhead(object, property);
    const int sceneIndex = selection.selectedScene;
    // The closure keeps the scene index and a copy of the object id instead of the object
    // reference, since the scene's object list may have changed by the time it runs. The delete
    // method looks both up again.
    const bool pressed = drawKeyframeIndicatorButton(*this, id, keyAtPlayhead, objectPropertyKeyCount(object, property),
                                                     [this, sceneIndex, objectId = object.id, property] {
                                                         deleteObjectPropertyKeyframes(sceneIndex, objectId, property);
                                                     });
    // A click on an existing key writes nothing here, yet the caller still gets true and can react
    // to it.
    if (!pressed || keyAtPlayhead) return pressed;
    keyframeSelectedObjectProperty(property);
    reportIndicatorKey(*this, kObjectKeyframeAdded);
    return pressed;
}

bool EditorApp::Runtime::drawVisualLayerKeyframeIndicator(const char* id, const SceneVisualLayer& layer,
                                                          AnimatedProperty property)
{
    if (!hasValidSceneSelection()) return false;
    const bool keyAtPlayhead = hasVisualLayerKeyframeAtPlayhead(layer, property);
    const int sceneIndex = selection.selectedScene;
    const bool pressed =
        drawKeyframeIndicatorButton(*this, id, keyAtPlayhead, visualLayerPropertyKeyCount(layer, property),
                                    [this, sceneIndex, layerId = layer.id, property] {
                                        deleteVisualLayerPropertyKeyframes(sceneIndex, layerId, property);
                                    });
    if (!pressed || keyAtPlayhead) return pressed;
    keyframeSelectedVisualLayerProperty(property);
    reportIndicatorKey(*this, kVisualLayerKeyframeAdded);
    return pressed;
}

// The deletion closure uses the selected scene's index while keying uses the scene passed in, so
// the two must be the same scene. Unlike the two methods above, nothing is reported here:
// keyframeSceneContentProperty marks the project changed itself.
bool EditorApp::Runtime::drawSceneContentKeyframeIndicator(Scene& scene, SceneContentTarget target,
                                                           SceneContentProperty property, const char* id)
{
    const bool keyAtPlayhead = hasSceneContentKeyframeAtPlayhead(scene, target, property);
    const int sceneIndex = selection.selectedScene;
    const bool pressed = drawKeyframeIndicatorButton(
        *this, id, keyAtPlayhead, sceneContentPropertyKeyCount(scene, target, property),
        [this, sceneIndex, target, property] { deleteSceneContentPropertyKeyframes(sceneIndex, target, property); });
    if (pressed && !keyAtPlayhead) keyframeSceneContentProperty(scene, target, property);
    return pressed;
}

} // namespace kavro_engine
