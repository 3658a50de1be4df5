#pragma once

// Fixed texts and numbers of the project document.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// Value types.
inline constexpr std::string_view kVec3ShapeError = "Vec3 must be an array of 3 numbers";
inline constexpr std::string_view kColor4ShapeError = "Color4 must be an array of 4 numbers";

// JSON documents: two-space indent, one final line feed.
inline constexpr int kJsonIndent = 2;

// Files written through a temporary file carry this suffix until they are moved into place.
inline constexpr std::string_view kTemporaryFileSuffix = ".tmp";
inline constexpr std::string_view kAtomicWriteOpenError = "Cannot open temporary file for writing: ";
inline constexpr std::string_view kAtomicWriteError = "Cannot write temporary file: ";
// A write, rename or delete refused because the path, once symbolic links are resolved, lies outside
// the folder it belongs to (the project, or the user's preset folder).
inline constexpr std::string_view kPathLeavesFolderPrefix =
    "Refused: the path leads outside its folder through a link or \"..\": ";
inline constexpr std::string_view kAtomicReplaceError = "Cannot replace file: ";

// Ids: prefix, hyphen, two 64-bit words as 16 lower-case hex digits each.
inline constexpr std::size_t kIdHexDigitsPerWord = 16;
inline constexpr std::size_t kIdSeedWords = 8;

// --- Tracks, visual layers, pencil calibration, scene content ---

// Keyframes: a value and its tangents are four floats; JSON arrays give their first four numbers.
inline constexpr std::size_t kKeyframeComponentCount = 4;

// Interpolation names of a keyframe segment; sampling treats every other text as linear.
inline constexpr std::string_view kInterpolationLinear = "linear";
inline constexpr std::string_view kInterpolationConstant = "constant";
inline constexpr std::string_view kInterpolationStep = "step";
inline constexpr std::string_view kInterpolationSmooth = "smooth";
inline constexpr std::string_view kInterpolationCubic = "cubic";

// How the editor keeps a keyframe's tangents; sampling never reads it.
inline constexpr std::string_view kTangentModeAuto = "auto";
inline constexpr std::string_view kTangentModeAligned = "aligned";
inline constexpr std::string_view kTangentModeBroken = "broken";

// Visual layers. A layer read without "name" gets the reader's name; a new record has none.
inline constexpr std::string_view kDepthContourLayerType = "depth_contour";
inline constexpr std::string_view kVisualLayerReadDefaultName = "Visual Layer";
inline constexpr float kVisualLayerMinDuration = 0.001f; // seconds
inline constexpr float kVisualLayerMinInPoint = 0.0f;    // seconds
inline constexpr float kVisualLayerMinSpeed = 0.001f;    // media seconds per scene second
inline constexpr int kDepthContourPaletteCount = 4;      // palette presets 0 .. 3

// Scene content: the hand's pencil follows the stroke with a smoothing within [0, 1].
inline constexpr float kPencilMotionSmoothingMin = 0.0f;
inline constexpr float kPencilMotionSmoothingMax = 1.0f;

// --- Assets, profiles, scenes and objects, project ---

// Stored asset sources use "/" between folders, whatever the platform wrote.
inline constexpr char kStoredPathSeparator = '/';

// Draw profiles. A profile in code starts as the built-in default; a profile element read from a
// file takes the reader defaults for its missing id, name and asset kinds.
inline constexpr std::string_view kDefaultProgressiveDrawProfileId = "default-progressive-draw";
inline constexpr std::string_view kDefaultPencilStyleProfileId = "default-pencil-style";
inline constexpr std::string_view kDefaultProfileName = "Default";
inline constexpr std::string_view kProfileAssetKindAll = "all";
inline constexpr std::string_view kReadProfileName = "Profile";
inline constexpr std::string_view kReadProfileAssetKind = "obj";

// Draw settings of an object and of progressive-draw profiles.
inline constexpr std::string_view kDrawModeProgressive = "progressive";
inline constexpr std::string_view kFillModeStroke = "stroke";
inline constexpr std::string_view kPathOrderImported = "imported";
inline constexpr float kDefaultDrawStart = 0.0f;    // seconds
inline constexpr float kDefaultDrawDuration = 1.0f; // seconds
inline constexpr float kDefaultDrawSpeed = 1.0f;
inline constexpr float kDefaultStrokeWidth = 0.004f;
inline constexpr float kDefaultStrokeJitter = 0.002f;
inline constexpr float kDefaultStrokeOpacity = 1.0f;
inline constexpr float kDefaultFillDelay = 0.0f;    // seconds
inline constexpr float kDefaultFillDuration = 0.5f; // seconds
inline constexpr float kDefaultModelFillOpacity = 1.0f;
inline constexpr float kDefaultTextFillRed = 0.42f;
inline constexpr float kDefaultTextFillGreen = 0.38f;
inline constexpr float kDefaultTextFillBlue = 0.32f;
inline constexpr float kMinReadFillDelay = 0.0f;     // seconds
inline constexpr float kMinReadFillDuration = 0.01f; // seconds

// Effects and legacy transform keys of objects.
inline constexpr std::string_view kDefaultEffectType = "scatter_up";
inline constexpr float kDefaultEffectDirectionDegrees = 90.0f;
inline constexpr std::string_view kDefaultTransformKeyEasing = "linear";

// Scenes.
inline constexpr float kDefaultSceneDuration = 1.0f; // seconds

// Project top level and settings.
inline constexpr std::string_view kProjectFormat = "kavro-demo";
inline constexpr int kCurrentSchemaVersion = 11;
inline constexpr std::string_view kDefaultProjectName = "Untitled Kavro Demo";
inline constexpr int kDefaultProjectFps = 60;
inline constexpr int kDefaultProjectWidth = 1280; // pixels
inline constexpr int kDefaultProjectHeight = 720; // pixels

// Sequence entries: a negative start appends the clip, a duration of 0 or less takes the scene's.
inline constexpr long long kSequenceAppendStartTick = -1;
inline constexpr long long kSequenceSceneDurationTick = -1;

// Markers: a marker made in code has no name; one read without a name is called "Marker".
inline constexpr std::string_view kReadMarkerName = "Marker";
inline constexpr std::string_view kDefaultMarkerColor = "#d7a85d";

// --- Project lifecycle: draw-setting fields, profile upkeep, timing, normalisation, validation, load and save ---

// Id prefixes of records made by normalisation and project creation.
inline constexpr std::string_view kProgressiveProfileIdPrefix = "progressive-profile";
inline constexpr std::string_view kPencilProfileIdPrefix = "pencil-profile";
inline constexpr std::string_view kTrackIdPrefix = "track";
inline constexpr std::string_view kProjectIdPrefix = "project";

// Profile upkeep: names and kinds given to profiles that lack them, and the value ranges kept.
inline constexpr std::string_view kNumberedProfileNamePrefix = "Profile "; // + position in the list
inline constexpr std::string_view kFillModeAfterEdges = "after_edges";
inline constexpr std::string_view kFillModeAfterEdgesRemove = "after_edges_remove";
inline constexpr float kProfileMinFillDelay = 0.0f;     // seconds
inline constexpr float kProfileMinFillDuration = 0.01f; // seconds
inline constexpr float kProfileMinStart = 0.0f;         // seconds
inline constexpr float kProfileMinDuration = 0.01f;     // seconds
inline constexpr float kProfileMinSpeed = 0.01f;
inline constexpr float kProfileMinStrokeWidth = 0.0005f;
inline constexpr float kProfileMaxStrokeWidth = 0.02f;
inline constexpr float kProfileMaxJitter = 0.03f;
// Legacy draw values closer than this to the built-in default are not overrides.
inline constexpr float kDrawValueTolerance = 1e-6f;

// Sequence timing: the shortest scene a duration edit stores.
inline constexpr float kMinEditedSceneDuration = 0.1f; // seconds

// Validation messages; most are followed directly by an id or a value.
inline constexpr std::string_view kUnsupportedFormatMessage = "Unsupported project format: ";
inline constexpr std::string_view kSchemaNotPositiveMessage = "Project schemaVersion must be positive";
inline constexpr std::string_view kSchemaTooNewMessage = "Project schemaVersion is newer than this KavroEngine build";
inline constexpr std::string_view kEmptyProjectIdMessage = "Project projectId is empty";
inline constexpr std::string_view kFpsNotPositiveMessage = "Project FPS must be positive";
inline constexpr std::string_view kResolutionNotPositiveMessage = "Project resolution must be positive";
inline constexpr std::string_view kEmptyAssetIdMessage = "Asset has an empty id";
inline constexpr std::string_view kDuplicateAssetIdMessage = "Duplicate asset id: ";
inline constexpr std::string_view kEmptyAssetSourceMessage = "Asset has an empty source: ";
inline constexpr std::string_view kEmptySceneIdMessage = "Scene has an empty id";
inline constexpr std::string_view kDuplicateSceneIdMessage = "Duplicate scene id: ";
inline constexpr std::string_view kSceneDurationMessage = "Scene duration must be positive: ";
inline constexpr std::string_view kEmptyLayerIdMessage = "Visual layer has an empty id in scene: ";
inline constexpr std::string_view kDuplicateLayerIdMessage = "Duplicate visual layer id: ";
inline constexpr std::string_view kLayerUnknownAssetMessage = "Visual layer references unknown asset: ";
inline constexpr std::string_view kDepthContourAssetKindMessage =
    "Depth contour layer references a non-depth-sequence asset: ";
inline constexpr std::string_view kLayerDurationMessage = "Visual layer duration must be positive: ";
inline constexpr std::string_view kLayerSpeedMessage = "Visual layer speed must be positive: ";
inline constexpr std::string_view kEmptyObjectIdMessage = "Scene object has an empty id in scene: ";
inline constexpr std::string_view kObjectUnknownAssetMessage = "Scene object references unknown asset: ";
// "Scene " + role + this + asset id + kContentAssetSceneSuffix + scene id.
inline constexpr std::string_view kContentAssetScenePrefix = "Scene ";
inline constexpr std::string_view kContentUnknownAssetMessage = " references unknown asset: ";
inline constexpr std::string_view kContentAssetSceneSuffix = " in scene: ";
inline constexpr std::string_view kBackgroundRole = "background";
inline constexpr std::string_view kHandRole = "hand";
inline constexpr std::string_view kHandAlphaRole = "hand alpha mask";
inline constexpr std::string_view kPencilRole = "pencil";
inline constexpr std::string_view kPencilModelRole = "pencil model";
inline constexpr std::string_view kCameraZoomMessage = "Scene camera zoom must be positive: ";
inline constexpr std::string_view kEmptyTrackIdMessage = "Timeline track has an empty id in scene: ";
inline constexpr std::string_view kDuplicateTrackIdMessage = "Duplicate timeline track id: ";
inline constexpr std::string_view kTrackUnknownTargetMessage = "Timeline track references unknown target: ";
inline constexpr std::string_view kObjectTrackOnLayerMessage = "Object track references a visual layer: ";
inline constexpr std::string_view kLayerTrackOnObjectMessage = "Visual-layer track references a scene object: ";
inline constexpr std::string_view kTrackUnsortedMessage = "Timeline track keyframes are not sorted: ";
inline constexpr std::string_view kEmptyContentTrackIdMessage = "Scene content track has an empty id in scene: ";
inline constexpr std::string_view kDuplicateContentTrackIdMessage = "Duplicate scene content track id: ";
inline constexpr std::string_view kContentTrackUnsortedMessage = "Scene content track keyframes are not sorted: ";
inline constexpr std::string_view kSequenceUnknownSceneMessage = "Sequence references unknown scene: ";
inline constexpr std::string_view kSequenceStartMessage = "Sequence entry has an invalid start tick: ";
inline constexpr std::string_view kSequenceDurationMessage = "Sequence entry has an invalid duration: ";
inline constexpr std::string_view kSequenceInPointMessage = "Sequence entry has an invalid in point: ";
inline constexpr std::string_view kSequenceSpeedMessage = "Sequence entry speed must be positive: ";
inline constexpr std::string_view kSequenceLegacyModeMessage =
    "Sequence entry has an unresolved legacy duration mode: ";
inline constexpr std::string_view kAudioUnknownAssetMessage = "Audio references unknown asset: ";

// Project file errors, each followed by a path; validation lists its messages after the path.
inline constexpr std::string_view kValidationFailedError = "Project validation failed: ";
inline constexpr std::string_view kValidationItemSeparator = "\n- ";
inline constexpr std::string_view kProjectOpenError = "Project file cannot be opened: ";
inline constexpr std::string_view kProjectJsonError = "Project JSON is invalid: ";
inline constexpr std::string_view kProjectTemporaryOpenError = "Project temporary file cannot be opened: ";
inline constexpr std::string_view kProjectTemporaryWriteError = "Project temporary file cannot be written: ";

// Backups: "<folder>/backups/<stem>.<stamp>[_N]<extension>", stamp "%Y%m%d_%H%M%S" + "_" + milliseconds.
inline constexpr const char* kBackupStampFormat = "%Y%m%d_%H%M%S";

// --- Ticks: timeline time counts 1/6000 s ---
inline constexpr double kTicksPerSecond = 6000.0;

// --- Rotation maths ---
inline constexpr float kQuatDegenerateLengthSquared = 1e-12f;
inline constexpr float kSlerpLinearDot = 0.9999999f;
// Beyond this many whole turns the unwrap takes them in one step instead of one at a time.
inline constexpr float kUnwrapStepwiseTurns = 64.0f;

// --- JSON nesting: documents nested deeper are refused before they are parsed ---
inline constexpr std::size_t kJsonMaxNestingDepth = 512;
inline constexpr int kJsonTooDeepErrorId = 101;
inline constexpr std::string_view kJsonTooDeepMessage = "arrays and objects nested deeper than 512 levels";

// --- 64-bit FNV-1a content hash ---
inline constexpr uint64_t kFnv1aOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr uint64_t kFnv1aPrime = 0x100000001b3ull;

// --- Scene list edits ---
inline constexpr std::string_view kSceneIdPrefix = "scene";
inline constexpr std::string_view kObjectIdPrefix = "object";
inline constexpr std::string_view kVisualLayerIdPrefix = "visual_layer";
inline constexpr std::string_view kVisualTrackIdPrefix = "visual_track";
inline constexpr std::string_view kContentTrackIdPrefix = "content_track";
inline constexpr std::string_view kNewSceneNamePrefix = "Scene "; // + scene count after the append
inline constexpr std::string_view kDuplicateSceneNameSuffix = " Copy";
inline constexpr float kNewSceneDuration = 10.0f;       // seconds
inline constexpr float kNewVisualLayerMinDuration = 0.1f; // seconds

// Log lines: the prefix each severity shows before its text.
inline constexpr std::string_view kLogInfoPrefix = "[info] ";
inline constexpr std::string_view kLogUpdatedPrefix = "[updated] ";
inline constexpr std::string_view kLogPreloadPrefix = "[preload] ";
inline constexpr std::string_view kLogWarningPrefix = "[warning] ";
inline constexpr std::string_view kLogErrorPrefix = "[error] ";

} // namespace kavro_engine
