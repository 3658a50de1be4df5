// Tracks and keyframes: defaults, the property key table, wrong shapes and a full round trip.

#include "document/track_records.hpp"

#include "support/record_round_trip.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::messageEndsWith;
using test::readFailure;
using test::readRecord;
using test::throughDocument;
using test::writtenKeys;

TEST(TimelineTrack, EmptyObjectReadsDefaultsAndWritesEveryKey)
{
    const TimelineTrack track = readRecord<TimelineTrack>("{}");
    EXPECT_EQ(track, TimelineTrack());
    EXPECT_EQ(track.property, AnimatedProperty::Position);
    EXPECT_TRUE(track.enabled);
    // The keys are listed alphabetically because the library's default object type keeps them
    // sorted. A new field must be inserted at its sorted place here.
    EXPECT_EQ(writtenKeys(track), (std::vector<std::string>{"enabled", "id", "keyframes", "objectId", "property"}));
    EXPECT_EQ(json(track)["property"], "position");
}

TEST(AnimatedProperty, KeyTableReadsBackAndUnknownsFallBackToPosition)
{
    // The table has indices 0 to 32, so 33 is the first value past it. Adding a property means
    // changing this count and the casts to 33 further down.
    ASSERT_EQ(std::size(kAnimatedPropertyKeys), 33u);
    for (std::size_t i = 0; i < std::size(kAnimatedPropertyKeys); ++i) {
        const EnumKey<AnimatedProperty>& entry = kAnimatedPropertyKeys[i];
        // Table position and enum value must agree, so a new property has to go at the same place
        // in both.
        EXPECT_EQ(static_cast<std::size_t>(entry.value), i) << entry.key;
        EXPECT_EQ(animatedPropertyFromName(entry.key), entry.value) << entry.key;
        EXPECT_EQ(animatedPropertyName(entry.value), entry.key);
        // The key also goes through a whole track, which shows that the record's reader and writer
        // use the same table as the two name functions.
        const TimelineTrack track = readRecord<TimelineTrack>(json{{"property", entry.key}}.dump());
        EXPECT_EQ(json(track)["property"], entry.key);
    }
    // Matching is exact: case, a trailing space or an extra character makes a name unknown. Such a
    // name becomes Position, so unlike an unknown interpolation name it is not kept for writing
    // back.
    for (const char* name : {"", "Position", "VISUAL_FIBERS", "visual_fibers ", "opacity2"})
        EXPECT_EQ(animatedPropertyFromName(name), AnimatedProperty::Position) << name;
    EXPECT_EQ(animatedPropertyName(static_cast<AnimatedProperty>(33)), "position");
    EXPECT_EQ(animatedPropertyName(static_cast<AnimatedProperty>(-1)), "position");

    EXPECT_TRUE(isObjectProperty(AnimatedProperty::EffectAmount));
    EXPECT_FALSE(isObjectProperty(AnimatedProperty::VisualHoleCenter));
    EXPECT_TRUE(isVisualLayerProperty(AnimatedProperty::VisualHoleCenter));
    EXPECT_TRUE(isVisualLayerProperty(AnimatedProperty::VisualCameraShake));
    // A value past the table must not count as a visual layer property, even though it is larger
    // than the listed ones. A check with a lower bound alone would accept it.
    EXPECT_FALSE(isVisualLayerProperty(static_cast<AnimatedProperty>(33)));
}

TEST(Keyframe, OnlyATickReadsDefaultsAndWritesAllSevenKeys)
{
    const Keyframe keyframe = readRecord<Keyframe>(R"({"timeTick": 6000})");
    Keyframe expected;
    expected.timeTick = 6000;
    EXPECT_EQ(keyframe, expected);
    EXPECT_EQ(keyframe.inInterpolation, KeyframeInterpolation::Linear);
    EXPECT_EQ(keyframe.tangentMode, TangentMode::Auto);
    EXPECT_EQ(writtenKeys(keyframe), (std::vector<std::string>{"inInterpolation", "inTangent", "outInterpolation",
                                                               "outTangent", "tangentMode", "timeTick", "value"}));
    // Reading accepts fractions, but the tick must be written as an integer and not as 6000.0.
    EXPECT_TRUE(json(keyframe)["timeTick"].is_number_integer());
}

TEST(Keyframe, FourFloatArraysTakeTheFirstFourNumbers)
{
    // The tick drops its fraction, so 59.9 becomes 59 and not 60. The fifth number in the value
    // array is ignored and is lost on writing, which puts out four.
    const Keyframe keyframe =
        readRecord<Keyframe>(R"({"timeTick": 59.9, "value": [1, 2, 3, 4, 5], "inTangent": [1, 0.5, -1, 2]})");
    EXPECT_EQ(keyframe.timeTick, 59);
    EXPECT_EQ(keyframe.value, (KeyframeValue{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(keyframe.inTangent, (KeyframeValue{1.0f, 0.5f, -1.0f, 2.0f}));
    EXPECT_EQ(json(keyframe)["value"].size(), 4u);
}

TEST(TimelineTrack, WrongShapesFailWithTheLibraryMessages)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A key that is present with null fails instead of taking its default, which is reserved for
    // absent keys. Arrays that are too long are accepted elsewhere, but three numbers fail when
    // index 3 is read.
    const Case cases[] = {
        {R"([])", "cannot use value() with array"},
        {R"({"id": 5})", "type must be string, but is number"},
        {R"({"objectId": null})", "type must be string, but is null"},
        {R"({"property": 3})", "type must be string, but is number"},
        {R"({"enabled": 1})", "type must be boolean, but is number"},
        {R"({"keyframes": {}})", "type must be array, but is object"},
        {R"({"keyframes": [7]})", "cannot use value() with number"},
        {R"({"keyframes": [{"timeTick": "60"}]})", "type must be number, but is string"},
        {R"({"keyframes": [{"value": [1, 2, 3]}]})", "array index 3 is out of range"},
        {R"({"keyframes": [{"value": "1 2 3 4"}]})", "type must be array, but is string"},
        {R"({"keyframes": [{"outTangent": [1, "2", 3, 4]}]})", "type must be number, but is string"},
        {R"({"keyframes": [{"inTangent": null}]})", "type must be array, but is null"},
        {R"({"keyframes": [{"outInterpolation": null}]})", "type must be string, but is null"},
        {R"({"keyframes": [{"tangentMode": false}]})", "type must be string, but is boolean"},
    };
    for (const Case& c : cases) {
        const std::string message = readFailure<TimelineTrack>(c.text);
        // The library puts an exception id and sometimes more context in front of its text, so the
        // comparison covers the end of the message.
        EXPECT_TRUE(messageEndsWith(message, c.expected)) << c.text << " gave \"" << message << "\"";
    }
}

TEST(TimelineTrack, EveryFieldSurvivesTheDocumentAsRead)
{
    TimelineTrack track;
    track.id = "visual_track-1";
    track.objectId = "visual_layer-2";
    track.property = AnimatedProperty::VisualFiberColorB;
    track.enabled = false;
    Keyframe first;
    first.timeTick = 100;
    first.value = {0.1f, 0.2f, 0.3f, 0.4f};
    first.inInterpolation = keyframeInterpolationFromName("bouncy"); // unknown names are stored as they are
    first.outInterpolation = KeyframeInterpolation::Cubic;
    first.inTangent = {-1.5f, 2.0f, 0.0f, 0.25f};
    // Values such as 0.004f and 1e-7f have no exact binary form. The comparison below is exact, so
    // the written digits must be enough to restore the same float.
    first.outTangent = {3.0f, -4.0f, 0.004f, 1e-7f};
    first.tangentMode = TangentMode::Broken;
    // The copy shares tick 100 with the first keyframe, so the round trip also shows that reading
    // does not merge keyframes at equal ticks.
    Keyframe second = first;
    second.outInterpolation = KeyframeInterpolation::Unset;
    Keyframe third;
    third.timeTick = 50; // out of order: kept in file order, validation judges it
    track.keyframes = {first, second, third};

    EXPECT_EQ(throughDocument(track), track);
}

// Keys out of order, with ties: the tick order, ties in their first order, in the same storage.
TEST(Keyframe, SortByTickKeepsTiesInOrderAndTheStorage)
{
    std::vector<Keyframe> keys;
    // The tag records the position in the input. Sorted by tick, 0 has tag 3, 100 has tags 1 and
    // 4, and 300 has tags 0 and 2; an unstable sort could swap the tags within a tie.
    for (const auto& [tick, tag] : {std::pair{300, 0.0f}, {100, 1.0f}, {300, 2.0f}, {0, 3.0f}, {100, 4.0f}}) {
        Keyframe key;
        key.timeTick = tick;
        key.value = {tag, 0.0f, 0.0f, 0.0f};
        keys.push_back(key);
    }
    // The address is taken after the last push_back, since growing the vector may move its
    // storage. From here on, a change of address can come from the sort alone.
    const Keyframe* storage = keys.data();
    sortKeyframesByTick(keys);
    std::vector<float> tags;
    for (const Keyframe& key : keys)
        tags.push_back(key.value[0]);
    EXPECT_EQ(tags, (std::vector<float>{3.0f, 1.0f, 4.0f, 0.0f, 2.0f}));
    // The sorted keyframes must end up in the allocation they came from, so a sort that builds a
    // new vector and swaps it in would fail here.
    EXPECT_EQ(keys.data(), storage);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(keys.data()) % alignof(Keyframe), 0u);
}

} // namespace
} // namespace kavro_engine
