#pragma once

// The shape of a labelled row of numeric fields on the width it has: the fields beside the label
// when each still shows its whole value there, else on the line below the label, else (three
// fields too narrow even side by side on a line of their own) one field a line. Widths in pixels;
// x is measured from the row's left edge.

namespace kavro_engine {

enum class RowShape { Beside, FieldsBelow, OnePerLine };

struct RowMetrics {
    float available = 0.0f;      // from the row's left edge to the content region's right edge
    float labelWidth = 0.0f;     // the label column (the label text or the column, the wider)
    float spacing = 0.0f;        // between items on a line
    float axisLabelWidth = 0.0f; // the letter before each field ("X"); 0 for fields without one
    float fieldMinimum = 0.0f;   // the narrowest field that shows its whole value
    float reserve = 0.0f;        // room kept after the last field of its line (a die button)
    int fieldCount = 1;
};

struct RowLayout {
    RowShape shape = RowShape::Beside;
    float fieldsX = 0.0f;    // where the first axis block (letter, then field) starts
    float fieldWidth = 1.0f; // each field's width, at least 1
};

RowLayout layoutRow(const RowMetrics& metrics);

// The width a field needs to show a value whole: the text and the frame padding on both sides.
float fieldWidthForText(float textWidth, float framePaddingX);

} // namespace kavro_engine
