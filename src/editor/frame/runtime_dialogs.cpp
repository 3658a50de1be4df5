// EditorApp::Runtime's modal dialogs: Editor Settings, the unsaved-changes question of a close, and
// the confirmations of deleting a scene, all keys of a parameter and a procedural asset. Each is
// raised by state set elsewhere, opened on the next frame it is drawn, and clears its state on every
// way out.

#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/frame/dialog_layout.hpp"
#include "editor/widgets/number_input.hpp"

#include <imgui.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kavro_engine {

namespace {

// Draws five modal dialogs, called once per interface frame by drawUi after the dimming overlay.
// Each function returns early when nothing is requested, opens its popup, and draws the body and
// calls EndPopup only if beginModal reports Shown. Settings, close and scene deletion use a
// requested, an open-pending and a shown flag; the keyframe and procedural dialogs treat a stored
// action or id as the request. isModalDialogOpen reads the same state, so a value left set keeps
// the overlay up after the popup has gone. The answers go out through saveEditorConfig, the
// window's close flag, deleteSelectedScene, the stored action or deleteAsset.
constexpr const char* kEditorSettingsPopup = "Editor Settings##settings";
// ImGui shows the part before ## as the title and hashes the whole string into the popup's id, so
// opening and beginning a dialog must use the same constant.
constexpr const char* kCloseProjectPopup = "Unsaved Project Changes##close_project_dialog";
constexpr const char* kDeleteScenePopup = "Delete Scene##delete_scene_dialog";
constexpr const char* kDeleteKeyframesPopup = "Delete all keyframes##inspector_keyframe_delete";
constexpr const char* kDeleteProceduralPopup = "Delete procedural asset##asset_delete_confirmation";
constexpr float kSettingsCloseButtonWidth = 100.0f;
constexpr float kDeleteKeyframesButtonWidth = 90.0f;
constexpr float kDeleteProceduralButtonWidth = 100.0f;
constexpr const char* kSettingsPreviewHeading = "Preview settings";
constexpr const char* kSettingsHoverWidthLabel = "Preset hover preview width";
constexpr float kSettingsHoverWidthSpeed = 5.0f;
constexpr float kSettingsHoverWidthMin = 240.0f;
constexpr float kSettingsHoverWidthMax = 900.0f;
constexpr const char* kSettingsIconSizeLabel = "Preset Browser icon size";
constexpr float kSettingsIconSizeSpeed = 2.0f;
constexpr float kSettingsIconSizeMin = 96.0f;
constexpr float kSettingsIconSizeMax = 240.0f;
constexpr const char* kSettingsPixelFormat = "%.0f px";
constexpr const char* kSettingsAutoRegenerateLabel = "Regenerate previews when parameters change";
constexpr const char* kSettingsRightMouseLabel = "Use Right mouse button for rotations";
constexpr const char* kSettingsScreenshotLabel = "Screenshot resolution";
constexpr const char* kSettingsPreviewFormatLabel = "Inspector preview format";
constexpr const char* kSettingsBackgroundLabel = "Preview background";
constexpr const char* kSettingsVulkanPreviewLabel = "Use Vulkan asset preview and PNG generation (experimental)";
constexpr const char* kSettingsVulkanNote =
    "Uses an offscreen Vulkan target for mesh PNGs; falls back to CPU on failure.";
constexpr const char* kSettingsHoverNote = "Hover the mesh image, not its name, to show the enlarged preview.";
constexpr const char* kSettingsCloseButton = "Close";
// The position in each of these item lists is the number settingsCombo writes to the settings, so
// reordering or inserting items changes what an already stored index selects.
constexpr const char* kScreenshotResolutionItems[] = {"1920x1080", "4K (3840x2160)", "8K (7680x4320)"};
constexpr const char* kPreviewAspectItems[] = {"4:3", "16:10", "16:9"};
constexpr const char* kPreviewBackgroundItems[] = {"Checkerboard", "Gray", "White", "Cream", "Greenscreen"};
constexpr const char* kCloseProjectQuestion = "The project has unsaved changes. Save them before closing?";
constexpr const char* kSaveButton = "Save";
constexpr const char* kCancelButton = "Cancel";
constexpr const char* kDontSaveButton = "Don't save";
constexpr const char* kDeleteButton = "Delete";
constexpr const char* kDeleteSceneQuestionFormat =
    "Delete scene \"%s\"? Its objects, content and animation will also be removed.";
constexpr const char* kDeleteSceneGone = "The selected scene is no longer available.";
// The %zu needs a std::size_t argument, the type requestDeleteAllKeyframes takes its count in.
constexpr const char* kDeleteKeyframesQuestionFormat = "Delete all %zu keyframes for this parameter?";
constexpr const char* kDeleteProceduralQuestionFormat = "Delete procedural asset '%s'?";
constexpr const char* kDeleteProceduralNote =
    "The .kavro-proc.json file and generated cache will be removed from disk.";

// A drag field of the Editor Settings; a typed value outside the range is clamped too.
bool settingsDrag(const char* label, float& value, float speed, float min, float max)
{
    // The widget edits a copy, so the setting changes only when an edit is reported, and then only
    // to a value in range. For the hover width, a typed 1000 is stored as 900 and a typed 100 as
    // 240. A stored value already out of range stays as it is until it is edited.
    float edited = value;
    if (!NumberInput::dragFloat(label, edited, speed, min, max, kSettingsPixelFormat)) return false;
    value = std::clamp(edited, min, max);
    return true;
}

// A combo over fixed items; an index outside them shows item 0. True when an item was chosen.
template <std::size_t N> bool settingsCombo(const char* label, int32_t& index, const char* const (&items)[N])
{
    // Only the displayed item is corrected, not the setting: with three items an index of 7 shows
    // item 0 and stays 7 until the user picks something. The range check also keeps items[shown]
    // inside the array.
    const int32_t shown = index >= 0 && static_cast<std::size_t>(index) < N ? index : 0;
    // BeginCombo is false while the list is closed, and EndCombo may be called only after it
    // returned true.
    if (!ImGui::BeginCombo(label, items[shown])) return false;
    bool chosen = false;
    for (std::size_t i = 0; i < N; ++i) {
        const bool selected = static_cast<int32_t>(i) == shown;
        if (ImGui::Selectable(items[i], selected)) {
            index = static_cast<int32_t>(i);
            // Choosing the item that is already current counts as a choice too, so the caller
            // saves even though the index is the same.
            chosen = true;
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return chosen;
}

// Draws the settings; true when "Close" was pressed. Every change is saved at once.
bool drawEditorSettingsBody(EditorApp::Runtime& runtime)
{
    EditorUiState& ui = runtime.ui;
    ImGui::TextUnformatted(kSettingsPreviewHeading);
    ImGui::Separator();
    bool changed = settingsDrag(kSettingsHoverWidthLabel, ui.presetHoverPreviewWidth, kSettingsHoverWidthSpeed,
                                kSettingsHoverWidthMin, kSettingsHoverWidthMax);
    // The results are joined with |= and not ||, because || would skip the remaining widgets in
    // the frame where an earlier one changed, and they would vanish for that frame.
    changed |= settingsDrag(kSettingsIconSizeLabel, ui.presetBrowserIconSize, kSettingsIconSizeSpeed,
                            kSettingsIconSizeMin, kSettingsIconSizeMax);
    changed |= ImGui::Checkbox(kSettingsAutoRegenerateLabel, &ui.autoRegenerateProceduralPreview);
    changed |= ImGui::Checkbox(kSettingsRightMouseLabel, &ui.useRightMouseButtonForRotations);
    changed |= settingsCombo(kSettingsScreenshotLabel, ui.screenshotResolution, kScreenshotResolutionItems);
    changed |= settingsCombo(kSettingsPreviewFormatLabel, ui.inspectorPreviewAspect, kPreviewAspectItems);
    changed |= settingsCombo(kSettingsBackgroundLabel, ui.previewBackground, kPreviewBackgroundItems);
    changed |= ImGui::Checkbox(kSettingsVulkanPreviewLabel, &ui.useVulkanAssetPreview);
    ImGui::TextDisabled("%s", kSettingsVulkanNote);
    ImGui::TextDisabled("%s", kSettingsHoverNote);
    // Placed after the last widget, so one frame saves at most once, with all its changes
    // included.
    if (changed) runtime.saveEditorConfig();
    ImGui::Spacing();
    return ImGui::Button(kSettingsCloseButton, ImVec2(kSettingsCloseButtonWidth, 0.0f));
}

// Returns the first scene with the id, or null. The pointer refers into project.scenes, so it must
// not be used once scenes are added or removed. Without a match *index is left untouched, which
// lets a caller preset it to -1; index itself may be null.
const Scene* findSceneById(const Project& project, const std::string& sceneId, int* index)
{
    for (std::size_t i = 0; i < project.scenes.size(); ++i) {
        if (project.scenes[i].id != sceneId) continue;
        if (index) *index = static_cast<int>(i);
        return &project.scenes[i];
    }
    return nullptr;
}

} // namespace

// The stored action is itself the request: drawDeleteKeyframesDialog does nothing while it is
// empty. A second call replaces the action and count of the first, and resetting the shown flag
// makes the next draw open the popup for the new request.
void EditorApp::Runtime::requestDeleteAllKeyframes(std::size_t count, std::function<void()> action)
{
    pendingDeleteKeyframes = std::move(action);
    pendingDeleteKeyframeCount = count;
    deleteKeyframesShown = false;
}

void EditorApp::Runtime::drawEditorSettingsDialog()
{
    if (!ui.editorSettingsRequested && !ui.editorSettingsOpenPending) {
        // A shown flag left true would count as blocking in editorSettingsBlocking, and the
        // Viewport would no longer be drawn.
        ui.editorSettingsShown = false; // nothing draws the popup, so it does not show
        return;
    }
    if (ui.editorSettingsOpenPending) {
        openCenteredPopup(kEditorSettingsPopup);
        ui.editorSettingsOpenPending = false;
    }
    // Only the Shown case has a popup begun, so only that case calls EndPopup.
    switch (beginModal(kEditorSettingsPopup, true)) {
    case ModalFrame::Shown:
        ui.editorSettingsShown = true;
        if (drawEditorSettingsBody(*this)) {
            ui.editorSettingsRequested = false;
            ui.editorSettingsShown = false;
            // CloseCurrentPopup acts on the popup being built, so it has to come before EndPopup.
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
        return;
    case ModalFrame::Closed:
        ui.editorSettingsRequested = false;
        ui.editorSettingsOpenPending = false;
        ui.editorSettingsShown = false;
        return;
    case ModalFrame::NotShown:
        // The shown flag tells two cases apart. If the popup was up before, something else closed
        // it and the request is dropped. If it has never appeared, the request stands: the pending
        // flag is set, and the next frame calls openCenteredPopup again.
        if (ui.editorSettingsShown) {
            ui.editorSettingsRequested = false;
            ui.editorSettingsShown = false;
        } else if (ui.editorSettingsRequested) {
            ui.editorSettingsOpenPending = true; // open it again next frame
        }
        return;
    }
}

void EditorApp::Runtime::drawCloseProjectDialog()
{
    if (!ui.closeRequested && !ui.closeDialogOpenPending) return;
    if (ui.closeDialogOpenPending) {
        openCenteredPopup(kCloseProjectPopup);
        ui.closeDialogOpenPending = false;
    }
    if (beginModal(kCloseProjectPopup, false) != ModalFrame::Shown) {
        // A popup that never showed is opened again, as the other dialogs do; without it the
        // request would stay up with nothing to answer it and the window could not be closed.
        if (!ui.closeDialogShown && ui.closeRequested) ui.closeDialogOpenPending = true;
        return;
    }
    ui.closeDialogShown = true;
    // Shared by all the answers; it must be called before EndPopup because it closes the current
    // popup. The close flag it sets is read by runLoopPass at the start of the next pass, so the
    // loop does not end in the middle of this frame.
    const auto finish = [this](bool closeWindow) {
        ui.closeRequested = false;
        ui.closeDialogOpenPending = false;
        ui.closeDialogShown = false;
        ImGui::CloseCurrentPopup();
        setWindowShouldClose(closeWindow);
    };
    // Escape answers like Cancel: the close flag is withdrawn and editing goes on. The early
    // return still has to end the popup.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) {
        finish(false);
        ImGui::EndPopup();
        return;
    }
    ImGui::TextWrapped("%s", kCloseProjectQuestion);
    ImGui::Spacing();
    const float width = dialogButtonWidth({kSaveButton, kCancelButton, kDontSaveButton});
    // A failed save keeps the dialog up; the failure is in the log.
    if (ImGui::Button(kSaveButton, ImVec2(width, 0.0f)) && saveProject()) finish(true);
    ImGui::SameLine();
    if (ImGui::Button(kCancelButton, ImVec2(width, 0.0f))) finish(false);
    ImGui::SameLine();
    if (ImGui::Button(kDontSaveButton, ImVec2(width, 0.0f))) {
        // runLoopPass ends the loop on a set close flag only if there are no unsaved changes. Left
        // true, this would make the next pass call requestClose again instead of closing.
        document.hasUnsavedChanges = false;
        finish(true);
    }
    ImGui::EndPopup();
}

// The request names the scene by id, not by index, so it still finds the right scene if the list
// is reordered while the question is up.
void EditorApp::Runtime::drawDeleteSceneDialog()
{
    if (!deleteSceneRequested && !deleteSceneOpenPending) {
        deleteSceneShown = false;
        return;
    }
    const auto clear = [this] {
        deleteSceneRequested = false;
        deleteSceneOpenPending = false;
        deleteSceneShown = false;
        pendingDeleteSceneId.clear();
    };
    if (deleteSceneOpenPending) {
        openCenteredPopup(kDeleteScenePopup);
        deleteSceneOpenPending = false;
    }
    const ModalFrame frame = beginModal(kDeleteScenePopup, true);
    if (frame != ModalFrame::Shown) {
        // A press of the close button, or a popup that was up and has gone, ends the request. One
        // that has not appeared yet is marked to be opened again next frame.
        if (frame == ModalFrame::Closed || deleteSceneShown)
            clear();
        else if (deleteSceneRequested)
            deleteSceneOpenPending = true;
        return;
    }
    deleteSceneShown = true;
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) {
        clear();
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    // Looked up every frame, since the pointer may not outlive a change to the scene list. If the
    // scene has gone, the text says so and only Cancel is drawn.
    const Scene* scene = findSceneById(document.project, pendingDeleteSceneId, nullptr);
    if (scene)
        ImGui::TextWrapped(kDeleteSceneQuestionFormat, scene->name.c_str());
    else
        ImGui::TextWrapped("%s", kDeleteSceneGone);
    ImGui::Spacing();
    const float width = dialogButtonWidth({kDeleteButton, kCancelButton});
    if (scene && ImGui::Button(kDeleteButton, ImVec2(width, 0.0f))) {
        // The scene is looked up again: the selection may have moved since the request.
        int index = -1;
        if (findSceneById(document.project, pendingDeleteSceneId, &index)) {
            // deleteSelectedScene takes no argument, so the scene is passed to it through the
            // selection. If the request was for the third scene, index is 2 and becomes the
            // selected scene. The object, layer and content selections are reset because they may
            // belong to another scene.
            selection.selectedScene = index;
            selection.selectedObject = -1;
            selection.selectedVisualLayer = -1;
            selection.sceneContentSelected = false;
            deleteSelectedScene();
        }
        // Comes after the lookup because it empties pendingDeleteSceneId. The return that follows
        // also keeps the rest of the body from using scene, which may dangle after the deletion.
        clear();
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    // Without a Delete button there is nothing for Cancel to stand beside, so it starts its own
    // line.
    if (scene) ImGui::SameLine();
    if (ImGui::Button(kCancelButton, ImVec2(width, 0.0f))) {
        clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void EditorApp::Runtime::drawDeleteKeyframesDialog()
{
    if (!pendingDeleteKeyframes) return;
    const auto clear = [this] {
        pendingDeleteKeyframes = nullptr;
        pendingDeleteKeyframeCount = 0;
        deleteKeyframesShown = false;
    };
    // There is no pending flag here: the open call is repeated each frame until the popup has
    // shown once, then stops.
    if (!deleteKeyframesShown) openCenteredPopup(kDeleteKeyframesPopup);
    const ModalFrame frame = beginModal(kDeleteKeyframesPopup, true);
    if (frame != ModalFrame::Shown) {
        // The close button, or the popup closed under the dialog after it had shown; one that never
        // showed is opened again next frame.
        if (frame == ModalFrame::Closed || deleteKeyframesShown) clear();
        return;
    }
    deleteKeyframesShown = true;
    ImGui::Text(kDeleteKeyframesQuestionFormat, pendingDeleteKeyframeCount);
    ImGui::Spacing();
    std::function<void()> action;
    if (ImGui::Button(kDeleteButton, ImVec2(kDeleteKeyframesButtonWidth, 0.0f))) {
        // Taken out before clear, which would otherwise destroy the action before it could run.
        // The local copy carries it past EndPopup.
        action = std::exchange(pendingDeleteKeyframes, nullptr);
        clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(kCancelButton, ImVec2(kDeleteKeyframesButtonWidth, 0.0f))) {
        clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    // Run after the state is clear, so that the action may raise a new request.
    if (action) action();
}

// A non-empty pendingProceduralDeleteId is the request. The name is only shown in the question;
// the deletion goes by id.
void EditorApp::Runtime::drawDeleteProceduralAssetDialog()
{
    if (pendingProceduralDeleteId.empty()) return;
    const auto clear = [this] {
        pendingProceduralDeleteId.clear();
        pendingProceduralDeleteName.clear();
        proceduralDeleteShown = false;
    };
    if (!proceduralDeleteShown) openCenteredPopup(kDeleteProceduralPopup);
    const ModalFrame frame = beginModal(kDeleteProceduralPopup, true);
    if (frame != ModalFrame::Shown) {
        if (frame == ModalFrame::Closed || proceduralDeleteShown) clear();
        return;
    }
    proceduralDeleteShown = true;
    ImGui::TextWrapped(kDeleteProceduralQuestionFormat, pendingProceduralDeleteName.c_str());
    ImGui::TextDisabled("%s", kDeleteProceduralNote);
    ImGui::Spacing();
    std::string assetId;
    if (ImGui::Button(kDeleteButton, ImVec2(kDeleteProceduralButtonWidth, 0.0f))) {
        // Copied before clear empties the pending id.
        assetId = pendingProceduralDeleteId;
        clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(kCancelButton, ImVec2(kDeleteProceduralButtonWidth, 0.0f))) {
        clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    // An empty assetId means Delete was not pressed this frame. Deleting here, after EndPopup,
    // means the popup is complete and the request already cleared when deleteAsset runs.
    if (!assetId.empty()) deleteAsset(assetId);
}

} // namespace kavro_engine
