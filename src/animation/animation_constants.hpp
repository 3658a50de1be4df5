#pragma once

// Fixed numbers and texts of evaluation.

#include <string_view>

namespace kavro_engine {

// Floors of derived values: evaluation never changes stored document values.
inline constexpr float kMinimumCameraZoom = 0.001f;

} // namespace kavro_engine
