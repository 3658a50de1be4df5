#pragma once

// The Timeline window's arithmetic, free of the GUI: where a time lies on screen and back, scene
// ticks through a scene's clip, the mouse's tick, ruler labels, wheel zoom and pan, the dopesheet's
// rows, key drags, clip moves and trims, clip colours and the transport's status line.

#include "document/project_records.hpp"
#include "editor/core/timeline_math.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {

// The horizontal mapping of the time area: x of its left and right edges, the tick at the left
// edge and the zoom.
struct TimelineView {
    float timeLeft = 0.0f;
    float timeRight = 0.0f;
    int64_t scrollTick = 0;
    float pixelsPerSecond = 96.0f;
};

double scrollSeconds(const TimelineView& view);
float xForSeconds(const TimelineView& view, double seconds);
float xForTick(const TimelineView& view, int64_t tick);
// The project seconds under x, unclamped; a zoom below 1 counts as 1.
double secondsForX(const TimelineView& view, float x);

// Project seconds the timeline spans: max(max(sequence end, 1 tick), max(scene duration, 0.1 s)).
double timelineSeconds(int64_t sequenceEndTick, float sceneDurationSeconds);
// The tick under the mouse, clamped to [0, timelineSeconds].
int64_t mouseTick(const TimelineView& view, float mouseX, double timelineSeconds);

// Through the clip: scene tick k shows at start + trunc((k - in) / speed + 0.5) (never before the
// start), and project tick g shows scene tick max(0, trunc((g - start) * speed + 0.5) + in).
int64_t projectTickForSceneTick(const SceneClip& clip, int64_t sceneTick);
int64_t sceneTickForProjectTick(const SceneClip& clip, int64_t projectTick);
// Project seconds of scene seconds through the clip, without rounding (spans and bars).
double projectSecondsForSceneSeconds(const SceneClip& clip, double sceneSeconds);
// The selected scene's clip; a scene outside the list gets the identity clip.
SceneClip selectedSceneClip(const Project& project, int sceneIndex);

// Seconds between ruler labels: 1 while a second is at least `labelRoom` wide, else the first of
// 2, 5, 10, 20, 40, ... whose width reaches it.
int rulerLabelStep(float pixelsPerSecond, float labelRoom);

// One wheel notch: x1.15 up, x0.87 down, held within 24..360 pixels per second.
float zoomedPixelsPerSecond(float pixelsPerSecond, float wheel);
// The scroll tick that keeps the time under `mouseOffset` (pixels right of the time area's left
// edge) in place when the zoom goes from `oldZoom` to `newZoom`; never below 0.
int64_t zoomScrollTick(int64_t scrollTick, float mouseOffset, float oldZoom, float newZoom);
// The scroll tick after the mouse moved `dx` pixels while panning; never below 0.
int64_t panScrollTick(int64_t scrollTick, float dx, float pixelsPerSecond);

// One row of the dopesheet (rebuilt each frame).
struct DopesheetRow {
    int32_t objectIndex = -1;
    bool objectHeader = false;
    AnimatedProperty property = AnimatedProperty::Position;
    TimelineTrack* track = nullptr;
    bool contentHeader = false;
    SceneContentTarget contentTarget = SceneContentTarget::Hand;
    SceneContentProperty contentProperty = SceneContentProperty::Position;
    SceneContentTrack* contentTrack = nullptr;
    int32_t visualLayerIndex = -1;
    bool visualLayerHeader = false;
};

bool isPropertyRow(const DopesheetRow& row);

// The first content track of the scene with that target and property, or null.
SceneContentTrack* findContentTrack(Scene& scene, SceneContentTarget target, SceneContentProperty property);
// The first object track of that property, or null.
TimelineTrack* findObjectTrack(Scene& scene, const std::string& objectId, AnimatedProperty property);

// Layers (header, then their tracked properties, or all of them for the selected layer), the hand
// and camera groups, then the objects (header and properties 0-7). Pointers lead into `scene`.
std::vector<DopesheetRow> buildDopesheetRows(Scene& scene, int selectedVisualLayer);

// Ticks moved by a drag of `dx` pixels: trunc(dx / max(zoom, 1) * 6000) in single precision.
int64_t dragDeltaTicks(float dx, float pixelsPerSecond);
// The scene tick of a dragged key that started at project tick `startProjectTick`.
int64_t keyDragSceneTick(const SceneClip& clip, int64_t startProjectTick, int64_t deltaTicks, int64_t frameTicks,
                         bool snap);

enum class ClipDragKind { Move, TrimLeft, TrimRight };

// A sequence clip as the drag began.
struct ClipDragOrigin {
    int64_t startTick = 0;
    int64_t durationTicks = 0;
};

// Moves or trims the entry by `deltaTicks`. A move keeps the duration mode; a trim makes it custom
// and never leaves the clip shorter than one frame; a trim from the left keeps the right end.
void applyClipDrag(SequenceEntry& entry, const ClipDragOrigin& origin, ClipDragKind kind, int64_t deltaTicks,
                   int64_t frameTicks, bool snap);

// A clip's colour from the scene's `timelineColor`: none when it is empty (the theme's colour is
// used), the colour with alpha 1 for "#" and six hexadecimal digits, else transparent black.
std::optional<Color4> clipColor(const std::string& timelineColor);

// The transport's frame number: lround(max(fps, 1) * seconds), never below 0.
int32_t transportFrame(int64_t globalTick, int32_t fps);
std::string transportStatusText(int64_t globalTick, float sceneTime, int32_t fps);

// The dopesheet's toolbar: the fixed run (Fit All to Follow) starts line 0; then a slot for the
// Interpolation combo and the clip speed control, right-aligned. The slot is laid out whether keys
// are selected or not, so selecting one changes no line. Widths and x are in pixels from the
// toolbar's left edge.
struct DopesheetToolbarWidths {
    float available = 0.0f;     // from the left edge to the content region's right edge
    float spacing = 0.0f;       // between items
    float fixedRun = 0.0f;      // Fit All to Follow, spacing between them included
    float interpolation = 0.0f; // the combo with its label
    float speed = 0.0f;         // "Speed", spacing and the slider; 0 when the scene has no clip
};

struct DopesheetToolbarLayout {
    int interpolationLine = 0;
    float interpolationX = 0.0f;
    int speedLine = 0;
    float speedX = 0.0f;
    int lines = 1;
};

// The slot follows the fixed run when it fits there before the speed control, else it begins
// line 1; the speed control stays on the last line that has room for it.
DopesheetToolbarLayout layOutDopesheetToolbar(const DopesheetToolbarWidths& widths);

} // namespace kavro_engine
