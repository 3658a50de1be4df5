// The shape of a row of numeric fields from its widths.

#include "editor/widgets/row_shape.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(RowShape, FieldsGoBesideThenBelowThenOnePerLine)
{
    // Label column 100, spacing 1, letters 8, fields at least 60.
    struct Case {
        float available;
        int fieldCount;
        float reserve;
        RowShape shape;
        float fieldsX;
        float fieldWidth;
    };
    const Case cases[] = {
        // Three fields: beside needs 101 + 3 x (8 + 1) + 2 + 3 x 60 = 310.
        {310.0f, 3, 0.0f, RowShape::Beside, 101.0f, 60.0f},
        {309.0f, 3, 0.0f, RowShape::FieldsBelow, 0.0f, (309.0f - 27.0f - 2.0f) / 3.0f},
        // Below needs 27 + 2 + 180 = 209.
        {209.0f, 3, 0.0f, RowShape::FieldsBelow, 0.0f, 60.0f},
        {208.0f, 3, 0.0f, RowShape::OnePerLine, 0.0f, 208.0f - 9.0f},
        // One field with a die of 20: beside needs 101 + 9 + 60 + 20 = 190; below it fills the line.
        {190.0f, 1, 20.0f, RowShape::Beside, 101.0f, 60.0f},
        {189.0f, 1, 20.0f, RowShape::FieldsBelow, 0.0f, 189.0f - 9.0f - 20.0f},
        // A line too narrow for anything still gives a field of one pixel.
        {5.0f, 1, 20.0f, RowShape::FieldsBelow, 0.0f, 1.0f},
        {5.0f, 3, 0.0f, RowShape::OnePerLine, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const RowLayout row = layoutRow({.available = c.available,
                                         .labelWidth = 100.0f,
                                         .spacing = 1.0f,
                                         .axisLabelWidth = 8.0f,
                                         .fieldMinimum = 60.0f,
                                         .reserve = c.reserve,
                                         .fieldCount = c.fieldCount});
        SCOPED_TRACE(testing::Message() << c.available << " for " << c.fieldCount);
        EXPECT_EQ(row.shape, c.shape);
        EXPECT_FLOAT_EQ(row.fieldsX, c.fieldsX);
        EXPECT_FLOAT_EQ(row.fieldWidth, c.fieldWidth);
    }
}

TEST(RowShape, FieldWidthHoldsTheWholeText)
{
    EXPECT_FLOAT_EQ(fieldWidthForText(41.3f, 7.0f), 42.0f + 14.0f + 1.0f);
    EXPECT_FLOAT_EQ(fieldWidthForText(40.0f, 7.0f), 55.0f);
}

} // namespace
} // namespace kavro_engine
