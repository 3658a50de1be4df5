// Reading an OBJ text's lines the way tinyobjloader's LoadObj reads them, counting without storing.

#include "assets/obj_text_count.hpp"

#include <cstddef>

namespace kavro_engine {
namespace {

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// IS_SPACE
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where a line of the reader's C string ends: a line break, a zero byte or the block's end.
bool endsLine(const char* at, const char* end)
{
    return at == end || *at == '\0' || isLineBreak(*at);
}

// strcspn(token, "/ \t\r") within the line.
const char* skipIndex(const char* at, const char* end)
{
    while (!endsLine(at, end) && *at != '/' && !isBlank(*at))
        ++at;
    return at;
}

// parseTriple's steps over one corner: "i", "i//k", "i/j" or "i/j/k".
const char* skipCorner(const char* at, const char* end)
{
    at = skipIndex(at, end);
    if (at == end || *at != '/') return at;
    ++at;
    if (at != end && *at == '/') return skipIndex(at + 1, end);
    at = skipIndex(at, end);
    if (at == end || *at != '/') return at;
    return skipIndex(at + 1, end);
}

// The corners of a face line from just after "f": the reader skips blanks, then takes a triple and
// the blanks after it until the line ends.
uint64_t countCorners(const char* at, const char* end)
{
    uint64_t corners = 0;
    while (!endsLine(at, end) && isBlank(*at))
        ++at;
    while (!endsLine(at, end)) {
        at = skipCorner(at, end);
        ++corners;
        while (!endsLine(at, end) && isBlank(*at))
            ++at;
    }
    return corners;
}

} // namespace

void countObjLines(std::string_view lines, ObjTextCount& count)
{
    const char* at = lines.data();
    const char* const end = at + lines.size();
    while (at != end) {
        while (at != end && isBlank(*at))
            ++at;
        // The reader needs the character after the keyword; a line's last character has none.
        const std::ptrdiff_t left = end - at;
        if (left >= 2 && isBlank(at[1])) {
            if (at[0] == 'v') ++count.vertices;
            if (at[0] == 'f') {
                const uint64_t corners = countCorners(at + 2, end);
                count.faceCorners += corners;
                ++count.faces;
                if (corners >= 3) {
                    if (corners > kObjFaceCornerCountMax) count.longFaces.push_back({count.keptFaces, corners});
                    ++count.keptFaces;
                    count.triangles += corners - 2;
                }
            }
        } else if (left >= 3 && at[0] == 'v' && isBlank(at[2])) {
            if (at[1] == 'n') ++count.normals;
            if (at[1] == 't') ++count.texcoords;
        } else if (left >= 6 && std::string_view(at, 6) == "usemtl") {
            ++count.materialUses;
        }
        while (at != end && !isLineBreak(*at))
            ++at;
        if (at != end) ++at;
    }
}

} // namespace kavro_engine
