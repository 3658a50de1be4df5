// Mode names outside the tables: kept as values past the table and written back as they were read.

#include "document/unlisted_words.hpp"

#include "document/scene_records.hpp"
#include "document/track_records.hpp"
#include "document/visual_layer_records.hpp"

#include "support/record_round_trip.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::readRecord;

TEST(UnlistedWords, NamesOutsideTheTablesReadBackAsWritten)
{
    // Case differs, spaces, an empty name where the table has none, and text with no ASCII letters.
    const char* words[] = {"Cubic", "bouncy", " linear", "", "über-weich", "auto "};
    for (const char* word : words) {
        EXPECT_EQ(keyframeInterpolationName(keyframeInterpolationFromName(word)), word);
        EXPECT_EQ(tangentModeName(tangentModeFromName(word)), word);
        EXPECT_EQ(drawModeName(drawModeFromName(word)), word);
        EXPECT_EQ(visualLayerTypeName(visualLayerTypeFromName(word)), word);
    }
    // Equal words are equal values whichever table read them; different words differ.
    EXPECT_EQ(keyframeInterpolationFromName("bouncy"), keyframeInterpolationFromName(std::string("bou") + "ncy"));
    EXPECT_NE(keyframeInterpolationFromName("bouncy"), keyframeInterpolationFromName("Cubic"));
    EXPECT_EQ(static_cast<uint16_t>(tangentModeFromName("bouncy")),
              static_cast<uint16_t>(keyframeInterpolationFromName("bouncy")));
    // An unlisted interpolation is neither unset nor any listed one.
    const KeyframeInterpolation unlisted = keyframeInterpolationFromName("Cubic");
    for (const EnumKey<KeyframeInterpolation>& entry : kKeyframeInterpolationKeys)
        EXPECT_NE(unlisted, entry.value) << entry.key;
    EXPECT_EQ(unlistedWord(65000), "");
}

TEST(UnlistedWords, RecordsWriteTheirWordsBack)
{
    const std::string keyframe =
        R"({"inInterpolation":"Smooth","inTangent":[0,0,0,0],"outInterpolation":"","outTangent":[0,0,0,0],)"
        R"("tangentMode":"free","timeTick":0,"value":[0,0,0,0]})";
    EXPECT_EQ(json(readRecord<Keyframe>(keyframe)), json::parse(keyframe));

    const DrawSettings draw = readRecord<DrawSettings>(R"({"mode": "instant"})");
    EXPECT_EQ(json(draw)["mode"], "instant");
    EXPECT_EQ(json(DrawSettings{})["mode"], "progressive");

    // A layer of another type keeps its word and, as before, is written without depth-contour settings.
    const SceneVisualLayer layer = readRecord<SceneVisualLayer>(R"({"type": "picture", "depthContour": {}})");
    EXPECT_EQ(json(layer)["type"], "picture");
    EXPECT_FALSE(json(layer).contains("depthContour"));
    EXPECT_TRUE(json(SceneVisualLayer{}).contains("depthContour"));

    const TransformKeyframe legacy = readRecord<TransformKeyframe>(R"({"easing": "ease-in"})");
    EXPECT_EQ(json(legacy)["easing"], "ease-in");
}

TEST(UnlistedWords, ManyThreadsGetOneNumberPerWord)
{
    std::vector<std::vector<uint16_t>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 200; ++i)
                seen[t].push_back(unlistedWordNumber("threaded-" + std::to_string(i)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(unlistedWord(seen[0][17]), "threaded-17");
}

} // namespace
} // namespace kavro_engine
