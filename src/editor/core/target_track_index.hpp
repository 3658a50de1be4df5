#pragma once

// Where one target's tracks sit in its scene's track list, found in one pass and kept while the
// document is unchanged. The Inspector's keyframe indicators ask for a track on every row of every
// frame, and a scene of many objects holds thousands of tracks.

#include "document/scene_records.hpp"
#include "editor/core/undo_history.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace kavro_engine {

inline constexpr std::size_t kIndexedTrackProperties =
    static_cast<std::size_t>(AnimatedProperty::VisualCameraShake) + 1;

struct TargetTrackIndex {
    std::optional<DocumentRevision> revision; // empty: nothing indexed yet
    const Scene* scene = nullptr;
    std::size_t trackCount = 0;
    std::string targetId;                                     // an object or visual layer id
    std::array<std::size_t, kIndexedTrackProperties> first{}; // by property: the target's first track, or npos
};

// The target's first track of the property, as `Scene::findObjectTrack` and `findVisualLayerTrack`
// find it. The index is built again when the revision, the scene, its track count or the target
// differ from the indexed ones; a found track is checked before it is returned.
const TimelineTrack* findIndexedTargetTrack(TargetTrackIndex& index, const Scene& scene, const std::string& targetId,
                                            AnimatedProperty property, DocumentRevision revision);

} // namespace kavro_engine
