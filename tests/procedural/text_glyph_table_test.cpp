/*
 * Checks the table of extruded glyphs in three ways. The real table is walked record by record to
 * see that its shared arrays fit together, a tiny table is extruded from two drawings with results
 * that can be worked out by hand, and a hash pins the exact data. Capitals are left out of both
 * walks, because a lookup for one returns the record of the small letter.
 */
#include "procedural/text_glyph_table.hpp"

#include "document/fnv1a.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace kavro_engine {
namespace {

// Turns a slot back into its byte and rejects A to Z, whose own slots the lookup does not use.
bool isReachable(std::size_t slot)
{
    const auto byte = static_cast<unsigned char>(kFirstTextGlyphByte + slot);
    return byte < 'A' || byte > 'Z';
}

TEST(TextGlyphTable, RecordsAreConsistentAndInRange)
{
    const TextGlyphTable& table = textGlyphTable();
    // Runs through all the reachable records, so each one has to start where the previous one
    // ended, without gap or overlap.
    std::size_t expectedIndex = 0;
    for (std::size_t i = 0; i < kTextGlyphCount; ++i) {
        if (!isReachable(i)) continue;
        const TextGlyphRecord& record = table.records[i];
        EXPECT_EQ(record.firstIndex, expectedIndex) << i;
        for (uint32_t p = 0; p < record.polygonCount; ++p) {
            const uint8_t size = table.polygonSizes[record.firstPolygon + p];
            EXPECT_EQ(size, 4);
            for (uint8_t k = 0; k < size; ++k) {
                // Indices are signed and count from the glyph's own first vertex, so the valid
                // range is 0 up to vertexCount, not the size of the whole array.
                const int32_t index = table.indices[expectedIndex + k];
                EXPECT_GE(index, 0);
                EXPECT_LT(static_cast<uint32_t>(index), record.vertexCount);
            }
            expectedIndex += size;
        }
        EXPECT_LE(record.firstVertex + record.vertexCount, table.vertices.size());
    }
    // No index may be left over that belongs to no reachable glyph.
    EXPECT_EQ(expectedIndex, table.indices.size());
    for (const std::array<float, 3>& vertex : table.vertices) {
        EXPECT_GE(vertex[0], 0.0f);
        EXPECT_LE(vertex[0], 1.125f);
        EXPECT_GE(vertex[1], -0.5f);
        EXPECT_LE(vertex[1], 1.75f);
        // Vertices lie on the front or the back face and nowhere between, so the depth has one
        // absolute value.
        EXPECT_EQ(std::abs(vertex[2]), 0.1248f);
    }
    struct Row {
        char character;
        float advance;
        float height;
    };
    for (const Row& row :
         {Row{' ', 0.5f, 0.0f}, Row{'!', 0.75f, 1.75f}, Row{'?', 1.25f, 1.75f}, Row{'a', 0.75f, 1.0f},
          Row{'b', 0.75f, 1.75f}, Row{'z', 1.0f, 1.0f}, Row{'_', 0.875f, 0.0f}, Row{'~', 1.25f, 1.75f}}) {
        // Compared exactly, which works because these sizes are multiples of 1/8 and floats hold
        // those without rounding.
        EXPECT_EQ(textGlyphFor(static_cast<unsigned char>(row.character)).advance, row.advance) << row.character;
        EXPECT_EQ(textGlyphFor(static_cast<unsigned char>(row.character)).height, row.height) << row.character;
    }
    EXPECT_EQ(textGlyphFor(' ').vertexCount, 0u);
    // Addresses are compared, so the two letters must share one record and not just have equal
    // values.
    EXPECT_EQ(&textGlyphFor('H'), &textGlyphFor('h'));
    EXPECT_EQ(&textGlyphFor(0xC3), &textGlyphFor('?'));
    EXPECT_EQ(&textGlyphFor('\n'), &textGlyphFor('?'));
}

TEST(TextGlyphTable, ExtrudesARunOfInkIntoOneBoxAboveOrBelowTheBaseline)
{
    // '#' is ink and '.' is blank. The second drawing gives its own advance and puts its last row
    // below the baseline.
    const TextGlyphDrawing drawings[] = {
        {.character = 'a', .rows = {".##", "#.."}},
        {.character = 'g', .rows = {"#", "#"}, .advance = 0.5f, .descentRows = 1},
    };
    const TextGlyphTable table = extrudeTextGlyphs(drawings);
    const TextGlyphRecord& a = table.records['a' - kFirstTextGlyphByte];
    EXPECT_EQ(a.vertexCount, 16u); // two runs, two boxes
    // Two boxes with six faces each make 12 polygons, just as eight corners each make the 16
    // vertices.
    EXPECT_EQ(a.polygonCount, 12u);
    // Without a given advance, three columns of 0.125 and one more as a gap make 0.5.
    EXPECT_EQ(a.advance, 4 * 0.125f);
    EXPECT_EQ(a.height, 2 * 0.25f);
    // The first run, top row: x 0.125..0.375, y 0.25..0.5; corner 7 is the far top right.
    EXPECT_EQ(table.vertices[a.firstVertex], (std::array<float, 3>{0.125f, 0.25f, -0.1248f}));
    EXPECT_EQ(table.vertices[a.firstVertex + 7], (std::array<float, 3>{0.375f, 0.5f, 0.1248f}));
    const TextGlyphRecord& g = table.records['g' - kFirstTextGlyphByte];
    EXPECT_EQ(g.advance, 0.5f);
    // Two rows are drawn but one descends, so the height above the baseline is a single row of
    // 0.25.
    EXPECT_EQ(g.height, 0.25f);
    // Each box has eight vertices, so offset 8 is the first corner of the second box, which holds
    // the lower row.
    EXPECT_EQ(table.vertices[g.firstVertex + 8][1], -0.25f); // the descending row's bottom
    // A character without a drawing keeps an empty record, while 'A' in the next line is filled
    // from the drawing of 'a'.
    EXPECT_EQ(table.records['b' - kFirstTextGlyphByte].vertexCount, 0u);
    EXPECT_EQ(table.records['A' - kFirstTextGlyphByte].vertexCount, 16u);
}

// The bytes of every reachable glyph, in byte order: advance, height, then its vertices, corner
// indices and polygon sizes.
template <typename VertexAt, typename IndexAt, typename SizeAt>
uint64_t glyphBytesHash(const TextGlyphRecord& record, VertexAt vertexAt, IndexAt indexAt, SizeAt sizeAt, uint64_t hash)
{
    // Feeds each piece into the running hash, so the order of the calls is part of the result and
    // must stay as it is.
    const auto add = [&hash](const void* data, std::size_t size) {
        hash = fnv1a64(std::string_view(static_cast<const char*>(data), size), hash);
    };
    add(&record.advance, sizeof(float));
    add(&record.height, sizeof(float));
    add(&record.vertexCount, sizeof(uint32_t));
    add(&record.polygonCount, sizeof(uint32_t));
    for (uint32_t v = 0; v < record.vertexCount; ++v)
        add(vertexAt(record.firstVertex + v), 3 * sizeof(float));
    // Goes on across polygons, since the corner indices of one glyph lie one after another.
    std::size_t index = record.firstIndex;
    for (uint32_t p = 0; p < record.polygonCount; ++p) {
        const uint8_t size = sizeAt(record.firstPolygon + p);
        add(&size, 1);
        for (uint8_t k = 0; k < size; ++k) {
            const int32_t corner = indexAt(index++);
            add(&corner, sizeof(int32_t));
        }
    }
    return hash;
}

// The drawings replaced a generated table of the same glyphs; this hash was taken while both
// existed and matched byte for byte, so any change to a reachable glyph shows here.
TEST(TextGlyphTable, ReachableGlyphsKeepTheirExactBytes)
{
    const TextGlyphTable& table = textGlyphTable();
    uint64_t hash = kFnv1aOffsetBasis;
    for (std::size_t i = 0; i < kTextGlyphCount; ++i) {
        if (!isReachable(i)) continue;
        // Each glyph starts from the hash of the one before it, so a change in an early glyph
        // carries through to the end.
        hash = glyphBytesHash(
            table.records[i], [&](std::size_t v) { return table.vertices[v].data(); },
            [&](std::size_t k) { return table.indices[k]; }, [&](std::size_t p) { return table.polygonSizes[p]; },
            hash);
    }
    // The hash covers the raw bytes of the floats, so even a difference in the last bit fails
    // here, though the range checks above would pass it.
    EXPECT_EQ(hash, 0xa1f1ea8bbdc602daull);
}

} // namespace
} // namespace kavro_engine
