// EditorApp::Runtime's panel hosts: each builds the context of its panel on the stack, binds the
// callbacks of its column and draws the panel. A slot whose runtime operation or panel body is not
// built yet stays empty; the panels whose bodies are not built yet have their window here, empty,
// so that the dock layout holds all its windows.

#include "editor/core/runtime.hpp"
#include "editor/panels/panel_context.hpp"
#include "editor/panels/asset_library_panel.hpp"
#include "editor/panels/icon_button.hpp"
#include "editor/panels/inspector_widgets.hpp"
#include "editor/panels/panels_constants.hpp"
#include "editor/panels/scene_browser_panel.hpp"
#include "editor/panels/scope_guards.hpp"
#include "editor/panels/viewport_panel.hpp"

#include <imgui.h>

namespace kavro_engine {

namespace {

// The toggle buttons' colours: active, its hover; inactive, its hover.
constexpr ImVec4 kToggleActive(0.72f, 0.40f, 0.12f, 0.80f);
constexpr ImVec4 kToggleActiveHovered(0.88f, 0.52f, 0.16f, 0.95f);
constexpr ImVec4 kToggleInactive(0.18f, 0.20f, 0.24f, 1.0f);
constexpr ImVec4 kToggleInactiveHovered(0.28f, 0.31f, 0.36f, 1.0f);

// ImGui wants an End for each Begin, even when Begin reports a collapsed window, so the result
// goes to the guard instead of an if around the body.
void drawEmptyWindow(const char* name)
{
    ScopedWindow window(ImGui::Begin(name));
}

// Returns whether the button was pressed in this frame and changes no state itself: the caller
// flips its own flag. The flag only picks the colours, the icon is the lock in both states.
bool drawToggleIconButton(const char* id, bool active)
{
    // Only the idle and the hovered colour are replaced; ImGuiCol_ButtonActive keeps the value of
    // the current style.
    ImGui::PushStyleColor(ImGuiCol_Button, active ? kToggleActive : kToggleInactive);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, active ? kToggleActiveHovered : kToggleInactiveHovered);
    const bool pressed = drawIconButton(id, IconKind::Lock);
    // The count must equal the pushes above, or the colours leak into the widgets drawn next. The
    // press is held in a local so that the pop comes before the return.
    ImGui::PopStyleColor(2);
    return pressed;
}

// The pointers every panel context carries.
EditorPanelContext panelContext(EditorApp::Runtime& runtime)
{
    // The context owns none of these: the pointers lead to members of the runtime, so writes
    // through them change the runtime at once, and the context must not outlive it.
    EditorPanelContext ctx;
    ctx.runtime = &runtime;
    ctx.selection = &runtime.selection;
    ctx.timeline = &runtime.timeline;
    ctx.ui = &runtime.ui;
    ctx.playback = &runtime.playback;
    return ctx;
}

// The slots every host binds (column AISV).
void bindSharedSlots(EditorPanelContext& ctx, EditorApp::Runtime* rt)
{
    // The callbacks capture the runtime pointer by value and never the context. The context is
    // returned by value from its builder, so a captured reference to it would dangle.
    ctx.selectScene = [rt](int sceneIndex) { rt->selectScene(sceneIndex); };
    ctx.selectObject = [rt](int objectIndex) { rt->selectObject(objectIndex); };
    ctx.createScene = [rt] { rt->createScene(); };
    // The slots without an index act on the scene that is selected when the callback runs, not on
    // the one selected when it was bound.
    ctx.duplicateScene = [rt] { rt->duplicateSelectedScene(); };
    ctx.moveScene = [rt](int delta) { rt->moveSelectedScene(delta); };
    ctx.requestDeleteScene = [rt] { rt->requestDeleteSelectedScene(); };
    ctx.deleteObject = [rt](int objectIndex) { rt->deleteObject(objectIndex); };
    ctx.scenesChanged = [rt] { rt->syncSequenceWithScenes(); };
    ctx.importAssets = [rt] { rt->importAssetsFromDialog(); };
    ctx.rescanAssets = [rt] { rt->rescanAssets(); };
    ctx.addAssetToScene = [rt](int assetIndex) { rt->addAssetToSelectedScene(assetIndex); };
    ctx.markChanged = [rt](const char* message, bool log) { rt->markProjectChanged(message, log); };
    // The two colour slots capture nothing: they forward to free functions, and the panel passes
    // in all they work from.
    ctx.sceneColor = [](int index, const std::string& color) { return sceneColor(index, color); };
    ctx.accentColor = [](int index) { return accentColor(index); };
}

// The slots of the windows that draw the scene (column ASV).
void bindViewSlots(EditorPanelContext& ctx, EditorApp::Runtime* rt)
{
    // The panel chooses only the id; the icon is fixed to the expand icon here. Toggle buttons
    // have their own slot, bound by the Scene Browser's host.
    ctx.iconButton = [](const char* id) { return drawIconButton(id, IconKind::Expand); };
    ctx.setViewportRect = [rt](float x, float y, float w, float h) { rt->setViewportRect(x, y, w, h); };
    ctx.requestScreenshot = [rt] { rt->requestScreenshot(); };
}

} // namespace

// Takes the shared and the view slots and adds the asset operations. The preview slots, audio
// included, receive the record being drawn, while selecting, removing and revealing pass the
// asset's id.
EditorPanelContext assetLibraryPanelContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    EditorPanelContext ctx = panelContext(runtime);
    bindSharedSlots(ctx, rt);
    bindViewSlots(ctx, rt);
    ctx.saveEditorConfig = [rt] { rt->saveEditorConfig(); };
    // Borrowed from the runtime, like the pointers set in panelContext.
    ctx.generators = &runtime.generatorRegistry;
    ctx.assetPreviewInfo = [rt](const AssetRecord& asset) { return rt->assetPreviewInfo(asset); };
    ctx.assetThumbnail = [rt](const AssetRecord& asset) { return rt->assetThumbnailTexture(asset); };
    ctx.hoverAudioPreview = [rt](const AssetRecord& asset) { rt->updateAudioPreviewHover(asset); };
    ctx.stopAudioPreview = [rt] { rt->stopAudioPreview(); };
    ctx.selectAsset = [rt](const std::string& assetId) { rt->selectAssetById(assetId); };
    ctx.requestAssetRemoval = [rt](const std::string& assetId) { rt->requestAssetRemoval(assetId); };
    ctx.revealAssetInExplorer = [rt](const std::string& assetId) { rt->revealAssetInExplorer(assetId); };
    return ctx;
}

// The only one of the four EditorPanelContext builders that leaves out bindViewSlots: the icon
// button, viewport rectangle and screenshot slots are not bound for the Inspector.
EditorPanelContext inspectorPanelContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    EditorPanelContext ctx = panelContext(runtime);
    bindSharedSlots(ctx, rt);
    ctx.drawScaleControl = [rt](SceneObject& object, bool* hovered) { return rt->drawScaleControl(object, hovered); };
    ctx.resetToDefaultMenu = [](const char* popupId, const ImVec2& rowMin) {
        return drawResetToDefaultMenu(popupId, rowMin);
    };
    ctx.showNumericFieldHint = [rt](bool hovered, const char* label, bool withIndicator) {
        rt->showNumericFieldHint(hovered, label, withIndicator);
    };
    ctx.keyframeTransform = [rt] { rt->keyframeTransformAndRefresh(); };
    ctx.resetTransformProperty = [rt](SceneObject& object, AnimatedProperty property) {
        rt->resetObjectTransformProperty(object, property);
    };
    ctx.inspectorLabelWidth = [] { return inspectorLabelWidth(); };
    ctx.inspectorFieldOffset = [] { return inspectorFieldOffset(); };
    ctx.generators = &runtime.generatorRegistry;
    ctx.assetPreviewInfo = [rt](const AssetRecord& asset) { return rt->assetPreviewInfo(asset); };
    ctx.assetThumbnail = [rt](const AssetRecord& asset) { return rt->assetThumbnailTexture(asset); };
    ctx.removePreset = [rt](const std::filesystem::path& preset) { rt->removePreset(preset); };
    ctx.selectPreset = [rt](const std::filesystem::path& preset) { rt->selectPreset(preset); };
    // The result of the save is handed back, so the panel can react to it; most other slots only
    // forward a call.
    ctx.saveProject = [rt] { return rt->saveProject(); };
    ctx.commitPendingUndo = [rt] { rt->commitPendingUndoSnapshot(); };
    // The setting is read while the context is built. drawInspector builds a new one on each call,
    // so a changed setting counts from the next draw. With the setting off the slot is not
    // assigned at all.
    if (runtime.ui.useVulkanAssetPreview) {
        ctx.requestVulkanAssetPreview = [rt](const AssetPreviewVulkanRequest& request) {
            rt->requestVulkanAssetPreview(request);
        };
    }
    ctx.submitPreviewPng = [rt](const AssetPreviewPngRequest& request) { rt->submitPreviewPng(request); };
    // Object and visual layer keyframes have separate slots that take the same property type;
    // binding one to the other's runtime call would compile and key the wrong target.
    ctx.updateObjectKeyframe = [rt](AnimatedProperty property) { rt->updateObjectKeyframeAtCurrentTime(property); };
    ctx.updateVisualLayerKeyframe = [rt](AnimatedProperty property) {
        rt->updateVisualLayerKeyframeAtCurrentTime(property);
    };
    return ctx;
}

EditorPanelContext sceneBrowserPanelContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    EditorPanelContext ctx = panelContext(runtime);
    bindSharedSlots(ctx, rt);
    bindViewSlots(ctx, rt);
    ctx.selectAsset = [rt](const std::string& assetId) { rt->selectAssetById(assetId); };
    // Binds the local lock button, so the panel gets the toggle colours without knowing them.
    ctx.toggleIconButton = [](const char* id, bool active) { return drawToggleIconButton(id, active); };
    ctx.selectSceneContent = [rt] { rt->selectSceneContent(); };
    ctx.selectVisualLayer = [rt](int layerIndex) { rt->selectVisualLayer(layerIndex); };
    ctx.deleteVisualLayer = [rt](int layerIndex) { rt->deleteVisualLayer(layerIndex); };
    return ctx;
}

EditorPanelContext viewportPanelContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    EditorPanelContext ctx = panelContext(runtime);
    bindSharedSlots(ctx, rt);
    bindViewSlots(ctx, rt);
    // A drag on an animated object keys the dragged transform, or the next evaluation undoes it.
    ctx.keyframeTransform = [rt] { rt->keyframeTransformAndRefresh(); };
    // The viewport asks for each undo snapshot itself through this slot. The Inspector works
    // differently: it has commitPendingUndo and the undo scope opened in drawInspector.
    ctx.pushUndoSnapshot = [rt] { rt->pushUndoSnapshot(); };
    ctx.keyframeSceneContentTransform = [rt](SceneContentTarget target) { rt->keyframeSceneContentTransform(target); };
    // Two steps in one slot: the evaluation is refreshed first, then the project is marked as
    // changed. The false is the log flag, as in the markChanged slot.
    ctx.pencilTransformChanged = [rt] {
        rt->refreshEvaluation();
        rt->markProjectChanged(kPencilTransformChanged, false);
    };
    return ctx;
}

// The Preset Browser has a context type of its own, so neither panelContext nor the bind functions
// apply. Slots not assigned here keep their empty defaults, and PresetBrowserPanel tests each
// callback before calling it.
PresetBrowserContext presetBrowserContext(EditorApp::Runtime& runtime)
{
    EditorApp::Runtime* rt = &runtime;
    PresetBrowserContext ctx;
    ctx.generators = &runtime.generatorRegistry;
    ctx.presetDisplayName = [rt](const std::filesystem::path& preset) { return rt->presetDisplayName(preset); };
    // Opening the preset editor is the same runtime call as the Inspector's selectPreset slot: the
    // preset becomes the selected one.
    ctx.openPresetEditor = [rt](const std::filesystem::path& preset) { rt->selectPreset(preset); };
    // The settings are copied, so a context shows them as they were when it was built. The sizes
    // are passed on unchecked; the layout functions of the panel clamp them, the icon size to 96
    // to 240 and the hover width to 240 to 900.
    ctx.iconSize = runtime.ui.presetBrowserIconSize;
    ctx.hoverPreviewWidth = runtime.ui.presetHoverPreviewWidth;
    ctx.previewBackground = runtime.ui.previewBackground;
    ctx.previewEdges = runtime.document.project.settings.previewEdges;
    // Screen coordinate that hoverPreviewPlacement compares with the browser window's left edge to
    // decide where the preview must stop.
    ctx.viewportLeft = runtime.presetBrowserViewportLeft();
    return ctx;
}

void EditorApp::Runtime::drawViewport()
{
    // The context is a local and gone when this returns, so the panel must not keep its address
    // for a later frame.
    EditorPanelContext ctx = viewportPanelContext(*this);
    drawViewportPanel(ctx);
}

void EditorApp::Runtime::drawSceneBrowser()
{
    EditorPanelContext ctx = sceneBrowserPanelContext(*this);
    drawSceneBrowserPanel(ctx);
}

void EditorApp::Runtime::drawAssetLibrary()
{
    EditorPanelContext ctx = assetLibraryPanelContext(*this);
    drawAssetLibraryPanel(ctx);
}

// The Preset Browser panel draws its own window with its context; the default layout does not place it.
void EditorApp::Runtime::drawPresetBrowser() {}

// The Timeline panel with its transport, dopesheet and curve editors fills this window.
void EditorApp::Runtime::drawTimeline()
{
    drawEmptyWindow(kTimelineWindow);
}

// The Project Settings window's settings and cache tools fill this window.
void EditorApp::Runtime::drawProjectSettings()
{
    drawEmptyWindow(kProjectSettingsWindow);
}

// The Inspector panel draws into this window inside the Inspector's undo scope.
void EditorApp::Runtime::drawInspector()
{
    // Begin and end bracket the whole window. Code added between them must not return early, or
    // the undo scope stays open.
    beginInspectorUndoScope();
    EditorPanelContext ctx = inspectorPanelContext(*this);
    drawEmptyWindow(kInspectorWindow);
    endInspectorUndoScope();
}

} // namespace kavro_engine
