// Raster tracing: grid size, ink threshold, marching squares with separated saddles, joining,
// simplification, filter, caps and errors.

#include "assets/raster_trace.hpp"

#include "assets/assets_constants.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

using test::kBlack;
using test::kWhite;
using test::Rgba;
using test::RgbaPicture;

// Takes each picture through a real PNG file, so the tests built on this cover decoding and
// sampling as well as tracing. The temporary folder has to outlive the call, and the paths come
// back by value.
std::vector<Polyline> traceFixture(const RgbaPicture& picture)
{
    test::TempDir dir;
    const std::filesystem::path path = dir / "picture.png";
    test::writePngFixture(path, picture);
    return traceRasterPaths(path, ProjectFolder(path.parent_path()));
}

// Gives the message of the runtime_error the tracer throws, or "no error" if it returns, so a test
// compares one string for both outcomes. Another exception type is not caught and fails the
// calling test.
std::string traceError(const std::filesystem::path& path)
{
    try {
        traceRasterPaths(path, ProjectFolder(path.parent_path()));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

void expectPoints(const Polyline& actual, const Polyline& expected)
{
    // A fatal check inside a helper leaves only the helper, not the test that called it, but it
    // keeps the loop below from indexing past the shorter list. Points are compared by index, so
    // the starting point and the direction of a path count too.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6f) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6f) << "point " << i;
    }
}

// On this 3 x 3 picture column c lies at x = 2c/2 - 1 and row r at y = 1 - 2r/2, so the centre
// pixel is the origin. The outline crosses halfway to each white neighbour, 0.5 away, and a closed
// path repeats its first point at the end: four corners, five points.
TEST(RasterTrace, BlackCentrePixelTracesToOneClosedDiamond)
{
    RgbaPicture picture(3, 3, kWhite);
    picture.set(1, 1, kBlack);
    const std::vector<Polyline> paths = traceFixture(picture);
    ASSERT_EQ(paths.size(), 1u);
    expectPoints(paths[0], {{0.0f, 0.5f}, {-0.5f, 0.0f}, {0.0f, -0.5f}, {0.5f, 0.0f}, {0.0f, 0.5f}});
}

TEST(RasterTrace, SquareTracesToOctagonWithStraightSidesSimplified)
{
    RgbaPicture picture(8, 8, kWhite);
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x)
            picture.set(x, y, kBlack);
    }
    const std::vector<Polyline> paths = traceFixture(picture);
    ASSERT_EQ(paths.size(), 1u);
    // Ink covers columns 2 to 5 of 0 to 7. The last inked column, 5, lies at 2 * 5/7 - 1 = 3/7,
    // and the crossing half a pixel further out at 2 * 5.5/7 - 1 = 4/7. Each corner cell cuts
    // diagonally between the two values, which gives the eight corners.
    const float a = 3.0f / 7.0f;
    const float b = 4.0f / 7.0f;
    expectPoints(paths[0], {{-a, b}, {-b, a}, {-b, -a}, {-a, -b}, {a, -b}, {b, -a}, {b, a}, {a, b}, {-a, b}});
}

// A logo that runs into the picture's edges (a filled diamond touching all four sides, a disc cut
// by the right side, transparent corners): its outlines stop at the edges; no stroke runs along one.
TEST(RasterTrace, OutlinesTouchingThePictureBorderStayOpenWithoutABorderStroke)
{
    const int size = 64;
    RgbaPicture picture(size, size, Rgba{0, 0, 0, 0});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = std::abs(x - 31.5f), dy = std::abs(y - 31.5f);
            if (dx + dy <= 32.0f) picture.set(x, y, Rgba{240, 80, 50, 255});
            if (std::hypot(x - 60.0f, y - 12.0f) < 9.0f) picture.set(x, y, Rgba{30, 30, 30, 255});
            if (std::abs(x - 26) < 2 && y > 16 && y < 48) picture.set(x, y, kWhite);
        }
    }
    const std::vector<Polyline> paths = traceFixture(picture);
    // Without this check a trace that found nothing would pass, since the loops below would have
    // no segment to test.
    ASSERT_FALSE(paths.empty());
    // Samples are 2/63 apart here, so the band reaches a quarter of a step in from the border.
    const float edge = 1.0f - 0.5f / static_cast<float>(size - 1); // nearer the border than any inner point
    const auto onBorder = [&](float v) { return std::abs(v) >= edge; };
    for (const Polyline& path : paths) {
        for (std::size_t i = 1; i < path.size(); ++i) {
            const Vec2 a = path[i - 1], b = path[i];
            // The positive product demands that both ends lie on the same side. A stroke crossing
            // from the left edge to the right one has both ends on the border as well, but a
            // negative product, and is allowed.
            const bool alongX = onBorder(a.x) && onBorder(b.x) && a.x * b.x > 0.0f;
            const bool alongY = onBorder(a.y) && onBorder(b.y) && a.y * b.y > 0.0f;
            EXPECT_FALSE(alongX || alongY) << "segment (" << a.x << ", " << a.y << ") - (" << b.x << ", " << b.y << ")";
        }
    }
}

// The one-pixel diamond appears or vanishes with the centre's ink. Grey 122 gives 1 - 122/255 =
// 0.5216 and black at alpha 133 gives 133/255, the same value; one step lighter or more
// transparent gives 0.5176 and no path. The threshold is thus pinned between the two for both
// channels.
TEST(RasterTrace, InkThresholdSitsBetweenNeighbouringGreysAndAlphas)
{
    struct Case {
        Rgba centre;
        std::size_t paths;
    };
    const Case cases[] = {
        {{122, 122, 122, 255}, 1}, // ink 0.5216
        {{123, 123, 123, 255}, 0}, // ink 0.5176
        {{0, 0, 0, 133}, 1},
        {{0, 0, 0, 132}, 0},
    };
    for (const Case& c : cases) {
        RgbaPicture picture(3, 3, kWhite);
        picture.set(1, 1, c.centre);
        EXPECT_EQ(traceFixture(picture).size(), c.paths) << int(c.centre.r) << " alpha " << int(c.centre.a);
    }
}

TEST(RasterTrace, GridKeepsTheLongSideAtMost96AndEachSideAtLeast2)
{
    struct Case {
        int width, height, gridWidth, gridHeight;
    };
    // 200 x 50 shrinks by 96/200 = 0.48 to 96 x 24, while 40 x 30 is already small enough and is
    // not enlarged. 1000 x 10 would come to 0.96 rows and is raised to 2, the least that forms a
    // cell. 96 x 97 is scaled by its height, and its width of 95.01 becomes 95.
    const Case cases[] = {{200, 50, 96, 24}, {40, 30, 40, 30}, {1000, 10, 96, 2}, {2, 2, 2, 2}, {96, 97, 95, 96}};
    for (const Case& c : cases) {
        const RasterGridSize size = rasterTraceGridSize(c.width, c.height);
        EXPECT_EQ(size.width, c.gridWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.gridHeight) << c.width << "x" << c.height;
        const RgbaPicture picture(c.width, c.height, kWhite);
        const RasterInkGrid grid = sampleRasterInk(picture.pixels.data(), c.width, c.height);
        EXPECT_EQ(grid.width, c.gridWidth);
        EXPECT_EQ(grid.height, c.gridHeight);
        EXPECT_EQ(grid.ink.size(), static_cast<std::size_t>(c.gridWidth * c.gridHeight));
    }
}

TEST(RasterTrace, SamplingPicksTheNearestSourcePixel)
{
    // 200 x 50 on a 96 x 24 grid: column 1 samples source column lroundf(1 / 0.48) = 2.
    RgbaPicture picture(200, 50, kWhite);
    // Grid columns 0 and 2 sample source columns 0 and 4, so this pixel shows in column 1 alone.
    // Its ink must be exactly 1: averaging neighbours would give a fraction.
    picture.set(2, 0, kBlack);
    const RasterInkGrid grid = sampleRasterInk(picture.pixels.data(), 200, 50);
    EXPECT_FLOAT_EQ(grid.ink[1], 1.0f);
    EXPECT_FLOAT_EQ(grid.ink[0], 0.0f);
    EXPECT_FLOAT_EQ(grid.ink[2], 0.0f);
}

// The single cell has ink at its top left and bottom right corners. Each gets its own diagonal,
// left to top and right to bottom; pairing the crossings the other way would join the two inks
// into one band.
TEST(RasterTrace, SaddleCellKeepsTheTwoInsideCornersApart)
{
    RgbaPicture picture(2, 2, kWhite);
    picture.set(0, 0, kBlack);
    picture.set(1, 1, kBlack);
    std::vector<Polyline> paths = traceFixture(picture);
    ASSERT_EQ(paths.size(), 2u);
    // Equal lengths: the order is not defined.
    std::sort(paths.begin(), paths.end(), [](const Polyline& a, const Polyline& b) { return a[0].x < b[0].x; });
    expectPoints(paths[0], {{-1.0f, 0.0f}, {0.0f, 1.0f}});
    expectPoints(paths[1], {{1.0f, 0.0f}, {0.0f, -1.0f}});
}

// With all samples on one side of the threshold no cell has a crossing. The solid black picture
// also shows that ink reaching the border is not outlined there.
TEST(RasterTrace, PlainPicturesGiveNoPaths)
{
    for (const Rgba fill : {kWhite, kBlack, Rgba{0, 0, 0, 0}}) {
        EXPECT_TRUE(traceFixture(RgbaPicture(20, 10, fill)).empty()) << int(fill.r) << " alpha " << int(fill.a);
    }
}

// Samples are 2/95 apart, so the cut around a single corner pixel is 1.414 * 1/95 = 0.0149 long
// and is dropped. The second pixel adds a straight step of 0.0211, about 0.036 together before
// simplification, which is enough to stay.
TEST(RasterTrace, LoneCornerDiagonalIsShorterThanTheFilter)
{
    RgbaPicture corner(96, 96, kWhite);
    corner.set(0, 0, kBlack);
    EXPECT_TRUE(traceFixture(corner).empty());

    RgbaPicture pair(96, 96, kWhite);
    pair.set(0, 0, kBlack);
    pair.set(1, 0, kBlack);
    const std::vector<Polyline> paths = traceFixture(pair);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_GE(polylineLength(paths[0]), kRasterTraceShortestPolyline);
}

TEST(RasterTrace, PathCapKeepsTheFirstPathsInScanOrderSortedLongestFirst)
{
    // A dot every second pixel: 48 x 48 separate diamonds, far more than the cap.
    RgbaPicture picture(96, 96, kWhite);
    // Every one of the 95 x 95 cells has exactly one inked corner, hence one segment. These 9025
    // segments stay below the 12000 at which the scan stops in the segment cap test, so it is the
    // path cap that takes effect here.
    for (int y = 0; y < 96; y += 2) {
        for (int x = 0; x < 96; x += 2)
            picture.set(x, y, kBlack);
    }
    const std::vector<Polyline> paths = traceFixture(picture);
    ASSERT_EQ(paths.size(), kRasterTracePathCap);
    // Sorting by length hides the scan order, so the lowest point reached stands in for it. It
    // starts at 1, the top of the picture, and y falls going down.
    float lowest = 1.0f;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(polylineLength(paths[i - 1]), polylineLength(paths[i]));
        }
        for (const Vec2& p : paths[i])
            lowest = std::min(lowest, p.y);
    }
    // 1400 paths at 48 per dot row (one corner dot is too short) end within the first 30 dot rows.
    EXPECT_GT(lowest, 1.0f - 2.0f * 60.5f / 95.0f);
}

TEST(RasterTrace, SegmentCapStopsTheScanInsideARow)
{
    // Horizontal stripes on a 200 x 200 grid: one full-width segment line per cell row.
    RasterInkGrid grid{200, 200, std::vector<float>(200 * 200, 0.0f)};
    for (int r = 0; r < 200; r += 2)
        std::fill_n(grid.ink.begin() + r * 200, 200, 1.0f);
    const std::vector<Polyline> paths = traceInkGrid(grid);
    // 60 full rows of 199 segments, then 60 segments of row 60.
    ASSERT_EQ(paths.size(), 61u);
    // A full line is 2 long and the cut one only 120/199 = 0.60, so sorting longest first puts it
    // at the back.
    const Polyline& partial = paths.back();
    ASSERT_EQ(partial.size(), 2u);
    const float rowY = 1.0f - 2.0f * 60.5f / 199.0f;
    EXPECT_NEAR(partial[0].y, rowY, 1e-6f);
    // The scan ends after 60 cells of this row, at column 60. The larger x is taken so that the
    // direction of the path does not matter.
    EXPECT_NEAR(std::max(partial[0].x, partial[1].x), 2.0f * 60.0f / 199.0f - 1.0f, 1e-6f);
    for (const Polyline& path : paths) {
        for (const Vec2& p : path)
            EXPECT_GE(p.y, rowY - 1e-6f);
    }
}

TEST(RasterTrace, ReportsUndecodableAndTooSmallPictures)
{
    test::TempDir dir;
    const std::filesystem::path missing = dir / "missing.png";
    EXPECT_EQ(traceError(missing), "Raster decode failed: " + missing.string());

    const std::filesystem::path text = dir / "notes.png";
    test::writeFileText(text, "not a picture");
    EXPECT_EQ(traceError(text), "Raster decode failed: " + text.string());

    const std::filesystem::path thin = dir / "thin.png";
    test::writePngFixture(thin, RgbaPicture(1, 40, kBlack));
    EXPECT_EQ(traceError(thin), "Raster is too small: " + thin.string());
}

TEST(RasterTrace, HelpersMeasureAndSimplify)
{
    EXPECT_EQ(polylineLength({}), 0.0f);
    EXPECT_EQ(polylineLength({{1, 1}}), 0.0f);
    EXPECT_FLOAT_EQ(polylineLength({{0, 0}, {3, 4}, {3, 0}}), 9.0f);

    EXPECT_FLOAT_EQ(pointSegmentDistance({0, 1}, {-1, 0}, {1, 0}), 1.0f);
    EXPECT_FLOAT_EQ(pointSegmentDistance({3, 4}, {0, 0}, {0, 0}), 5.0f) << "degenerate segment";
    EXPECT_FLOAT_EQ(pointSegmentDistance({2, 1}, {-1, 0}, {1, 0}), std::sqrt(2.0f)) << "clamped to the end";

    // Keys are coordinates in units of 1e-5, rounded to nearest: 0.6 becomes 1 and -0.6 becomes
    // -1, where truncation would give 0 for both.
    EXPECT_EQ(endpointKey({0.000006f, -0.000006f}), (std::pair<int64_t, int64_t>{1, -1}));
    EXPECT_EQ(endpointKey({0.5f, -1.0f}), (std::pair<int64_t, int64_t>{50000, -100000}));

    // The second point is 0.002 off the line from the first to the third and is dropped. The third
    // is 0.63 off the line between the ends and has to stay.
    const Polyline nearlyStraight{{0, 0}, {1, 0.002f}, {2, 0}, {3, 1}};
    const Polyline simplified = simplifyPolyline(nearlyStraight);
    ASSERT_EQ(simplified.size(), 3u);
    EXPECT_EQ(simplified[1], (Vec2{2, 0}));
    const Polyline two{{0, 0}, {1, 1}};
    EXPECT_EQ(simplifyPolyline(two).size(), 2u);
}

} // namespace
} // namespace kavro_engine
