// The panel hosts' contexts and the callbacks with rules of their own: which host gets the
// generator registry, every slot bound, the live preview slot and its switch, thumbnail requests, preset names, the
// viewport rectangle with its pan in framebuffer pixels.

#include "document/project_normalization.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "mesh/preview_mesh.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "render/kavro_renderer.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// One face in the z = 0 plane, its corners joined by the indices 0, 1, 2. The mesh comes back by
// value while preview requests take its address, so a caller keeps the result in a local that
// lives as long as the request is in use.
PreviewMesh triangleMesh()
{
    PreviewMesh mesh;
    mesh.vertices = {Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}};
    mesh.triangles = {MeshTriangle{0, 1, 2}};
    return mesh;
}

// One OBJ asset, "pot", used by no object.
Project projectWithPot()
{
    // Only the id and the type are set; the id is what a thumbnail request's key is compared with.
    Project project = createProject("Pots");
    AssetRecord asset;
    asset.id = "pot";
    asset.type = AssetKind::Obj;
    // The assignment replaces the whole asset list, so "pot" is the only asset whatever
    // createProject put there.
    project.assets = {asset};
    return project;
}

TEST(PanelHosts, TheAssetLibraryAndPresetBrowserGetTheGeneratorRegistry)
{
    RuntimeFixture f;
    // Addresses are compared, not contents: the panel has to see the runtime's own registry, and
    // an equal copy would fail here.
    EXPECT_EQ(assetLibraryPanelContext(*f).generators, &f->generatorRegistry);
    EXPECT_EQ(presetBrowserContext(*f).generators, &f->generatorRegistry);
}

// One callback of a context, reduced to its name for the failure message and whether it is set.
// The flag is worked out when the list is built, and the callback itself is not run.
struct Slot {
    const char* name;
    bool bound;
};

// Expects rather than asserts, so one run reports every unbound slot, each with its host, as in
// "Inspector: preset". Only the slots written in the list are checked: a callback newly added to a
// context goes unnoticed until it is added to the list here as well.
void expectAllBound(const char* host, std::initializer_list<Slot> slots)
{
    for (const Slot& slot : slots)
        EXPECT_TRUE(slot.bound) << host << ": " << slot.name;
}

// A panel calls the slots it needs without testing them first, so every host binds every slot of its
// context (the live preview only with its setting, below).
TEST(PanelHosts, EachHostBindsEverySlotOfItsContext)
{
    RuntimeFixture f;
    // Set before the contexts are built, because the Inspector's host decides on
    // requestVulkanAssetPreview from this setting. With it off, that entry of the Inspector list
    // below would count as unbound.
    f->ui.useVulkanAssetPreview = true;
    const AssetLibraryContext a = assetLibraryPanelContext(*f);
    // The contexts point into the runtime instead of holding copies, so an edit made through a
    // panel reaches the same document, selection and UI state that the other panels read.
    EXPECT_TRUE(a.document == &f->document && a.selection == &f->selection && a.ui == &f->ui);
    expectAllBound("Asset Library", {{"importAssets", bool(a.importAssets)},
                                     {"rescanAssets", bool(a.rescanAssets)},
                                     {"saveEditorConfig", bool(a.saveEditorConfig)},
                                     {"markChanged", bool(a.markChanged)},
                                     {"assetDisplayName", bool(a.assetDisplayName)},
                                     {"hasPresetUpdate", bool(a.hasPresetUpdate)},
                                     {"addAssetToScene", bool(a.addAssetToScene)},
                                     {"requestAssetRemoval", bool(a.requestAssetRemoval)},
                                     {"revealAssetInExplorer", bool(a.revealAssetInExplorer)},
                                     {"createProceduralAsset", bool(a.createProceduralAsset)},
                                     {"listPresets", bool(a.listPresets)},
                                     {"beginDraftFromPreset", bool(a.beginDraftFromPreset)},
                                     {"generationState", bool(a.generationState)},
                                     {"cancelProceduralGeneration", bool(a.cancelProceduralGeneration)},
                                     {"assetPreviewInfo", bool(a.assetPreviewInfo)},
                                     {"assetThumbnail", bool(a.assetThumbnail)},
                                     {"hoverAudioPreview", bool(a.hoverAudioPreview)},
                                     {"stopAudioPreview", bool(a.stopAudioPreview)}});

    // The Inspector's context also carries the timeline, next to the three pointers it shares with
    // the Asset Library's.
    const InspectorContext i = inspectorPanelContext(*f);
    EXPECT_TRUE(i.document == &f->document && i.selection == &f->selection && i.ui == &f->ui &&
                i.timeline == &f->timeline);
    expectAllBound("Inspector", {{"markChanged", bool(i.markChanged)},
                                 {"commitPendingUndo", bool(i.commitPendingUndo)},
                                 {"saveProject", bool(i.saveProject)},
                                 {"requestVulkanAssetPreview", bool(i.requestVulkanAssetPreview)},
                                 {"submitPreviewPng", bool(i.submitPreviewPng)},
                                 {"projectDirectory", bool(i.projectDirectory)},
                                 {"proceduralDefinition", bool(i.proceduralDefinition)},
                                 {"applyProceduralDefinition", bool(i.applyProceduralDefinition)},
                                 {"generationState", bool(i.generationState)},
                                 {"hasPendingGeneration", bool(i.hasPendingGeneration)},
                                 {"regenerateProceduralAsset", bool(i.regenerateProceduralAsset)},
                                 {"cancelProceduralGeneration", bool(i.cancelProceduralGeneration)},
                                 {"forkProceduralAsset", bool(i.forkProceduralAsset)},
                                 {"exportProceduralObj", bool(i.exportProceduralObj)},
                                 {"savePresetToUserLibrary", bool(i.savePresetToUserLibrary)},
                                 {"updateAssetFromPreset", bool(i.updateAssetFromPreset)},
                                 {"preset", bool(i.preset)},
                                 {"applyPreset", bool(i.applyPreset)},
                                 {"removePreset", bool(i.removePreset)},
                                 {"selectPreset", bool(i.selectPreset)},
                                 {"presetPreview", bool(i.presetPreview)},
                                 {"presetPreviewTexture", bool(i.presetPreviewTexture)},
                                 {"presetPreviewKey", bool(i.presetPreviewKey)},
                                 {"proceduralDraft", bool(i.proceduralDraft)},
                                 {"updateProceduralDraft", bool(i.updateProceduralDraft)},
                                 {"createAssetFromDraft", bool(i.createAssetFromDraft)},
                                 {"closeProceduralDraft", bool(i.closeProceduralDraft)},
                                 {"draftPreview", bool(i.draftPreview)},
                                 {"draftPreviewTexture", bool(i.draftPreviewTexture)},
                                 {"regenerateDraftPreview", bool(i.regenerateDraftPreview)},
                                 {"assetPreviewInfo", bool(i.assetPreviewInfo)},
                                 {"assetThumbnail", bool(i.assetThumbnail)},
                                 {"inspectorLabelWidth", bool(i.inspectorLabelWidth)},
                                 {"inspectorFieldOffset", bool(i.inspectorFieldOffset)},
                                 {"makeNumericOptions", bool(i.makeNumericOptions)},
                                 {"resetToDefaultMenu", bool(i.resetToDefaultMenu)},
                                 {"showNumericFieldHint", bool(i.showNumericFieldHint)},
                                 {"drawScaleControl", bool(i.drawScaleControl)},
                                 {"drawSceneContentInspector", bool(i.drawSceneContentInspector)},
                                 {"drawTransformKeyframeIndicator", bool(i.drawTransformKeyframeIndicator)},
                                 {"keyframeTransform", bool(i.keyframeTransform)},
                                 {"resetTransformProperty", bool(i.resetTransformProperty)},
                                 {"updateObjectKeyframe", bool(i.updateObjectKeyframe)},
                                 {"resetSelectedObjectDrawOverride", bool(i.resetSelectedObjectDrawOverride)},
                                 {"drawVisualLayerKeyframeIndicator", bool(i.drawVisualLayerKeyframeIndicator)},
                                 {"updateVisualLayerKeyframe", bool(i.updateVisualLayerKeyframe)}});

    const SceneBrowserContext s = sceneBrowserPanelContext(*f);
    EXPECT_TRUE(s.document == &f->document && s.selection == &f->selection && s.ui == &f->ui);
    expectAllBound("Scene Browser", {{"selectScene", bool(s.selectScene)},
                                     {"createScene", bool(s.createScene)},
                                     {"duplicateScene", bool(s.duplicateScene)},
                                     {"moveScene", bool(s.moveScene)},
                                     {"requestDeleteScene", bool(s.requestDeleteScene)},
                                     {"markChanged", bool(s.markChanged)},
                                     {"sceneColor", bool(s.sceneColor)},
                                     {"accentColor", bool(s.accentColor)},
                                     {"selectSceneContent", bool(s.selectSceneContent)},
                                     {"selectVisualLayer", bool(s.selectVisualLayer)},
                                     {"deleteVisualLayer", bool(s.deleteVisualLayer)},
                                     {"selectObject", bool(s.selectObject)},
                                     {"deleteObject", bool(s.deleteObject)},
                                     {"sceneObjectLabel", bool(s.sceneObjectLabel)},
                                     {"selectAsset", bool(s.selectAsset)},
                                     {"assetPreviewInfo", bool(s.assetPreviewInfo)},
                                     {"assetThumbnail", bool(s.assetThumbnail)},
                                     {"assetSupportsRotationPreview", bool(s.assetSupportsRotationPreview)},
                                     {"isObjectRotationLinked", bool(s.isObjectRotationLinked)},
                                     {"toggleObjectRotationLink", bool(s.toggleObjectRotationLink)},
                                     {"captureObjectRotationOffset", bool(s.captureObjectRotationOffset)},
                                     {"syncObjectRotationFromPreview", bool(s.syncObjectRotationFromPreview)},
                                     {"toggleIconButton", bool(s.toggleIconButton)}});

    // The Viewport's context carries the playback state where the Inspector's has the timeline.
    const ViewportContext v = viewportPanelContext(*f);
    EXPECT_TRUE(v.document == &f->document && v.selection == &f->selection && v.ui == &f->ui &&
                v.playback == &f->playback);
    expectAllBound("Viewport", {{"setViewportRect", bool(v.setViewportRect)},
                                {"iconButton", bool(v.iconButton)},
                                {"requestScreenshot", bool(v.requestScreenshot)},
                                {"drawTimelineTransport", bool(v.drawTimelineTransport)},
                                {"pushUndoSnapshot", bool(v.pushUndoSnapshot)},
                                {"keyframeTransform", bool(v.keyframeTransform)},
                                {"pencilTransformChanged", bool(v.pencilTransformChanged)},
                                {"markChanged", bool(v.markChanged)}});
}

TEST(PanelHosts, TheLivePreviewSlotIsBoundOnlyWithTheVulkanPreviewSetting)
{
    RuntimeFixture f;
    // Declared after the fixture and therefore destroyed before it, while the request holds only
    // its address. The slot is emptied at the end of the test, when the mesh is still alive.
    const PreviewMesh mesh = triangleMesh();
    AssetPreviewVulkanRequest request;
    request.mesh = &mesh;
    request.key = "first";

    f->ui.useVulkanAssetPreview = false;
    // With the setting off the callback itself is empty, so a caller has to test this slot before
    // calling it, unlike the others.
    EXPECT_FALSE(inspectorPanelContext(*f).requestVulkanAssetPreview);

    f->ui.useVulkanAssetPreview = true;
    // A fresh context is built after the switch is turned, since the binding is chosen while the
    // context is being made.
    const InspectorContext ctx = inspectorPanelContext(*f);
    // An assertion, because the next lines call the slot and an unbound one cannot be called.
    ASSERT_TRUE(ctx.requestVulkanAssetPreview);
    ctx.requestVulkanAssetPreview(request);
    // Only the key changes between the two calls, so the key found in the slot tells which request
    // it holds: "first" would mean that the later request was dropped.
    request.key = "second";
    ctx.requestVulkanAssetPreview(request);
    ASSERT_TRUE(f->pendingVulkanAssetPreview.has_value());
    EXPECT_EQ(f->pendingVulkanAssetPreview->key, "second"); // one slot, the last request
    // Dropping leaves the optional without a value, the same state as before any request was made.
    f->dropPendingVulkanAssetPreview();
    EXPECT_FALSE(f->pendingVulkanAssetPreview.has_value());
}

TEST(PanelHosts, SubmitPreviewPngRequestsOnlyAnAssetsThumbnail)
{
    RuntimeFixture f(projectWithPot());
    const PreviewMesh mesh = triangleMesh();
    // One context serves all the calls below, the refused ones and the accepted one.
    const InspectorContext ctx = inspectorPanelContext(*f);

    struct Case {
        const PreviewMesh* mesh;
        const char* key;
    };
    // Three requests that must queue nothing: a known asset without a mesh, a mesh with an empty
    // key, and a mesh whose key matches no asset. In the last two the mesh is valid, so the key
    // alone has to turn them away.
    for (const Case& c : {Case{nullptr, "pot"}, Case{&mesh, ""}, Case{&mesh, "no-such-asset"}}) {
        AssetPreviewPngRequest request;
        request.mesh = c.mesh;
        request.key = c.key;
        ctx.submitPreviewPng(request);
        // Checked after each request, so a failure belongs to the case just submitted. It also
        // means that the count of one further down comes from the accepted request alone.
        EXPECT_TRUE(f->renderer.thumbnailQueue.empty()) << c.key;
    }

    AssetPreviewPngRequest request;
    request.mesh = &mesh;
    request.key = "pot";
    // With edges off, the expected file name below ends in "-fill".
    request.edges = false;
    request.rotationY = 0.5f;
    ctx.submitPreviewPng(request);
    // An assertion, because front() on an empty queue is undefined.
    ASSERT_EQ(f->renderer.thumbnailQueue.size(), 1u);
    // The path is built from the project folder and the asset's id, here "pot". The rotation of
    // 0.5 given in the request leaves no trace in it.
    EXPECT_EQ(f->renderer.thumbnailQueue.front().output, f.folder / "cache/previews/pot/thumbnail-fill.png");
}

TEST(PanelHosts, PresetNamesComeFromTheFileAndAnUnreadablePresetHasNone)
{
    RuntimeFixture f;
    ProceduralPresetDefinition preset;
    preset.generatorId = "tree";
    // Differs from the file name "oak" on purpose of the check: a name derived from the path
    // instead of read from the file would not match.
    preset.displayName = "Windy oak";
    const std::filesystem::path good = f.folder / "oak.kavro-preset.json";
    ProceduralAssetSerializer::savePreset(preset, good);
    const std::filesystem::path broken = f.folder / "broken.kavro-preset.json";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the browser's callback opens the file.
    std::ofstream(broken) << "{ not json";

    const PresetBrowserContext ctx = presetBrowserContext(*f);
    EXPECT_EQ(ctx.presetDisplayName(good), "Windy oak");
    // A file that exists but does not parse and, on the next line, one that does not exist both
    // give an empty name, and no exception reaches the caller.
    EXPECT_EQ(ctx.presetDisplayName(broken), "");
    EXPECT_EQ(ctx.presetDisplayName(f.folder / "missing.kavro-preset.json"), "");
}

TEST(PanelHosts, TheViewportRectangleCarriesThePanInFramebufferPixels)
{
    RuntimeFixture f;
    test::GuiHarness gui;
    // The two scales differ so that mixed-up axes show: the pan of 10 and -4 becomes 10 * 2 = 20
    // and -4 * 3 = -12, while swapped scales would give 30 and -8.
    gui.io().DisplayFramebufferScale = ImVec2(2.0f, 3.0f);
    f->ui.viewportZoom = 1.5f;
    f->ui.viewportPanX = 10.0f;
    f->ui.viewportPanY = -4.0f;
    const ViewportContext ctx = viewportPanelContext(*f);
    // The callback receives only the rectangle; pan and zoom come from the UI state set above. It
    // is called inside a GUI frame, with the framebuffer scale already in place.
    gui.frame([&] { ctx.setViewportRect(5.0f, 6.0f, 300.0f, 200.0f); });
    EXPECT_TRUE(f->viewportRect.valid);
    EXPECT_FLOAT_EQ(f->viewportRect.panX, 20.0f);
    EXPECT_FLOAT_EQ(f->viewportRect.panY, -12.0f);
    // The zoom is a ratio and passes through unscaled, unlike the pan.
    EXPECT_FLOAT_EQ(f->viewportRect.zoom, 1.5f);
    // A rectangle without area marks the viewport as invalid. The preset browser's left limit then
    // reads -1, not the 5 of the earlier valid rectangle.
    gui.frame([&] { ctx.setViewportRect(0.0f, 0.0f, 0.0f, 0.0f); });
    EXPECT_FALSE(f->viewportRect.valid);

    // Without a Viewport window the Preset Browser's left limit is the last valid rectangle's.
    EXPECT_FLOAT_EQ(presetBrowserContext(*f).viewportLeft, -1.0f);
    // A valid rectangle brings the limit back. It is 40 as passed in, not 80, so the horizontal
    // framebuffer scale of 2 is not applied to it.
    gui.frame([&] { ctx.setViewportRect(40.0f, 6.0f, 300.0f, 200.0f); });
    EXPECT_FLOAT_EQ(presetBrowserContext(*f).viewportLeft, 40.0f);
}

TEST(PanelHosts, PencilTransformChangesMarkTheProjectWithoutALogLine)
{
    RuntimeFixture f;
    // Counted beforehand, so lines already logged while the runtime was set up do not matter.
    const std::size_t lines = f->document.logLines.size();
    // The context is a temporary that lives until the end of the statement, long enough for the
    // call.
    viewportPanelContext(*f).pencilTransformChanged();
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(f->document.logLines.size(), lines);
    // The request shows up as a flag on the runtime, which is all that this test reads.
    viewportPanelContext(*f).requestScreenshot();
    EXPECT_TRUE(f->screenshotRequested);
}

TEST(PanelHosts, DeletingAnAssetEmptiesThePendingLivePreview)
{
    Project project = createProject("Previews");
    AssetRecord asset;
    // The id and the generator id are both "tree" here; the request's key and deleteAsset go by
    // the asset's id.
    asset.id = "tree";
    asset.type = AssetKind::Procedural;
    asset.generatorId = "tree";
    asset.source = "assets/procedural/tree.kavro-proc.json";
    project.assets = {asset};
    RuntimeFixture f(project);
    // A local mesh, not one owned by the runtime: what ties the pending request to the asset is
    // its key.
    const PreviewMesh mesh = triangleMesh();
    AssetPreviewVulkanRequest request;
    request.mesh = &mesh;
    request.key = "tree";
    f->ui.useVulkanAssetPreview = true;
    inspectorPanelContext(*f).requestVulkanAssetPreview(request);
    // Without a filled slot first, the final check for an empty one would pass without proving
    // anything.
    ASSERT_TRUE(f->pendingVulkanAssetPreview.has_value());
    // The preview mesh of the asset is erased with it; the renderer must not draw the old pointer.
    f->deleteAsset("tree");
    EXPECT_TRUE(f.project().assets.empty());
    EXPECT_FALSE(f->pendingVulkanAssetPreview.has_value());
}

} // namespace
} // namespace kavro_engine
