// The frame loop's frame-rate counter.

#include "editor/core/fps_counter.hpp"

#include "editor/core/editor_constants.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

constexpr double kFpsSampleSeconds = 1.0;      // the frame rate is recomputed about once a second
constexpr double kFpsMaximumPassSeconds = 1.0; // a longer stall counts as one second

} // namespace

std::optional<float> stepFpsCounter(FpsCounter& counter, double now)
{
    const double previous = counter.lastSampleTime;
    counter.lastSampleTime = now;
    if (previous <= 0.0) return std::nullopt;
    counter.accumulatedSeconds += std::clamp(now - previous, 0.0, kFpsMaximumPassSeconds);
    counter.frameCount += 1;
    if (counter.accumulatedSeconds < kFpsSampleSeconds || counter.frameCount == 0) return std::nullopt;
    const double fps = static_cast<double>(counter.frameCount) / counter.accumulatedSeconds;
    counter.accumulatedSeconds = 0.0;
    counter.frameCount = 0;
    return static_cast<float>(fps);
}

} // namespace kavro_engine
