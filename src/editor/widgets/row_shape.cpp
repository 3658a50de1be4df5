// Choosing a row's shape from its widths.

#include "editor/widgets/row_shape.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

// The width of each of `count` fields sharing `room` with their letters and the spacing between.
float sharedFieldWidth(float room, const RowMetrics& m, int count)
{
    const float n = static_cast<float>(count);
    const float letters = m.axisLabelWidth > 0.0f ? n * (m.axisLabelWidth + m.spacing) : 0.0f;
    return (room - letters - (n - 1.0f) * m.spacing) / n;
}

} // namespace

RowLayout layoutRow(const RowMetrics& m)
{
    const int count = std::max(m.fieldCount, 1);
    const float besideX = m.labelWidth + m.spacing;
    const float beside = sharedFieldWidth(m.available - besideX - m.reserve, m, count);
    if (beside >= m.fieldMinimum) return {RowShape::Beside, besideX, beside};
    const float below = sharedFieldWidth(m.available - m.reserve, m, count);
    if (count == 1 || below >= m.fieldMinimum) return {RowShape::FieldsBelow, 0.0f, std::max(below, 1.0f)};
    return {RowShape::OnePerLine, 0.0f, std::max(sharedFieldWidth(m.available - m.reserve, m, 1), 1.0f)};
}

float fieldWidthForText(float textWidth, float framePaddingX)
{
    // A pixel over the text: the field clips its text at the padding, and glyphs reach their advance.
    return std::ceil(textWidth) + 2.0f * framePaddingX + 1.0f;
}

} // namespace kavro_engine
