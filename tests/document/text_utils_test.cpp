// UTF-8 checks: shortest forms, surrogate halves, the top of the code space, cut sequences.

#include "document/text_utils.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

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

} // namespace
} // namespace kavro_engine
