#pragma once

// A paste into a text field of fixed size. Dear ImGui deletes the selection first and then inserts
// the pasted text only when all of it fits, so a paste too long for the field would empty it. The
// program's clipboard getter hands the field only what it can take: the longest start of the pasted
// text that fits the room left, never half a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro_engine {

// The characters a field keeps from a paste, after its input flags. Dropped characters take no room.
struct TextFieldPasteRules {
    bool newlines = false;    // a multi-line field keeps '\n'
    bool tabs = false;        // a field that takes tab input keeps '\t'
    bool decimal = false;     // only 0-9 . , + - * /
    bool scientific = false;  // only 0-9 . , + - * / e E
    bool hexadecimal = false; // only 0-9 a-f A-F
    bool noBlank = false;     // no spaces
};

// The bytes that code point `c` takes in a field with these rules; 0 when the field drops it. Numeric
// fields take full-width forms as their one-byte ASCII counterparts.
std::size_t pastedCharacterBytes(char32_t c, const TextFieldPasteRules& rules);

// The part of `pasted` that a field with `roomBytes` bytes left takes: whole characters from the
// start, as long as they fit; the characters the field drops are left out, an ill-formed UTF-8
// sequence stands as U+FFFD, and a character cut off at the end of the text is left out. Empty when
// nothing fits (a paste then leaves the field as it was).
std::string fitPastedText(std::string_view pasted, std::size_t roomBytes, const TextFieldPasteRules& rules);

// The clipboard text as the text field being edited on the current Dear ImGui context can take it
// (fitPastedText with the room the field has once its selection is replaced); the text itself when
// no fixed-size field is being edited. The result stays valid until the next call.
const char* fitClipboardToActiveTextField(const char* clipboard);

} // namespace kavro_engine
