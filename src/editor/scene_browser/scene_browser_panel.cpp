// The Scene Browser panel: scene list and buttons, then the selected scene's settings, visual
// layers, pencil and objects.

#include "editor/scene_browser/scene_browser_panel.hpp"

#include "document/document_constants.hpp"
#include "document/sequence_timing.hpp"
#include "editor/previews/asset_preview_blocks.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/scene_browser/scene_browser_context.hpp"
#include "editor/scene_browser/scene_browser_labels.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/name_field_input.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/core/panels_constants.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kavro_engine {

namespace {

// The whole panel is drawn again on each call, and input is applied as it is found: simple values
// are written into the scene and followed by markChanged, while selecting, creating, moving and
// deleting go through the context's callbacks. Since those callbacks can change the lists or the
// selection, the selected scene is looked up only after the buttons and scene list have run, and
// the layer and object loops stop after a deletion. Row code depends on ImGui's notion of the last
// item: the selectable comes first, then the stripe, click tests and context menu that refer to
// it, and only then the check box or lock button.
constexpr const char* kSceneVisibilityChanged = "Scene visibility changed";
constexpr const char* kSceneRenamed = "Scene renamed";
constexpr const char* kSceneDurationChanged = "Scene duration changed";
constexpr const char* kClipDurationCustom = "Clip duration is custom";
constexpr const char* kClipDurationAuto = "Clip duration follows scene";
constexpr const char* kClipDurationTooltip =
    "Auto follows Scene Duration. Resizing the clip in Timeline switches it to Custom.";
constexpr const char* kPencilVisibilityChanged = "Pencil visibility changed";
constexpr const char* kDepthContourSuffix = " [Depth Contour]";
constexpr const char* kLocateInAssetLibrary = "Locate in Asset Library";
constexpr const char* kSyncSceneToPreview = "Sync scene rotation to inspector preview";
constexpr const char* kSyncPreviewToScene = "Sync inspector preview rotation to scene";
constexpr const char* kUnlockRotationTooltip = "Unlock preview rotation sync";
constexpr const char* kLockRotationTooltip = "Lock scene rotation to Inspector preview";

constexpr ImVec4 kProjectLineColor(0.45f, 0.72f, 0.92f, 1.0f);
constexpr ImVec4 kLayerColor(0.18f, 0.72f, 0.92f, 1.0f);
constexpr ImVec4 kHighlightGreen(0.22f, 0.88f, 0.42f, 1.0f);
constexpr float kStripeWidth = 3.0f;
constexpr float kHighlightStripeWidth = 5.0f;
// Room kept at a row's left for its stripe, so that the stripe lies beside the label's first letter
// rather than over it (the selectable draws its label from its own left edge).
constexpr float kStripeRoom = kHighlightStripeWidth + 2.0f;

ImVec4 withAlpha(ImVec4 colour, float alpha)
{
    return ImVec4(colour.x, colour.y, colour.z, alpha);
}

// A row's selectable, begun after the room kept for its stripe; size.x is the whole row's width.
bool rowSelectable(const char* label, bool selected, ImVec2 size)
{
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + kStripeRoom);
    // With a stripe room of 5 + 2 = 7, a row 200 wide becomes a selectable 193 wide that starts 7
    // further right. The lower bound of 1 matters because ImGui takes a width of 0 as "use all the
    // remaining width".
    return ImGui::Selectable(label, selected, ImGuiSelectableFlags_None,
                             ImVec2(std::max(size.x - kStripeRoom, 1.0f), size.y));
}

// The left edge of the row whose selectable was the last item.
float rowLeft()
{
    // Undoes the shift made by rowSelectable. It has to be called before another widget is
    // submitted, since the rectangle is that of the last item.
    return ImGui::GetItemRectMin().x - kStripeRoom;
}

// A coloured bar along the left edge of the row whose selectable was the last item.
void drawStripe(ImVec4 colour, float width)
{
    const float left = rowLeft();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // Drawing into the window's draw list submits no item, so click and hover tests made after the
    // stripe still refer to the row.
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(left, min.y), ImVec2(left + width, max.y),
                                              ImGui::GetColorU32(colour));
}

// A visibility check box in the row's colour; true when it changed the value.
bool drawVisibilityCheckbox(const char* id, bool& value, ImVec4 colour)
{
    // Continues the line of the previous item, so the row must have been made narrower beforehand,
    // as rowWidthBesideSquare does.
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_CheckMark, colour);
    const bool changed = ImGui::Checkbox(id, &value);
    ImGui::PopStyleColor();
    return changed;
}

// The width of a row that leaves room for one square button or check box on its right.
float rowWidthBesideSquare()
{
    // With 300 available, a spacing of 8 and a frame height of 20, the row gets 300 - 28 = 272. A
    // very narrow panel still yields 1, never zero or a negative width.
    const float spare = ImGui::GetStyle().ItemSpacing.x + ImGui::GetFrameHeight();
    return std::max(ImGui::GetContentRegionAvail().x - spare, 1.0f);
}

bool validIndex(int index, std::size_t size)
{
    // A negative index stands for no selection and is rejected before the conversion to unsigned.
    // With an empty list even index 0 fails, as 0 < 0 is false.
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

void setSceneVisibility(Project& project, Scene& scene, bool enabled)
{
    scene.enabled = enabled;
    // A scene may stand in the sequence more than once. All its entries take the new value, so
    // hiding a scene with three clips disables all three and overrides any that differed.
    for (SequenceEntry& entry : project.sequence) {
        if (entry.sceneId == scene.id) entry.enabled = enabled;
    }
}

// Returns whether "Add scene" was pressed.
bool drawSceneButtons(SceneBrowserContext& context)
{
    // The result is handed on to the scene settings, which put the keyboard focus into the name
    // field in the same frame.
    const bool added = ImGui::Button("Add scene");
    if (added) context.createScene();
    // A narrow panel wraps the buttons onto a second row rather than cutting the last one.
    sameLineIfFits(smallButtonWidth("Duplicate"));
    // The selection is read after createScene has run, so a scene it selects enables these buttons
    // at once. No return may come between here and EndDisabled, which has to match this call.
    ImGui::BeginDisabled(context.selection->selectedScene < 0);
    if (ImGui::Button("Duplicate")) context.duplicateScene();
    sameLineIfFits(smallButtonWidth("Up"));
    if (ImGui::Button("Up")) context.moveScene(-1);
    sameLineIfFits(smallButtonWidth("Down"));
    if (ImGui::Button("Down")) context.moveScene(1);
    sameLineIfFits(smallButtonWidth("Delete"));
    if (ImGui::Button("Delete")) context.requestDeleteScene();
    ImGui::EndDisabled();
    ImGui::Separator();
    return added;
}

void drawSceneList(SceneBrowserContext& context, Project& project)
{
    for (std::size_t i = 0; i < project.scenes.size(); ++i) {
        Scene& scene = project.scenes[i];
        const int index = static_cast<int>(i);
        const bool selected = index == context.selection->selectedScene;
        const ImVec4 colour = context.sceneColor(index, scene.timelineColor);
        // The index keeps the rows' ImGui ids apart: two scenes may share a name, and each row
        // uses the same check box id.
        ImGui::PushID(index);
        bool clicked = false;
        {
            // The inner block ends the header colours right after the selectable, before the
            // stripe and check box are drawn.
            ScopedHeaderColors header = pushHeaderColors(withAlpha(colour, selected ? 0.7f : 0.24f));
            // The row leaves room on its right for the visibility check box, which then covers none of it.
            clicked = rowSelectable(scene.name.c_str(), selected, ImVec2(rowWidthBesideSquare(), 0.0f));
        }
        drawStripe(withAlpha(colour, selected ? 1.0f : 0.55f), kStripeWidth);
        if (clicked) context.selectScene(index);
        // The check box edits a copy, so the scene and its sequence entries change together in
        // setSceneVisibility.
        bool enabled = scene.enabled;
        if (drawVisibilityCheckbox("##visible", enabled, colour)) {
            setSceneVisibility(project, scene, enabled);
            context.markChanged(kSceneVisibilityChanged, true);
        }
        ImGui::PopID();
    }
}

void drawClipDurationCombo(SceneBrowserContext& context, Project& project, const Scene& scene)
{
    // The combo shows the mode of the scene's first sequence entry. If its clips are Custom and
    // Auto in that order, it shows Custom; a scene without a clip shows Auto.
    int mode = 0;
    for (const SequenceEntry& entry : project.sequence) {
        if (entry.sceneId != scene.id) continue;
        mode = entry.durationMode == SequenceDurationMode::Custom ? 1 : 0;
        break;
    }
    const std::string sceneId = scene.id; // the scene may be moved by the edit below
    fitNextItemToLabel("Clip duration");
    if (ImGui::BeginCombo("Clip duration", mode == 1 ? "Custom" : "Auto")) {
        const char* items[] = {"Auto", "Custom"};
        for (int item = 0; item < 2; ++item) {
            // Choosing the current mode applies it again: clips of the scene may differ.
            if (ImGui::Selectable(items[item], item == mode)) {
                setSequenceDurationMode(project, sceneId,
                                        item == 1 ? SequenceDurationMode::Custom : SequenceDurationMode::Auto);
                context.markChanged(item == 1 ? kClipDurationCustom : kClipDurationAuto, false);
            }
            // Puts the keyboard focus on the current mode when the list opens.
            if (item == mode) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    // Stands outside the block above so that the closed combo shows its tooltip too.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kClipDurationTooltip);
}

void drawSceneSettings(SceneBrowserContext& context, Project& project, Scene& scene, bool sceneAdded)
{
    ImGui::Separator();
    ImGui::TextColored(context.sceneColor(context.selection->selectedScene, scene.timelineColor), "Selected scene");
    // Focus goes to the next widget submitted, so nothing may be inserted between this call and
    // the name field.
    if (sceneAdded) ImGui::SetKeyboardFocusHere(0);
    EditorDocumentState& document = *context.document;
    // Text kept for another scene (the selection moved this frame) is not this scene's name.
    if (inputNameField("Name", document.sceneNameBuffer, scene.id)) {
        scene.name = nameFieldText(document.sceneNameBuffer);
        context.markChanged(kSceneRenamed, true);
    }
    // The input edits a copy. The new value goes through setSceneDuration, which is given the
    // whole project and the scene's id, and not directly into the field.
    float duration = scene.duration;
    if (NumberInput::inputFloat("Duration", duration, 1.0f, 10.0f, "%.2f s",
                                NumberInput::boundedRange(kMinEditedSceneDuration, kMaxEditedSceneDuration))) {
        setSceneDuration(project, scene.id, duration);
        context.markChanged(kSceneDurationChanged, false);
    }
    drawClipDurationCombo(context, project, scene);
}

void drawVisualLayers(SceneBrowserContext& context, Scene& scene)
{
    ImGui::SeparatorText("Visual Layers");
    if (scene.visualLayers.empty()) ImGui::TextDisabled("No visual layers");
    for (std::size_t j = 0; j < scene.visualLayers.size(); ++j) {
        SceneVisualLayer& layer = scene.visualLayers[j];
        const int index = static_cast<int>(j);
        const bool selected = index == context.selection->selectedVisualLayer;
        // The layer's id, not its position, identifies the row, so an open context menu stays with
        // its layer when the order changes. Two layers with the same id in a scene would collide.
        ImGui::PushID(layer.id.c_str());
        bool clicked = false;
        {
            ScopedHeaderColors header = pushHeaderColors(withAlpha(kLayerColor, selected ? 0.68f : 0.2f));
            // The suffix is for the row only; the context menu below shows the plain name.
            const std::string label = layer.name + kDepthContourSuffix;
            clicked = rowSelectable(label.c_str(), selected, ImVec2(rowWidthBesideSquare(), 0.0f));
        }
        drawStripe(withAlpha(kLayerColor, selected ? 1.0f : 0.55f), kStripeWidth);
        // A right click selects the layer as well, so the menu it opens belongs to the selected
        // row. The callback is tested because calling an empty std::function throws.
        if ((clicked || ImGui::IsItemClicked(ImGuiMouseButton_Right)) && context.selectVisualLayer)
            context.selectVisualLayer(index);
        // The choice is only noted here, because the rest of the row still uses the layer that the
        // deletion would remove.
        bool deleteChosen = false;
        {
            // Has to follow the selectable without another widget in between, as the menu opens on
            // the last item. The block closes the popup before the check box is drawn, which would
            // otherwise land inside it.
            ScopedPopup popup(ImGui::BeginPopupContextItem("visual_layer_context", ImGuiPopupFlags_MouseButtonRight));
            if (popup.open) {
                ImGui::TextDisabled("%s", layer.name.c_str());
                ImGui::Separator();
                if (ImGui::MenuItem(kLocateInAssetLibrary) && context.selectAsset) context.selectAsset(layer.assetId);
                ImGui::Separator();
                deleteChosen = ImGui::MenuItem("Delete");
            }
        }
        bool enabled = layer.enabled;
        if (drawVisibilityCheckbox("##visual_layer_visible", enabled, kLayerColor)) {
            layer.enabled = enabled;
            context.markChanged(kVisualLayerVisibilityChanged, true);
        }
        ImGui::PopID();
        // The list changed under the loop: it is drawn again next frame.
        if (deleteChosen && context.deleteVisualLayer) {
            // The row's id has been popped by now, so leaving the loop here keeps ImGui's id stack
            // balanced.
            context.deleteVisualLayer(index);
            break;
        }
    }
}

void drawPencilRow(SceneBrowserContext& context, Scene& scene)
{
    const ImVec4 colour = context.sceneColor(context.selection->selectedScene, "hand");
    const bool selected = context.selection->sceneContentSelected;
    ImGui::PushID("pencil");
    bool clicked = false;
    {
        ScopedHeaderColors header = pushHeaderColors(withAlpha(colour, selected ? 0.68f : 0.2f));
        // The part after ## belongs to the widget's id and is not shown.
        clicked = rowSelectable("Pencil##scene_pencil", selected, ImVec2(rowWidthBesideSquare(), 0.0f));
    }
    drawStripe(withAlpha(colour, selected ? 1.0f : 0.5f), kStripeWidth);
    // Only a left click selects the pencil; this row has no context menu.
    if (clicked && context.selectSceneContent) context.selectSceneContent();
    bool visible = scene.content.hand.visible;
    if (drawVisibilityCheckbox("##pencil_visible", visible, colour)) {
        scene.content.hand.visible = visible;
        context.markChanged(kPencilVisibilityChanged, true);
    }
    ImGui::PopID();
}

bool rotationLockBound(const SceneBrowserContext& context)
{
    // drawRotationLockButton and the row code call these four without testing them again. If one
    // is unbound, no row gets a lock and no width is set aside for it.
    return context.isObjectRotationLinked && context.toggleObjectRotationLink && context.toggleIconButton &&
           context.assetSupportsRotationPreview;
}

void drawRotationLockButton(SceneBrowserContext& context, int objectIndex, ImVec2 rowMin, float rowWidth)
{
    // The button is placed back on a row that is already finished, so the cursor is saved here and
    // restored at the end; otherwise the next row would start from the button's position.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    // rowWidth is the full width including the square. With a left edge of 10, a width of 300 and
    // a frame height of 20, the button starts at 290 and ends flush with the row at 310.
    ImGui::SetCursorScreenPos(ImVec2(rowMin.x + rowWidth - ImGui::GetFrameHeight(), rowMin.y));
    // Read once before the toggle, so icon and tooltip agree within the frame of the click; the
    // new state shows in the next one.
    const bool linked = context.isObjectRotationLinked(objectIndex);
    if (context.toggleIconButton("##object_rotation_lock", linked)) context.toggleObjectRotationLink(objectIndex);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
        ImGui::SetTooltip("%s", linked ? kUnlockRotationTooltip : kLockRotationTooltip);
    ImGui::SetCursorScreenPos(cursor);
}

// The hovered object's asset: its preview, facts and placements, as the Asset Library shows them.
// A mesh shows its thumbnail: only the Inspector draws the live preview.
void drawObjectTooltip(SceneBrowserContext& context, const AssetRecord* asset)
{
    // Objects whose asset is unknown or disabled get no tooltip.
    if (!asset || !asset->enabled || !context.assetPreviewInfo) return;
    const Project& project = context.document->project;
    EditorUiState& ui = *context.ui;
    const AssetPreviewInfo info = context.assetPreviewInfo(*asset);
    // The condition covers the whole expression: a thumbnail is requested only for a raster or
    // mesh asset and only when the callback is bound. Otherwise the texture is 0, meaning none.
    const uint64_t texture = (info.raster || info.mesh) && context.assetThumbnail ? context.assetThumbnail(*asset) : 0;
    drawAssetTooltip(*asset, info, texture, AssetUsageInfo{countAssetUsages(project, *asset), true},
                     &ui.previewPose(asset->id), VulkanPreviewCallback{}, ui.useRightMouseButtonForRotations,
                     ui.previewBackground, project.settings.previewEdges);
}

// The object's context menu; true when "Delete" was chosen.
bool drawObjectContextMenu(SceneBrowserContext& context, const SceneObject& object, const std::string& caption,
                           int objectIndex)
{
    ScopedPopup popup(ImGui::BeginPopupContextItem("object_context", ImGuiPopupFlags_MouseButtonRight));
    if (!popup.open) return false;
    ImGui::TextDisabled("%s", caption.c_str());
    ImGui::Separator();
    // This action and the two rotation actions run while the menu is open. Deletion is only
    // returned to the caller, which still needs the object's row and id scope.
    if (ImGui::MenuItem(kLocateInAssetLibrary) && context.selectAsset) context.selectAsset(object.assetId);
    // The separator is tied to the sync item, so an unbound callback leaves no stray line.
    if (context.syncObjectRotationFromPreview) {
        ImGui::Separator();
        if (ImGui::MenuItem(kSyncSceneToPreview)) context.syncObjectRotationFromPreview(objectIndex);
    }
    if (context.captureObjectRotationOffset && ImGui::MenuItem(kSyncPreviewToScene))
        context.captureObjectRotationOffset(objectIndex);
    ImGui::Separator();
    return ImGui::MenuItem("Delete");
}

void drawObjects(SceneBrowserContext& context, Scene& scene)
{
    ImGui::SeparatorText("Objects");
    drawPencilRow(context, scene);

    const EditorSelection& selection = *context.selection;
    const std::vector<AssetRecord>& assets = context.document->project.assets;
    const AssetRecord* highlightedAsset = nullptr;
    // An asset's objects are highlighted only while neither an object nor a visual layer is
    // selected. The index is checked against the list because it may be negative or lie past the
    // end.
    if (selection.selectedObject < 0 && selection.selectedVisualLayer < 0 &&
        validIndex(selection.selectedAsset, assets.size()))
        highlightedAsset = &assets[static_cast<std::size_t>(selection.selectedAsset)];
    const bool lockBound = rotationLockBound(context);

    for (std::size_t k = 0; k < scene.objects.size(); ++k) {
        const SceneObject& object = scene.objects[k];
        const int index = static_cast<int>(k);
        const bool selected = index == selection.selectedObject;
        const ImVec4 colour = context.accentColor(index);
        const AssetRecord* asset = findAsset(assets, object.assetId);
        const SceneObjectLabel label = context.sceneObjectLabel(object, asset);
        // Only procedural assets are highlighted; selecting another kind of asset leaves its
        // objects in their usual colours.
        const bool highlighted = highlightedAsset && highlightedAsset->type == AssetKind::Procedural &&
                                 highlightedAsset->id == object.assetId;
        // At most one row, the selected one, carries the lock. lockBound is tested before the
        // callback is called, as the callback may be empty.
        const bool lock = selected && lockBound && context.assetSupportsRotationPreview(object.assetId);

        ImGui::PushID(index);
        const float available = ImGui::GetContentRegionAvail().x;
        // With 300 available, a spacing of 8 and a frame height of 20, the locked row is 272 wide
        // and the others keep the full 300.
        const float squareSpace = lock ? ImGui::GetStyle().ItemSpacing.x + ImGui::GetFrameHeight() : 0.0f;
        const float rowWidth = std::max(available - squareSpace, 1.0f);
        bool clicked = false;
        {
            const float alpha = selected ? 0.68f : (highlighted ? 0.52f : 0.2f);
            ScopedHeaderColors header = pushHeaderColors(withAlpha(colour, alpha));
            // The row ends before the lock square, so it needs no overlap mode: an overlapping item
            // answers only when it was hovered in the previous frame, which loses a click made as
            // the pointer arrives.
            // As high as the lock square, which would otherwise reach into the row below.
            clicked =
                rowSelectable(label.text.c_str(), selected, ImVec2(rowWidth, lock ? ImGui::GetFrameHeight() : 0.0f));
        }
        // The row's corners are kept now because later widgets replace the last item, and both the
        // frame and the lock button need them.
        const ImVec2 rowMin(rowLeft(), ImGui::GetItemRectMin().y);
        const ImVec2 rowMax = ImGui::GetItemRectMax();
        if (ImGui::IsItemHovered()) drawObjectTooltip(context, asset);
        if (highlighted) {
            const ImVec4 green = withAlpha(kHighlightGreen, selected ? 1.0f : 0.88f);
            drawStripe(green, kHighlightStripeWidth);
            // The half-pixel inset keeps the one-pixel line within the row. The right side uses
            // the available width, not the row's, so the frame also encloses the lock square.
            ImGui::GetWindowDrawList()->AddRect(ImVec2(rowMin.x + 0.5f, rowMin.y + 0.5f),
                                                ImVec2(rowMin.x + available - 0.5f, rowMax.y - 0.5f),
                                                ImGui::GetColorU32(green), 0.0f, 0, 1.0f);
        } else {
            drawStripe(withAlpha(colour, selected ? 1.0f : 0.5f), kStripeWidth);
        }
        // Either button selects the object. The lock was decided from the selection before this
        // click, so it appears on a newly selected row in the next frame.
        if (clicked || ImGui::IsItemClicked(ImGuiMouseButton_Right)) context.selectObject(index);
        const bool deleteChosen = drawObjectContextMenu(context, object, label.caption, index);
        // Comes after the context menu, which would otherwise attach to this button instead of the
        // row.
        if (lock) drawRotationLockButton(context, index, rowMin, available);
        ImGui::PopID();
        // The list changed under the loop: the rows below appear again next frame.
        if (deleteChosen) {
            // From here on the object reference may be dangling, so it must not be used after this
            // call.
            context.deleteObject(index);
            break;
        }
    }
}

} // namespace

// The document, selection and ui pointers must be set, as they are used without a test. So must
// the scene callbacks, accentColor, sceneObjectLabel, selectObject and deleteObject; the remaining
// ones are tested before use.
void drawSceneBrowserPanel(SceneBrowserContext& context)
{
    // ImGui requires End for each Begin, even when the window is collapsed, so the guard is
    // created before the early return.
    ScopedWindow window(ImGui::Begin(kSceneBrowserWindow));
    if (!window.visible) return;
    Project& project = context.document->project;

    // The name is passed as an argument, so a percent sign in it is shown as it is.
    ImGui::TextColored(kProjectLineColor, "Project: %s", project.name.c_str());
    ImGui::Text("Scenes: %zu", project.scenes.size());
    const bool sceneAdded = drawSceneButtons(context);
    drawSceneList(context, project);

    // Read only after the buttons and the list, which may have changed the selection in this
    // frame. With no valid selection, the panel ends after the list.
    const int sceneIndex = context.selection->selectedScene;
    if (!validIndex(sceneIndex, project.scenes.size())) return;
    // Taken this late because adding, moving or removing a scene above could have moved the
    // elements and left an earlier reference dangling.
    Scene& scene = project.scenes[static_cast<std::size_t>(sceneIndex)];
    drawSceneSettings(context, project, scene, sceneAdded);
    drawVisualLayers(context, scene);
    drawObjects(context, scene);
}

} // namespace kavro_engine
