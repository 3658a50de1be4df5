#pragma once

// Fixed texts and numbers of the operating-system layer. Each section belongs to one concept.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// --- File dialogs ---

// zenity is the dialog program on Linux desktops; without it no dialog can be shown.
inline constexpr std::string_view kDialogProgram = "zenity";

} // namespace kavro_engine
