/*
 * Turns a project, a scene index and a scene-local time into one SceneEvaluation, by copying each
 * target's static values and then overriding them with keyframe samples. evaluateScene resets the
 * output, clamps the time, brings the cache up to date and fills a snapshot for each active visual
 * layer and each object. The cache hands out a target's tracks and segment hints by list position,
 * TargetTracks turns them into a lookup by property, and the sample helpers read a track or use a
 * fallback. The cache holds addresses of the scene's tracks, so update must run after a change to
 * the track list and before the positional lookups. findTrack, sampleTrack and
 * applyVisualLayerTracks work without the cache by scanning the scene's tracks.
 */
#include "animation/scene_evaluation.hpp"

#include "animation/animation_constants.hpp"
#include "animation/evaluation_clamp.hpp"
#include "animation/draw_profile_resolution.hpp"
#include "animation/effects.hpp"
#include "animation/keyframe_sampling.hpp"
#include "document/rotation_math.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace kavro_engine {

namespace {

// Scene evaluation floors.
constexpr float kMinimumDrawDuration = 0.01f;
// Keeps the third progress sample of an object at least this far behind the second.
constexpr float kMinimumFillDuration = 0.01f;
// A layer with zero or negative duration still counts as active for this long from its start.
constexpr float kMinimumLayerDuration = 0.001f;
// A layer with zero or negative speed still advances its media, at this rate.
constexpr float kMinimumLayerSpeed = 0.001f;
// Divisor floor for two transform keys that share a time.
constexpr float kMinimumTransformKeySpan = 0.0001f;

// One track of a target with its segment hint (null where nothing is kept between frames).
struct TrackSample {
    const TimelineTrack* track = nullptr;
    KeyframeSegmentHint* hint = nullptr;
};

// The first track of each property in [First, Last] among one target's tracks (enabled, with
// keyframes, in scene list order), found in one pass: evaluation asks for most properties of every
// target each frame. Properties outside the range have no track here.
template <AnimatedProperty First, AnimatedProperty Last> class TargetTracks {
public:
    // hints runs parallel to tracks: hints[i] belongs to tracks[i]. Tracks beyond the end of hints
    // get a null hint and are sampled without kept state, which is how the default empty span
    // works.
    explicit TargetTracks(std::span<const TimelineTrack* const> tracks, std::span<KeyframeSegmentHint> hints = {})
    {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const std::size_t index = slot(tracks[i]->property);
            // Skips both properties outside the range and later tracks of a property already seen.
            // The first track in list order therefore wins, as it does in findTrack.
            if (index >= byProperty_.size() || byProperty_[index].track) continue;
            byProperty_[index] = {tracks[i], i < hints.size() ? &hints[i] : nullptr};
        }
    }

    TrackSample find(AnimatedProperty property) const
    {
        const std::size_t index = slot(property);
        return index < byProperty_.size() ? byProperty_[index] : TrackSample{};
    }

private:
    // Past the end for properties outside the range (those below it wrap around).
    static std::size_t slot(AnimatedProperty property)
    {
        return static_cast<std::size_t>(static_cast<int64_t>(property) - static_cast<int64_t>(First));
    }

    // One slot for each enum value from First to Last inclusive, so the properties looked up
    // through one alias must lie between its two bounds in AnimatedProperty. One placed outside
    // them would be found as having no track.
    std::array<TrackSample, static_cast<std::size_t>(Last) - static_cast<std::size_t>(First) + 1> byProperty_{};
};

using ObjectTracks = TargetTracks<AnimatedProperty::Position, AnimatedProperty::EffectAmount>;
using LayerTracks = TargetTracks<AnimatedProperty::VisualHoleCenter, AnimatedProperty::VisualCameraShake>;

// Needs a non-null track; the callers test for it first.
KeyframeValue sampleKeys(const TrackSample& sample, float seconds)
{
    const std::span<const Keyframe> keys = sample.track->keyframes;
    return sample.hint ? evaluateKeyframes(keys, seconds, *sample.hint) : evaluateKeyframes(keys, seconds);
}

float sampleScalar(const TrackSample& sample, float seconds, float fallback)
{
    if (!sample.track) return fallback;
    return sampleKeys(sample, seconds)[0];
}

// A rotation track takes its own sampling path here and ignores the hint. fillObjectSnapshot
// samples rotation itself instead, so that it can pass the kept arc and hint.
Vec3 sampleVector(const TrackSample& sample, float seconds, const Vec3& fallback)
{
    if (!sample.track) return fallback;
    if (sample.track->property == AnimatedProperty::Rotation)
        return evaluateRotationKeyframes(sample.track->keyframes, seconds);
    const KeyframeValue value = sampleKeys(sample, seconds);
    return {value[0], value[1], value[2]};
}

// An empty result tells the caller to leave its field alone, where the fallback variants would
// need the current value passed in.
std::optional<KeyframeValue> sampleValue(const TrackSample& sample, float seconds)
{
    if (!sample.track) return std::nullopt;
    return sampleKeys(sample, seconds);
}

// Writes the track's first component, clamped, into the field when the layer has such a track.
void sampleLayerScalar(const LayerTracks& tracks, AnimatedProperty property, float seconds, float low, float high,
                       float& field)
{
    if (const auto value = sampleValue(tracks.find(property), seconds)) field = clampRange((*value)[0], low, high);
}

// Replaces all four components or none; each is clamped to 0..1 separately.
void sampleFiberColorTrack(const LayerTracks& tracks, AnimatedProperty property, float seconds, Color4& color)
{
    const auto value = sampleValue(tracks.find(property), seconds);
    if (!value) return;
    color = {clampRange((*value)[0], 0.0f, 1.0f), clampRange((*value)[1], 0.0f, 1.0f),
             clampRange((*value)[2], 0.0f, 1.0f), clampRange((*value)[3], 0.0f, 1.0f)};
}

// Declared early because fillLayerSnapshot calls it; the definition is in the reopened unnamed
// namespace further down.
void applyLayerTracks(const LayerTracks& tracks, float t, RenderVisualLayerSnapshot& snapshot);

void fillLayerSnapshot(const LayerTracks& tracks, const SceneVisualLayer& layer, float t,
                       RenderVisualLayerSnapshot& snapshot)
{
    static const RenderVisualLayerSnapshot defaults;
    // The whole snapshot is overwritten first, since it may hold a different layer from the last
    // frame. Copy assignment lets its strings reuse the storage they have.
    snapshot = defaults;
    snapshot.id = layer.id;
    snapshot.name = layer.name;
    snapshot.assetId = layer.assetId;
    snapshot.type = layer.type;
    snapshot.visible = true;
    snapshot.transform = layer.transform;
    snapshot.loop = layer.loop;
    snapshot.hole = layer.hole;
    snapshot.depthContour = layer.depthContour;
    // Time since the layer's start, scaled by speed and shifted by the in point. With start 2,
    // speed 2 and inPoint 1, t = 5 gives 3 * 2 + 1 = 7. The time before the start counts as zero,
    // giving inPoint itself.
    snapshot.mediaSeconds = std::max(t - layer.start, 0.0f) * std::max(layer.speed, kMinimumLayerSpeed) + layer.inPoint;
    // Must come after the static hole and contour values are copied, because tracks overwrite just
    // the fields they animate.
    applyLayerTracks(tracks, t, snapshot);
}

// Both ends are inclusive: a layer with start 2 and duration 3 is active at t = 2 and still at t =
// 5. A disabled scene has no active layers.
bool layerActive(const Scene& scene, const SceneVisualLayer& layer, float t)
{
    if (!layer.enabled || !scene.enabled) return false;
    if (layer.start > t) return false;
    return !(t > layer.start + std::max(layer.duration, kMinimumLayerDuration));
}

// Drawing progress of the object's own timing at time x.
float drawCurve(const DrawSettings& draw, float x)
{
    // With start 1, duration 2 and speed 1, x = 2 gives 0.5; speed 2 gives 1 at the same time.
    // Times before the start come out negative and clamp to 0.
    return clampRange((x - draw.start) / std::max(draw.duration, kMinimumDrawDuration) * draw.speed, 0.0f, 1.0f);
}

// tracks, asset and sampling must belong to this object. The order matters: resolved draw settings
// serve as fallbacks for their tracks, the fill times need the sampled delay and duration, and
// effects run last on the finished values.
void fillObjectSnapshot(const Project& project, const Scene& scene, const ObjectTracks& tracks,
                        const AssetRecord* asset, ObjectSamplingState& sampling, const SceneObject& object, float t,
                        RenderObjectSnapshot& snapshot)
{
    // Every field is written here, the effects' outputs from their defaults: a reused snapshot keeps
    // its texts' storage and copies each text once.
    resetEffectOutputs(snapshot);
    snapshot.id = object.id;
    snapshot.name = object.name;
    snapshot.assetId = object.assetId;
    // A disabled object still gets a snapshot, marked invisible, so snapshots keep the same
    // positions as scene.objects.
    snapshot.visible = object.enabled && scene.enabled;
    const TrackSample position = tracks.find(AnimatedProperty::Position);
    const TrackSample rotation = tracks.find(AnimatedProperty::Rotation);
    const TrackSample scale = tracks.find(AnimatedProperty::Scale);
    // A single position, rotation or scale track switches the whole transform to tracks. The
    // properties without one then come from object.transform, and transformKeyframes is ignored.
    if (position.track || rotation.track || scale.track) {
        snapshot.position = sampleVector(position, t, object.transform.position);
        snapshot.rotation = object.transform.rotation;
        if (rotation.track) {
            const std::span<const Keyframe> keys = rotation.track->keyframes;
            // Both forms pass the object's kept arc; the hint is added when the cache supplied
            // one.
            snapshot.rotation = rotation.hint ? evaluateRotationKeyframes(keys, t, sampling.rotationArc, *rotation.hint)
                                              : evaluateRotationKeyframes(keys, t, sampling.rotationArc);
        }
        snapshot.scale = sampleVector(scale, t, object.transform.scale);
    } else {
        const Transform transform = evaluateTransformKeyframes(object.transformKeyframes, t, object.transform);
        snapshot.position = transform.position;
        snapshot.rotation = transform.rotation;
        snapshot.scale = transform.scale;
    }

    // Has to precede the track sampling below, which reads the resolved values as fallbacks and
    // writes the results back into the same settings.
    resolveDrawSettings(project, object, asset, snapshot.draw);
    DrawSettings& draw = snapshot.draw;
    // The progress track is sampled at three times a frame; each keeps its own segment.
    const TrackSample progress = tracks.find(AnimatedProperty::DrawProgress);
    // Progress at any time x: the track's value if there is one, otherwise the curve from the
    // object's start, duration and speed. The passed hint is used just when the track came with
    // one, so evaluation without hints stays without them at all three times.
    auto progressAt = [&](float x, KeyframeSegmentHint* hint) {
        const TrackSample sample{progress.track, progress.hint ? hint : nullptr};
        return clampRange(sampleScalar(sample, x, drawCurve(draw, x)), 0.0f, 1.0f);
    };
    snapshot.drawProgress = progressAt(t, progress.hint);
    draw.opacity = clampRange(sampleScalar(tracks.find(AnimatedProperty::Opacity), t, draw.opacity), 0.0f, 1.0f);
    draw.modelFillOpacity =
        clampRange(sampleScalar(tracks.find(AnimatedProperty::ModelFillOpacity), t, draw.modelFillOpacity), 0.0f, 1.0f);
    // Delay and duration are settled before the two fill samples below, which subtract them from
    // t.
    draw.fillDelay = atLeast(sampleScalar(tracks.find(AnimatedProperty::FillDelay), t, draw.fillDelay), 0.0f);
    draw.fillDuration =
        atLeast(sampleScalar(tracks.find(AnimatedProperty::FillDuration), t, draw.fillDuration), kMinimumFillDuration);
    // Fill follows the drawing by looking up earlier progress. With start 0, duration 2, speed 1,
    // fillDelay 0.5 and fillDuration 1, t = 2 gives drawProgress 1, fillProgress 0.75 (time 1.5)
    // and fillCompleteProgress 0.25 (time 0.5). Each time has its own hint, so the three samples
    // don't overwrite one another's segment.
    snapshot.fillProgress = progressAt(t - draw.fillDelay, &sampling.fillProgressHints[0]);
    snapshot.fillCompleteProgress = progressAt(t - draw.fillDelay - draw.fillDuration, &sampling.fillProgressHints[1]);

    // Effects receive the snapshot after transform, draw settings and progress are final for this
    // time.
    applyEffects(object.effects, t, snapshot);
}

} // namespace

// Scans the list on each call and compares the id string last, after the cheaper tests. The result
// points into scene.tracks, so it lasts only until that vector reallocates or the track is moved.
const TimelineTrack* findTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property)
{
    for (const TimelineTrack& track : scene.tracks) {
        if (!track.enabled || track.property != property || track.keyframes.empty()) continue;
        if (track.objectId != targetId) continue;
        return &track;
    }
    return nullptr;
}

// The track is wrapped without a hint, so this and the two overloads below keep nothing between
// calls.
float sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property, float seconds,
                  float fallback)
{
    return sampleScalar({findTrack(scene, targetId, property)}, seconds, fallback);
}

Vec3 sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property, float seconds,
                 const Vec3& fallback)
{
    return sampleVector({findTrack(scene, targetId, property)}, seconds, fallback);
}

std::optional<KeyframeValue> sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property,
                                         float seconds)
{
    return sampleValue({findTrack(scene, targetId, property)}, seconds);
}

// Builds the layer's track list by the same test and in the same order as the cache does, so both
// routes pick the same track when a property has several. Fields without a track keep what the
// snapshot already holds.
void applyVisualLayerTracks(const Scene& scene, const SceneVisualLayer& layer, float t,
                            RenderVisualLayerSnapshot& snapshot)
{
    std::vector<const TimelineTrack*> tracks;
    for (const TimelineTrack& track : scene.tracks) {
        if (track.enabled && !track.keyframes.empty() && track.objectId == layer.id) tracks.push_back(&track);
    }
    applyLayerTracks(LayerTracks(tracks), t, snapshot);
}

namespace {

void applyLayerTracks(const LayerTracks& tracks, float t, RenderVisualLayerSnapshot& snapshot)
{
    VisualLayerHole& hole = snapshot.hole;
    if (const auto center = sampleValue(tracks.find(AnimatedProperty::VisualHoleCenter), t)) {
        hole.center.x = (*center)[0];
        hole.center.y = (*center)[1];
    }
    // Width and height have a floor but no upper limit; the center above is not limited at all.
    if (const auto size = sampleValue(tracks.find(AnimatedProperty::VisualHoleSize), t)) {
        hole.width = atLeast((*size)[0], 0.01f);
        hole.height = atLeast((*size)[1], 0.01f);
    }
    struct ScalarTrack {
        AnimatedProperty property;
        float low;
        float high;
        float* field;
    };
    DepthContourSettings& contour = snapshot.depthContour;
    // Each row gives a track, its permitted range and the field it writes; a VisualHoleFeather key
    // of 0.2 arrives as 0.05. The pointers lead into this snapshot, so the table is built anew on
    // each call. A property added here must also lie within the range of LayerTracks, or its track
    // is never found.
    const ScalarTrack scalars[] = {
        {AnimatedProperty::VisualHoleRotation, -180.0f, 180.0f, &hole.rotation},
        {AnimatedProperty::VisualHoleRoughness, 0.0f, 2.0f, &hole.roughness},
        {AnimatedProperty::VisualHoleFineRoughness, 0.0f, 2.0f, &hole.fineRoughness},
        {AnimatedProperty::VisualHoleToothAmount, 0.0f, 2.0f, &hole.toothAmount},
        {AnimatedProperty::VisualHoleEdgeDepth, 0.0f, 0.2f, &hole.edgeDepth},
        {AnimatedProperty::VisualHoleFeather, 0.0f, 0.05f, &hole.feather},
        {AnimatedProperty::VisualHoleRimShadow, 0.0f, 1.0f, &hole.rimShadow},
        {AnimatedProperty::VisualRgbMix, 0.0f, 1.0f, &contour.rgbMix},
        {AnimatedProperty::VisualRgbBackgroundCutoff, 0.0f, 1.0f, &contour.rgbBackgroundCutoff},
        {AnimatedProperty::VisualAmbient, 0.0f, 2.0f, &contour.ambient},
        {AnimatedProperty::VisualContourStrength, 0.0f, 3.0f, &contour.contourStrength},
        {AnimatedProperty::VisualContourVariation, 0.0f, 1.0f, &contour.contourVariation},
        {AnimatedProperty::VisualContourBreakup, 0.0f, 1.0f, &contour.contourBreakup},
        {AnimatedProperty::VisualContourEchoes, 0.0f, 1.0f, &contour.contourEchoes},
        {AnimatedProperty::VisualFieldWarp, 0.0f, 1.0f, &contour.fieldWarp},
        {AnimatedProperty::VisualFibers, 0.0f, 2.0f, &contour.fibers},
        {AnimatedProperty::VisualPalettePeriod, 0.1f, 60.0f, &contour.palettePeriod},
        {AnimatedProperty::VisualFeedback, 0.0f, 0.995f, &contour.feedback},
        {AnimatedProperty::VisualKavroMix, 0.0f, 1.0f, &contour.kavroMix},
        {AnimatedProperty::VisualCameraShake, 0.0f, 2.0f, &contour.cameraShake},
    };
    for (const ScalarTrack& scalar : scalars) {
        sampleLayerScalar(tracks, scalar.property, t, scalar.low, scalar.high, *scalar.field);
    }
    sampleFiberColorTrack(tracks, AnimatedProperty::VisualFiberColorA, t, contour.fiberColorA);
    sampleFiberColorTrack(tracks, AnimatedProperty::VisualFiberColorB, t, contour.fiberColorB);
}

} // namespace

// The factor is not clamped: 0.25 between 2 and 6 gives 3, while values outside 0..1 continue past
// the ends.
Vec3 lerpVec3(const Vec3& a, const Vec3& b, float f)
{
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// Rotation goes through slerpEuler, not through a blend of each angle on its own.
Transform interpolateTransform(const Transform& a, const Transform& b, float fraction)
{
    return {lerpVec3(a.position, b.position, fraction), slerpEuler(a.rotation, b.rotation, fraction),
            lerpVec3(a.scale, b.scale, fraction)};
}

// Expects keys in ascending time order. The first and last values hold outside the keyed span,
// which also settles a list with a single key before the search starts.
Transform evaluateTransformKeyframes(std::span<const TransformKeyframe> keyframes, float t, const Transform& fallback)
{
    if (keyframes.empty()) return fallback;
    if (t <= keyframes.front().time) return keyframes.front().value;
    if (t >= keyframes.back().time) return keyframes.back().value;
    std::size_t index = 1;
    // Stops at the first key not earlier than t, beginning at 1 so that a previous key exists. For
    // key times 0, 1 and 3, t = 2 stops at index 2, and the fraction between keys 1 and 3 is 0.5.
    while (index + 1 < keyframes.size() && keyframes[index].time < t)
        ++index;
    const TransformKeyframe& prev = keyframes[index - 1];
    const TransformKeyframe& next = keyframes[index];
    const float f = (t - prev.time) / std::max(next.time - prev.time, kMinimumTransformKeySpan);
    // The easing of the earlier key shapes the segment; that of the last key has no effect.
    return interpolateTransform(prev.value, next.value, applyEasing(f, prev.easing));
}

// Tracks come first because both tables copy their groups out of byTarget_, and a rebuild forces
// both to be laid out again. Sampling states are merely resized, so they stay with a list
// position, not with an object's id.
void SceneEvaluationCache::update(const Project& project, const Scene& scene)
{
    const bool tracksChanged = !tracksMatch(scene);
    if (tracksChanged) rebuildTracks(scene);
    updateTable(scene.objects, tracksChanged, objects_);
    updateTable(scene.visualLayers, tracksChanged, layers_);
    updateObjectAssets(project, scene);
    objectSampling_.resize(scene.objects.size());
}

// Compares stored addresses without following them, so stamps of a list that has since been
// reallocated can still be checked. The copied ids catch an id edited in place, where the address
// stays the same.
bool SceneEvaluationCache::assetsMatch(const Project& project) const
{
    if (assetStamps_.size() != project.assets.size()) return false;
    for (std::size_t i = 0; i < assetStamps_.size(); ++i) {
        if (assetStamps_[i] != &project.assets[i] || assetIdStamps_[i] != project.assets[i].id) return false;
    }
    return true;
}

// Unchanged assets and asset ids keep their answer: the first asset with the id is the same record.
void SceneEvaluationCache::updateObjectAssets(const Project& project, const Scene& scene)
{
    bool force = !assetsMatch(project);
    if (force) {
        assetStamps_.resize(project.assets.size());
        assetIdStamps_.resize(project.assets.size());
        for (std::size_t i = 0; i < project.assets.size(); ++i) {
            assetStamps_[i] = &project.assets[i];
            assetIdStamps_[i] = project.assets[i].id;
        }
    }
    // A changed object count forces a lookup for each object, since a new slot's empty assetId
    // could otherwise equal an object's empty id and skip it.
    if (objectAssets_.size() != scene.objects.size()) {
        objectAssets_.resize(scene.objects.size());
        force = true;
    }
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        AssetSlot& slot = objectAssets_[i];
        const std::string& assetId = scene.objects[i].assetId;
        if (!force && slot.assetId == assetId) continue;
        slot.assetId = assetId;
        slot.asset = findAsset(project, assetId);
    }
}

const AssetRecord* SceneEvaluationCache::assetForObject(std::size_t index) const
{
    return index < objectAssets_.size() ? objectAssets_[index].asset : nullptr;
}

// Inactive tracks are stamped too, so that enabling one or giving it keys is noticed by
// tracksMatch. They stay out of byTarget_.
void SceneEvaluationCache::rebuildTracks(const Scene& scene)
{
    stamps_.resize(scene.tracks.size());
    byTarget_.clear();
    for (std::size_t i = 0; i < scene.tracks.size(); ++i) {
        const TimelineTrack& track = scene.tracks[i];
        TrackStamp& stamp = stamps_[i];
        stamp.track = &track;
        stamp.active = track.enabled && !track.keyframes.empty();
        stamp.objectId = track.objectId;
        if (stamp.active) byTarget_.push_back(&track);
    }
    // Sorting by id lets forTarget use a binary search. It must be stable, because the first track
    // of a property wins and list order decides which one is first.
    std::stable_sort(byTarget_.begin(), byTarget_.end(),
                     [](const TimelineTrack* a, const TimelineTrack* b) { return a->objectId < b->objectId; });
}

// A track's property and key values are not compared: TargetTracks reads the property from the
// track each time it is built, and the sampling reads the current keys.
bool SceneEvaluationCache::tracksMatch(const Scene& scene) const
{
    if (stamps_.size() != scene.tracks.size()) return false;
    for (std::size_t i = 0; i < stamps_.size(); ++i) {
        const TimelineTrack& track = scene.tracks[i];
        const TrackStamp& stamp = stamps_[i];
        if (stamp.track != &track || stamp.active != (track.enabled && !track.keyframes.empty()) ||
            stamp.objectId != track.objectId)
            return false;
    }
    return true;
}

// The table is laid out again when a target's id changed, or when the tracks did; its hints start over.
template <class Target>
void SceneEvaluationCache::updateTable(const std::vector<Target>& targets, bool force, TargetTable& table)
{
    if (!force) {
        // With both end iterators given, std::equal also reports a difference in length, so added
        // or removed targets force a new layout.
        force = !std::equal(targets.begin(), targets.end(), table.slots.begin(), table.slots.end(),
                            [](const Target& target, const TargetSlot& slot) { return target.id == slot.id; });
    }
    if (!force) return;
    table.slots.resize(targets.size());
    table.tracks.clear();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        TargetSlot& slot = table.slots[i];
        slot.id = targets[i].id;
        const std::span<const TimelineTrack* const> group = forTarget(slot.id);
        // The offset is taken before the group is appended. Groups of 2, 0 and 3 tracks get
        // offsets 0, 2 and 2; a target without tracks keeps a slot with count 0.
        slot.offset = table.tracks.size();
        slot.count = group.size();
        table.tracks.insert(table.tracks.end(), group.begin(), group.end());
    }
    // Hints share the offsets of the tracks, so after a new layout the old ones would sit beside
    // the wrong tracks.
    table.hints.assign(table.tracks.size(), KeyframeSegmentHint{});
}

// The span points into the table and holds until the table is next laid out. An index past the end
// gives an empty span, so that target is evaluated from its static values.
std::span<const TimelineTrack* const> SceneEvaluationCache::tableTracks(const TargetTable& table, std::size_t index)
{
    if (index >= table.slots.size()) return {};
    return {table.tracks.data() + table.slots[index].offset, table.slots[index].count};
}

std::span<KeyframeSegmentHint> SceneEvaluationCache::tableHints(TargetTable& table, std::size_t index)
{
    if (index >= table.slots.size()) return {};
    return {table.hints.data() + table.slots[index].offset, table.slots[index].count};
}

// Clears the hints of both tables and of the delayed fill samples; the kept rotation arcs are left
// as they are.
void SceneEvaluationCache::forgetSegments()
{
    std::fill(objects_.hints.begin(), objects_.hints.end(), KeyframeSegmentHint{});
    std::fill(layers_.hints.begin(), layers_.hints.end(), KeyframeSegmentHint{});
    for (ObjectSamplingState& state : objectSampling_)
        state.fillProgressHints = {};
}

std::span<KeyframeSegmentHint> SceneEvaluationCache::hintsForObject(std::size_t index)
{
    return tableHints(objects_, index);
}

std::span<KeyframeSegmentHint> SceneEvaluationCache::hintsForVisualLayer(std::size_t index)
{
    return tableHints(layers_, index);
}

std::span<const TimelineTrack* const> SceneEvaluationCache::forObject(std::size_t index) const
{
    return tableTracks(objects_, index);
}

std::span<const TimelineTrack* const> SceneEvaluationCache::forVisualLayer(std::size_t index) const
{
    return tableTracks(layers_, index);
}

// An id without active tracks gives an empty span. For tracks sorted as a, b, b, d, looking up b
// gives offset 1 and count 2, and c gives offset 3 and count 0.
std::span<const TimelineTrack* const> SceneEvaluationCache::forTarget(std::string_view targetId) const
{
    // equal_range compares in both directions, so both argument orders are needed. Comparing
    // against the view avoids building a string or a dummy track for the search.
    struct TargetOrder {
        bool operator()(const TimelineTrack* track, std::string_view id) const { return track->objectId < id; }
        bool operator()(std::string_view id, const TimelineTrack* track) const { return id < track->objectId; }
    };
    const auto range = std::equal_range(byTarget_.begin(), byTarget_.end(), targetId, TargetOrder{});
    const auto offset = static_cast<std::size_t>(range.first - byTarget_.begin());
    const auto count = static_cast<std::size_t>(range.second - range.first);
    return {byTarget_.data() + offset, count};
}

namespace {

// The lists step aside while the rest is copied from the defaults, then come back with their
// snapshots, whose texts' storage the next frame reuses.
void resetKeepingSnapshots(SceneEvaluation& evaluation)
{
    static const SceneEvaluation defaults;
    std::vector<RenderObjectSnapshot> objects;
    std::vector<RenderVisualLayerSnapshot> visualLayers;
    objects.swap(evaluation.objects);
    visualLayers.swap(evaluation.visualLayers);
    evaluation = defaults;
    evaluation.objects.swap(objects);
    evaluation.visualLayers.swap(visualLayers);
}

} // namespace

// Clearing the lists destroys the snapshots and their texts' storage, unlike the per-frame reset,
// which keeps them for reuse.
void resetSceneEvaluation(SceneEvaluation& evaluation)
{
    resetKeepingSnapshots(evaluation);
    evaluation.objects.clear();
    evaluation.visualLayers.clear();
}

// Starts from an empty cache, so each call groups the tracks and looks up the assets again;
// repeated evaluation is cheaper with the overload below.
SceneEvaluation evaluateScene(const Project& project, int32_t sceneIndex, float localSeconds, double globalSeconds)
{
    SceneEvaluationCache cache;
    SceneEvaluation evaluation;
    evaluateScene(project, sceneIndex, localSeconds, globalSeconds, cache, evaluation);
    return evaluation;
}

// Pass the same cache and out from frame to frame to gain from the reuse. A different scene may
// follow, since update compares the tracks and targets with what it stored.
void evaluateScene(const Project& project, int32_t sceneIndex, float localSeconds, double globalSeconds,
                   SceneEvaluationCache& cache, SceneEvaluation& out)
{
    resetKeepingSnapshots(out);
    out.globalSeconds = globalSeconds;
    out.sceneIndex = sceneIndex;
    // An index outside the list leaves default values and empty lists, though sceneIndex and
    // globalSeconds still hold what was passed. The cache is not touched.
    if (sceneIndex < 0 || static_cast<std::size_t>(sceneIndex) >= project.scenes.size()) {
        out.objects.clear();
        out.visualLayers.clear();
        return;
    }
    const Scene& scene = project.scenes[static_cast<std::size_t>(sceneIndex)];
    out.sceneEnabled = scene.enabled;
    // For a duration of 4, -1 becomes 0 and 9 becomes 4; a negative duration pins the time to 0.
    // Everything below uses this clamped time.
    const float t = clampRange(localSeconds, 0.0f, std::max(scene.duration, 0.0f));
    out.localSeconds = t;
    out.content = evaluateSceneContent(scene, t);
    // Must run before the loops: samplingStateForObject indexes without a bounds check and relies
    // on the list having been resized here.
    cache.update(project, scene);

    // Snapshots are filled in place; the lists only grow past their largest frame so far.
    std::size_t layers = 0;
    for (std::size_t i = 0; i < scene.visualLayers.size(); ++i) {
        const SceneVisualLayer& layer = scene.visualLayers[i];
        if (!layerActive(scene, layer, t)) continue;
        // layers counts the output snapshots while i follows the scene's list, which the cache is
        // indexed by. If layers 0 and 2 are active, they fill outputs 0 and 1 but take their
        // tracks from positions 0 and 2.
        if (layers == out.visualLayers.size()) out.visualLayers.emplace_back();
        fillLayerSnapshot(LayerTracks(cache.forVisualLayer(i), cache.hintsForVisualLayer(i)), layer, t,
                          out.visualLayers[layers++]);
    }
    // Drops snapshots left from an earlier frame with more active layers.
    out.visualLayers.resize(layers);
    out.objects.resize(scene.objects.size());
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = scene.objects[i];
        fillObjectSnapshot(project, scene, ObjectTracks(cache.forObject(i), cache.hintsForObject(i)),
                           cache.assetForObject(i), cache.samplingStateForObject(i), object, t, out.objects[i]);
    }
}

} // namespace kavro_engine
