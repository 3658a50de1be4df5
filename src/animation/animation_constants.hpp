#pragma once

// Fixed numbers and texts of evaluation.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// Floors of derived values: evaluation never changes stored document values.
inline constexpr float kMinimumCameraZoom = 0.001f;

inline constexpr float kMinimumEffectDuration = 0.01f;

// Effects.
inline constexpr std::string_view kLegacyClusterScatterEffect = "segment_scatter_up";
inline constexpr std::string_view kScatterUpEffect = "scatter_up";
inline constexpr std::string_view kFadeEffect = "fade";
inline constexpr std::string_view kClusterScatterUpEffect = "cluster_scatter_up";
inline constexpr std::string_view kFlyAwayEffect = "fly_away";
inline constexpr std::string_view kWobbleEffect = "wobble";
inline constexpr std::string_view kPulseEffect = "pulse";
inline constexpr float kWobbleRotationScale = 0.18f;
inline constexpr float kWobbleOffsetScale = 0.018f;
inline constexpr float kPulseScaleAmount = 0.16f;
inline constexpr float kPulseFadeAmount = 0.12f;

// Draw profiles.
inline constexpr std::string_view kProceduralProfileKeyPrefix = "procedural:";

// Scene evaluation floors.
inline constexpr float kMinimumDrawDuration = 0.01f;
inline constexpr float kMinimumFillDuration = 0.01f;
inline constexpr float kMinimumLayerDuration = 0.001f;
inline constexpr float kMinimumLayerSpeed = 0.001f;
inline constexpr float kMinimumTransformKeySpan = 0.0001f;
inline constexpr double kMinimumClipSpeed = 0.001;

// --- Draw-profile settings: the asset-type picker and the list edits ---

inline constexpr std::string_view kAssetKindSummaryAll = "All";
inline constexpr std::string_view kAssetKindSummaryNone = "None";
inline constexpr std::string_view kAssetKindSummarySeparator = ", ";
inline constexpr std::string_view kNewProfileAssetKind = "obj";
inline constexpr std::size_t kProfileNameBufferBytes = 128; // the name field's buffer, NUL included

} // namespace kavro_engine
