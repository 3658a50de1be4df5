#pragma once

// Log messages as the Log shows them, so tests can state the exact lines a person reads.

#include "document/log_message.hpp"

#include <string>
#include <vector>

namespace kavro_engine {

inline std::vector<std::string> shownLines(const std::vector<LogMessage>& messages)
{
    std::vector<std::string> lines;
    for (const LogMessage& message : messages)
        lines.push_back(logLineText(message));
    return lines;
}

} // namespace kavro_engine
