// The status text and the log colours.

#include "editor/frame/editor_frame.hpp"

#include "editor/core/panels_constants.hpp"

#include <cstdio>

namespace kavro_engine {

namespace {

// Builds the status line shown to the user and picks log line colours; both functions depend only
// on their arguments.
constexpr const char* kStatusFormat = "%s   UI %.0f%%";
constexpr const char* kStatusUnsaved = "* unsaved changes";
constexpr const char* kStatusSaved = "saved";

} // namespace

std::string editorStatusText(bool unsaved, float uiScale)
{
    char buffer[96];
    // The scale is a factor, rounded here to whole percent: saved at 1.25 gives "saved   UI 125%".
    std::snprintf(buffer, sizeof(buffer), kStatusFormat, unsaved ? kStatusUnsaved : kStatusSaved,
                  static_cast<double>(uiScale * 100.0f));
    return buffer;
}

std::optional<ImVec4> logLineColor(LogSeverity severity)
{
    switch (severity) {
    case LogSeverity::Error: return ImVec4(1.0f, 0.35f, 0.35f, 1.0f);
    case LogSeverity::Warning: return ImVec4(1.0f, 0.8f, 0.25f, 1.0f);
    case LogSeverity::Updated: return ImVec4(0.35f, 1.0f, 0.45f, 1.0f);
    // Info and Preload break out to the nullopt below, leaving the colour choice to the caller.
    case LogSeverity::Info:
    case LogSeverity::Preload: break;
    }
    return std::nullopt;
}

} // namespace kavro_engine
