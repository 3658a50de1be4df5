#pragma once

// The check that runs over an SVG text before nanosvg parses it: nanosvg converts a few of the numbers
// it reads to integers without a range check, so a drawing holding such a number out of range is
// refused instead of parsed.

#include <string_view>

namespace kavro_engine {

// Path data numbers, colour channels and opacities beyond this magnitude (or not finite) refuse the
// drawing.
inline constexpr double kSvgMaxNumber = 1.0e7;
inline constexpr std::string_view kSvgPathNumberOutOfRange = "path data holds a number beyond 1e7: ";

enum class SvgNumberVerdict {
    InRange,
    // A number of a path's "d" attribute is not finite or beyond kSvgMaxNumber.
    PathNumberOutOfRange,
    // Another value nanosvg converts to an integer is out of range: a colour channel or opacity
    // beyond kSvgMaxNumber or not finite, or an elliptical arc whose centre computation would leave
    // the range of a float.
    ValueOutOfRange,
};

// Reads the text as nanosvg does (its XML tokenizer, the elements and attributes it reads, `style`
// properties, path commands with their current point) and judges every value that nanosvg turns into
// an integer. Linear in the length of the text; stops at a zero byte, as nanosvg does.
SvgNumberVerdict checkSvgNumbers(std::string_view text);

} // namespace kavro_engine
