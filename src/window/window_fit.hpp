#pragma once

// A window's rectangle fitted to the work area of the monitor it is on (the monitor less its task
// bars and docks), so that a size or position kept from a larger screen opens the window whole.
// The pure fit works on records; the GLFW side reads the monitors and moves or sizes the window.

#include <cstddef>
#include <cstdint>
#include <span>

struct GLFWwindow;

namespace kavro_engine {

// A rectangle in screen pixels: top-left corner and size.
struct MonitorRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const MonitorRect&) const = default;
};

// Pixels the window system draws around a window's client area (title bar and borders).
struct WindowFrameInsets {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The client rectangle `window` fitted to `workArea` with its frame: a size that does not fit shrinks
// to the work area (never below 1 pixel), then the window moves the least that brings its frame
// inside; a window that fits is returned as it is. A work area without size fits nothing and leaves
// the window as it is.
MonitorRect fitWindowToWorkArea(const MonitorRect& window, const MonitorRect& workArea,
                                const WindowFrameInsets& frame = {});

// Index of the work area sharing the most pixels with `window`, or `fallback` when none does.
std::size_t workAreaForWindow(const MonitorRect& window, std::span<const MonitorRect> workAreas, std::size_t fallback);

// The work area of the primary monitor, or an empty rectangle without one.
MonitorRect primaryMonitorWorkArea();

// Fits a windowed GLFW window to the work area of the monitor it lies on most (the primary monitor
// when it lies on none), with its frame. Moves or resizes the window only when it does not fit, and
// returns its client rectangle afterwards.
MonitorRect fitWindowToScreen(GLFWwindow* window);

} // namespace kavro_engine
