// EditorApp::Runtime's panel hosts: each builds the context of its panel on the stack, binds the
// callbacks the panel uses and draws it. The panels that later work builds have their window here
// already, empty, so the dock layout holds all its windows.

#include "editor/core/runtime.hpp"
#include "editor/panels/editor_panel_context.hpp"
#include "editor/panels/icon_button.hpp"
#include "editor/panels/panels_constants.hpp"
#include "editor/panels/scope_guards.hpp"
#include "editor/panels/viewport_panel.hpp"

#include <imgui.h>

namespace kavro_engine {

namespace {

void drawEmptyWindow(const char* name)
{
    ScopedWindow window(ImGui::Begin(name));
}

// The pointers every panel context carries.
EditorPanelContext panelContext(EditorApp::Runtime& runtime)
{
    EditorPanelContext ctx;
    ctx.runtime = &runtime;
    ctx.selection = &runtime.selection;
    ctx.timeline = &runtime.timeline;
    ctx.ui = &runtime.ui;
    ctx.playback = &runtime.playback;
    return ctx;
}

// The scene-list slots shared by the Asset Library, Inspector, Scene Browser and Viewport.
void bindSceneSlots(EditorPanelContext& ctx, EditorApp::Runtime* rt)
{
    ctx.selectScene = [rt](int sceneIndex) { rt->selectScene(sceneIndex); };
    ctx.selectObject = [rt](int objectIndex) { rt->selectObject(objectIndex); };
    ctx.createScene = [rt] { rt->createScene(); };
    ctx.duplicateScene = [rt] { rt->duplicateSelectedScene(); };
    ctx.moveScene = [rt](int delta) { rt->moveSelectedScene(delta); };
    ctx.requestDeleteScene = [rt] { rt->requestDeleteSelectedScene(); };
    ctx.deleteObject = [rt](int objectIndex) { rt->deleteObject(objectIndex); };
    ctx.scenesChanged = [rt] { rt->syncSequenceWithScenes(); };
    ctx.importAssets = [rt] { rt->importAssetsFromDialog(); };
    ctx.rescanAssets = [rt] { rt->rescanAssets(); };
    ctx.addAssetToScene = [rt](int assetIndex) { rt->addAssetToSelectedScene(assetIndex); };
    ctx.markChanged = [rt](const char* message, bool log) { rt->markProjectChanged(message, log); };
}

} // namespace

void EditorApp::Runtime::drawViewport()
{
    EditorPanelContext ctx = panelContext(*this);
    EditorApp::Runtime* rt = this;
    bindSceneSlots(ctx, rt);
    ctx.iconButton = [](const char* id) { return drawIconButton(id, IconKind::Expand); };
    ctx.setViewportRect = [rt](float x, float y, float w, float h) { rt->setViewportRect(x, y, w, h); };
    ctx.requestScreenshot = [rt] { rt->requestScreenshot(); };
    // A drag on an animated object keys the dragged transform, or the next evaluation undoes it.
    ctx.keyframeTransform = [rt] { rt->keyframeTransformAndRefresh(); };
    ctx.pushUndoSnapshot = [rt] { rt->pushUndoSnapshot(); };
    ctx.keyframeSceneContentTransform = [rt](SceneContentTarget target) { rt->keyframeSceneContentTransform(target); };
    ctx.pencilTransformChanged = [rt] {
        rt->refreshEvaluation();
        rt->markProjectChanged(kPencilTransformChanged, false);
    };
    drawViewportPanel(ctx);
}

// The Scene Browser panel fills this window.
void EditorApp::Runtime::drawSceneBrowser()
{
    drawEmptyWindow(kSceneBrowserWindow);
}

// The Asset Library panel fills this window.
void EditorApp::Runtime::drawAssetLibrary()
{
    drawEmptyWindow(kAssetLibraryWindow);
}

// The Preset Browser panel draws its own window here; the default layout does not place it.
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

// The Inspector panel with its undo scope fills this window.
void EditorApp::Runtime::drawInspector()
{
    drawEmptyWindow(kInspectorWindow);
}

// The Editor Settings dialog is drawn here.
void EditorApp::Runtime::drawEditorSettingsDialog() {}

// The dialog confirming a procedural asset's deletion is drawn here.
void EditorApp::Runtime::drawDeleteProceduralAssetDialog() {}

// The dialog confirming the deletion of all keyframes is drawn here.
void EditorApp::Runtime::drawDeleteKeyframesDialog() {}

// The unsaved-changes dialog of a close is drawn here.
void EditorApp::Runtime::drawCloseProjectDialog() {}

// The dialog confirming a scene's deletion is drawn here.
void EditorApp::Runtime::drawDeleteSceneDialog() {}

} // namespace kavro_engine
