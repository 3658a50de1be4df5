#pragma once

// The arithmetic of the Timeline's lower views, free of the GUI: the components a track plots, the
// fitted view of a curve and both screen mappings, the drawn curve samples, tangent handles and
// their slopes, key drag and scale targets, wheel zooms, grid labels, and the soundtrack strip's
// waveform columns and spectrogram cells.

#include "assets/audio_analysis.hpp"
#include "document/track_records.hpp"
#include "editor/core/timeline_state.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kavro_engine {

// --- Components ---

// 3 for position, rotation and scale ("X", "Y", "Z"), 2 for the hole centre and size ("X", "Y"),
// 4 for the fibre colours ("R", "G", "B", "A"), 1 for every other property.
int32_t curveComponentCount(AnimatedProperty property);
// The label of a component; empty for a single-component property or an index out of range.
const char* curveComponentLabel(AnimatedProperty property, int32_t component);

// --- The keyframe curve view ---

struct CurveBounds {
    double startTick = 0.0;
    double endTick = 0.0;
    double minValue = 0.0;
    double maxValue = 0.0;
};

// The view that shows the keys at `chosen` (every key when `chosen` is empty) of one component, with
// a margin on both axes. A single tick is widened to 3000 ticks either side, never before 0; equal
// values get max(|v| * 0.25, 0.5) either side. No keys give the empty bounds.
CurveBounds fitCurveKeys(std::span<const Keyframe> keys, std::size_t component, std::span<const std::size_t> chosen);

// The keyframe curve editor's mapping of ticks and values onto its surface.
struct CurveMapping {
    int64_t start = 0;   // S
    int64_t end = 1;     // E = max(view end, S + 1)
    double span = 1.0;   // max(E - S, 1) ticks
    float top = 1.0f;    // T = max(min + 0.001, max)
    float bottom = 0.0f; // the view's minimum
    float valueSpan = 1.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

CurveMapping curveMapping(int64_t startTick, int64_t endTick, float minValue, float maxValue, float originX,
                          float originY, float width, float height);
float curveX(const CurveMapping& m, int64_t tick);
float curveY(const CurveMapping& m, float value);
// The tick under x, rounded, with x held inside the surface.
int64_t curveTickAt(const CurveMapping& m, float x);
// The value under y (not held inside the surface).
float curveValueAt(const CurveMapping& m, float y);
// The view ticks as a pair.
struct CurveTickRange {
    int64_t start = 0;
    int64_t end = 0;
};
// A window at least 3000 ticks wide centred on the scene time, never starting before 0.
CurveTickRange frameCurrentView(int64_t startTick, int64_t endTick, float sceneTimeSeconds);

// The scene-content curve editor's mapping: the whole scene from tick 0, the keys' component 0
// with a margin of max(15 %, 0.1).
struct ContentCurveMapping {
    int64_t endTick = 0; // tEnd
    double span = 1.0;   // tSpan
    float top = 0.0f;
    float bottom = 0.0f;
    float valueSpan = 0.001f;
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

ContentCurveMapping contentCurveMapping(std::span<const Keyframe> keys, float sceneDurationSeconds, float originX,
                                        float originY, float width, float height);
float contentCurveX(const ContentCurveMapping& m, int64_t tick);
float contentCurveY(const ContentCurveMapping& m, float value);
// Where a dragged content key lands: the rounded tick under x within [0, tEnd], the value under y.
int64_t contentCurveTickAt(const ContentCurveMapping& m, float x);
float contentCurveValueAt(const ContentCurveMapping& m, float y);

// --- Drawn curve and tangent handles ---

inline constexpr int kCurveSegmentSteps = 24;

// The interpolations the editor offers, in menu order (files may hold others: they are kept).
inline constexpr KeyframeInterpolation kOfferedInterpolations[] = {
    KeyframeInterpolation::Linear, KeyframeInterpolation::Constant, KeyframeInterpolation::Smooth,
    KeyframeInterpolation::Cubic};

// The tick of step u of the segment from a to b.
int64_t curveSampleTick(const Keyframe& a, const Keyframe& b, float u);
// The drawn value at u: cubic Hermite after a "cubic" out side, else a's out easing ("constant" and
// "step" hold a's value).
float curveSampleValue(const Keyframe& a, const Keyframe& b, std::size_t component, float u);

// A handle shows on a side whose own interpolation is "cubic" and that has a neighbour key there.
bool hasTangentHandle(std::span<const Keyframe> keys, std::size_t index, bool outSide);

struct CurvePoint {
    int64_t tick = 0;
    float value = 0.0f;
};
// A quarter of the way to the neighbour, raised by the tangent (per second) over that time.
CurvePoint tangentHandlePoint(const Keyframe& key, int64_t neighbourTick, std::size_t component, bool outSide);

// The slope a handle dragged to (mouseTick, mouseValue) gives, in value units per second. The
// tick is held between the key and its neighbour (n, the next key or the last for the out side,
// the previous key or key 0 for the in side) and never on the key itself.
float curveHandleSlope(std::span<const Keyframe> keys, std::size_t index, bool outSide, int64_t mouseTick,
                       float mouseValue, std::size_t component);
// Stores the slope on the dragged side; "aligned" sets the other side too, "auto" turns "broken".
void applyHandleSlope(Keyframe& key, std::size_t component, bool outSide, float slope);

// --- Key drag and scale ---

// Ticks moved by a drag of dx pixels over a view of `viewTicks` on `width` pixels (single precision).
int64_t curveDragDeltaTicks(float dx, float width, int64_t viewTicks);
// Value moved by a drag from startY to mouseY.
float curveDragDeltaValue(float startY, float mouseY, const CurveMapping& m);

// The centre and extent of the dragged keys as the drag began.
struct CurveScaleFrame {
    int64_t tickLow = 0;
    int64_t tickHigh = 0;
    float valueLow = 0.0f;
    float valueHigh = 0.0f;
    double tickMid = 0.0;
    float valueMid = 0.0f;
};

CurveScaleFrame curveScaleFrame(std::span<const CurveDragKey> keys);
// The time scale of a horizontal drag of dx pixels and the value scale of a vertical one of dy,
// each within [0.1, 10].
float curveTimeScale(const CurveScaleFrame& frame, float dx, const CurveMapping& m);
float curveValueScale(const CurveScaleFrame& frame, float dy, const CurveMapping& m);
// The scaled tick (before snapping) and value of one dragged key.
int64_t scaledCurveTick(const CurveScaleFrame& frame, int64_t startTick, float timeScale);
float scaledCurveValue(const CurveScaleFrame& frame, float startValue, float valueScale);

// --- Wheel zoom ---

// One wheel notch around the fraction `a` of the surface (0 left or top, 1 right or bottom):
// x0.85 for a positive wheel, else x1.18. Time stays within 300..21,600,000 ticks and never before
// 0; values within 0.001..1,000,000 wide.
CurveTickRange zoomCurveTime(const CurveMapping& m, float a, float wheel);
struct CurveValueRange {
    float min = 0.0f;
    float max = 1.0f;
};
CurveValueRange zoomCurveValues(const CurveMapping& m, float a, float wheel);

// --- Grid labels ---

// "%f" cut to 7 characters.
std::string curveValueLabel(double value);
// Seconds of the tick, "%f" cut to 6 characters, then "s".
std::string curveTimeLabel(double tick);

// --- Soundtrack strip ---

// The waveform line of pixel column j: from y0 (the minimum) to y1 (the maximum); none before 0 or
// after the end of the sound.
struct WaveformColumn {
    float y0 = 0.0f;
    float y1 = 0.0f;
};
std::optional<WaveformColumn> waveformColumn(const AudioVisualization& audio, double duration, int64_t column,
                                             double pixelsPerSecond, double scrollSeconds, float centre,
                                             float amplitude);

// The shown level of a band value (value^0.72 within [0, 1]); none below 0.015.
std::optional<float> spectrogramLevel(float bandValue);
// RGBA (12 + 220 F, 28 + 170 F, 70 + 90 (1 - F), 225), truncated.
std::array<uint8_t, 4> spectrogramCellColor(float level);

} // namespace kavro_engine
