// The pass before nanosvg parses: it must read exactly the values nanosvg reads, in the spellings its
// tokenizer, style splitter and path reader accept, and no others. Every case is also loaded as a file:
// a refused drawing names its reason, and one the check lets through is parsed by nanosvg under the
// sanitizers, which stop at a value converted out of range. The same pass weighs the parse: every
// drawing it lets through is parsed by nanosvg again, and what nanosvg made and held must stay within
// the weight.

#include "assets/svg_number_guard.hpp"

#include "assets/preview_mesh_loaders.hpp"
#include "assets/svg_flattening.hpp"
#include "mesh/mesh_constants.hpp"
#include "support/heap_peak.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nanosvg.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

constexpr SvgNumberVerdict kIn = SvgNumberVerdict::InRange;
// The mesh vertex budget.
constexpr uint64_t kBudget = 2'000'000;
constexpr SvgNumberVerdict kPath = SvgNumberVerdict::PathNumberOutOfRange;
constexpr SvgNumberVerdict kColor = SvgNumberVerdict::ColorOutOfRange;
constexpr SvgNumberVerdict kOpacity = SvgNumberVerdict::OpacityOutOfRange;
constexpr SvgNumberVerdict kArc = SvgNumberVerdict::ArcOutOfRange;

// What the loader says of a refused drawing, before its path.
std::string svgRefusalText(SvgNumberVerdict verdict)
{
    switch (verdict) {
    case SvgNumberVerdict::InRange: break;
    case SvgNumberVerdict::PathNumberOutOfRange: return "SVG load failed: path data holds a number beyond 1e7: ";
    case SvgNumberVerdict::ColorOutOfRange: return "SVG load failed: a colour holds a number beyond 1e7: ";
    case SvgNumberVerdict::OpacityOutOfRange: return "SVG load failed: an opacity holds a number beyond 1e7: ";
    case SvgNumberVerdict::ArcOutOfRange:
        return "SVG load failed: path data holds an arc beyond the range of a float: ";
    }
    return "";
}

constexpr int kAnyOutcome = -1;
constexpr int kNoPaths = 0;

struct SvgGuardCase {
    std::string text;
    SvgNumberVerdict verdict;
    // For a drawing the check lets through: the vertices it loads with (its segments all straight),
    // kNoPaths when nanosvg finds no path in it, kAnyOutcome when only its passing counts.
    int vertices = kAnyOutcome;
};

// What nanosvg made of a drawing.
struct NanosvgParse {
    // Every kept path as one vertex and one for each of its cubic segments.
    uint64_t segmentVertices = 0;
    // The vertices the loader flattens the paths to.
    uint64_t flattenedVertices = 0;
    // The most heap the parse held (not known in a build without sanitizers).
    std::optional<uint64_t> peakBytes;
};

NanosvgParse parseWithNanosvg(std::string text)
{
    NanosvgParse parse;
    NSVGimage* image = nullptr;
    parse.peakBytes = test::heapPeakBytesDuring([&] { image = nsvgParse(text.data(), "px", 96.0f); });
    for (const NSVGshape* shape = image ? image->shapes : nullptr; shape; shape = shape->next) {
        for (const NSVGpath* path = shape->paths; path; path = path->next) {
            parse.segmentVertices += 1 + static_cast<uint64_t>(path->npts - 1) / 3;
            parse.flattenedVertices += flattenedSvgPathVertexCount(path->pts, path->npts, 0.25f, 64);
        }
    }
    nsvgDelete(image);
    return parse;
}

// The weight of a drawing the pass lets through bounds what nanosvg makes: no more than the vertices
// the flattening makes, no less than the heap the parse holds. `exact`: the drawing has no arc,
// rectangle, circle or ellipse, so its fewest vertices are exactly one per segment and path.
void expectWeightBoundsTheParse(const std::string& text, bool exact = false)
{
    const SvgParseWeight weight = surveySvgText(text, kBudget).weight;
    const NanosvgParse parse = parseWithNanosvg(text);
    EXPECT_LE(weight.fewestVertices, parse.segmentVertices) << text;
    EXPECT_LE(parse.segmentVertices, parse.flattenedVertices) << text;
    if (exact) {
        EXPECT_EQ(weight.fewestVertices, parse.segmentVertices) << text;
    }
    if (parse.peakBytes) {
        // nanosvg's parser alone takes some 40 KB: a parse seen holding less was not seen at all.
        EXPECT_GT(*parse.peakBytes, 40'000u) << text;
        EXPECT_GE(weight.mostParseBytes, *parse.peakBytes) << text;
    }
}

void expectSvgVerdicts(const std::vector<SvgGuardCase>& cases)
{
    test::TempDir dir;
    const std::filesystem::path path = dir / "drawing.svg";
    for (const SvgGuardCase& c : cases) {
        EXPECT_EQ(surveySvgText(c.text, kBudget).verdict, c.verdict) << c.text;
        if (c.verdict == kIn) expectWeightBoundsTheParse(c.text);
        test::writeFileText(path, c.text);
        const PreviewMesh mesh = loadSvgPreview(path);
        if (c.verdict != kIn) {
            EXPECT_EQ(mesh.statusText, svgRefusalText(c.verdict) + path.string()) << c.text;
        } else if (c.vertices == kNoPaths) {
            EXPECT_EQ(mesh.statusText, "SVG contains no drawable paths") << c.text;
        } else if (c.vertices > 0) {
            EXPECT_EQ(mesh.statusText, "") << c.text;
            EXPECT_EQ(mesh.vertices.size(), static_cast<std::size_t>(c.vertices)) << c.text;
        } else {
            EXPECT_FALSE(mesh.statusText.starts_with("SVG load failed: ")) << c.text << ": " << mesh.statusText;
        }
    }
}

TEST(SvgNumberGuard, ReadsTagsAndAttributesAsNanosvgsTokenizer)
{
    std::string manyAttributes = "<path";
    for (int i = 0; i < 126; ++i)
        manyAttributes += " x='1'";
    const std::string bad = R"~( d="M0 0 L1e30 0"/>)~";
    std::string withText = "<svg><path d=\"M0 0 L1 1\"/>";
    withText += '\0';
    withText += "<path d=\"M0 0 L1e30 0\"/></svg>";
    expectSvgVerdicts({
        {R"~(<path d='M0 0 L1e30 0'/>)~", kPath},
        {R"~(<  path d="M0 0 L1e30 0">)~", kPath},
        {"<path\nd\n=\n'M0 0 L1e30 0'>", kPath},
        {R"~(<svg><path fill="none"d="M0 0 A1e30 1 0 0 1 5 5"/></svg>)~", kPath},
        // A name without "=" takes the next quoted value, whatever lies before it.
        {R"~(<path id d="M0 0 L1e30 0"/>)~", kIn},
        {R"~(<path d x="M0 0 L1e30 0"/>)~", kPath},
        {R"~(<svg><path d=x"M0 0 A1e30 1 0 0 1 5 5"/></svg>)~", kPath},
        {R"~(<svg><g fill="red"/><path d="M0 0 L1e30 0")~", kIn, kNoPaths}, // the tag never ends: never parsed
        {R"~(<path d="M0 0 L1e30 0>)~", kPath},
        // The first ">" ends a tag, quoted or not; "<!" and "<?" tags are skipped up to it.
        {R"~(<path fill="a>b" d="M0 0 L1e30 0"/>)~", kIn},
        {R"~(<!-- <path d="M0 0 L1e30 0"/> -->)~", kIn},
        {R"~(<!-- a > <path d="M0 0 L1e30 0"/> -->)~", kPath},
        {R"~(<![CDATA[ a > <path d="M0 0 L1e30 0"/> ]]>)~", kPath},
        {R"~(<?xml d="M0 0 L1e30 0"?>)~", kIn},
        // Attributes of end tags are not read; "/" in place of a name ends the element.
        {R"~(</path d="M0 0 L1e30 0">)~", kIn},
        {R"~(<path / d="M0 0 L1e30 0">)~", kIn},
        // Only the last "d" of a path counts, and only on a path.
        {R"~(<path d="M0 0 L1 1" d="M0 0 L1e30 0"/>)~", kPath},
        {R"~(<path d="M0 0 L1e30 0" d="M0 0 L1 1"/>)~", kIn, 2},
        {R"~(<path/ d="M0 0 L1e30 0"/><polygon d="M0 0 L1e30 0"/>)~", kIn},
        {R"~(<svg><rect d="M0 0 L1e30 0" width="4" height="4"/></svg>)~", kIn, 5},
        // nanosvg keeps 127 attributes of an element.
        {manyAttributes + bad, kPath},
        {manyAttributes + " x='1'" + bad, kIn},
        // It reads up to the first zero byte.
        {withText, kIn, 2},
    });
}

TEST(SvgNumberGuard, ReadsTheAttributesOfTheElementsNanosvgReads)
{
    const std::string fill = R"~( fill="rgb(5000000000%,0%,0%)")~";
    expectSvgVerdicts({
        {"<g" + fill + ">", kColor},
        {"<svg" + fill + ">", kColor},
        {"<stop" + fill + "/>", kColor},
        {"<ellipse" + fill + "/>", kColor},
        {"<text" + fill + ">", kIn},
        {"<use" + fill + "/>", kIn},
        // Inside <defs> only gradients and their stops are read.
        {"<defs><g" + fill + "></g></defs>", kIn},
        {"<defs><linearGradient" + fill + "/></defs>", kColor},
        {"<defs></defs><g" + fill + ">", kColor},
        {"<defs /><g" + fill + ">", kColor},
        {"<defs/><g" + fill + ">", kColor}, // "defs/" is no <defs>
        {"<defs><defs></defs><g" + fill + ">", kColor},
        {R"~(<svg><path d="L1e30 0 M0 0 L1 1 Z"/><defs><path d="M0 0 A0e999 1 0 0 1 5 5"/></defs></svg>)~", kIn, 3},
    });
}

TEST(SvgNumberGuard, ReadsColoursAndOpacitiesAsNanosvg)
{
    const std::string spaces(520, ' ');
    expectSvgVerdicts({
        {R"~(<g fill="rgb(255, 0, 0)" stroke="rgb(100%,100%,100%)" stop-color="rgb(9999999,0,0)">)~", kIn},
        {R"~(<svg><path fill="rgb(100%,50%,0%)" fill-opacity="0.5" style="stroke:rgb(0,0,255)"
              d="M10 10 L90 10 L90 90"/></svg>)~",
         kIn, 3},
        {R"~(<g fill="rgb(10000001,0,0)">)~", kColor},
        {R"~(<g fill="rgb(0, 0,99999999999999999999)">)~", kColor},
        {R"~(<g fill="rgb(1 ,99999999999,0)">)~", kIn}, // sscanf stops at the blank before ","
        {R"~(<g fill="rgb(0%, 0% ,10000001%)">)~", kColor},
        {R"~(<g fill="rgb(0%,0%,10000001% )">)~", kColor},
        {R"~(<g fill="rgb(.5%,+0%,10000001.5%)">)~", kColor},
        // Percentages spelled otherwise make the colour grey: no channel is converted.
        {R"~(<g fill="rgb(0%,0%,10000001.%)">)~", kIn},
        {R"~(<g fill="rgb(0%,0%,1e30%)">)~", kIn},
        {R"~(<g fill="rgb(0%,0%,10000001%">)~", kIn},
        {R"~(<g fill="rgb(0%,0%,10000001)">)~", kIn},
        {R"~(<g fill="  rgb(0%,0%,10000001%)">)~", kColor},
        {"<g fill=\"\trgb(0%,0%,10000001%)\">", kIn},
        {R"~(<g fill="url(#a) rgb(0%,0%,10000001%)" stroke="none">)~", kIn},
        {R"~(<g stroke="RGB(0%,0%,10000001%)">)~", kIn},
        {R"~(<g fill-opacity="1e7" stroke-opacity="-0.5" stop-opacity="2">)~", kIn},
        {R"~(<g fill-opacity="1e8">)~", kOpacity},
        {R"~(<g stroke-opacity=".0e400">)~", kOpacity},
        {R"~(<g stop-opacity="0e 999">)~", kOpacity}, // the exponent is read by strtol, blanks first
        // "opacity" and the other values stay floats.
        {R"~(<svg><g opacity="0e999" stroke-width="1e40" transform="scale(1e40)"><path d="M0 0 L1 1"/></g></svg>)~",
         kIn},
        // Style properties: split at ";", trimmed around the first colon, values cut at 511 characters.
        {R"~(<g style="stroke:none;fill::: rgb(0%,0%,10000001%) ;">)~", kColor},
        {R"~(<g style="fill rgb(0%,0%,10000001%)">)~", kIn},
        {R"~(<g style="style: style : fill-opacity:0e999">)~", kOpacity},
        {R"~(<svg><path style="fill:rgb(1%,1%,)~" + spaces + R"~(5000000000%)" d="M0 0 L1 1"/></svg>)~", kIn, 2},
        {R"~(<g fill="rgb(0%,0%,)~" + spaces + R"~(10000001%)">)~", kColor},
    });
}

TEST(SvgNumberGuard, ReadsPathDataAsNanosvgsPathReader)
{
    const std::string zeros(70, '0');
    std::string drift = "<path d='M0 0";
    for (int i = 0; i < 1000; ++i)
        drift += " h1e7";
    expectSvgVerdicts({
        {R"~(<path d="M-1e7-1e7L1e7,1e7 .5.5 1e-30 0"/>)~", kIn},
        {R"~(<path d="M0 0 L0 10000001"/>)~", kPath},
        {R"~(<path d="M0 0 L0 -1e+8"/>)~", kPath},
        {R"~(<path d="M0 0 L0 0e999"/>)~", kPath},
        // Letters and numbers outside path data pass.
        {R"~(<svg><path fill="#1e9999" id="d1e99" d="M0 0 L 9999999 0 A 5 5 0 0 1 10 10"/></svg>)~", kIn},
        // nanosvg converts the first 63 characters of a number.
        {"<path d='M0 0 L0." + zeros + "1e999 0'/>", kIn},
        {"<path d='M0 0 L1" + zeros + " 0'/>", kPath},
        // "em" and "ex" end a number; "e" with another letter is an exponent without digits.
        {R"~(<path d="M0 0 L1em 1ex 1eq 0"/>)~", kIn},
        // Numbers before the first move, or after a letter that is no command, are skipped.
        {R"~(<path d="L1e30 1e30 M0 0 X1e30 L1 1"/>)~", kIn, 2},
        // Arc flags may be single digits run together; what follows them is a new item.
        {R"~(<path d="M0 0 A1 1 0 10e999 0"/>)~", kIn},
        {R"~(<path d="M0 0 A1 1 0 1 1 0e999 0"/>)~", kPath},
        // Arguments carry over to the next command when one breaks in: this arc's radii are 1e7, 1e-6.
        {R"~(<path d="M0 -1e7 L1e7 A1e-6 0 0 1 0 1e7"/>)~", kArc},
        {R"~(<path d="M0 -1e7 A1e7 1e-6 0 0 1 0 1e7"/>)~", kArc},
        {R"~(<path d="M0 -1e7 A1e7 1e7 0 0 1 0 1e7 A1e-6 1e-6 0 0 1 1e7 -1e7"/>)~", kIn},
        {R"~(<path d="M0 0 A1e-7 1e7 0 0 1 0 1e7 A1e7 1e7 1e7 1 0 1e7 1e7 Z"/>)~", kIn},
        // The current point that relative commands carry far away, and "z" brings back.
        {drift + " A1 1 0 0 1 0 0'/>", kArc},
        {drift + " z A1 1 0 0 1 1e7 0'/>", kIn},
        {drift + " a1 1 0 0 1 -1e7 0'/>", kIn},
    });
}

// Point lists end, are dropped and are closed where nanosvg's do: each drawing's fewest vertices are
// the ones nanosvg's paths have, one a segment and one a path.
TEST(SvgNumberGuard, CountsThePathsNanosvgKeeps)
{
    const char* const drawings[] = {
        R"(<line x2="1"/><line x1="1" y1="1"/><line/><line  />)", // "line/" is no line
        R"(<path d="M0 0 L1 1 z M2 2 L3 3"/><path d="M0 0 z"/><path d="M0 0 M1 1 L2 2"/>)",
        R"(<path d="m1 1 2 2 3 3 z l4 4"/><path d="L1 1 M0 0 L 2 2"/><path d="M0 0 L1 z"/>)",
        R"(<path d="M0 0 H5 V5 h-1 v-1 C1 1 2 2 3 3 S4 4 5 5 Q6 6 7 7 T8 8 z Z z"/>)",
        R"(<path d="M0 0 x 1 2 L1 1 M5"/><path d="M0 0 L1 1" d="M0 0 L1 1 2 2 3 3"/><path/>)",
        R"(<polyline points="0 0 1 1 2 2 3"/><polygon points="0,0 1,1 2,2,"/><polygon points="1 1"/>)",
        R"(<polyline points="0 0" points="1 1"/><polygon points="0 0 1 x 2 2"/><polyline points=""/>)",
        R"(<defs><path d="M0 0 L1 1"/><line x2="1"/></defs><line x2="2"/><defs/><line x2="3"/>)",
        R"(<g><g fill="red"><path d="M0 0 L1 1"/></g></g><path d="M0 0 L1 1"></path></path>)",
    };
    for (const char* drawing : drawings)
        expectWeightBoundsTheParse(drawing, true);

    // Arcs, rectangles, circles and ellipses make at least what the count says, and no more heap.
    const char* const curved[] = {
        R"(<path d="M0 0 A5 5 0 1 1 10 0 a1 2 30 0 0 3 3 A0 0 0 0 0 1 1 A1 1 0 0 0 10 0 z"/>)",
        R"(<path d="M0 0 a 1 1 0 1 1 0 0 A1 1 0 1150 50"/><rect width="4" height="4" rx="1"/>)",
        R"(<rect/><rect width="2" height="0"/><circle r="2"/><circle/><ellipse rx="1" ry="3"/>)",
    };
    for (const char* drawing : curved)
        expectWeightBoundsTheParse(drawing);

    // Gradients: their stops, and the copies each painted shape takes of its fill's and stroke's.
    std::string gradients = "<defs><linearGradient id='a'>";
    for (int i = 0; i < 50; ++i)
        gradients += "<stop offset='" + std::to_string(50 - i) + "%'/>";
    gradients += "</linearGradient><radialGradient id='b' xlink:href='#a'/></defs>";
    for (int i = 0; i < 20; ++i)
        gradients += "<line x2='1' fill='url(#a)' style='stroke:url(#b)'/>";
    expectWeightBoundsTheParse(gradients, true);
}

// A drawing of tiny lines weighs two vertices a line before nanosvg makes any, so the budget is found
// from the text: a million lines reach it, and are within the parse budget. One more passes it, and the
// loader refuses the drawing holding no more heap than the file's own bytes, not the some 30 bytes a
// byte that nanosvg's parse would have taken.
TEST(SvgNumberGuard, TinyLinesPastTheBudgetAreRefusedBeforeParsing)
{
    const std::string line = R"(<line x2="1"/>)";
    std::string drawing = "<svg>";
    drawing.reserve(line.size() * 1'000'001 + 16);
    for (int i = 0; i < 1'000'000; ++i)
        drawing += line;
    const SvgParseWeight atBudget = surveySvgText(drawing, kBudget).weight;
    EXPECT_EQ(atBudget.fewestVertices, 2'000'000u);
    EXPECT_LT(atBudget.mostParseBytes, svgParseByteBudget(kBudget, kLoadMemoryBudget, drawing.size()));

    test::TempDir dir;
    test::writeFileText(dir / "lines.svg", drawing + line + "</svg>");
    const uint64_t fileBytes = drawing.size() + line.size() + 6;
    drawing = std::string();
    PreviewMesh mesh;
    const std::optional<uint64_t> peak = test::heapPeakBytesDuring([&] { mesh = loadSvgPreview(dir / "lines.svg"); });
    EXPECT_EQ(mesh.statusText,
              "SVG load failed: vertices exceed the budget of 2000000: " + (dir / "lines.svg").string());
    EXPECT_TRUE(mesh.vertices.empty());
    if (peak) {
        EXPECT_LT(*peak, 2 * fileBytes);
    }
}

// What nanosvg keeps beside paths is weighed too: a gradient of many stops that many shapes paint
// with takes a copy of its stops for each shape's fill and stroke, gigabytes from a small file. Such a
// drawing is refused by the parse budget.
TEST(SvgNumberGuard, LoaderRefusesAParsePastItsBudget)
{
    std::string drawing = "<svg><defs><linearGradient id='a'>";
    for (int i = 0; i < 10'000; ++i)
        drawing += "<stop />";
    drawing += "</linearGradient></defs>";
    // Some 80 KB of stops for each of 14000 shapes' fill and stroke: 2.2 GB of copies from 650 KB.
    for (int i = 0; i < 14'000; ++i)
        drawing += "<line x2='1' fill='url(#a)' stroke='url(#a)'/>";
    drawing += "</svg>";
    const uint64_t budget = svgParseByteBudget(kBudget, kLoadMemoryBudget, drawing.size());
    EXPECT_GT(surveySvgText(drawing, kBudget).weight.mostParseBytes, budget);

    test::TempDir dir;
    test::writeFileText(dir / "painted.svg", drawing);
    EXPECT_EQ(loadSvgPreview(dir / "painted.svg").statusText, "SVG load failed: parsing exceeds the budget of " +
                                                                  std::to_string(budget) +
                                                                  " bytes: " + (dir / "painted.svg").string());
}

// nanosvg's allocations cannot be refused, so what the weighing admits is what the parse may hold: with
// the text it parses, never more than the load budget.
TEST(SvgNumberGuard, TheParseBudgetLeavesTheTextWithinTheLoadBudget)
{
    for (const uint64_t textBytes : {uint64_t{0}, uint64_t{1'000'000}, uint64_t{512} << 20, kLoadMemoryBudget + 1}) {
        const uint64_t parseBytes = svgParseByteBudget(kMeshVertexBudget, kLoadMemoryBudget, textBytes);
        EXPECT_LE(parseBytes + std::min(textBytes, kLoadMemoryBudget), kLoadMemoryBudget) << textBytes;
    }
    EXPECT_GT(svgParseByteBudget(kMeshVertexBudget, kLoadMemoryBudget, 1'000'000), 900'000'000u);
    // A small vertex budget binds before the load budget does.
    EXPECT_LT(svgParseByteBudget(10, kLoadMemoryBudget, 0), 1'000'000u);
}

} // namespace
} // namespace kavro_engine
