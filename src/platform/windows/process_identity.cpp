// Process ids from GetCurrentProcessId; liveness from the exit code of a process opened for query.

#include "platform/process_identity.hpp"

#include "platform/windows/windows_api.hpp"

#include <limits>

namespace kavro_engine {

std::uint64_t currentProcessId()
{
    return GetCurrentProcessId();
}

bool isProcessRunning(std::uint64_t processId)
{
    if (processId == 0 || processId > std::numeric_limits<DWORD>::max()) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    // A process that exists but may not be opened is still running; an unknown id is refused as invalid.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    const bool queried = GetExitCodeProcess(process, &exitCode) != 0;
    CloseHandle(process);
    return !queried || exitCode == STILL_ACTIVE;
}

} // namespace kavro_engine
