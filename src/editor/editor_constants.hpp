#pragma once

// Fixed texts and numbers of the editor. Each section belongs to one concept family.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// --- Undo and redo, editor configuration, saving and rescans, shortcuts ---

// Undo: the undo and redo stacks together never hold more snapshots than this.
inline constexpr std::size_t kUndoHistoryLimit = 64;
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
inline constexpr std::string_view kSaveFailedPrefix = "[error] Save failed: ";
inline constexpr std::string_view kRasterCacheHitPrefix = "[info] Raster path cache hit: ";
inline constexpr std::string_view kRasterCacheRebuiltPrefix = "[info] Raster path cache rebuilt: ";
inline constexpr std::string_view kRasterCacheFailedPrefix = "[error] Raster cache unavailable: ";
inline constexpr std::string_view kRasterCacheFailedSeparator = " | ";

} // namespace kavro_engine
