// The saved layout check, the close request and the start-up work that needs no window.

#include "editor/core/runtime_fixture.hpp"
#include "support/log_lines.hpp"

#include "editor/frame/dock_layout.hpp"
#include "editor/frame/startup_geometry.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// A layout counts as current only when its text holds both the Hints and the Project Settings
// window headers, in either order and in exactly this letter case. A missing file and an empty one
// both count as outdated.
TEST(Startup, LayoutIniMustKnowBothNewPanels)
{
    RuntimeFixture fixture;
    EXPECT_FALSE(layoutHasCurrentPanels(
        readLayoutFileText(fixture.folder / "editor.layout.ini",
                           ProjectFolder((fixture.folder / "editor.layout.ini").parent_path())))); // no file

    struct Case {
        const char* text;
        bool current;
    };
    const Case cases[] = {
        {"[Window][Viewport]\nPos=0,0\n[Window][Project Settings]\nPos=1,1\n[Window][Hints]\nSize=2,2\n", true},
        {"[Window][Hints]\n[Window][Project Settings]\n", true},
        {"[Window][Viewport]\n[Window][Project Settings]\n", false},
        {"[Window][Hints]\n", false},
        {"[window][hints]\n[window][project settings]\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the check goes through the real file read and not
        // just through the string.
        test::writeFileText(fixture.folder / "editor.layout.ini", c.text);
        EXPECT_EQ(layoutHasCurrentPanels(
                      readLayoutFileText(fixture.folder / "editor.layout.ini",
                                         ProjectFolder((fixture.folder / "editor.layout.ini").parent_path()))),
                  c.current)
            << c.text;
    }
}

TEST(Startup, FullscreenStartRemembersACentredWindowedPosition)
{
    struct Case {
        int32_t monitor, window, position;
    };
    // The position is half of the space left over, rounded down: (1920 - 1280) / 2 = 320, and a
    // spare pixel at 1281 gives 0. A window larger than the monitor gives 0, not a negative
    // position.
    const Case cases[] = {{1920, 1280, 320}, {1080, 720, 180}, {1280, 1280, 0},
                          {1281, 1280, 0},   {1282, 1280, 1},  {800, 1920, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(fullscreenRestorePosition(c.monitor, c.window), c.position) << c.monitor;
}

TEST(Startup, CloseAsksFirstOnlyInAnEditorWithUnsavedChanges)
{
    RuntimeFixture editor;
    // Nothing is unsaved yet, so the request sets the close flag to true at once.
    editor->requestClose();
    EXPECT_EQ(editor.closeFlags, std::vector<bool>{true});

    editor->document.hasUnsavedChanges = true;
    // Starts as true so that the check below proves that the request itself resets it and queues
    // the dialog to open again.
    editor->ui.closeDialogShown = true;
    editor->requestClose();
    // The flags are recorded in call order: the second request takes the close back with false
    // while the dialog asks.
    EXPECT_EQ(editor.closeFlags, (std::vector<bool>{true, false}));
    EXPECT_TRUE(editor->ui.closeRequested);
    EXPECT_TRUE(editor->ui.closeDialogOpenPending);
    EXPECT_FALSE(editor->ui.closeDialogShown);

    // Playback has the same unsaved changes but closes without asking.
    RuntimeFixture playback({}, ApplicationMode::Playback);
    playback->document.hasUnsavedChanges = true;
    playback->requestClose();
    EXPECT_EQ(playback.closeFlags, std::vector<bool>{true});
    EXPECT_FALSE(playback->ui.closeRequested);
}

TEST(Startup, PreloadWithoutSequenceScenesOnlyLogs)
{
    Project project;
    project.scenes = {test::makeScene("a", 1.0f, false)};
    RuntimeFixture fixture(project, ApplicationMode::Playback, LaunchFlags{false, false, true});
    fixture->preloadSequenceResources();
    // Only the last log line is compared, so earlier lines from start-up do not matter.
    EXPECT_EQ(logLineText(fixture->document.logLines.back()), "[preload] No enabled sequence scenes");
}

TEST(Startup, RuntimeStartsWithTheDocumentAndTheBuiltInGenerators)
{
    Project project;
    project.name = "Demo";
    RuntimeFixture fixture(project);
    EXPECT_EQ(fixture.project().name, "Demo");
    // The test registers no generator itself, so finding these two shows that construction did it.
    EXPECT_NE(fixture->generatorRegistry.find("tree"), nullptr);
    EXPECT_NE(fixture->generatorRegistry.find("text"), nullptr);
    EXPECT_EQ(fixture->projectDirectory(), fixture.folder.path());
}

} // namespace
} // namespace kavro_engine
