// The curve editors' and soundtrack strip's arithmetic: fits, views, zooms, samples, handles, scale
// drags, grid labels, waveform columns and spectrogram cells.

#include "editor/timeline/curve_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kavro_engine {
namespace {

// Checks the curve arithmetic on plain values, without a window or a runtime. Tests build keys
// with this helper, pass them or a mapping made from a tick range, a value range and a pixel
// rectangle to the functions, and compare the results with numbers worked out by hand. Throughout,
// 6000 ticks are one second, and screen y grows downwards, so the highest value lies at the
// smallest y. The tests share no state and can run in any order.
Keyframe key(int64_t tick, float value, const char* out = "linear")
{
    Keyframe k;
    k.timeTick = tick;
    // The second component is twice the first, so a function that reads the wrong component gives
    // a visibly different result.
    k.value = {value, value * 2.0f, 0.0f, 0.0f};
    k.outInterpolation = keyframeInterpolationFromName(out);
    return k;
}

TEST(CurveMath, ComponentsOfProperties)
{
    struct Case {
        AnimatedProperty property;
        int32_t count;
        const char* last;
    };
    const Case cases[] = {{AnimatedProperty::Position, 3, "Z"},       {AnimatedProperty::Scale, 3, "Z"},
                          {AnimatedProperty::VisualHoleSize, 2, "Y"}, {AnimatedProperty::VisualFiberColorB, 4, "A"},
                          {AnimatedProperty::Opacity, 1, ""},         {AnimatedProperty::VisualHoleRotation, 1, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(curveComponentCount(c.property), c.count) << static_cast<int>(c.property);
        EXPECT_STREQ(curveComponentLabel(c.property, c.count - 1), c.last);
        // An index one past the last component gives an empty label, the same as the sole
        // component of a scalar property.
        EXPECT_STREQ(curveComponentLabel(c.property, c.count), "");
    }
}

TEST(CurveMath, FitsKeysWithMargins)
{
    struct Case {
        std::vector<Keyframe> keys;
        CurveBounds expected;
    };
    // The first case works out as 1200 plus and minus 3000 ticks, cut at 0 to give 0 to 4200, then
    // a tenth of that span, 420, added: 4620. Its value 2 gets a quarter of itself on either side.
    // Two different keys get a tenth of their time span and 15 percent of their value span, with
    // the start again held at 0.
    const Case cases[] = {
        {{key(1200, 2.0f)}, {0.0, 4620.0, 1.5, 2.5}},
        {{key(9000, 10.0f)}, {5400.0, 12600.0, 7.5, 12.5}},
        {{key(0, 0.0f), key(6000, 1.0f)}, {0.0, 6600.0, -0.15, 1.15}},
    };
    for (const Case& c : cases) {
        const CurveBounds b = fitCurveKeys(c.keys, 0, {});
        EXPECT_EQ(b.startTick, c.expected.startTick);
        EXPECT_EQ(b.endTick, c.expected.endTick);
        EXPECT_NEAR(b.minValue, c.expected.minValue, 1e-6);
        EXPECT_NEAR(b.maxValue, c.expected.maxValue, 1e-6);
    }
}

TEST(CurveMath, FitOfChosenKeysAndOfOtherComponents)
{
    const std::vector<Keyframe> keys = {key(0, 0.0f), key(6000, 1.0f), key(60000, 50.0f)};
    // These are indices into the keys, not ticks. Key 1 alone gives 3000 to 9000, widened by 600
    // on both sides.
    const std::size_t chosen[] = {1};
    const CurveBounds selected = fitCurveKeys(keys, 0, chosen);
    EXPECT_EQ(selected.startTick, 2400.0);
    EXPECT_EQ(selected.endTick, 9600.0);
    const std::size_t stale[] = {7}; // no longer in the track: every key counts
    EXPECT_EQ(fitCurveKeys(keys, 0, stale).endTick, 66000.0);
    // Component 1 holds 0, 2 and 100, so the margin is 15 percent of 100.
    EXPECT_NEAR(fitCurveKeys(keys, 1, {}).maxValue, 100.0 + 100.0 * 0.15, 1e-4);
}

TEST(CurveMath, MappingsPlaceTicksAndValues)
{
    const CurveMapping m = curveMapping(6000, 18000, -1.0f, 1.0f, 100.0f, 50.0f, 400.0f, 200.0f);
    // Tick 12000 is halfway through 6000 to 18000, so it falls in the middle of the 400 pixels
    // that start at x 100.
    EXPECT_FLOAT_EQ(curveX(m, 12000), 300.0f);
    EXPECT_FLOAT_EQ(curveY(m, 1.0f), 50.0f);
    EXPECT_FLOAT_EQ(curveY(m, -1.0f), 250.0f);
    EXPECT_EQ(curveTickAt(m, 300.0f), 12000);
    EXPECT_EQ(curveTickAt(m, 9000.0f), 18000); // held inside the surface
    EXPECT_FLOAT_EQ(curveValueAt(m, 150.0f), 0.0f);
    // A collapsed view still maps: one tick wide, 0.001 high.
    const CurveMapping flat = curveMapping(500, 400, 2.0f, 2.0f, 0.0f, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ(flat.end, 501);
    EXPECT_NEAR(flat.valueSpan, 0.001f, 1e-6f);
}

TEST(CurveMath, CurrentCentresOnTheSceneTime)
{
    struct Case {
        int64_t start, end;
        float seconds;
        int64_t expectedStart, expectedEnd;
    };
    // The view keeps its width and is centred on the time: 3 s is tick 18000, so a width of 12000
    // gives 12000 to 24000. The last view is just 1000 wide and is widened to 3000.
    const Case cases[] = {{0, 12000, 1.0f, 0, 12000}, {0, 12000, 3.0f, 12000, 24000}, {5000, 6000, 3.0f, 16500, 19500}};
    for (const Case& c : cases) {
        const CurveTickRange r = frameCurrentView(c.start, c.end, c.seconds);
        EXPECT_EQ(r.start, c.expectedStart);
        EXPECT_EQ(r.end, c.expectedEnd);
    }
}

TEST(CurveMath, WheelZoomKeepsThePointUnderTheMouse)
{
    const CurveMapping m = curveMapping(6000, 12000, 0.0f, 10.0f, 0.0f, 0.0f, 600.0f, 100.0f);
    // One wheel step in multiplies the span by 0.85 (6000 to 5100), one step out by 1.18 (6000 to
    // 7080). The 0.5 is the mouse's position across the view, here tick 9000.
    const CurveTickRange in = zoomCurveTime(m, 0.5f, 1.0f);
    EXPECT_EQ(in.end - in.start, 5100);
    EXPECT_EQ(in.start + (in.end - in.start) / 2, 9000);
    const CurveTickRange out = zoomCurveTime(m, 0.5f, -1.0f);
    EXPECT_EQ(out.end - out.start, 7080);
    EXPECT_EQ(out.start, 9000 - 3540);
    // Limits, and never before tick 0.
    EXPECT_EQ(zoomCurveTime(curveMapping(0, 310, 0.0f, 1.0f, 0, 0, 100, 100), 0.0f, 1.0f).end, 300);
    EXPECT_EQ(zoomCurveTime(curveMapping(0, 21000000, 0.0f, 1.0f, 0, 0, 100, 100), 0.0f, -1.0f).end, 21600000);
    // Anchored at the right edge, the start would be 6100 - 7080 = -980. The view is shifted to 0
    // and keeps its full width.
    const CurveTickRange early = zoomCurveTime(curveMapping(100, 6100, 0.0f, 1.0f, 0, 0, 100, 100), 1.0f, -1.0f);
    EXPECT_EQ(early.start, 0);
    EXPECT_EQ(early.end, 7080);

    // The fraction is measured from the top of the view: 10 - 0.25 * 10 = 7.5.
    const CurveValueRange values = zoomCurveValues(m, 0.25f, 1.0f); // the value 7.5 stays at a quarter
    EXPECT_NEAR(values.max - values.min, 8.5f, 1e-5f);
    EXPECT_NEAR(values.max - (values.max - values.min) * 0.25f, 7.5f, 1e-5f);
    // The value span has limits too: at least 0.001 and, in the next case, at most 1000000.
    EXPECT_NEAR(zoomCurveValues(curveMapping(0, 1, 0.0f, 0.001f, 0, 0, 1, 1), 0.0f, 1.0f).max, 0.001f, 1e-7f);
    const CurveValueRange wide = zoomCurveValues(curveMapping(0, 1, 0.0f, 999000.0f, 0, 0, 1, 1), 1.0f, -1.0f);
    EXPECT_NEAR(wide.max - wide.min, 1000000.0f, 1.0f);
}

TEST(CurveMath, SamplesFollowTheOutInterpolation)
{
    // With zero tangents the cubic passes through the midpoint of the two values.
    EXPECT_NEAR(curveSampleValue(key(0, 0.0f, "cubic"), key(6000, 1.0f), 0, 0.5f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(curveSampleValue(key(0, 0.0f, "step"), key(6000, 1.0f), 0, 0.9f), 0.0f);
    EXPECT_FLOAT_EQ(curveSampleValue(key(0, 0.0f, "constant"), key(6000, 1.0f), 0, 0.9f), 0.0f);
    // Smooth is 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125.
    EXPECT_NEAR(curveSampleValue(key(0, 0.0f, "smooth"), key(6000, 1.0f), 0, 0.25f), 0.15625f, 1e-6f);
    EXPECT_FLOAT_EQ(curveSampleValue(key(0, 0.0f), key(6000, 1.0f), 0, 0.25f), 0.25f);
    // Tangents are per second and scale with the segment's length (2 s here).
    Keyframe a = key(0, 0.0f, "cubic");
    a.outTangent[0] = 1.0f;
    // Both values are 0, so the tangent alone counts: its Hermite weight at 0.5 is 0.125, times 1
    // per second, times 2 s.
    EXPECT_NEAR(curveSampleValue(a, key(12000, 0.0f), 0, 0.5f), 0.25f, 1e-6f);
    // Halfway is 1003.5; the fraction is dropped.
    EXPECT_EQ(curveSampleTick(key(1000, 0.0f), key(1007, 0.0f), 0.5f), 1003);
}

TEST(CurveMath, HandlesAndTheirSlope)
{
    std::vector<Keyframe> keys = {key(0, 0.0f), key(6000, 1.0f, "cubic"), key(12000, 0.0f)};
    // The helper sets just the outgoing interpolation, so the incoming side needs cubic set by
    // hand to have a handle.
    keys[1].inInterpolation = KeyframeInterpolation::Cubic;
    keys[1].outTangent[0] = 2.0f;
    EXPECT_FALSE(hasTangentHandle(keys, 0, true));  // linear out side
    EXPECT_FALSE(hasTangentHandle(keys, 0, false)); // no previous key
    EXPECT_TRUE(hasTangentHandle(keys, 1, true));
    EXPECT_TRUE(hasTangentHandle(keys, 1, false));
    const CurvePoint out = tangentHandlePoint(keys[1], 12000, 0, true);
    // The handle sits a quarter of the way to the neighbouring key: 6000 / 4 = 1500 ticks after
    // the key.
    EXPECT_EQ(out.tick, 7500);
    EXPECT_FLOAT_EQ(out.value, 1.5f); // 0.25 s at 2 per second

    // The slope is the value difference over seconds: (2 - 1) / 0.25 s = 4. On the incoming side
    // the time difference is negative, hence -4 below.
    EXPECT_FLOAT_EQ(curveHandleSlope(keys, 1, true, 7500, 2.0f, 0), 4.0f);
    EXPECT_FLOAT_EQ(curveHandleSlope(keys, 1, true, 30000, 2.0f, 0), 1.0f);                    // held at the next key
    // A handle dragged onto its own key's tick is treated as one tick away, which avoids dividing
    // by zero. The wider tolerance allows for float rounding near 1.
    EXPECT_NEAR(curveHandleSlope(keys, 1, true, 6000, 1.0f + 1.0f / 6000.0f, 0), 1.0f, 1e-3f); // one tick out
    EXPECT_FLOAT_EQ(curveHandleSlope(keys, 1, false, 4500, 2.0f, 0), -4.0f);

    Keyframe automatic = keys[1];
    applyHandleSlope(automatic, 0, true, 4.0f);
    // Dragging one side of a key that is not aligned breaks it, so the other tangent stays as it
    // was; an aligned key takes the new slope on both sides.
    EXPECT_EQ(automatic.tangentMode, TangentMode::Broken);
    EXPECT_EQ(automatic.outTangent[0], 4.0f);
    EXPECT_EQ(automatic.inTangent[0], 0.0f);
    Keyframe aligned = keys[1];
    aligned.tangentMode = TangentMode::Aligned;
    applyHandleSlope(aligned, 0, true, 4.0f);
    EXPECT_EQ(aligned.tangentMode, TangentMode::Aligned);
    EXPECT_EQ(aligned.inTangent[0], 4.0f);
}

TEST(CurveMath, ScaleDragAroundTheSelectionCentre)
{
    const CurveDragKey keys[] = {{0, 6000, 0.0f}, {1, 12000, 1.0f}};
    const CurveScaleFrame frame = curveScaleFrame(keys);
    // The centre is the midpoint of the keys' extent, and scaling moves keys away from it: 9000 +
    // (12000 - 9000) * 2 = 15000.
    EXPECT_EQ(frame.tickMid, 9000.0);
    EXPECT_FLOAT_EQ(frame.valueMid, 0.5f);
    const CurveMapping m = curveMapping(0, 24000, 0.0f, 2.0f, 0.0f, 0.0f, 800.0f, 200.0f);
    // The keys span 200 pixels: 200 more doubles the time; 100 up doubles the values.
    const float timeScale = curveTimeScale(frame, 200.0f, m);
    EXPECT_FLOAT_EQ(timeScale, 2.0f);
    EXPECT_EQ(scaledCurveTick(frame, 12000, timeScale), 15000);
    const float valueScale = curveValueScale(frame, -100.0f, m);
    EXPECT_FLOAT_EQ(valueScale, 2.0f);
    EXPECT_FLOAT_EQ(scaledCurveValue(frame, 1.0f, valueScale), 1.5f);
    // Scale factors are held between 0.1 and 10, so a long drag can neither collapse the selection
    // nor mirror it.
    EXPECT_FLOAT_EQ(curveTimeScale(frame, -5000.0f, m), 0.1f);
    EXPECT_FLOAT_EQ(curveValueScale(frame, -1.0e6f, m), 10.0f);
    EXPECT_EQ(curveDragDeltaTicks(100.0f, 800.0f, 24000), 3000);
    // From y 100 up to y 50 is 50 of 200 pixels, a quarter of the value span 2.
    EXPECT_FLOAT_EQ(curveDragDeltaValue(100.0f, 50.0f, m), 0.5f);
}

TEST(CurveMath, ContentViewSpansTheScene)
{
    std::vector<Keyframe> keys = {key(0, 1.0f), key(6000, 3.0f)};
    ContentCurveMapping m = contentCurveMapping(keys, 5.0f, 0.0f, 0.0f, 300.0f, 100.0f);
    EXPECT_EQ(m.endTick, 30000);
    // The values span 1 to 3, and 15 percent of 2 is 0.3 on either side.
    EXPECT_NEAR(m.top, 3.3f, 1e-5f);
    EXPECT_NEAR(m.bottom, 0.7f, 1e-5f);
    EXPECT_EQ(contentCurveTickAt(m, 900.0f), 30000); // stops at the end
    EXPECT_EQ(contentCurveTickAt(m, -20.0f), 0);
    keys.push_back(key(36000, 2.0f));
    // A key beyond the scene's 30000 ticks extends the view so that it stays reachable.
    EXPECT_EQ(contentCurveMapping(keys, 5.0f, 0, 0, 1, 1).endTick, 36000);
    const std::vector<Keyframe> flat = {key(0, 2.0f), key(600, 2.0f)};
    m = contentCurveMapping(flat, 0.0f, 0, 0, 1, 1);
    // Equal values have no span to take a margin from, so the view gets 0.1 above and below.
    EXPECT_NEAR(m.bottom, 1.9f, 1e-6f);
    EXPECT_NEAR(m.top, 2.1f, 1e-6f);
    EXPECT_EQ(m.endTick, 600); // a scene shorter than 0.1 s still spans 0.1 s
}

TEST(CurveMath, GridLabels)
{
    // Decimals are given up as the sign or whole part grows, keeping value labels at seven
    // characters and time labels at six plus the unit.
    EXPECT_EQ(curveValueLabel(1.5), "1.50000");
    EXPECT_EQ(curveValueLabel(-0.125), "-0.1250");
    EXPECT_EQ(curveTimeLabel(12000.0), "2.0000s");
    EXPECT_EQ(curveTimeLabel(90000.0), "15.000s");
}

TEST(CurveMath, SpectrogramCells)
{
    struct Case {
        float level;
        std::array<uint8_t, 4> rgba;
    };
    // Colours blend linearly between the two ends, for example (12 + 232) / 2 = 122 for red at
    // 0.5, while the last component stays at 225.
    const Case cases[] = {{0.0f, {12, 28, 160, 225}}, {1.0f, {232, 198, 70, 225}}, {0.5f, {122, 113, 115, 225}}};
    for (const Case& c : cases)
        EXPECT_EQ(spectrogramCellColor(c.level), c.rgba) << c.level;
    // Very quiet cells give no level at all; the cut-off lies between 0.002 and 0.003.
    EXPECT_FALSE(spectrogramLevel(0.002f).has_value());
    ASSERT_TRUE(spectrogramLevel(0.003f).has_value());
    EXPECT_NEAR(*spectrogramLevel(0.5f), std::pow(0.5f, 0.72f), 1e-6f);
    EXPECT_EQ(*spectrogramLevel(4.0f), 1.0f);
}

TEST(CurveMath, WaveformColumnsStayInsideTheSound)
{
    AudioVisualization audio;
    audio.sampleRate = 100;
    audio.samples.assign(100, 0.0f); // one second, summarised in two columns
    audio.waveformMin = {-1.0f, 0.25f};
    audio.waveformMax = {0.5f, 0.25f};
    const double duration = audio.durationSeconds();
    // 10 pixels per second, scrolled 1 s before the start: columns 0..9 lie before time 0.
    EXPECT_FALSE(waveformColumn(audio, duration, 9, 10.0, -1.0, 50.0f, 40.0f).has_value());
    const auto first = waveformColumn(audio, duration, 10, 10.0, -1.0, 50.0f, 40.0f);
    ASSERT_TRUE(first.has_value());
    // 50 is the centre line and 40 the height of a full-scale sample: 50 + 1 * 40 = 90 and 50 -
    // 0.5 * 40 = 30.
    EXPECT_FLOAT_EQ(first->y0, 90.0f); // the minimum -1
    EXPECT_FLOAT_EQ(first->y1, 30.0f); // the maximum 0.5
    EXPECT_TRUE(waveformColumn(audio, duration, 19, 10.0, -1.0, 50.0f, 40.0f).has_value());
    // Column 20 is at -1 + 20 / 10 = 1 s, exactly the duration, and the end is excluded.
    EXPECT_FALSE(waveformColumn(audio, duration, 20, 10.0, -1.0, 50.0f, 40.0f).has_value());
}

} // namespace
} // namespace kavro_engine
