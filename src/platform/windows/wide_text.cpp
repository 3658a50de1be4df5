// UTF-8 and UTF-16 through the system's own converters.

#include "platform/windows/wide_text.hpp"

#include "platform/windows/windows_api.hpp"

#include <limits>

namespace kavro_engine {

std::wstring wideFromUtf8(std::string_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    const int length = static_cast<int>(text.size());
    // The first call only measures. MB_ERR_INVALID_CHARS makes one bad byte sequence fail the
    // whole text, giving count 0. The length is passed explicitly, so the count has no terminator:
    // the two bytes of "é" give 1.
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), count);
    return wide;
}

std::string utf8FromWide(std::wstring_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    const int length = static_cast<int>(text.size());
    // With CP_UTF8 the last two arguments must be null, or the call fails. Flags of 0 let an
    // unpaired surrogate be replaced instead of failing.
    const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return {};
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

} // namespace kavro_engine
