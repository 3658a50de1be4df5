// The shown form of a log line.

#include "document/log_message.hpp"

#include "document/document_constants.hpp"

namespace kavro_engine {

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
