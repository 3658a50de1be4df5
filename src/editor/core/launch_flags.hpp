#pragma once

// What the command line asks of the window and of playback start-up.

namespace kavro_engine {

struct LaunchFlags {
    bool fullscreen = false;
    bool hideCursor = false;
    bool preload = false; // playback only
};

} // namespace kavro_engine
