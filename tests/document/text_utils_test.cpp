// UTF-8 sequence lengths, well-formed UTF-8, and name buffers that never end inside a character.

#include "document/text_utils.hpp"

#include <gtest/gtest.h>

#include <array>

namespace kavro_engine {
namespace {

TEST(TextUtils, Utf8SequenceAtStepsOverACharacterOrAnIllFormedPart)
{
    struct Case {
        std::string_view text;
        std::size_t position;
        std::size_t length;
        bool wellFormed;
    };
    const Case cases[] = {
        {"a", 0, 1, true},
        {"\xC3\xA9", 0, 2, true},
        {"\xE2\x82\xAC", 0, 3, true},
        {"\xF0\x9F\x98\x80", 0, 4, true},
        {"x\xC3\xA9", 1, 2, true},
        {"\xC3", 0, 1, false},         // cut short
        {"\xE2\x82", 0, 2, false},     // cut short: one part of two bytes
        {"\xC3 ", 0, 1, false},        // no continuation
        {"\x80", 0, 1, false},         // stray continuation byte
        {"\xF8\x80\x80", 0, 1, false}, // no lead byte
        {"\xC0\xAF", 0, 1, false},     // overlong
        {"\xED\xA0\x80", 0, 1, false}, // surrogate half
        {"ab", 5, 1, false},
    };
    for (const Case& c : cases) {
        const Utf8Sequence sequence = utf8SequenceAt(c.text, c.position);
        EXPECT_EQ(sequence.length, c.length) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(sequence.wellFormed, c.wellFormed) << testing::PrintToString(std::string(c.text));
    }
}

TEST(TextUtils, NameBufferCutsAtTheLastWholeCharacter)
{
    struct Case {
        std::string_view text;
        std::string_view kept;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"abcdefg", "abcdefg"},
        {"abcdefgh", "abcdefg"},
        {"abcde\xC3\xA9", "abcde\xC3\xA9"},
        {"abcdef\xC3\xA9", "abcdef"},
        {"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::array<char, 8> buffer;
        buffer.fill('#');
        fillNameBuffer(buffer, c.text);
        EXPECT_EQ(std::string_view(buffer.data()), c.kept);
        for (std::size_t i = c.kept.size(); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '\0') << i;
    }
}

TEST(TextUtils, ValidUtf8)
{
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cok\xE2\x80\x9D \xE6\x97\xA5\xE6\x9C\xAC", true},
        {"\xF0\x9F\x8E\xA8", true},  // U+1F3A8
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"caf\xE9", false},          // Latin-1
        {"\xC3", false},             // cut short
        {"\xE6\x97", false},         // cut short
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // surrogate half U+D800
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xBF", false},             // stray continuation byte
        {"\xFF\xFE", false},
        {std::string_view("a\0b", 3), true}, // NUL is a code point
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

TEST(TextUtils, ReplaceInvalidUtf8PutsOneReplacementCharacterForEachIllFormedSubpart)
{
    struct Case {
        std::string_view bytes;
        std::string_view replaced;
    };
    const Case cases[] = {
        {"", ""},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xA8", "caf\xC3\xA9 \xF0\x9F\x8E\xA8"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"\xE6\x97"
         "a",
         "\xEF\xBF\xBD"
         "a"},                                                    // a cut sequence is one subpart
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // no lead byte of a shortest form
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate half
        {"\xFF\xC3\xA9\xBF", "\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD"},
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceInvalidUtf8(c.bytes), c.replaced) << testing::PrintToString(std::string(c.bytes));

    // Whatever the bytes, the result is well-formed.
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    EXPECT_TRUE(isValidUtf8(replaceInvalidUtf8(every + every.substr(128) + "\xF0\x9F\x8E")));
}

} // namespace
} // namespace kavro_engine
