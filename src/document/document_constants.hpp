#pragma once

// Fixed texts and numbers of the project document.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// The heap one load of a project's file may take on its thread, with everything its reader builds on
// the way: the load budget every loader opens (the mesh subsystem's kLoadMemoryBudget is this one).
inline constexpr std::uint64_t kProjectFileLoadBudget = 1'000'000'000;

inline constexpr std::string_view kAtomicWriteOpenError = "Cannot open temporary file for writing: ";
inline constexpr std::string_view kAtomicWriteError = "Cannot write temporary file: ";
inline constexpr std::string_view kAtomicReplaceError = "Cannot replace file: ";
// A write, rename or delete refused because the path, once symbolic links are resolved, lies outside
// the folder it belongs to (the project, or the user's preset folder).
inline constexpr std::string_view kPathLeavesFolderPrefix =
    "Refused: the path leads outside its folder through a link or \"..\": ";

// --- Tracks, visual layers, pencil calibration, scene content ---

// Keyframes: a value and its tangents are four floats; JSON arrays give their first four numbers.
inline constexpr std::size_t kKeyframeComponentCount = 4;

// A file that holds more distinct words outside the enumeration tables than a value can number.
inline constexpr std::string_view kTooManyUnlistedWordsPrefix = "Too many different unknown mode names, at: ";

// Visual layers. A layer read without "name" gets the reader's name; a new record has none.
inline constexpr std::string_view kVisualLayerReadDefaultName = "Visual Layer";
inline constexpr float kVisualLayerMinDuration = 0.001f; // seconds
inline constexpr float kVisualLayerMinSpeed = 0.001f;    // media seconds per scene second
inline constexpr int kDepthContourPaletteCount = 4;      // palette presets 0 .. 3

// --- Assets, profiles, scenes and objects, project ---

// Draw profiles. A profile in code starts as the built-in default; a profile element read from a
// file takes the reader defaults for its missing id, name and asset kinds.
inline constexpr std::string_view kDefaultProgressiveDrawProfileId = "default-progressive-draw";
inline constexpr std::string_view kDefaultPencilStyleProfileId = "default-pencil-style";
inline constexpr std::string_view kDefaultProfileName = "Default";
inline constexpr std::string_view kProfileAssetKindAll = "all";
inline constexpr std::string_view kReadProfileAssetKind = "obj";

// Draw settings of an object and of progressive-draw profiles.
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

// Effects of objects.
inline constexpr std::string_view kDefaultEffectType = "scatter_up";
inline constexpr float kDefaultEffectDirectionDegrees = 90.0f;

// Scenes.
inline constexpr float kDefaultSceneDuration = 1.0f; // seconds
// The range a duration edit stores: above 0.1 s, and short enough that the ticks of every clip and
// their sums along the sequence stay far inside the tick range.
inline constexpr float kMinEditedSceneDuration = 0.1f;   // seconds
inline constexpr float kMaxEditedSceneDuration = 1.0e6f; // seconds (about eleven and a half days)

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

inline constexpr std::string_view kDefaultMarkerColor = "#d7a85d";

// --- Project lifecycle: draw-setting fields, profile upkeep, timing, normalisation, validation, load and save ---

// Id prefixes of records made by normalisation and project creation.
inline constexpr std::string_view kProgressiveProfileIdPrefix = "progressive-profile";
inline constexpr std::string_view kPencilProfileIdPrefix = "pencil-profile";
inline constexpr std::string_view kTrackIdPrefix = "track";

// Profile upkeep: names and kinds given to profiles that lack them, and the value ranges kept.
inline constexpr std::string_view kNumberedProfileNamePrefix = "Profile "; // + position in the list
inline constexpr std::string_view kFillModeAfterEdges = "after_edges";
inline constexpr std::string_view kFillModeAfterEdgesRemove = "after_edges_remove";

inline constexpr std::string_view kContentAssetSceneSuffix = " in scene: ";

// --- Ticks: timeline time counts 1/6000 s ---
inline constexpr double kTicksPerSecond = 6000.0;

// --- JSON nesting: documents nested deeper are refused before they are parsed ---
inline constexpr std::size_t kJsonMaxNestingDepth = 512;
inline constexpr std::string_view kJsonTooDeepMessage = "arrays and objects nested deeper than 512 levels";

// --- Project load and save ---

// The default of the hooks' bound on a project's tree, as weighed from its text before parsing; opening
// and saving never allow more than the tree's share of the load budget, whatever the hooks say.
inline constexpr std::uintmax_t kProjectJsonTreeMaxBytes = std::uintmax_t{4} * 1024 * 1024 * 1024;

// --- 64-bit FNV-1a content hash ---
inline constexpr uint64_t kFnv1aOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr uint64_t kFnv1aPrime = 0x100000001b3ull;

// --- Scene list edits ---
inline constexpr std::string_view kContentTrackIdPrefix = "content_track";

} // namespace kavro_engine
