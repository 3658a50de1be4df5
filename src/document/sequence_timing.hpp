#pragma once

// Clip lengths on the global sequence: a scene's duration ripples through the auto entries that show
// it, and the sequence ends where its last enabled, placed clip ends. Scenes and entries are found by
// their whole scene id.

#include "document/project_records.hpp"

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// Stores seconds held to [0.1 s, kMaxEditedSceneDuration] (NaN gives 0.1 s) as the scene's duration
// and ripples it through the sequence. False, with nothing changed, when no scene has the id.
bool setSceneDuration(Project& project, std::string_view sceneId, float seconds);

// a + b, held at the ends of the tick range instead of overflowing (durations from absurd scene
// lengths saturate at the largest tick).
int64_t addTicksSaturating(int64_t a, int64_t b);

// Sets the mode of every entry of the scene; back to auto the entries take the scene's duration again.
// The legacy mode is refused (false, nothing changed).
bool setSequenceDurationMode(Project& project, std::string_view sceneId, SequenceDurationMode mode);

// Gives the scene's auto entries `ticks` as their duration and moves every placed entry after a
// resized one (in list order) by the change; an entry is never moved below tick 0, and entries with a
// negative start are never moved.
bool applySceneDurationToSequence(Project& project, std::string_view sceneId, int64_t ticks);

// The latest end of an enabled entry with a start of 0 or more and a positive duration; 0 when none.
int64_t sequenceEndTick(const Project& project);

} // namespace kavro_engine
