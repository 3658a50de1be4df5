#pragma once

// Small text helpers shared by every library: ASCII case folding and name buffers.

#include <cstddef>
#include <cstring>
#include <span>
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

// Length of the UTF-8 sequence starting at `position`: 2, 3 or 4 for a lead byte whose continuation
// bytes (10xxxxxx) all lie inside the text, else 1 (ASCII, stray continuation bytes, cut or broken
// sequences). A position at or past the end gives 1.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t position)
{
    if (position >= text.size()) return 1;
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length = 1;
    if ((lead & 0xE0u) == 0xC0u)
        length = 2;
    else if ((lead & 0xF0u) == 0xE0u)
        length = 3;
    else if ((lead & 0xF8u) == 0xF0u)
        length = 4;
    if (length == 1 || position + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[position + i]) & 0xC0u) != 0x80u) return 1;
    }
    return length;
}

// Copies the text into a fixed, NUL-terminated name buffer (the editor's text fields). A text longer
// than the buffer is cut after its last whole UTF-8 sequence that fits, so a field never holds half
// a character; the rest of the buffer is zeroed. An empty buffer span does nothing.
inline void fillNameBuffer(std::span<char> buffer, std::string_view text)
{
    if (buffer.empty()) return;
    const std::size_t capacity = buffer.size() - 1;
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t next = length + utf8SequenceLength(text, length);
        if (next > capacity) break;
        length = next;
    }
    if (length > 0) std::memcpy(buffer.data(), text.data(), length);
    std::memset(buffer.data() + length, 0, buffer.size() - length);
}

// Whether the bytes are well-formed UTF-8 (RFC 3629): shortest forms only, no surrogate halves, no
// code point above U+10FFFF. Exactly the texts that convert to UTF-16.
inline bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        unsigned char low = 0x80; // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return false;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max) return false;
        }
        i += length;
    }
    return true;
}

} // namespace kavro_engine
