// The splash's status line: texts that the window cannot show become an empty status.

#include "app/startup_splash.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(StartupSplash, StatusTextThatIsNotUtf8ShowsEmpty)
{
    StartupSplash splash;
    splash.show();
    splash.setStatus("Loading caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(splash.status(), "Loading caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    splash.setStatus("Loading caf\xE9");
    EXPECT_EQ(splash.status(), "");
    EXPECT_EQ(splash.frames().back().status, "");
    splash.setStatus("Loading");
    splash.setStatus("");
    EXPECT_EQ(splash.status(), "");
}

} // namespace
} // namespace kavro_engine
