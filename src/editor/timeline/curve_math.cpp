// The Timeline's lower views' arithmetic: see curve_math.hpp.

#include "editor/timeline/curve_math.hpp"

#include "animation/keyframe_sampling.hpp"
#include "document/document_constants.hpp"
#include "editor/core/panels_constants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kavro_engine {

namespace {

constexpr int64_t kCurveSingleKeyTickMargin = 3000; // each side of a lone key
// This floor keeps value spans above zero wherever they end up as a divisor in the mappings, and
// it also decides when fitCurveKeys treats the values as flat.
constexpr double kCurveMinimumValueSpan = 0.001;
constexpr double kCurveMaximumValueSpan = 1000000.0;
constexpr double kCurveValueMarginFraction = 0.15;
constexpr int64_t kCurveCurrentMinimumTicks = 3000;
constexpr double kCurveMinimumViewTicks = 300.0;
constexpr double kCurveMaximumViewTicks = 21600000.0;
constexpr double kCurveZoomIn = 0.85; // view span per wheel notch up
constexpr double kCurveZoomOut = 1.18;
// Bounds the divisor in curveHandleSlope, so a handle dragged almost onto its key's tick still
// gives a finite slope.
constexpr double kCurveMinimumHandleSeconds = 0.0001;
constexpr double kCurveScaleMinimumPixels = 40.0;
constexpr double kCurveMinimumScale = 0.1;
constexpr double kCurveMaximumScale = 10.0;
constexpr double kContentCurveMinimumSceneSeconds = 0.1;
constexpr float kContentCurveMinimumMargin = 0.1f;
constexpr float kSpectrogramGamma = 0.72f;
constexpr float kSpectrogramThreshold = 0.015f;

constexpr const char* kXyzLabels[] = {"X", "Y", "Z"};
constexpr const char* kRgbaLabels[] = {"R", "G", "B", "A"};

// Both public component functions read this table, so the count and the labels cannot disagree.
// The hole properties borrow the first two XYZ labels, and an empty span marks a single-component
// property. The spans point at the constant arrays above, so they stay valid after the return.
std::span<const char* const> componentLabels(AnimatedProperty property)
{
    switch (property) {
    case AnimatedProperty::Position:
    case AnimatedProperty::Rotation:
    case AnimatedProperty::Scale: return kXyzLabels;
    case AnimatedProperty::VisualHoleCenter:
    case AnimatedProperty::VisualHoleSize: return std::span<const char* const>(kXyzLabels, 2);
    case AnimatedProperty::VisualFiberColorA:
    case AnimatedProperty::VisualFiberColorB: return kRgbaLabels;
    default: return {};
    }
}

double ticksAsSeconds(int64_t ticks)
{
    return static_cast<double>(ticks) / kTicksPerSecond;
}

// Truncation of a double to a tick, saturated so that absurd views never overflow.
int64_t truncTick(double value)
{
    // Casting a double outside the int64_t range is undefined, and this limit lies a little below
    // the largest int64_t, about 9.22e18.
    constexpr double limit = 9.0e18;
    return static_cast<int64_t>(std::clamp(value, -limit, limit));
}

// The format must take exactly one double. Characters past the length are dropped, not rounded:
// 2.9999996 printed with "%f" is already "3.000000", but 3.141593 cut to 7 becomes "3.14159".
std::string cut(const char* format, double value, std::size_t length)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string result(text);
    if (result.size() > length) result.resize(length);
    return result;
}

} // namespace

int32_t curveComponentCount(AnimatedProperty property)
{
    const auto labels = componentLabels(property);
    return labels.empty() ? 1 : static_cast<int32_t>(labels.size());
}

const char* curveComponentLabel(AnimatedProperty property, int32_t component)
{
    const auto labels = componentLabels(property);
    if (component < 0 || static_cast<std::size_t>(component) >= labels.size()) return "";
    return labels[static_cast<std::size_t>(component)];
}

CurveBounds fitCurveKeys(std::span<const Keyframe> keys, std::size_t component, std::span<const std::size_t> chosen)
{
    // The component check guards the unchecked indexing of key.value in the lambda below.
    if (keys.empty() || component >= kKeyframeComponentCount) return {};
    // The extremes start inverted so that the first key taken replaces them. They hold no usable
    // range until `any` is set.
    int64_t least = std::numeric_limits<int64_t>::max();
    int64_t greatest = 0;
    float minValue = std::numeric_limits<float>::max();
    float maxValue = std::numeric_limits<float>::lowest();
    bool any = false;
    const auto take = [&](const Keyframe& key) {
        least = std::min(least, key.timeTick);
        greatest = std::max(greatest, key.timeTick);
        minValue = std::min(minValue, key.value[component]);
        maxValue = std::max(maxValue, key.value[component]);
        any = true;
    };
    for (const std::size_t index : chosen) {
        // Indices past the end are skipped, so a selection that outlived its keys does no harm. If
        // none is left, the fit falls back to all keys.
        if (index < keys.size()) take(keys[index]);
    }
    if (!any) {
        for (const Keyframe& key : keys)
            take(key);
    }
    if (least == greatest) {
        // A lone key at 5000 becomes 2000..8000, and the 10 % margin below then gives 1400..8600.
        // One at 1000 becomes 0..4000 and ends as 0..4400, because the start stops at 0.
        least = least <= kCurveSingleKeyTickMargin ? 0 : least - kCurveSingleKeyTickMargin;
        greatest += kCurveSingleKeyTickMargin;
    }
    const int64_t margin = std::max<int64_t>((greatest - least) / 10, 1);
    CurveBounds bounds;
    bounds.startTick = static_cast<double>(least > margin ? least - margin : 0);
    bounds.endTick = static_cast<double>(greatest + margin);
    const double low = static_cast<double>(minValue);
    const double high = static_cast<double>(maxValue);
    // Nearly equal values would give a margin close to zero, hence the separate rule. Values 1 and
    // 3 get 0.3 each side, so 0.7..3.3, while a flat 4 gets 1 each side, so 3..5.
    const double valueMargin = std::fabs(high - low) < kCurveMinimumValueSpan
                                   ? std::max(std::fabs(high) * 0.25, 0.5)
                                   : (high - low) * kCurveValueMarginFraction;
    bounds.minValue = low - valueMargin;
    bounds.maxValue = high + valueMargin;
    return bounds;
}

// Builds the mapping that the functions taking a CurveMapping share. Reversed or empty ranges are
// widened here, which is why curveX and curveY can divide by the spans without a check of their
// own.
CurveMapping curveMapping(int64_t startTick, int64_t endTick, float minValue, float maxValue, float originX,
                          float originY, float width, float height)
{
    CurveMapping m;
    m.start = startTick;
    m.end = std::max(endTick, startTick + 1);
    m.span = static_cast<double>(std::max<int64_t>(m.end - m.start, 1));
    m.top = std::max(minValue + static_cast<float>(kCurveMinimumValueSpan), maxValue);
    m.bottom = minValue;
    // The floor is needed even after the one on top: near 100000 a float cannot represent a step
    // of 0.001, so top can still equal minValue and the difference would be zero.
    m.valueSpan = std::max(m.top - minValue, static_cast<float>(kCurveMinimumValueSpan));
    m.originX = originX;
    m.originY = originY;
    m.width = width;
    m.height = height;
    return m;
}

float curveX(const CurveMapping& m, int64_t tick)
{
    // The start is subtracted as an integer and the division done in double, so large ticks keep
    // their precision until the final pixel position. Ticks outside the view map outside the
    // surface.
    return static_cast<float>(static_cast<double>(tick - m.start) / m.span * static_cast<double>(m.width)) + m.originX;
}

float curveY(const CurveMapping& m, float value)
{
    // Screen y grows downward, so the top value lands on originY and smaller values lie below it.
    return (m.top - value) / m.valueSpan * m.height + m.originY;
}

int64_t curveTickAt(const CurveMapping& m, float x)
{
    const double a = std::clamp(static_cast<double>((x - m.originX) / std::max(m.width, 1.0f)), 0.0, 1.0);
    // Adding 0.5 before truncation rounds the offset, which is never negative here. With a view of
    // 1000..2000, a fraction of 0.5008 gives 500.8, then 501, so tick 1501.
    return m.start + truncTick(a * static_cast<double>(m.end - m.start) + 0.5);
}

float curveValueAt(const CurveMapping& m, float y)
{
    return m.top - (y - m.originY) / std::max(m.height, 1.0f) * m.valueSpan;
}

CurveTickRange frameCurrentView(int64_t startTick, int64_t endTick, float sceneTimeSeconds)
{
    const int64_t width = std::max(endTick - startTick, kCurveCurrentMinimumTicks);
    const int64_t centre = truncTick(static_cast<double>(sceneTimeSeconds) * kTicksPerSecond + 0.5);
    // When the centre is too close to 0 the window starts at 0 and keeps its width, so the scene
    // time is no longer in the middle. A width of 3000 gives 3500..6500 around 5000, but 0..3000
    // around 1000.
    const int64_t start = centre > width / 2 ? centre - width / 2 : 0;
    return {start, start + width};
}

ContentCurveMapping contentCurveMapping(std::span<const Keyframe> keys, float sceneDurationSeconds, float originX,
                                        float originY, float width, float height)
{
    ContentCurveMapping m;
    int64_t greatest = 0;
    float hi = std::numeric_limits<float>::lowest();
    float lo = std::numeric_limits<float>::max();
    for (const Keyframe& key : keys) {
        greatest = std::max(greatest, key.timeTick);
        hi = std::max(hi, key.value[0]);
        lo = std::min(lo, key.value[0]);
    }
    // Without keys the inverted extremes would survive the loop. Resetting both to 0 leaves a view
    // of -0.1..0.1 once the margin is added.
    if (keys.empty()) hi = lo = 0.0f;
    const double duration = std::max(static_cast<double>(sceneDurationSeconds), kContentCurveMinimumSceneSeconds);
    // Keys beyond the scene's duration extend the range, so they stay on the surface and can still
    // be reached by contentCurveTickAt.
    m.endTick = std::max(truncTick(duration * kTicksPerSecond + 0.5), greatest);
    m.span = m.endTick < 2 ? 1.0 : static_cast<double>(m.endTick);
    const float margin =
        std::max((hi - lo) * static_cast<float>(kCurveValueMarginFraction), kContentCurveMinimumMargin);
    m.top = hi + margin;
    m.bottom = lo - margin;
    m.valueSpan = std::max(m.top - m.bottom, static_cast<float>(kCurveMinimumValueSpan));
    m.originX = originX;
    m.originY = originY;
    m.width = width;
    m.height = height;
    return m;
}

float contentCurveX(const ContentCurveMapping& m, int64_t tick)
{
    return static_cast<float>(static_cast<double>(tick) / m.span * static_cast<double>(m.width)) + m.originX;
}

float contentCurveY(const ContentCurveMapping& m, float value)
{
    return (m.top - value) / m.valueSpan * m.height + m.originY;
}

int64_t contentCurveTickAt(const ContentCurveMapping& m, float x)
{
    const double a = static_cast<double>((x - m.originX) / std::max(m.width, 1.0f));
    // The tick is clamped here rather than the fraction. contentCurveMapping never lets endTick
    // fall below 0, so the bounds are in order.
    return std::clamp<int64_t>(truncTick(a * m.span + 0.5), 0, m.endTick);
}

float contentCurveValueAt(const ContentCurveMapping& m, float y)
{
    return m.top - (y - m.originY) / std::max(m.height, 1.0f) * m.valueSpan;
}

int64_t curveSampleTick(const Keyframe& a, const Keyframe& b, float u)
{
    // The result is truncated, not rounded: from tick 100 to 110, u = 0.25 gives 102.
    return a.timeTick + truncTick(static_cast<double>(b.timeTick - a.timeTick) * static_cast<double>(u));
}

float curveSampleValue(const Keyframe& a, const Keyframe& b, std::size_t component, float u)
{
    const float av = a.value[component];
    const float bv = b.value[component];
    // Only a's out side chooses the formula; b's inInterpolation is not read, though b's in
    // tangent shapes the cubic.
    if (a.outInterpolation == KeyframeInterpolation::Cubic) {
        // Tangents are stored per second while u runs from 0 to 1, so each is multiplied by the
        // segment's length in seconds. At u = 0 the weights leave exactly a's value, at u = 1
        // exactly b's.
        const float dt = static_cast<float>(ticksAsSeconds(b.timeTick - a.timeTick));
        const float u2 = u * u;
        const float u3 = u2 * u;
        return (2.0f * u3 - 3.0f * u2 + 1.0f) * av + (u3 - 2.0f * u2 + u) * a.outTangent[component] * dt +
               (3.0f * u2 - 2.0f * u3) * bv + (u3 - u2) * b.inTangent[component] * dt;
    }
    return av + (bv - av) * applyEasing(u, a.outInterpolation);
}

bool hasTangentHandle(std::span<const Keyframe> keys, std::size_t index, bool outSide)
{
    if (index >= keys.size()) return false;
    const Keyframe& key = keys[index];
    if (outSide) return index + 1 < keys.size() && key.outInterpolation == KeyframeInterpolation::Cubic;
    return index > 0 && key.inInterpolation == KeyframeInterpolation::Cubic;
}

CurvePoint tangentHandlePoint(const Keyframe& key, int64_t neighbourTick, std::size_t component, bool outSide)
{
    // The distance is taken without sign, so the same code serves a neighbour on either side;
    // outSide alone decides the direction.
    const int64_t gap = neighbourTick >= key.timeTick ? neighbourTick - key.timeTick : key.timeTick - neighbourTick;
    const float reach = static_cast<float>(ticksAsSeconds(gap) * 0.25);
    if (outSide) return {key.timeTick + gap / 4, key.value[component] + reach * key.outTangent[component]};
    // The in handle lies earlier in time, so a positive slope puts it below the key. With value 2,
    // slope 4 and a neighbour one second away, the out handle sits at 3 and the in handle at 1.
    return {key.timeTick - gap / 4, key.value[component] - reach * key.inTangent[component]};
}

float curveHandleSlope(std::span<const Keyframe> keys, std::size_t index, bool outSide, int64_t mouseTick,
                       float mouseValue, std::size_t component)
{
    if (index >= keys.size()) return 0.0f;
    const Keyframe& key = keys[index];
    // At either end of the track the key becomes its own neighbour. The tick then collapses onto
    // the key and is moved one tick off it below.
    const std::size_t neighbour = outSide ? std::min(index + 1, keys.size() - 1) : (index > 0 ? index - 1 : 0);
    const int64_t n = keys[neighbour].timeTick;
    int64_t t = 0;
    if (outSide)
        t = mouseTick > n ? n : std::max(mouseTick, key.timeTick + 1);
    else
        t = mouseTick > key.timeTick - 1 ? key.timeTick - 1 : std::max(mouseTick, n);
    if (t == key.timeTick) t += outSide ? 1 : -1;
    const double dt = ticksAsSeconds(t - key.timeTick);
    // The division uses the absolute time so that the minimum can apply, and the sign is put back
    // on return. Half a second before the key and 1 below it gives -2 here, returned as 2: a
    // rising curve.
    const double slope =
        static_cast<double>(mouseValue - key.value[component]) / std::max(std::fabs(dt), kCurveMinimumHandleSeconds);
    return static_cast<float>(dt < 0.0 ? -slope : slope);
}

void applyHandleSlope(Keyframe& key, std::size_t component, bool outSide, float slope)
{
    (outSide ? key.outTangent : key.inTangent)[component] = slope;
    // Modes other than these two leave the opposite tangent and the mode as they are.
    if (key.tangentMode == TangentMode::Aligned)
        (outSide ? key.inTangent : key.outTangent)[component] = slope;
    else if (key.tangentMode == TangentMode::Auto)
        key.tangentMode = TangentMode::Broken;
}

int64_t curveDragDeltaTicks(float dx, float width, int64_t viewTicks)
{
    // The cast truncates toward zero, so a drag worth less than one tick moves nothing in either
    // direction. A drag of -25 pixels on a width of 100 over 1002 ticks is -250.5, which becomes
    // -250.
    return static_cast<int64_t>(dx / std::max(width, 1.0f) * static_cast<float>(viewTicks));
}

float curveDragDeltaValue(float startY, float mouseY, const CurveMapping& m)
{
    // The difference is start minus mouse because y grows downward, so an upward drag raises the
    // value.
    return (startY - mouseY) / std::max(m.height, 1.0f) * m.valueSpan;
}

CurveScaleFrame curveScaleFrame(std::span<const CurveDragKey> keys)
{
    CurveScaleFrame frame;
    if (keys.empty()) return frame;
    // Seeding from the first key matters: the default zeros would pull the extent, and with it the
    // scaling centre, toward tick 0 and value 0.
    frame.tickLow = frame.tickHigh = keys.front().startTick;
    frame.valueLow = frame.valueHigh = keys.front().startValue;
    for (const CurveDragKey& key : keys) {
        frame.tickLow = std::min(frame.tickLow, key.startTick);
        frame.tickHigh = std::max(frame.tickHigh, key.startTick);
        frame.valueLow = std::min(frame.valueLow, key.startValue);
        frame.valueHigh = std::max(frame.valueHigh, key.startValue);
    }
    frame.tickMid = (static_cast<double>(frame.tickLow) + static_cast<double>(frame.tickHigh)) / 2.0;
    frame.valueMid = (frame.valueLow + frame.valueHigh) / 2.0f;
    return frame;
}

float curveTimeScale(const CurveScaleFrame& frame, float dx, const CurveMapping& m)
{
    // The extent is the width of the dragged keys in pixels, so dragging by that width doubles the
    // scale. Keys 200 pixels apart with dx = 100 give 1.5. A single key has no extent, so 40
    // pixels stand in for it and avoid a division by zero.
    const double extent = static_cast<double>(frame.tickHigh - frame.tickLow) /
                          static_cast<double>(std::max<int64_t>(m.end - m.start, 1)) * static_cast<double>(m.width);
    const double scale = static_cast<double>(dx) / std::max(extent, kCurveScaleMinimumPixels) + 1.0;
    return static_cast<float>(std::clamp(scale, kCurveMinimumScale, kCurveMaximumScale));
}

float curveValueScale(const CurveScaleFrame& frame, float dy, const CurveMapping& m)
{
    const double extent = static_cast<double>(std::fabs(frame.valueHigh - frame.valueLow) / m.valueSpan * m.height);
    // Dragging up gives a negative dy, so the minus sign makes an upward drag enlarge the values.
    const double scale = 1.0 - static_cast<double>(dy) / std::max(extent, kCurveScaleMinimumPixels);
    return static_cast<float>(std::clamp(scale, kCurveMinimumScale, kCurveMaximumScale));
}

int64_t scaledCurveTick(const CurveScaleFrame& frame, int64_t startTick, float timeScale)
{
    // Scales the tick's distance from the centre as it was when the drag began. Keys at 100 and
    // 300 have their centre at 200, so a scale of 1.5 moves them to 50 and 350. Nothing here stops
    // the result from going below 0.
    return truncTick((static_cast<double>(startTick) - frame.tickMid) * static_cast<double>(timeScale) + frame.tickMid +
                     0.5);
}

float scaledCurveValue(const CurveScaleFrame& frame, float startValue, float valueScale)
{
    return (startValue - frame.valueMid) * valueScale + frame.valueMid;
}

CurveTickRange zoomCurveTime(const CurveMapping& m, float a, float wheel)
{
    const double factor = wheel > 0.0f ? kCurveZoomIn : kCurveZoomOut;
    const double fraction = std::clamp(static_cast<double>(a), 0.0, 1.0);
    const double current = static_cast<double>(m.end - m.start);
    const double span = std::clamp(factor * current, kCurveMinimumViewTicks, kCurveMaximumViewTicks);
    // Keeps the tick under the pointer in place: it lies the same fraction into the old and the
    // new view. Zooming 0..1000 in at 0.5 gives 75..925, with 500 still in the middle.
    const int64_t start = m.start + truncTick(current * fraction) - truncTick(span * fraction);
    // The window is shifted rather than shortened. Zooming 0..1000 out at 0.5 would start at -90,
    // so the result is 0..1180.
    if (start < 0) return {0, truncTick(span)};
    return {start, start + truncTick(span)};
}

CurveValueRange zoomCurveValues(const CurveMapping& m, float a, float wheel)
{
    const double factor = wheel > 0.0f ? kCurveZoomIn : kCurveZoomOut;
    const double fraction = std::clamp(static_cast<double>(a), 0.0, 1.0);
    const double current = static_cast<double>(m.valueSpan);
    const double span = std::clamp(current * factor, kCurveMinimumValueSpan, kCurveMaximumValueSpan);
    // The fraction is measured from the top, so the value under the pointer is top minus fraction
    // times span, and it must not change. A view of 0..10 zoomed in at 0.5 becomes 0.75..9.25
    // around 5.
    const double max = static_cast<double>(m.top) - current * fraction + span * fraction;
    return {static_cast<float>(max - span), static_cast<float>(max)};
}

std::string curveValueLabel(double value)
{
    return cut("%f", value, 7);
}

std::string curveTimeLabel(double tick)
{
    return cut("%f", tick / kTicksPerSecond, 6) + "s";
}

std::optional<WaveformColumn> waveformColumn(const AudioVisualization& audio, double duration, int64_t column,
                                             double pixelsPerSecond, double scrollSeconds, float centre,
                                             float amplitude)
{
    const double pps = std::max(pixelsPerSecond, 1.0);
    // A column covers the time between its left and right pixel edges. At 100 pixels per second
    // and a scroll of 2 s, column 50 covers 2.50..2.51 s.
    const double t0 = static_cast<double>(column) / pps + scrollSeconds;
    const double t1 = static_cast<double>(column + 1) / pps + scrollSeconds;
    if (t1 <= 0.0 || t0 >= duration) return std::nullopt;
    float low = 0.0f;
    float high = 0.0f;
    // Columns that straddle either end of the sound ask only for the part inside it.
    audio.waveformRange(std::max(t0, 0.0), std::min(t1, duration), low, high);
    low = std::clamp(low, -1.0f, 1.0f);
    high = std::clamp(high, -1.0f, 1.0f);
    // Positive samples go up, so they are subtracted from the centre. With centre 60 and amplitude
    // 50, a range of -0.5..0.8 gives y0 = 85 and y1 = 20.
    return WaveformColumn{centre - amplitude * low, centre - amplitude * high};
}

std::optional<float> spectrogramLevel(float bandValue)
{
    // Negative input is raised to 0 first, because a fractional power of a negative number is NaN.
    // The exponent below 1 lifts quiet bands: 0.1 becomes about 0.19.
    const float level = std::pow(std::max(bandValue, 0.0f), kSpectrogramGamma);
    // Written as a negated comparison so that NaN is rejected too.
    if (!(level >= kSpectrogramThreshold)) return std::nullopt;
    return std::clamp(level, 0.0f, 1.0f);
}

std::array<uint8_t, 4> spectrogramCellColor(float level)
{
    // The clamp keeps each channel inside a byte before the casts. A level of 0.5 gives 122, 113,
    // 115, and a level of 1 gives 232, 198, 70.
    const float f = std::clamp(level, 0.0f, 1.0f);
    return {static_cast<uint8_t>(12.0f + 220.0f * f), static_cast<uint8_t>(28.0f + 170.0f * f),
            static_cast<uint8_t>(70.0f + 90.0f * (1.0f - f)), 225};
}

} // namespace kavro_engine
