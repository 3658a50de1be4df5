#pragma once

// EditorApp and its runtime: the one object that holds a running editor or playback (document,
// selection, timeline and playback, undo, interface state, caches, audio, procedural generation,
// window). The runtime's operations are defined by concern in runtime_<concern>.cpp; the
// application shell defines EditorApp's lifetime and the frame loop.

#include "assets/asset_scan.hpp"
#include "assets/audio_analysis.hpp"
#include "assets/audio_player.hpp"
#include "assets/file_stamp_cache.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/draw_setting_fields.hpp"
#include "document/project_records.hpp"
#include "assets/raster_trace_cache.hpp"
#include "editor/core/derived_cache_kind.hpp"
#include "editor/core/editor_config_json.hpp"
#include "editor/core/editor_document_state.hpp"
#include "editor/core/editor_selection.hpp"
#include "editor/core/editor_ui_state.hpp"
#include "editor/core/fps_counter.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/core/scene_placement.hpp"
#include "editor/core/launch_flags.hpp"
#include "editor/core/runtime_services.hpp"
#include "editor/core/timeline_state.hpp"
#include "editor/core/target_track_index.hpp"
#include "editor/core/undo_history.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator_registry.hpp"
#include "render/asset_preview_request.hpp"
#include "render/viewport_rect.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct ImDrawCmd;
struct ImDrawData;
struct ImDrawList;
// Declared as Vulkan's own header declares it, so that the runtime's header need not include Vulkan.
typedef struct VkCommandBuffer_T* VkCommandBuffer;

namespace kavro_engine {

// Held through pointers, so that the files that include the runtime do not compile the renderer, the
// window and every panel; the files that use one include its header.
class AssetPreviewService;
class InspectorPanel;
class KavroRenderer;
class PresetBrowserPanel;
class ProceduralGenerationTracker;
class RuntimeFeatureEvents;
class VulkanWindow;
enum class EditorShortcut;
struct AssetLabelCache;
struct AssetPreviewInfo;
struct DockLayoutState;
struct PendingPreviewPick;
struct PresetBrowserPreview;
struct PresetPreviews;
struct ProceduralGenerationState;
struct ProceduralJobResult;
struct SceneObjectLabel;
struct SmartNumericOptions;
struct ThumbnailRequest;
struct VulkanFrame;

// The application of editor and playback: it owns the runtime from construction to destruction and
// runs it (initialise, announce readiness, frame loop, shutdown). The app library defines it.
class EditorApp {
public:
    class Runtime;

    // Builds the runtime (its worker thread starts here); a throwing constructor leaves nothing.
    EditorApp(Project project, std::filesystem::path projectFile, ApplicationMode mode,
              std::filesystem::path resourcesBaseFolder, LaunchFlags flags, RuntimeServices runtimeServices = {});
    ~EditorApp();
    EditorApp(const EditorApp&) = delete;
    EditorApp& operator=(const EditorApp&) = delete;

    // Initialises, calls onReady (when not empty), runs the frame loop and shuts down; returns 0.
    // Any exception shuts the runtime down first and then leaves unchanged.
    int run(const std::function<void()>& onReady);

    ApplicationMode mode = ApplicationMode::Editor;
    std::unique_ptr<Runtime> runtime;
};

class EditorApp::Runtime {
public:
    // The runtime is whole after construction and needs no window until initialize: the editor
    // state, caches, audio players and the generation worker all exist. An empty base folder means
    // the working folder.
    Runtime(Project project, std::filesystem::path projectFile, ApplicationMode mode,
            std::filesystem::path resourcesBaseFolder, LaunchFlags flags, RuntimeServices runtimeServices = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    bool isEditorMode() const { return document.mode == ApplicationMode::Editor; }
    std::filesystem::path projectDirectory() const;

    // --- Document state (core/runtime_document.cpp) ---
    std::string assetDisplayName(const AssetRecord& asset);
    ProceduralAssetDefinition proceduralDefinition(const AssetRecord& asset);
    // The same as its file holds it, whatever the cache holds.
    ProceduralAssetDefinition fileProceduralDefinition(const AssetRecord& asset);
    bool hasPresetUpdate(const AssetRecord& asset);
    bool hasProceduralDefinition(const std::string& assetId) const;
    ProceduralPresetDefinition preset(const std::filesystem::path& path);
    std::string resolveProjectPath(const std::filesystem::path& path) const;
    void setProceduralDefinition(const std::string& assetId, ProceduralAssetDefinition definition);
    void setPreset(const std::filesystem::path& path, ProceduralPresetDefinition presetDefinition);
    void removePresetFromCache(const std::filesystem::path& path);
    void removePreset(const std::filesystem::path& path);
    EditorDocumentSnapshot captureDocument() const;
    void restoreDocument(EditorDocumentSnapshot snapshot);
    // False when a cached definition could not be written (it stays cached and is named in the log).
    bool saveDocumentFiles();
    // Before a save writes the cached definitions of these assets and the cached presets over their
    // files, every undo, redo and pending snapshot that stands for those files takes their contents.
    void keepReplacedFilesInHistory(const std::vector<std::string>& writtenAssetIds);

    // --- Change notification and log (core/runtime_changes.cpp) ---
    // Keeps the newest kLogLineLimit lines.
    void appendLog(LogSeverity severity, std::string text);
    void appendLog(LogMessage message);
    void markProjectChanged(const char* message, bool log);
    bool hasValidSceneSelection() const;

    // --- Undo and redo, editor configuration, saving and rescans, shortcuts
    //     (core/runtime_undo.cpp, core/runtime_config.cpp, core/runtime_save.cpp, frame/runtime_shortcuts.cpp) ---
    EditorSnapshot captureEditorSnapshot() const;
    void captureEditorSnapshotInto(EditorSnapshot& out) const;
    void pushUndoSnapshot();
    void undo();
    void redo();
    void applyEditorSnapshot(EditorSnapshot snapshot, const char* message);
    void beginInspectorUndoScope();
    void commitPendingUndoSnapshot();
    void endInspectorUndoScope();
    // The Scene Browser and Project Settings group their edits by gesture as the Inspector does, each
    // panel with a gesture of its own; a change commits only the gesture of the panel being drawn.
    void beginPanelUndoScope(InspectorUndoGesture& gesture);
    void endPanelUndoScope(InspectorUndoGesture& gesture);
    InspectorUndoGesture* trackingUndoGesture();
    // Moves `documentRevision`: called by every change of the project, the procedural caches or the
    // draft, so that the Inspector takes its snapshot again only after a change.
    void noteDocumentChanged();
    InspectorGestureInput inspectorGestureInput() const;
    std::filesystem::path editorConfigPath() const;
    void saveEditorConfig();
    std::optional<EditorWindowGeometry> windowGeometry() const;
    void adjustUiScale(float delta);
    // Writes the cached definitions and presets, then the meshes generated for assets whose
    // definitions were not saved yet (writePendingProceduralMeshCaches).
    bool saveProject();
    void writePendingProceduralMeshCaches();
    // The files the project and its definitions (edited ones included) list, which the tidy of leftover
    // temporary files after every write of the editor beside them must leave. Read again only after the
    // document changed (noteDocumentChanged; a rescan, which finds definitions edited elsewhere, notes
    // one too) or the project file moved, so that frequent writes (thumbnails, previews) read nothing.
    const std::vector<std::filesystem::path>& listedProjectFiles() const;
    // With unsaved edits in editor mode, writes the project to a recovery file in the backups folder
    // (never over the project file) and returns it; empty when there was nothing to keep or the write
    // failed. Called when an error ends the editor; never throws.
    std::filesystem::path writeRecoveryFile() noexcept;
    // Names in the Log the newest recovery file an earlier session left for this project.
    void reportRecoveryFiles();
    void handleEditorShortcuts();
    void runEditorShortcut(EditorShortcut shortcut);
    // The features' answers to undo, rescans and deletion, which core reaches only through
    // featureEvents (frame/runtime_feature_events.cpp wires them): procedural/, previews/.
    void resetDraftAfterRestore();
    void requeueRestoredProceduralAsset(const std::string& assetId);
    void queuePresetPreview(const std::filesystem::path& presetPath);
    void invalidateAssetPreview(const std::string& assetId);
    void ensureProceduralMesh(AssetRecord& asset);

    // --- Scene edits, keyframes, clipboards and deletion (core/runtime_scene_edits.cpp,
    //     keyframes/runtime_keyframes.cpp, keyframes/runtime_clipboard.cpp, core/runtime_delete.cpp;
    //     currentTick in core/runtime_evaluation.cpp, selectedSceneRecord in core/runtime_selection.cpp) ---
    void createScene();
    void duplicateSelectedScene();
    void moveSelectedScene(int delta);
    void requestDeleteSelectedScene();
    void deleteSelectedScene();
    void addAssetToSelectedScene(int assetIndex);
    void syncSequenceWithScenes();
    // Opens the import dialog on a thread of its own, so that frames go on being drawn while it is
    // open; nothing happens while one is already open. pollImportAssetsDialog, once per frame, takes
    // its answer and imports the chosen files.
    void importAssetsFromDialog();
    void pollImportAssetsDialog();
    void importChosenAssets(const std::vector<std::filesystem::path>& paths);
    float defaultObjectScale(const AssetRecord& asset);
    AssetPreviewInfo assetPreviewInfo(const AssetRecord& asset);
    uint64_t assetThumbnailTexture(const AssetRecord& asset);
    int64_t currentTick() const;
    Scene* selectedSceneRecord();
    TimelineTrack& findOrCreateObjectTrack(Scene& scene, const SceneObject& object, AnimatedProperty property);
    TimelineTrack& findOrCreateObjectTrack(Scene& scene, const std::string& objectId, AnimatedProperty property);
    TimelineTrack& findOrCreateVisualLayerTrack(Scene& scene, const SceneVisualLayer& layer, AnimatedProperty property);
    KeyframeValue visualLayerPropertyValue(const SceneVisualLayer& layer, AnimatedProperty property) const;
    void keyframeSelectedObjectProperty(AnimatedProperty property);
    void keyframeSelectedVisualLayerProperty(AnimatedProperty property);
    void setObjectKeyframe(Scene& scene, SceneObject& object, AnimatedProperty property, int64_t tick);
    void setVisualLayerKeyframe(Scene& scene, SceneVisualLayer& layer, AnimatedProperty property, int64_t tick);
    void updateObjectKeyframeAtCurrentTime(AnimatedProperty property);
    void updateVisualLayerKeyframeAtCurrentTime(AnimatedProperty property);
    void keyframeSelectedObjectTransform();
    void keyframeTransformAndRefresh();
    void keyframeSceneContentTransform(SceneContentTarget target);
    void deleteSelectedKeyframes();
    void setSelectedKeyframesInterpolation(KeyframeInterpolation interpolation);
    void setSelectedKeyframesTangentMode(TangentMode mode, std::size_t component);
    void copySelectedKeyframes();
    void pasteKeyframes();
    void copyAllSceneContent(const Scene& scene);
    void copySceneContent(const Scene& scene, SceneContentTarget target);
    void pasteAllSceneContent(Scene& scene);
    void pasteSceneContent(Scene& scene, SceneContentTarget target);
    void deleteObject(int objectIndex);
    void deleteVisualLayer(int layerIndex);
    void requestAssetRemoval(const std::string& assetId);
    void deleteAsset(const std::string& assetId);
    void revealAssetInExplorer(const std::string& assetId);
    // Position and rotation zero, scale the placement scale of the object's asset (1 without one).
    Transform defaultObjectTransform(const SceneObject& object);
    // Position, rotation or scale back to the default, then the selected object's transform is keyed at
    // the playhead; other properties change nothing.
    void resetObjectTransformProperty(SceneObject& object, AnimatedProperty property);
    // The one place that drops a deleted asset's runtime state (preview caches, generation).
    void forgetAssetRuntimeState(const std::string& assetId);
    // --- end of scene edits, keyframes, clipboards and deletion ---

    // --- Selection (core/runtime_selection.cpp) ---
    // The selected scene becomes sceneIndex without a fresh start: object and layer stay selected when
    // the new scene holds the same id, keys and tracks are let go.
    void moveSelectionToScene(int sceneIndex);
    void selectScene(int sceneIndex);
    void selectObject(int objectIndex);
    void selectVisualLayer(int layerIndex);
    void selectSceneContent();
    void selectAssetById(const std::string& assetId);
    void selectPreset(const std::filesystem::path& presetPath);
    void selectKeyframe(const std::string& trackId, int64_t tick, bool additive, bool remove);
    // Puts the selected scene's and object's names (and ids) into the name buffers, or empties a
    // buffer whose item is not selected. The select operations call it, and so does every editor
    // frame before its windows, after undo, redo and whatever else moved the selection.
    void syncNameBuffers();
    bool isKeyframeSelected(const std::string& trackId, int64_t tick) const;
    std::string selectedKeyframesInterpolation() const;

    // --- Evaluation of the current moment (core/runtime_evaluation.cpp) ---
    // The sequence at the playhead; the selection follows its scene, unless a text field is being
    // typed in (selectionBehindPlayhead), so that every character typed reaches the item it was typed for.
    void evaluateAtGlobalTick();
    // The selected scene at the scene time; while the selection is behind the playhead, the sequence
    // at the playhead instead, which stays where playback has brought it.
    void refreshEvaluation();
    void applyEvaluatedTransforms();
    int64_t selectedSceneStartTick() const;

    // --- Timeline time and playback (timeline/runtime_timeline.cpp) ---
    void advancePlayback();
    void startPlaybackSequence();
    void jumpToAdjacentScene(int direction, bool restartCurrentFirst);
    void stepFrames(int frames);
    void seekToProjectStart();
    int64_t snapTick(int64_t tick, bool bypassSnap) const;
    bool sceneClipRange(int sceneIndex, int64_t& startTick, int64_t& durationTicks, float& speed) const;

    // --- Timeline view (timeline/runtime_timeline_view.cpp) ---
    void revealTickRange(int64_t startTick, int64_t endTick);
    void revealSceneInTimeline(int sceneIndex);
    void revealObjectInTimeline(int objectIndex);
    void followPlayhead();
    void frameSelectedKeyframes(float areaWidth, int64_t clipStartTick, int64_t clipInTick, float speed);
    void scrollTimeline(float wheel);
    void autoScrollTimeline(float mouseX, float left, float right);

    // --- Start-up and close (frame/runtime_startup.cpp) ---
    void initialize();
    // Reads "editor.layout.ini" once and hands it to the GUI before its first frame (editor mode
    // only): the one place the layout file is read and loaded. The same text decides whether the
    // saved layout is used (layoutHasCurrentPanels).
    void loadLayoutFile();
    void requestClose();

    // --- Playback preload (frame/runtime_preload.cpp) ---
    void preloadSequenceResources();

    // --- Soundtrack and audio preview (core/runtime_audio.cpp) ---
    void reloadSoundtrack();
    void updateAudioPreviewHover(const AssetRecord& asset);
    void stopAudioPreview();

    // --- Window (frame/runtime_window.cpp) ---
    void initializeVulkan();
    void selectMsaaSamples();
    void createSurface();
    void initializeImGui();
    void initializeRenderer();
    void presentFrame();
    // Records one frame in which the renderer uploads everything the scenes of the order draw,
    // submits it and waits for the device.
    void uploadPreloadFrame(const std::vector<int32_t>& order);
    void toggleFullscreen();
    void setWindowShouldClose(bool close);
    // The clock and the GUI frame's time step (core/runtime_clock.cpp).
    double clockSeconds() const;
    float frameDeltaSeconds() const;

    // --- Editor frame (frame/runtime_editor_frame.cpp, frame/runtime_panel_hosts.cpp) ---
    void drawUi();
    bool isModalDialogOpen() const;
    void drawDockSpace();
    void drawMainMenu();
    void drawHintsWindow();
    void drawLogWindow();
    void drawModalOverlay();
    // Panel hosts, each drawing its window once per frame in drawUi's order.
    void drawSceneBrowser();
    void drawAssetLibrary();
    void drawPresetBrowser();
    void drawViewport();
    void drawTimeline();
    void drawProjectSettings();
    void drawInspector();
    // The modal dialogs are declared with their state under "Modal dialogs" below.
    // The Viewport publishes the rectangle of its image (GUI coordinates) and asks for screenshots;
    // the frame renderer reads both.
    void setViewportRect(float x, float y, float width, float height);
    void requestScreenshot();

    // ===== Lifetime, frame loop and frame rendering (frame/runtime_startup.cpp: shutdown;
    //       frame/runtime_frame_loop.cpp, frame/runtime_frame_render.cpp, previews/runtime_frame_requests.cpp) =====
    // Saves the editor configuration (editor mode), stops the worker and audio, waits for the device
    // and releases renderer, GUI and window. Runs its body once; nothing escapes it.
    void shutdown() noexcept;
    // Shutdown's releases after the configuration, each safe to repeat (also the destructor's).
    void releaseRuntimeResources() noexcept;
    // Frame passes until the close check ends the loop.
    void runLoop();
    // One pass of the loop; false when the close check ended the loop.
    bool runLoopPass();
    void updateFps();
    // Switches window, GUI back ends and renderer to the project's MSAA mode; a failed switch ends at
    // none with a warning in the log.
    void applyMsaaMode();
    // Records, submits and finishes one frame with the GUI's draw data.
    void renderFrame(ImDrawData* drawData);
    void decorateEvaluationForDraw();
    void takeScreenshotRequest();
    // Begins the window's render pass on the frame's framebuffer, cleared to the window's colour.
    void beginMainRenderPass(const VulkanFrame& frame);
    // Before the GUI frame: the renderer follows the window's render pass and has a scene layer of
    // the framebuffer's size, format and sample count, so the texture the Viewport shows is current.
    void prepareSceneLayer();
    // The scene layer's pass: the scene into the Viewport's rectangle, before the main pass.
    void recordSceneLayer(const VulkanFrame& frame, const ImDrawData& drawData, bool editorSettingsActive);
    // The main pass with the GUI (the scene among it, as the Viewport's image) and the asset preview
    // (in framebuffer pixels) when there is one.
    void recordMainPass(const VulkanFrame& frame, ImDrawData* drawData, bool editorSettingsActive,
                        const std::optional<AssetPreviewVulkanRequest>& preview);
    // The Viewport's rectangle (GUI coordinates) in framebuffer pixels.
    ViewportRect framebufferViewportRect(const ImDrawData& drawData) const;
    void finishScreenshotReadback();
    // Offscreen thumbnails and the inspector's asset preview with its calibration pick
    // (previews/runtime_frame_requests.cpp); the texture steps load the requested thumbnails whose
    // pictures exist by now and keep the others requested.
    void loadPendingPresetPreviewTextures(VkCommandBuffer commandBuffer, uint32_t frameSlot);
    void loadDraftPreviewTexture(VkCommandBuffer commandBuffer, uint32_t frameSlot);
    void loadPendingAssetThumbnailTextures(VkCommandBuffer commandBuffer, uint32_t frameSlot);
    // A picture file as a GUI texture, 0 while it cannot be loaded; a file that failed is tried again
    // only once it changes (or appears).
    uint64_t loadThumbnailTexture(const std::filesystem::path& file, VkCommandBuffer commandBuffer, uint32_t frameSlot);
    // An asset's or a preset's thumbnail texture has loaded: the pose of that key may end its live view.
    void thumbnailTextureLoaded(const std::string& key);
    // The request in framebuffer pixels: rectangle, pan and pick pixel scaled, origin moved.
    AssetPreviewVulkanRequest framebufferAssetPreviewRequest(const ImDrawData& drawData) const;
    void applyPreviewPick(const PendingPreviewPick& pick);
    void refreshFinishedThumbnail(const std::string& key, void* requestContext);
    static void drawPreviewFromDrawList(const ImDrawList* drawList, const ImDrawCmd* command);
    // ===== end of lifetime, frame loop and frame rendering =====
    // --- Modal dialogs (frame/runtime_dialogs.cpp; drawUi draws them after the windows in this order) ---
    void drawEditorSettingsDialog();
    void drawDeleteProceduralAssetDialog();
    void drawDeleteKeyframesDialog();
    void drawCloseProjectDialog();
    void drawDeleteSceneDialog();
    // Asks to confirm deleting all keys of a parameter; the action runs after "Delete". Replaces a
    // request not yet confirmed.
    void requestDeleteAllKeyframes(std::size_t count, std::function<void()> action);
    // --- end of modal dialogs ---

    // --- Scene Browser (scene_browser/runtime_scene_browser_labels.cpp) ---
    // An object row's label; reads the text and preset files only when they changed.
    SceneObjectLabel sceneObjectLabel(const SceneObject& object, const AssetRecord* asset);
    // --- end of Scene Browser ---

    // --- Panel callbacks with rules of their own, Inspector support (frame/runtime_panel_callbacks.cpp,
    //     inspector/runtime_inspector_widgets.cpp) ---
    // Keeps the Inspector's live preview for this frame's render pass, replacing an earlier one.
    void requestVulkanAssetPreview(const AssetPreviewVulkanRequest& request);
    // Empties the pending live preview (core/runtime_changes.cpp). Every erasure or replacement of a
    // preview mesh calls this, so the renderer never draws a freed mesh.
    void dropPendingVulkanAssetPreview();
    // Re-renders an asset's thumbnail with the preview's pose; other ids request nothing.
    void submitPreviewPng(const AssetPreviewPngRequest& request);
    // A preset's display name; empty when the preset cannot be read.
    std::string presetDisplayName(const std::filesystem::path& presetPath);
    // The Preset Browser's left limit: the Viewport window's left edge, else the last viewport
    // rectangle's, else -1.
    float presetBrowserViewportLeft() const;
    void showNumericFieldHint(bool hovered, const char* label, bool withIndicator);
    // The object's "Scale" row with its uniform-scale lock; true when a field changed.
    bool drawScaleControl(SceneObject& object, bool* hovered);
    // The field's options with the user's mouse-wheel settings filled in.
    SmartNumericOptions makeSmartNumericOptions(SmartNumericOptions field) const;
    // --- end of panel callbacks ---

    // --- Inspector: panel, sections, keyframe indicators (inspector/inspector_*.cpp,
    //     keyframes/runtime_keyframe_indicators.cpp) ---
    // Keys at the playhead and key counts of one property, as the keyframe indicators show them. An
    // object's legacy transform keys count for position, rotation and scale while it has no track
    // of that property; a legacy key lies at the playhead within kLegacyKeyTolerance seconds.
    bool hasObjectKeyframeAtPlayhead(const SceneObject& object, AnimatedProperty property);
    std::size_t objectPropertyKeyCount(const SceneObject& object, AnimatedProperty property);
    bool hasVisualLayerKeyframeAtPlayhead(const SceneVisualLayer& layer, AnimatedProperty property);
    std::size_t visualLayerPropertyKeyCount(const SceneVisualLayer& layer, AnimatedProperty property);
    bool hasSceneContentKeyframeAtPlayhead(const Scene& scene, SceneContentTarget target,
                                           SceneContentProperty property);
    std::size_t sceneContentPropertyKeyCount(const Scene& scene, SceneContentTarget target,
                                             SceneContentProperty property);
    // Keys the evaluated (shown) value of a content property at the playhead, creating its track, and
    // selects that track.
    void keyframeSceneContentProperty(Scene& scene, SceneContentTarget target, SceneContentProperty property);
    // After a content value was edited: a key of that property at the playhead takes the scene's own value.
    void syncContentKeyframeAtPlayhead(Scene& scene, SceneContentTarget target, SceneContentProperty property);
    // Every key of one property goes, with its tracks (and an object's legacy keys for the transform).
    void deleteObjectPropertyKeyframes(int sceneIndex, const std::string& objectId, AnimatedProperty property);
    void deleteVisualLayerPropertyKeyframes(int sceneIndex, const std::string& layerId, AnimatedProperty property);
    void deleteSceneContentPropertyKeyframes(int sceneIndex, SceneContentTarget target, SceneContentProperty property);
    // Drops the selected object's override of the field, with the animation of the field's property;
    // asks first when two or more keys would go.
    void resetSelectedObjectDrawOverride(DrawSettingField field);
    void removeObjectDrawOverride(int sceneIndex, const std::string& objectId, DrawSettingField field);
    // An undo step for an edit that pushes its own snapshot: inside the Inspector's gesture the gesture
    // then pushes no second one.
    void pushOwnUndoSnapshot();
    // The indicator buttons in front of animatable rows (keyframes/keyframe_indicators.cpp); true when
    // pressed.
    bool drawTransformKeyframeIndicator(const char* id, const SceneObject& object, AnimatedProperty property);
    bool drawVisualLayerKeyframeIndicator(const char* id, const SceneVisualLayer& layer, AnimatedProperty property);
    bool drawSceneContentKeyframeIndicator(Scene& scene, SceneContentTarget target, SceneContentProperty property,
                                           const char* id);
    // --- end of Inspector ---

    // --- Rotation links and Scene Content (inspector/runtime_rotation_links.cpp,
    //     inspector/runtime_scene_content_inspector.cpp) ---
    // Only OBJ, glTF and procedural assets turn in the preview.
    bool assetSupportsRotationPreview(const std::string& assetId) const;
    // The preview mesh's own preview-plane rotation; zero without asset, project file or mesh.
    Vec3 assetPreviewDefaultRotation(const std::string& assetId);
    Vec3 pencilModelBaseRotation(const Scene& scene);
    bool isObjectRotationLinked(int objectIndex);
    void toggleObjectRotationLink(int objectIndex);
    void captureObjectRotationOffset(int objectIndex);
    void syncObjectRotationFromPreview(int objectIndex);
    void applyObjectRotationLink();
    bool isHandPencilRotationLinked(const Scene& scene) const;
    void toggleHandPencilRotationLink(Scene& scene);
    void applyHandPencilRotationLink();
    // The two links in order, once per frame right after the Inspector panel.
    void applyRotationLinks();
    void drawSceneContentInspector(Scene& scene);
    // Steps of the links: the preview mesh (none without a project file), an object of the selected
    // scene by index, where the pencil is shown now, the hand's transform keys at the playhead.
    const PreviewMesh* rotationPreviewMesh(const AssetRecord& asset);
    SceneObject* selectedSceneObject(int objectIndex);
    void clearObjectRotationLink();
    Transform shownPencilTransform(const Scene& scene, const std::string& modelId) const;
    void syncHandTransformKeyframes(Scene& scene);
    // --- end of rotation links and Scene Content ---

    // --- Timeline window, transport and dopesheet (timeline/timeline_panel.cpp, timeline/runtime_dopesheet.cpp) ---
    // The context names its type with `struct` here: the panel's header includes this one.
    void withTimelinePanelContext(const std::function<void(struct TimelinePanelContext&)>& body);
    void drawTimelineTransport(); // the Viewport's transport slot
    // A content track (when one is named) or a track of the selected scene with keys is selected.
    bool hasCurveSelection() const;
    void drawDopesheet();
    // The soundtrack strip and the curve editors.
    void drawAudioVisualizer();
    void drawCurveEditor();
    // --- end of Timeline window ---

    // --- Asset previews: preview service, thumbnails, preview widget, calibration (previews/) ---
    // assetPreviewInfo and assetThumbnailTexture are defined in previews/runtime_asset_previews.cpp.
    // --- end of asset previews ---

    // --- Procedural workflow: generation requests, result collection, drafts and preset previews
    //     (procedural/runtime_procedural_requests.cpp, procedural/runtime_procedural_results.cpp,
    //     procedural/runtime_procedural_drafts.cpp, presets/runtime_preset_previews.cpp) ---
    // Requests. The jobs and their states live in generationTracker, the one place the worker's
    // progress reports write; everything else, the preset previews (presetPreviews) among it, runs
    // on the main thread.
    void queueProceduralAsset(AssetRecord& asset, bool restart);
    void queueProceduralAssetDraftPreview(const std::string& key, ProceduralAssetDefinition definition);
    void cancelProceduralGeneration(const std::string& assetId);
    // Forgets a removed asset's jobs, states and unsaved mesh: nothing generated for it comes back.
    void forgetProceduralAssetState(const std::string& assetId);
    void regenerateProceduralAsset(const std::string& assetId);
    void applyProceduralDefinition(const std::string& assetId, ProceduralAssetDefinition definition);
    std::optional<ProceduralGenerationState> proceduralGenerationState(const std::string& assetId);
    bool isProceduralGenerationPending(const std::string& assetId) const;
    // The asset preview service's GPU path: the renderer's thumbnail request while the setting is on.
    bool requestGpuThumbnail(const ThumbnailRequest& request, const PreviewMesh& mesh);
    // Results: finished jobs become editor state once per frame.
    void pollProceduralResults();
    bool loadCachedProceduralMesh(AssetRecord& asset);
    // Drafts.
    void beginDraftFromPreset(const std::filesystem::path& presetPath);
    void updateProceduralDraft(ProceduralAssetDefinition definition);
    void regenerateDraftPreview();
    void closeProceduralDraft();
    std::optional<ProceduralAssetDefinition> proceduralDraft() const;
    PresetBrowserPreview draftPreview();
    uint64_t draftPreviewTexture();
    // Preset previews.
    std::string presetKey(const std::filesystem::path& presetPath) const;
    PresetBrowserPreview presetPreview(const std::filesystem::path& presetPath);
    uint64_t presetPreviewTexture(const std::filesystem::path& presetPath);
    std::filesystem::path presetPreviewThumbnailPath(const std::filesystem::path& presetPath);
    void applyPreset(const std::filesystem::path& presetPath, ProceduralPresetDefinition definition);

private:
    // One picture of a preset or draft preview: the renderer when the GPU path is on and takes it,
    // else the CPU rasteriser.
    enum class PreviewPicture { Rendering, Written, Failed };
    PreviewPicture makePreviewPicture(const std::string& requestKey, const PreviewMesh& mesh,
                                      const std::filesystem::path& output, bool flipY);
    bool collectDraftResult(const ProceduralJobResult& completed);
    // Takes the result's mesh when it keeps it.
    bool collectPresetResult(ProceduralJobResult& completed);
    void collectAssetResult(const ProceduralJobResult& completed);
    void storeGeneratedMesh(const std::string& assetId, const ProceduralGenerationResult& result);
    void forgetRegeneratedAssetPreview(const std::string& assetId);
    void dropDraftPreviewResult();
    void resetDraftPreviewState();
    void resetPreviewPose(const std::string& key);

public:
    // --- end of procedural workflow ---

    // --- Curve editors and soundtrack strip (timeline/runtime_curve_editor.cpp,
    //     timeline/runtime_content_curve_editor.cpp, timeline/runtime_audio_strip.cpp) ---
    // The content track's keys (at least one) against the whole scene; drawn by drawCurveEditor.
    void drawSceneContentCurveEditor(Scene& scene, SceneContentTrack& track);
    // --- end of curve editors and soundtrack strip ---

    // --- Procedural files and presets: creating and forking assets, preset folders, derived caches
    //     and exports (procedural/runtime_procedural_assets.cpp, presets/runtime_presets.cpp,
    //     project_settings/runtime_derived_caches.cpp, project_settings/project_settings_window.cpp) ---
    // New assets: a generator's defaults, the open draft, a copy of an asset under a new id. Each
    // writes its definition file, appends and selects the record and marks the project changed.
    void createProceduralAsset(const char* generatorId);
    void createAssetFromDraft();
    void forkProceduralAsset(const std::string& assetId);
    // Preset files: listing (never throws), the project-local test, copying, importing, renaming
    // (the new path, empty on failure), saving an asset as a user preset, and updating an asset
    // from its preset. Failures become log lines.
    std::vector<std::filesystem::path> scanProceduralPresets(const std::string& generatorId);
    bool isProjectLocalPreset(const std::filesystem::path& presetPath);
    void copyPresetToProject(const std::filesystem::path& presetPath);
    void importProceduralPreset(const std::filesystem::path& file);
    std::filesystem::path renameProceduralPreset(const std::filesystem::path& presetPath, const std::string& newName);
    void saveProceduralPresetToAppData(const std::string& assetId);
    void updateAssetFromPreset(const std::string& assetId);
    // Derived caches: counted every frame, cleared by kind, and the cached mesh exported as OBJ.
    // The statistics name their type with `struct`: editor/procedural/procedural_files.hpp defines it.
    struct CacheStatistics collectCacheStatistics() const;
    void clearDerivedCaches(DerivedCacheKind kind);
    void exportProceduralObj(const std::string& assetId);
    // --- end of procedural files and presets ---

    // --- Editor configuration, asset rescans, the preview hook and preset-preview invalidation ---
    void loadEditorConfig();
    void rescanAssets();
    void installAssetPreviewHook();
    void invalidatePresetPreview(const std::filesystem::path& presetPath);

    // ===== Data members =====
    // In construction order, so destroyed in reverse: the document is the first part of the runtime
    // and goes last; the window outlives the renderer that uses its device; the panels, previews and
    // dialogs go before the renderer and caches they show; the generation tracker, whose worker feeds
    // the rest, goes first.
    EditorDocumentState document;
    std::unique_ptr<VulkanWindow> ownedVulkanWindow; // made by the constructor
    VulkanWindow& vulkanWindow = *ownedVulkanWindow;
    EditorUiState ui;
    LaunchFlags launchFlags;
    std::optional<MsaaMode> pendingMsaaMode;
    std::filesystem::path resourcesBase;
    EditorSelection selection;
    TimelineState timeline;
    PlaybackState playback;
    // The playhead has crossed into another scene while a text field of the selected scene was being
    // typed in: the selection stays with that scene until the edit ends (evaluateAtGlobalTick).
    bool selectionBehindPlayhead = false;
    UndoHistory undoHistory;
    InspectorUndoGesture inspectorUndo; // the Inspector's gesture: its snapshot and tracking flag
    InspectorUndoGesture sceneBrowserUndo;
    InspectorUndoGesture projectSettingsUndo;
    DocumentRevision documentRevision = 0;
    // listedProjectFiles' last answer and the revision and project file it was read for.
    struct ListedFilesCache {
        std::optional<DocumentRevision> revision;
        std::filesystem::path projectPath;
        std::vector<std::filesystem::path> files;
    };
    mutable ListedFilesCache listedFilesCache;
    TargetTrackIndex indicatorTracks; // the keyframe indicators' tracks of the shown object or layer
    std::optional<ProceduralAssetDefinition> draftDefinition;
    std::filesystem::path draftPresetPath;
    AssetScanState assetScanState;
    PreviewMeshCache previewMeshCache;
    RasterTraceCache rasterTraceCache;
    std::unique_ptr<KavroRenderer> ownedRenderer; // made by the constructor
    KavroRenderer& renderer = *ownedRenderer;
    RuntimeServices services;
    AudioPlayer soundtrackPlayer;
    AudioPlayer audioPreviewPlayer;
    AudioVisualization soundtrackVisualization;
    std::string audioPreviewAssetId; // asset the preview player plays
    std::string audioHoverAssetId;   // audio asset the pointer rests on
    double audioHoverStartTime = 0.0;
    ProceduralGeneratorRegistry generatorRegistry;
    // pendingMeshCaches holds the generated meshes of assets whose definition is not saved yet;
    // pendingProceduralAssets the assets whose mesh is out of date.
    std::unordered_map<std::string, ProceduralGenerationResult> pendingMeshCaches;
    std::unordered_set<std::string> pendingProceduralAssets;
    // What core tells the features when it changes the document under them; never null.
    std::unique_ptr<RuntimeFeatureEvents> ownedFeatureEvents; // made by the constructor
    RuntimeFeatureEvents& featureEvents = *ownedFeatureEvents;
    // Scene edits: clipboards, the import dialog and the deletions waiting for confirmation.
    std::vector<KeyframeClipboardEntry> keyframeClipboard;
    SceneContentClipboard sceneContentClipboard;
    std::string pendingDeleteSceneId;
    bool deleteSceneRequested = false;
    bool deleteSceneOpenPending = false;
    std::string pendingProceduralDeleteId;
    std::string pendingProceduralDeleteName;
    bool proceduralDeleteShown = false;
    struct ImportDialogAnswer {
        std::vector<std::filesystem::path> paths;
        std::vector<std::string> log; // warnings the dialog had to give, logged on the main thread
    };
    std::future<ImportDialogAnswer> importDialog;
    bool deleteSceneShown = false;
    std::function<void()> pendingDeleteKeyframes; // empty while no deletion waits
    std::size_t pendingDeleteKeyframeCount = 0;
    bool deleteKeyframesShown = false;
    // The frame: dock layout, the Viewport's rectangle and screenshots, live previews, frame rate.
    std::unique_ptr<DockLayoutState> ownedDockLayout; // made by the constructor
    DockLayoutState& dockLayout = *ownedDockLayout;
    ViewportRect viewportRect;
    bool screenshotRequested = false;
    std::string screenshotInFlightPath;
    // The Inspector's live preview of this frame; the frame renderer draws it and then drops it.
    std::optional<AssetPreviewVulkanRequest> assetPreviewRequest;
    // The live preview takes its place among the GUI's draw lists: it is drawn by a callback in the
    // draw list of the window that asked for it, so later windows and popups lie above it. A
    // request with no draw list (none was current) is drawn above the GUI.
    struct PreviewInDrawOrder {
        const ImDrawList* drawList = nullptr; // this frame's, from the request
        VkCommandBuffer commandBuffer = nullptr;
        const AssetPreviewVulkanRequest* request = nullptr; // in framebuffer pixels, while recording
    };
    PreviewInDrawOrder previewInDrawOrder;
    std::optional<AssetPreviewVulkanRequest> pendingVulkanAssetPreview;
    const ImDrawList* pendingVulkanAssetPreviewDrawList = nullptr; // where the pending preview is drawn
    FpsCounter fpsCounter;                                         // the value itself is ui.viewportFps
    bool shutDown = false;
    // Panels and their state.
    std::unique_ptr<AssetLabelCache> ownedAssetLabelCache; // made by the constructor
    AssetLabelCache& assetLabelCache = *ownedAssetLabelCache;
    std::unique_ptr<InspectorPanel> ownedInspectorPanel; // made by the constructor
    InspectorPanel& inspectorPanel = *ownedInspectorPanel;
    // The object link lives while all three ids are set; the hand-pencil link while both are.
    std::string objectRotationLinkSceneId;
    std::string objectRotationLinkObjectId;
    std::string objectRotationLinkAssetId;
    std::string handPencilLinkSceneId;
    std::string handPencilLinkAssetId;
    Vec3 handPencilLinkBasePosition; // the hand's pose when the link was made
    Vec3 handPencilLinkBaseScale{1.0f, 1.0f, 1.0f};
    std::unique_ptr<PresetBrowserPanel> ownedPresetBrowserPanel; // made by the constructor
    PresetBrowserPanel& presetBrowserPanel = *ownedPresetBrowserPanel;
    // The Preset Browser's listing of this frame: the panel reads it in place, copying nothing.
    std::vector<std::filesystem::path> presetBrowserListing;
    // Asset previews, preset previews and the draft's preview.
    std::unique_ptr<AssetPreviewService> ownedAssetPreviews; // made by the constructor
    AssetPreviewService& assetPreviews = *ownedAssetPreviews;
    std::unordered_map<std::string, uint64_t> assetThumbnailTextures; // asset id -> ImGui texture
    std::unordered_set<std::string> requestedAssetThumbnails;         // asset ids whose texture must (re)load
    std::unique_ptr<PresetPreviews> ownedPresetPreviews;              // made by the constructor
    PresetPreviews& presetPreviews = *ownedPresetPreviews;
    std::optional<ProceduralGenerationResult> draftResult;
    bool draftPreviewOutdated = false;
    std::filesystem::path draftPreviewPath;
    uint64_t draftTexture = 0;
    bool draftTextureRequested = false;
    // The generation jobs with the worker that runs them; never null.
    std::unique_ptr<ProceduralGenerationTracker> generationTracker;
    // Definition and preset files as last read, by file, until the file changes: panels ask for them
    // every frame.
    FileStampCache<StampedRead<ProceduralAssetDefinition>> definitionReads;
    FileStampCache<StampedRead<ProceduralPresetDefinition>> presetReads;
    // Thumbnail pictures that could not be loaded, by file, until the file changes.
    FileStampCache<bool> unloadableThumbnails;
    // ===== end of data members =====

private:
    std::function<void(const LogMessage&)> logSink();
    ProceduralAssetDefinition readProceduralDefinition(const AssetRecord& asset, bool useCache);
    void restoreSelectionAfterSnapshot(const char* message);
    void refreshRasterTrace(const AssetRecord& asset);
    void finishPlayback();
};

} // namespace kavro_engine
