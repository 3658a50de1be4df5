#pragma once

// UTF-8 text of the program to and from the UTF-16 text of the Windows interfaces.

#include <string>
#include <string_view>

namespace kavro_engine {

// Empty for text that is not valid UTF-8 (as for empty text).
std::wstring wideFromUtf8(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string utf8FromWide(std::wstring_view text);

} // namespace kavro_engine
