#pragma once

// What a run of the program is for: authoring a project in the editor, or playing it back. The
// command line chooses it; the application and the editor runtime read it.

#include <cstdint>

namespace kavro_engine {

enum class ApplicationMode : std::uint8_t {
    Editor,
    Playback,
};

} // namespace kavro_engine
