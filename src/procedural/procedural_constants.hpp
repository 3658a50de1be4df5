#pragma once

// Fixed texts and numbers of procedural generation. Each section belongs to one concept family.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Generator interface, registry, definition and preset files, mesh cache, OBJ export, job queue ---

// --- Tree generator ---

// --- Text generator ---

// --- Project bake ---

} // namespace kavro_engine
