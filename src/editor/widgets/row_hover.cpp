// Which part of a hand-drawn row shows, and whether the mouse is over it.

#include "editor/widgets/row_hover.hpp"

#include <algorithm>

namespace kavro_engine {

ScreenRect visibleRowPart(const ScreenRect& row, const ScreenRect& visible)
{
    return {std::max(row.minX, visible.minX), std::max(row.minY, visible.minY), std::min(row.maxX, visible.maxX),
            std::min(row.maxY, visible.maxY)};
}

bool rowAnswersMouse(const RowHoverInput& input)
{
    if (!input.windowHovered) return false;
    const ScreenRect part = visibleRowPart(input.row, input.visible);
    return input.mouseX >= part.minX && input.mouseX < part.maxX && input.mouseY >= part.minY &&
           input.mouseY < part.maxY;
}

} // namespace kavro_engine
