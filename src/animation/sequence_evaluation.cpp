/*
 * Turns a global time in seconds into one evaluated scene. The first enabled sequence entry in
 * list order whose scene is found and whose end lies after the time is chosen; its start, speed
 * and in point turn the global time into scene-local seconds, and evaluateScene writes the result
 * into the caller's record. When no entry is enabled, the enabled scenes run one after another in
 * project order instead.
 */
#include "animation/sequence_evaluation.hpp"

#include "animation/animation_constants.hpp"
#include "animation/scene_evaluation.hpp"
#include "document/ticks.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

// Lower bound for an entry's speed, so that zero or a negative value still moves forward: at speed
// 0, ten global seconds advance the scene by 0.01 s.
constexpr double kMinimumClipSpeed = 0.001;

// The first enabled scene with the id, or -1.
int32_t findEnabledScene(const Project& project, const std::string& sceneId)
{
    for (std::size_t i = 0; i < project.scenes.size(); ++i) {
        const Scene& scene = project.scenes[i];
        if (scene.enabled && scene.id == sceneId) return static_cast<int32_t>(i);
    }
    return -1;
}

void evaluateBackToBack(const Project& project, double x, SceneEvaluationCache& cache, SceneEvaluation& out)
{
    double start = 0.0;
    for (std::size_t i = 0; i < project.scenes.size(); ++i) {
        const Scene& scene = project.scenes[i];
        if (!scene.enabled) continue;
        // Durations 2 and 3 at x = 2.5: the first scene ends at 2, so the second starts there and
        // gets local time 0.5. A negative duration counts as 0 and cannot pull the next start
        // back.
        const double end = start + std::max(static_cast<double>(scene.duration), 0.0);
        if (x < end || i + 1 == project.scenes.size()) {
            evaluateScene(project, static_cast<int32_t>(i), static_cast<float>(std::max(x - start, 0.0)), x, cache,
                          out);
            out.finished = x >= end;
            return;
        }
        start = end;
    }
    resetSceneEvaluation(out);
}

} // namespace

std::vector<int32_t> sequenceSceneOrder(const Project& project)
{
    std::vector<int32_t> order;
    for (const SequenceEntry& entry : project.sequence) {
        if (!entry.enabled) continue;
        const int32_t index = findEnabledScene(project, entry.sceneId);
        if (index >= 0) order.push_back(index);
    }
    if (!order.empty()) return order;
    for (std::size_t i = 0; i < project.scenes.size(); ++i) {
        if (project.scenes[i].enabled) order.push_back(static_cast<int32_t>(i));
    }
    return order;
}

SceneEvaluation evaluateSequenceAtTime(const Project& project, double globalSeconds)
{
    SceneEvaluationCache cache;
    SceneEvaluation evaluation;
    evaluateSequenceAtTime(project, globalSeconds, cache, evaluation);
    return evaluation;
}

void evaluateSequenceAtTime(const Project& project, double globalSeconds, SceneEvaluationCache& cache,
                            SceneEvaluation& out)
{
    const double x = std::max(globalSeconds, 0.0);
    const SequenceEntry* lastCandidate = nullptr;
    for (const SequenceEntry& entry : project.sequence) {
        if (entry.enabled) lastCandidate = &entry;
    }
    if (!lastCandidate) {
        evaluateBackToBack(project, x, cache, out);
        return;
    }

    for (const SequenceEntry& entry : project.sequence) {
        if (!entry.enabled) continue;
        const int32_t sceneIndex = findEnabledScene(project, entry.sceneId);
        if (sceneIndex < 0) continue;
        const Scene& scene = project.scenes[static_cast<std::size_t>(sceneIndex)];
        const double start = ticksToSeconds(std::max<int64_t>(entry.startTick, 0));
        // Without a positive duration of its own, the clip lasts as long as its scene.
        const int64_t durationTicks =
            entry.durationTick > 0 ? entry.durationTick : secondsToTicks(static_cast<double>(scene.duration));
        const double end = start + ticksToSeconds(durationTicks);
        const bool isLast = &entry == lastCandidate;
        if (x < end || isLast) {
            const double speed = std::max(static_cast<double>(entry.speed), kMinimumClipSpeed);
            // Speed 2, start 10 s, in point 1 s and x = 12 give 2 * 2 + 1 = 5 s. In a gap before
            // the clip, x - start is negative, so the scene runs up towards its in point, held at
            // 0 at the lowest.
            const double local = std::max(speed * (x - start) + ticksToSeconds(entry.inTick), 0.0);
            evaluateScene(project, sceneIndex, static_cast<float>(local), x, cache, out);
            out.finished = x >= end && isLast;
            return;
        }
    }
    resetSceneEvaluation(out);
}

} // namespace kavro_engine
