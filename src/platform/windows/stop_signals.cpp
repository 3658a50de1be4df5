// The stop requests of a Windows console: a console control handler records the first one and lets
// the program end on its normal way out; the second one goes on to the default handler, which ends
// the process.

#include "platform/stop_signals.hpp"

#include "platform/windows/console_events.hpp"

#include "platform/windows/windows_api.hpp"

#include <atomic>
#include <csignal>

namespace kavro_engine {

namespace {

// The system ends the process once the handler of a close, logoff or shutdown event returns (and
// at the latest after about five seconds): the handler waits this long for the normal way out.
constexpr DWORD kCloseGraceMilliseconds = 4500;

std::atomic<int> gStopSignal{0};

BOOL WINAPI consoleControlHandler(DWORD controlEvent)
{
    const int signalNumber = stopSignalForConsoleEvent(controlEvent);
    if (signalNumber == 0) return FALSE;
    int none = 0;
    if (!gStopSignal.compare_exchange_strong(none, signalNumber)) return FALSE;
    if (controlEvent == CTRL_CLOSE_EVENT || controlEvent == CTRL_LOGOFF_EVENT || controlEvent == CTRL_SHUTDOWN_EVENT)
        Sleep(kCloseGraceMilliseconds);
    return TRUE;
}

} // namespace

int stopSignalForConsoleEvent(unsigned long controlEvent)
{
    switch (controlEvent) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return SIGTERM;
    default: return 0;
    }
}

void installStopSignalHandlers()
{
    // A process started with Ctrl+C ignored never has its handlers called for it, so an ignored
    // Ctrl+C stays ignored.
    SetConsoleCtrlHandler(consoleControlHandler, TRUE);
}

int stopSignalReceived()
{
    return gStopSignal.load();
}

} // namespace kavro_engine
