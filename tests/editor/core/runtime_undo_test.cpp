// Undo and redo through the runtime: restoring the document, fixing the selection, and the
// Inspector's gesture scope driven through the runtime's gesture seam.

#include "editor/core/runtime.hpp"

#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kavro_engine {
namespace {

using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// One scene of 10 s with two objects and a position track on the first.
Project keyedProject()
{
    Project project;
    Scene scene = makeScene("a", 10.0f);
    scene.objects = {makeObject("object-1", "One"), makeObject("object-2", "Two")};
    TimelineTrack track;
    track.id = "track-1";
    track.objectId = "object-1";
    scene.tracks = {track};
    project.scenes = {scene};
    project.sequence = {makeEntry("a", 0)};
    return project;
}

std::vector<Keyframe>& keys(RuntimeFixture& f)
{
    return f.project().scenes[0].tracks[0].keyframes;
}

// What a keyframe operation does: push the state before it, then change and report.
void addKey(RuntimeFixture& f, int64_t tick)
{
    f->pushUndoSnapshot();
    Keyframe keyframe;
    keyframe.timeTick = tick;
    keys(f).push_back(keyframe);
    f->markProjectChanged("Keyframe added", true);
}

TEST(RuntimeUndo, SixtyFiveEditsUndoBackToTheFirstAndNoFurther)
{
    RuntimeFixture f(keyedProject());
    f->selectScene(0);
    for (int i = 0; i < 65; ++i)
        addKey(f, i * 600);
    for (int i = 0; i < 64; ++i)
        f->undo();
    ASSERT_EQ(keys(f).size(), 1u);
    EXPECT_EQ(keys(f)[0].timeTick, 0);

    const std::size_t logSize = f->document.logLines.size();
    f->undo();
    EXPECT_EQ(keys(f).size(), 1u);
    EXPECT_EQ(f->document.logLines.size(), logSize);

    f->redo();
    EXPECT_EQ(keys(f).size(), 2u);
    addKey(f, 99999);
    f->redo(); // a new edit after an undo leaves nothing to redo
    EXPECT_EQ(keys(f).size(), 3u);
}

TEST(RuntimeUndo, RestoresTheSnapshotAsItWasWithLegacyTransformKeys)
{
    Project project;
    Scene scene = makeScene("a", 10.0f);
    scene.objects = {makeObject("object-1", "One")};
    TransformKeyframe legacy;
    legacy.time = 1.5f;
    legacy.value.position = Vec3{2.0f, 3.0f, 0.0f};
    scene.objects[0].transformKeyframes = {legacy};
    project.scenes = {scene};
    project.sequence = {makeEntry("a", 0)};
    RuntimeFixture f(std::move(project));
    f->selectScene(0);
    const Scene before = f.project().scenes[0];

    f->pushUndoSnapshot();
    f.project().scenes[0].name = "Renamed";
    f->markProjectChanged("Scene renamed", false);
    f->undo();

    const Scene& after = f.project().scenes[0];
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.objects[0].transformKeyframes, before.objects[0].transformKeyframes);
    EXPECT_TRUE(after.tracks.empty());
}

TEST(RuntimeUndo, RestoredSceneWithoutTheSelectedObjectClampsIt)
{
    RuntimeFixture f(keyedProject());
    f->selectScene(0);
    f->pushUndoSnapshot();
    f.project().scenes[0].objects.push_back(makeObject("object-3", "Three"));
    TimelineTrack track;
    track.id = "track-3";
    track.objectId = "object-3";
    f.project().scenes[0].tracks.push_back(track);
    f->selectObject(2);
    f->selection.selectedTrackId = "track-3";
    f->selection.selectedKeyframes = {{"track-3", 0}};
    f->document.hasUnsavedChanges = false;

    f->undo();
    EXPECT_EQ(f->selection.selectedObject, 1);
    EXPECT_EQ(f->selection.selectedTrackId, "");
    EXPECT_TRUE(f->selection.selectedKeyframes.empty());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(f.project().scenes[0].objects.size(), 2u);
}

TEST(RuntimeUndo, WithoutSceneSelectionClearsKeySelectionsAndMarksUnsaved)
{
    RuntimeFixture f(keyedProject());
    f->selectScene(-1);
    addKey(f, 0);
    f->selection.selectedTrackId = "track-1";
    f->selection.selectedContentTrackId = "content-track-1";
    f->selection.selectedKeyframes = {{"track-1", 0}};
    f->document.hasUnsavedChanges = false;

    f->undo();
    EXPECT_TRUE(keys(f).empty());
    EXPECT_EQ(f->selection.selectedTrackId, "");
    EXPECT_EQ(f->selection.selectedContentTrackId, "");
    EXPECT_TRUE(f->selection.selectedKeyframes.empty());
    // The restored project is not the saved one: closing must ask.
    EXPECT_TRUE(f->document.hasUnsavedChanges);
}

// Frames of the Inspector: the gesture input the seam reports, and whether the frame edits the project.
struct InspectorFrames {
    RuntimeFixture& f;
    InspectorGestureInput input;

    void frame(InspectorGestureInput frameInput, bool change)
    {
        input = frameInput;
        f->beginInspectorUndoScope();
        if (change) {
            f.project().scenes[0].objects[1].transform.position.x += 1.0f;
            f->markProjectChanged("Object position changed", false);
        }
        f->endInspectorUndoScope();
    }
};

TEST(RuntimeUndo, SliderHeldThreeFramesPushesOneSnapshotAndClickAloneNone)
{
    RuntimeFixture f(keyedProject());
    f->selectScene(0);
    InspectorFrames inspector{f, {}};
    f->services.inspectorGesture = [&] { return inspector.input; };

    inspector.frame({}, false);
    inspector.frame({.mouseClicked = true}, false);
    inspector.frame({}, false);
    EXPECT_TRUE(f->undoHistory.undoStack.empty());

    inspector.frame({.anyItemActive = true, .mouseClicked = true}, true);
    inspector.frame({.anyItemActive = true}, true);
    inspector.frame({.anyItemActive = true}, true);
    inspector.frame({}, false);
    ASSERT_EQ(f->undoHistory.undoStack.size(), 1u);
    EXPECT_EQ(f.project().scenes[0].objects[1].transform.position.x, 3.0f);

    f->undo();
    EXPECT_EQ(f.project().scenes[0].objects[1].transform.position.x, 0.0f);
}

// Changes made outside the Inspector between its frames. The Inspector copies the document only after
// a change, so each kind of change must be seen: the next Inspector gesture, even one that no click
// starts, pushes the state that holds the change, and undoing that gesture keeps it.
TEST(RuntimeUndo, InspectorGestureAfterAnOutsideChangeUndoesOnlyItself)
{
    struct Case {
        const char* name;
        std::function<void(RuntimeFixture&)> setup; // before the first Inspector frame
        std::function<void(RuntimeFixture&)> change;
        std::function<bool(RuntimeFixture&)> kept;
    };
    const auto nothing = [](RuntimeFixture&) {};
    const Case cases[] = {
        {"reported edit", nothing,
         [](RuntimeFixture& f) {
             f.project().scenes[0].objects[0].name = "Renamed";
             f->markProjectChanged("Object renamed", true);
         },
         [](RuntimeFixture& f) { return f.project().scenes[0].objects[0].name == "Renamed"; }},
        {"keyframe operation", nothing, [](RuntimeFixture& f) { addKey(f, 600); },
         [](RuntimeFixture& f) { return keys(f).size() == 1; }},
        {"undo", [](RuntimeFixture& f) { addKey(f, 600); }, [](RuntimeFixture& f) { f->undo(); },
         [](RuntimeFixture& f) { return keys(f).empty(); }},
        {"procedural definition edit", nothing,
         [](RuntimeFixture& f) { f->setProceduralDefinition("asset-tree", ProceduralAssetDefinition{}); },
         [](RuntimeFixture& f) { return f->hasProceduralDefinition("asset-tree"); }},
        {"draft closed", [](RuntimeFixture& f) { f->draftDefinition.emplace(); },
         [](RuntimeFixture& f) { f->closeProceduralDraft(); },
         [](RuntimeFixture& f) { return !f->draftDefinition.has_value(); }},
    };
    for (const Case& c : cases) {
        RuntimeFixture f(keyedProject());
        f->selectScene(0);
        InspectorFrames inspector{f, {}};
        f->services.inspectorGesture = [&] { return inspector.input; };
        c.setup(f);
        inspector.frame({}, false);
        c.change(f);
        inspector.frame({}, false);
        inspector.frame({}, true);
        ASSERT_EQ(f.project().scenes[0].objects[1].transform.position.x, 1.0f) << c.name;

        f->undo();
        EXPECT_EQ(f.project().scenes[0].objects[1].transform.position.x, 0.0f) << c.name;
        EXPECT_TRUE(c.kept(f)) << c.name;
    }
}

} // namespace
} // namespace kavro_engine
