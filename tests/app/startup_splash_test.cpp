// The splash without a display: its states, what each repaint shows, the bar's easing and its
// picture.

#include "app/startup_splash.hpp"

#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace kavro_engine {
namespace {

// Run without a display, so that only the stand-in's states are seen.
class StartupSplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string before DISPLAY changes, because the pointer from
        // getenv may no longer be valid once the environment is modified.
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr) savedDisplay = display;
        test::setEnvironmentVariable("DISPLAY", std::nullopt);
    }
    void TearDown() override
    {
        // An empty savedDisplay stands for a variable that was unset or empty before the test; in
        // both cases DISPLAY is left cleared.
        if (!savedDisplay.empty()) test::setEnvironmentVariable("DISPLAY", savedDisplay);
    }
    std::string savedDisplay;
};

TEST_F(StartupSplashTest, StatusTextThatIsNotUtf8ShowsEmpty)
{
    StartupSplash splash;
    splash.show();
    EXPECT_FALSE(splash.hasWindow());
    // C3 A9 is a two-byte character and the other six bytes are two three-byte ones, so the text
    // is well-formed UTF-8 and comes back byte for byte.
    splash.setStatus("Loading caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(splash.status(), "Loading caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    // A lone E9 opens a three-byte sequence that nothing completes. The whole text is dropped, not
    // just the bad byte.
    splash.setStatus("Loading caf\xE9");
    EXPECT_EQ(splash.status(), "");
    EXPECT_EQ(splash.frames().back().status, "");
    // A valid text in between proves that the empty status below comes from the new call and is
    // not left over from the rejected one.
    splash.setStatus("Loading");
    splash.setStatus("");
    EXPECT_EQ(splash.status(), "");
}

TEST_F(StartupSplashTest, HiddenCallsChangeNothingAndCloseShowsAFullBar)
{
    StartupSplash splash;
    // Nothing is stored for later: the first frame after show() has the default text and an empty
    // bar, not these values.
    splash.setStatus("too early");
    splash.setProgress(0.5f);
    splash.close();
    EXPECT_TRUE(splash.frames().empty());

    splash.show();
    ASSERT_EQ(splash.frames().size(), 1u);
    EXPECT_EQ(splash.frames()[0].status, "Starting KavroEngine...");
    EXPECT_EQ(splash.frames()[0].progress, 0.0f);

    splash.setProgress(1.5f);
    EXPECT_EQ(splash.targetProgress(), 1.0f);
    splash.setProgress(-0.2f);
    EXPECT_EQ(splash.targetProgress(), 0.0f);

    // The target is 0 at this point, so the full bar in the last frame is the work of close()
    // itself.
    splash.close();
    EXPECT_FALSE(splash.shown());
    EXPECT_EQ(splash.frames().back().progress, 1.0f);
    EXPECT_EQ(splash.displayedProgress(), 1.0f);
    const std::size_t frames = splash.frames().size();
    splash.setProgress(0.3f);
    EXPECT_EQ(splash.frames().size(), frames);

    splash.show(); // a new showing starts from an empty bar
    EXPECT_EQ(splash.targetProgress(), 0.0f);
    EXPECT_EQ(splash.displayedProgress(), 0.0f);
}

TEST(StartupSplashEasing, StepsAShareOfTheDistanceAndSnapsWhenClose)
{
    struct Case {
        float displayed;
        float target;
        float expected;
    };
    // A step covers 0.22 of the distance: 0.5 toward 0 gives 0.5 - 0.22 * 0.5 = 0.39. From 0.9995
    // a plain step would give 0.99961, which the tolerance rejects, so that case needs the snap.
    const Case cases[] = {{0.0f, 1.0f, 0.22f}, {0.5f, 0.0f, 0.39f}, {0.9995f, 1.0f, 1.0f}, {0.3f, 0.3f, 0.3f}};
    for (const Case& c : cases)
        EXPECT_NEAR(easeSplashProgress(c.displayed, c.target), c.expected, 1e-6f) << c.displayed << " to " << c.target;
    float displayed = 0.0f;
    int steps = 0;
    // The distance shrinks to 0.78 of itself per step, so after about 31 steps it is below the
    // 0.0005 that snaps above. The cap of 100 keeps a bar that does not land from hanging the
    // test.
    while (displayed != 1.0f && steps < 100) {
        displayed = easeSplashProgress(displayed, 1.0f);
        ++steps;
    }
    EXPECT_EQ(displayed, 1.0f) << "the bar lands on its target";
}

TEST(StartupSplashPicture, BarFillFollowsTheDrawnProgress)
{
    struct Case {
        float progress;
        int fillRight;
    };
    // The track is 496 pixels from x = 32; the fill is truncated toward zero.
    const Case cases[] = {{0.0f, 32}, {0.5f, 280}, {0.999f, 527}, {1.0f, 528}, {-0.2f, 32}, {1.5f, 528}};
    // Half of 496 is 248, giving 32 + 248 = 280. For 0.999 the product is 495.504, cut to 495 and
    // so 527, where rounding would give a full bar. Progress outside 0 to 1 is clamped before
    // drawing.
    for (const Case& c : cases) {
        const SplashPicture picture = startupSplashPicture("Loading project...", c.progress);
        ASSERT_EQ(picture.fills.size(), 3u);
        EXPECT_EQ(picture.fills[2].rect.left, 32);
        EXPECT_EQ(picture.fills[2].rect.right, c.fillRight) << c.progress;
    }
    const SplashPicture picture = startupSplashPicture("Loading project...", 0.0f);
    ASSERT_EQ(picture.texts.size(), 2u);
    EXPECT_EQ(picture.texts[0].text, "KavroEngine");
    EXPECT_FALSE(picture.texts[0].ellipsis);
    EXPECT_EQ(picture.texts[1].text, "Loading project...");
    EXPECT_TRUE(picture.texts[1].ellipsis);
}

} // namespace
} // namespace kavro_engine
