#pragma once

// Square buttons whose glyph is drawn with vector primitives in the text colour, sized by the
// frame height so they follow the interface font scale.

#include <imgui.h>

#include <cstdint>

namespace kavro_engine {

enum class IconKind : int32_t {
    Play = 0,
    Pause = 1,
    First = 2,
    Previous = 3,
    Next = 4,
    PreviousScene = 5,
    NextScene = 6,
    Expand = 7, // also drawn for any value outside this list
    Lock = 8,
    ScaleLocked = 9,
    ScaleUnlocked = 10,
};

// Draws the glyph of `kind` into the rectangle (min, max) of height h on the draw list.
void drawIconGlyph(ImDrawList* drawList, ImVec2 min, ImVec2 max, IconKind kind, ImU32 colour);

// An invisible square button of the frame height under `id` with the glyph; true on the frame it is
// clicked.
bool drawIconButton(const char* id, IconKind kind);

} // namespace kavro_engine
