#pragma once

// Where the window sits when it is not fullscreen, and whether it is fullscreen now. The editor's
// interface state holds one and saves it in the editor configuration; the fullscreen toggle reads
// and writes it.

#include <cstdint>

namespace kavro_engine {

struct WindowPlacement {
    bool fullscreen = false;
    bool maximized = false;
    int32_t windowX = 80; // screen pixels of the windowed position
    int32_t windowY = 80;
    int32_t windowedWidth = 1280; // window size to restore when leaving fullscreen
    int32_t windowedHeight = 720;
    // The size the window opened at when the saved size did not fit the screen, else 0. While the
    // window keeps it, the saved size stays the one to save.
    int32_t fittedWidth = 0;
    int32_t fittedHeight = 0;

    bool operator==(const WindowPlacement&) const = default;
};

} // namespace kavro_engine
