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
        {"Loading project...", 179, "Loading pro..."},
        {"Loading", 30, "..."},
        {"Loading", 0, "..."},
        {"", 0, ""},
        // "caf\u00e9 x": the two bytes of the e-acute stay together or go together.
        {"caf\xC3\xA9 x", 60, "caf..."},
        {"caf\xC3\xA9 x", 80, "caf\xC3\xA9..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ellipsizeToWidth(c.text, c.width, measure), c.shown) << c.text << " in " << c.width;
}

} // namespace
} // namespace kavro_engine
