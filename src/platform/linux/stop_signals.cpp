// The stop-signal handlers: the handler only stores the signal number in a lock-free atomic and
// lets the signal's default action return for the next one (SA_RESETHAND), nothing else.

#include "platform/stop_signals.hpp"

#include <atomic>
#include <csignal>

namespace kavro_engine {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void stopSignalHandler(int signalNumber)
{
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signalNumber);
}

} // namespace

void installStopSignalHandlers()
{
    for (const int signalNumber : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = stopSignalHandler;
        // SA_RESETHAND is the sign bit of the int field.
        action.sa_flags = static_cast<int>(static_cast<unsigned>(SA_RESETHAND) | SA_RESTART);
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

int stopSignalReceived()
{
    return gStopSignal.load();
}

} // namespace kavro_engine
