#pragma once

// Window geometry decided at start-up.

#include <cstdint>

namespace kavro_engine {

// Where a window of `windowSize` pixels goes when it leaves a fullscreen start on a monitor of
// `monitorSize` pixels (one axis): centred, and 0 instead of anything below 1.
inline int32_t fullscreenRestorePosition(int32_t monitorSize, int32_t windowSize)
{
    const int32_t position = (monitorSize - windowSize) / 2;
    return position < 1 ? 0 : position;
}

} // namespace kavro_engine
