// EditorApp::Runtime's panel hosts: each builds the context of its panel on the stack, binds every
// slot of it to the runtime and draws the panel.

#include "editor/asset_library/asset_library_panel.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "editor/inspector/inspector_panel.hpp"
#include "editor/presets/preset_browser_panel.hpp"
#include "editor/scene_browser/scene_browser_panel.hpp"
#include "editor/viewport/viewport_panel.hpp"
#include "editor/widgets/icon_button.hpp"
#include "editor/widgets/inspector_widgets.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "render/kavro_renderer.hpp"

#include <imgui.h>

#include <utility>

namespace kavro_engine {

namespace {

// Goes to markProjectChanged with its log argument false whenever the Viewport reports a moved
// pencil.
constexpr const char* kPencilTransformChanged = "3D pencil transform changed";

// The toggle buttons' colours: active, its hover; inactive, its hover.
constexpr ImVec4 kToggleActive(0.72f, 0.40f, 0.12f, 0.80f);
constexpr ImVec4 kToggleActiveHovered(0.88f, 0.52f, 0.16f, 0.95f);
constexpr ImVec4 kToggleInactive(0.18f, 0.20f, 0.24f, 1.0f);
// The inactive pair is opaque, while the active pair has alpha below 1 and so mixes with what lies
// under the button.
constexpr ImVec4 kToggleInactiveHovered(0.28f, 0.31f, 0.36f, 1.0f);

// The icon is a lock in both states; only the colour tells them apart. The function changes no
// state: it returns whether the button was pressed, and the caller flips its own flag and passes
// the new value on the next draw.
bool drawToggleIconButton(const char* id, bool active)
{
    ImGui::PushStyleColor(ImGuiCol_Button, active ? kToggleActive : kToggleInactive);
    // Both colours are pushed whatever the state is, so the fixed count of 2 popped below matches.
    // No colour is pushed for the held-down button, which keeps the one from the current style.
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, active ? kToggleActiveHovered : kToggleInactiveHovered);
    // The result is kept until the colours are popped; returning straight from here would leave
    // them on ImGui's style stack for every later widget.
    const bool pressed = drawIconButton(id, IconKind::Lock);
    ImGui::PopStyleColor(2);
    return pressed;
}

// The Inspector's procedural sections: definitions, generations, presets, drafts and previews.
void bindProceduralSectionSlots(ProceduralSectionContext& ctx, EditorApp::Runtime& runtime)
{
    using Path = std::filesystem::path;
    // The lambdas copy this pointer, so the slots stay usable after this function has returned,
    // for as long as the runtime itself lives.
    EditorApp::Runtime* rt = &runtime;
    // These are pointers into the runtime, not copies: what a panel writes through them changes
    // the live project, selection and GUI state at once.
    ctx.document = &runtime.document;
    ctx.selection = &runtime.selection;
    ctx.ui = &runtime.ui;
    ctx.markChanged = [rt](const char* message, bool log) { rt->markProjectChanged(message, log); };
    ctx.commitPendingUndo = [rt] { rt->commitPendingUndoSnapshot(); };
    ctx.saveProject = [rt] { return rt->saveProject(); };
    // The live preview is drawn only while the editor setting asks for it.
    if (runtime.ui.useVulkanAssetPreview) {
        // With the setting off the slot stays unset, so a panel has to test it before calling. The
        // call belongs inside the window that shows the preview, because requestVulkanAssetPreview
        // adds its draw callback to the current window's draw list; outside a window it only
        // stores the request.
        ctx.requestVulkanAssetPreview = [rt](const AssetPreviewVulkanRequest& request) {
            rt->requestVulkanAssetPreview(request);
        };
    }
    // Bound whatever the live preview setting is. A request without a mesh or with an empty key is
    // dropped. A key equal to an asset id writes that asset's thumbnail; any other key is read as
    // a preset path and requests nothing unless that file exists.
    ctx.submitPreviewPng = [rt](const AssetPreviewPngRequest& request) { rt->submitPreviewPng(request); };

    ctx.projectDirectory = [rt] { return rt->projectDirectory(); };
    ctx.proceduralDefinition = [rt](const AssetRecord& asset) { return rt->proceduralDefinition(asset); };
    // The definition arrives by value and is moved on, so a panel that hands over a temporary pays
    // for no extra copy. The preset and draft slots below do the same.
    ctx.applyProceduralDefinition = [rt](const std::string& assetId, ProceduralAssetDefinition definition) {
        rt->applyProceduralDefinition(assetId, std::move(definition));
    };
    ctx.generationState = [rt](const std::string& assetId) { return rt->proceduralGenerationState(assetId); };
    ctx.hasPendingGeneration = [rt](const std::string& assetId) { return rt->isProceduralGenerationPending(assetId); };
    ctx.regenerateProceduralAsset = [rt](const std::string& assetId) { rt->regenerateProceduralAsset(assetId); };
    ctx.cancelProceduralGeneration = [rt](const std::string& assetId) { rt->cancelProceduralGeneration(assetId); };
    ctx.forkProceduralAsset = [rt](const std::string& assetId) { rt->forkProceduralAsset(assetId); };
    ctx.exportProceduralObj = [rt](const std::string& assetId) { rt->exportProceduralObj(assetId); };
    ctx.savePresetToUserLibrary = [rt](const std::string& assetId) { rt->saveProceduralPresetToAppData(assetId); };
    ctx.updateAssetFromPreset = [rt](const std::string& assetId) { rt->updateAssetFromPreset(assetId); };

    // Nothing is caught here, unlike in presetDisplayName, which turns an exception from preset()
    // into an empty name. A panel using this slot has to expect the exception itself.
    ctx.preset = [rt](const Path& preset) { return rt->preset(preset); };
    ctx.applyPreset = [rt](const Path& preset, ProceduralPresetDefinition definition) {
        rt->applyPreset(preset, std::move(definition));
    };
    ctx.removePreset = [rt](const Path& preset) { rt->removePreset(preset); };
    ctx.selectPreset = [rt](const Path& preset) { rt->selectPreset(preset); };
    ctx.presetPreview = [rt](const Path& preset) { return rt->presetPreview(preset); };
    ctx.presetPreviewTexture = [rt](const Path& preset) { return rt->presetPreviewTexture(preset); };
    // This is the bare key. For the thumbnail request submitPreviewPng derives the same kind of
    // key from the path and puts kPresetPreviewKeyPrefix in front, so the two strings are not
    // interchangeable.
    ctx.presetPreviewKey = [rt](const Path& preset) { return rt->presetKey(preset); };

    ctx.proceduralDraft = [rt] { return rt->proceduralDraft(); };
    ctx.updateProceduralDraft = [rt](ProceduralAssetDefinition definition) {
        rt->updateProceduralDraft(std::move(definition));
    };
    ctx.createAssetFromDraft = [rt] { rt->createAssetFromDraft(); };
    ctx.closeProceduralDraft = [rt] { rt->closeProceduralDraft(); };
    ctx.draftPreview = [rt] { return rt->draftPreview(); };
    ctx.draftPreviewTexture = [rt] { return rt->draftPreviewTexture(); };
    ctx.regenerateDraftPreview = [rt] { rt->regenerateDraftPreview(); };
}

// The open draft is part of every undo snapshot: opening one from a preset is an undo step of its own,
// or a Ctrl+Z would close it together with the edit before it. A preset that cannot be read opens
// nothing and leaves no step.
void beginDraftAsUndoStep(EditorApp::Runtime& runtime, const std::filesystem::path& preset)
{
    // Has to be captured before the draft opens: a snapshot taken afterwards would already hold
    // the new draft, and undoing to it would change nothing.
    EditorSnapshot before = runtime.captureEditorSnapshot();
    runtime.beginDraftFromPreset(preset);
    // The old snapshot is compared with the draft definition and preset path as they stand now,
    // and it is the state from before that goes onto the history, since that is what an undo must
    // restore.
    if (draftDiffers(before, runtime.draftDefinition, runtime.draftPresetPath)) runtime.undoHistory.push(before);
}

} // namespace

// Called for each draw of the panel. The context owns no project data: it carries pointers into
// the runtime and lambdas that call it, so it must not outlive the runtime.
AssetLibraryContext assetLibraryPanelContext(EditorApp::Runtime& runtime)
{
    using Path = std::filesystem::path;
    EditorApp::Runtime* rt = &runtime;
    AssetLibraryContext ctx;
    ctx.document = &runtime.document;
    ctx.selection = &runtime.selection;
    ctx.ui = &runtime.ui;
    ctx.generators = &runtime.generatorRegistry;

    ctx.importAssets = [rt] { rt->importAssetsFromDialog(); };
    ctx.rescanAssets = [rt] { rt->rescanAssets(); };
    ctx.saveEditorConfig = [rt] { rt->saveEditorConfig(); };
    // The Asset Library is drawn without an undo scope around it, so the panel has to push a
    // snapshot itself, before it makes an edit.
    ctx.pushUndoSnapshot = [rt] { rt->pushUndoSnapshot(); };
    ctx.markChanged = [rt](const char* message, bool log) { rt->markProjectChanged(message, log); };

    ctx.assetDisplayName = [rt](const AssetRecord& asset) { return rt->assetDisplayName(asset); };
    ctx.hasPresetUpdate = [rt](const AssetRecord& asset) { return rt->hasPresetUpdate(asset); };
    ctx.addAssetToScene = [rt](int assetIndex) { rt->addAssetToSelectedScene(assetIndex); };
    ctx.requestAssetRemoval = [rt](const std::string& assetId) { rt->requestAssetRemoval(assetId); };
    ctx.revealAssetInExplorer = [rt](const std::string& assetId) { rt->revealAssetInExplorer(assetId); };

    ctx.createProceduralAsset = [rt](const char* generatorId) { rt->createProceduralAsset(generatorId); };
    // The return type is deduced, so the panel receives a list of its own. The Preset Browser's
    // slot of the same name returns a reference instead and has to keep the list alive.
    ctx.listPresets = [rt](const std::string& generatorId) { return rt->scanProceduralPresets(generatorId); };
    // Goes through the helper rather than straight to the runtime, so that opening a draft from
    // the library can be undone separately.
    ctx.beginDraftFromPreset = [rt](const Path& preset) { beginDraftAsUndoStep(*rt, preset); };
    ctx.generationState = [rt](const std::string& assetId) { return rt->proceduralGenerationState(assetId); };
    ctx.cancelProceduralGeneration = [rt](const std::string& assetId) { rt->cancelProceduralGeneration(assetId); };

    ctx.assetPreviewInfo = [rt](const AssetRecord& asset) { return rt->assetPreviewInfo(asset); };
    ctx.assetThumbnail = [rt](const AssetRecord& asset) { return rt->assetThumbnailTexture(asset); };
    ctx.hoverAudioPreview = [rt](const AssetRecord& asset) { rt->updateAudioPreviewHover(asset); };
    ctx.stopAudioPreview = [rt] { rt->stopAudioPreview(); };
    return ctx;
}

// The procedural sections see this context as a ProceduralSectionContext, so one function fills
// their part and the rest is bound here.
InspectorContext inspectorPanelContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    InspectorContext ctx;
    // This also sets document, selection and ui, which is why they are not assigned again below.
    bindProceduralSectionSlots(ctx, runtime);
    ctx.timeline = &runtime.timeline;

    ctx.assetPreviewInfo = [rt](const AssetRecord& asset) { return rt->assetPreviewInfo(asset); };
    ctx.assetThumbnail = [rt](const AssetRecord& asset) { return rt->assetThumbnailTexture(asset); };

    // The label width and field offset are worked out when the panel asks, not when the context is
    // built, and need nothing from the runtime.
    ctx.inspectorLabelWidth = [] { return inspectorLabelWidth(); };
    ctx.inspectorFieldOffset = [] { return inspectorFieldOffset(); };
    ctx.makeNumericOptions = [rt](SmartNumericOptions field) { return rt->makeSmartNumericOptions(std::move(field)); };
    ctx.resetToDefaultMenu = [](const char* popupId, const ImVec2& rowMin) {
        return drawResetToDefaultMenu(popupId, rowMin);
    };
    // The hint text is written only for a hovered field and is otherwise left as it was, so
    // calling this for every field does not wipe the hint of the hovered one. The label is passed
    // along but has no effect on the text.
    ctx.showNumericFieldHint = [rt](bool hovered, const char* label, bool withIndicator) {
        rt->showNumericFieldHint(hovered, label, withIndicator);
    };
    ctx.drawScaleControl = [rt](SceneObject& object, bool* hovered) { return rt->drawScaleControl(object, hovered); };
    ctx.drawSceneContentInspector = [rt](Scene& scene) { rt->drawSceneContentInspector(scene); };

    ctx.drawTransformKeyframeIndicator = [rt](const char* id, const SceneObject& object, AnimatedProperty property) {
        return rt->drawTransformKeyframeIndicator(id, object, property);
    };
    ctx.keyframeTransform = [rt] { rt->keyframeTransformAndRefresh(); };
    ctx.resetTransformProperty = [rt](SceneObject& object, AnimatedProperty property) {
        rt->resetObjectTransformProperty(object, property);
    };
    // Only the property is passed: the object and the time come from the runtime, unlike
    // resetTransformProperty, which is told its object. The visual layer slot below works the same
    // way.
    ctx.updateObjectKeyframe = [rt](AnimatedProperty property) { rt->updateObjectKeyframeAtCurrentTime(property); };
    ctx.resetSelectedObjectDrawOverride = [rt](DrawSettingField field) { rt->resetSelectedObjectDrawOverride(field); };

    ctx.drawVisualLayerKeyframeIndicator = [rt](const char* id, const SceneVisualLayer& layer,
                                                AnimatedProperty property) {
        return rt->drawVisualLayerKeyframeIndicator(id, layer, property);
    };
    ctx.updateVisualLayerKeyframe = [rt](AnimatedProperty property) {
        rt->updateVisualLayerKeyframeAtCurrentTime(property);
    };
    return ctx;
}

SceneBrowserContext sceneBrowserPanelContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    SceneBrowserContext ctx;
    ctx.document = &runtime.document;
    ctx.selection = &runtime.selection;
    ctx.ui = &runtime.ui;

    ctx.selectScene = [rt](int sceneIndex) { rt->selectScene(sceneIndex); };
    ctx.createScene = [rt] { rt->createScene(); };
    // Duplicating, moving and deleting a scene take no index and work on the runtime's selected
    // scene, so the panel must select the intended scene first. Objects and visual layers are
    // named by index instead.
    ctx.duplicateScene = [rt] { rt->duplicateSelectedScene(); };
    ctx.moveScene = [rt](int delta) { rt->moveSelectedScene(delta); };
    ctx.requestDeleteScene = [rt] { rt->requestDeleteSelectedScene(); };
    ctx.markChanged = [rt](const char* message, bool log) { rt->markProjectChanged(message, log); };
    ctx.sceneColor = [](int index, const std::string& color) { return sceneColor(index, color); };
    ctx.accentColor = [](int index) { return accentColor(index); };

    ctx.selectSceneContent = [rt] { rt->selectSceneContent(); };
    ctx.selectVisualLayer = [rt](int layerIndex) { rt->selectVisualLayer(layerIndex); };
    ctx.deleteVisualLayer = [rt](int layerIndex) { rt->deleteVisualLayer(layerIndex); };
    ctx.selectObject = [rt](int objectIndex) { rt->selectObject(objectIndex); };
    ctx.deleteObject = [rt](int objectIndex) { rt->deleteObject(objectIndex); };
    ctx.sceneObjectLabel = [rt](const SceneObject& object, const AssetRecord* asset) {
        return rt->sceneObjectLabel(object, asset);
    };

    ctx.selectAsset = [rt](const std::string& assetId) { rt->selectAssetById(assetId); };
    ctx.assetPreviewInfo = [rt](const AssetRecord& asset) { return rt->assetPreviewInfo(asset); };
    ctx.assetThumbnail = [rt](const AssetRecord& asset) { return rt->assetThumbnailTexture(asset); };

    ctx.assetSupportsRotationPreview = [rt](const std::string& assetId) {
        return rt->assetSupportsRotationPreview(assetId);
    };
    ctx.isObjectRotationLinked = [rt](int objectIndex) { return rt->isObjectRotationLinked(objectIndex); };
    // Toggling the link belongs to the Scene Browser's undo scope, whereas applyRotationLinks runs
    // at the end of drawInspector, inside the Inspector's scope.
    ctx.toggleObjectRotationLink = [rt](int objectIndex) { rt->toggleObjectRotationLink(objectIndex); };
    ctx.captureObjectRotationOffset = [rt](int objectIndex) { rt->captureObjectRotationOffset(objectIndex); };
    ctx.syncObjectRotationFromPreview = [rt](int objectIndex) { rt->syncObjectRotationFromPreview(objectIndex); };
    ctx.toggleIconButton = [](const char* id, bool active) { return drawToggleIconButton(id, active); };
    return ctx;
}

ViewportContext viewportPanelContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    ViewportContext ctx;
    ctx.document = &runtime.document;
    ctx.selection = &runtime.selection;
    ctx.ui = &runtime.ui;
    ctx.playback = &runtime.playback;
    // The mode, texture and texture size are copied values, unlike the pointers above. They hold
    // for this draw only: a context kept after the scene layer was rebuilt would carry the old
    // texture.
    ctx.editorMode = runtime.isEditorMode();

    ctx.sceneTexture = runtime.renderer.sceneLayerTexture();
    // The layer is as large as the whole window's framebuffer, not the Viewport panel. With a
    // display origin of 0 and a framebuffer scale of 1.5, a viewport at x 200 and 800 wide covers
    // the layer from pixel 300 for 1200 pixels.
    ctx.sceneTextureSize = ImVec2(static_cast<float>(runtime.renderer.sceneLayer.target.width),
                                  static_cast<float>(runtime.renderer.sceneLayer.target.height));
    // The rectangle is in ImGui's coordinates, not framebuffer pixels; framebufferViewportRect
    // subtracts the display origin and applies the scale later, so scaling it here would count the
    // scale twice.
    ctx.setViewportRect = [rt](float x, float y, float w, float h) { rt->setViewportRect(x, y, w, h); };

    ctx.iconButton = [](const char* id) { return drawIconButton(id, IconKind::Expand); };
    // No picture is taken during the call. renderFrame handles a raised request later, once the
    // viewport rectangle is valid and Editor Settings is closed, and tries again next frame while
    // another screenshot is in flight.
    ctx.requestScreenshot = [rt] { rt->requestScreenshot(); };
    ctx.drawTimelineTransport = [rt] { rt->drawTimelineTransport(); };

    ctx.pushUndoSnapshot = [rt] { rt->pushUndoSnapshot(); };
    // A drag on an animated object keys the dragged transform, or the next evaluation undoes it.
    ctx.keyframeTransform = [rt] { rt->keyframeTransformAndRefresh(); };
    // The scene is drawn from playback.evaluation, so the edit has to be evaluated again before
    // the moved pencil can show. The change is marked without a log entry.
    ctx.pencilTransformChanged = [rt] {
        rt->refreshEvaluation();
        rt->markProjectChanged(kPencilTransformChanged, false);
    };
    ctx.markChanged = [rt](const char* message, bool log) { rt->markProjectChanged(message, log); };
    return ctx;
}

PresetBrowserContext presetBrowserContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    PresetBrowserContext ctx;
    ctx.generators = &runtime.generatorRegistry;
    // Gives an empty string for a preset that cannot be read, so the panel needs a fallback label
    // but no exception handling.
    ctx.presetDisplayName = [rt](const std::filesystem::path& preset) { return rt->presetDisplayName(preset); };
    ctx.openPresetEditor = [rt](const std::filesystem::path& preset) { rt->selectPreset(preset); };
    // Icon size, hover width, background and edges are copied, so a change to one of them shows
    // from the next draw on. The edges setting comes from the project, the others from the GUI
    // state.
    ctx.iconSize = runtime.ui.presetBrowserIconSize;
    ctx.hoverPreviewWidth = runtime.ui.presetHoverPreviewWidth;
    ctx.previewBackground = runtime.ui.previewBackground;
    ctx.previewEdges = runtime.document.project.settings.previewEdges;
    // The clipped left edge of the Viewport window if it has any width, otherwise the x of the
    // last valid viewport rectangle, otherwise -1. A window clipped to start at 412 gives 412;
    // with no such window and a valid rectangle at 300 the result is 300. The panel must treat -1
    // as unknown, not as a position.
    ctx.viewportLeft = runtime.presetBrowserViewportLeft();
    ctx.presetPreview = [rt](const std::filesystem::path& preset) { return rt->presetPreview(preset); };
    ctx.createAssetFromPreset = [rt](const std::filesystem::path& preset) { rt->beginDraftFromPreset(preset); };
    ctx.presetActivated = [rt](const std::filesystem::path& preset) { rt->beginDraftFromPreset(preset); };
    ctx.presetPreviewTexture = [rt](const std::filesystem::path& preset) { return rt->presetPreviewTexture(preset); };
    // The return type is spelled out because a deduced one would drop the reference and return a
    // copy.
    ctx.listPresets = [rt](const std::string& generatorId) -> const std::vector<std::filesystem::path>& {
        // The list is stored in the runtime so that the returned reference outlives the call. Each
        // call overwrites it: a reference obtained for one generator shows the next generator's
        // presets afterwards, so the panel must finish with one list, or copy it, before asking
        // for another.
        rt->presetBrowserListing = rt->scanProceduralPresets(generatorId);
        return rt->presetBrowserListing;
    };
    ctx.copyPresetToProject = [rt](const std::filesystem::path& preset) { rt->copyPresetToProject(preset); };
    ctx.isProjectLocalPreset = [rt](const std::filesystem::path& preset) { return rt->isProjectLocalPreset(preset); };
    ctx.renamePreset = [rt](const std::filesystem::path& preset, const std::string& newDisplayName) {
        return rt->renameProceduralPreset(preset, newDisplayName);
    };
    return ctx;
}

void EditorApp::Runtime::drawViewport()
{
    // No undo scope surrounds this panel, which is why its context offers pushUndoSnapshot for the
    // panel to call before a drag or edit.
    ViewportContext ctx = viewportPanelContext(*this);
    drawViewportPanel(ctx);
}

// Like the Inspector, the Scene Browser draws inside an undo scope of its own: one gesture, one undo step.
void EditorApp::Runtime::drawSceneBrowser()
{
    // Begin and end must be given the same scope object, and both must run on every draw; an early
    // return added between them would leave the scope open.
    beginPanelUndoScope(sceneBrowserUndo);
    SceneBrowserContext ctx = sceneBrowserPanelContext(*this);
    drawSceneBrowserPanel(ctx);
    endPanelUndoScope(sceneBrowserUndo);
}

void EditorApp::Runtime::drawAssetLibrary()
{
    AssetLibraryContext ctx = assetLibraryPanelContext(*this);
    drawAssetLibraryPanel(ctx);
}

void EditorApp::Runtime::drawPresetBrowser()
{
    PresetBrowserContext ctx = presetBrowserContext(*this);
    // The panel object is a member and lasts from frame to frame, while the context is rebuilt for
    // every draw; anything the browser has to remember belongs in the panel or the runtime.
    presetBrowserPanel.draw(ctx);
}

// The Inspector panel draws its window inside the Inspector's undo scope, so that one gesture is one undo step.
void EditorApp::Runtime::drawInspector()
{
    beginInspectorUndoScope();
    InspectorContext ctx = inspectorPanelContext(*this);
    inspectorPanel.draw(ctx);
    // Runs after the panel, so it sees the rotations just edited, and before the scope closes, so
    // that what the links change falls into the same undo step as the gesture. Moved below the end
    // call, those changes would lie outside that step.
    applyRotationLinks();
    endInspectorUndoScope();
}

} // namespace kavro_engine
