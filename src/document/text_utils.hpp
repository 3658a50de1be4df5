#pragma once

// Small text helpers shared by every library: ASCII case folding and name buffers.

#include <string>
#include <string_view>

namespace kavro_engine {

// Byte-wise ASCII lower case; other bytes (UTF-8 sequences included) stay as they are.
inline std::string asciiLowercase(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

} // namespace kavro_engine
