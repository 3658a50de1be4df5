// Screenshot names, sizes and free paths.

#include "editor/viewport/screenshot_naming.hpp"

#include "editor/core/editor_constants.hpp"

#include <algorithm>
#include <ctime>

namespace kavro_engine {

namespace {

// Taking the byte as unsigned puts each byte of a multi-byte character at 128 or above, past 'z',
// so no range matches it. Explicit ranges also keep the result independent of the C locale.
bool keepsScreenshotByte(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_';
}

} // namespace

std::string sanitizeScreenshotName(const std::string& name)
{
    // Tested before the loop, which would leave an empty name empty and the file name a bare
    // ".png".
    if (name.empty()) return std::string(kScreenshotDefaultName);
    std::string result = name;
    for (char& c : result) {
        // One byte is replaced by one byte, so the length stays: "Shot 1/a" becomes "Shot_1_a".
        if (!keepsScreenshotByte(static_cast<unsigned char>(c))) c = '_';
    }
    return result;
}

std::string formatLocalTimestamp()
{
    const std::time_t now = std::time(nullptr);
    // The portable call (localtime_r is POSIX only), copied at once; screenshots are named on the
    // frame thread.
    std::tm local{};
    // localtime returns null for a time it cannot convert; the zeroed struct is formatted then.
    if (const std::tm* converted = std::localtime(&now)) local = *converted;
    char text[32] = {};
    // strftime returns 0 when the text does not fit, so building the string from the length yields
    // an empty string in that case. A four-digit year takes 15 characters of the 32.
    const std::size_t length = std::strftime(text, sizeof(text), "%Y%m%d_%H%M%S", &local);
    return std::string(text, length);
}

std::pair<int32_t, int32_t> screenshotSize(int32_t resolutionSetting)
{
    switch (resolutionSetting) {
    case 1: return {3840, 2160};
    case 2: return {7680, 4320};
    default: return {1920, 1080};
    }
}

ViewportRect screenshotViewport(int32_t width, int32_t height, const ViewportRect& viewport, float viewportPanX,
                                float viewportPanY)
{
    ViewportRect picture;
    picture.width = static_cast<float>(width);
    picture.height = static_cast<float>(height);
    picture.valid = true;
    picture.zoom = viewport.zoom;
    // Pan is in pixels, so it grows with the picture: 48 in a 960 pixel wide viewport becomes 96
    // in a 1920 pixel wide picture. The lower bound of 1 avoids dividing by the size of a
    // collapsed viewport.
    picture.panX = picture.width * viewportPanX / std::max(viewport.width, 1.0f);
    picture.panY = picture.height * viewportPanY / std::max(viewport.height, 1.0f);
    return picture;
}

std::filesystem::path nextFreeScreenshotPath(const std::filesystem::path& folder, const std::string& base,
                                             std::error_code& error)
{
    error.clear();
    std::filesystem::path candidate = folder / (base + ".png");
    // The probe has to run before `error` is read. The loop stops ahead of the step that builds
    // the next name, so a refused candidate is the one returned.
    for (int n = 1; std::filesystem::exists(candidate, error) && !error; ++n)
        candidate = folder / (base + "_" + std::to_string(n) + ".png");
    return candidate;
}

ScreenshotPathChoice chooseScreenshotPath(const std::filesystem::path& folder, const std::string& base)
{
    ScreenshotPathChoice choice;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, choice.error);
    if (choice.error) {
        choice.path = folder;
        return choice;
    }
    choice.path = nextFreeScreenshotPath(folder, base, choice.error);
    return choice;
}

} // namespace kavro_engine
