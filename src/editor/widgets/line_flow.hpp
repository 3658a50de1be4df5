#pragma once

// Keeping items whole on narrow windows: the next item goes on the current line only when it fits
// there, else on a new line; a row of items flows onto further lines; widths of buttons and combos
// come from their texts; notes wrap.

#include <imgui.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace kavro_engine {

// Like ImGui::SameLine, but starts a new line when an item `width` wide would pass the right edge
// of the content region.
void sameLineIfFits(float width);
// The width of ImGui::SmallButton with this label (text after "##" hidden); ImGui::Button's too,
// which differs only in height.
float smallButtonWidth(const char* label);
// The width a combo's box needs to show the longest of the texts whole, without its label.
float comboWidthFor(std::initializer_list<const char*> texts);
// A note in the disabled text colour, wrapped at the window's edge.
void textDisabledWrapped(const char* text);
// The text printf makes of `format` and its arguments, for a note that is measured or wrapped.
std::string formattedText(const char* format, ...) IM_FMTARGS(1);
// The width of a labelled item: its box, the inner spacing and the label (text after "##" hidden).
float labelledItemWidth(float boxWidth, const char* label);
// Narrows the next labelled item (a combo, a field with its label on the right) where its usual
// width would push the label past the right edge of the content region; never below two frame
// heights.
void fitNextItemToLabel(const char* label);

// The line of each item of a row that flows onto further lines where its width asks: an item goes on
// the current line when it fits there beside the items before it (`spacing` apart), else it starts
// the next line; an item wider than the row has a line of its own. Lines count from 0.
std::vector<int> flowLines(std::span<const float> widths, float rowWidth, float spacing);
// flowLines over the rest of the content region, with the style's item spacing.
std::vector<int> flowLinesHere(std::span<const float> widths);
// Before item `index` of a flowed row: on the line of the item before it, or at the start of a new one.
void placeFlowItem(std::span<const int> lines, std::size_t index);

// After a row's label (drawn from window x `labelX`): places the cursor at the field column
// (labelX + fieldOffset + item spacing) on the label's line when a field `fieldWidth` wide fits
// there, else at labelX on the line below, and sets the next item's width to the rest of the line.
void placeFieldAfterLabel(float labelX, float fieldOffset, float fieldWidth);
// For a combo with its label on the right: where the box would be too narrow for `boxWidth` beside
// the label, the label goes on a line of its own above a box as wide as the line. Sets the next
// item's width and returns the label to begin the combo with (hidden when drawn above).
std::string fitComboToLabel(const char* label, float boxWidth);

} // namespace kavro_engine
