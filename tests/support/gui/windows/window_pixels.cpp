// The Windows read-back of a window's pixels: the client rectangle copied from the screen's device
// context with GDI into a top-down 32-bit DIB section. The screen (not the window's own DC) is read
// so that what the swapchain presented is seen as a person sees it, whatever surface it lies on.

#include "support/gui/window_pixels.hpp"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <algorithm>

namespace kavro_engine::test {

namespace {

// The screen's device context, released when the read ends.
struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc()
    {
        if (dc != nullptr) ReleaseDC(nullptr, dc);
    }
};

// A memory DC with a top-down BGRA DIB section selected into it.
struct CaptureBitmap {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;

    ~CaptureBitmap()
    {
        if (previous != nullptr) SelectObject(dc, previous);
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (dc != nullptr) DeleteDC(dc);
    }
};

} // namespace

WindowPixels readWindowRect(GLFWwindow* window, int x0, int y0, int width, int height)
{
    HWND hwnd = glfwGetWin32Window(window);
    if (hwnd == nullptr || width <= 0 || height <= 0) return {};
    // The client area's origin on the screen: x0, y0 count from there, as on X11 from the window's.
    POINT origin{x0, y0};
    if (!ClientToScreen(hwnd, &origin)) return {};
    // The window's last frame has reached the screen once GDI's queued drawing is flushed.
    GdiFlush();

    ScreenDc screen;
    if (screen.dc == nullptr) return {};
    CaptureBitmap capture;
    capture.dc = CreateCompatibleDC(screen.dc);
    if (capture.dc == nullptr) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    capture.bitmap = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &capture.bits, nullptr, 0);
    if (capture.bitmap == nullptr || capture.bits == nullptr) return {};
    capture.previous = SelectObject(capture.dc, capture.bitmap);
    // Only the part on the screen is copied; the rest stays black, as the DIB section starts zeroed.
    // (Wine fails a whole copy whose source leaves the screen, which a window wider than the test
    // display does by its right border.)
    const int screenLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int screenTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int left = std::max(static_cast<int>(origin.x), screenLeft);
    const int top = std::max(static_cast<int>(origin.y), screenTop);
    const int right = std::min(static_cast<int>(origin.x) + width, screenLeft + GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const int bottom = std::min(static_cast<int>(origin.y) + height, screenTop + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    if (right > left && bottom > top &&
        !BitBlt(capture.dc, left - origin.x, top - origin.y, right - left, bottom - top, screen.dc, left, top,
                SRCCOPY | CAPTUREBLT))
        return {};
    GdiFlush();

    WindowPixels pixels;
    pixels.width = width;
    pixels.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    pixels.rgba.resize(count * 4);
    const auto* bgrx = static_cast<const uint8_t*>(capture.bits);
    for (std::size_t index = 0; index < count; ++index) {
        pixels.rgba[index * 4 + 0] = bgrx[index * 4 + 2];
        pixels.rgba[index * 4 + 1] = bgrx[index * 4 + 1];
        pixels.rgba[index * 4 + 2] = bgrx[index * 4 + 0];
        pixels.rgba[index * 4 + 3] = 255;
    }
    return pixels;
}

} // namespace kavro_engine::test
