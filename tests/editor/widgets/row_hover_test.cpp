// Which part of a hand-drawn row answers the mouse.

#include "editor/widgets/row_hover.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Checks the geometry that decides whether a row reacts to the mouse, with plain rectangles and no
// GUI context. A row answers when its window is hovered and the pointer lies in the part of the
// row that the list's visible rectangle leaves over. The second test looks at that clipped part
// directly.
TEST(RowHover, OnlyThePartInViewOfAnUncoveredWindowAnswers)
{
    // The list shows y 100..300 and x 0..400.
    const ScreenRect visible{0.0f, 100.0f, 400.0f, 300.0f};
    struct Case {
        const char* name;
        ScreenRect row;
        float mouseX;
        float mouseY;
        bool windowHovered;
        bool answers;
    };
    // Top edges count as inside and bottom edges do not: with a row from 150 to 190, y 150 answers
    // and y 190 doesn't.
    const Case cases[] = {
        {"inside a row in view", {0.0f, 150.0f, 400.0f, 190.0f}, 20.0f, 160.0f, true, true},
        {"its top edge", {0.0f, 150.0f, 400.0f, 190.0f}, 20.0f, 150.0f, true, true},
        {"its bottom edge belongs to the gap below", {0.0f, 150.0f, 400.0f, 190.0f}, 20.0f, 190.0f, true, false},
        {"the window is covered", {0.0f, 150.0f, 400.0f, 190.0f}, 20.0f, 160.0f, false, false},
        // Scrolled above the list, where the header with the import button is.
        {"a row scrolled out above", {0.0f, 40.0f, 400.0f, 80.0f}, 20.0f, 60.0f, true, false},
        // Scrolled below the list, where the next window lies.
        {"a row scrolled out below", {0.0f, 320.0f, 400.0f, 360.0f}, 20.0f, 340.0f, true, false},
        {"the shown half of a row cut at the top", {0.0f, 80.0f, 400.0f, 120.0f}, 20.0f, 110.0f, true, true},
        {"the hidden half of a row cut at the top", {0.0f, 80.0f, 400.0f, 120.0f}, 20.0f, 90.0f, true, false},
        {"the hidden half of a row cut at the bottom", {0.0f, 280.0f, 400.0f, 320.0f}, 20.0f, 305.0f, true, false},
        {"beside the list, right of it", {0.0f, 150.0f, 500.0f, 190.0f}, 450.0f, 160.0f, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowAnswersMouse({c.row, visible, c.mouseX, c.mouseY, c.windowHovered}), c.answers) << c.name;
    }
}

TEST(RowHover, ARowOutOfViewHasAnEmptyVisiblePart)
{
    // The row starts at 320 but the list ends at 300, so no height is left; callers must expect
    // maxY at or above minY.
    const ScreenRect part = visibleRowPart({0.0f, 320.0f, 400.0f, 360.0f}, {0.0f, 100.0f, 400.0f, 300.0f});
    EXPECT_LE(part.maxY, part.minY);
    // Each side is clipped on its own: top 80 moves to 100 and right 500 to 400, while left 10 and
    // bottom 120 already lie inside.
    const ScreenRect cut = visibleRowPart({10.0f, 80.0f, 500.0f, 120.0f}, {0.0f, 100.0f, 400.0f, 300.0f});
    EXPECT_FLOAT_EQ(cut.minX, 10.0f);
    EXPECT_FLOAT_EQ(cut.minY, 100.0f);
    EXPECT_FLOAT_EQ(cut.maxX, 400.0f);
    EXPECT_FLOAT_EQ(cut.maxY, 120.0f);
}

} // namespace
} // namespace kavro_engine
