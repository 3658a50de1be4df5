#pragma once

// A rectangle of a GLFW window's pixels as the display shows them (the test display), read back
// the system's way: Xlib loaded at run time (linux/), GDI from the screen (windows/). Empty when the
// display cannot be read.

#include <cstddef>
#include <cstdint>
#include <vector>

struct GLFWwindow;

namespace kavro_engine::test {

struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* at(int x, int y) const
    {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
};

WindowPixels readWindowRect(GLFWwindow* window, int x0, int y0, int width, int height);

// The whole framebuffer of the window.
WindowPixels readWindow(GLFWwindow* window);

} // namespace kavro_engine::test
