#pragma once

// Counting what tinyobjloader will build from an OBJ text, before it reads the text: its vertices and
// the corners of its faces, read from the lines as the reader reads them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavro_engine {

// The most corners the reader's count of one face holds.
inline constexpr uint64_t kObjFaceCornerCountMax = 255;

// A face line of more corners than the reader's own count of a face's corners holds: it keeps that
// count in a byte, so it wraps at 256.
struct ObjLongFace {
    // The face's place among the faces the reader keeps (face lines of three corners or more).
    uint64_t face = 0;
    uint64_t corners = 0;
};

struct ObjTextCount {
    // "v" lines: a position each (and the reader's default colour beside it).
    uint64_t vertices = 0;
    // Corners of "f" lines, before triangulation: each one an index triple the reader stores.
    uint64_t faceCorners = 0;
    // "f" lines, with or without corners: the reader keeps a face for each while it reads.
    uint64_t faces = 0;
    // "f" lines of three corners or more: the faces the reader keeps, in file order.
    uint64_t keptFaces = 0;
    // The triangles the kept faces make: n - 2 for a face of n corners.
    uint64_t triangles = 0;
    // The kept faces of more than kObjFaceCornerCountMax corners, in file order.
    std::vector<ObjLongFace> longFaces;
    // "vn" and "vt" lines: a normal or a texture coordinate each, copied once more when reading ends.
    uint64_t normals = 0;
    uint64_t texcoords = 0;
    // Lines that begin "usemtl" (the reader needs no blank after it): each may close a face group.
    uint64_t materialUses = 0;
};

// Adds the lines the reader keeps something for in `lines`, whole lines of an OBJ text (a block that ends at a
// line break or at the end of the file). Lines end at "\n", "\r" or "\r\n", as the reader splits them
// (it joins no continued lines); a line ends at a zero byte too, as the reader's C string does. A line
// counts by its keyword after leading blanks, as the reader takes it: "v", "vn", "vt" or "f", then a
// blank; "usemtl" with or without one; a corner is what the reader takes for one index triple ("1",
// "1/2", "1//3", "1/2/3").
void countObjLines(std::string_view lines, ObjTextCount& count);

} // namespace kavro_engine
