// Fitting a window to a monitor's work area.

#include "window/window_fit.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <vector>

namespace kavro_engine {

namespace {

// One axis: the client span [position, position + size) with `before` and `after` frame pixels,
// fitted to [areaStart, areaStart + areaSize). 64-bit on the way: saved values may be anything.
void fitAxis(int32_t& position, int32_t& size, int32_t before, int32_t after, int32_t areaStart, int32_t areaSize)
{
    // Negative insets count as 0. The cast on the first term makes the whole sum 64-bit, so two
    // large insets cannot overflow.
    const int64_t frame = static_cast<int64_t>(std::max(before, 0)) + std::max(after, 0);
    // Kept at 1 or more even when the frame is wider than the area, because std::clamp needs its
    // lower bound not to exceed its upper one.
    const int64_t room = std::max<int64_t>(static_cast<int64_t>(areaSize) - frame, 1);
    const int64_t fitted = std::clamp<int64_t>(size, 1, room);
    const int64_t lowest = static_cast<int64_t>(areaStart) + std::max(before, 0);
    // Without the outer max, a frame that leaves no room would put the highest position below the
    // lowest. Pinning to the lowest keeps the leading edge, such as the title bar, inside.
    // Example: area 0 to 1920, insets 8 and 8, size 2500 at 300 gives room 1904, lowest 8, highest
    // 8, so the span ends at 8 with size 1904.
    const int64_t highest = std::max(lowest, static_cast<int64_t>(areaStart) + areaSize - std::max(after, 0) - fitted);
    position = static_cast<int32_t>(std::clamp<int64_t>(position, lowest, highest));
    size = static_cast<int32_t>(fitted);
}

int64_t overlap(int64_t start0, int64_t size0, int64_t start1, int64_t size1)
{
    // Spans that are apart give a negative difference, which becomes 0. Otherwise two negative
    // axes would multiply into a positive area.
    return std::max<int64_t>(std::min(start0 + size0, start1 + size1) - std::max(start0, start1), 0);
}

MonitorRect monitorWorkArea(GLFWmonitor* monitor)
{
    MonitorRect area;
    // Without a monitor the rectangle stays all zero, which fitWindowToWorkArea takes as a reason
    // to leave the window alone.
    if (monitor != nullptr) glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.width, &area.height);
    return area;
}

} // namespace

MonitorRect fitWindowToWorkArea(const MonitorRect& window, const MonitorRect& workArea, const WindowFrameInsets& frame)
{
    if (workArea.width < 1 || workArea.height < 1) return window;
    MonitorRect fitted = window;
    fitAxis(fitted.x, fitted.width, frame.left, frame.right, workArea.x, workArea.width);
    fitAxis(fitted.y, fitted.height, frame.top, frame.bottom, workArea.y, workArea.height);
    return fitted;
}

std::size_t workAreaForWindow(const MonitorRect& window, std::span<const MonitorRect> workAreas, std::size_t fallback)
{
    std::size_t best = fallback;
    int64_t bestPixels = 0;
    for (std::size_t i = 0; i < workAreas.size(); ++i) {
        const MonitorRect& area = workAreas[i];
        // Each factor is below 2^31, so the product fits in 64 bits.
        const int64_t pixels = overlap(window.x, std::max(window.width, 0), area.x, std::max(area.width, 0)) *
                               overlap(window.y, std::max(window.height, 0), area.y, std::max(area.height, 0));
        // Strictly greater, so a tie keeps the earlier area and an overlap of 0 leaves the
        // fallback in place.
        if (pixels > bestPixels) {
            best = i;
            bestPixels = pixels;
        }
    }
    return best;
}

MonitorRect primaryMonitorWorkArea()
{
    return monitorWorkArea(glfwGetPrimaryMonitor());
}

MonitorRect fitWindowToScreen(GLFWwindow* window)
{
    MonitorRect current;
    if (window == nullptr) return current;
    glfwGetWindowPos(window, &current.x, &current.y);
    glfwGetWindowSize(window, &current.width, &current.height);

    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    std::vector<MonitorRect> areas;
    if (monitors != nullptr) {
        for (int i = 0; i < count; ++i)
            areas.push_back(monitorWorkArea(monitors[i]));
    }
    // One past the last index cannot name a real area, so it marks a window that lies on no
    // monitor, including the case of an empty list.
    const std::size_t noMonitor = areas.size();
    const std::size_t chosen = workAreaForWindow(current, areas, noMonitor);
    const MonitorRect area = chosen < areas.size() ? areas[chosen] : primaryMonitorWorkArea();

    WindowFrameInsets frame;
    glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
    const MonitorRect fitted = fitWindowToWorkArea(current, area, frame);
    if (fitted.width != current.width || fitted.height != current.height)
        glfwSetWindowSize(window, fitted.width, fitted.height);
    if (fitted.x != current.x || fitted.y != current.y) glfwSetWindowPos(window, fitted.x, fitted.y);
    return fitted;
}

} // namespace kavro_engine
