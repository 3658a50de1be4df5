#pragma once

// The project's global timeline: which scene shows at a global time, and the playback order.

#include "animation/scene_evaluation.hpp"
#include "animation/scene_evaluation_records.hpp"
#include "document/project_records.hpp"

#include <cstdint>
#include <vector>

namespace kavro_engine {

// Enabled entries' scenes in list order (a scene once per entry); without any, all enabled scenes.
std::vector<int32_t> sequenceSceneOrder(const Project& project);

// Picks the clip (or, without enabled entries, the scene played back to back) at the global time and
// evaluates its scene; `finished` once the time has reached the end of the last clip.
SceneEvaluation evaluateSequenceAtTime(const Project& project, double globalSeconds);
// The same into `out`, reusing its lists and texts and the cache's track index: a steady frame
// allocates nothing.
void evaluateSequenceAtTime(const Project& project, double globalSeconds, SceneEvaluationCache& cache,
                            SceneEvaluation& out);

} // namespace kavro_engine
