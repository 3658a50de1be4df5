#pragma once

// Texts and colours of the editor frame that do not need the runtime: the status text of the main
// menu bar and the colour of a log line.

#include "document/log_message.hpp"

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

// "* unsaved changes" or "saved", three spaces, then "UI " and the scale in whole percent.
std::string editorStatusText(bool unsaved, float uiScale);

// The colour of a log line by its severity: red errors, amber warnings, green updates; none (the
// default text colour) for every other line.
std::optional<ImVec4> logLineColor(LogSeverity severity);

} // namespace kavro_engine
