// Fitting a window's rectangle to a monitor's work area, and choosing the monitor it lies on.

#include "window/window_fit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace kavro_engine {

// Failures name the rectangles.
static std::ostream& operator<<(std::ostream& out, const MonitorRect& r)
{
    return out << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
}

namespace {

TEST(WindowFit, ASizeOrPositionThatDoesNotFitTheWorkAreaIsFittedToIt)
{
    // These limits feed the last case, where position plus size does not fit in 32 bits.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const MonitorRect screen720{0, 0, 1280, 720};
    const MonitorRect underTopBar{0, 27, 1280, 693}; // a bar along the top
    const MonitorRect rightMonitor{1920, 0, 1280, 1024};
    // 30 at the top and 1 on each other side. Window and fitted rectangles leave the frame out, so
    // a full fit on the 1280 x 720 screen is 1278 x 689 at (1, 30).
    const WindowFrameInsets titleBar{1, 30, 1, 1};
    struct Case {
        const char* name;
        MonitorRect window;
        MonitorRect workArea;
        WindowFrameInsets frame;
        MonitorRect fitted;
    };
    // Size is cut first, then the position is pulled in just far enough: an 800 x 600 window at
    // (900, 500) moves to 1280 - 800 = 480 and 720 - 600 = 120. Each axis stands alone, so the 640
    // x 2000 window keeps its x of 10. Where the frame leaves less than nothing, as with 20 - 30,
    // the size is still one pixel.
    const Case cases[] = {
        {"fits: unchanged", {80, 80, 800, 600}, screen720, {}, {80, 80, 800, 600}},
        {"fills the area exactly", {0, 0, 1280, 720}, screen720, {}, {0, 0, 1280, 720}},
        {"saved at 1920 x 1080", {0, 0, 1920, 1080}, screen720, {}, {0, 0, 1280, 720}},
        {"saved at 1920 x 1080, placed further in", {80, 80, 1920, 1080}, screen720, {}, {0, 0, 1280, 720}},
        {"fits in size, not in place", {900, 500, 800, 600}, screen720, {}, {480, 120, 800, 600}},
        {"left of and above the area", {-500, -300, 800, 600}, screen720, {}, {0, 0, 800, 600}},
        {"one axis too large", {10, 10, 640, 2000}, screen720, {}, {10, 0, 640, 720}},
        {"the frame counts", {0, 0, 1920, 1080}, screen720, titleBar, {1, 30, 1278, 689}},
        {"a frame that fits is left alone", {1, 30, 800, 600}, screen720, titleBar, {1, 30, 800, 600}},
        {"a work area under a bar", {0, 0, 1920, 1080}, underTopBar, {}, {0, 27, 1280, 693}},
        {"a monitor right of the primary", {2000, 100, 1920, 1080}, rightMonitor, {}, {1920, 0, 1280, 1024}},
        {"no work area: unchanged", {80, 80, 1920, 1080}, {0, 0, 0, 0}, {}, {80, 80, 1920, 1080}},
        {"a size of nothing takes a pixel", {80, 80, 0, -5}, screen720, {}, {80, 80, 1, 1}},
        {"a frame larger than the area", {0, 0, 100, 100}, {0, 0, 20, 20}, {15, 15, 15, 15}, {15, 15, 1, 1}},
        {"extremes", {kMax, kMin, kMax, kMax}, screen720, {}, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitWindowToWorkArea(c.window, c.workArea, c.frame), c.fitted) << c.name;
    }
}

TEST(WindowFit, TheWorkAreaIsTheOneTheWindowLiesOnMost)
{
    // The areas meet at x = 1920. A window 800 wide at 1800 has 120 columns on the left one and
    // 680 on the right; at 1500 it has 420 and 380, so the left one wins although the fallback
    // names the other.
    const std::vector<MonitorRect> areas = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(workAreaForWindow({100, 100, 800, 600}, areas, 0), 0u);
    EXPECT_EQ(workAreaForWindow({1800, 100, 800, 600}, areas, 0), 1u); // mostly on the right one
    EXPECT_EQ(workAreaForWindow({1500, 100, 800, 600}, areas, 1), 0u);
    EXPECT_EQ(workAreaForWindow({5000, 5000, 800, 600}, areas, 7), 7u); // on none: the fallback
    // With no areas at all the fallback comes back too.
    EXPECT_EQ(workAreaForWindow({0, 0, 800, 600}, {}, 0), 0u);
}

} // namespace
} // namespace kavro_engine
