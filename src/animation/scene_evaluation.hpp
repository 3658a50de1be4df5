#pragma once

// One scene of the project at one scene-local time: content, active visual layers and one snapshot
// per object with its keyframed transform, resolved draw settings, progress and effects. Pure.

#include "animation/keyframe_sampling.hpp"
#include "animation/scene_evaluation_records.hpp"
#include "document/project_records.hpp"
#include "document/rotation_math.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// What one object's sampling keeps between frames beside its tracks' segment hints: the last shortest
// arc of its rotation track, and the segments of its draw-progress track at the two delayed fill times.
struct ObjectSamplingState {
    SlerpArc rotationArc;
    std::array<KeyframeSegmentHint, 2> fillProgressHints;
};

// What evaluation keeps between frames: a scene's enabled tracks with keyframes grouped by target id
// (list order kept inside a group); each object's and visual layer's group by list position, laid
// out in that order with the segment each track was last sampled in; and each object's asset. The
// grouping is rebuilt only when the scene's tracks change (another list, a track moved, enabled,
// emptied or retargeted); the objects' or the layers' groups only when the tracks or one of those
// targets' ids change; an object's asset only when the project's asset list or the object's asset id
// change. Segment hints check themselves against the keys on every use, so key edits need no
// rebuild, as long as each track's keys stay in time order; an edit that leaves them out of order for
// a while calls forgetSegments.
class SceneEvaluationCache {
public:
    // Brings the index up to date with the scene's tracks, objects and visual layers and the project's
    // assets.
    void update(const Project& project, const Scene& scene);
    // The target's tracks, in list order.
    std::span<const TimelineTrack* const> forTarget(std::string_view targetId) const;
    // The tracks of the scene's object or visual layer at that list position, as of the last update.
    std::span<const TimelineTrack* const> forObject(std::size_t index) const;
    std::span<const TimelineTrack* const> forVisualLayer(std::size_t index) const;
    // The segment hints of those tracks, one per track in the same order.
    std::span<KeyframeSegmentHint> hintsForObject(std::size_t index);
    std::span<KeyframeSegmentHint> hintsForVisualLayer(std::size_t index);
    // The project's first asset with the id of the object at that position, or null.
    const AssetRecord* assetForObject(std::size_t index) const;
    // What the sampling of the object at that position kept from the last frame.
    ObjectSamplingState& samplingStateForObject(std::size_t index) { return objectSampling_[index]; }
    // Forgets every kept segment, so that the next samples scan their tracks from the first key. A kept
    // segment trusts the keys before it to stay in time order; a key dragged past others in place
    // (sorted only when the drag ends) breaks that until the keys are sorted again.
    void forgetSegments();

private:
    struct TrackStamp {
        const TimelineTrack* track = nullptr;
        bool active = false;
        std::string objectId;
    };
    // One object or layer: its id when its tracks were found, and where they sit in its table.
    struct TargetSlot {
        std::string id;
        std::size_t offset = 0;
        std::size_t count = 0;
    };
    // The objects or the visual layers in list order, each one's tracks (copied from byTarget_) and
    // their segment hints laid out in that order too: a frame walks them as it samples the targets.
    struct TargetTable {
        std::vector<TargetSlot> slots;
        std::vector<const TimelineTrack*> tracks;
        std::vector<KeyframeSegmentHint> hints; // one per track
    };
    // One object's asset, found again when its asset id differs from `assetId`.
    struct AssetSlot {
        std::string assetId;
        const AssetRecord* asset = nullptr;
    };
    bool tracksMatch(const Scene& scene) const;
    // Whether the project's assets sit where they did, with the same ids, at the last update.
    bool assetsMatch(const Project& project) const;
    void updateObjectAssets(const Project& project, const Scene& scene);
    void rebuildTracks(const Scene& scene);
    template <class Target> void updateTable(const std::vector<Target>& targets, bool force, TargetTable& table);
    static std::span<const TimelineTrack* const> tableTracks(const TargetTable& table, std::size_t index);
    static std::span<KeyframeSegmentHint> tableHints(TargetTable& table, std::size_t index);

    std::vector<TrackStamp> stamps_;             // one per scene track, in list order
    std::vector<const TimelineTrack*> byTarget_; // the active tracks, by target id
    TargetTable objects_;
    TargetTable layers_;
    std::vector<const AssetRecord*> assetStamps_; // the project's assets, in list order
    std::vector<std::string> assetIdStamps_;
    std::vector<AssetSlot> objectAssets_;
    std::vector<ObjectSamplingState> objectSampling_; // one per object, checked against the keys on use
};

SceneEvaluation evaluateScene(const Project& project, int32_t sceneIndex, float localSeconds, double globalSeconds);
// The same into `out`, reusing its lists and texts and the cache's index: a steady frame allocates nothing.
void evaluateScene(const Project& project, int32_t sceneIndex, float localSeconds, double globalSeconds,
                   SceneEvaluationCache& cache, SceneEvaluation& out);
// Every field back to its default; the lists are emptied but keep their storage.
void resetSceneEvaluation(SceneEvaluation& evaluation);

// The first enabled track with keyframes of that target and property, or null.
const TimelineTrack* findTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property);

float sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property, float seconds,
                  float fallback);
// The first three components, or for rotation tracks the rotation sample.
Vec3 sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property, float seconds,
                 const Vec3& fallback);
std::optional<KeyframeValue> sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property,
                                         float seconds);

void applyVisualLayerTracks(const Scene& scene, const SceneVisualLayer& layer, float seconds,
                            RenderVisualLayerSnapshot& snapshot);

Vec3 lerpVec3(const Vec3& a, const Vec3& b, float fraction);
Transform interpolateTransform(const Transform& a, const Transform& b, float fraction);
Transform evaluateTransformKeyframes(std::span<const TransformKeyframe> keyframes, float seconds,
                                     const Transform& fallback);

} // namespace kavro_engine
