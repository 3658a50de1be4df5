#pragma once

// The check that runs over an SVG text before nanosvg parses it: nanosvg converts a few of the numbers
// it reads to integers without a range check, so a drawing holding such a number out of range is
// refused instead of parsed.

#include <string_view>

namespace kavro_engine {

// Path data numbers, colour channels and opacities beyond this magnitude (or not finite) refuse the
// drawing.
inline constexpr double kSvgMaxNumber = 1.0e7;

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

// Reads the text as nanosvg does (its XML tokenizer, the elements and attributes it reads, `style`
// properties, path commands with their current point) and judges every value that nanosvg turns into
// an integer. Linear in the length of the text; stops at a zero byte, as nanosvg does.
SvgNumberVerdict checkSvgNumbers(std::string_view text);

// Why a drawing with this verdict is refused, to be followed by its path ("path data holds a number
// beyond 1e7: "); empty for InRange.
std::string_view svgNumberRefusal(SvgNumberVerdict verdict);

} // namespace kavro_engine
