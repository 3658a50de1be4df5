// The frame loop's pure helpers: screenshot names, sizes and free paths, the frame-rate counter and
// the MSAA switch's fallback.

#include "document/utf8_path.hpp"
#include "editor/core/fps_counter.hpp"
#include "editor/frame/msaa_switch.hpp"
#include "editor/viewport/screenshot_naming.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "support/hostile_paths.hpp"
#include "support/special_files.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <stdexcept>

namespace kavro_engine {
namespace {

TEST(ScreenshotNaming, SanitizesEveryByteOutsideLettersDigitsDashAndUnderscore)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"", "Scene"},
        {"Opening", "Opening"},
        {"Scene 1/2", "Scene_1_2"},
        {"a-b_c.d", "a-b_c_d"},
        {"..\\up", "___up"},
        {"Stra\xc3\x9f"
         "e",
         "Stra__e"}, // each byte of a two-byte character
        {"\t\n", "__"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitizeScreenshotName(c.name), c.expected) << c.name;
}

TEST(ScreenshotNaming, TimestampIsLocalDateAndTime)
{
    // `regex_match` has to cover the whole string, so nothing may stand before or after the eight
    // digits, the underscore and the six digits. Only the shape is checked, as the value changes
    // with the clock.
    EXPECT_TRUE(std::regex_match(formatLocalTimestamp(), std::regex("[0-9]{8}_[0-9]{6}")));
}

TEST(ScreenshotNaming, SizesAndPictureRectangle)
{
    EXPECT_EQ(screenshotSize(0), std::make_pair(1920, 1080));
    EXPECT_EQ(screenshotSize(1), std::make_pair(3840, 2160));
    EXPECT_EQ(screenshotSize(2), std::make_pair(7680, 4320));
    // An index past the last size or below zero falls back to the first size.
    EXPECT_EQ(screenshotSize(3), std::make_pair(1920, 1080));
    EXPECT_EQ(screenshotSize(-1), std::make_pair(1920, 1080));

    ViewportRect viewport;
    // A left edge other than zero, to show that the picture starts at 0 and does not take over the
    // view's place in the window.
    viewport.x = 40.0f;
    viewport.width = 480.0f;
    viewport.height = 270.0f;
    viewport.zoom = 2.0f;
    // The pan is scaled by picture size over view size on each axis: 48 / 480 * 1920 is 192 and
    // -27 / 270 * 1080 is -108. The zoom is carried over as it is.
    const ViewportRect picture = screenshotViewport(1920, 1080, viewport, 48.0f, -27.0f);
    EXPECT_EQ(picture.x, 0.0f);
    EXPECT_EQ(picture.width, 1920.0f);
    EXPECT_EQ(picture.height, 1080.0f);
    EXPECT_TRUE(picture.valid);
    EXPECT_EQ(picture.zoom, 2.0f);
    EXPECT_FLOAT_EQ(picture.panX, 192.0f); // the pan keeps its share of the view
    EXPECT_FLOAT_EQ(picture.panY, -108.0f);
    // A viewport without size divides by one pixel.
    EXPECT_FLOAT_EQ(screenshotViewport(100, 100, ViewportRect{}, 3.0f, 0.0f).panX, 300.0f);
}

TEST(ScreenshotNaming, NextFreePathCountsPastExistingFiles)
{
    test::TempDir folder;
    std::error_code error;
    // The plain name comes first; a number is added only when that name is taken, beginning at 1.
    EXPECT_EQ(nextFreeScreenshotPath(folder.path(), "Intro_20260101_120000", error),
              folder / "Intro_20260101_120000.png");
    // Only the file's existence counts, its content is a filler.
    test::writeFileText(folder / "Intro_20260101_120000.png", "x");
    EXPECT_EQ(nextFreeScreenshotPath(folder.path(), "Intro_20260101_120000", error),
              folder / "Intro_20260101_120000_1.png");
    test::writeFileText(folder / "Intro_20260101_120000_1.png", "x");
    EXPECT_EQ(nextFreeScreenshotPath(folder.path(), "Intro_20260101_120000", error),
              folder / "Intro_20260101_120000_2.png");
    // A folder that does not exist yet has every name free.
    EXPECT_EQ(nextFreeScreenshotPath(folder / "screenshots", "A", error), folder / "screenshots" / "A.png");
    // A folder that is not there is an answer, not an error.
    EXPECT_FALSE(error);
    // Choosing creates the folder.
    const ScreenshotPathChoice choice = chooseScreenshotPath(folder / "screenshots", "A");
    EXPECT_FALSE(choice.error);
    EXPECT_EQ(choice.path, folder / "screenshots" / "A.png");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "screenshots"));
}

// A scene name or screenshot folder the file system refuses is the request's failure, with its
// reason; nothing throws.
TEST(ScreenshotNaming, HostileNamesAndFoldersGiveTheReason)
{
    test::TempDir root;
    const test::HostilePaths hostile(root.path());
    // Cases this system cannot set up are printed, so that a run with fewer cases can be told from
    // a full one.
    for (const std::string& skipped : hostile.skipped())
        std::cout << "[ SKIPPED  ] " << skipped << " (not possible for this user or system)\n";
    struct Case {
        std::string label;
        std::filesystem::path folder;
        std::string base;
    };
    std::vector<Case> cases;
    // Here the folder is fine and the file name alone is refused, which makes a case only where
    // the file system really has such a limit.
    if (test::refusesTooLongNames(root.path()))
        cases.push_back({"scene name too long", root / "screenshots", test::tooLongName() + "_20260101_120000"});
    // The other way round: an ordinary base name under a folder that cannot be used.
    for (const test::HostilePath& path : hostile.cases())
        cases.push_back({"folder: " + path.label, path.path, "Intro_20260101_120000"});
    // A regular file stands where the folder should be, so no folder can be created there.
    test::writeFileText(root / "file", "x");
    cases.push_back({"folder is a file", root / "file", "Intro"});
    for (const Case& c : cases) {
        ScreenshotPathChoice choice;
        EXPECT_NO_THROW(choice = chooseScreenshotPath(c.folder, c.base)) << c.label;
        EXPECT_TRUE(choice.error) << c.label;
        EXPECT_FALSE(choice.error.message().empty()) << c.label;
        // A refused choice still carries a path, so a caller has to test `error` and not whether
        // the path is empty.
        EXPECT_FALSE(choice.path.empty()) << c.label;
    }
}

// The editor goes on after a screenshot the file system refuses: the request ends, its reason in the
// Log, and the next frame does not try again.
TEST(ScreenshotRequest, RefusedPathsEndTheRequestWithTheReasonInTheLog)
{
    const char* const labels[] = {"scene name too long", "link loop", "screenshots is a file"};
    // The labels are copied into a std::string so that the comparisons below go by text and not by
    // pointer.
    for (const std::string label : labels) {
        // The too long name asks the file system, the link loop asks whether links can be made,
        // and the plain file in the folder's place is possible everywhere.
        const bool possible = label == "scene name too long"
                                  ? test::refusesTooLongNames(std::filesystem::temp_directory_path())
                                  : label != "link loop" || test::canMakeSymbolicLinks();
        if (!possible) {
            std::cout << "[ SKIPPED  ] " << label << " (not possible for this system)\n";
            continue;
        }
        Project project;
        project.scenes.push_back(test::makeScene("s1", 2.0f));
        // The scene's name becomes part of the file name, so it is set before the fixture is built
        // from the project.
        if (label == "scene name too long") project.scenes[0].name = test::tooLongName();
        test::RuntimeFixture fixture(project);
        const std::filesystem::path screenshots = fixture.folder / "screenshots";
        // The relative target is looked up beside the link, where it finds the link itself, so
        // following it never ends and the system reports an error.
        if (label == "link loop") std::filesystem::create_symlink("screenshots", screenshots);
        if (label == "screenshots is a file") test::writeFileText(screenshots, "x");
        // A selected scene and a valid view with a size leave the path as the only thing wrong
        // with the request.
        fixture->selection.selectedScene = 0;
        fixture->viewportRect.valid = true;
        fixture->viewportRect.width = 640.0f;
        fixture->viewportRect.height = 360.0f;
        fixture->screenshotRequested = true;
        ASSERT_NO_THROW(fixture->takeScreenshotRequest()) << label;
        EXPECT_FALSE(fixture->screenshotRequested) << label;
        EXPECT_TRUE(fixture->screenshotInFlightPath.empty()) << label;
        const std::string line = logLineText(fixture->document.logLines.back());
        // `rfind` from position 0 is a test for the beginning. The reason at the end differs
        // between systems, and a refused file name follows the folder in the line, so only the
        // common start is compared.
        EXPECT_EQ(line.rfind("[error] Screenshot could not be saved: " + pathToUtf8(screenshots), 0), 0u)
            << label << ": " << line;
    }
}

TEST(FpsCounter, ReportsFramesOverAboutOneSecond)
{
    FpsCounter counter;
    EXPECT_FALSE(stepFpsCounter(counter, 10.0).has_value()); // the first pass starts the clock
    std::optional<float> fps;
    for (int pass = 1; pass <= 32; ++pass) {
        // Steps of 1/32 add up without rounding, so the sum is exactly 1.0 on pass 32 and the
        // value cannot slip to pass 33.
        fps = stepFpsCounter(counter, 10.0 + pass / 32.0); // exact binary fractions of a second
        if (pass < 32) {
            EXPECT_FALSE(fps.has_value()) << pass;
        }
    }
    ASSERT_TRUE(fps.has_value());
    EXPECT_FLOAT_EQ(*fps, 32.0f);
    // Reporting a value starts the next count from zero.
    EXPECT_EQ(counter.frameCount, 0u);
    EXPECT_EQ(counter.accumulatedSeconds, 0.0);

    // A five-second stall counts as one second: one frame per second.
    fps = stepFpsCounter(counter, 16.0);
    ASSERT_TRUE(fps.has_value());
    EXPECT_FLOAT_EQ(*fps, 1.0f);
    // A clock that goes back adds nothing.
    EXPECT_FALSE(stepFpsCounter(counter, 15.0).has_value());
    EXPECT_EQ(counter.accumulatedSeconds, 0.0);
}

TEST(FpsCounter, RuntimeTakesItsClockAndShowsTheRateInTheViewport)
{
    test::RuntimeFixture fixture;
    fixture.now = 100.0;
    fixture->updateFps();
    EXPECT_EQ(fixture->ui.viewportFps, 0.0f);
    // At 1/16 s a pass, pass 16 completes the second and reports 16. Passes 17 to 30 are the 14
    // frames of the next count, during which the reported rate stays on show.
    for (int pass = 1; pass <= 30; ++pass) {
        fixture.now = 100.0 + pass / 16.0;
        fixture->updateFps();
    }
    EXPECT_FLOAT_EQ(fixture->ui.viewportFps, 16.0f);
    EXPECT_EQ(fixture->fpsCounter.frameCount, 14u); // counting on towards the next value
}

TEST(MsaaSwitch, AFailedSwitchEndsAtNoneWithTheWarning)
{
    MsaaMode setting = MsaaMode::X8;
    std::vector<MsaaMode> attempts;
    std::vector<std::string> log;
    // Every mode but None fails, so only the fallback can succeed; each attempt is noted before
    // the throw.
    const auto switchTo = [&](MsaaMode mode) {
        attempts.push_back(mode);
        if (mode != MsaaMode::None) throw std::runtime_error("vkCreateRenderPass failed");
    };
    switchMsaaWithFallback(setting, switchTo, [&](std::string line) { log.push_back(line); });
    EXPECT_EQ(setting, MsaaMode::None);
    // The wanted mode is tried once and then None, with nothing in between.
    EXPECT_EQ(attempts, (std::vector<MsaaMode>{MsaaMode::X8, MsaaMode::None}));
    EXPECT_EQ(log, std::vector<std::string>{"MSAA switch failed; reverting to None: vkCreateRenderPass failed"});

    // A switch that works logs nothing; one whose fallback fails too lets that error out.
    log.clear();
    setting = MsaaMode::X4;
    switchMsaaWithFallback(
        setting, [](MsaaMode) {}, [&](std::string line) { log.push_back(line); });
    EXPECT_EQ(setting, MsaaMode::X4);
    EXPECT_TRUE(log.empty());
    // This switch fails for None as well. The second error reaches the caller, yet the setting
    // already reads None.
    EXPECT_THROW(switchMsaaWithFallback(
                     setting, [](MsaaMode) { throw std::runtime_error("device lost"); }, [](std::string) {}),
                 std::runtime_error);
    EXPECT_EQ(setting, MsaaMode::None);
}

} // namespace
} // namespace kavro_engine
