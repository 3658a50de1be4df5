#!/usr/bin/env python3
"""Generates src/procedural/text_glyph_table.cpp: the block font of the text generator.

Each glyph is drawn below as rows of pixels ('#' ink, '.' empty), top row first. A pixel is 0.125
units wide and 0.25 units tall; the baseline lies under the last row unless the glyph has descender
rows. Every horizontal run of ink in a row becomes one box (eight corners, six four-sided faces),
extruded from z = -0.1248 to 0.1248, so each glyph is a solid.

Letters are drawn with the small letter's glyph; the capital records repeat those shapes.

Run: python3 tools/make_text_glyph_table.py > src/procedural/text_glyph_table.cpp
"""

PIXEL_W = 0.125
PIXEL_H = 0.25
DEPTH = 0.1248

# char: (advance or None, height or None, descender rows, rows)
# advance None: (columns + 1) * PIXEL_W; height None: rows above the baseline * PIXEL_H.
G = {}


def glyph(ch, rows, advance=None, height=None, descent=0):
    G[ch] = (advance, height, descent, rows)


glyph(' ', [], advance=0.5, height=0.0)
glyph('!', ['..#..', '..#..', '..#..', '..#..', '..#..', '.....', '..#..'], advance=0.75, height=1.75)
glyph('"', ['.#.#.', '.#.#.', '.....', '.....', '.....', '.....', '.....'], height=1.75)
glyph('#', ['.#..#..', '#######', '.#..#..', '.#..#..', '.#..#..', '#######', '.#..#..'])
glyph('$', ['...#...', '.######', '#..#...', '.#####.', '...#..#', '######.', '...#...'])
glyph('%', ['##....#', '##...#.', '....#..', '...#...', '..#....', '.#...##', '#....##'])
glyph('&', ['.###...', '#...#..', '.#.#...', '..#....', '.#.#..#', '#...##.', '.###..#'])
glyph("'", ['#', '#', '.', '.', '.', '.', '.'], height=1.75)
glyph('(', ['..#', '.#.', '#..', '#..', '#..', '.#.', '..#'])
glyph(')', ['#..', '.#.', '..#', '..#', '..#', '.#.', '#..'])
glyph('*', ['.....', '#.#.#', '.###.', '#####', '.###.', '#.#.#', '.....'])
glyph('+', ['.....', '..#..', '..#..', '#####', '..#..', '..#..', '.....'], height=1.75)
glyph(',', ['.#', '.#', '#.'], height=0.25, descent=2)
glyph('-', ['#####', '.....', '.....'], height=0.75)
glyph('.', ['##'], height=0.25)
glyph('/', ['......#', '.....#.', '....#..', '...#...', '..#....', '.#.....', '#......'])
glyph('0', ['.####.', '#....#', '#...##', '#..#.#', '##...#', '#....#', '.####.'])
glyph('1', ['..#..', '.##..', '#.#..', '..#..', '..#..', '..#..', '#####'])
glyph('2', ['.####.', '#....#', '.....#', '...##.', '.##...', '#.....', '######'])
glyph('3', ['#####.', '.....#', '.....#', '.####.', '.....#', '.....#', '#####.'])
glyph('4', ['#...#.', '#...#.', '#...#.', '######', '....#.', '....#.', '....#.'])
glyph('5', ['######', '#.....', '#####.', '.....#', '.....#', '#....#', '.####.'])
glyph('6', ['.####.', '#.....', '#.....', '#####.', '#....#', '#....#', '.####.'])
glyph('7', ['######', '.....#', '....#.', '...#..', '..#...', '..#...', '..#...'])
glyph('8', ['.####.', '#....#', '#....#', '.####.', '#....#', '#....#', '.####.'])
glyph('9', ['.####.', '#....#', '#....#', '.#####', '.....#', '.....#', '.####.'])
glyph(':', ['##', '..', '..', '##'], height=1.0)
glyph(';', ['.#', '..', '..', '.#', '.#', '#.'], height=1.0, descent=2)
glyph('<', ['....#', '...#.', '..#..', '.#...', '..#..', '...#.', '....#'])
glyph('=', ['#####', '.....', '#####', '.....'], height=1.25)
glyph('>', ['#....', '.#...', '..#..', '...#.', '..#..', '.#...', '#....'])
glyph('?', ['..#####..', '.#.....#.', '.......#.', '....###..', '....#....', '.........', '....#....'],
      advance=1.25, height=1.75)
glyph('@', ['.#####.', '#.....#', '#.###.#', '#.#.#.#', '#.####.', '#......', '.######'])
glyph('[', ['###', '#..', '#..', '#..', '#..', '#..', '###'])
glyph('\\', ['#......', '.#.....', '..#....', '...#...', '....#..', '.....#.', '......#'])
glyph(']', ['###', '..#', '..#', '..#', '..#', '..#', '###'])
glyph('^', ['..#..', '.#.#.', '#...#', '.....', '.....', '.....', '.....'], height=1.75)
glyph('_', ['######'], height=0.0, descent=1)
glyph('`', ['#.', '.#', '..', '..', '..', '..', '..'], height=1.75)
glyph('a', ['.####', '#...#', '#...#', '.####'], advance=0.75, height=1.0)
glyph('b', ['#....', '#....', '#....', '####.', '#...#', '#...#', '####.'])
glyph('c', ['.####', '#....', '#....', '.####'])
glyph('d', ['....#', '....#', '....#', '.####', '#...#', '#...#', '.####'])
glyph('e', ['.###.', '#####', '#....', '.####'])
glyph('f', ['..###', '.#...', '.#...', '####.', '.#...', '.#...', '.#...'])
glyph('g', ['.####', '#...#', '#...#', '.####', '....#', '####.'], height=1.0, descent=2)
glyph('h', ['#....', '#....', '#....', '####.', '#...#', '#...#', '#...#'])
glyph('i', ['.#.', '...', '##.', '.#.', '.#.', '###'])
glyph('j', ['...#', '....', '..##', '...#', '...#', '...#', '#..#', '.##.'], descent=2)
glyph('k', ['#....', '#....', '#...#', '#..#.', '###..', '#..#.', '#...#'])
glyph('l', ['##.', '.#.', '.#.', '.#.', '.#.', '.#.', '###'])
glyph('m', ['##.##..', '#..#..#', '#..#..#', '#..#..#'], advance=1.0)
glyph('n', ['####.', '#...#', '#...#', '#...#'])
glyph('o', ['.###.', '#...#', '#...#', '.###.'])
glyph('p', ['####.', '#...#', '#...#', '####.', '#....', '#....'], height=1.0, descent=2)
glyph('q', ['.####', '#...#', '#...#', '.####', '....#', '....#'], height=1.0, descent=2)
glyph('r', ['#.###', '##...', '#....', '#....'])
glyph('s', ['.####', '.##..', '...##', '####.'])
glyph('t', ['.#...', '.#...', '####.', '.#...', '.#...', '.#..#', '..##.'])
glyph('u', ['#...#', '#...#', '#...#', '.####'])
glyph('v', ['#...#', '#...#', '.#.#.', '..#..'])
glyph('w', ['#..#..#', '#..#..#', '#..#..#', '.##.##.'], advance=1.0)
glyph('x', ['#...#', '.#.#.', '.#.#.', '#...#'])
glyph('y', ['#...#', '#...#', '#...#', '.####', '....#', '####.'], height=1.0, descent=2)
glyph('z', ['#######', '....##.', '.##....', '#######'], advance=1.0, height=1.0)
glyph('{', ['..##', '.#..', '.#..', '#...', '.#..', '.#..', '..##'])
glyph('|', ['#', '#', '#', '#', '#', '#', '#', '#'], descent=1)
glyph('}', ['##..', '..#.', '..#.', '...#', '..#.', '..#.', '##..'])
glyph('~', ['.........', '.........', '.##....#.', '#..#..#..', '....##...', '.........', '.........'],
      advance=1.25, height=1.75)

for letter in range(ord('A'), ord('Z') + 1):
    G[chr(letter)] = G[chr(letter).lower()]


def boxes(rows, descent):
    """Horizontal ink runs as boxes (x0, y0, x1, y1) in glyph units."""
    result = []
    count = len(rows)
    for r, row in enumerate(rows):
        bottom = (count - 1 - r - descent) * PIXEL_H
        c = 0
        while c < len(row):
            if row[c] != '#':
                c += 1
                continue
            start = c
            while c < len(row) and row[c] == '#':
                c += 1
            result.append((start * PIXEL_W, bottom, c * PIXEL_W, bottom + PIXEL_H))
    return result


# Faces of a box with corners numbered (x, y, z) bits: 0 (x0,y0,z0) ... 7 (x1,y1,z1); outward winding.
FACES = [(1, 5, 7, 3), (0, 2, 6, 4), (0, 4, 5, 1), (2, 3, 7, 6), (4, 6, 7, 5), (0, 1, 3, 2)]


def box_corners(x0, y0, x1, y1):
    corners = []
    for i in range(8):
        x = x1 if i & 4 else x0
        y = y1 if i & 2 else y0
        z = DEPTH if i & 1 else -DEPTH
        corners.append((x, y, z))
    return corners


def main():
    records, vertices, indices, sizes = [], [], [], []
    for code in range(32, 127):
        advance, height, descent, rows = G[chr(code)]
        width = max((len(r) for r in rows), default=0)
        if advance is None:
            advance = (width + 1) * PIXEL_W
        if height is None:
            height = (len(rows) - descent) * PIXEL_H
        first_vertex, first_index, first_polygon = len(vertices), len(indices), len(sizes)
        for b in boxes(rows, descent):
            base = len(vertices) - first_vertex
            vertices.extend(box_corners(*b))
            for face in FACES:
                indices.extend(base + corner for corner in face)
                sizes.append(4)
        records.append((first_vertex, len(vertices) - first_vertex, first_index, first_polygon,
                        len(sizes) - first_polygon, advance, height))

    def f(value):
        text = repr(float(value))
        return text + 'f'

    print('// Generated by tools/make_text_glyph_table.py; edit the glyph drawings there and regenerate.')
    print('// The block font of the text generator: one record per byte 32..126, extruded box solids.')
    print()
    print('#include "procedural/text_glyph_table.hpp"')
    print()
    print('namespace kavro_engine {')
    print()
    print('const TextGlyphRecord kTextGlyphRecords[kTextGlyphCount] = {')
    for code, r in zip(range(32, 127), records):
        label = chr(code).replace('\\', 'backslash')
        print(f'    {{{r[0]}u, {r[1]}u, {r[2]}u, {r[3]}u, {r[4]}u, {f(r[5])}, {f(r[6])}}}, // {label}')
    print('};')
    print()
    print(f'const float kTextGlyphVertices[{len(vertices)}][3] = {{')
    for v in vertices:
        print(f'    {{{f(v[0])}, {f(v[1])}, {f(v[2])}}},')
    print('};')
    print(f'const std::size_t kTextGlyphVertexCount = {len(vertices)};')
    print()
    print(f'const int32_t kTextGlyphIndices[{len(indices)}] = {{')
    for i in range(0, len(indices), 16):
        print('    ' + ', '.join(str(x) for x in indices[i:i + 16]) + ',')
    print('};')
    print(f'const std::size_t kTextGlyphIndexCount = {len(indices)};')
    print()
    print(f'const uint8_t kTextGlyphPolygonSizes[{len(sizes)}] = {{')
    for i in range(0, len(sizes), 32):
        print('    ' + ', '.join(str(x) for x in sizes[i:i + 32]) + ',')
    print('};')
    print(f'const std::size_t kTextGlyphPolygonCount = {len(sizes)};')
    print()
    print('} // namespace kavro_engine')


if __name__ == '__main__':
    main()
