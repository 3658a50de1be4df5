// Evaluation into a reused record: the same result as a fresh evaluation, an index that follows the
// scene's track edits, and no heap allocation at all in a steady frame (counted by replacing the
// global allocation functions of this test program).

#include "animation/sequence_evaluation.hpp"
#include "document/draw_profile_upkeep.hpp"
#include "document/draw_setting_fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {

// Counting is switched on just around the measured call, so allocations by the setup and by the
// test framework stay out. Relaxed order is enough, as the counter guards no other data.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

// All the replaced forms of operator new come through here, so one counter sees them all. Memory
// comes from malloc, which is why each operator delete below must use free.
void* countedAllocation(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, while operator new must return a
    // valid pointer even for size 0.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

} // namespace

// Replacing the global operators works only at global scope, outside any namespace, and it holds
// for the whole test program, including the library code linked into it.
void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // This form reports failure as null. An exception leaving a noexcept function would end the
    // program.
    try {
        return countedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
// Called when a constructor throws after a nothrow new; ordinary deletes use the forms below.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
// The compiler may pick the sized or the unsized form for a delete, so both are replaced to keep
// malloc and free paired.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace kavro_engine {
namespace {

// Ids and names past the short-text buffer, so that any copy into a fresh text would allocate.
std::string longText(const std::string& stem, int n)
{
    return stem + "-0123456789abcdef0123456789abcdef-" + std::to_string(n);
}

// Six keys at ticks 0, 3000, up to 15000, with smooth and cubic segments in turn. The first
// component rises by 0.1 per key, so sampling the wrong segment changes the result.
TimelineTrack makeTrack(const std::string& targetId, AnimatedProperty property, int n)
{
    TimelineTrack track;
    track.id = longText("track", n);
    track.objectId = targetId;
    track.property = property;
    for (int k = 0; k < 6; ++k) {
        Keyframe key;
        key.timeTick = k * 3000;
        key.value = {0.1f * static_cast<float>(k), 0.2f, 0.3f, 0.5f};
        key.outInterpolation = k % 2 ? KeyframeInterpolation::Cubic : KeyframeInterpolation::Smooth;
        track.keyframes.push_back(key);
    }
    return track;
}

// One scene with 40 objects, three tracks for each, then three layers with one track each: 123
// tracks. Object i owns tracks 3i to 3i + 2 as position, rotation and opacity, and the tests below
// rely on that layout when they pick tracks by index.
Project makeProject()
{
    Project project;
    normalizeDrawProfiles(project.settings);
    AssetRecord mesh;
    mesh.id = longText("asset-mesh", 0);
    mesh.type = AssetKind::Obj;
    AssetRecord tree;
    tree.id = longText("asset-tree", 1);
    tree.type = AssetKind::Procedural;
    tree.generatorId = "arbaro-tree-generator-with-a-long-name";
    project.assets = {mesh, tree};
    ProgressiveDrawProfile treeProfile;
    treeProfile.id = longText("profile", 2);
    // Matches the tree asset alone. Being last in the list, this profile wins for the tree
    // objects, so its long fill mode text has to reach the evaluation without a fresh allocation.
    treeProfile.assetKinds = {"procedural:" + tree.generatorId};
    treeProfile.fillMode = std::string(kFillModeAfterEdgesRemove);
    project.settings.progressiveDrawProfiles.push_back(treeProfile);

    Scene scene;
    scene.id = longText("scene", 0);
    scene.duration = 10.0f;
    for (int i = 0; i < 40; ++i) {
        SceneObject object;
        object.id = longText("object", i);
        object.name = longText("Object name", i);
        // Even objects use the mesh and odd ones the tree, so neighbours resolve to different
        // profiles.
        object.assetId = project.assets[static_cast<std::size_t>(i % 2)].id;
        object.draw.pathOrder = "imported-order-with-long-name";
        // Objects 0, 3, 6 and so on keep their own opacity, so both the overridden and the profile
        // path are taken.
        if (i % 3 == 0) setDrawOverride(object, DrawSettingField::Opacity, true);
        EffectSettings effect;
        effect.type = i % 2 ? "wobble" : "fly_away";
        object.effects = {effect};
        scene.objects.push_back(object);
        scene.tracks.push_back(makeTrack(object.id, AnimatedProperty::Position, 3 * i));
        scene.tracks.push_back(makeTrack(object.id, AnimatedProperty::Rotation, 3 * i + 1));
        scene.tracks.push_back(makeTrack(object.id, AnimatedProperty::Opacity, 3 * i + 2));
    }
    for (int i = 0; i < 3; ++i) {
        SceneVisualLayer layer;
        layer.id = longText("layer", i);
        layer.name = longText("Layer name", i);
        layer.assetId = longText("asset-depth", i);
        layer.type = VisualLayerType::DepthContour;
        layer.duration = 10.0f;
        scene.visualLayers.push_back(layer);
        // Numbers from 200 stay clear of the object tracks, which use 0 to 119, so track ids
        // remain unique.
        scene.tracks.push_back(makeTrack(layer.id, AnimatedProperty::VisualAmbient, 200 + i));
    }
    project.scenes = {scene};
    SequenceEntry entry;
    entry.sceneId = scene.id;
    entry.startTick = 0;
    project.sequence = {entry};
    return project;
}

// The first evaluations let the cache and the record grow to their full size; the measured one
// then has to fit into that storage. It uses a new time, so there are real samples to compute.
TEST(EvaluationReuse, SteadyFrameAllocatesNothingAndMatchesAFreshEvaluation)
{
    const Project project = makeProject();
    SceneEvaluationCache cache;
    SceneEvaluation evaluation;
    evaluateSequenceAtTime(project, 0.25, cache, evaluation);
    evaluateSequenceAtTime(project, 0.5, cache, evaluation);

    // The counter is cleared before counting starts, and just the evaluation runs while it is on.
    // A check placed inside could allocate and spoil the count.
    gAllocations = 0;
    gCounting = true;
    evaluateSequenceAtTime(project, 1.75, cache, evaluation);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);

    ASSERT_EQ(evaluation.objects.size(), 40u);
    ASSERT_EQ(evaluation.visualLayers.size(), 3u);
    // The overload without cache and record evaluates from scratch and serves as the reference
    // throughout these tests.
    EXPECT_TRUE(evaluation == evaluateSequenceAtTime(project, 1.75));
}

// Every case starts with a fresh project and a cache filled from it, then edits the project
// without telling the cache. The next evaluation has to notice by itself that its index of tracks,
// targets and assets no longer fits.
TEST(EvaluationReuse, IndexFollowsTrackAndTargetEdits)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> edit;
    };
    // Edits of the first scene, then of the project's assets.
    const auto inScene = [](std::function<void(Scene&)> edit) { return [edit](Project& p) { edit(p.scenes[0]); }; };
    // Several edits leave the number of items unchanged, such as the swaps, renames and
    // retargeting, so comparing sizes would not reveal them. Others create duplicate ids:
    // inserting a copy of object 6 in front gives two objects with the same id, and the result
    // must still agree with a fresh lookup.
    const Case cases[] = {
        {"disable", inScene([](Scene& s) { s.tracks[0].enabled = false; })},
        {"empty", inScene([](Scene& s) { s.tracks[3].keyframes.clear(); })},
        {"retarget", inScene([](Scene& s) { s.tracks[1].objectId = s.objects[5].id; })},
        {"append",
         inScene([](Scene& s) { s.tracks.push_back(makeTrack(s.objects[7].id, AnimatedProperty::Scale, 999)); })},
        {"remove", inScene([](Scene& s) { s.tracks.erase(s.tracks.begin()); })},
        {"reorder", inScene([](Scene& s) { std::swap(s.tracks[0], s.tracks[2]); })},
        {"rename object", inScene([](Scene& s) { s.objects[4].id = "renamed"; })},
        {"object takes another's id", inScene([](Scene& s) { s.objects[4].id = s.objects[9].id; })},
        {"swap objects", inScene([](Scene& s) { std::swap(s.objects[1], s.objects[2]); })},
        {"insert object", inScene([](Scene& s) { s.objects.insert(s.objects.begin(), s.objects[6]); })},
        {"remove object", inScene([](Scene& s) { s.objects.erase(s.objects.begin() + 3); })},
        {"swap layers", inScene([](Scene& s) { std::swap(s.visualLayers[0], s.visualLayers[2]); })},
        {"rename layer", inScene([](Scene& s) { s.visualLayers[1].id = s.visualLayers[0].id; })},
        {"object's asset", inScene([](Scene& s) { s.objects[0].assetId = s.objects[1].assetId; })},
        {"asset id", [](Project& p) { p.assets[1].id = "another-asset"; }},
        {"asset added ahead", [](Project& p) { p.assets.insert(p.assets.begin(), p.assets[1]); }},
        {"asset removed", [](Project& p) { p.assets.erase(p.assets.begin()); }},
    };
    for (const Case& c : cases) {
        Project project = makeProject();
        SceneEvaluationCache cache;
        SceneEvaluation evaluation;
        evaluateSequenceAtTime(project, 1.0, cache, evaluation);
        c.edit(project);
        // Every disabled object's later sample stays in the reused record; a stale index would show.
        evaluateSequenceAtTime(project, 1.0, cache, evaluation);
        EXPECT_TRUE(evaluation == evaluateSequenceAtTime(project, 1.0)) << c.name;
    }
}

TEST(EvaluationReuse, FrameAfterFrameMatchesFreshEvaluations)
{
    // Rotation keys far apart, nearly equal and a whole turn apart, so samples cross spherical,
    // linear and flipped arcs; the times run forward, jump back and repeat.
    Project project = makeProject();
    Scene& scene = project.scenes[0];
    for (std::size_t i = 0; i < scene.tracks.size(); ++i) {
        TimelineTrack& track = scene.tracks[i];
        if (track.property != AnimatedProperty::Rotation) continue;
        for (std::size_t k = 0; k < track.keyframes.size(); ++k) {
            // The key values depend on both track and key index, so the angles differ from track
            // to track. Every third key sets the third angle to 6.28, nearly a full turn away from
            // its small neighbours.
            const auto n = static_cast<float>(i * 7 + k * 3);
            track.keyframes[k].value = {std::sin(n) * 4.0f, std::cos(n) * 2.0f, k % 3 == 0 ? 6.28f : n * 0.001f, 0};
            track.keyframes[k].outInterpolation = k % 2 ? KeyframeInterpolation::Linear : KeyframeInterpolation::Smooth;
        }
    }
    SceneEvaluationCache cache;
    SceneEvaluation evaluation;
    for (int frame = 0; frame < 400; ++frame) {
        // Each frame steps on by 37/60 s and wraps after 700/60 s: frame 18 is at 666/60 - 0.5 =
        // 10.6 s and frame 19 jumps back to 3/60 - 0.5 = -0.45 s. The range also covers times
        // before the sequence starts and past the scene's 10 s.
        const double seconds = static_cast<double>((frame * 37) % 700) / 60.0 - 0.5;
        evaluateSequenceAtTime(project, seconds, cache, evaluation);
        // Stops at the first mismatch, since the remaining frames reuse the same record and would
        // mostly repeat the failure.
        ASSERT_TRUE(evaluation == evaluateSequenceAtTime(project, seconds)) << seconds;
    }
    // A rotation key edited in place between two frames in the same segment.
    evaluateSequenceAtTime(project, 0.2, cache, evaluation);
    // Track 1 is the rotation of object 0. Time and key ticks stay the same, so a value kept from
    // the previous frame would go unnoticed unless the cache compares the key's value as well.
    scene.tracks[1].keyframes[0].value[1] = -2.5f;
    evaluateSequenceAtTime(project, 0.2, cache, evaluation);
    EXPECT_TRUE(evaluation == evaluateSequenceAtTime(project, 0.2));
}

// Between frames the cache remembers the segment each track was sampled in. These edits change the
// keys under that memory, and the samples must still equal those of a search from scratch.
TEST(EvaluationReuse, KeptSegmentsFollowKeyEdits)
{
    // Each edit lands between two frames at 1.2 s, inside the segment the tracks were last sampled in.
    struct Case {
        const char* name;
        std::function<void(std::vector<Keyframe>&)> edit;
        // Set for the last case alone, where the first key moves to 9000, past the keys at 3000
        // and 6000. The cache is then told to drop its segments before the next evaluation.
        bool forgetSegments = false; // what an edit that leaves keys out of order does
    };
    // Retiming key 3 from 9000 to 7000 keeps the order, as its neighbours are at 6000 and 12000,
    // but it moves the end of one segment and the start of the next.
    const Case cases[] = {
        {"key retimed in place", [](std::vector<Keyframe>& k) { k[3].timeTick = 7000; }},
        {"key value edited in place",
         [](std::vector<Keyframe>& k) {
             k[3].value = {4.0f, 4.0f, 4.0f, 4.0f};
         }},
        {"key inserted and sorted",
         [](std::vector<Keyframe>& k) {
             // A copy of key 1 retimed to 7500 belongs between the keys at 6000 and 9000. Sorting
             // puts it there and shifts the index of the later keys.
             k.push_back(k[1]);
             k.back().timeTick = 7500;
             sortKeyframesByTick(k);
         }},
        {"keys replaced", [](std::vector<Keyframe>& k) { k = std::vector<Keyframe>(k.rbegin(), k.rend()); }},
        {"keys cleared", [](std::vector<Keyframe>& k) { k.clear(); }},
        {"first key dragged in place past the others", [](std::vector<Keyframe>& k) { k[0].timeTick = 9000; }, true},
    };
    for (const Case& c : cases) {
        Project project = makeProject();
        Scene& scene = project.scenes[0];
        // Progress tracks are sampled at three times a frame (the fills' at the delayed times).
        for (std::size_t i = 0; i < 4; ++i) {
            scene.objects[i].draw.fillDelay = 0.4f;
            // Without the override the profile's fill delay would replace the 0.4 set on the
            // object.
            setDrawOverride(scene.objects[i], DrawSettingField::FillDelay, true);
            scene.tracks.push_back(makeTrack(scene.objects[i].id, AnimatedProperty::DrawProgress, 300 + i));
        }
        SceneEvaluationCache cache;
        SceneEvaluation evaluation;
        // Two frames before the edit: the first finds the segments, the second already runs on the
        // remembered ones.
        evaluateSequenceAtTime(project, 1.1, cache, evaluation);
        evaluateSequenceAtTime(project, 1.2, cache, evaluation);
        // Every track gets the edit, the layers' and the progress tracks included, so no kind of
        // property is left out.
        for (TimelineTrack& track : scene.tracks)
            c.edit(track.keyframes);
        if (c.forgetSegments) cache.forgetSegments();
        // The same time again, then a step forward, then a jump back, so the remembered segment is
        // tried from both sides.
        for (double seconds : {1.2, 1.3, 0.9}) {
            evaluateSequenceAtTime(project, seconds, cache, evaluation);
            EXPECT_TRUE(evaluation == evaluateSequenceAtTime(project, seconds)) << c.name << " at " << seconds;
        }
    }
}

// The record is full from the first evaluation. With the sequence empty and its one scene disabled
// there is nothing to show, so the result must equal a default record with no objects or layers
// left over.
TEST(EvaluationReuse, TimesPastTheSequenceResetTheRecord)
{
    Project project = makeProject();
    SceneEvaluationCache cache;
    SceneEvaluation evaluation;
    evaluateSequenceAtTime(project, 1.0, cache, evaluation);
    project.sequence.clear();
    project.scenes[0].enabled = false;
    evaluateSequenceAtTime(project, 1.0, cache, evaluation);
    EXPECT_TRUE(evaluation == SceneEvaluation{});
}

} // namespace
} // namespace kavro_engine
