// The timeline views' window onto the project timeline: revealing the selection, following the
// playhead, framing the selected keys and scrolling by wheel or by a drag held past an edge.

#include "editor/core/runtime.hpp"

#include "document/ticks.hpp"
#include "editor/core/timeline_math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_engine {

namespace {

constexpr int64_t kObjectRevealSpanTicks = 6000; // 1 s after an object's first key
constexpr int64_t kFrameKeysMinimumSpanTicks = 6000;
constexpr int64_t kFrameKeysMarginDivisor = 5;
constexpr float kFrameKeysMinimumZoom = 24.0f;  // pixels per second
constexpr float kFrameKeysMaximumZoom = 360.0f; // pixels per second
constexpr float kWheelScrollPixels = 90.0f;
constexpr float kAutoScrollMaximumDistance = 500.0f; // pixels
constexpr float kAutoScrollSpeedPerPixel = 5.0f;     // pixels per second per pixel outside
constexpr float kAutoScrollBaseSpeed = 50.0f;        // pixels per second
constexpr float kMinimumWheelStep = 0.0001f;

} // namespace

// Scene and object reveals both end here, so turning sync off leaves the scroll position alone for
// both.
void EditorApp::Runtime::revealTickRange(int64_t startTick, int64_t endTick)
{
    if (timeline.sync) timeline.scrollTick = revealScrollTick(startTick, endTick);
}

void EditorApp::Runtime::revealSceneInTimeline(int sceneIndex)
{
    int64_t start = 0;
    int64_t duration = 0;
    float speed = 1.0f;
    if (sceneClipRange(sceneIndex, start, duration, speed)) revealTickRange(start, start + duration);
}

// Finds the object's earliest key over all its tracks in the selected scene, converts it to a
// project tick and reveals a fixed span from there. An object without keys leaves the view as it
// is.
void EditorApp::Runtime::revealObjectInTimeline(int objectIndex)
{
    if (!timeline.sync || !hasValidSceneSelection()) return;
    const Scene& scene = document.project.scenes[static_cast<std::size_t>(selection.selectedScene)];
    if (objectIndex < 0 || static_cast<std::size_t>(objectIndex) >= scene.objects.size()) return;
    const std::string& objectId = scene.objects[static_cast<std::size_t>(objectIndex)].id;

    bool found = false;
    int64_t first = std::numeric_limits<int64_t>::max();
    for (const TimelineTrack& track : scene.tracks) {
        if (track.objectId != objectId || track.keyframes.empty()) continue;
        // Taking front() as the earliest key depends on each track keeping its keyframes in tick
        // order.
        first = std::min(first, track.keyframes.front().timeTick);
        found = true;
    }
    if (!found) return;

    int64_t start = 0;
    int64_t duration = 0;
    float speed = 1.0f;
    // If the scene has no clip, start stays 0 and speed stays 1, so the key's own tick serves as
    // the project tick.
    sceneClipRange(selection.selectedScene, start, duration, speed);
    // Adding 0.5 before truncating rounds to the nearest tick: a key at 12001 at speed 2 gives
    // 6000.5, which becomes 6001.
    const int64_t g = static_cast<int64_t>(std::trunc(static_cast<double>(first) / speed + 0.5)) + start;
    revealTickRange(g, g + kObjectRevealSpanTicks);
}

// Scrolls only during playback, so a stopped playhead never pulls the view away from where the
// user put it. advancePlayback calls this after moving or wrapping globalTick, so the new position
// is the one followed.
void EditorApp::Runtime::followPlayhead()
{
    if (!timeline.follow || !timeline.playing) return;
    timeline.scrollTick = followScrollTick(timeline.scrollTick, timeline.globalTick,
                                           visibleSpanTicks(timeline.viewWidth, timeline.pixelsPerSecond));
}

// Maps the selected keys to project ticks, then sets both scroll and zoom so that their range fits
// areaWidth with a margin on each side. Unlike the reveal methods it doesn't depend on
// timeline.sync.
void EditorApp::Runtime::frameSelectedKeyframes(float areaWidth, int64_t clipStartTick, int64_t clipInTick, float speed)
{
    if (!hasValidSceneSelection() || selection.selectedKeyframes.empty()) return;
    const Scene& scene = document.project.scenes[static_cast<std::size_t>(selection.selectedScene)];
    // Keys sit where the clip shows them: from its in point, at its speed, after its start.
    SceneClip clip;
    clip.startTick = clipStartTick;
    clip.inTick = clipInTick;
    clip.speed = static_cast<float>(std::max(static_cast<double>(speed), kMinimumSequenceSpeed));

    bool found = false;
    int64_t lowest = std::numeric_limits<int64_t>::max();
    int64_t highest = 0;
    for (const SelectedKeyframe& entry : selection.selectedKeyframes) {
        const auto track = std::find_if(scene.tracks.begin(), scene.tracks.end(),
                                        [&](const TimelineTrack& candidate) { return candidate.id == entry.trackId; });
        // A selection entry is just a track id and a tick, so it can outlive its key. Entries
        // whose track or key no longer exists are skipped, and if none is left the view doesn't
        // change.
        if (track == scene.tracks.end()) continue;
        const bool hasKey = std::any_of(track->keyframes.begin(), track->keyframes.end(),
                                        [&](const Keyframe& key) { return key.timeTick == entry.tick; });
        if (!hasKey) continue;
        const int64_t g = clipTickForLocalTick(clip, entry.tick);
        lowest = std::min(lowest, g);
        highest = std::max(highest, g);
        found = true;
    }
    if (!found) return;

    // Keys at 10000 and 40000 give a margin of 6000, provided that exceeds the minimum margin. The
    // view then starts at 4000 and spans 42000 ticks, which is 7 s, so an area 840 pixels wide
    // gets 120 pixels per second.
    const int64_t margin = std::max((highest - lowest) / kFrameKeysMarginDivisor, kTimelineRevealMarginTicks);
    timeline.scrollTick = lowest > margin ? lowest - margin : 0;
    // The floor matters for a single key or a tight group, where the range is close to zero and
    // would otherwise ask for an extreme zoom.
    const int64_t total = std::max(highest - lowest + 2 * margin, kFrameKeysMinimumSpanTicks);
    // At the lower zoom limit a long range no longer fits. Since scrollTick is tied to the lowest
    // key, its beginning is what stays visible.
    timeline.pixelsPerSecond =
        std::clamp(areaWidth / static_cast<float>(ticksToSeconds(total)), kFrameKeysMinimumZoom, kFrameKeysMaximumZoom);
}

// The wheel moves a fixed distance in pixels, 90 per unit, so the same turn covers more time when
// zoomed out. Values near zero are ignored.
void EditorApp::Runtime::scrollTimeline(float wheel)
{
    if (std::fabs(wheel) < kMinimumWheelStep) return;
    timeline.scrollTick = scrollTickByPixels(timeline.scrollTick, wheel * kWheelScrollPixels, timeline.pixelsPerSecond);
}

// Does nothing while the mouse is between the edges or exactly on one. Outside, each call scrolls
// by an amount scaled to the frame time, so the speed doesn't depend on the frame rate.
void EditorApp::Runtime::autoScrollTimeline(float mouseX, float left, float right)
{
    if (mouseX >= left && mouseX <= right) return;
    const bool earlier = mouseX < left;
    const float distance = earlier ? left - mouseX : mouseX - right;
    // The base speed makes scrolling noticeable right at the edge. At 100 pixels outside the speed
    // is 550 pixels per second, and from 500 pixels on it stays at 2550.
    const float speed =
        std::min(distance, kAutoScrollMaximumDistance) * kAutoScrollSpeedPerPixel + kAutoScrollBaseSpeed;
    // A negative frame delta counts as zero, since it would otherwise reverse the scroll
    // direction.
    const float pixels = (earlier ? -1.0f : 1.0f) * speed * std::max(frameDeltaSeconds(), 0.0f);
    timeline.scrollTick = scrollTickByPixels(timeline.scrollTick, pixels, timeline.pixelsPerSecond);
}

} // namespace kavro_engine
