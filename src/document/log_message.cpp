// The shown form of a log line.

#include "document/log_message.hpp"

#include "document/document_constants.hpp"

namespace kavro_engine {

namespace {

// Log lines: the prefix each severity shows before its text.
constexpr std::string_view kLogInfoPrefix = "[info] ";
constexpr std::string_view kLogUpdatedPrefix = "[updated] ";
constexpr std::string_view kLogPreloadPrefix = "[preload] ";
constexpr std::string_view kLogWarningPrefix = "[warning] ";
constexpr std::string_view kLogErrorPrefix = "[error] ";

} // namespace

std::string_view logSeverityPrefix(LogSeverity severity)
{
    switch (severity) {
    case LogSeverity::Info: return kLogInfoPrefix;
    case LogSeverity::Updated: return kLogUpdatedPrefix;
    case LogSeverity::Preload: return kLogPreloadPrefix;
    case LogSeverity::Warning: return kLogWarningPrefix;
    case LogSeverity::Error: return kLogErrorPrefix;
    }
    return kLogInfoPrefix;
}

std::string logLineText(const LogMessage& message)
{
    std::string line(logSeverityPrefix(message.severity));
    line += message.text;
    return line;
}

} // namespace kavro_engine
