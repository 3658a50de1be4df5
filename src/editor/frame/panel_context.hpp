#pragma once

// What a panel of the editor receives for one call: pointers to the runtime's state and callbacks
// into the runtime. A host builds it on its stack every frame, binds the callbacks its panel uses
// and drops it when the panel returns; panels never keep it. An unbound callback is empty, and a
// panel tests the ones that are optional for it before calling them.
//
// EditorPanelContext serves the Asset Library, Inspector, Scene Browser and Viewport;
// PresetBrowserContext the Preset Browser. The slots stand in their fixed order.

#include "document/asset_records.hpp"
#include "document/draw_setting_fields.hpp"
#include "document/scene_content_records.hpp"
#include "document/scene_records.hpp"
#include "document/track_records.hpp"
#include "document/visual_layer_records.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/scene_placement.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator_registry.hpp"
#include "render/asset_preview_request.hpp"

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {

struct EditorPanelContext {
    using Path = std::filesystem::path;

    EditorApp::Runtime* runtime = nullptr;
    EditorSelection* selection = nullptr;
    TimelineState* timeline = nullptr;
    EditorUiState* ui = nullptr;
    PlaybackState* playback = nullptr;

    // 1 to 29: scenes, objects, assets, the Inspector's rows, change reports.
    std::function<void(int sceneIndex)> selectScene;
    std::function<void(int objectIndex)> selectObject;
    std::function<void()> createScene;
    std::function<void()> duplicateScene;
    std::function<void(int delta)> moveScene;
    std::function<void()> requestDeleteScene;
    std::function<void(int objectIndex)> deleteObject;
    std::function<void()> scenesChanged;
    std::function<void()> importAssets;
    std::function<void()> rescanAssets;
    std::function<void(int assetIndex)> addAssetToScene;
    std::function<bool(const char* id)> iconButton;
    std::function<void(float x, float y, float w, float h)> setViewportRect;
    std::function<void()> requestScreenshot;
    // The picture the renderer draws the scene into (a GUI texture; 0 when there is none) and its
    // size in framebuffer pixels. The Viewport shows the part under its image rectangle.
    uint64_t sceneTexture = 0;
    ImVec2 sceneTextureSize{0.0f, 0.0f};
    std::function<void(Scene& scene)> drawSceneContentInspector;
    std::function<bool(SceneObject& object, bool* hovered)> drawScaleControl;
    std::function<bool(const char* popupId, const ImVec2& rowMin)> resetToDefaultMenu;
    std::function<void(bool hovered, const char* label, bool withIndicator)> showNumericFieldHint;
    std::function<bool(const char* id, const SceneObject& object, AnimatedProperty property)>
        drawTransformKeyframeIndicator;
    std::function<void()> keyframeTransform;
    std::function<void(SceneObject& object, AnimatedProperty property)> resetTransformProperty;
    std::function<float()> inspectorLabelWidth;
    std::function<float()> inspectorFieldOffset;
    std::function<void(const char* message, bool log)> markChanged;
    std::function<ImVec4(int index, const std::string& color)> sceneColor;
    std::function<ImVec4(int index)> accentColor;
    std::function<void()> drawTimelineTransport;
    std::function<void()> saveEditorConfig;
    std::function<void(const char* generatorId)> createProceduralAsset;

    const ProceduralGeneratorRegistry* generators = nullptr; // null unless the host sets it

    // 30 to 81: procedural assets, presets and drafts, previews, rotation links, keys.
    std::function<std::optional<ProceduralGenerationState>(const std::string& assetId)> generationState;
    std::function<void(const std::string& assetId)> regenerateProceduralAsset;
    std::function<void(const std::string& assetId)> cancelProceduralGeneration;
    std::function<void(const std::string& assetId)> forkProceduralAsset;
    std::function<AssetPreviewInfo(const AssetRecord& asset)> assetPreviewInfo;
    std::function<uint64_t(const AssetRecord& asset)> assetThumbnail;
    std::function<void(const AssetRecord& asset)> hoverAudioPreview;
    std::function<void()> stopAudioPreview;
    std::function<void(const std::string& assetId)> savePresetToUserLibrary;
    std::function<std::vector<Path>(const std::string& generatorId)> listPresets;
    std::function<void(const Path& preset)> importPreset;
    std::function<void(const std::string& assetId)> exportProceduralObj;
    std::function<void(const std::string& assetId)> selectAsset;
    std::function<void(const std::string& assetId)> requestAssetRemoval;
    std::function<void(const std::string& assetId, ProceduralAssetDefinition definition)> applyProceduralDefinition;
    std::function<void(const Path& preset, ProceduralPresetDefinition definition)> applyPreset;
    std::function<void(const Path& preset)> removePreset;
    std::function<bool(const std::string& assetId)> hasPendingGeneration;
    std::function<void(const std::string& assetId)> updateAssetFromPreset;
    std::function<void(const Path& preset)> selectPreset;
    std::function<PresetBrowserPreview(const Path& preset)> presetPreview;
    std::function<bool()> saveProject;
    std::function<std::optional<ProceduralAssetDefinition>()> proceduralDraft;
    std::function<void(ProceduralAssetDefinition definition)> updateProceduralDraft;
    std::function<void()> createAssetFromDraft;
    std::function<void()> closeProceduralDraft;
    std::function<PresetBrowserPreview()> draftPreview;
    std::function<uint64_t()> draftPreviewTexture;
    std::function<void()> regenerateDraftPreview;
    std::function<void(const Path& preset)> beginDraftFromPreset;
    std::function<void()> commitPendingUndo;
    std::function<void(const AssetPreviewVulkanRequest& request)> requestVulkanAssetPreview;
    std::function<uint64_t(const Path& preset)> presetPreviewTexture;
    std::function<void(const AssetPreviewPngRequest& request)> submitPreviewPng;
    std::function<std::string(const Path& preset)> presetPreviewKey;
    std::function<void(const std::string& assetId)> revealAssetInExplorer;
    std::function<void(int objectIndex)> captureObjectRotationOffset;
    std::function<void(int objectIndex)> syncObjectRotationFromPreview;
    std::function<bool(int objectIndex)> isObjectRotationLinked;
    std::function<void(int objectIndex)> toggleObjectRotationLink;
    std::function<bool(const char* id, bool active)> toggleIconButton;
    std::function<bool(const std::string& assetId)> assetSupportsRotationPreview;
    std::function<void(AnimatedProperty property)> updateObjectKeyframe;
    std::function<void(DrawSettingField field)> resetSelectedObjectDrawOverride;
    std::function<void()> pushUndoSnapshot;
    std::function<void(SceneContentTarget target)> keyframeSceneContentTransform;
    std::function<void()> pencilTransformChanged;
    std::function<void()> selectSceneContent;
    std::function<void(int layerIndex)> selectVisualLayer;
    std::function<void(int layerIndex)> deleteVisualLayer;
    std::function<bool(const char* id, const SceneVisualLayer& layer, AnimatedProperty property)>
        drawVisualLayerKeyframeIndicator;
    std::function<void(AnimatedProperty property)> updateVisualLayerKeyframe;
};

struct PresetBrowserContext {
    using Path = std::filesystem::path;

    const ProceduralGeneratorRegistry* generators = nullptr;
    // The listing stays valid until the next call: a frame with hundreds of presets copies none.
    std::function<const std::vector<Path>&(const std::string& generatorId)> listPresets;
    std::function<std::string(const Path& preset)> presetDisplayName;
    std::function<PresetBrowserPreview(const Path& preset)> presetPreview;
    std::function<void(const Path& preset)> createAssetFromPreset;
    std::function<void(const Path& preset)> copyPresetToProject;
    std::function<bool(const Path& preset)> isProjectLocalPreset;
    std::function<Path(const Path& preset, const std::string& newDisplayName)> renamePreset;
    std::function<void(const Path& preset)> openPresetEditor;
    float iconSize = 0.0f;
    float hoverPreviewWidth = 0.0f;
    int previewBackground = 0; // index of the Editor Settings' "Preview background"
    bool previewEdges = false;
    std::function<void(const Path& preset)> presetActivated; // falls back to createAssetFromPreset when empty
    float viewportLeft = -1.0f;                              // left screen edge of the viewport, -1 when there is none
    std::function<uint64_t(const Path& preset)> presetPreviewTexture;
};

// The contexts the hosts hand their panels, with every slot the panel's column binds.
EditorPanelContext assetLibraryPanelContext(EditorApp::Runtime& runtime);
EditorPanelContext inspectorPanelContext(EditorApp::Runtime& runtime);
EditorPanelContext sceneBrowserPanelContext(EditorApp::Runtime& runtime);
EditorPanelContext viewportPanelContext(EditorApp::Runtime& runtime);
PresetBrowserContext presetBrowserContext(EditorApp::Runtime& runtime);

} // namespace kavro_engine
