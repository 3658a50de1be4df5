#pragma once

// Whether a row drawn by hand answers the mouse. A row is laid out whole, scrolled into view or not;
// only the part of it that shows (inside its window's visible rectangle) may answer, and only while
// the mouse is over that window itself, not over a popup, a tooltip or another window on top of it.
// Screen pixels; a rectangle holds its minimum edges and not its maximum ones.

namespace kavro_engine {

struct ScreenRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

struct RowHoverInput {
    ScreenRect row;     // the whole row as laid out
    ScreenRect visible; // what the row's window shows (its clip rectangle)
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    bool windowHovered = false; // the mouse is over the row's window and nothing covers it
};

// The part of the row that shows; empty (max not above min) when it is scrolled out of view.
ScreenRect visibleRowPart(const ScreenRect& row, const ScreenRect& visible);
bool rowAnswersMouse(const RowHoverInput& input);

} // namespace kavro_engine
