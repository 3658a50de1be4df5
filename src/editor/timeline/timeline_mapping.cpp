// The Timeline window's arithmetic: screen mapping, clip mapping, zoom, rows, drags and texts.

#include "editor/timeline/timeline_mapping.hpp"

#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"
#include "editor/core/panels_constants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavro_engine {

namespace {

// Converts between project ticks, scene ticks, seconds and screen pixels for the Timeline, and
// holds the pure layout and drag rules built on those conversions. The screen functions read a
// TimelineView and share scrollSeconds as the time at the left edge, while the clip functions take
// a scene tick through a SceneClip's start, in point and speed. A key drag goes from pixels to
// ticks with dragDeltaTicks, then through keyDragSceneTick, which snaps in project time before
// mapping into the scene. No state is kept between calls: only applyClipDrag writes to an
// argument, and the dopesheet rows carry pointers into the scene they were built from.
constexpr const char* kTransportStatusFormat = "Project %8.2f s  |  Scene %8.2f s  |  Frame %6d";
constexpr float kTimelineZoomIn = 1.15f;
constexpr float kTimelineZoomOut = 0.87f;

constexpr SceneContentProperty kHandRowProperties[] = {
    SceneContentProperty::Position,       SceneContentProperty::Rotation,       SceneContentProperty::Scale,
    SceneContentProperty::Opacity,        SceneContentProperty::FollowDelay,    SceneContentProperty::Smoothing,
    SceneContentProperty::FollowStrength, SceneContentProperty::RotationFollow, SceneContentProperty::Jitter,
};

constexpr SceneContentProperty kCameraRowProperties[] = {
    SceneContentProperty::Position,
    SceneContentProperty::Rotation,
    SceneContentProperty::Zoom,
    SceneContentProperty::LookAhead,
    SceneContentProperty::DeadZone,
    SceneContentProperty::PositionSmoothing,
    SceneContentProperty::RotationSmoothing,
    SceneContentProperty::ZoomSmoothing,
    SceneContentProperty::ShakeAmount,
    SceneContentProperty::ShakeFrequency,
    SceneContentProperty::FollowStrength,
    SceneContentProperty::ShakeDrawingIntensity,
};

constexpr int32_t kFirstObjectRowProperty = 0;
constexpr int32_t kLastObjectRowProperty = 7; // effect_amount has no row
// Properties 9 to 32 are cast straight from these integers, so renumbering AnimatedProperty would
// silently give rows to the wrong properties.
constexpr int32_t kFirstLayerProperty = 9;
constexpr int32_t kLastLayerProperty = 32;

// Returns -1 for a character that is no hexadecimal digit, which clipColor takes as a malformed
// colour.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Adds one header and then a row for each listed property, tracked or not. An untracked property
// keeps a null contentTrack, and objectIndex and visualLayerIndex stay at -1 in all these rows.
void appendContentRows(std::vector<DopesheetRow>& rows, Scene& scene, SceneContentTarget target,
                       const SceneContentProperty* properties, std::size_t count)
{
    DopesheetRow header;
    header.contentHeader = true;
    header.contentTarget = target;
    rows.push_back(header);
    for (std::size_t i = 0; i < count; ++i) {
        DopesheetRow row;
        row.contentTarget = target;
        row.contentProperty = properties[i];
        row.contentTrack = findContentTrack(scene, target, properties[i]);
        rows.push_back(row);
    }
}

} // namespace

double scrollSeconds(const TimelineView& view)
{
    return ticksToSeconds(view.scrollTick);
}

float xForSeconds(const TimelineView& view, double seconds)
{
    // The subtraction is done in double and only the pixel offset is narrowed to float, so a late
    // project time doesn't lose precision before the scroll is taken off.
    return view.timeLeft +
           static_cast<float>((seconds - scrollSeconds(view)) * static_cast<double>(view.pixelsPerSecond));
}

float xForTick(const TimelineView& view, int64_t tick)
{
    return xForSeconds(view, ticksToSeconds(tick));
}

double secondsForX(const TimelineView& view, float x)
{
    // The floor of 1 keeps the division finite at zero zoom. It also means that this undoes
    // xForSeconds only for a zoom of 1 or more.
    return static_cast<double>((x - view.timeLeft) / std::max(view.pixelsPerSecond, 1.0f)) + scrollSeconds(view);
}

double timelineSeconds(int64_t sequenceEndTick, float sceneDurationSeconds)
{
    return std::max(ticksToSeconds(std::max<int64_t>(sequenceEndTick, 1)),
                    std::max(static_cast<double>(sceneDurationSeconds), kMinimumTimelineSceneSeconds));
}

int64_t mouseTick(const TimelineView& view, float mouseX, double timelineSeconds)
{
    // Clamping before the conversion keeps a mouse left of the time area, or beyond its end, on a
    // tick inside the timeline.
    return secondsToTicks(std::clamp(secondsForX(view, mouseX), 0.0, timelineSeconds));
}

int64_t projectTickForSceneTick(const SceneClip& clip, int64_t sceneTick)
{
    return clipTickForLocalTick(clip, sceneTick);
}

int64_t sceneTickForProjectTick(const SceneClip& clip, int64_t projectTick)
{
    // With start 6000, in 1200 and speed 2, project tick 9000 gives 3000 * 2 + 0.5, cut to 6000,
    // and then scene tick 7200.
    const double scaled = static_cast<double>(projectTick - clip.startTick) * static_cast<double>(clip.speed) + 0.5;
    // Casting a double outside the int64_t range is undefined, so the value is held just inside it
    // first. The in point is then added with saturation for the same extremes.
    const int64_t offset = static_cast<int64_t>(std::clamp(scaled, -9.0e18, 9.0e18));
    return std::max<int64_t>(addTicksSaturating(offset, clip.inTick), 0);
}

double projectSecondsForSceneSeconds(const SceneClip& clip, double sceneSeconds)
{
    // The speed divides here, so it must not be zero. With start 1 s, in 0.5 s and speed 2, scene
    // second 2.5 lies at project second 2.
    return ticksToSeconds(clip.startTick) +
           (sceneSeconds - ticksToSeconds(clip.inTick)) / static_cast<double>(clip.speed);
}

SceneClip selectedSceneClip(const Project& project, int sceneIndex)
{
    SceneClip clip;
    // Assigning a fresh clip on failure makes the result independent of whatever sceneClip left in
    // its output argument.
    if (!sceneClip(project, sceneIndex, clip)) clip = SceneClip{};
    return clip;
}

int rulerLabelStep(float pixelsPerSecond, float labelRoom)
{
    if (pixelsPerSecond >= labelRoom) return 1;
    // Written as a negation so that NaN leaves here too, along with zero and negative zooms.
    if (!(pixelsPerSecond > 0.0f)) return 1; // nothing would ever be wide enough
    int step = 2;
    // With 8 pixels per second and room for 60, the steps 2 (16 px) and 5 (40 px) are too narrow,
    // and 10 (80 px) is returned. The bound on step ends the doubling at 671088640 at the latest,
    // before an int could overflow.
    while (static_cast<float>(step) * pixelsPerSecond < labelRoom && step < (1 << 29)) {
        step = step == 2 ? 5 : step * 2;
    }
    return step;
}

float zoomedPixelsPerSecond(float pixelsPerSecond, float wheel)
{
    // Only the sign of the wheel counts, not its size. Zero falls on the zoom-out side, so call
    // this only when the wheel has moved.
    const float factor = wheel > 0.0f ? kTimelineZoomIn : kTimelineZoomOut;
    return std::clamp(pixelsPerSecond * factor, kTimelineMinimumZoom, kTimelineMaximumZoom);
}

int64_t zoomScrollTick(int64_t scrollTick, float mouseOffset, float oldZoom, float newZoom)
{
    // The time under the mouse at the old zoom, less the time the same offset covers at the new
    // one. At offset 192 and scroll 0, going from 96 to 192 pixels per second gives 2 s - 1 s, so
    // the view scrolls to 1 s.
    const double seconds = static_cast<double>(mouseOffset / std::max(oldZoom, 1.0f)) + ticksToSeconds(scrollTick) -
                           static_cast<double>(mouseOffset / std::max(newZoom, 1.0f));
    // When zooming out near the start the result can be negative. Stopping at 0 then takes
    // precedence over holding the time under the mouse.
    return secondsToTicks(std::max(seconds, 0.0));
}

int64_t panScrollTick(int64_t scrollTick, float dx, float pixelsPerSecond)
{
    // The sign makes the content follow the mouse: 96 pixels to the right at zoom 96 scrolls one
    // second earlier.
    const double seconds = ticksToSeconds(scrollTick) - static_cast<double>(dx / std::max(pixelsPerSecond, 1.0f));
    return secondsToTicks(std::max(seconds, 0.0));
}

bool isPropertyRow(const DopesheetRow& row)
{
    return !row.objectHeader && !row.contentHeader && !row.visualLayerHeader;
}

SceneContentTrack* findContentTrack(Scene& scene, SceneContentTarget target, SceneContentProperty property)
{
    for (SceneContentTrack& track : scene.content.tracks) {
        if (track.target == target && track.property == property) return &track;
    }
    return nullptr;
}

TimelineTrack* findObjectTrack(Scene& scene, const std::string& objectId, AnimatedProperty property)
{
    for (TimelineTrack& track : scene.tracks) {
        if (track.objectId == objectId && track.property == property) return &track;
    }
    return nullptr;
}

// The row order is the display order. With no layers and one object there are 32 rows: 10 for the
// hand, 13 for the camera and 9 for the object, headers included. Rebuild the rows after adding or
// removing tracks, since the stored track pointers may no longer be valid.
std::vector<DopesheetRow> buildDopesheetRows(Scene& scene, int selectedVisualLayer)
{
    std::vector<DopesheetRow> rows;
    for (std::size_t i = 0; i < scene.visualLayers.size(); ++i) {
        const int32_t layerIndex = static_cast<int32_t>(i);
        DopesheetRow header;
        header.visualLayerIndex = layerIndex;
        header.visualLayerHeader = true;
        rows.push_back(header);
        const bool selected = layerIndex == selectedVisualLayer;
        for (int32_t p = kFirstLayerProperty; p <= kLastLayerProperty; ++p) {
            const AnimatedProperty property = static_cast<AnimatedProperty>(p);
            TimelineTrack* track = scene.findVisualLayerTrack(scene.visualLayers[i], property);
            // An unselected layer lists only what it animates. The selected one also gets rows
            // with a null track, 24 property rows in all.
            if (!track && !selected) continue;
            DopesheetRow row;
            row.visualLayerIndex = layerIndex;
            row.property = property;
            row.track = track;
            rows.push_back(row);
        }
    }
    appendContentRows(rows, scene, SceneContentTarget::Hand, kHandRowProperties, std::size(kHandRowProperties));
    appendContentRows(rows, scene, SceneContentTarget::Camera, kCameraRowProperties, std::size(kCameraRowProperties));
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const int32_t objectIndex = static_cast<int32_t>(i);
        DopesheetRow header;
        header.objectIndex = objectIndex;
        header.objectHeader = true;
        rows.push_back(header);
        for (int32_t p = kFirstObjectRowProperty; p <= kLastObjectRowProperty; ++p) {
            DopesheetRow row;
            row.objectIndex = objectIndex;
            row.property = static_cast<AnimatedProperty>(p);
            row.track = findObjectTrack(scene, scene.objects[i].id, row.property);
            rows.push_back(row);
        }
    }
    return rows;
}

int64_t dragDeltaTicks(float dx, float pixelsPerSecond)
{
    // At zoom 96, 48 pixels make 3000 ticks. The cast below cuts toward zero, so movements of less
    // than a tick count as none.
    const float ticks = dx / std::max(pixelsPerSecond, 1.0f) * static_cast<float>(kTicksPerSecond);
    return static_cast<int64_t>(std::clamp(ticks, -9.0e18f, 9.0e18f));
}

int64_t keyDragSceneTick(const SceneClip& clip, int64_t startProjectTick, int64_t deltaTicks, int64_t frameTicks,
                         bool snap)
{
    // deltaTicks is the whole movement since the drag began, not the step since the last frame.
    // Snapping comes before the clip mapping, so the key lands on a project frame even when the
    // clip's speed is not 1.
    const int64_t target = snapTickToFrame(addTicksSaturating(startProjectTick, deltaTicks), frameTicks, snap);
    return sceneTickForProjectTick(clip, target);
}

// Positions are worked out from the origin, not from the entry's current values, so calling this
// on each frame of a drag with the total delta doesn't add up movement or rounding.
void applyClipDrag(SequenceEntry& entry, const ClipDragOrigin& origin, ClipDragKind kind, int64_t deltaTicks,
                   int64_t frameTicks, bool snap)
{
    const int64_t minimumLength = std::max<int64_t>(frameTicks, 1);
    const int64_t movedStart = std::max<int64_t>(addTicksSaturating(origin.startTick, deltaTicks), 0);
    switch (kind) {
    case ClipDragKind::Move: entry.startTick = snapTickToFrame(movedStart, frameTicks, snap); return;
    case ClipDragKind::TrimLeft: {
        const int64_t end = origin.startTick + origin.durationTicks;
        entry.durationMode = SequenceDurationMode::Custom;
        // The length limit is applied after snapping, so the snap can't undo it. For a clip at
        // 6000 lasting 12000 and a frame of 100, a delta of 15000 stops the start at 17900 and
        // leaves 100 ticks.
        entry.startTick = std::min(end - minimumLength, snapTickToFrame(movedStart, frameTicks, snap));
        entry.durationTick = end - entry.startTick;
        return;
    }
    case ClipDragKind::TrimRight: {
        const int64_t movedEnd = addTicksSaturating(origin.startTick + origin.durationTicks, deltaTicks);
        const int64_t end = snapTickToFrame(std::max(origin.startTick + minimumLength, movedEnd), frameTicks, snap);
        entry.durationMode = SequenceDurationMode::Custom;
        // The length is measured from the entry's own start, which a right trim leaves alone, so
        // it must still equal the origin's. The limit is repeated because the snap may have moved
        // the end.
        entry.durationTick = std::max(minimumLength, end - entry.startTick);
        return;
    }
    }
}

std::optional<Color4> clipColor(const std::string& timelineColor)
{
    if (timelineColor.empty()) return std::nullopt;
    const Color4 transparent{0.0f, 0.0f, 0.0f, 0.0f};
    // Malformed text gives a transparent colour instead of no value, so a caller can tell it from
    // an empty setting.
    if (timelineColor.size() != 7 || timelineColor[0] != '#') return transparent;
    float channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hexDigitValue(timelineColor[1 + 2 * i]);
        const int low = hexDigitValue(timelineColor[2 + 2 * i]);
        if (high < 0 || low < 0) return transparent;
        // Two digits make one byte: in "#FF8000" the middle pair is 8 * 16 + 0 = 128, or about
        // 0.502.
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color4{channels[0], channels[1], channels[2], 1.0f};
}

int32_t transportFrame(int64_t globalTick, int32_t fps)
{
    const double frames = static_cast<double>(std::max(fps, 1)) * ticksToSeconds(globalTick);
    if (!(frames > 0.0)) return 0;
    // The cap comes before rounding so that the result fits int32_t. At 30 fps, tick 9000 is 1.5 s
    // and gives frame 45.
    return static_cast<int32_t>(std::lround(std::min(frames, 2147483647.0)));
}

std::string transportStatusText(int64_t globalTick, float sceneTime, int32_t fps)
{
    char text[128];
    // The minimum field widths in the format keep the text from changing length as the numbers
    // grow, and snprintf cuts anything beyond the buffer.
    std::snprintf(text, sizeof text, kTransportStatusFormat, ticksToSeconds(globalTick), static_cast<double>(sceneTime),
                  transportFrame(globalTick, fps));
    return text;
}

DopesheetToolbarLayout layOutDopesheetToolbar(const DopesheetToolbarWidths& widths)
{
    DopesheetToolbarLayout layout;
    const float speedX = std::max(widths.available - widths.speed, 0.0f);
    // The right end up to which line items may reach: the speed control's left, less the spacing.
    const float roomBeforeSpeed = widths.speed > 0.0f ? speedX - widths.spacing : widths.available;
    const float afterFixed = widths.fixedRun + widths.spacing;
    layout.speedX = speedX;
    // Take spacing 8, fixed run 300, combo 150 and speed 120. At 600 available the combo ends at
    // 458, within the 472 before the speed control, so all fits on one line.
    if (afterFixed + widths.interpolation <= roomBeforeSpeed) {
        layout.interpolationX = afterFixed;
        return layout;
    }
    layout.interpolationLine = 1;
    layout.interpolationX = 0.0f;
    layout.lines = 2;
    if (widths.speed <= 0.0f || afterFixed <= roomBeforeSpeed) return layout;
    // The speed control goes after the slot, or below it where the slot leaves no room.
    layout.speedLine = widths.interpolation + widths.spacing <= speedX ? 1 : 2;
    layout.lines = layout.speedLine + 1;
    return layout;
}

} // namespace kavro_engine
