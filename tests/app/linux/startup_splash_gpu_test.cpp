// The splash window on the test display: mapped while start-up runs, showing its title, status and
// bar, and gone at the application's ready callback.

#include "app/entry_routine.hpp"
#include "app/startup_splash.hpp"
#include "support/png_fixture.hpp"

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool, Status) that GoogleTest's own names would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

namespace kavro_engine {
namespace {

// A top-level window of that class, 0 when there is none.
Window findWindowOfClass(Display* display, const std::string& className)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Only direct children of the root window are searched. An override-redirect window is not
    // reparented by a window manager, so it stays at that level.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int index = 0; index < count && found == 0; ++index) {
        XClassHint hint{};
        // A zero result means the window has no class property, which is common among other
        // clients' windows.
        if (XGetClassHint(display, children[index], &hint) == 0) continue;
        if (hint.res_class != nullptr && className == hint.res_class) found = children[index];
        // Xlib allocates both strings for each window. They are freed for the match too, which is
        // why the loop ends through its condition and not by returning early.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (children != nullptr) XFree(children);
    return found;
}

struct Pixel {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Pixel&) const = default;
};

// Expects 8 bits per channel with red highest, as on a usual 24-bit TrueColor display: 0x16181d
// gives 22, 24, 29.
Pixel pixelAt(XImage* image, int x, int y)
{
    const unsigned long value = XGetPixel(image, x, y);
    return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
            static_cast<int>(value & 0xff)};
}

// The right and bottom edges are excluded. A pixel counts when its channel sum exceeds three times
// the threshold: at 200 the sum must pass 600, so neither the background (75) nor the accent
// colour (445) is counted.
int brightPixelsIn(XImage* image, int left, int top, int right, int bottom, int threshold)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Pixel pixel = pixelAt(image, x, y);
            if (pixel.red + pixel.green + pixel.blue > threshold * 3) ++count;
        }
    return count;
}

TEST(StartupSplashGpu, MapsAWindowWhileStartingAndUnmapsAtReady)
{
    // The test looks through its own connection, so it sees the window as the server holds it.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the test display is missing";

    StartupSplash splash;
    ProjectRun run;
    run.splash = &splash;
    run.showSplash = true;
    splash.show();
    ASSERT_TRUE(splash.hasWindow());
    splash.setStatus("Loading project...");
    // The bar eases only inside the splash's calls, one step per 90 ms at most.
    for (int call = 0; call < 40 && splash.displayedProgress() < 0.45f; ++call) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        splash.setProgress(0.5f);
    }

    const Window window = findWindowOfClass(display, "KavroEngineStartupSplash");
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    // Viewable means that the window and its ancestors are mapped. XGetImage below needs this, or
    // the server answers with an error.
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(attributes.override_redirect) << "borderless and never managed";
    EXPECT_EQ(attributes.width, 560);
    EXPECT_EQ(attributes.height, 300);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    EXPECT_EQ(attributes.x, (screenWidth - 560) / 2);
    EXPECT_EQ(attributes.y, (screenHeight - 300) / 2);

    XImage* image = XGetImage(display, window, 0, 0, 560, 300, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    test::RgbaPicture picture(560, 300, test::kBlack);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 560; ++x) {
            const Pixel pixel = pixelAt(image, x, y);
            picture.set(x, y,
                        {static_cast<uint8_t>(pixel.red), static_cast<uint8_t>(pixel.green),
                         static_cast<uint8_t>(pixel.blue), 255});
        }
    // Written before the colour checks, so the picture is there to look at when one of them fails.
    test::writePngFixture(::testing::TempDir() + "startup_splash.png", picture);

    const Pixel background{22, 24, 29};
    const Pixel accent{212, 157, 76};
    const Pixel track{45, 48, 56};
    EXPECT_EQ(pixelAt(image, 5, 5), background);
    EXPECT_EQ(pixelAt(image, 100, 35), accent) << "the accent bar";
    // The track starts at x = 32 and is 496 wide. A progress of 0.45 fills 223 pixels and puts the
    // edge at 255. No splash call comes between the image and this line, so the value still
    // matches the picture.
    const int fillRight = 32 + static_cast<int>(splash.displayedProgress() * 496.0f);
    EXPECT_EQ(pixelAt(image, 33, 267), accent) << "the filled part of the bar";
    EXPECT_EQ(pixelAt(image, fillRight - 1, 267), accent);
    EXPECT_EQ(pixelAt(image, fillRight + 1, 267), track) << "the rest of the track";
    EXPECT_EQ(pixelAt(image, 520, 267), track);
    EXPECT_GT(brightPixelsIn(image, 32, 70, 528, 120, 200), 150) << "the title's light letters";
    EXPECT_GT(brightPixelsIn(image, 34, 145, 526, 185, 150), 60) << "the status line";
    // The title's letters must all lie left of x = 300.
    EXPECT_EQ(brightPixelsIn(image, 300, 70, 528, 120, 200), 0) << "a one-word title stays at the left";
    XDestroyImage(image);

    announceApplicationReady(run);
    EXPECT_FALSE(splash.shown());
    // XQueryTree also lists unmapped windows, so finding none means that the window is destroyed,
    // not merely hidden.
    EXPECT_EQ(findWindowOfClass(display, "KavroEngineStartupSplash"), 0u);
    XCloseDisplay(display);
}

} // namespace
} // namespace kavro_engine
