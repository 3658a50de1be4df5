// One pass over a scene's tracks answers every property of one target until the document changes.

#include "editor/core/target_track_index.hpp"

namespace kavro_engine {

namespace {

constexpr std::size_t kNoTrack = static_cast<std::size_t>(-1);

// Returns the lowest-positioned match, or null when there is none. findIndexedTargetTrack falls
// back to this scan for a property whose number lies beyond the index's slots.
const TimelineTrack* scanTargetTrack(const Scene& scene, const std::string& targetId, AnimatedProperty property)
{
    for (const TimelineTrack& track : scene.tracks) {
        if (track.property == property && track.objectId == targetId) return &track;
    }
    return nullptr;
}

// Takes over the new key, empties the slots, then walks the list from the front. A slot is filled
// only while it still holds kNoTrack, so the first of several tracks with the same property wins,
// as it does in scanTargetTrack.
void buildIndex(TargetTrackIndex& index, const Scene& scene, const std::string& targetId, DocumentRevision revision)
{
    index.revision = revision;
    index.scene = &scene;
    index.trackCount = scene.tracks.size();
    index.targetId = targetId;
    index.first.fill(kNoTrack);
    for (std::size_t at = 0; at < scene.tracks.size(); ++at) {
        const TimelineTrack& track = scene.tracks[at];
        const auto slot = static_cast<std::size_t>(track.property);
        // The range test has to come first, since it guards the array read after it; tracks of
        // properties without a slot are skipped.
        if (slot >= index.first.size() || index.first[slot] != kNoTrack || track.objectId != targetId) continue;
        index.first[slot] = at;
    }
}

bool indexHolds(const TargetTrackIndex& index, const Scene& scene, const std::string& targetId,
                DocumentRevision revision)
{
    return index.revision == revision && index.scene == &scene && index.trackCount == scene.tracks.size() &&
           index.targetId == targetId;
}

} // namespace

const TimelineTrack* findIndexedTargetTrack(TargetTrackIndex& index, const Scene& scene, const std::string& targetId,
                                            AnimatedProperty property, DocumentRevision revision)
{
    const auto slot = static_cast<std::size_t>(property);
    if (slot >= index.first.size()) return scanTargetTrack(scene, targetId, property);
    if (!indexHolds(index, scene, targetId, revision)) buildIndex(index, scene, targetId, revision);
    const std::size_t at = index.first[slot];
    if (at == kNoTrack) return nullptr;
    // The position is within the list here: the index either was just built or matched the present
    // track count. The returned pointer refers into scene.tracks and lasts no longer than that
    // vector's storage.
    const TimelineTrack& track = scene.tracks[at];
    if (track.property == property && track.objectId == targetId) return &track;
    // A track changed in place without a reported change: index again.
    buildIndex(index, scene, targetId, revision);
    return index.first[slot] == kNoTrack ? nullptr : &scene.tracks[index.first[slot]];
}

} // namespace kavro_engine
