#pragma once

// Fixed texts and numbers of the editor runtime: log lines, start-up errors, timeline
// arithmetic and the audio preview.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Log ---

inline constexpr std::size_t kLogLineLimit = 32; // the newest lines kept

// --- Document state ---

inline constexpr std::size_t kNameBufferSize = 128;
// The Name rows of the procedural draft and the Preset Editor, NUL included.
inline constexpr std::size_t kProceduralNameBufferBytes = 256;
// The text generator's Text field: at most 4095 bytes of text and the NUL.
inline constexpr std::size_t kParameterTextBufferBytes = 4096;

// --- Undo ---

inline constexpr std::size_t kUndoLimit = 64; // undo and redo snapshots together

// --- Timeline and playback ---

inline constexpr int64_t kTimelineRevealMarginTicks = 3000; // 0.5 s
inline constexpr double kMinimumSequenceSpeed = 0.01;

// --- Undo and redo, editor configuration, saving and rescans, shortcuts ---

inline constexpr float kUiScaleStep = 0.1f;

// Timeline switches saved in the configuration; defaults of a fresh timeline.
inline constexpr bool kTimelineSyncDefault = true;
inline constexpr bool kTimelineFollowDefault = false;

// --- Frame loop and frame rendering ---

inline constexpr std::string_view kScreenshotDefaultName = "Scene";

// --- Scene Browser ---

inline constexpr const char* kVisualLayerVisibilityChanged = "Visual layer visibility changed";

// --- Asset Library ---

inline constexpr std::size_t kRenameAssetBufferBytes = 256; // the rename field's buffer, NUL included
// --- Rotation links and Scene Content ---

// The pencil's interaction modes (EditorUiState::pencilInteractionMode): in Calibrate the pencil
// stays where it is put instead of following the drawing.
inline constexpr int32_t kPencilModeFollow = 0;
inline constexpr int32_t kPencilModeCalibrate = 1;

// --- Inspector: keyframe indicators and draw overrides ---

// A legacy transform key lies at the playhead when its time is this close (seconds).
inline constexpr float kLegacyKeyTolerance = 0.001f;
inline constexpr const char* kVisualLayerKeyframeAdded = "Visual layer keyframe added";
inline constexpr const char* kSceneContentKeyframeAdded = "Scene content keyframe added";
// --- Procedural workflow ---

inline constexpr std::string_view kPresetPreviewCacheFolder = "preset-previews";
inline constexpr std::string_view kDraftPreviewCacheFolder = "draft-previews";
inline constexpr std::string_view kDraftPreviewKeyPrefix = "draft-preview:";

inline constexpr std::string_view kStageQueued = "Queued";
inline constexpr std::string_view kStageFailed = "Failed";

inline constexpr std::string_view kPresetGeneratorIdEmptyError = "preset generatorId is empty";

} // namespace kavro_engine
