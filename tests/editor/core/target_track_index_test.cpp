// The indicators' track index against the plain first-match scan of the scene, while the track list
// changes with and without the document's revision moving.

#include "editor/core/target_track_index.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TimelineTrack track(std::string id, std::string targetId, AnimatedProperty property)
{
    TimelineTrack made;
    made.id = std::move(id);
    made.objectId = std::move(targetId);
    made.property = property;
    return made;
}

const TimelineTrack* scanned(Scene& scene, const std::string& targetId, AnimatedProperty property)
{
    SceneObject object;
    object.id = targetId;
    return scene.findObjectTrack(object, property);
}

// Two objects "a" and "b" and a visual layer; "a" has two position tracks, of which the first counts.
Scene sceneWithTracks()
{
    Scene scene;
    scene.tracks = {track("t1", "a", AnimatedProperty::Position),
                    track("t2", "b", AnimatedProperty::Position),
                    track("t3", "a", AnimatedProperty::Position),
                    track("t4", "a", AnimatedProperty::FillDelay),
                    track("t5", "layer", AnimatedProperty::VisualCameraShake),
                    track("t6", "b", static_cast<AnimatedProperty>(99))};
    return scene;
}

void expectAgreesWithScan(TargetTrackIndex& index, Scene& scene, const std::string& target, DocumentRevision revision,
                          const char* step)
{
    for (const AnimatedProperty property :
         {AnimatedProperty::Position, AnimatedProperty::Rotation, AnimatedProperty::FillDelay,
          AnimatedProperty::VisualCameraShake, static_cast<AnimatedProperty>(99)}) {
        EXPECT_EQ(findIndexedTargetTrack(index, scene, target, property, revision), scanned(scene, target, property))
            << step << ": " << target << " " << static_cast<int>(property);
    }
}

TEST(TargetTrackIndex, FindsWhatTheSceneScanFindsAcrossReportedChanges)
{
    Scene scene = sceneWithTracks();
    TargetTrackIndex index;
    DocumentRevision revision = 1;
    const auto expectAgrees = [&](const char* step) {
        for (const char* target : {"a", "b", "layer", "absent"})
            expectAgreesWithScan(index, scene, target, revision, step);
    };
    expectAgrees("first look");
    scene.tracks[0].objectId = "b"; // now the first position track of "b", still a valid one
    ++revision;
    expectAgrees("retargeted");
    scene.tracks.erase(scene.tracks.begin());
    ++revision;
    expectAgrees("removed");
}

TEST(TargetTrackIndex, TracksAddedOrMovedWithoutAReportAreStillFound)
{
    Scene scene = sceneWithTracks();
    TargetTrackIndex index;
    expectAgreesWithScan(index, scene, "a", 1, "first look");
    scene.tracks.push_back(track("t7", "a", AnimatedProperty::Rotation));
    expectAgreesWithScan(index, scene, "a", 1, "added");
    std::swap(scene.tracks[0], scene.tracks[3]);
    expectAgreesWithScan(index, scene, "a", 1, "swapped");
}

} // namespace
} // namespace kavro_engine
