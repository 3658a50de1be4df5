// The splash surface's text fitting, shared by the X11 and the Win32 window.

#include "platform/splash_window.hpp"

#include <string_view>
#include <vector>

namespace kavro_engine {

namespace {

constexpr std::string_view kEllipsis = "...";

// Bytes of the UTF-8 character that starts at text[index] (1 for a stray continuation byte).
std::size_t utf8CharacterLength(const std::string& text, std::size_t index)
{
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    return index + length <= text.size() ? length : text.size() - index;
}

} // namespace

std::string ellipsizeToWidth(const std::string& text, int width, const std::function<int(const std::string&)>& measure)
{
    if (text.empty() || measure(text) <= width) return text;
    // bounds[k] is the byte length of the first k characters, so a cut never splits a character.
    std::vector<std::size_t> bounds{0};
    for (std::size_t index = 0; index < text.size();) {
        index += utf8CharacterLength(text, index);
        bounds.push_back(index);
    }
    const auto shortened = [&](std::size_t characters) {
        return text.substr(0, bounds[characters]) + std::string(kEllipsis);
    };
    // Widths grow with the prefix, so a binary search finds the longest prefix that fits.
    std::size_t low = 0;
    std::size_t high = bounds.size() - 2; // at least one character is dropped
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (measure(shortened(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return shortened(low);
}

} // namespace kavro_engine
