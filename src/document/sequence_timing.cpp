#include "document/sequence_timing.hpp"

#include "document/document_constants.hpp"
#include "document/ticks.hpp"

#include <algorithm>
#include <limits>

namespace kavro_engine {

namespace {

Scene* findScene(Project& project, std::string_view sceneId)
{
    for (Scene& scene : project.scenes) {
        if (scene.id == sceneId) return &scene;
    }
    return nullptr;
}

} // namespace

int64_t addTicksSaturating(int64_t a, int64_t b)
{
    constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLowest = std::numeric_limits<int64_t>::lowest();
    if (b > 0 && a > kHighest - b) return kHighest;
    if (b < 0 && a < kLowest - b) return kLowest;
    return a + b;
}

bool applySceneDurationToSequence(Project& project, std::string_view sceneId, int64_t ticks)
{
    // The shift is what the resized clips before this entry (in list order) added up to.
    int64_t shift = 0;
    bool changed = false;
    for (SequenceEntry& entry : project.sequence) {
        if (shift != 0 && entry.startTick >= 0) {
            const int64_t moved = addTicksSaturating(entry.startTick, shift);
            entry.startTick = moved > 0 ? moved : 0;
        }
        if (entry.sceneId != sceneId || entry.durationMode != SequenceDurationMode::Auto) continue;
        const int64_t old = entry.durationTick;
        if (old <= 0) {
            entry.durationTick = ticks;
            changed = true;
        } else if (old != ticks) {
            entry.durationTick = ticks;
            changed = true;
            // old > 0, so negating it cannot overflow.
            shift = addTicksSaturating(shift, addTicksSaturating(ticks, -old));
        }
    }
    return changed;
}

bool setSceneDuration(Project& project, std::string_view sceneId, float seconds)
{
    Scene* scene = findScene(project, sceneId);
    if (scene == nullptr) return false;
    // At least 0.1 s (a NaN gives 0.1 s too), and held below the longest duration, so that an infinity
    // or a huge number never reaches the tick count.
    const float duration =
        seconds > kMinEditedSceneDuration ? std::min(seconds, kMaxEditedSceneDuration) : kMinEditedSceneDuration;
    // A NaN stored duration compares unequal and so counts as a change.
    const bool changed = !(scene->duration == duration);
    scene->duration = duration;
    // The ripple also repairs auto entries whose length disagrees when the duration itself stays.
    const bool rippled = applySceneDurationToSequence(project, sceneId, secondsToTicks(duration));
    return changed || rippled;
}

bool setSequenceDurationMode(Project& project, std::string_view sceneId, SequenceDurationMode mode)
{
    if (mode == SequenceDurationMode::Legacy) return false;
    bool changed = false;
    for (SequenceEntry& entry : project.sequence) {
        if (entry.sceneId != sceneId) continue;
        if (entry.durationMode != mode) changed = true;
        entry.durationMode = mode;
    }
    if (mode == SequenceDurationMode::Custom) return changed;
    const Scene* scene = findScene(project, sceneId);
    if (scene == nullptr) return changed;
    const bool rippled = applySceneDurationToSequence(project, sceneId, secondsToTicks(scene->duration));
    return changed || rippled;
}

int64_t sequenceEndTick(const Project& project)
{
    int64_t end = 0;
    for (const SequenceEntry& entry : project.sequence) {
        if (!entry.enabled || entry.startTick < 0 || entry.durationTick <= 0) continue;
        end = std::max(end, addTicksSaturating(entry.startTick, entry.durationTick));
    }
    return end;
}

} // namespace kavro_engine
