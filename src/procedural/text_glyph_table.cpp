// Extrusion of the block font's drawings into box solids, done once.

#include "procedural/text_glyph_table.hpp"

#include <algorithm>

namespace kavro_engine {
namespace {

// Turns glyph drawings, given as rows of character cells, into box solids held in one shared set
// of vertex, index and polygon arrays. extrudeTextGlyphs passes a drawing to extrudeGlyph, which
// appends a box for each ink run found by inkBoxes and notes in a record where the glyph's data
// starts and how much there is. Capitals then get copies of the small letters' records, so that
// step must follow the extrusion. textGlyphTable builds the table on its first call, and
// textGlyphFor looks bytes up in it.
constexpr float kTextGlyphHalfDepth = 0.1248f;
constexpr unsigned char kTextGlyphFallbackByte = '?';

// A horizontal run of ink in glyph units.
struct GlyphBox {
    float x0;
    float y0;
    float x1;
    float y1;
};

// Faces of a box whose corners are numbered by (x, y, z) bits: corner 0 is (x0, y0, -d), corner 7
// (x1, y1, +d). Each face is wound outward.
constexpr std::array<std::array<int32_t, 4>, 6> kBoxFaces = {{
    {1, 5, 7, 3},
    {0, 2, 6, 4},
    {0, 4, 5, 1},
    {2, 3, 7, 6},
    {4, 6, 7, 5},
    {0, 1, 3, 2},
}};

// Counts the rows before the first empty one, so a blank row inside a glyph must be drawn with
// non-ink cells; an empty string there would cut off the rows below it.
std::size_t rowCount(const TextGlyphDrawing& drawing)
{
    const auto firstEmpty =
        std::find_if(drawing.rows.begin(), drawing.rows.end(), [](std::string_view row) { return row.empty(); });
    return static_cast<std::size_t>(firstEmpty - drawing.rows.begin());
}

std::vector<GlyphBox> inkBoxes(const TextGlyphDrawing& drawing)
{
    std::vector<GlyphBox> boxes;
    const std::size_t rows = rowCount(drawing);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string_view row = drawing.rows[r];
        // Signed, because rows under the baseline come out negative: with 7 rows and 2 descent
        // rows, the top row gives 6 - 2 = 4 and the last one 0 - 2 = -2.
        const auto rowsBelow = static_cast<int>(rows - 1 - r) - drawing.descentRows;
        const float bottom = static_cast<float>(rowsBelow) * kTextGlyphCellHeight;
        std::size_t c = 0;
        while (c < row.size()) {
            if (row[c] != kTextGlyphInk) {
                ++c;
                continue;
            }
            // The run is half-open: ink in columns 0, 1 and 3 gives one box from 0 to 2 and
            // another from 3 to 4.
            const std::size_t start = c;
            while (c < row.size() && row[c] == kTextGlyphInk)
                ++c;
            boxes.push_back({static_cast<float>(start) * kTextGlyphCellWidth, bottom,
                             static_cast<float>(c) * kTextGlyphCellWidth, bottom + kTextGlyphCellHeight});
        }
    }
    return boxes;
}

// glyphVertexBase counts from the glyph's own first vertex, so a glyph's second box passes 8 and
// its corner 3 is stored as index 11.
void appendBox(const GlyphBox& box, uint32_t glyphVertexBase, TextGlyphTable& table)
{
    for (uint32_t corner = 0; corner < 8; ++corner) {
        table.vertices.push_back({(corner & 4u) != 0 ? box.x1 : box.x0, (corner & 2u) != 0 ? box.y1 : box.y0,
                                  (corner & 1u) != 0 ? kTextGlyphHalfDepth : -kTextGlyphHalfDepth});
    }
    for (const std::array<int32_t, 4>& face : kBoxFaces) {
        for (const int32_t corner : face)
            table.indices.push_back(static_cast<int32_t>(glyphVertexBase) + corner);
        table.polygonSizes.push_back(static_cast<uint8_t>(face.size()));
    }
}

TextGlyphRecord extrudeGlyph(const TextGlyphDrawing& drawing, TextGlyphTable& table)
{
    TextGlyphRecord record;
    // The starts must be taken before any box is appended, since the counts below are differences
    // from them.
    record.firstVertex = static_cast<uint32_t>(table.vertices.size());
    record.firstIndex = static_cast<uint32_t>(table.indices.size());
    record.firstPolygon = static_cast<uint32_t>(table.polygonSizes.size());
    for (const GlyphBox& box : inkBoxes(drawing))
        appendBox(box, static_cast<uint32_t>(table.vertices.size()) - record.firstVertex, table);
    record.vertexCount = static_cast<uint32_t>(table.vertices.size()) - record.firstVertex;
    record.polygonCount = static_cast<uint32_t>(table.polygonSizes.size()) - record.firstPolygon;

    std::size_t columns = 0;
    for (const std::string_view row : drawing.rows)
        columns = std::max(columns, row.size());
    const auto rowsAbove = static_cast<int>(rowCount(drawing)) - drawing.descentRows;
    // The automatic advance adds one empty column as the gap to the next glyph: 5 columns advance
    // the pen by 6 cells.
    record.advance = drawing.advance != kTextGlyphAutoMetric ? drawing.advance
                                                             : static_cast<float>(columns + 1) * kTextGlyphCellWidth;
    record.height =
        drawing.height != kTextGlyphAutoMetric ? drawing.height : static_cast<float>(rowsAbove) * kTextGlyphCellHeight;
    return record;
}

bool isCapital(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z';
}

std::size_t recordSlot(unsigned char byte)
{
    return static_cast<std::size_t>(byte - kFirstTextGlyphByte);
}

} // namespace

TextGlyphTable extrudeTextGlyphs(std::span<const TextGlyphDrawing> drawings)
{
    TextGlyphTable table;
    for (const TextGlyphDrawing& drawing : drawings) {
        const auto byte = static_cast<unsigned char>(drawing.character);
        if (byte < kFirstTextGlyphByte || byte > kLastTextGlyphByte) continue;
        // If two drawings share a character, the later record wins, while the earlier geometry
        // stays in the arrays unreferenced.
        table.records[recordSlot(byte)] = extrudeGlyph(drawing, table);
    }
    for (unsigned char capital = 'A'; capital <= 'Z'; ++capital)
        table.records[recordSlot(capital)] = table.records[recordSlot(static_cast<unsigned char>(capital - 'A' + 'a'))];
    return table;
}

const TextGlyphTable& textGlyphTable()
{
    static const TextGlyphTable table = extrudeTextGlyphs(textGlyphDrawings());
    return table;
}

char textGlyphCharacter(unsigned char byte)
{
    if (byte < kFirstTextGlyphByte || byte > kLastTextGlyphByte) byte = kTextGlyphFallbackByte;
    return static_cast<char>(byte);
}

const TextGlyphRecord& textGlyphFor(unsigned char byte)
{
    // The fallback comes first, so the slot computed below stays within the table: byte 200 is
    // looked up as "?".
    byte = static_cast<unsigned char>(textGlyphCharacter(byte));
    if (isCapital(byte)) byte = static_cast<unsigned char>(byte - 'A' + 'a');
    return textGlyphTable().records[recordSlot(byte)];
}

} // namespace kavro_engine
