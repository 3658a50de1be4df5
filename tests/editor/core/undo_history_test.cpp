// Undo stacks and the Inspector's gesture scope, over snapshots told apart by the project name.

#include "editor/core/undo_history.hpp"

#include "editor/core/editor_constants.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavro_engine {
namespace {

EditorSnapshot named(const std::string& name)
{
    EditorSnapshot snapshot;
    snapshot.project.name = name;
    return snapshot;
}

TEST(UndoHistory, KeepsTheNewest64AndForgetsTheFirst)
{
    UndoHistory history;
    for (int i = 1; i <= 65; ++i)
        history.push(named(std::to_string(i)));
    ASSERT_EQ(history.undoStack.size(), kUndoLimit);
    EXPECT_EQ(history.undoStack.front().project.name, "2");
    EXPECT_EQ(history.undoStack.back().project.name, "65");

    EditorSnapshot out;
    std::string restored;
    while (history.undo(named("current"), out))
        restored = out.project.name;
    EXPECT_EQ(restored, "2");
    EXPECT_EQ(history.redoStack.size(), kUndoLimit);
}

TEST(UndoHistory, EmptyStacksReturnFalseAndChangeNothing)
{
    UndoHistory history;
    EditorSnapshot out = named("untouched");
    EXPECT_FALSE(history.undo(named("current"), out));
    EXPECT_FALSE(history.redo(named("current"), out));
    EXPECT_EQ(out.project.name, "untouched");
    EXPECT_TRUE(history.undoStack.empty());
    EXPECT_TRUE(history.redoStack.empty());
}

TEST(UndoHistory, UndoThenRedoSwapsStatesAndAPushEmptiesRedo)
{
    UndoHistory history;
    history.push(named("before"));
    EditorSnapshot out;
    ASSERT_TRUE(history.undo(named("after"), out));
    EXPECT_EQ(out.project.name, "before");
    ASSERT_TRUE(history.redo(out, out));
    EXPECT_EQ(out.project.name, "after");
    ASSERT_TRUE(history.undo(out, out));
    EXPECT_EQ(out.project.name, "before");

    history.push(named("new edit"));
    EXPECT_FALSE(history.redo(named("current"), out));
}

TEST(UndoHistory, AlternatingUndoAndRedoStaysWithinTheLimit)
{
    UndoHistory history;
    for (int i = 0; i < 70; ++i)
        history.push(named(std::to_string(i)));
    EditorSnapshot state = named("current");
    for (int i = 0; i < 200; ++i) {
        // A few steps back, then forward, repeatedly: every move keeps both stacks within the limit.
        const bool back = (i / 3) % 2 == 0;
        EditorSnapshot out;
        ASSERT_TRUE(back ? history.undo(state, out) : history.redo(state, out));
        state = std::move(out);
        EXPECT_LE(history.undoStack.size() + history.redoStack.size(), kUndoLimit);
    }
}

// The gesture scope over a counter that the capture copies, as the runtime's document would be.
struct GestureFixture {
    UndoHistory history;
    InspectorUndoGesture gesture;
    int document = 0;
    EditorSnapshotCapture capture = [this](EditorSnapshot& out) { out.project.name = std::to_string(document); };

    void frame(InspectorGestureInput input, bool change)
    {
        beginInspectorGesture(gesture, input, capture);
        EXPECT_TRUE(gesture.inspectorEditTracking);
        if (change) {
            commitInspectorGesture(gesture, history); // what reporting a change does while tracking
            ++document;
        }
        endInspectorGesture(gesture, input, capture);
        EXPECT_FALSE(gesture.inspectorEditTracking);
    }
};

TEST(InspectorUndoGesture, SliderHeldOverFramesPushesOneSnapshotOfTheStateBefore)
{
    GestureFixture f;
    f.frame({}, false);
    f.frame({.anyItemActive = true, .mouseClicked = true}, true);
    f.frame({.anyItemActive = true}, true);
    f.frame({.anyItemActive = true}, true);
    f.frame({}, false);
    ASSERT_EQ(f.history.undoStack.size(), 1u);
    EXPECT_EQ(f.history.undoStack.front().project.name, "0");

    // The next gesture starts from the state after the drag.
    f.frame({.mouseClicked = true}, true);
    ASSERT_EQ(f.history.undoStack.size(), 2u);
    EXPECT_EQ(f.history.undoStack.back().project.name, "3");
}

TEST(InspectorUndoGesture, ClickWithoutChangePushesNothing)
{
    GestureFixture f;
    f.frame({.mouseClicked = true}, false);
    f.frame({.anyItemActive = true}, false);
    f.frame({}, false);
    EXPECT_TRUE(f.history.undoStack.empty());
}

TEST(InspectorUndoGesture, TwoChangesInOneFramePushOnce)
{
    GestureFixture f;
    beginInspectorGesture(f.gesture, {}, f.capture);
    commitInspectorGesture(f.gesture, f.history);
    commitInspectorGesture(f.gesture, f.history);
    EXPECT_EQ(f.history.undoStack.size(), 1u);
}

// The runtime's use of the scope: the document's revision moves with every change, the edit's commit
// included, and a frame that changes nothing copies nothing.
struct RevisionGestureFixture {
    UndoHistory history;
    InspectorUndoGesture gesture;
    int document = 0;
    DocumentRevision revision = 0;
    int captures = 0;
    EditorSnapshotCapture capture = [this](EditorSnapshot& out) {
        ++captures;
        out.project.name = std::to_string(document);
    };

    void change()
    {
        ++document;
        ++revision;
    }

    void frame(InspectorGestureInput input, bool changes)
    {
        beginInspectorGesture(gesture, input, capture, revision);
        if (changes) {
            commitInspectorGesture(gesture, history);
            change();
        }
        endInspectorGesture(gesture, input, capture, revision);
    }
};

TEST(InspectorUndoGesture, WithRevisionIdleFramesKeepTheSnapshotAndChangesRefreshIt)
{
    RevisionGestureFixture f;
    f.frame({}, false);
    const int firstCaptures = f.captures;
    for (int i = 0; i < 3; ++i)
        f.frame({}, false);
    EXPECT_EQ(f.captures, firstCaptures);

    // An edit elsewhere between frames, then an Inspector edit that no click starts (keyboard, wheel):
    // its undo step is the state with the other edit.
    f.change();
    f.frame({}, false);
    f.frame({}, true);
    ASSERT_EQ(f.history.undoStack.size(), 1u);
    EXPECT_EQ(f.history.undoStack.back().project.name, "1");

    // A drag over two frames is one step from before it; the next gesture starts from after it.
    f.frame({.anyItemActive = true, .mouseClicked = true}, true);
    f.frame({.anyItemActive = true}, true);
    f.frame({}, false);
    f.frame({}, true);
    ASSERT_EQ(f.history.undoStack.size(), 3u);
    EXPECT_EQ(f.history.undoStack[1].project.name, "2");
    EXPECT_EQ(f.history.undoStack[2].project.name, "4");
}

// A gesture's snapshot is committed only for the gesture's own edits: an edit elsewhere in the same
// frame, before the gesture's first change, or during a drag that has changed nothing yet, is not
// taken back with it. An item that becomes active in place of another starts a new gesture, even
// while the mouse stays still (a field focused by the keyboard after a button press).
TEST(InspectorUndoGesture, CommitsOnlyItsOwnEditsAndANewActiveItemStartsAGesture)
{
    RevisionGestureFixture f;
    f.frame({}, false);
    f.change(); // elsewhere, before this frame's gesture draws
    f.frame({}, true);
    ASSERT_EQ(f.history.undoStack.size(), 1u);
    EXPECT_EQ(f.history.undoStack.back().project.name, "1");

    f.frame({.anyItemActive = true, .mouseClicked = true, .activeItem = 7}, false);
    f.change(); // elsewhere, while the drag has changed nothing
    f.frame({.anyItemActive = true, .activeItem = 7}, true);
    ASSERT_EQ(f.history.undoStack.size(), 2u);
    EXPECT_EQ(f.history.undoStack.back().project.name, "3");

    // Item 7 has pushed; item 8 takes over without a click and starts a gesture of its own.
    f.frame({.anyItemActive = true, .activeItem = 8}, true);
    ASSERT_EQ(f.history.undoStack.size(), 3u);
    EXPECT_EQ(f.history.undoStack.back().project.name, "4");
    f.frame({.anyItemActive = true, .activeItem = 8}, true);
    EXPECT_EQ(f.history.undoStack.size(), 3u);
}

TEST(UndoHistory, RestoreTouchesTheCacheKeysOfBothStates)
{
    // Undoing the first edit of a definition and a preset: only the replaced state has their entries.
    EditorSnapshot restored;
    restored.proceduralDefinitions["asset-kept"] = {};
    EditorSnapshot replaced = restored;
    replaced.proceduralDefinitions["asset-first-edit"] = {};
    replaced.presets["/p/presets/tree/oak.kavro-preset.json"] = {};
    const SnapshotCacheKeys keys = snapshotCacheKeys(restored, replaced.proceduralDefinitions, replaced.presets);
    EXPECT_EQ(keys.assetIds, (std::set<std::string>{"asset-first-edit", "asset-kept"}));
    EXPECT_EQ(keys.presetKeys, (std::set<std::string>{"/p/presets/tree/oak.kavro-preset.json"}));
}

// Before a save writes over files: every snapshot without an entry for one of them takes the file's
// contents; an entry a snapshot already holds (an edit of its own) stays.
TEST(UndoHistory, SnapshotsStandingForReplacedFilesTakeTheirContents)
{
    const auto definitionWith = [](const char* text) {
        ProceduralAssetDefinition definition;
        definition.parameters = {{"text", text}};
        return definition;
    };
    UndoHistory history;
    history.push(named("without"));
    EditorSnapshot edited = named("edited");
    edited.proceduralDefinitions.emplace("a", definitionWith("own edit"));
    history.push(edited);
    history.push(named("undone"));
    EditorSnapshot undone;
    history.undo(named("redo"), undone);
    InspectorUndoGesture gesture;
    gesture.pendingInspectorSnapshot = named("pending");
    InspectorUndoGesture idle;

    ProceduralPresetDefinition preset;
    preset.displayName = "on disk";
    keepReplacedFiles(history, {&gesture, &idle, nullptr}, {{"a", definitionWith("on disk")}},
                      {{"/p/oak.kavro-preset.json", preset}});
    ASSERT_EQ(history.undoStack.size(), 2u);
    ASSERT_EQ(history.redoStack.size(), 1u);
    for (const EditorSnapshot* snapshot :
         {&history.undoStack[0], &history.undoStack[1], &history.redoStack[0], &*gesture.pendingInspectorSnapshot}) {
        SCOPED_TRACE(snapshot->project.name);
        const bool ownEdit = snapshot->project.name == "edited";
        EXPECT_EQ(snapshot->proceduralDefinitions.at("a").parameters.at("text"), ownEdit ? "own edit" : "on disk");
        EXPECT_EQ(snapshot->presets.at("/p/oak.kavro-preset.json").displayName, "on disk");
    }
    EXPECT_FALSE(idle.pendingInspectorSnapshot);
}

TEST(UndoHistory, DraftDiffersByDefinitionOrPresetPath)
{
    EditorSnapshot none;
    EditorSnapshot draft;
    draft.draftDefinition.emplace();
    EditorSnapshot renamed = draft;
    renamed.draftDefinition->displayName = "Oak";
    EditorSnapshot otherPreset = draft;
    otherPreset.draftPresetPath = "presets/tree/oak.kavro-preset.json";

    EXPECT_FALSE(draftDiffers(none, none.draftDefinition, none.draftPresetPath));
    EXPECT_FALSE(draftDiffers(draft, draft.draftDefinition, draft.draftPresetPath));
    EXPECT_TRUE(draftDiffers(none, draft.draftDefinition, draft.draftPresetPath));
    EXPECT_TRUE(draftDiffers(renamed, draft.draftDefinition, draft.draftPresetPath));
    EXPECT_TRUE(draftDiffers(otherPreset, draft.draftDefinition, draft.draftPresetPath));
}

} // namespace
} // namespace kavro_engine
