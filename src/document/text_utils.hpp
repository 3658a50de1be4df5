#pragma once

// Small text helpers shared by every library: ASCII case folding, name buffers and UTF-8 checks.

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

// The length of the well-formed UTF-8 sequence (RFC 3629: shortest forms only, no surrogate halves,
// no code point above U+10FFFF) that starts at `position`, or 0 when none starts there; `illFormed`
// then receives the length of the maximal ill-formed subpart there (at least 1): the bytes that one
// replacement character stands for.
inline std::size_t wellFormedUtf8Length(std::string_view text, std::size_t position, std::size_t& illFormed)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0) {
        illFormed = 1;
        return 0;
    }
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    for (std::size_t k = 1; k < length; ++k) {
        const std::size_t at = position + k;
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (at >= text.size() || static_cast<unsigned char>(text[at]) < min ||
            static_cast<unsigned char>(text[at]) > max) {
            illFormed = k;
            return 0;
        }
    }
    return length;
}

// Whether the bytes are well-formed UTF-8: exactly the texts that convert to UTF-16.
inline bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t illFormed = 0;
        const std::size_t length = wellFormedUtf8Length(text, i, illFormed);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The text with every maximal ill-formed subpart replaced by U+FFFD (the Unicode Standard's practice),
// so that any bytes become well-formed UTF-8; well-formed text comes back unchanged.
inline std::string replaceInvalidUtf8(std::string_view text)
{
    constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t illFormed = 0;
        const std::size_t length = wellFormedUtf8Length(text, i, illFormed);
        if (length == 0) {
            result += kReplacementCharacter;
            i += illFormed;
            continue;
        }
        result.append(text.substr(i, length));
        i += length;
    }
    return result;
}

} // namespace kavro_engine
