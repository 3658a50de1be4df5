#pragma once

// Fixed numbers and texts of evaluation.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// Floors of derived values: evaluation never changes stored document values.
inline constexpr float kMinimumCameraZoom = 0.001f;

// The fly-away effect's type: the effect table registers it and the Inspector shows its own rows for it.
inline constexpr std::string_view kFlyAwayEffect = "fly_away";

// Draw profiles.
inline constexpr std::string_view kProceduralProfileKeyPrefix = "procedural:";

// --- Draw-profile settings: the asset-type picker and the list edits ---

inline constexpr std::size_t kProfileNameBufferBytes = 128; // the name field's buffer, NUL included

} // namespace kavro_engine
