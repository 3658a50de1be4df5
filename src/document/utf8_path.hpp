#pragma once

// Paths as UTF-8 text, never the platform's narrow code page: the form every file and message of
// the program uses. Text written from a path uses "/" between folders.

#include "document/text_utils.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

inline std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string pathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// A native name as UTF-8 text, whatever it holds: POSIX names are bytes that need not be UTF-8,
// Windows names UTF-16 units that may hold unpaired surrogates; both become U+FFFD, so that the text
// can be stored in a project file.
template <typename NativeName> std::string utf8TextOfNative(const NativeName& native)
{
    using Unit = typename NativeName::value_type;
    if constexpr (sizeof(Unit) == 1) {
        return replaceInvalidUtf8(std::string_view(native.data(), native.size()));
    } else {
        constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
        NativeName paired = native;
        for (std::size_t i = 0; i < paired.size(); ++i) {
            const auto unit = static_cast<std::uint32_t>(paired[i]);
            if (unit < 0xD800 || unit > 0xDFFF) continue;
            const bool high = unit <= 0xDBFF;
            const auto next = i + 1 < paired.size() ? static_cast<std::uint32_t>(paired[i + 1]) : 0u;
            if (high && next >= 0xDC00 && next <= 0xDFFF) {
                ++i;
                continue;
            }
            paired[i] = static_cast<Unit>(kReplacementCharacter);
        }
        const std::u8string text = std::filesystem::path(paired).u8string();
        return std::string(text.begin(), text.end());
    }
}

} // namespace kavro_engine
