// What the display read-back offers on every system, over the system's own readWindowRect.

#include "support/gui/window_pixels.hpp"

#include <GLFW/glfw3.h>

namespace kavro_engine::test {

WindowPixels readWindow(GLFWwindow* window)
{
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    return readWindowRect(window, 0, 0, width, height);
}

} // namespace kavro_engine::test
