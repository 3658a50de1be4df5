#pragma once

// The text generator's block font. Each glyph is drawn as rows of cells (text_glyph_drawings.cpp);
// the drawings are extruded once into one table of box solids. Record i describes byte 32 + i. A
// glyph's polygons are `polygonCount` consecutive entries of `polygonSizes` from `firstPolygon`;
// their corners are consecutive entries of `indices` from `firstIndex`, each a vertex number
// relative to `firstVertex`. Units: glyph units, y up from the baseline.

#include "procedural/procedural_constants.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kavro_engine {

// One glyph as drawn: rows of cells, top row first, kTextGlyphInk for ink and anything else empty.
// The baseline lies under the last row, or under the last `descentRows` rows when the glyph
// descends. Capital letters have no drawing of their own: they use their small letter's.
struct TextGlyphDrawing {
    char character = ' ';
    std::array<std::string_view, kTextGlyphMaxRows> rows{}; // unused rows stay empty
    float advance = kTextGlyphAutoMetric;                   // pen advance
    float height = kTextGlyphAutoMetric;                    // top of the glyph box above the baseline
    int descentRows = 0;
};

struct TextGlyphRecord {
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t firstPolygon = 0;
    uint32_t polygonCount = 0;
    float advance = 0.0f;
    float height = 0.0f;
};

struct TextGlyphTable {
    std::array<TextGlyphRecord, kTextGlyphCount> records{}; // capitals share their small letter's record
    std::vector<std::array<float, 3>> vertices;
    std::vector<int32_t> indices;
    std::vector<uint8_t> polygonSizes;
};

// The drawings of every glyph of the font.
std::span<const TextGlyphDrawing> textGlyphDrawings();

// Extrudes drawings into a table: every horizontal run of ink in a row becomes one box of eight
// corners and six four-sided faces. Bytes without a drawing get an empty record.
TextGlyphTable extrudeTextGlyphs(std::span<const TextGlyphDrawing> drawings);

// The font's table, extruded on first use.
const TextGlyphTable& textGlyphTable();

// The record of a byte: bytes outside 32..126 use "?", letters A..Z use a..z.
const TextGlyphRecord& textGlyphFor(unsigned char byte);

// The character a byte is shown as in names and progress: itself inside the table's range, the
// fallback "?" outside it, so a byte of a multi-byte UTF-8 sequence never ends up alone in a text.
char textGlyphCharacter(unsigned char byte);

} // namespace kavro_engine
