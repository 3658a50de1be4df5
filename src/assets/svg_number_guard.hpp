#pragma once

// The pass that runs over an SVG text before nanosvg parses it: nanosvg converts a few of the numbers
// it reads to integers without a range check, so a drawing holding such a number out of range is
// refused instead of parsed; and nanosvg keeps every path of the whole drawing before the loader sees
// one, so what its parse will make is weighed first.

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// Path data numbers, colour channels and opacities beyond this magnitude (or not finite) refuse the
// drawing.
inline constexpr double kSvgMaxNumber = 1.0e7;

// nanosvg reads SVG user units as pixels at this resolution (the loader parses so, and the pass
// resolves lengths in physical units with it).
inline constexpr float kSvgDotsPerInch = 96.0f;

// The most steps nanosvg may take over gradients: it finds a gradient by comparing its id with every
// gradient in turn, once for each painted fill or stroke and again for each "xlink:href" it follows
// (up to 33 of them), and inserts each stop by moving the stops of its gradient. A drawing whose
// count passes this (some tenths of a second of work) is refused before it is parsed.
inline constexpr uint64_t kSvgMostGradientSteps = uint64_t{1} << 24;

enum class SvgNumberVerdict {
    InRange,
    // A number of a path's "d" attribute is not finite or beyond kSvgMaxNumber.
    PathNumberOutOfRange,
    // A channel of an rgb() colour (fill, stroke, stop-color) is not finite or beyond kSvgMaxNumber.
    ColorOutOfRange,
    // A fill-opacity, stroke-opacity or stop-opacity is not finite or beyond kSvgMaxNumber.
    OpacityOutOfRange,
    // An elliptical arc whose numbers are in range, but whose centre computation would leave the range
    // of a float.
    ArcOutOfRange,
};

// What nanosvg's parse of a drawing makes, counted from its text.
struct SvgParseWeight {
    // The fewest vertices the flattening makes of the paths nanosvg keeps: each of their cubic segments
    // becomes one piece or more. A rectangle of non-zero sides counts five, a circle or an ellipse of
    // positive radii six; one whose size is given in font units ("em", "ex") counts none.
    uint64_t fewestVertices = 0;
    // The most bytes nanosvg allocates while it parses, its allocator's overhead included: paths and
    // their points (an arc at its most pieces), shapes, gradients with their stops and the copies
    // painted shapes take of them, and the parser's own lists.
    uint64_t mostParseBytes = 0;
    // The most steps nanosvg takes over gradients (see kSvgMostGradientSteps): every gradient lookup of
    // every shape whose own fill or stroke names one, with the references it follows, each at as many
    // id comparisons as the search makes; a shape that inherits its paint counts at the costliest
    // gradient a group or the drawing names; and each stop at the stops its insertion may move.
    uint64_t mostGradientSteps = 0;
};

struct SvgTextSurvey {
    SvgNumberVerdict verdict = SvgNumberVerdict::InRange;
    // Counted up to the end of the text, or up to where the verdict refuses the drawing or its fewest
    // vertices pass the budget.
    SvgParseWeight weight;
};

// Reads the text as nanosvg does (its XML tokenizer, the elements and attributes it reads, `style`
// properties, path commands with their current point and point list, polygon points), judges every
// value that nanosvg turns into an integer and weighs what the parse will make. Linear in the length
// of the text and allocates nothing; stops at a zero byte, as nanosvg does, and once the fewest
// vertices pass `vertexBudget` (the drawing is refused whatever follows). Allocates only a table of
// the gradients and of the ids that paint with them (65536 names of each at most: past them every
// lookup counts at its most).
SvgTextSurvey surveySvgText(std::string_view text, uint64_t vertexBudget);

// The most parse bytes a drawing of `textBytes` bytes may take: what one within `vertexBudget`
// vertices needs (the costliest path per vertex it can keep, one arc whose two fewest vertices carry
// the most points an arc gives, for every vertex, twice over for its gradients and the parser's lists),
// but never more than the load budget leaves beside the text, which is held while nanosvg parses it:
// nanosvg's allocations cannot be refused, so its weighing is what keeps the parse within the budget.
uint64_t svgParseByteBudget(uint64_t vertexBudget, uint64_t loadBudget, uint64_t textBytes);

// Why a drawing with this verdict is refused, to be followed by its path ("path data holds a number
// beyond 1e7: "); empty for InRange.
std::string_view svgNumberRefusal(SvgNumberVerdict verdict);

} // namespace kavro_engine
