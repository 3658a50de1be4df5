#pragma once

// Fixed texts and numbers of the editor runtime: log levels and lines, start-up errors, timeline
// arithmetic and the audio preview.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Log ---

inline constexpr std::size_t kLogLineLimit = 32; // the newest lines kept
inline constexpr std::string_view kLogInfo = "[info] ";
inline constexpr std::string_view kLogWarning = "[warning] ";
inline constexpr std::string_view kLogError = "[error] ";
inline constexpr std::string_view kLogPreload = "[preload] ";
inline constexpr std::string_view kLogStartLine = "[info] Editor shell initialized";

// --- Document state ---

inline constexpr int kEditorMode = 0; // any other mode is playback
inline constexpr std::size_t kNameBufferSize = 128;
inline constexpr std::string_view kDocumentNotBound = "document is not bound to a project";
inline constexpr std::string_view kDefinitionOutsideProject =
    "[error] Procedural definition outside the project folder not saved: ";
inline constexpr std::string_view kTextParameterKey = "text";
inline constexpr std::string_view kEmptyTextCaption = "(empty)";
inline constexpr std::size_t kTextCaptionCharacters = 32; // UTF-8 sequences shown before "..."
inline constexpr std::string_view kTextCaptionEllipsis = "...";
inline constexpr std::string_view kInterpolationMixed = "mixed"; // selected keys disagree
inline constexpr std::string_view kCannotOpenPreset = "[error] Cannot open procedural preset: ";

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
inline constexpr std::string_view kFullscreenStartFailed = "[warning] Fullscreen startup failed: no primary monitor";

// --- Playback preload ---

inline constexpr std::string_view kPreloadNoScenes = "[preload] No enabled sequence scenes";
inline constexpr std::string_view kPreloadFrameFailed = "Cannot start Vulkan preload frame";
inline constexpr std::string_view kPreloadDonePrefix = "[preload] Resident resources prepared for ";
inline constexpr std::string_view kPreloadDoneSuffix = " sequence scenes";

// --- Soundtrack and audio preview ---

inline constexpr std::string_view kSoundtrackNotAudio = "[error] Playback audio asset is missing or not WAV/MP3";
inline constexpr std::string_view kSoundtrackLoadFailed = "[error] Audio playback could not load: ";
inline constexpr std::string_view kSoundtrackNoVisualization = "[warning] Audio visualization could not decode: ";
inline constexpr std::string_view kSoundtrackLoaded = "[info] Soundtrack loaded: ";
inline constexpr std::string_view kAudioPreviewLoadFailed = "[warning] Audio preview could not load: ";
inline constexpr double kAudioPreviewRestSeconds = 0.2;
inline constexpr float kAudioPreviewVolume = 0.25f;

// --- Undo and redo, editor configuration, saving and rescans, shortcuts ---

inline constexpr const char* kUndoMessage = "Timeline undo";
inline constexpr const char* kRedoMessage = "Timeline redo";

// Editor configuration file, beside the project file.
inline constexpr std::string_view kEditorConfigFileName = "editor.config.json";
inline constexpr std::string_view kEditorConfigOpenError = "config file cannot be opened";
inline constexpr std::string_view kEditorConfigWriteError = "config file cannot be written";
inline constexpr std::string_view kEditorConfigLoadWarning = "[warning] Editor config could not be loaded: ";
inline constexpr std::string_view kEditorConfigSaveWarning = "[warning] Editor config could not be saved: ";
inline constexpr std::string_view kUiScaleLogFormat = "[info] UI font scale: %.0f%%";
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
inline constexpr std::string_view kProjectSavedLog = "[info] Project saved with backup";
inline constexpr std::string_view kAssetScanFailedPrefix = "[error] Asset scan failed: ";
inline constexpr std::string_view kSaveFailedPrefix = "[error] Save failed: ";
inline constexpr std::string_view kRasterCacheHitPrefix = "[info] Raster path cache hit: ";
inline constexpr std::string_view kRasterCacheRebuiltPrefix = "[info] Raster path cache rebuilt: ";
inline constexpr std::string_view kRasterCacheFailedPrefix = "[error] Raster cache unavailable: ";
inline constexpr std::string_view kRasterCacheFailedSeparator = " | ";

// --- Frame loop and frame rendering ---

inline constexpr double kFpsSampleSeconds = 1.0;      // the frame rate is recomputed about once a second
inline constexpr double kFpsMaximumPassSeconds = 1.0; // a longer stall counts as one second
inline constexpr int kMinimizedSleepMilliseconds = 10;
inline constexpr std::string_view kMsaaSwitchFailed = "[warning] MSAA switch failed; reverting to None: ";
inline constexpr std::string_view kScreenshotDefaultName = "Scene";
inline constexpr std::string_view kScreenshotFolderName = "screenshots";
inline constexpr std::string_view kScreenshotSaved = "[info] Screenshot saved: ";
inline constexpr std::string_view kScreenshotNotSaved = "[error] Screenshot could not be saved: ";
inline constexpr float kMainPassClearDepth = 1.0f;

} // namespace kavro_engine
