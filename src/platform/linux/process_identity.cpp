// Process ids from getpid(2); liveness from kill(2) with signal 0, which checks without sending.

#include "platform/process_identity.hpp"

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace kavro_engine {

std::uint64_t currentProcessId()
{
    return static_cast<std::uint64_t>(::getpid());
}

bool isProcessRunning(std::uint64_t processId)
{
    // 0 and negative ids would address process groups, never one process.
    if (processId == 0 || processId > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    if (::kill(static_cast<pid_t>(processId), 0) == 0) return true;
    // EPERM: the process exists but belongs to someone else.
    return errno != ESRCH;
}

} // namespace kavro_engine
