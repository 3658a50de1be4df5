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

// What starts at `position` of a UTF-8 text: a well-formed character (RFC 3629: shortest forms only,
// no surrogate halves, no code point above U+10FFFF), or else the maximal ill-formed subpart there, the
// bytes that one replacement character stands for. Stepping by `length` walks a text without ever
// splitting a character. A position at or past the end gives one ill-formed byte.
struct Utf8Sequence {
    std::size_t length = 1; // bytes, at least 1
    bool wellFormed = false;
};

inline Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t position)
{
    if (position >= text.size()) return {};
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) return {1, true};
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0) return {};
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    for (std::size_t k = 1; k < length; ++k) {
        const std::size_t at = position + k;
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (at >= text.size() || static_cast<unsigned char>(text[at]) < min ||
            static_cast<unsigned char>(text[at]) > max)
            return {k, false};
    }
    return {length, true};
}

// The length of the longest start of `text` that holds at most `bytes` bytes and ends between two
// sequences (utf8SequenceAt), never inside a character.
inline std::size_t utf8CutLength(std::string_view text, std::size_t bytes)
{
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t next = length + utf8SequenceAt(text, length).length;
        if (next > bytes) break;
        length = next;
    }
    return length;
}

// Copies the text into a fixed, NUL-terminated name buffer (the editor's text fields). A text longer
// than the buffer is cut after its last whole UTF-8 sequence that fits, so a field never holds half
// a character; the rest of the buffer is zeroed. An empty buffer span does nothing.
inline void fillNameBuffer(std::span<char> buffer, std::string_view text)
{
    if (buffer.empty()) return;
    const std::size_t length = utf8CutLength(text, buffer.size() - 1);
    if (length > 0) std::memcpy(buffer.data(), text.data(), length);
    std::memset(buffer.data() + length, 0, buffer.size() - length);
}

// Whether the bytes are well-formed UTF-8: exactly the texts that convert to UTF-16.
inline bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text, i);
        if (!sequence.wellFormed) return false;
        i += sequence.length;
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
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text, i);
        if (sequence.wellFormed)
            result.append(text.substr(i, sequence.length));
        else
            result += kReplacementCharacter;
        i += sequence.length;
    }
    return result;
}

} // namespace kavro_engine
