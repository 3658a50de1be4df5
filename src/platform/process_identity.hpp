#pragma once

// Which process this is, and whether another process still runs: writers name their temporary
// files after their process, and a later writer removes only the leftovers of processes that ended.

#include <cstdint>

namespace kavro_engine {

std::uint64_t currentProcessId();

// False when no process with this id exists (or the id can name none); true while it runs, also
// when it belongs to another user and may not be inspected further.
bool isProcessRunning(std::uint64_t processId);

} // namespace kavro_engine
