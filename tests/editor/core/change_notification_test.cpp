// The log and the change notification every edit ends in.

#include "editor/core/runtime_fixture.hpp"
#include "support/log_lines.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Checks what an edit leaves behind in the runtime: a bounded log, the unsaved flag, an undo
// snapshot and a fresh evaluation of the selected scene. The fixture's runtime owns that state;
// the tests change the project directly, report the change with markProjectChanged and read the
// state back. The last test works on a bare UndoHistory, where undo and redo pass the current
// state in and the stored one out.
TEST(ChangeLog, KeepsTheNewest32LinesInOrder)
{
    RuntimeFixture fixture;
    EXPECT_EQ(shownLines(fixture->document.logLines), std::vector<std::string>{"[info] Editor shell initialized"});
    for (int i = 0; i < 40; ++i)
        fixture->appendLog(LogSeverity::Info, "line " + std::to_string(i));
    const std::vector<std::string> lines = shownLines(fixture->document.logLines);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), "[info] line 8");
    EXPECT_EQ(lines.back(), "[info] line 39");
}

TEST(ChangeLog, MarkProjectChangedCommitsTheGestureFirstAndEvaluatesLast)
{
    Project project;
    project.scenes = {makeScene("a", 2.0f)};
    project.scenes[0].objects = {makeObject("o", "Cup")};
    RuntimeFixture fixture(project);
    fixture->selectScene(0);

    // The Inspector's gesture holds the state before the edit; the edit lands, then is reported.
    fixture->inspectorUndo.pendingInspectorSnapshot = fixture->captureEditorSnapshot();
    // With tracking on and a snapshot pending, the two reports below commit that one snapshot,
    // taken at x = 0.
    fixture->inspectorUndo.inspectorEditTracking = true;
    fixture.project().scenes[0].objects[0].transform.position.x = 3.0f;
    fixture->markProjectChanged("Object position changed", false);
    fixture.project().scenes[0].objects[0].transform.position.y = 4.0f;
    fixture->markProjectChanged("Object position changed", true);

    ASSERT_EQ(fixture->undoHistory.undoStack.size(), 1u); // one gesture, one snapshot
    EXPECT_FLOAT_EQ(fixture->undoHistory.undoStack[0].project.scenes[0].objects[0].transform.position.x, 0.0f);
    EXPECT_TRUE(fixture->document.hasUnsavedChanges);
    // The startup line plus one more: two reports were made, but only one added a line.
    EXPECT_EQ(fixture->document.logLines.size(), 2u);
    EXPECT_EQ(logLineText(fixture->document.logLines.back()), "[info] Object position changed");
    EXPECT_FLOAT_EQ(fixture->playback.evaluation.objects.at(0).position.y, 4.0f);
}

TEST(ChangeLog, MarkProjectChangedWithoutASceneOnlyMarksAndLogs)
{
    Project project;
    project.scenes = {makeScene("a", 2.0f)};
    RuntimeFixture fixture(project);
    for (const int scene : {-1, 1}) {
        // The project has one scene, so -1 and 1 lie just outside the valid index on either side.
        fixture->selection.selectedScene = scene;
        // The emptied evaluation and tick 77 are markers: an evaluation or a moved playhead would
        // overwrite them.
        fixture->playback.evaluation = {};
        fixture->timeline.globalTick = 77;
        fixture->markProjectChanged("Scene deleted", true);
        EXPECT_TRUE(fixture->document.hasUnsavedChanges);
        EXPECT_EQ(logLineText(fixture->document.logLines.back()), "[info] Scene deleted");
        EXPECT_FALSE(fixture->playback.evaluation.sceneEnabled) << scene;
        EXPECT_EQ(fixture->timeline.globalTick, 77) << scene;
    }
    // Outside an Inspector gesture nothing is pushed.
    EXPECT_TRUE(fixture->undoHistory.undoStack.empty());
}

TEST(UndoHistory, KeepsSixtyFourAndAPushClearsRedo)
{
    UndoHistory history;
    // One push more than the 64 kept, so snapshot "0" falls out and "1" is the oldest.
    for (int i = 0; i < 65; ++i) {
        EditorSnapshot snapshot;
        snapshot.project.name = std::to_string(i);
        history.push(snapshot);
    }
    ASSERT_EQ(history.undoStack.size(), 64u);
    EXPECT_EQ(history.undoStack.front().project.name, "1");

    EditorSnapshot current;
    current.project.name = "current";
    EditorSnapshot out;
    ASSERT_TRUE(history.undo(current, out));
    EXPECT_EQ(out.project.name, "64");
    EditorSnapshot redone;
    ASSERT_TRUE(history.redo(out, redone));
    EXPECT_EQ(redone.project.name, "current");
    EXPECT_EQ(history.undoStack.size() + history.redoStack.size(), 64u);
    // This undo puts an entry on the redo stack again, so that the push has something to clear.
    ASSERT_TRUE(history.undo(redone, out));
    history.push(EditorSnapshot{});
    EXPECT_FALSE(history.redo(current, out));
}

} // namespace
} // namespace kavro_engine
