// Frame length, snapping, scene clips and the timeline view's scroll arithmetic.

#include "editor/core/timeline_math.hpp"

#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"
#include "editor/core/editor_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

constexpr int64_t kRevealMarginDivisor = 10; // margin = a tenth of the revealed range
constexpr float kMinimumZoomDivisor = 1.0f;  // pixels per second, floor before dividing

} // namespace

int64_t projectFrameTicks(int32_t fps)
{
    // An fps of 0 or less counts as 1, and a rate above the tick rate still gives one tick, so the
    // result can serve as the divisor in snapTickToFrame. With 6000 ticks per second, 60 fps gives
    // 100.
    return std::max<int64_t>(static_cast<int64_t>(kTicksPerSecond) / std::max(fps, 1), 1);
}

int64_t snapTickToFrame(int64_t tick, int64_t frameTicks, bool snap)
{
    const int64_t t = std::max<int64_t>(tick, 0);
    if (!snap) return t;
    const int64_t half = frameTicks / 2;
    // Adds half a frame, then cuts back to a multiple of the frame. With 100 ticks per frame, 149
    // becomes 199 and then 100, while 150 becomes 200. frameTicks must not be 0 when snapping.
    return (t + half) - ((t + half) % frameTicks);
}

bool sceneClip(const Project& project, int sceneIndex, SceneClip& clip)
{
    if (sceneIndex < 0 || static_cast<std::size_t>(sceneIndex) >= project.scenes.size()) return false;
    const Scene& scene = project.scenes[static_cast<std::size_t>(sceneIndex)];
    const int64_t sceneTicks = secondsToTicks(static_cast<double>(scene.duration));
    for (const SequenceEntry& entry : project.sequence) {
        if (!entry.enabled || entry.sceneId != scene.id) continue;
        clip.startTick = std::max<int64_t>(entry.startTick, 0);
        // An entry with no positive duration of its own lasts as long as its scene.
        clip.durationTicks = entry.durationTick > 0 ? entry.durationTick : sceneTicks;
        clip.inTick = entry.inTick;
        // The floor keeps the speed above zero, because clipTickForLocalTick divides by it.
        clip.speed = std::max(entry.speed, static_cast<float>(kMinimumSequenceSpeed));
        return true;
    }
    // Without an enabled entry the start is the summed length of the enabled scenes before this
    // one; disabled ones take up no time.
    int64_t start = 0;
    for (int i = 0; i < sceneIndex; ++i) {
        const Scene& before = project.scenes[static_cast<std::size_t>(i)];
        if (before.enabled) start += secondsToTicks(static_cast<double>(before.duration));
    }
    clip = SceneClip{start, sceneTicks, 0, 1.0f};
    return true;
}

int64_t clipTickForLocalTick(const SceneClip& clip, int64_t localTick)
{
    // The evaluation shows local = speed * (global - start) + in; this is its inverse.
    // Ticks of scene time before the in point lie before the clip: they map to its start.
    const double offset = static_cast<double>(localTick - clip.inTick) / static_cast<double>(clip.speed);
    // Written as a negated comparison so that a NaN offset also ends at the clip's start.
    if (!(offset > 0.0)) return clip.startTick;
    // The cast truncates, so adding 0.5 rounds to the nearest tick; the cap of 9.0e18 stays below
    // the int64_t maximum and keeps the cast defined. With start 1000, in point 0 and speed 2,
    // local tick 301 gives 150.5, then 151, and so 1151.
    return addTicksSaturating(clip.startTick, static_cast<int64_t>(std::min(offset + 0.5, 9.0e18)));
}

int64_t revealScrollTick(int64_t startTick, int64_t endTick)
{
    const int64_t s = std::max<int64_t>(startTick, 0);
    const int64_t e = std::max(endTick, s);
    const int64_t margin = std::max((e - s) / kRevealMarginDivisor, kTimelineRevealMarginTicks);
    // For the range 12000 to 72000 a tenth is 6000, so the view starts at 6000. A range that
    // begins within the margin scrolls to 0.
    return s > margin ? s - margin : 0;
}

int64_t visibleSpanTicks(float viewWidth, float pixelsPerSecond)
{
    const double seconds = static_cast<double>(viewWidth / std::max(pixelsPerSecond, kMinimumZoomDivisor));
    // At least one tick, because followScrollTick divides by the span.
    return std::max<int64_t>(secondsToTicks(seconds), 1);
}

int64_t followScrollTick(int64_t scrollTick, int64_t globalTick, int64_t spanTicks)
{
    // A playhead to the left of the view also returns here: the view pages forward, not back.
    if (globalTick < scrollTick + spanTicks) return scrollTick;
    // With scroll 0, span 1000 and the playhead at 2500, two whole spans are added and the view
    // starts at 2000.
    return scrollTick + spanTicks * std::max<int64_t>((globalTick - scrollTick) / spanTicks, 1);
}

int64_t scrollTickByPixels(int64_t scrollTick, float pixels, float pixelsPerSecond)
{
    const float seconds =
        static_cast<float>(ticksToSeconds(scrollTick)) + pixels / std::max(pixelsPerSecond, kMinimumZoomDivisor);
    return secondsToTicks(static_cast<double>(std::max(seconds, 0.0f)));
}

} // namespace kavro_engine
