#pragma once

// Counting what tinyobjloader will build from an OBJ text, before it reads the text: its vertices and
// the corners of its faces, read from the lines as the reader reads them.

#include <cstdint>
#include <string_view>

namespace kavro_engine {

struct ObjTextCount {
    // "v" lines: a position each (and the reader's default colour beside it).
    uint64_t vertices = 0;
    // Corners of "f" lines, before triangulation: each one an index triple the reader stores.
    uint64_t faceCorners = 0;
};

// Adds the vertices and face corners of `lines`, whole lines of an OBJ text (a block that ends at a
// line break or at the end of the file). Lines end at "\n", "\r" or "\r\n", as the reader splits them
// (it joins no continued lines); a line ends at a zero byte too, as the reader's C string does. Only
// lines the reader takes for a vertex or a face count: "v" or "f", then a blank, after leading
// blanks; a corner is what the reader takes for one index triple ("1", "1/2", "1//3", "1/2/3").
void countObjLines(std::string_view lines, ObjTextCount& count);

} // namespace kavro_engine
