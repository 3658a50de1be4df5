#pragma once

// The frame-rate counter of the frame loop: frames counted over about one second of clock time.

#include <cstdint>
#include <optional>

namespace kavro_engine {

struct FpsCounter {
    double lastSampleTime = 0.0; // clock seconds of the previous pass; 0 before the first
    double accumulatedSeconds = 0.0;
    uint32_t frameCount = 0;
};

// One pass at clock time `now`: the new frame rate once a second or more has gathered, else
// nothing. A pass longer than a second counts as one second; the first pass only starts the clock.
std::optional<float> stepFpsCounter(FpsCounter& counter, double now);

} // namespace kavro_engine
