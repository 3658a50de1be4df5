#pragma once

// A line for the editor's Log, produced by the editor itself or handed up by the libraries below it
// (asset scans and imports, the window): a severity and a text. The Log colours a line by its
// severity and shows it as the severity's bracketed prefix followed by the text.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro_engine {

enum class LogSeverity : std::uint8_t {
    Info,
    Updated, // an asset changed on disk since the last scan
    Preload, // playback's resident-resource preparation
    Warning,
    Error,
};

struct LogMessage {
    LogSeverity severity = LogSeverity::Info;
    std::string text;

    bool operator==(const LogMessage&) const = default;
};

// "[info] ", "[updated] ", "[preload] ", "[warning] " or "[error] ".
std::string_view logSeverityPrefix(LogSeverity severity);

// The line as the Log shows it: the severity's prefix, then the text.
std::string logLineText(const LogMessage& message);

} // namespace kavro_engine
