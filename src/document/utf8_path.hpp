#pragma once

// Paths as UTF-8 text, never the platform's narrow code page: the form every file and message of
// the program uses. Text written from a path uses "/" between folders.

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

} // namespace kavro_engine
