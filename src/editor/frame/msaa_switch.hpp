#pragma once

// The multisampling switch of the frame loop with its one fallback: a switch that fails ends at no
// multisampling, with a warning in the log and the project's setting written back to none.

#include "document/project_records.hpp"

#include <functional>
#include <string>

namespace kavro_engine {

// switchTo(setting); when that throws a std::exception: log a warning with its message, set
// `setting` to none (the caller does not mark the project changed) and switchTo(none), whose
// exception leaves this function.
void switchMsaaWithFallback(MsaaMode& setting, const std::function<void(MsaaMode)>& switchTo,
                            const std::function<void(std::string)>& log);

} // namespace kavro_engine
