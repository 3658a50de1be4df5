/*
 * Cuts clipboard text down to what the active Dear ImGui text field has room for, ending on a
 * whole character. The entry point turns the field's flags into rules and its buffer and selection
 * into a byte budget. The fitting loop then walks the UTF-8 text, asks for each character's cost
 * under those rules, and copies characters until one no longer fits.
 */
#include "window/text_field_paste.hpp"

#include "document/text_utils.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace kavro_engine {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Needs a complete, valid sequence of 1 to 4 bytes, since nothing is checked here. The bytes E2 82
// AC give 0x2000 | 0x80 | 0x2C = U+20AC.
char32_t decodeWellFormed(std::string_view text, std::size_t position, std::size_t length)
{
    const auto byte = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[position + k]));
    };
    switch (length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

std::size_t utf8Bytes(char32_t c)
{
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

// A lead byte whose character the end of the text has cut off.
bool cutAtEnd(std::string_view text, std::size_t position, const Utf8Sequence& sequence)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    // A stray continuation byte such as 0x80 at the end is no lead byte, so it becomes a
    // replacement character instead of ending the paste.
    return lead >= 0xC2 && lead <= 0xF4 && position + sequence.length >= text.size();
}

bool numericField(const TextFieldPasteRules& rules)
{
    return rules.decimal || rules.scientific || rules.hexadecimal;
}

bool decimalCharacter(char32_t c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == '*' || c == '/';
}

} // namespace

// The bytes a character will take in the field's buffer, or 0 when the field drops it. When
// several filters are set, a character has to pass each of them.
std::size_t pastedCharacterBytes(char32_t c, const TextFieldPasteRules& rules)
{
    if (c < 0x20) {
        const bool kept = (c == '\n' && rules.newlines) || (c == '\t' && rules.tabs);
        return kept ? 1 : 0; // the character filters do not apply to a kept newline or tab
    }
    // Full-width forms count as the ASCII they fold to: U+FF15 becomes '5' and costs 1 byte,
    // though the fitted text still carries its original three. The fitted text can therefore be
    // longer than the room.
    if (numericField(rules) && c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;
    if (rules.decimal && !decimalCharacter(c)) return 0;
    if (rules.scientific && !decimalCharacter(c) && c != 'e' && c != 'E') return 0;
    if (rules.hexadecimal && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return 0;
    if (rules.noBlank && (c == ' ' || c == 0x3000)) return 0;
    return utf8Bytes(c);
}

std::string fitPastedText(std::string_view pasted, std::size_t roomBytes, const TextFieldPasteRules& rules)
{
    std::string fitted;
    std::size_t used = 0;
    std::size_t position = 0;
    while (position < pasted.size()) {
        const Utf8Sequence sequence = utf8SequenceAt(pasted, position);
        if (!sequence.wellFormed && cutAtEnd(pasted, position, sequence)) break;
        const char32_t c =
            sequence.wellFormed ? decodeWellFormed(pasted, position, sequence.length) : kReplacementCharacter;
        const std::size_t bytes = pastedCharacterBytes(c, rules);
        if (bytes > 0) {
            // Stops at the first character too big instead of trying smaller ones after it. With 4
            // bytes of room, characters of 1, 2 and 3 bytes leave the first two. Since used never
            // passes roomBytes, the subtraction cannot wrap.
            if (bytes > roomBytes - used) break;
            used += bytes;
            if (sequence.wellFormed)
                fitted.append(pasted.substr(position, sequence.length));
            else
                fitted.append(kReplacementUtf8);
        }
        position += sequence.length;
    }
    return fitted;
}

const char* fitClipboardToActiveTextField(const char* clipboard)
{
    if (clipboard == nullptr || ImGui::GetCurrentContext() == nullptr) return clipboard;
    // Null when no text field is active; the clipboard then passes through unchanged.
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    // A field with a resize callback grows to take any paste.
    if (state == nullptr || (state->Flags & ImGuiInputTextFlags_CallbackResize) != 0) return clipboard;

    const ImGuiInputTextFlags flags = state->Flags;
    TextFieldPasteRules rules;
    rules.newlines = (flags & ImGuiInputTextFlags_Multiline) != 0;
    rules.tabs = (flags & ImGuiInputTextFlags_AllowTabInput) != 0;
    rules.decimal = (flags & ImGuiInputTextFlags_CharsDecimal) != 0;
    rules.scientific = (flags & ImGuiInputTextFlags_CharsScientific) != 0;
    rules.hexadecimal = (flags & ImGuiInputTextFlags_CharsHexadecimal) != 0;
    rules.noBlank = (flags & ImGuiInputTextFlags_CharsNoBlank) != 0;

    // The paste replaces the selection: its bytes are room too. One byte of the buffer holds the NUL.
    const int length = std::clamp(state->CurLenW, 0, state->TextW.Size);
    // A selection made backwards has its start after its end, hence min and max; clamping keeps
    // both offsets inside TextW.
    const int first = std::clamp(std::min(state->Stb.select_start, state->Stb.select_end), 0, length);
    const int last = std::clamp(std::max(state->Stb.select_start, state->Stb.select_end), 0, length);
    const int selectedBytes =
        first < last ? ImTextCountUtf8BytesFromStr(state->TextW.Data + first, state->TextW.Data + last) : 0;
    const int kept = std::max(state->CurLenA - selectedBytes, 0);
    // Offsets count wide characters but the capacity counts UTF-8 bytes. With a capacity of 16, 10
    // bytes of text and 4 selected, 6 stay and 9 are free.
    const int room = std::max(state->BufCapacityA - 1 - kept, 0);

    static std::string fitted; // main thread only: Dear ImGui copies it at once
    fitted = fitPastedText(clipboard, static_cast<std::size_t>(room), rules);
    // The pointer holds only until the next call overwrites the string.
    return fitted.c_str();
}

} // namespace kavro_engine
