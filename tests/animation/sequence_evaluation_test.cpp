/*
 * Checks how a time on the whole project's timeline is mapped to a scene and a time within it.
 * With no enabled entry in the sequence, the enabled scenes play back to back; otherwise the
 * entries act as clips with a start, length, in point and speed. A scene index of -1 means there
 * is nothing to show.
 */
#include "animation/sequence_evaluation.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

Scene scene(const char* id, float duration, bool enabled = true)
{
    Scene result;
    result.id = id;
    result.duration = duration;
    result.enabled = enabled;
    return result;
}

// Start, length and in point are in ticks, 6000 to the second. Tests pass a length of -1 for a
// clip without one of its own.
SequenceEntry clip(const char* sceneId, int64_t startTick, int64_t durationTick = -1, int64_t inTick = 0,
                   float speed = 1.0f)
{
    SequenceEntry entry;
    entry.sceneId = sceneId;
    entry.startTick = startTick;
    entry.durationTick = durationTick;
    entry.inTick = inTick;
    entry.speed = speed;
    return entry;
}

TEST(SequenceEvaluation, BackToBackMode)
{
    Project project;
    EXPECT_EQ(evaluateSequenceAtTime(project, 1.0).sceneIndex, -1);
    EXPECT_FALSE(evaluateSequenceAtTime(project, 1.0).finished);

    project.scenes = {scene("a", 2), scene("b", 5, false), scene("c", 3)};
    SequenceEntry disabled = clip("a", 0);
    disabled.enabled = false;
    // The only entry is disabled, which counts as having no sequence, so back-to-back mode
    // applies.
    project.sequence = {disabled};
    struct Case {
        double x;
        int32_t index;
        float local;
        bool finished;
    };
    // Scene b is skipped and takes no time: a covers 0 to 2 s and c covers 2 to 5 s. So 2.5 is 0.5
    // s into c, and 7 holds c at its end.
    const Case cases[] = {{1.0, 0, 1.0f, false}, {-4.0, 0, 0.0f, false}, {2.5, 2, 0.5f, false}, {7.0, 2, 3.0f, true}};
    for (const Case& c : cases) {
        const SceneEvaluation evaluation = evaluateSequenceAtTime(project, c.x);
        EXPECT_EQ(evaluation.sceneIndex, c.index) << c.x;
        EXPECT_FLOAT_EQ(evaluation.localSeconds, c.local) << c.x;
        EXPECT_EQ(evaluation.finished, c.finished) << c.x;
    }
    EXPECT_EQ(evaluateSequenceAtTime(project, -4.0).globalSeconds, 0.0);
    EXPECT_EQ(sequenceSceneOrder(project), (std::vector<int32_t>{0, 2}));

    project.scenes[2].enabled = false;
    EXPECT_EQ(evaluateSequenceAtTime(project, 7.0).sceneIndex, -1);
}

TEST(SequenceEvaluation, ClipMode)
{
    Project project;
    project.scenes = {scene("a", 4), scene("b", 10)};
    // Clip a shows only the first 2 s of its 4 s scene. Clip b starts at 2 s with an in point of 1
    // s, so 2.5 s maps to 1 + 0.5 = 1.5.
    project.sequence = {clip("a", 0, 12000), clip("b", 12000, -1, 6000, 1.0f)};
    struct Case {
        double x;
        int32_t index;
        float local;
        bool finished;
    };
    const Case cases[] = {
        {1.0, 0, 1.0f, false},  {2.0, 1, 1.0f, false},  // exactly at a clip's end picks the next clip
        {2.5, 1, 1.5f, false},  {12.0, 1, 10.0f, true}, // the last clip's end keeps it and finishes
        {30.0, 1, 10.0f, true},
    };
    for (const Case& c : cases) {
        const SceneEvaluation evaluation = evaluateSequenceAtTime(project, c.x);
        EXPECT_EQ(evaluation.sceneIndex, c.index) << c.x;
        EXPECT_FLOAT_EQ(evaluation.localSeconds, c.local) << c.x;
        EXPECT_EQ(evaluation.finished, c.finished) << c.x;
    }

    // Gaps show the next clip held before its in point; speed 0 counts as 0.001.
    project.sequence = {clip("a", 6000, 6000), clip("b", 24000, 6000, 6000, 0.0f)};
    EXPECT_EQ(evaluateSequenceAtTime(project, 0.5).sceneIndex, 0);
    EXPECT_FLOAT_EQ(evaluateSequenceAtTime(project, 0.5).localSeconds, 0.0f);
    EXPECT_EQ(evaluateSequenceAtTime(project, 3.0).sceneIndex, 1);
    // 5 s is one second into clip b: 1 + 1 * 0.001 = 1.001.
    EXPECT_NEAR(evaluateSequenceAtTime(project, 5.0).localSeconds, 1.001f, 1e-6f);
}

TEST(SequenceEvaluation, MissingScenesAndOrder)
{
    Project project;
    project.scenes = {scene("a", 2), scene("b", 2)};
    project.sequence = {clip("b", 0), clip("missing", 0), clip("b", 12000)};
    // An entry naming no known scene is left out, while a scene used twice is listed twice.
    EXPECT_EQ(sequenceSceneOrder(project), (std::vector<int32_t>{1, 1}));

    project.sequence = {clip("missing", 0)};
    // With no usable entry the order falls back to the scenes themselves, yet evaluation stays in
    // clip mode and finds nothing to show.
    EXPECT_EQ(sequenceSceneOrder(project), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(evaluateSequenceAtTime(project, 1.0).sceneIndex, -1);
}

} // namespace
} // namespace kavro_engine
