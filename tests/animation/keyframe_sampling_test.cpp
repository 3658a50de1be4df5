/*
 * Pins down how keyframe lists are sampled at a time in seconds, both as plain four-component
 * values and as rotations. The earlier tests compare the evaluators with numbers worked out by
 * hand. The later ones take the plain overloads as the reference and require the overloads that
 * carry a SlerpArc or a KeyframeSegmentHint from call to call to return the same bits. That
 * carried state lives on across time jumps, edited keys and different lists, since a stale entry
 * can only show when old state meets new input.
 */
#include "animation/keyframe_sampling.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

// The second component is twice the first, so a test can tell that components are sampled
// separately. Tangents keep their defaults, which the cubic tests count on being zero.
Keyframe key(int64_t tick, float value, const std::string& out = "linear", const std::string& in = "linear")
{
    Keyframe keyframe;
    keyframe.timeTick = tick;
    keyframe.value = {value, value * 2.0f, 0.0f, 1.0f};
    keyframe.outInterpolation = keyframeInterpolationFromName(out);
    keyframe.inInterpolation = keyframeInterpolationFromName(in);
    return keyframe;
}

// Ticks run at 6000 per second, so tick 600 is passed on as 0.1f. Expectations exactly on a key's
// tick therefore need the evaluator to match that rounded float to the key. Only the first
// component is returned.
float sampleAtTick(const std::vector<Keyframe>& keys, int64_t tick)
{
    return evaluateKeyframes(keys, static_cast<float>(tick) / 6000.0f)[0];
}

TEST(KeyframeSampling, Easings)
{
    struct Case {
        const char* name;
        float fraction;
        float expected;
    };
    // Smooth is 3f² - 2f³, so 0.25 gives 0.1875 - 0.03125 = 0.15625. Cubic as an easing is 6f⁵ -
    // 15f⁴ + 10f³, which gives 0.103515625 there. Names are case sensitive, and an empty or
    // unknown name leaves the fraction unchanged, as linear does.
    const Case cases[] = {
        {"constant", 0.7f, 0.0f}, {"step", 0.7f, 0.0f},           {"smooth", 0.5f, 0.5f}, {"smooth", 0.25f, 0.15625f},
        {"cubic", 0.5f, 0.5f},    {"cubic", 0.25f, 0.103515625f}, {"linear", 0.3f, 0.3f}, {"", 0.3f, 0.3f},
        {"Cubic", 0.25f, 0.25f},  {"bounce", 0.4f, 0.4f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(applyEasing(c.fraction, keyframeInterpolationFromName(c.name)), c.expected, 1e-6f)
            << c.name << " at " << c.fraction;
    }
}

TEST(KeyframeSampling, EndsSingleKeysAndEmptyTracks)
{
    // No keys gives all zeros, including the fourth component that key() sets to 1.
    EXPECT_EQ(evaluateKeyframes({}, 1.0f), (KeyframeValue{0, 0, 0, 0}));
    const std::vector<Keyframe> single = {key(600, 3.0f)};
    // The only key sits at 0.1 s; times before, on and after it must all return its value without
    // looking for a second key.
    for (float seconds : {-5.0f, 0.0f, 0.1f, 100.0f})
        EXPECT_EQ(evaluateKeyframes(single, seconds)[0], 3.0f);

    // The keys sit at 0.1 s and 0.2 s, so 0.15 s is halfway: 1.5 in the first component and 3.0 in
    // the second, which runs from 2 to 4. Outside the keys the nearest end value holds.
    const std::vector<Keyframe> keys = {key(600, 1.0f), key(1200, 2.0f)};
    EXPECT_EQ(evaluateKeyframes(keys, -1.0f)[0], 1.0f);
    EXPECT_EQ(evaluateKeyframes(keys, 0.15f)[0], 1.5f);
    EXPECT_EQ(evaluateKeyframes(keys, 0.15f)[1], 3.0f);
    EXPECT_EQ(evaluateKeyframes(keys, 5.0f)[0], 2.0f);
}

TEST(KeyframeSampling, ConstantSegmentsHoldUpToTheEndingTick)
{
    // A segment owns its ending tick but not its starting one, so a held value changes one tick
    // after the key that ends it.
    const std::vector<Keyframe> keys = {key(0, 1.0f, "constant"), key(600, 2.0f, "constant"), key(1200, 3.0f)};
    EXPECT_EQ(sampleAtTick(keys, 599), 1.0f);
    EXPECT_EQ(sampleAtTick(keys, 600), 1.0f); // the ending keyframe is not the last: still held
    EXPECT_EQ(sampleAtTick(keys, 601), 2.0f);
    EXPECT_EQ(sampleAtTick(keys, 1200), 3.0f); // the last keyframe's own tick gives its value
}

TEST(KeyframeSampling, EqualTicksAndInterpolationFallbacks)
{
    // Tick 600 belongs to the segment ending at the first of the two equal keys, hence 1. Tick 601
    // lies after the second one, hence 5. The zero-length segment between them must never lead to
    // a division by its length.
    const std::vector<Keyframe> jump = {key(0, 0.0f), key(600, 1.0f), key(600, 5.0f), key(1200, 5.0f)};
    EXPECT_EQ(sampleAtTick(jump, 600), 1.0f);
    EXPECT_EQ(sampleAtTick(jump, 300), 0.5f);
    EXPECT_EQ(sampleAtTick(jump, 601), 5.0f);

    // An empty outgoing name takes the next keyframe's incoming name; both empty is linear.
    EXPECT_EQ(sampleAtTick({key(0, 0.0f, ""), key(600, 1.0f, "linear", "constant")}, 300), 0.0f);
    EXPECT_EQ(sampleAtTick({key(0, 0.0f, ""), key(600, 1.0f, "linear", "")}, 300), 0.5f);
}

TEST(KeyframeSampling, CubicSegmentsScaleTangentsBySegmentSeconds)
{
    // Zero tangents rise along 3f² - 2f³.
    const std::vector<Keyframe> flat = {key(0, 0.0f, "cubic"), key(6000, 1.0f)};
    // Tick 1500 is f = 0.25, giving 0.15625 and not the 0.1035 of the cubic easing: a cubic
    // segment is a Hermite curve through values and tangents, not an eased blend.
    EXPECT_NEAR(sampleAtTick(flat, 1500), 0.15625f, 1e-6f);

    auto sloped = [](int64_t length) {
        std::vector<Keyframe> keys = {key(0, 0.0f, "cubic"), key(length, 0.0f)};
        // With both values zero, only the outgoing slope of 1 per second shapes the curve: length
        // in seconds * (f³ - 2f² + f).
        keys[0].outTangent = {1.0f, 0, 0, 0};
        return keys;
    };
    // Both samples are at f = 0.5, where the slope term is 0.125. One second gives 0.125 and two
    // seconds give 0.25; a tangent not scaled by the length would make them equal.
    const float one = sampleAtTick(sloped(6000), 3000);
    const float two = sampleAtTick(sloped(12000), 6000);
    EXPECT_NEAR(one, 0.125f, 1e-6f);
    EXPECT_NEAR(two, 2.0f * one, 1e-6f);
}

TEST(KeyframeSampling, RotationTakesTheShortArcUnlessCubic)
{
    Keyframe from;
    from.timeTick = 0;
    from.value = {0, 0, 0, 0};
    Keyframe to = from;
    to.timeTick = 6000;
    // Six radians about z is the same pose as 6 - 2π = -0.2832, so the short arc runs backwards
    // and a quarter of it is -0.0708.
    to.value = {0, 0, 6.0f, 0};
    const std::vector<Keyframe> keys = {from, to};
    EXPECT_NEAR(evaluateRotationKeyframes(keys, 0.25f).z, -0.0708f, 1e-3f);
    EXPECT_EQ(evaluateRotationKeyframes(keys, -1.0f), (Vec3{0, 0, 0}));
    // At and beyond the ends the stored angles come back untouched, so 6.0 is not rewritten as
    // -0.2832.
    EXPECT_EQ(evaluateRotationKeyframes(keys, 2.0f), (Vec3{0, 0, 6.0f}));

    std::vector<Keyframe> cubic = keys;
    cubic[0].outInterpolation = KeyframeInterpolation::Cubic;
    EXPECT_NEAR(evaluateRotationKeyframes(cubic, 0.5f).z, 3.0f, 1e-5f); // the long way, angle by angle
    EXPECT_EQ(evaluateRotationKeyframes({}, 1.0f), (Vec3{0, 0, 0}));
}

TEST(KeyframeSampling, RotationOnAKeptArcMatchesBitForBit)
{
    // Spherical, linear (nearly equal), constant and cubic segments, a repeated tick and a full turn.
    const struct {
        int64_t tick;
        Vec3 value;
        const char* out;
    } entries[] = {
        {0, {0.3f, -0.4f, 1.1f}, "smooth"},         {2000, {-2.0f, 0.5f, 4.0f}, "linear"},
        {4000, {-2.0f, 0.5f, 4.0001f}, "constant"}, {6000, {1.0f, 1.0f, 1.0f}, "cubic"},
        {9000, {0.0f, 0.0f, 6.0f}, "linear"},       {9000, {0.0f, 0.0f, 0.0f}, "linear"},
        {12000, {6.28f, 0.0f, 0.0f}, "step"},       {15000, {5.0f, -3.0f, 2.0f}, "linear"},
    };
    std::vector<Keyframe> track;
    for (const auto& entry : entries) {
        Keyframe keyframe;
        keyframe.timeTick = entry.tick;
        keyframe.value = {entry.value.x, entry.value.y, entry.value.z, 0.0f};
        keyframe.outInterpolation = keyframeInterpolationFromName(entry.out);
        track.push_back(keyframe);
    }
    // Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ, and identical NaNs
    // match. The cast compiles only while Vec3 is exactly three floats in size.
    const auto sameBits = [](const Vec3& a, const Vec3& b) {
        return std::bit_cast<std::array<uint32_t, 3>>(a) == std::bit_cast<std::array<uint32_t, 3>>(b);
    };
    SlerpArc arc; // kept across the sweep, the edit and the other track
    const auto sweep = [&](std::span<const Keyframe> keyframes) {
        // Frames at 60 per second run from about -0.17 s to 2.82 s, so the sweep starts before the
        // first key and ends after the last one at 2.5 s.
        for (int frame = -10; frame < 170; ++frame) {
            const float seconds = static_cast<float>(frame) / 60.0f;
            EXPECT_TRUE(sameBits(evaluateRotationKeyframes(keyframes, seconds, arc),
                                 evaluateRotationKeyframes(keyframes, seconds)))
                << seconds;
        }
    };
    sweep(track);
    // A key value edited in place, while the arc holds its segment, is seen on the next sample.
    evaluateRotationKeyframes(track, 0.1f, arc);
    // 0.1 s is tick 600, inside the segment from 0 to 2000, and this key is that segment's end.
    // The edit changes neither the keys' address nor any tick, so the arc has to notice the value
    // itself.
    track[1].value[2] = -1.5f;
    EXPECT_TRUE(sameBits(evaluateRotationKeyframes(track, 0.1f, arc), evaluateRotationKeyframes(track, 0.1f)));
    std::vector<Keyframe> unsorted = track; // as a dopesheet drag leaves them until release
    // Ticks now read 0, 2000, 9000, 6000, 9000, 4000, 12000, 15000. The arc must still agree with
    // whatever segment the plain call picks.
    std::swap(unsorted[2], unsorted[5]);
    sweep(unsorted);
}

bool sameValue(const KeyframeValue& a, const KeyframeValue& b)
{
    return std::bit_cast<std::array<uint32_t, 4>>(a) == std::bit_cast<std::array<uint32_t, 4>>(b);
}

bool sameRotation(const Vec3& a, const Vec3& b)
{
    return std::bit_cast<std::array<uint32_t, 3>>(a) == std::bit_cast<std::array<uint32_t, 3>>(b);
}

// Samples through the hint and by the plain scan; both must give the same bits.
void expectHintMatchesScan(std::span<const Keyframe> keys, int64_t tick, KeyframeSegmentHint& hint, SlerpArc& arc,
                           const std::string& where)
{
    const float seconds = static_cast<float>(tick) / 6000.0f;
    // The value call runs first and shares its hint with the rotation call, so the second one also
    // starts from whatever the first left behind. The caller owns the hint and the arc, and they
    // carry on to the next tick.
    EXPECT_TRUE(sameValue(evaluateKeyframes(keys, seconds, hint), evaluateKeyframes(keys, seconds))) << where;
    EXPECT_TRUE(
        sameRotation(evaluateRotationKeyframes(keys, seconds, arc, hint), evaluateRotationKeyframes(keys, seconds)))
        << where;
}

TEST(KeyframeSampling, SegmentHintGivesTheScansAnswer)
{
    const std::vector<Keyframe> ordered = {key(0, 0.0f, "smooth"), key(600, 1.0f, "cubic"), key(1200, 3.0f),
                                           key(1800, 2.0f, "constant"), key(2400, 5.0f)};
    struct Case {
        const char* name;
        std::vector<Keyframe> keys;
        std::vector<int64_t> ticks;
    };
    const Case cases[] = {
        {"forward through every segment",
         ordered,
         {-5, 1, 300, 599, 600, 601, 900, 1199, 1200, 1201, 2000, 2399, 2400}},
        {"backward and jumping", ordered, {2300, 1900, 1700, 700, 100, 2300, 650, 1250, 610}},
        {"the same tick again", ordered, {700, 700, 700, 1210, 1210}},
        {"equal ticks",
         {key(0, 0.0f), key(600, 1.0f), key(600, 5.0f), key(600, 7.0f), key(1200, 2.0f)},
         {300, 599, 600, 601, 900, 600, 599, 601}},
        {"keys out of order", // never remembered: always the scan
         {key(0, 0.0f), key(900, 1.0f), key(300, 4.0f), key(1500, 2.0f), key(1200, 3.0f), key(1800, 6.0f)},
         {1000, 800, 100, 200, 1300, 1600, 500, 1250}},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh hint and arc, which then live through all its ticks; the
        // order of the ticks is what is being tested.
        KeyframeSegmentHint hint;
        SlerpArc arc;
        for (int64_t tick : c.ticks)
            expectHintMatchesScan(c.keys, tick, hint, arc, std::string(c.name) + " at " + std::to_string(tick));
    }
}

TEST(KeyframeSampling, SegmentHintFollowsEditedAndReplacedKeys)
{
    // Tick 1100 primes the hint with the segment from 600 to 1200, that is k[1] to k[2], and the
    // edits below move, replace or split that segment.
    const std::vector<Keyframe> start = {key(0, 0.0f), key(600, 1.0f, "smooth"), key(1200, 3.0f), key(1800, 2.0f)};
    struct Case {
        const char* name;
        std::function<void(std::vector<Keyframe>&)> edit;
    };
    const Case cases[] = {
        {"key retimed in place, still in order", [](std::vector<Keyframe>& k) { k[1].timeTick = 1000; }},
        {"segment end retimed past the tick", [](std::vector<Keyframe>& k) { k[2].timeTick = 1700; }},
        {"segment end retimed before the tick", [](std::vector<Keyframe>& k) { k[2].timeTick = 1050; }},
        {"key value edited in place",
         [](std::vector<Keyframe>& k) {
             k[2].value = {9.0f, 9.0f, 9.0f, 9.0f};
         }},
        {"key inserted into the segment", [](std::vector<Keyframe>& k) { k.insert(k.begin() + 2, key(900, 7.0f)); }},
        {"key removed", [](std::vector<Keyframe>& k) { k.erase(k.begin() + 1); }},
        {"keys replaced by others",
         [](std::vector<Keyframe>& k) {
             k = {key(0, 5.0f), key(950, 6.0f), key(1100, 1.0f), key(1800, 0.0f)};
         }},
        {"keys replaced out of order",
         [](std::vector<Keyframe>& k) {
             // Four keys again, written into the reserved storage, so address and count match the
             // old list and only the ticks differ.
             k = {key(0, 5.0f), key(1500, 6.0f), key(700, 1.0f), key(1800, 0.0f)};
         }},
    };
    for (const Case& c : cases) {
        std::vector<Keyframe> keys = start;
        keys.reserve(16); // an insertion keeps the storage: only the count tells
        KeyframeSegmentHint hint;
        SlerpArc arc;
        expectHintMatchesScan(keys, 1100, hint, arc, std::string(c.name) + ", before");
        c.edit(keys);
        // The primed tick comes first, then a small step forward, then a jump back. After k[1]
        // moves to 1000, for instance, 800 falls into the segment before the remembered one.
        for (int64_t tick : {1100, 1150, 800})
            expectHintMatchesScan(keys, tick, hint, arc, std::string(c.name) + " at " + std::to_string(tick));
    }

    // A hint from one list used on a shorter view of the same storage, and a hint out of range.
    std::vector<Keyframe> keys = start;
    KeyframeSegmentHint hint;
    SlerpArc arc;
    expectHintMatchesScan(keys, 1500, hint, arc, "whole list");
    // The view starts at the same address but has three keys, while the segment remembered for
    // tick 1500 ends at the fourth. Reusing it would read past the view.
    expectHintMatchesScan(std::span<const Keyframe>(keys).first(3), 1100, hint, arc, "first three");
    // Address and count fit the list, so only a check of the index itself keeps the lookup inside
    // the keys.
    hint = {keys.data(), keys.size(), 99};
    expectHintMatchesScan(keys, 1100, hint, arc, "index past the end");
}

} // namespace
} // namespace kavro_engine
