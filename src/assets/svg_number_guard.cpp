// Reading an SVG text the way nanosvg (Debian's libnanosvg-dev) reads it, to refuse the values it would
// convert to integers out of range. nanosvg converts to integers in three places:
//   - an elliptical arc of path data counts its quarter turns with (int). A finite angle is at most
//     two turns, so only a non-finite one overflows: it comes from non-finite arguments, or from the
//     centre computation overflowing a float (radii of very different sizes, or a current point that
//     relative commands carried far away);
//   - rgb() colours (fill, stroke, stop-color) scale percentages by 2.55 into unsigned ints, and read
//     plain channels with sscanf's %u, for which a number beyond an unsigned int is undefined too;
//   - fill-opacity, stroke-opacity and stop-opacity are scaled by 255 into unsigned ints. nanosvg
//     clamps them to 0..1, which leaves only NaN (its own number reader makes NaN of "0e999") out of
//     range; the check holds them to the same bound as every other number all the same.
// Every other value nanosvg reads stays a float (coordinates, sizes, viewBox, transforms, dash
// arrays, stroke widths, "opacity", stop offsets, gradient values); a float that overflows there
// reaches the loader, which drops non-finite vertices.
// The same pass weighs the parse: nanosvg keeps every path it reads (a malloc for the path, one for
// its points and one for its shape: some 460 bytes for a 14-byte <line/>), so a large drawing costs
// some 30 bytes per byte of text before the loader can count a vertex.

#include "assets/svg_number_guard.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nanosvg.h>

namespace kavro_engine {
namespace {

constexpr std::string_view kPathNumberRefusal = "path data holds a number beyond 1e7: ";
constexpr std::string_view kColorRefusal = "a colour holds a number beyond 1e7: ";
constexpr std::string_view kOpacityRefusal = "an opacity holds a number beyond 1e7: ";
constexpr std::string_view kArcRefusal = "path data holds an arc beyond the range of a float: ";

// ---------------------------------------------------------------------------------------------------
// Characters and numbers

// The six blanks of nanosvg's nsvg__isspace and of the C library's isspace in the "C" locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Every value nanosvg reads is a C string: one past its end lies the terminating zero.
char at(std::string_view text, std::size_t index)
{
    return index < text.size() ? text[index] : '\0';
}

bool numberInRange(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kSvgMaxNumber;
}

struct DigitRun {
    double value = 0.0;
    std::size_t end = 0;
};

// A run of decimal digits as strtoll reads it: past the largest signed 64-bit value it saturates.
DigitRun readDigits(std::string_view text, std::size_t from)
{
    constexpr uint64_t kLargest = INT64_MAX;
    uint64_t value = 0;
    std::size_t index = from;
    for (; index < text.size() && isDigit(text[index]); ++index) {
        const auto digit = static_cast<uint64_t>(text[index] - '0');
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    return DigitRun{static_cast<double>(value), index};
}

// 10 to the power of a whole `exponent`, as std::pow gives it. The powers up to 1e22 are exact in a
// double, so pow returns them exactly and a table gives the same values at a fraction of the cost.
double powerOfTen(double exponent)
{
    static constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exponent >= 0.0 && exponent < static_cast<double>(kExactPowers.size()))
        return kExactPowers[static_cast<std::size_t>(exponent)];
    return std::pow(10.0, exponent);
}

// nsvg__atof: an optional sign, digits, a fraction, and an exponent read by strtol (which takes blanks
// and a sign). The mantissa is multiplied by a power of ten, so "0e999" is 0 * infinity: NaN.
double nanosvgNumber(std::string_view text)
{
    std::size_t index = 0;
    double sign = 1.0;
    if (at(text, index) == '+') {
        ++index;
    } else if (at(text, index) == '-') {
        sign = -1.0;
        ++index;
    }
    double result = 0.0;
    bool hasDigits = false;
    if (isDigit(at(text, index))) {
        const DigitRun whole = readDigits(text, index);
        result = whole.value;
        index = whole.end;
        hasDigits = true;
    }
    if (at(text, index) == '.') {
        ++index;
        if (isDigit(at(text, index))) {
            const DigitRun fraction = readDigits(text, index);
            result += fraction.value / powerOfTen(static_cast<double>(fraction.end - index));
            index = fraction.end;
            hasDigits = true;
        }
    }
    if (!hasDigits) return 0.0;
    if (at(text, index) == 'e' || at(text, index) == 'E') {
        ++index;
        while (isBlank(at(text, index)))
            ++index;
        bool negative = false;
        if (at(text, index) == '+' || at(text, index) == '-') {
            negative = at(text, index) == '-';
            ++index;
        }
        // A saturated exponent gives the same infinity or zero as strtol's LONG_MAX or LONG_MIN.
        if (isDigit(at(text, index))) {
            const double exponent = readDigits(text, index).value;
            result *= powerOfTen(negative ? -exponent : exponent);
        }
    }
    return result * sign;
}

// nsvg__parseNumber: where the number that starts at `index` ends. nanosvg keeps at most the first
// kNumberItemChars characters of it as the text it converts.
constexpr std::size_t kNumberItemChars = 63;

std::size_t numberEnd(std::string_view text, std::size_t index)
{
    if (at(text, index) == '-' || at(text, index) == '+') ++index;
    while (isDigit(at(text, index)))
        ++index;
    if (at(text, index) == '.') {
        ++index;
        while (isDigit(at(text, index)))
            ++index;
    }
    // "em" and "ex" are units, not exponents.
    const char next = at(text, index + 1);
    if ((at(text, index) == 'e' || at(text, index) == 'E') && next != 'm' && next != 'x') {
        ++index;
        if (at(text, index) == '-' || at(text, index) == '+') ++index;
        while (isDigit(at(text, index)))
            ++index;
    }
    return index;
}

// ---------------------------------------------------------------------------------------------------
// What the parse makes

// Sizes of nanosvg's private records on a 64-bit build: its parser (with its attribute stack) and the
// gradient it reads from a <linearGradient> or <radialGradient>.
constexpr uint64_t kNanosvgParserBytes = 40032;
constexpr uint64_t kNanosvgGradientDataBytes = 224;
constexpr uint64_t kPointBytes = 2 * sizeof(float);
constexpr uint64_t kStopBytes = sizeof(NSVGgradientStop);
// Points a drawing command adds to the point list: a line or a curve is one cubic segment; an arc is
// cut into at most five (a turn and a rounding's worth of quarter turns), at least one.
constexpr uint64_t kSegmentPoints = 3;
constexpr uint64_t kMostArcPoints = 5 * kSegmentPoints;
// The most points of a rectangle (rounded: four sides, four corners, the closing side), a circle or
// an ellipse (four quarters, the closing side).
constexpr uint64_t kMostRectanglePoints = 1 + 9 * kSegmentPoints;
constexpr uint64_t kMostEllipsePoints = 1 + 5 * kSegmentPoints;
// The parser's point list starts at this many points and doubles.
constexpr uint64_t kFirstPointCapacity = 8;
// What a stop array of n stops takes beyond its 8 n bytes at most.
constexpr uint64_t kStopArrayRounding = 32;

// What one malloc of `bytes` takes from the heap: the request and a header, in 16-byte steps (glibc
// takes 8 bytes and 16-byte steps; the margin covers other allocators).
uint64_t heapBytes(uint64_t bytes)
{
    return (bytes + 16 + 15) / 16 * 16;
}

// The point list nanosvg builds for one path, counted both ways: an arc adds the fewest or the most
// points it can. The two counts are zero together.
struct PointList {
    uint64_t fewest = 0;
    uint64_t most = 0;
};

// nsvg__moveTo: the first point of a list, or it moves the last one.
void moveListTo(PointList& list)
{
    if (list.fewest == 0) list = PointList{1, 1};
}

// nsvg__lineTo and nsvg__cubicBezTo add a segment only after a first point.
void addListSegment(PointList& list, uint64_t mostPoints)
{
    if (list.fewest == 0) return;
    list.fewest += kSegmentPoints;
    list.most += mostPoints;
}

// How an element's own attributes set its fill or stroke: not at all (it inherits the paint of the
// element around it), with a gradient (by id), or otherwise (a colour, "none").
enum class PaintSource : std::uint8_t { Inherited, Gradient, Other };

struct PaintSetting {
    PaintSource source = PaintSource::Inherited;
    std::string_view id;
};

// nsvg__parseUrl: after "url(" and an optional "#", up to 63 characters before ")".
std::string_view urlId(std::string_view value)
{
    constexpr std::size_t kIdChars = 63;
    value.remove_prefix(std::min<std::size_t>(4, value.size()));
    if (!value.empty() && value.front() == '#') value.remove_prefix(1);
    return value.substr(0, std::min({value.find(')'), value.size(), kIdChars}));
}

// A gradient as nanosvg keeps it for its lookups: its id (63 characters at most), the id its
// "xlink:href" names (the reference after its first character, 62 at most) and whether stops came.
struct GradientRecord {
    std::string_view id;
    std::string_view reference;
    bool hasStops = false;
};

// nanosvg follows at most this many references from a gradient without stops.
constexpr int kNanosvgMostReferences = 32;
// The gradients, painting ids and passed-on ids the pass keeps, each at most this many (a few MB):
// past them every lookup counts at its most, a search of all gradients for the id and each reference.
constexpr std::size_t kMostKeptGradientNames = std::size_t{1} << 16;

// The running count of what the parse makes, over the whole text.
struct ParseTally {
    uint64_t fewestVertices = 0;
    uint64_t pathBytes = 0;  // the kept paths and their points
    uint64_t shapeBytes = 0; // the shapes holding them
    uint64_t shapes = 0;
    uint64_t longestList = 0; // points of the parser's longest point list
    uint64_t gradients = 0;
    uint64_t stops = 0;
    uint64_t stopsOfLast = 0; // nanosvg adds a stop to the gradient read last
    uint64_t mostStops = 0;
    bool paintsGradient = false; // a fill or stroke names a url(), so shapes copy gradients
    uint64_t keptInElement = 0;  // paths the current element kept
    // Gradient lookups: the gradients in the order read, the painted fills and strokes of kept shapes
    // by gradient id, those a shape inherits, and the gradient ids named by elements that pass a paint
    // on (groups, the drawing, and gradients and stops, whose paint attributes nanosvg applies to the
    // element around them).
    std::vector<GradientRecord> gradientList;
    std::unordered_map<std::string_view, uint64_t> paintsById;
    uint64_t inheritedPaints = 0;
    std::vector<std::string_view> passedOnIds;
    bool gradientsUncounted = false; // past the names kept: every lookup at its most
    uint64_t paintsUncounted = 0;
    bool passedOnUncounted = false;
    uint64_t stopSteps = 0;
    PaintSetting fill; // of the current element
    PaintSetting stroke;
    // The viewport that percentages resolve against, from the last "viewBox" nanosvg read.
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;

    // nsvg__addPath: a list of fewer than four points is dropped; a closed one gets its closing side.
    void addPath(PointList& list, bool closed)
    {
        if (list.fewest < 4) return;
        if (closed) addListSegment(list, kSegmentPoints);
        fewestVertices += 1 + (list.fewest - 1) / kSegmentPoints;
        pathBytes += heapBytes(sizeof(NSVGpath)) + heapBytes(list.most * kPointBytes);
        longestList = std::max(longestList, list.most);
        ++keptInElement;
    }

    // A shape element whose kept paths are not counted one by one: its most points, no vertices.
    void addUncountedPath(uint64_t mostPoints)
    {
        pathBytes += heapBytes(sizeof(NSVGpath)) + heapBytes(mostPoints * kPointBytes);
        longestList = std::max(longestList, mostPoints);
        ++keptInElement;
    }

    void setPaint(std::string_view name, std::string_view value)
    {
        PaintSetting& paint = name == "fill" ? fill : stroke;
        paint = value.starts_with("url(") ? PaintSetting{PaintSource::Gradient, urlId(value)}
                                          : PaintSetting{PaintSource::Other, {}};
    }

    // nsvg__addShape: a shape holds the element's paths, when it kept any. Its fill and stroke are
    // painted with gradients once the whole drawing is read.
    void endElement(bool shapeElement)
    {
        if (keptInElement > 0) {
            shapeBytes += heapBytes(sizeof(NSVGshape));
            ++shapes;
            for (const PaintSetting& paint : {fill, stroke}) {
                if (paint.source == PaintSource::Gradient) addPaint(paint.id);
                if (paint.source == PaintSource::Inherited) ++inheritedPaints;
            }
        } else if (!shapeElement) {
            for (const PaintSetting& paint : {fill, stroke})
                if (paint.source == PaintSource::Gradient) addPassedOn(paint.id);
        }
        keptInElement = 0;
        fill = {};
        stroke = {};
    }

    void addGradient(std::string_view id, std::string_view reference)
    {
        constexpr std::size_t kIdChars = 63;
        constexpr std::size_t kReferenceChars = 62;
        ++gradients;
        stopsOfLast = 0;
        reference.remove_prefix(std::min<std::size_t>(1, reference.size()));
        if (gradientList.size() < kMostKeptGradientNames)
            gradientList.push_back({id.substr(0, kIdChars), reference.substr(0, kReferenceChars), false});
        else
            gradientsUncounted = true;
    }

    // nsvg__parseGradientStop: the stop goes to the gradient read last, its array grown by one (a copy
    // of the stops at most) and the stop inserted in order of offset (a scan and a move of them).
    void addStop()
    {
        if (gradients == 0) return;
        ++stops;
        stopSteps += 2 * stopsOfLast;
        mostStops = std::max(mostStops, ++stopsOfLast);
        if (!gradientsUncounted) gradientList.back().hasStops = true;
    }

    void addPaint(std::string_view id)
    {
        if (paintsById.size() < kMostKeptGradientNames || paintsById.contains(id))
            ++paintsById[id];
        else
            ++paintsUncounted;
    }

    void addPassedOn(std::string_view id)
    {
        if (passedOnIds.size() < kMostKeptGradientNames)
            passedOnIds.push_back(id);
        else
            passedOnUncounted = true;
    }

    uint64_t gradientSteps() const;

    uint64_t parseBytes() const
    {
        // The point list doubles from its first capacity; while it grows the old list is still held.
        uint64_t capacity = kFirstPointCapacity;
        while (capacity < longestList)
            capacity *= 2;
        const uint64_t listBytes = heapBytes(capacity * kPointBytes) + heapBytes(capacity / 2 * kPointBytes);
        // Each gradient's stops grow one at a time: its own array, and the one being replaced.
        const uint64_t gradientBytes = gradients * (heapBytes(kNanosvgGradientDataBytes) + kStopArrayRounding) +
                                       stops * kStopBytes + heapBytes(mostStops * kStopBytes);
        // A painted shape takes a copy of its fill's and its stroke's gradient with their stops.
        const uint64_t copyBytes =
            paintsGradient && gradients > 0 ? 2 * shapes * heapBytes(sizeof(NSVGgradient) + mostStops * kStopBytes) : 0;
        return heapBytes(kNanosvgParserBytes) + heapBytes(sizeof(NSVGimage)) + listBytes + pathBytes + shapeBytes +
               gradientBytes + copyBytes;
    }
};

// nsvg__createGradients over the kept shapes: for each painted fill or stroke, nsvg__createGradient
// looks the id up, then follows references from gradients without stops. nsvg__findGradientData
// compares the id with each gradient from the one read last; an empty id is no lookup.
uint64_t ParseTally::gradientSteps() const
{
    const uint64_t count = gradients;
    // A lookup at its most: the id and every reference followed, each searched through all gradients.
    const uint64_t mostPaintSteps = static_cast<uint64_t>(kNanosvgMostReferences + 2) * count;
    if (gradientsUncounted) {
        uint64_t paints = paintsUncounted + inheritedPaints;
        for (const auto& entry : paintsById)
            paints += entry.second;
        return stopSteps + paints * mostPaintSteps;
    }
    std::unordered_map<std::string_view, std::size_t> latest;
    latest.reserve(count);
    for (std::size_t g = 0; g < gradientList.size(); ++g)
        latest[gradientList[g].id] = g;
    const auto lookup = [&](std::string_view id, uint64_t& steps) -> std::optional<std::size_t> {
        if (id.empty()) return std::nullopt;
        const auto found = latest.find(id);
        steps += found == latest.end() ? count : count - found->second;
        if (found == latest.end()) return std::nullopt;
        return found->second;
    };
    // The steps of the references followed from each gradient, once worked out.
    constexpr uint64_t kUnknown = UINT64_MAX;
    std::vector<uint64_t> walks(gradientList.size(), kUnknown);
    const auto walk = [&](std::size_t start) {
        if (walks[start] != kUnknown) return walks[start];
        uint64_t steps = 0;
        std::size_t at = start;
        for (int followed = 0; !gradientList[at].hasStops;) {
            const std::optional<std::size_t> next = lookup(gradientList[at].reference, steps);
            if (!next || *next == at) break;
            at = *next;
            if (++followed > kNanosvgMostReferences) break;
        }
        return walks[start] = steps;
    };
    const auto paintSteps = [&](std::string_view id) {
        uint64_t steps = 0;
        if (const std::optional<std::size_t> found = lookup(id, steps)) steps += walk(*found);
        return steps;
    };
    uint64_t total = stopSteps + paintsUncounted * mostPaintSteps;
    for (const auto& [id, paints] : paintsById)
        total += paints * paintSteps(id);
    if (inheritedPaints > 0) {
        uint64_t costliest = passedOnUncounted ? mostPaintSteps : 0;
        for (const std::string_view id : passedOnIds)
            costliest = std::max(costliest, paintSteps(id));
        total += inheritedPaints * costliest;
    }
    return total;
}

// ---------------------------------------------------------------------------------------------------
// Colours and opacities

// nsvg__parseColor: only "rgb(" reads numbers; "#rgb", "#rrggbb" and names give channels up to 255.
SvgNumberVerdict checkColor(std::string_view value)
{
    const std::size_t spaces = std::min(value.find_first_not_of(' '), value.size());
    value.remove_prefix(spaces);
    if (!value.starts_with("rgb(")) return SvgNumberVerdict::InRange;

    // sscanf(value, "rgb(%u, %u, %u)"): each %u takes blanks, a sign and digits; "," must follow a
    // number at once, and blanks may follow the comma. Every channel read is stored, also when a later
    // one fails.
    constexpr std::size_t kAfterRgb = 4;
    std::size_t index = kAfterRgb;
    int channels = 0;
    for (; channels < 3; ++channels) {
        if (channels > 0) {
            if (at(value, index) != ',') break;
            ++index;
        }
        while (isBlank(at(value, index)))
            ++index;
        if (at(value, index) == '+' || at(value, index) == '-') ++index;
        if (!isDigit(at(value, index))) break;
        const DigitRun channel = readDigits(value, index);
        if (!numberInRange(channel.value)) return SvgNumberVerdict::ColorOutOfRange;
        index = channel.end;
    }
    if (channels == 3) return SvgNumberVerdict::InRange;

    // Percentages: each a number read by nanosvg's reader, then "%", blanks and "," "," ")". Only
    // when all three are spelled so are they scaled into integers; otherwise the colour is grey.
    constexpr std::array<char, 3> kDelimiters = {',', ',', ')'};
    std::array<double, 3> percents{};
    index = kAfterRgb;
    for (std::size_t channel = 0; channel < percents.size(); ++channel) {
        while (isBlank(at(value, index)))
            ++index;
        if (at(value, index) == '+') ++index;
        if (index >= value.size()) return SvgNumberVerdict::InRange;
        percents[channel] = nanosvgNumber(value.substr(index));
        while (isDigit(at(value, index)))
            ++index;
        if (at(value, index) == '.') {
            ++index;
            if (!isDigit(at(value, index))) return SvgNumberVerdict::InRange;
            while (isDigit(at(value, index)))
                ++index;
        }
        if (at(value, index) != '%') return SvgNumberVerdict::InRange;
        ++index;
        while (isBlank(at(value, index)))
            ++index;
        if (at(value, index) != kDelimiters[channel]) return SvgNumberVerdict::InRange;
        ++index;
    }
    for (const double percent : percents)
        if (!numberInRange(percent)) return SvgNumberVerdict::ColorOutOfRange;
    return SvgNumberVerdict::InRange;
}

SvgNumberVerdict checkOpacity(std::string_view value)
{
    return numberInRange(nanosvgNumber(value)) ? SvgNumberVerdict::InRange : SvgNumberVerdict::OpacityOutOfRange;
}

SvgNumberVerdict checkStyle(std::string_view style, ParseTally& tally);

// nsvg__parseAttr, for the attributes whose values reach an integer conversion or paint a gradient.
SvgNumberVerdict checkAttribute(std::string_view name, std::string_view value, ParseTally& tally)
{
    if (name == "style") return checkStyle(value, tally);
    if (name == "fill" || name == "stroke") {
        tally.setPaint(name, value);
        if (value.starts_with("url(")) tally.paintsGradient = true;
        if (value == "none" || value.starts_with("url(")) return SvgNumberVerdict::InRange;
        return checkColor(value);
    }
    if (name == "stop-color") return checkColor(value);
    if (name == "fill-opacity" || name == "stroke-opacity" || name == "stop-opacity") return checkOpacity(value);
    return SvgNumberVerdict::InRange;
}

// nsvg__parseNameValue copies a style property's name and value into buffers of this many characters
// and a terminating zero.
constexpr std::size_t kStyleTextChars = 511;

// nsvg__parseStyle: properties split at ";", each "name:value" with blanks and colons trimmed around
// the first colon. A property without a colon gets an empty value, which converts no number. A
// "style" property nests: its value, at most kStyleTextChars long, is read as a style in turn, so the
// depth stays below kStyleTextChars / 6 and the work linear in the text.
SvgNumberVerdict checkStyle(std::string_view style, ParseTally& tally)
{
    std::size_t index = 0;
    while (index < style.size()) {
        while (index < style.size() && isBlank(style[index]))
            ++index;
        const std::size_t start = index;
        while (index < style.size() && style[index] != ';')
            ++index;
        const std::size_t end = index;
        if (index < style.size()) ++index;

        const std::string_view property = style.substr(start, end - start);
        const std::size_t colon = property.find(':');
        if (colon == std::string_view::npos) continue;
        std::size_t nameEnd = colon;
        while (nameEnd > 0 && (property[nameEnd - 1] == ':' || isBlank(property[nameEnd - 1])))
            --nameEnd;
        // nanosvg trims the property's end before it looks for the colon; trimming it here instead
        // leaves the same name and value.
        std::size_t valueEnd = property.size();
        while (valueEnd > colon && isBlank(property[valueEnd - 1]))
            --valueEnd;
        std::size_t valueStart = colon;
        while (valueStart < valueEnd && (property[valueStart] == ':' || isBlank(property[valueStart])))
            ++valueStart;
        const std::string_view name = property.substr(0, std::min(nameEnd, kStyleTextChars));
        const std::string_view value = property.substr(valueStart, std::min(valueEnd - valueStart, kStyleTextChars));
        const SvgNumberVerdict verdict = checkAttribute(name, value, tally);
        if (verdict != SvgNumberVerdict::InRange) return verdict;
    }
    return SvgNumberVerdict::InRange;
}

// ---------------------------------------------------------------------------------------------------
// Path data

// nanosvg's float pi and the thresholds under which it draws an arc as a line.
constexpr float kNanosvgPi = 3.14159265358979323846264338327f;
constexpr float kArcDegenerate = 1e-6f;
// The arc's centre computation, redone in double, must stay a hundred times inside a float's range
// (3.4e38), and the lengths of its two unit vectors (about 1) far from zero, for nanosvg's float
// computation to stay finite: float rounding moves its values by far less than these margins.
constexpr double kArcLargest = 1e36;
constexpr double kArcSmallestLengths = 1e-30;

// Tracks the magnitudes a computation goes through.
struct MagnitudeWatch {
    double largest = 0.0;
    bool finite = true;

    double operator()(double value)
    {
        if (!std::isfinite(value)) finite = false;
        largest = std::max(largest, std::fabs(value));
        return value;
    }
};

// Whether nsvg__pathArcTo, from the current point (x1, y1) with the seven arguments, turns the arc into
// a finite angle. Its first steps (the end point, the tests for a degenerate arc) are done in float as
// nanosvg does them; its centre parameterisation in double, every product watched. Within the number
// limit a circle's arc always passes; an ellipse of radii 1e7 and 1e-6, or an arc from a current point
// that relative commands carried far beyond the limit, does not.
bool arcAngleFinite(float x1, float y1, const std::array<float, 10>& args, bool relative)
{
    const float rx = std::fabs(args[0]);
    const float ry = std::fabs(args[1]);
    const float rotation = args[2] / 180.0f * kNanosvgPi;
    const float x2 = relative ? x1 + args[5] : args[5];
    const float y2 = relative ? y1 + args[6] : args[6];
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    if (std::sqrt(dx * dx + dy * dy) < kArcDegenerate || rx < kArcDegenerate || ry < kArcDegenerate) return true;

    MagnitudeWatch watch;
    const double sine = std::sin(static_cast<double>(rotation));
    const double cosine = std::cos(static_cast<double>(rotation));
    const double x1p = watch(cosine * dx / 2.0 + sine * dy / 2.0);
    const double y1p = watch(-sine * dx / 2.0 + cosine * dy / 2.0);
    double radiusX = rx;
    double radiusY = ry;
    const double spread =
        watch(watch(x1p * x1p) / watch(radiusX * radiusX) + watch(y1p * y1p) / watch(radiusY * radiusY));
    if (spread > 1.0) {
        radiusX = watch(radiusX * std::sqrt(spread));
        radiusY = watch(radiusY * std::sqrt(spread));
    }
    const double rx2 = watch(radiusX * radiusX);
    const double ry2 = watch(radiusY * radiusY);
    const double acrossX = watch(rx2 * watch(y1p * y1p));
    const double acrossY = watch(ry2 * watch(x1p * x1p));
    const double sa = std::max(0.0, watch(rx2 * ry2) - acrossX - acrossY);
    const double sb = watch(acrossX + acrossY);
    const double s = sb > 0.0 ? watch(std::sqrt(watch(sa / sb))) : 0.0;
    const double cxp = watch(watch(watch(s * radiusX) * y1p) / radiusY);
    const double cyp = watch(watch(watch(s * -radiusY) * x1p) / radiusX);
    watch((x1 + x2) / 2.0 + cosine * cxp - sine * cyp);
    watch((y1 + y2) / 2.0 + sine * cxp + cosine * cyp);
    const double ux = watch((x1p - cxp) / radiusX);
    const double uy = watch((y1p - cyp) / radiusY);
    const double vx = watch((-x1p - cxp) / radiusX);
    const double vy = watch((-y1p - cyp) / radiusY);
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    return watch.finite && watch.largest <= kArcLargest && lengths >= kArcSmallestLengths;
}

// nsvg__getArgsPerElement: -1 for a letter that is no command.
int argumentsPerCommand(char command)
{
    switch (command) {
    case 'v':
    case 'V':
    case 'h':
    case 'H': return 1;
    case 'm':
    case 'M':
    case 'l':
    case 'L':
    case 't':
    case 'T': return 2;
    case 'q':
    case 'Q':
    case 's':
    case 'S': return 4;
    case 'c':
    case 'C': return 6;
    case 'a':
    case 'A': return 7;
    case 'z':
    case 'Z': return 0;
    default: return -1;
    }
}

struct PathItem {
    std::string_view text; // empty at the end of the data
    std::size_t next = 0;
};

bool isPathSeparator(char c)
{
    return isBlank(c) || c == ',';
}

// nsvg__getNextPathItem: a number, or one character taken as a command.
PathItem nextPathItem(std::string_view data, std::size_t index)
{
    while (index < data.size() && isPathSeparator(data[index]))
        ++index;
    if (index >= data.size()) return PathItem{{}, index};
    const char c = data[index];
    if (c == '-' || c == '+' || c == '.' || isDigit(c)) {
        const std::size_t end = numberEnd(data, index);
        return PathItem{data.substr(index, std::min(end - index, kNumberItemChars)), end};
    }
    return PathItem{data.substr(index, 1), index + 1};
}

// nsvg__getNextPathItemWhenArcFlag: an arc's flags may be single digits with nothing between them.
PathItem nextArcFlag(std::string_view data, std::size_t index)
{
    while (index < data.size() && isPathSeparator(data[index]))
        ++index;
    if (index < data.size() && (data[index] == '0' || data[index] == '1'))
        return PathItem{data.substr(index, 1), index + 1};
    return PathItem{{}, index};
}

// nsvg__isCoordinate
bool isCoordinate(std::string_view item)
{
    const std::size_t digit = (at(item, 0) == '-' || at(item, 0) == '+') ? 1 : 0;
    return isDigit(at(item, digit)) || at(item, digit) == '.';
}

// The state of nsvg__parsePath that decides where an arc starts: the current point, and the first
// point of the point list, to which "z" returns.
struct PathCursor {
    float x = 0.0f;
    float y = 0.0f;
    float firstX = 0.0f;
    float firstY = 0.0f;
};

// Moves the current point as the command with its complete arguments does; false for an arc whose
// angle would not be finite.
bool applyPathCommand(char command, const std::array<float, 10>& args, int argumentCount, PathCursor& cursor)
{
    const bool relative = command >= 'a' && command <= 'z';
    // The command's end point, from the arguments at these places.
    const auto endAt = [&](std::size_t xArg, std::size_t yArg) {
        cursor.x = relative ? cursor.x + args[xArg] : args[xArg];
        cursor.y = relative ? cursor.y + args[yArg] : args[yArg];
    };
    switch (command) {
    case 'm':
    case 'M':
        endAt(0, 1);
        // The point list is empty here (the letter "m" starts a new one), so this is its first point.
        cursor.firstX = cursor.x;
        cursor.firstY = cursor.y;
        return true;
    case 'l':
    case 'L':
    case 't':
    case 'T': endAt(0, 1); return true;
    case 'h':
    case 'H': cursor.x = relative ? cursor.x + args[0] : args[0]; return true;
    case 'v':
    case 'V': cursor.y = relative ? cursor.y + args[0] : args[0]; return true;
    case 'c':
    case 'C': endAt(4, 5); return true;
    case 's':
    case 'S':
    case 'q':
    case 'Q': endAt(2, 3); return true;
    case 'a':
    case 'A':
        if (!arcAngleFinite(cursor.x, cursor.y, args, relative)) return false;
        endAt(5, 6);
        return true;
    default:
        if (argumentCount >= 2) {
            cursor.x = args[static_cast<std::size_t>(argumentCount - 2)];
            cursor.y = args[static_cast<std::size_t>(argumentCount - 1)];
        }
        return true;
    }
}

// The points a command with its complete arguments adds to the point list.
void addCommandPoints(char command, PointList& list)
{
    switch (command) {
    case 'm':
    case 'M': moveListTo(list); return;
    case 'a':
    case 'A': addListSegment(list, kMostArcPoints); return;
    case 'l':
    case 'L':
    case 'h':
    case 'H':
    case 'v':
    case 'V':
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'q':
    case 'Q':
    case 't':
    case 'T': addListSegment(list, kSegmentPoints); return;
    default: return;
    }
}

// nsvg__parsePath's reading of the "d" attribute. Numbers read before the first "m", or after a letter
// that is no command, are skipped unconverted; a command that follows another before all its
// arguments came keeps the arguments already read, as nanosvg does. Every point list it ends is
// weighed as nanosvg keeps it.
SvgNumberVerdict checkPathData(std::string_view data, ParseTally& tally)
{
    char command = '\0';
    std::array<float, 10> args{};
    int argumentCount = 0;
    int required = 0;
    bool started = false;
    PathCursor cursor;
    PointList list;
    std::size_t index = 0;
    while (index < data.size()) {
        PathItem item{{}, index};
        if ((command == 'A' || command == 'a') && (argumentCount == 3 || argumentCount == 4))
            item = nextArcFlag(data, index);
        if (item.text.empty()) item = nextPathItem(data, item.next);
        if (item.text.empty()) break;
        index = item.next;

        if (command != '\0' && isCoordinate(item.text)) {
            const double number = nanosvgNumber(item.text);
            if (!numberInRange(number)) return SvgNumberVerdict::PathNumberOutOfRange;
            if (argumentCount < static_cast<int>(args.size()))
                args[static_cast<std::size_t>(argumentCount++)] = static_cast<float>(number);
            if (argumentCount < required) continue;
            if (!applyPathCommand(command, args, argumentCount, cursor)) return SvgNumberVerdict::ArcOutOfRange;
            addCommandPoints(command, list);
            if (command == 'm' || command == 'M') {
                // Further pairs after a move are lines.
                command = command == 'm' ? 'l' : 'L';
                required = argumentsPerCommand(command);
                started = true;
            }
            argumentCount = 0;
            continue;
        }

        command = item.text[0];
        if (command == 'M' || command == 'm') {
            tally.addPath(list, false);
            list = PointList{};
            argumentCount = 0;
        } else if (!started) {
            command = '\0';
        }
        if (command == 'Z' || command == 'z') {
            if (list.fewest > 0) {
                cursor.x = cursor.firstX;
                cursor.y = cursor.firstY;
                tally.addPath(list, true);
            }
            // A new list starts at the current point.
            list = PointList{};
            moveListTo(list);
            cursor.firstX = cursor.x;
            cursor.firstY = cursor.y;
            argumentCount = 0;
        }
        required = argumentsPerCommand(command);
        if (required == -1) {
            command = '\0';
            required = 0;
        }
    }
    tally.addPath(list, false);
    return SvgNumberVerdict::InRange;
}

// ---------------------------------------------------------------------------------------------------
// Elements

// nsvg__parseElement keeps 256 slots for names and values and stops three short of them.
constexpr std::size_t kMaxAttributes = 127;

// The elements whose attributes nsvg__startElement reads; inside <defs> only gradients and stops.
bool readsAttributes(std::string_view element, bool inDefs)
{
    if (element == "linearGradient" || element == "radialGradient" || element == "stop") return true;
    if (inDefs) return false;
    return element == "g" || element == "path" || element == "rect" || element == "circle" || element == "ellipse" ||
           element == "line" || element == "polyline" || element == "polygon" || element == "svg";
}

// nsvg__parsePoly's reading of a "points" attribute: every item it takes is a number (a letter or
// nothing reads as 0), a pair of them a point.
void addPolygonPoints(std::string_view points, PointList& list)
{
    bool half = false;
    std::size_t index = 0;
    while (index < points.size()) {
        index = nextPathItem(points, index).next;
        half = !half;
        if (half) continue;
        if (list.fewest == 0) {
            moveListTo(list);
        } else {
            addListSegment(list, kSegmentPoints);
        }
    }
}

// The attributes of one element that decide its size or name a gradient (the last of each kept). A
// size the element does not have has no data (a value read, even an empty one, points into the tag).
struct ElementValues {
    std::string_view r, rx, ry, width, height;
    std::string_view id;
    std::string_view reference;
};

// nsvg__parseCoordinate of a size (origin 0): the number nsvg__parseNumber reads from the value's first
// character, in the units its next two characters name; a percentage of `percentOf`. None for font
// units, which follow the font size of the element's attribute stack.
std::optional<float> svgSize(std::string_view value, float percentOf)
{
    const std::size_t end = numberEnd(value, 0);
    const auto number = static_cast<float>(nanosvgNumber(value.substr(0, std::min(end, kNumberItemChars))));
    const char first = at(value, end);
    const char second = at(value, end + 1);
    const auto unit = [&](char a, char b) { return first == a && second == b; };
    if (unit('p', 'x')) return number;
    if (unit('p', 't')) return number / 72.0f * kSvgDotsPerInch;
    if (unit('p', 'c')) return number / 6.0f * kSvgDotsPerInch;
    if (unit('m', 'm')) return number / 25.4f * kSvgDotsPerInch;
    if (unit('c', 'm')) return number / 2.54f * kSvgDotsPerInch;
    if (unit('i', 'n')) return number * kSvgDotsPerInch;
    if (first == '%') return 0.0f + number / 100.0f * percentOf;
    if (unit('e', 'm') || unit('e', 'x')) return std::nullopt;
    return number;
}

// A size nanosvg reads as 0 when the attribute is missing.
std::optional<float> svgSizeOrZero(std::string_view value, float percentOf)
{
    return value.data() != nullptr ? svgSize(value, percentOf) : std::optional<float>(0.0f);
}

// nsvg__parseSVG's reading of "viewBox": four numbers, each read from where the blanks, "%" and ","
// after the one before end; it stops at the end of the value.
void readViewBox(std::string_view value, ParseTally& tally)
{
    std::array<float, 4> numbers{};
    std::size_t index = 0;
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        const std::size_t end = numberEnd(value, index);
        numbers[n] = static_cast<float>(nanosvgNumber(value.substr(index, std::min(end - index, kNumberItemChars))));
        index = end;
        if (n == 2) tally.viewWidth = numbers[n];
        if (n == 3) tally.viewHeight = numbers[n];
        while (index < value.size() && (isBlank(value[index]) || value[index] == '%' || value[index] == ','))
            ++index;
        if (index >= value.size()) return;
    }
}

// The fewest vertices of a rectangle, circle or ellipse nanosvg keeps: a rectangle of non-zero sides
// is four sides and the closing one (a rounded one more), a circle or an ellipse of positive radii
// four quarters and the closing side; each piece at least one vertex, and the first point.
constexpr uint64_t kFewestRectangleVertices = 5;
constexpr uint64_t kFewestEllipseVertices = 6;

uint64_t sizedShapeVertices(std::string_view element, const ElementValues& values, const ParseTally& tally)
{
    const float width = tally.viewWidth;
    const float height = tally.viewHeight;
    if (element == "rect") {
        const std::optional<float> w = svgSizeOrZero(values.width, width);
        const std::optional<float> h = svgSizeOrZero(values.height, height);
        return w && h && *w != 0.0f && *h != 0.0f ? kFewestRectangleVertices : 0;
    }
    if (element == "circle") {
        const float length = std::sqrt(width * width + height * height) / std::sqrt(2.0f);
        const std::optional<float> r = svgSizeOrZero(values.r, length);
        return r && std::fabs(*r) > 0.0f ? kFewestEllipseVertices : 0;
    }
    const std::optional<float> rx = svgSizeOrZero(values.rx, width);
    const std::optional<float> ry = svgSizeOrZero(values.ry, height);
    return rx && ry && std::fabs(*rx) > 0.0f && std::fabs(*ry) > 0.0f ? kFewestEllipseVertices : 0;
}

bool isShapeElement(std::string_view element)
{
    return element == "path" || element == "rect" || element == "circle" || element == "ellipse" || element == "line" ||
           element == "polyline" || element == "polygon";
}

// What nsvg__startElement makes of an element whose attributes it read (the path data already
// counted): the point lists of the other shapes, gradients and stops, and the shape of its kept paths.
void addElementShape(std::string_view element, PointList& polygon, const ElementValues& values, ParseTally& tally)
{
    if (element == "line") {
        PointList line;
        moveListTo(line);
        addListSegment(line, kSegmentPoints);
        tally.addPath(line, false);
    } else if (element == "polyline" || element == "polygon") {
        tally.addPath(polygon, element == "polygon");
    } else if (element == "rect") {
        tally.addUncountedPath(kMostRectanglePoints);
        tally.fewestVertices += sizedShapeVertices(element, values, tally);
    } else if (element == "circle" || element == "ellipse") {
        tally.addUncountedPath(kMostEllipsePoints);
        tally.fewestVertices += sizedShapeVertices(element, values, tally);
    } else if (element == "linearGradient" || element == "radialGradient") {
        tally.addGradient(values.id, values.reference);
    } else if (element == "stop") {
        tally.addStop();
    }
    tally.endElement(isShapeElement(element));
}

// nsvg__parseElement over the text between "<" and ">": a name up to the first blank, then attributes,
// each a name up to a blank or "=", and a value in the next pair of quotes of either kind, whatever
// lies before them (so a name without "=" takes the next quoted value, and junk before the quote is
// skipped). A value without its closing quote runs to the end of the tag. "/" where a name would start
// ends the element. Comments, declarations and processing instructions ("<!", "<?") are skipped up to
// their first ">". Attributes are judged as they come: a path judges its other attributes, then the
// last of its "d" attributes, as nanosvg reads them.
SvgNumberVerdict checkElement(std::string_view tag, bool& inDefs, ParseTally& tally)
{
    std::size_t index = 0;
    while (index < tag.size() && isBlank(tag[index]))
        ++index;
    bool opens = true;
    bool closes = false;
    if (at(tag, index) == '/') {
        ++index;
        opens = false;
        closes = true;
    }
    if (index >= tag.size() || tag[index] == '?' || tag[index] == '!') return SvgNumberVerdict::InRange;
    const std::size_t nameStart = index;
    while (index < tag.size() && !isBlank(tag[index]))
        ++index;
    const std::string_view element = tag.substr(nameStart, index - nameStart);
    if (index < tag.size()) ++index;

    const bool reads = opens && readsAttributes(element, inDefs);
    const bool isPath = element == "path";
    const bool isPolygon = element == "polyline" || element == "polygon";
    // nsvg__parsePoly: one point list over all "points" attributes.
    PointList polygon;
    ElementValues values;
    bool hasPathData = false;
    std::string_view pathData;
    std::size_t count = 0;
    while (!closes && index < tag.size() && count < kMaxAttributes) {
        while (index < tag.size() && isBlank(tag[index]))
            ++index;
        if (index >= tag.size()) break;
        if (tag[index] == '/') {
            closes = true;
            break;
        }
        const std::size_t nameAt = index;
        while (index < tag.size() && !isBlank(tag[index]) && tag[index] != '=')
            ++index;
        const std::string_view name = tag.substr(nameAt, index - nameAt);
        if (index < tag.size()) ++index;
        while (index < tag.size() && tag[index] != '"' && tag[index] != '\'')
            ++index;
        if (index >= tag.size()) break;
        const char quote = tag[index++];
        const std::size_t valueAt = index;
        while (index < tag.size() && tag[index] != quote)
            ++index;
        const std::string_view value = tag.substr(valueAt, index - valueAt);
        if (index < tag.size()) ++index;
        ++count;

        if (!reads) continue;
        if (name == "r") values.r = value;
        if (name == "rx") values.rx = value;
        if (name == "ry") values.ry = value;
        if (name == "width") values.width = value;
        if (name == "height") values.height = value;
        if (name == "id") values.id = value;
        if (name == "xlink:href") values.reference = value;
        if (name == "viewBox" && element == "svg") readViewBox(value, tally);
        if (isPath && name == "d") {
            hasPathData = true;
            pathData = value;
            continue;
        }
        if (isPolygon && name == "points") {
            addPolygonPoints(value, polygon);
            continue;
        }
        const SvgNumberVerdict verdict = checkAttribute(name, value, tally);
        if (verdict != SvgNumberVerdict::InRange) return verdict;
    }
    if (hasPathData) {
        const SvgNumberVerdict verdict = checkPathData(pathData, tally);
        if (verdict != SvgNumberVerdict::InRange) return verdict;
    }
    if (reads) addElementShape(element, polygon, values, tally);

    if (opens && element == "defs") inDefs = true;
    if (closes && element == "defs") inDefs = false;
    return SvgNumberVerdict::InRange;
}

} // namespace

// nsvg__parseXML: text outside tags is skipped (nanosvg has no use for it: no CSS, no CDATA); a tag
// runs from "<" to the first ">", quoted or not; a tag the text ends inside is never parsed.
SvgTextSurvey surveySvgText(std::string_view text, uint64_t vertexBudget)
{
    text = text.substr(0, text.find('\0'));
    SvgTextSurvey survey;
    ParseTally tally;
    bool inDefs = false;
    std::size_t open = text.find('<');
    while (open != std::string_view::npos && survey.verdict == SvgNumberVerdict::InRange &&
           tally.fewestVertices <= vertexBudget) {
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) break;
        survey.verdict = checkElement(text.substr(open + 1, close - open - 1), inDefs, tally);
        open = text.find('<', close + 1);
    }
    survey.weight = SvgParseWeight{tally.fewestVertices, tally.parseBytes(), tally.gradientSteps()};
    return survey;
}

uint64_t svgParseByteBudget(uint64_t vertexBudget, uint64_t loadBudget, uint64_t textBytes)
{
    // A path of one arc: a move and the arc's most points; its fewest vertices are two.
    const uint64_t arcPathBytes =
        heapBytes(sizeof(NSVGshape)) + heapBytes(sizeof(NSVGpath)) + heapBytes((1 + kMostArcPoints) * kPointBytes);
    constexpr uint64_t kArcPathFewestVertices = 2;
    const uint64_t drawingBytes = 2 * vertexBudget * arcPathBytes / kArcPathFewestVertices;
    const uint64_t besideText = loadBudget > textBytes ? loadBudget - textBytes : 0;
    return std::min(drawingBytes, besideText);
}

std::string_view svgNumberRefusal(SvgNumberVerdict verdict)
{
    switch (verdict) {
    case SvgNumberVerdict::InRange: return {};
    case SvgNumberVerdict::PathNumberOutOfRange: return kPathNumberRefusal;
    case SvgNumberVerdict::ColorOutOfRange: return kColorRefusal;
    case SvgNumberVerdict::OpacityOutOfRange: return kOpacityRefusal;
    case SvgNumberVerdict::ArcOutOfRange: return kArcRefusal;
    }
    return {};
}

} // namespace kavro_engine
