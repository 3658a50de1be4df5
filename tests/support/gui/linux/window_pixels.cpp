// The X11 read-back of a window's pixels: XGetImage of the window through Xlib loaded at run time.

#include "support/gui/window_pixels.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

// GLFW's X11 accessors, declared here as its native header would (that header also wants Xrandr's).
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace kavro_engine::test {

// Returns an empty result for a width or height of zero or less, when Xlib cannot be loaded or
// when the server gives no image. The rectangle should lie inside the window, as XGetImage raises
// an X error otherwise.
WindowPixels readWindowRect(GLFWwindow* window, int x0, int y0, int width, int height)
{
    using GetImage = XImage* (*)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
    using Sync = int (*)(Display*, Bool);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11 || width <= 0 || height <= 0) return {};
    const auto getImage = reinterpret_cast<GetImage>(dlsym(x11, "XGetImage"));
    const auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    Display* display = glfwGetX11Display();
    // Sends the queued requests and waits until the server has handled them, so the image reflects
    // what this connection drew before.
    sync(display, False);
    XImage* image = getImage(display, glfwGetX11Window(window), x0, y0, static_cast<unsigned int>(width),
                             static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    WindowPixels pixels;
    if (!image) return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long value = XGetPixel(image, x, y);
            // The shifts fit masks of 0xFF0000, 0xFF00 and 0xFF: a value of 0x336699 gives 0x33,
            // 0x66 and 0x99.
            pixels.rgba.push_back(static_cast<uint8_t>((value & image->red_mask) >> 16));
            pixels.rgba.push_back(static_cast<uint8_t>((value & image->green_mask) >> 8));
            pixels.rgba.push_back(static_cast<uint8_t>(value & image->blue_mask));
            // Alpha is always written as opaque and not taken from the pixel value.
            pixels.rgba.push_back(255);
        }
    }
    XDestroyImage(image);
    return pixels;
}

} // namespace kavro_engine::test
