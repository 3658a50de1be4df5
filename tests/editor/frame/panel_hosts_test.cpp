// The panel hosts' contexts and the callbacks with rules of their own: which host gets the
// generator registry, the live preview slot and its switch, thumbnail requests, preset names, the
// viewport rectangle with its pan in framebuffer pixels.

#include "document/project_normalization.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/panel_context.hpp"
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
    Project project = createProject("Pots");
    AssetRecord asset;
    asset.id = "pot";
    asset.type = AssetKind::Obj;
    project.assets = {asset};
    return project;
}

TEST(PanelHosts, OnlyTheAssetLibraryAndInspectorGetTheGeneratorRegistry)
{
    RuntimeFixture f;
    EXPECT_EQ(assetLibraryPanelContext(*f).generators, &f->generatorRegistry);
    EXPECT_EQ(inspectorPanelContext(*f).generators, &f->generatorRegistry);
    EXPECT_EQ(sceneBrowserPanelContext(*f).generators, nullptr);
    EXPECT_EQ(viewportPanelContext(*f).generators, nullptr);
    EXPECT_EQ(presetBrowserContext(*f).generators, &f->generatorRegistry);
}

TEST(PanelHosts, EachHostBindsItsColumn)
{
    RuntimeFixture f;
    const EditorPanelContext library = assetLibraryPanelContext(*f);
    const EditorPanelContext inspector = inspectorPanelContext(*f);
    const EditorPanelContext browser = sceneBrowserPanelContext(*f);
    const EditorPanelContext viewport = viewportPanelContext(*f);
    for (const EditorPanelContext* ctx : {&library, &inspector, &browser, &viewport}) {
        EXPECT_EQ(ctx->runtime, f.runtime.get());
        EXPECT_TRUE(ctx->selectScene && ctx->markChanged && ctx->sceneColor && ctx->accentColor);
    }
    EXPECT_TRUE(browser.toggleIconButton && browser.selectVisualLayer && browser.selectSceneContent);
    EXPECT_FALSE(inspector.toggleIconButton || viewport.toggleIconButton || library.toggleIconButton);
    EXPECT_TRUE(inspector.drawScaleControl && inspector.resetToDefaultMenu && inspector.keyframeTransform);
    EXPECT_FALSE(browser.drawScaleControl || browser.iconButton == nullptr);
    EXPECT_TRUE(viewport.keyframeTransform && viewport.pencilTransformChanged && viewport.setViewportRect);
    EXPECT_FALSE(inspector.setViewportRect);
    EXPECT_TRUE(library.saveEditorConfig && library.requestAssetRemoval);
}

TEST(PanelHosts, TheLivePreviewSlotIsBoundOnlyWithTheVulkanPreviewSetting)
{
    RuntimeFixture f;
    const PreviewMesh mesh = triangleMesh();
    AssetPreviewVulkanRequest request;
    request.mesh = &mesh;
    request.key = "first";

    f->ui.useVulkanAssetPreview = false;
    EXPECT_FALSE(inspectorPanelContext(*f).requestVulkanAssetPreview);

    f->ui.useVulkanAssetPreview = true;
    const EditorPanelContext ctx = inspectorPanelContext(*f);
    ASSERT_TRUE(ctx.requestVulkanAssetPreview);
    ctx.requestVulkanAssetPreview(request);
    request.key = "second";
    ctx.requestVulkanAssetPreview(request);
    ASSERT_TRUE(f->pendingVulkanAssetPreview.has_value());
    EXPECT_EQ(f->pendingVulkanAssetPreview->key, "second"); // one slot, the last request
    f->dropPendingVulkanAssetPreview();
    EXPECT_FALSE(f->pendingVulkanAssetPreview.has_value());
}

TEST(PanelHosts, SubmitPreviewPngRequestsOnlyAnAssetsThumbnail)
{
    RuntimeFixture f(projectWithPot());
    const PreviewMesh mesh = triangleMesh();
    const EditorPanelContext ctx = inspectorPanelContext(*f);

    struct Case {
        const PreviewMesh* mesh;
        const char* key;
    };
    for (const Case& c : {Case{nullptr, "pot"}, Case{&mesh, ""}, Case{&mesh, "no-such-asset"}}) {
        AssetPreviewPngRequest request;
        request.mesh = c.mesh;
        request.key = c.key;
        ctx.submitPreviewPng(request);
        EXPECT_TRUE(f->renderer.thumbnailQueue.empty()) << c.key;
    }

    AssetPreviewPngRequest request;
    request.mesh = &mesh;
    request.key = "pot";
    request.edges = false;
    request.rotationY = 0.5f;
    ctx.submitPreviewPng(request);
    ASSERT_EQ(f->renderer.thumbnailQueue.size(), 1u);
    EXPECT_EQ(f->renderer.thumbnailQueue.front().output, f.folder / "cache/previews/pot/thumbnail-fill.png");
}

TEST(PanelHosts, PresetNamesComeFromTheFileAndAnUnreadablePresetHasNone)
{
    RuntimeFixture f;
    ProceduralPresetDefinition preset;
    preset.generatorId = "tree";
    preset.displayName = "Windy oak";
    const std::filesystem::path good = f.folder / "oak.kavro-preset.json";
    ProceduralAssetSerializer::savePreset(preset, good);
    const std::filesystem::path broken = f.folder / "broken.kavro-preset.json";
    std::ofstream(broken) << "{ not json";

    const PresetBrowserContext ctx = presetBrowserContext(*f);
    EXPECT_EQ(ctx.presetDisplayName(good), "Windy oak");
    EXPECT_EQ(ctx.presetDisplayName(broken), "");
    EXPECT_EQ(ctx.presetDisplayName(f.folder / "missing.kavro-preset.json"), "");
}

TEST(PanelHosts, TheViewportRectangleCarriesThePanInFramebufferPixels)
{
    RuntimeFixture f;
    test::GuiHarness gui;
    gui.io().DisplayFramebufferScale = ImVec2(2.0f, 3.0f);
    f->ui.viewportZoom = 1.5f;
    f->ui.viewportPanX = 10.0f;
    f->ui.viewportPanY = -4.0f;
    const EditorPanelContext ctx = viewportPanelContext(*f);
    gui.frame([&] { ctx.setViewportRect(5.0f, 6.0f, 300.0f, 200.0f); });
    EXPECT_TRUE(f->viewportRect.valid);
    EXPECT_FLOAT_EQ(f->viewportRect.panX, 20.0f);
    EXPECT_FLOAT_EQ(f->viewportRect.panY, -12.0f);
    EXPECT_FLOAT_EQ(f->viewportRect.zoom, 1.5f);
    gui.frame([&] { ctx.setViewportRect(0.0f, 0.0f, 0.0f, 0.0f); });
    EXPECT_FALSE(f->viewportRect.valid);

    // Without a Viewport window the Preset Browser's left limit is the last valid rectangle's.
    EXPECT_FLOAT_EQ(presetBrowserContext(*f).viewportLeft, -1.0f);
    gui.frame([&] { ctx.setViewportRect(40.0f, 6.0f, 300.0f, 200.0f); });
    EXPECT_FLOAT_EQ(presetBrowserContext(*f).viewportLeft, 40.0f);
}

TEST(PanelHosts, PencilTransformChangesMarkTheProjectWithoutALogLine)
{
    RuntimeFixture f;
    const std::size_t lines = f->document.logLines.size();
    viewportPanelContext(*f).pencilTransformChanged();
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(f->document.logLines.size(), lines);
    viewportPanelContext(*f).requestScreenshot();
    EXPECT_TRUE(f->screenshotRequested);
}

TEST(PanelHosts, DeletingAnAssetEmptiesThePendingLivePreview)
{
    Project project = createProject("Previews");
    AssetRecord asset;
    asset.id = "tree";
    asset.type = AssetKind::Procedural;
    asset.generatorId = "tree";
    asset.source = "assets/procedural/tree.kavro-proc.json";
    project.assets = {asset};
    RuntimeFixture f(project);
    const PreviewMesh mesh = triangleMesh();
    AssetPreviewVulkanRequest request;
    request.mesh = &mesh;
    request.key = "tree";
    f->ui.useVulkanAssetPreview = true;
    inspectorPanelContext(*f).requestVulkanAssetPreview(request);
    ASSERT_TRUE(f->pendingVulkanAssetPreview.has_value());
    // The preview mesh of the asset is erased with it; the renderer must not draw the old pointer.
    f->deleteAsset("tree");
    EXPECT_TRUE(f.project().assets.empty());
    EXPECT_FALSE(f->pendingVulkanAssetPreview.has_value());
}

} // namespace
} // namespace kavro_engine
