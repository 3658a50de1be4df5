// Fitting the splash's status line: an ellipsis in place of what does not fit, never inside a
// character.

#include "platform/splash_window.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(SplashWindow, EllipsizeKeepsTheLongestFittingStart)
{
    // Ten pixels per byte.
    const auto measure = [](const std::string& text) { return static_cast<int>(text.size()) * 10; };
    struct Case {
        const char* text;
        int width;
        const char* shown;
    };
    const Case cases[] = {
        {"Loading project...", 180, "Loading project..."}, // fits exactly
        {"Loading project...", 179, "Loading projec..."},
        {"Loading", 30, "..."},
        {"Loading", 0, "..."},
        {"", 0, ""},
        // The two bytes of the e-acute stay together or go together: at 70 pixels half of it
        // would fit.
        {"caf\xC3\xA9 xyz", 70, "caf..."},
        {"caf\xC3\xA9 xyz", 80, "caf\xC3\xA9..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ellipsizeToWidth(c.text, c.width, measure), c.shown) << c.text << " in " << c.width;
}

} // namespace
} // namespace kavro_engine
