#pragma once

// Pure arithmetic of the project timeline: frame length, snapping, where a scene's clip lies and how
// scene-local ticks map onto it, and how the timeline view scrolls to show a range or the playhead.

#include "document/project_records.hpp"

#include <cstdint>

namespace kavro_engine {

// A scene's place on the project timeline.
struct SceneClip {
    int64_t startTick = 0;
    int64_t durationTicks = 0;
    int64_t inTick = 0; // scene-local tick shown at the clip's start
    float speed = 1.0f; // scene seconds per timeline second, at least 0.01
};

// One project frame in ticks: max(6000 / max(fps, 1), 1), integer division.
int64_t projectFrameTicks(int32_t fps);

// max(tick, 0), rounded to the nearest whole frame (ties upward) unless `snap` is off.
int64_t snapTickToFrame(int64_t tick, int64_t frameTicks, bool snap);

// The first enabled sequence entry of the scene decides; without one the scene follows the enabled
// scenes before it back to back. False for an index outside the scene list.
bool sceneClip(const Project& project, int sceneIndex, SceneClip& clip);

// The timeline tick that shows the scene-local tick through the clip; never before the clip's start.
int64_t clipTickForLocalTick(const SceneClip& clip, int64_t localTick);

// The scroll tick that reveals [start, end] with a margin of a tenth of the range, at least 0.5 s.
int64_t revealScrollTick(int64_t startTick, int64_t endTick);

// Ticks of the visible width of the time area.
int64_t visibleSpanTicks(float viewWidth, float pixelsPerSecond);

// The scroll tick after paging forward by whole spans until the playhead is in view.
int64_t followScrollTick(int64_t scrollTick, int64_t globalTick, int64_t spanTicks);

// The scroll tick after moving the view by `pixels` at the zoom; never below 0.
int64_t scrollTickByPixels(int64_t scrollTick, float pixels, float pixelsPerSecond);

} // namespace kavro_engine
