#pragma once

// Fixed texts and numbers of the editor runtime: log lines, start-up errors, timeline
// arithmetic and the audio preview.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Log ---

inline constexpr std::size_t kLogLineLimit = 32; // the newest lines kept
inline constexpr std::string_view kLogStartLine = "Editor shell initialized";

// --- Document state ---

inline constexpr std::size_t kNameBufferSize = 128;
inline constexpr std::string_view kDocumentNotBound = "document is not bound to a project";
inline constexpr std::string_view kDefinitionOutsideProject =
    "Procedural definition outside the project folder not saved: ";
inline constexpr std::string_view kTextParameterKey = "text";
inline constexpr std::string_view kEmptyTextCaption = "(empty)";
inline constexpr std::size_t kTextCaptionCharacters = 32; // UTF-8 sequences shown before "..."
inline constexpr std::string_view kTextCaptionEllipsis = "...";
inline constexpr std::string_view kInterpolationMixed = "mixed"; // selected keys disagree
inline constexpr std::string_view kCannotOpenPreset = "Cannot open procedural preset: ";

// --- Undo ---

inline constexpr std::size_t kUndoLimit = 64; // undo and redo snapshots together

// --- Timeline and playback ---

inline constexpr int64_t kTimelineRevealMarginTicks = 3000; // 0.5 s
inline constexpr int64_t kObjectRevealSpanTicks = 6000;     // 1 s after an object's first key
inline constexpr int64_t kFrameKeysMinimumSpanTicks = 6000;
inline constexpr int64_t kRevealMarginDivisor = 10; // margin = a tenth of the revealed range
inline constexpr int64_t kFrameKeysMarginDivisor = 5;
inline constexpr float kFrameKeysMinimumZoom = 24.0f;  // pixels per second
inline constexpr float kFrameKeysMaximumZoom = 360.0f; // pixels per second
inline constexpr float kMinimumZoomDivisor = 1.0f;     // pixels per second, floor before dividing
inline constexpr double kMinimumSequenceSpeed = 0.01;
inline constexpr float kWheelScrollPixels = 90.0f;
inline constexpr float kAutoScrollMaximumDistance = 500.0f; // pixels
inline constexpr float kAutoScrollSpeedPerPixel = 5.0f;     // pixels per second per pixel outside
inline constexpr float kAutoScrollBaseSpeed = 50.0f;        // pixels per second
inline constexpr float kMinimumWheelStep = 0.0001f;
inline constexpr double kPlaybackMaximumStep = 0.1; // seconds per playback frame

// --- Start-up and close ---

inline constexpr std::string_view kLayoutIniName = "editor.layout.ini";
inline constexpr std::string_view kLayoutProjectSettingsSection = "[Window][Project Settings]";
inline constexpr std::string_view kLayoutHintsSection = "[Window][Hints]";
inline constexpr std::string_view kShaderFolderName = "shaders";
inline constexpr std::string_view kEditorWindowTitle = "KavroEngine // Editor";
inline constexpr std::string_view kPlaybackWindowTitle = "KavroEngine // Playback";
inline constexpr std::string_view kGlfwInitFailed = "GLFW initialization failed";
inline constexpr std::string_view kGlfwWindowFailed = "GLFW window creation failed";
inline constexpr std::string_view kVulkanUnavailable = "Vulkan is not available through GLFW";
inline constexpr std::string_view kFullscreenStartFailed = "Fullscreen startup failed: no primary monitor";

// --- Playback preload ---

inline constexpr std::string_view kPreloadNoScenes = "No enabled sequence scenes";
inline constexpr std::string_view kPreloadFrameFailed = "Cannot start Vulkan preload frame";
inline constexpr std::string_view kPreloadDonePrefix = "Resident resources prepared for ";
inline constexpr std::string_view kPreloadDoneSuffix = " sequence scenes";

// --- Soundtrack and audio preview ---

inline constexpr std::string_view kSoundtrackNotAudio = "Playback audio asset is missing or not WAV/MP3";
inline constexpr std::string_view kSoundtrackLoadFailed = "Audio playback could not load: ";
inline constexpr std::string_view kSoundtrackNoVisualization = "Audio visualization could not decode: ";
inline constexpr std::string_view kSoundtrackLoaded = "Soundtrack loaded: ";
inline constexpr std::string_view kAudioPreviewLoadFailed = "Audio preview could not load: ";
inline constexpr double kAudioPreviewRestSeconds = 0.2;
inline constexpr float kAudioPreviewVolume = 0.25f;

// --- Undo and redo, editor configuration, saving and rescans, shortcuts ---

inline constexpr const char* kUndoMessage = "Timeline undo";
inline constexpr const char* kRedoMessage = "Timeline redo";

// Editor configuration file, beside the project file.
inline constexpr std::string_view kEditorConfigFileName = "editor.config.json";
inline constexpr std::string_view kEditorConfigOpenError = "config file cannot be opened";
inline constexpr std::string_view kEditorConfigWriteError = "config file cannot be written";
inline constexpr std::string_view kEditorConfigLoadWarning = "Editor config could not be loaded: ";
inline constexpr std::string_view kEditorConfigSaveWarning = "Editor config could not be saved: ";
inline constexpr std::string_view kUiScaleLogFormat = "UI font scale: %.0f%%";
inline constexpr std::size_t kUiScaleLogMaxLength = 95;
inline constexpr float kUiScaleStep = 0.1f;

// Names of the configuration's choices, by index of the field; reading compares exactly and takes
// index 0 for any other text. Two short forms read as the long ones and are written long.
inline constexpr std::string_view kInspectorPreviewAspectNames[] = {"4:3", "16:10", "16:9"};
inline constexpr std::string_view kPreviewBackgroundNames[] = {"Checkerboard", "Gray", "White", "Cream", "Greenscreen"};
inline constexpr std::string_view kScreenshotResolutionNames[] = {"1920x1080", "4K (3840x2160)", "8K (7680x4320)"};
inline constexpr std::string_view kScreenshotResolutionShortNames[] = {"1920x1080", "4K", "8K"};
inline constexpr std::string_view kTimelineAudioViewNames[] = {"waveform", "spectrogram"};

// Interface scale limits.
inline constexpr float kUiScaleMin = 0.75f;
inline constexpr float kUiScaleMax = 4.0f;

// Window size limits of a size read from the configuration, in pixels.
inline constexpr int kConfigWindowMinWidth = 640;
inline constexpr int kConfigWindowMaxWidth = 3840;
inline constexpr int kConfigWindowMinHeight = 360;
inline constexpr int kConfigWindowMaxHeight = 2160;

// Timeline switches saved in the configuration; defaults of a fresh timeline.
inline constexpr bool kTimelineSyncDefault = true;
inline constexpr bool kTimelineFollowDefault = false;

// Saving and rescans.
inline constexpr std::string_view kProjectSavedLog = "Project saved with backup";
inline constexpr std::string_view kAssetScanFailedPrefix = "Asset scan failed: ";
inline constexpr std::string_view kSaveFailedPrefix = "Save failed: ";
inline constexpr std::string_view kRasterCacheHitPrefix = "Raster path cache hit: ";
inline constexpr std::string_view kRasterCacheRebuiltPrefix = "Raster path cache rebuilt: ";
inline constexpr std::string_view kRasterCacheFailedPrefix = "Raster cache unavailable: ";
inline constexpr std::string_view kRasterCacheFailedSeparator = " | ";

// --- Frame loop and frame rendering ---

inline constexpr double kFpsSampleSeconds = 1.0;      // the frame rate is recomputed about once a second
inline constexpr double kFpsMaximumPassSeconds = 1.0; // a longer stall counts as one second
inline constexpr int kMinimizedSleepMilliseconds = 10;
inline constexpr std::string_view kMsaaSwitchFailed = "MSAA switch failed; reverting to None: ";
inline constexpr std::string_view kScreenshotDefaultName = "Scene";
inline constexpr std::string_view kScreenshotFolderName = "screenshots";
inline constexpr std::string_view kScreenshotSaved = "Screenshot saved: ";
inline constexpr std::string_view kScreenshotNotSaved = "Screenshot could not be saved: ";
inline constexpr float kMainPassClearDepth = 1.0f;

// --- Modal dialogs ---

inline constexpr const char* kEditorSettingsPopup = "Editor Settings##settings";
inline constexpr const char* kCloseProjectPopup = "Unsaved Project Changes##close_project_dialog";
inline constexpr const char* kDeleteScenePopup = "Delete Scene##delete_scene_dialog";
inline constexpr const char* kDeleteKeyframesPopup = "Delete all keyframes##inspector_keyframe_delete";
inline constexpr const char* kDeleteProceduralPopup = "Delete procedural asset##asset_delete_confirmation";
inline constexpr float kDialogButtonExtraWidth = 12.0f; // beyond the widest label and its frame padding
inline constexpr float kSettingsCloseButtonWidth = 100.0f;
inline constexpr float kDeleteKeyframesButtonWidth = 90.0f;
inline constexpr float kDeleteProceduralButtonWidth = 100.0f;
inline constexpr const char* kSettingsPreviewHeading = "Preview settings";
inline constexpr const char* kSettingsHoverWidthLabel = "Preset hover preview width";
inline constexpr float kSettingsHoverWidthSpeed = 5.0f;
inline constexpr float kSettingsHoverWidthMin = 240.0f;
inline constexpr float kSettingsHoverWidthMax = 900.0f;
inline constexpr const char* kSettingsIconSizeLabel = "Preset Browser icon size";
inline constexpr float kSettingsIconSizeSpeed = 2.0f;
inline constexpr float kSettingsIconSizeMin = 96.0f;
inline constexpr float kSettingsIconSizeMax = 240.0f;
inline constexpr const char* kSettingsPixelFormat = "%.0f px";
inline constexpr const char* kSettingsAutoRegenerateLabel = "Regenerate previews when parameters change";
inline constexpr const char* kSettingsRightMouseLabel = "Use Right mouse button for rotations";
inline constexpr const char* kSettingsScreenshotLabel = "Screenshot resolution";
inline constexpr const char* kSettingsPreviewFormatLabel = "Inspector preview format";
inline constexpr const char* kSettingsBackgroundLabel = "Preview background";
inline constexpr const char* kSettingsVulkanPreviewLabel = "Use Vulkan asset preview and PNG generation (experimental)";
inline constexpr const char* kSettingsVulkanNote =
    "Uses an offscreen Vulkan target for mesh PNGs; falls back to CPU on failure.";
inline constexpr const char* kSettingsHoverNote = "Hover the mesh image, not its name, to show the enlarged preview.";
inline constexpr const char* kSettingsCloseButton = "Close";
inline constexpr const char* kScreenshotResolutionItems[] = {"1920x1080", "4K (3840x2160)", "8K (7680x4320)"};
inline constexpr const char* kPreviewAspectItems[] = {"4:3", "16:10", "16:9"};
inline constexpr const char* kPreviewBackgroundItems[] = {"Checkerboard", "Gray", "White", "Cream", "Greenscreen"};
inline constexpr const char* kCloseProjectQuestion = "The project has unsaved changes. Save them before closing?";
inline constexpr const char* kSaveButton = "Save";
inline constexpr const char* kCancelButton = "Cancel";
inline constexpr const char* kDontSaveButton = "Don't save";
inline constexpr const char* kDeleteButton = "Delete";
inline constexpr const char* kDeleteSceneQuestionFormat =
    "Delete scene \"%s\"? Its objects, content and animation will also be removed.";
inline constexpr const char* kDeleteSceneGone = "The selected scene is no longer available.";
inline constexpr const char* kDeleteKeyframesQuestionFormat = "Delete all %zu keyframes for this parameter?";
inline constexpr const char* kDeleteProceduralQuestionFormat = "Delete procedural asset '%s'?";
inline constexpr const char* kDeleteProceduralNote =
    "The .kavro-proc.json file and generated cache will be removed from disk.";

// --- Inspector support widgets ---

inline constexpr const char* kInspectorLabelSample = "Effect duration"; // the widest row label
inline constexpr float kInspectorFieldGap = 18.0f;
inline constexpr const char* kNumericFieldHint = "Ctrl + mouse wheel: normal step. Shift: fine adjustment. Alt: coarse "
                                                 "adjustment. Click the field to enter a value manually.";
inline constexpr const char* kNumericFieldIndicatorHint =
    " The indicator on the left shows the keyframe at the current time.";
inline constexpr const char* kResetToDefaultItem = "Reset To Default";
inline constexpr const char* kScaleLabel = "Scale";
inline constexpr const char* kScaleLockId = "##scale_lock";
inline constexpr const char* kScaleUniformityChanged = "Scale uniformity changed";
inline constexpr float kMinimumObjectScale = 0.001f;
inline constexpr float kScaleFieldStep = 0.01f;

// --- Scene Browser ---

inline constexpr const char* kSceneBrowserTitle = "Scene Browser";
inline constexpr const char* kSceneVisibilityChanged = "Scene visibility changed";
inline constexpr const char* kSceneRenamed = "Scene renamed";
inline constexpr const char* kSceneDurationChanged = "Scene duration changed";
inline constexpr const char* kClipDurationCustom = "Clip duration is custom";
inline constexpr const char* kClipDurationAuto = "Clip duration follows scene";
inline constexpr const char* kClipDurationTooltip =
    "Auto follows Scene Duration. Resizing the clip in Timeline switches it to Custom.";
inline constexpr const char* kVisualLayerVisibilityChanged = "Visual layer visibility changed";
inline constexpr const char* kPencilVisibilityChanged = "Pencil visibility changed";
inline constexpr const char* kDepthContourSuffix = " [Depth Contour]";
inline constexpr const char* kPresetChangedSuffix = " [preset changed]";
inline constexpr const char* kLocateInAssetLibrary = "Locate in Asset Library";
inline constexpr const char* kSyncSceneToPreview = "Sync scene rotation to inspector preview";
inline constexpr const char* kSyncPreviewToScene = "Sync inspector preview rotation to scene";
inline constexpr const char* kUnlockRotationTooltip = "Unlock preview rotation sync";
inline constexpr const char* kLockRotationTooltip = "Lock scene rotation to Inspector preview";

// --- Asset Library ---

inline constexpr std::size_t kRenameAssetBufferBytes = 256; // the rename field's buffer, NUL included
// --- Rotation links and Scene Content ---

// The pencil's interaction modes (EditorUiState::pencilInteractionMode): in Calibrate the pencil
// stays where it is put instead of following the drawing.
inline constexpr int32_t kPencilModeFollow = 0;
inline constexpr int32_t kPencilModeCalibrate = 1;

// A pencil whose length runs along z is turned upright by a quarter turn about x.
inline constexpr float kPencilZAxisBaseTurn = 1.5707964f;
// The hand-pencil link: viewport pixels per scene unit are this share of the viewport's short side
// (times the zooms); the preview's zoom counts within these limits.
inline constexpr float kHandLinkViewportFraction = 0.36f;
inline constexpr float kPreviewZoomMin = 1.0f;
inline constexpr float kPreviewZoomMax = 8.0f;
// The object link leaves an object alone while the preview differs from it by less than this (the
// squared distance of the Euler triples).
inline constexpr float kObjectLinkMinSquaredChange = 1e-8f;
inline constexpr const char* kObjectRotationSynced = "Object rotation synced from inspector preview";

// Scene Content widgets.
inline constexpr const char* kNoAssetItem = "None";
inline constexpr const char* kPencilModelComboLabel = "3D pencil model";
inline constexpr const char* kNoPencilModelItem = "None (use raster hand/pencil)";
inline constexpr const char* kPencilModelItemIdPrefix = "##pencil_model_";
inline constexpr float kMinimumContentScale = 0.001f;
inline constexpr float kContentTransformStep = 0.01f;

// --- Inspector: keyframe indicators and draw overrides ---

// A legacy transform key lies at the playhead when its time is this close (seconds).
inline constexpr float kLegacyKeyTolerance = 0.001f;
inline constexpr const char* kObjectKeyframeAdded = "Object keyframe added";
inline constexpr const char* kVisualLayerKeyframeAdded = "Visual layer keyframe added";
inline constexpr const char* kSceneContentKeyframeAdded = "Scene content keyframe added";
inline constexpr const char* kObjectKeyframesDeleted = "Object keyframes deleted";
inline constexpr const char* kVisualLayerKeyframesDeleted = "Visual layer keyframes deleted";
inline constexpr const char* kSceneContentKeyframesDeleted = "Scene content keyframes deleted";
inline constexpr const char* kObjectDrawOverrideRemoved = "Object draw override removed";
// --- Procedural workflow ---

inline constexpr std::string_view kPresetPreviewCacheFolder = "preset-previews";
inline constexpr std::string_view kDraftPreviewCacheFolder = "draft-previews";
inline constexpr std::string_view kPreviewPictureFileName = "thumbnail.png";
inline constexpr std::string_view kPresetThumbnailVersion = ":thumbnail-v11";
inline constexpr std::string_view kTextPresetThumbnailMarker = ":screen-y-v1";
inline constexpr std::string_view kDraftPreviewKeyPrefix = "draft-preview:";
inline constexpr int kCpuPreviewPictureWidth = 1024;
inline constexpr int kCpuPreviewPictureHeight = 768;

inline constexpr std::string_view kStageQueued = "Queued";
inline constexpr std::string_view kStageReady = "Ready";
inline constexpr std::string_view kStageFailed = "Failed";
inline constexpr std::string_view kStageCached = "Cached";

inline constexpr std::string_view kNoRegisteredGeneratorError = "No registered generator: ";
inline constexpr std::string_view kNoGeneratorRegisteredForError = "No generator registered for ";
inline constexpr std::string_view kPresetGeneratorIdEmptyError = "preset generatorId is empty";
inline constexpr std::string_view kGeneratorIdNotPlainPrefix = "generator id is not a plain name: ";
inline constexpr std::string_view kNoGeneratorRegisteredLog = "No procedural generator registered: ";
inline constexpr std::string_view kGenerationCouldNotStartLog = "Procedural generation could not start: ";
inline constexpr std::string_view kCancellationRequestedLog = "Procedural generation cancellation requested: ";
inline constexpr std::string_view kCannotPrepareRegenerationLog = "Cannot prepare procedural regeneration: ";
inline constexpr std::string_view kRegenerationQueuedLog = "Procedural regeneration queued: ";
inline constexpr std::string_view kDraftThumbnailFailedLog =
    "Could not write procedural draft preview thumbnail: ";
inline constexpr std::string_view kPresetThumbnailSyncFailedLog =
    "Could not synchronize preset preview thumbnail: ";
inline constexpr std::string_view kPresetThumbnailFailedLog = "Could not write preset preview thumbnail: ";
inline constexpr std::string_view kGenerationCancelledLog = "Procedural generation cancelled: ";
inline constexpr std::string_view kGenerationFailedLog = "Procedural generation failed: ";
inline constexpr std::string_view kGenerationFailedSeparator = " | ";
inline constexpr std::string_view kPreviewCacheNotSavedLog = "Procedural preview cache was not saved: ";
inline constexpr std::string_view kPreviewGeneratedLog = "Procedural preview generated: ";
inline constexpr std::string_view kCannotCreateDraftLog = "Cannot create procedural asset draft: ";

} // namespace kavro_engine
