// The console's control events as the stop signals the program acts on.

#include "platform/windows/console_events.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>

namespace kavro_engine {
namespace {

TEST(ConsoleEvents, MapOntoStopSignals)
{
    struct Case {
        DWORD event;
        int signal;
    };
    const Case cases[] = {{CTRL_C_EVENT, SIGINT},
                          {CTRL_BREAK_EVENT, SIGTERM},
                          {CTRL_CLOSE_EVENT, SIGTERM},
                          {CTRL_LOGOFF_EVENT, SIGTERM},
                          {CTRL_SHUTDOWN_EVENT, SIGTERM},
                          {3, 0},
                          {99, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(stopSignalForConsoleEvent(c.event), c.signal) << c.event;
}

} // namespace
} // namespace kavro_engine
