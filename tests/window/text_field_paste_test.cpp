// What a text field takes of a paste: whole characters up to its room, the characters it drops
// taking none, ill-formed bytes standing as U+FFFD.

#include "window/text_field_paste.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavro_engine {
namespace {

// Runs pasted strings through fitPastedText under three sets of field rules and compares what is
// kept. Room is counted in UTF-8 bytes, except that a full-width digit in a number field costs
// one, and a character that does not fit ends the paste.
TEST(TextFieldPaste, FitsWholeCharactersAfterTheFieldsRules)
{
    // Left at its defaults, a rule set drops newlines and tabs; the other two switch on what they
    // need.
    TextFieldPasteRules line;
    TextFieldPasteRules multiline;
    multiline.newlines = true;
    multiline.tabs = true;
    TextFieldPasteRules number;
    number.scientific = true;
    struct Case {
        const char* name;
        std::string pasted;
        std::size_t room;
        TextFieldPasteRules rules;
        std::string expected;
    };
    // With room 3, "a", an ill-formed byte and "b" give just "a": U+FFFD would bring the total to
    // 4, and "b" is not pulled forward into the gap. The multi-line case fits room 4 because the
    // carriage return is dropped at no cost. Literals are split after \xFF because a hex escape
    // would otherwise swallow the "b".
    const Case cases[] = {
        {"fits whole", "abc", 3, line, "abc"},
        {"cut to the room", "abcd", 3, line, "abc"},
        {"no room", "abc", 0, line, ""},
        {"a two-byte character not split", "ab\xC3\xA9", 3, line, "ab"},
        {"a four-byte character whole", "\xF0\x9F\x98\x80z", 4, line, "\xF0\x9F\x98\x80"},
        {"a character cut off by the end of the text", "ab\xE2\x82", 10, line, "ab"},
        {"a lone lead byte at the end", "ab\xF0", 10, line, "ab"},
        {"an ill-formed byte inside stands as U+FFFD",
         "a\xFF"
         "b",
         10, line,
         "a\xEF\xBF\xBD"
         "b"},
        {"U+FFFD takes three bytes",
         "a\xFF"
         "b",
         3, line, "a"},
        {"a single-line field drops newlines and tabs, at no cost", "a\r\n\tb", 2, line, "ab"},
        {"a multi-line field keeps them", "a\r\n\tb", 4, multiline, "a\n\tb"},
        {"a number field drops letters", "1x2e3", 4, number, "12e3"},
        {"a number field takes a full-width digit for one byte",
         "\xEF\xBC\x91"
         "2",
         2, number,
         "\xEF\xBC\x91"
         "2"},
        {"nothing left once dropped", "\n\n", 5, line, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitPastedText(c.pasted, c.room, c.rules), c.expected) << c.name;
}

} // namespace
} // namespace kavro_engine
