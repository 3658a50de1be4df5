// InspectorPanel::draw: the window, the preview header of the selection's mesh asset, the choice of
// section, and the section of an asset that is not procedural with its depth-sequence summary.

#include "editor/inspector/inspector_panel.hpp"

#include "document/utf8_path.hpp"
#include "editor/previews/asset_preview_blocks.hpp"
#include "editor/previews/pencil_calibration_editor.hpp"
#include "editor/inspector/inspector_object_section.hpp"
#include "editor/procedural/inspector_procedural_sections.hpp"
#include "editor/inspector/inspector_visual_layer_section.hpp"
#include "editor/inspector/inspector_context.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/scope_guards.hpp"

#include <imgui.h>

#include <algorithm>
#include <exception>

namespace kavro_engine {

namespace {

// The two child names are ImGui ids rather than visible text; ImGui keys a child's stored state,
// such as its scroll position, to its id.
constexpr const char* kInspectorContentChild = "inspector_content";
constexpr const char* kInspectorPreviewHeaderChild = "inspector_asset_preview_header";
constexpr const char* kInspectorNothingSelected = "Nothing selected";
constexpr const char* kInspectorSceneHint = "Select an object or add one from Asset Library.";
constexpr float kInspectorPreviewHeaderPadding = 8.0f; // pixels below the preview

// Bounds-checked access for selection indices, where a negative value means nothing is selected.
// With three items, index 2 gives the last one, while 3 and -1 give null. The pointer refers into
// the vector, so it lasts only until the vector reallocates.
template <typename Item> const Item* itemAt(const std::vector<Item>& items, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

// Linear search where the first match wins; an id that matches no asset gives null, so callers
// must check. The result points into project.assets, which the index arithmetic in
// InspectorPanel::draw depends on.
const AssetRecord* assetWithId(const Project& project, const std::string& assetId)
{
    for (const AssetRecord& asset : project.assets) {
        if (asset.id == assetId) return &asset;
    }
    return nullptr;
}

bool isMeshKind(AssetKind kind)
{
    return kind == AssetKind::Obj || kind == AssetKind::Gltf;
}

// The selected object's asset, or with no object selected the selected asset.
const AssetRecord* selectedObjectOrAsset(const Project& project, const EditorSelection& selection)
{
    const Scene* scene = itemAt(project.scenes, selection.selectedScene);
    if (const SceneObject* object = scene ? itemAt(scene->objects, selection.selectedObject) : nullptr) {
        // An object whose asset id resolves to nothing returns null here and does not fall through
        // to the selected asset, so the preview never shows an asset unrelated to the object.
        return assetWithId(project, object->assetId);
    }
    return itemAt(project.assets, selection.selectedAsset);
}

// Both indices must resolve: a scene index or object index past the end counts as no object.
bool hasSelectedObject(const Project& project, const EditorSelection& selection)
{
    const Scene* scene = itemAt(project.scenes, selection.selectedScene);
    return scene && itemAt(scene->objects, selection.selectedObject);
}

} // namespace

const AssetRecord* findSelectedProceduralAsset(const Project& project, const EditorSelection& selection)
{
    const AssetRecord* asset = selectedObjectOrAsset(project, selection);
    return asset && asset->type == AssetKind::Procedural ? asset : nullptr;
}

const AssetRecord* findSelectedMeshAsset(const Project& project, const EditorSelection& selection)
{
    const AssetRecord* asset = selectedObjectOrAsset(project, selection);
    return asset && isMeshKind(asset->type) ? asset : nullptr;
}

const AssetRecord* findSelectedPencilModelAsset(const Project& project, const EditorSelection& selection)
{
    // The pencil model stands for the scene content itself, so a valid selected object rules it
    // out even while the content flag is set.
    if (!selection.sceneContentSelected || hasSelectedObject(project, selection)) return nullptr;
    const Scene* scene = itemAt(project.scenes, selection.selectedScene);
    if (!scene) return nullptr;
    const AssetRecord* asset = assetWithId(project, scene->content.hand.pencilModelAssetId);
    return asset && isMeshKind(asset->type) ? asset : nullptr;
}

// The first two lookups start from the same asset and accept different kinds, so at most one of
// them succeeds. The pencil model is reached only when that asset is missing or is neither
// procedural nor a mesh.
const AssetRecord* findInspectorPreviewAsset(const Project& project, const EditorSelection& selection)
{
    if (const AssetRecord* asset = findSelectedProceduralAsset(project, selection)) return asset;
    if (const AssetRecord* asset = findSelectedMeshAsset(project, selection)) return asset;
    return findSelectedPencilModelAsset(project, selection);
}

void InspectorPanel::draw(InspectorContext& ctx)
{
    ScopedWindow window(ImGui::Begin(kInspectorWindow));
    if (!window.visible) return;
    // Runs before the header is drawn, so a reset pose already applies in this frame. The
    // appearing flag is read here because ImGui reports it for the current window, which changes
    // once a child begins.
    choosePreviewAsset(ctx, ImGui::IsWindowAppearing());

    Project& project = ctx.document->project;
    // Stays empty without a preview asset or without the information callback, and the info block
    // below is then skipped.
    std::optional<AssetPreviewInfo> info;
    if (const AssetRecord* preview = findInspectorPreviewAsset(project, *ctx.selection);
        preview && ctx.assetPreviewInfo) {
        // The lookup returns a const pointer, but calibration edits the asset. The pointer's
        // distance from the start of the vector recovers its index, for example 2 for the third
        // asset, and with it a mutable reference.
        info = drawPreviewHeader(ctx, project.assets[static_cast<std::size_t>(preview - project.assets.data())]);
    }

    ImGui::Separator();
    // A zero size takes all the space left under the header, so the sections scroll while the
    // preview stays in place.
    ScopedChild content(ImGui::BeginChild(kInspectorContentChild, ImVec2(0.0f, 0.0f), ImGuiChildFlags_None,
                                          ImGuiWindowFlags_AlwaysVerticalScrollbar | ImGuiWindowFlags_NoBackground));
    if (!content.visible) return;
    if (info) {
        // The info block starts open for a selected asset and closed under a selected object.
        drawAssetPreviewInfo(*info, !hasSelectedObject(project, *ctx.selection), previewUsage);
        ImGui::Separator();
    }
    // An open draft or a selected preset takes the content area over while nothing else is selected.
    if (drawNewProceduralAssetDialog(ctx)) return;
    if (drawPresetEditor(ctx)) return;
    drawSections(ctx);
}

// The pose of a newly shown preview asset starts over (keeping its rotation); so does the last one
// when the window opens again.
void InspectorPanel::choosePreviewAsset(InspectorContext& ctx, bool appearing)
{
    // This resets the previously shown asset before the selection is compared. If the selection
    // also changed while the window was hidden, both the old and the new asset start over.
    if (appearing && !previewAssetId.empty()) resetPreviewPose(ctx, previewAssetId);
    const AssetRecord* preview = findInspectorPreviewAsset(ctx.document->project, *ctx.selection);
    const std::string key = preview ? preview->id : std::string();
    // An unchanged asset keeps its pose, otherwise zoom and pan would be lost on every frame.
    if (key == previewAssetId) return;
    // The empty key is stored too, so selecting asset A, then nothing, then A again resets the
    // pose of A a second time.
    previewAssetId = key;
    if (!key.empty()) resetPreviewPose(ctx, key);
}

// Zoom, pan, drags, gizmo and calibration state start over; the rotation and the thumbnail
// bookkeeping (revisions, a pending PNG that keeps the live view on) carry over.
void InspectorPanel::resetPreviewPose(InspectorContext& ctx, const std::string& assetId)
{
    MeshPreviewPose& pose = ctx.ui->previewPose(assetId);
    // Starts from the defaults and copies back what must survive, so a field added to
    // MeshPreviewPose is reset unless it is also copied here.
    MeshPreviewPose fresh;
    fresh.key = assetId;
    fresh.rotationX = pose.rotationX;
    fresh.rotationY = pose.rotationY;
    fresh.rotationZ = pose.rotationZ;
    fresh.rotationDirty = pose.rotationDirty;
    fresh.revision = pose.revision;
    fresh.submittedRevision = pose.submittedRevision;
    fresh.renderedRevision = pose.renderedRevision;
    // Taken from the pending PNG request and not from the old live flag: without a pending request
    // the view stops being live.
    fresh.live = pose.pngRequested;
    fresh.pngRequested = pose.pngRequested;
    pose = std::move(fresh);
}

AssetPreviewInfo InspectorPanel::drawPreviewHeader(InspectorContext& ctx, AssetRecord& asset)
{
    const Project& project = ctx.document->project;
    AssetPreviewInfo info = ctx.assetPreviewInfo(asset);
    const uint64_t texture = ctx.assetThumbnail ? ctx.assetThumbnail(asset) : 0;
    // At least one pixel, so a collapsed or very narrow window never passes a zero or negative
    // width to the height calculation.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float height = inspectorPreviewHeight(width, ctx.ui->inspectorPreviewAspect);
    MeshPreviewPose& pose = ctx.ui->previewPose(asset.id);
    // Compares addresses, which works because both pointers refer into project.assets. The mesh
    // test belongs here because the calibration editor dereferences info.mesh.
    const bool calibrating = findSelectedPencilModelAsset(project, *ctx.selection) == &asset && info.mesh;
    // Room for the calibration rows: one normally, three while a calibration is being placed. With
    // a row of 23 pixels that is 23 or 69 on top of the preview height.
    const float extra =
        calibrating ? ImGui::GetFrameHeightWithSpacing() * (pose.placingCalibration ? 3.0f : 1.0f) : 0.0f;
    const float childHeight = height + extra + ImGui::GetStyle().ItemSpacing.y + kInspectorPreviewHeaderPadding;
    // Set before the visibility check because draw passes it to the info block even when the
    // header child is clipped.
    previewUsage = AssetUsageInfo{countAssetUsages(project, asset), true};

    ScopedChild header(ImGui::BeginChild(kInspectorPreviewHeaderChild, ImVec2(0.0f, childHeight), ImGuiChildFlags_None,
                                         ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse |
                                             ImGuiWindowFlags_NoScrollbar));
    if (!header.visible) return info;
    MeshPreviewArguments args;
    args.width = width;
    args.height = height;
    args.texture = texture;
    args.key = asset.id;
    args.pose = &pose;
    args.requestVulkanPreview = ctx.requestVulkanAssetPreview;
    args.rotateWithRightButton = ctx.ui->useRightMouseButtonForRotations;
    args.aspect = inspectorPreviewAspectRatio(ctx.ui->inspectorPreviewAspect);
    args.background = ctx.ui->previewBackground;
    args.edges = project.settings.previewEdges;
    args.submitPreviewPng = ctx.submitPreviewPng;
    PencilCalibrationHooks hooks;
    if (calibrating) {
        // Points straight at the asset's own record, so edits land in the project without a copy
        // back.
        hooks.calibration = &asset.pencilCalibration;
        hooks.beforeChange = ctx.commitPendingUndo;
        // Captures a copy of the callback, so the hook does not depend on the context reference.
        hooks.changed = [markChanged = ctx.markChanged] { markChanged(kPencilCalibrationChanged, false); };
    }
    // The info block is drawn under the header, in the content child.
    drawAssetPreview(asset, info, args, previewUsage, false, hooks);
    if (calibrating) drawPencilCalibrationEditor(*info.mesh, asset.type == AssetKind::Gltf, pose, hooks);
    return info;
}

void InspectorPanel::drawSections(InspectorContext& ctx)
{
    Project& project = ctx.document->project;
    EditorSelection& selection = *ctx.selection;
    // Checked by hand because itemAt returns a const pointer, while the sections below edit the
    // scene.
    Scene* scene =
        selection.selectedScene >= 0 && static_cast<std::size_t>(selection.selectedScene) < project.scenes.size()
            ? &project.scenes[static_cast<std::size_t>(selection.selectedScene)]
            : nullptr;
    const bool objectValid = scene && itemAt(scene->objects, selection.selectedObject);
    const bool layerValid = scene && itemAt(scene->visualLayers, selection.selectedVisualLayer);

    // An asset wins only while neither an object nor a visual layer is selected.
    if (const AssetRecord* asset = itemAt(project.assets, selection.selectedAsset);
        asset && selection.selectedObject < 0 && selection.selectedVisualLayer < 0) {
        if (asset->type == AssetKind::Procedural)
            drawProceduralAssetSection(ctx, project.assets[static_cast<std::size_t>(selection.selectedAsset)]);
        else
            drawAssetSection(ctx, *asset);
        return;
    }
    if (!scene) {
        ImGui::TextDisabled("%s", kInspectorNothingSelected);
        return;
    }
    // A valid layer takes precedence over a valid object: its section is followed by the scene
    // summary, and the object section is not reached.
    if (layerValid) {
        SceneVisualLayer& layer = scene->visualLayers[static_cast<std::size_t>(selection.selectedVisualLayer)];
        drawVisualLayerSection(ctx, layer, assetWithId(project, layer.assetId));
    } else {
        // Scene content shows only when neither a layer nor an object is valid, and only if the
        // callback is set.
        if (!objectValid && ctx.drawSceneContentInspector) ctx.drawSceneContentInspector(*scene);
        ImGui::Separator();
    }
    if (!objectValid || layerValid) {
        ImGui::Text("Scene: %s", scene->name.c_str());
        ImGui::Text("Enabled: %s", scene->enabled ? "yes" : "no");
        ImGui::TextWrapped("%s", kInspectorSceneHint);
        return;
    }
    drawInspectorObjectSection(ctx, scene->objects[static_cast<std::size_t>(selection.selectedObject)]);
}

void InspectorPanel::drawAssetSection(InspectorContext& ctx, const AssetRecord& asset)
{
    ImGui::SeparatorText("Asset");
    ImGui::Text("%s", asset.name.c_str());
    // The temporary string supplies the terminated text that %s needs and lives until the call
    // ends.
    ImGui::TextDisabled("Type: %s", std::string(assetKindName(asset.type)).c_str());
    ImGui::TextDisabled("Source: %s", pathToUtf8(asset.source).c_str());
    if (asset.type == AssetKind::DepthSequence) drawDepthSequenceSummary(ctx, asset);
}

void InspectorPanel::drawDepthSequenceSummary(InspectorContext& ctx, const AssetRecord& asset)
{
    // Opened once per change of the shown sequence asset, never every frame: a changed bundle is read
    // again only after another sequence asset was shown in between.
    if (asset.id != depthSequenceAssetId) {
        // Recorded before the attempt, so a sequence that fails to open is not retried on every
        // frame; its stored message is shown instead.
        depthSequenceAssetId = asset.id;
        // The old summary and message are both dropped first, so neither can appear under the new
        // asset's name.
        depthSequenceInfo.reset();
        depthSequenceError.clear();
        try {
            // A relative source is resolved against the project file's folder; an absolute one
            // replaces that folder, as the path operator does.
            depthSequenceInfo = openDepthSequence(ctx.document->projectPath.parent_path() / asset.source,
                                                  ProjectFolder(ctx.document->projectPath.parent_path()));
        } catch (const std::exception& error) {
            // The assignment above did not complete, so the summary stays empty and the message is
            // drawn below.
            depthSequenceError = error.what();
        }
    }
    if (depthSequenceInfo) {
        const DepthSequenceInfo& info = *depthSequenceInfo;
        ImGui::SeparatorText("Sequence Info");
        ImGui::Text("Frames: %u at %.3g FPS", info.frameCount, static_cast<double>(info.fps));
        ImGui::Text("Source: %u x %u", info.sourceWidth, info.sourceHeight);
        ImGui::Text("Depth field: %u x %u", info.width, info.height);
        // DPT is always listed and the others are appended when present: contours without color
        // reads "DPT + DCT".
        ImGui::Text("Streams: DPT%s%s", info.hasContours ? " + DCT" : "", info.hasColor ? " + RGB" : "");
        for (const std::string& warning : info.warnings)
            ImGui::TextColored(kSequenceWarningColor, "%s", warning.c_str());
        return;
    }
    if (!depthSequenceError.empty()) {
        ImGui::TextColored(kSequenceErrorColor, "Invalid sequence: %s", depthSequenceError.c_str());
    }
}

} // namespace kavro_engine
