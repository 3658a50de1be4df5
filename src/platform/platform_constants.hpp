#pragma once

// Fixed texts and numbers of the operating-system layer. Each section belongs to one concept.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// --- File dialogs ---

// --- Executable path, crash reports, splash ---

} // namespace kavro_engine
