#pragma once

// Names, sizes and paths of the screenshots the Viewport asks for: a PNG named after the scene and
// the local time in the project's "screenshots" folder, never over an existing file.

#include "render/viewport_rect.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace kavro_engine {

// An empty name becomes "Scene"; every byte that is not an ASCII letter, digit, '-' or '_' becomes
// '_' (each byte of a multi-byte character on its own).
std::string sanitizeScreenshotName(const std::string& name);

// The current local time as "%Y%m%d_%H%M%S".
std::string formatLocalTimestamp();

// Width and height of a screenshot resolution setting: 1 is 3840 x 2160, 2 is 7680 x 4320, anything
// else 1920 x 1080.
std::pair<int32_t, int32_t> screenshotSize(int32_t resolutionSetting);

// The picture's rectangle: the whole picture with the viewport's zoom, and its pan scaled from the
// viewport's size to the picture's.
ViewportRect screenshotViewport(int32_t width, int32_t height, const ViewportRect& viewport, float viewportPanX,
                                float viewportPanY);

// folder / (base + ".png"), or the first of base + "_1.png", "_2.png", ... that does not exist. A
// probe the file system refuses for a reason other than "not found" (a name too long, a link loop, a
// folder without permission) ends the search: `error` holds the reason and the path returned is the
// one refused. Never throws.
std::filesystem::path nextFreeScreenshotPath(const std::filesystem::path& folder, const std::string& base,
                                             std::error_code& error);

// Where a new screenshot goes: the folder is created when missing, then the first free name is
// taken. `error` holds the reason when neither can be done, and `path` the path it was about.
struct ScreenshotPathChoice {
    std::filesystem::path path;
    std::error_code error;
};
ScreenshotPathChoice chooseScreenshotPath(const std::filesystem::path& folder, const std::string& base);

} // namespace kavro_engine
