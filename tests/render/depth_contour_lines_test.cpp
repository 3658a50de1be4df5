// Line geometry of depth-contour layers on synthetic depth frames: determinism, the stored-contour
// passes and their level filters, the warped isolines, the fibres and the vertex cap.

#include "render/depth_contour_lines.hpp"

#include "render/render_constants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kavro_engine {
namespace {

using FrameShape = std::function<float(float u, float v)>;

// A frame whose depth is shape(u, v) and whose stored contours are `ringsPerLevel` chords on circles
// around the centre, one ring per level 0 .. levels - 1.
std::shared_ptr<DepthSequenceFrame> makeFrame(uint32_t width, uint32_t height, const FrameShape& shape,
                                              uint32_t levels = 10, uint32_t ringsPerLevel = 24)
{
    auto frame = std::make_shared<DepthSequenceFrame>();
    frame->width = width;
    frame->height = height;
    frame->bandCount = levels;
    frame->fps = 24.0f;
    frame->depth.resize(static_cast<std::size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const float u = width > 1 ? static_cast<float>(x) / static_cast<float>(width - 1) : 0.0f;
            const float v = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
            const float depth = std::clamp(shape(u, v), 0.0f, 1.0f);
            frame->depth[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint16_t>(std::lround(depth * 65535.0f));
        }
    for (uint32_t level = 0; level < levels; ++level) {
        const float radius = 0.45f * (1.0f - static_cast<float>(level) / static_cast<float>(levels));
        for (uint32_t k = 0; k < ringsPerLevel; ++k) {
            const float a0 = 6.2831853f * static_cast<float>(k) / static_cast<float>(ringsPerLevel);
            const float a1 = 6.2831853f * static_cast<float>(k + 1) / static_cast<float>(ringsPerLevel);
            frame->segments.push_back({0.5f + radius * std::cos(a0), 0.5f + radius * std::sin(a0),
                                       0.5f + radius * std::cos(a1), 0.5f + radius * std::sin(a1),
                                       static_cast<uint8_t>(level)});
        }
    }
    return frame;
}

float radialDepth(float u, float v)
{
    return 1.0f - 1.6f * std::hypot(u - 0.5f, v - 0.5f);
}

DepthContourLayerInput makeInput(std::shared_ptr<const DepthSequenceFrame> frame, float warp, float fibers)
{
    DepthContourLayerInput input;
    input.layerKey = "visual_layer-test";
    input.frame = std::move(frame);
    DepthContourParams& p = input.params;
    p.mediaSeconds = 3.25f;
    p.contourStrength = 1.0f;
    p.contourVariation = 0.35f;
    p.contourBreakup = 0.0f;
    p.contourEchoes = 0.24f;
    p.fieldWarp = warp;
    p.fibers = fibers;
    p.palettePeriod = 11.0f;
    const float a[4] = {0.08f, 0.72f, 1.0f, 1.0f};
    const float b[4] = {1.0f, 0.2f, 0.86f, 1.0f};
    std::copy(a, a + 4, p.fiberColorA);
    std::copy(b, b + 4, p.fiberColorB);
    return input;
}

std::vector<ContourLineVertex> build(const DepthContourLayerInput& input, uint32_t w = 1280, uint32_t h = 720)
{
    std::vector<ContourLineVertex> vertices;
    buildContourLines(input, w, h, vertices);
    return vertices;
}

// Quads of the stored passes without a previous frame and with nothing removed by breakup: passes 2
// and 4 draw every segment, pass 6 the levels from the threshold up, pass 7 the threshold level.
std::size_t storedOnlyVertexCount(const DepthSequenceFrame& frame, uint32_t threshold)
{
    std::size_t top = 0;
    std::size_t atThreshold = 0;
    for (const DepthSequenceSegment& s : frame.segments) {
        if (s.band >= threshold) ++top;
        if (s.band == threshold) ++atThreshold;
    }
    return 6 * (2 * frame.segments.size() + top + atThreshold);
}

TEST(ContourLines, IdenticalInputsGiveIdenticalBytes)
{
    DepthContourLayerInput input = makeInput(makeFrame(64, 48, radialDepth), 0.22f, 0.82f);
    input.previousFrame = makeFrame(64, 48, [](float u, float v) { return radialDepth(u + 0.01f, v); });
    const std::vector<ContourLineVertex> first = build(input);
    const std::vector<ContourLineVertex> second = build(input);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size() % 6, 0u);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(ContourLineVertex)), 0);
}

TEST(ContourLines, AppendsNothingWithoutFrameOrSegments)
{
    auto bare = makeFrame(64, 48, radialDepth);
    bare->segments.clear();
    const DepthContourLayerInput cases[] = {makeInput(nullptr, 1.0f, 1.0f), makeInput(bare, 1.0f, 1.0f)};
    for (const DepthContourLayerInput& input : cases) {
        std::vector<ContourLineVertex> vertices(3);
        buildContourLines(input, 1280, 720, vertices);
        EXPECT_EQ(vertices.size(), 3u);
    }
}

TEST(ContourLines, DrawsOnlyStoredContoursWhenLiveTracingCannotRun)
{
    // Ten levels up to level 9: threshold = min(9 - 1, trunc(0.42 * 10)) = 4.
    auto shortField = makeFrame(64, 48, radialDepth);
    shortField->depth.resize(100);
    auto shallow = makeFrame(64, 48, [](float, float) { return 0.2f; }); // no fibre finds depth
    struct Case {
        const char* name;
        std::shared_ptr<DepthSequenceFrame> frame;
        float warp;
        float fibers;
    };
    const Case cases[] = {
        {"warp and fibres off", makeFrame(64, 48, radialDepth), 0.0f, 0.0f},
        {"field shorter than its header", shortField, 1.0f, 1.0f},
        {"field one sample wide", makeFrame(1, 48, radialDepth), 1.0f, 1.0f},
        {"fibres over a shallow field", shallow, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const std::vector<ContourLineVertex> vertices = build(makeInput(c.frame, c.warp, c.fibers));
        EXPECT_EQ(vertices.size(), storedOnlyVertexCount(*c.frame, 4)) << c.name;
        // Pass 7 is the only opaque one and draws level 4 alone.
        const std::size_t opaque = static_cast<std::size_t>(
            std::count_if(vertices.begin(), vertices.end(), [](const ContourLineVertex& v) { return v.a == 1.0f; }));
        EXPECT_EQ(opaque, 6u * 24u) << c.name;
    }
}

TEST(ContourLines, PreviousFrameAddsItsThreeEchoPasses)
{
    auto current = makeFrame(64, 48, radialDepth);
    DepthContourLayerInput input = makeInput(current, 0.0f, 0.0f);
    input.previousFrame = makeFrame(64, 48, radialDepth, 10, 12);
    // Passes 1 and 3 draw all 120 previous segments, pass 5 those of level 4 and up (6 levels x 12).
    EXPECT_EQ(build(input).size(), storedOnlyVertexCount(*current, 4) + 6u * (2 * 120 + 72));
}

TEST(ContourLines, BreakupRemovesSegmentsOnlyAboveOneEighth)
{
    auto frame = makeFrame(64, 48, radialDepth);
    DepthContourLayerInput input = makeInput(frame, 0.0f, 0.0f);
    input.params.contourBreakup = 1.0f;
    EXPECT_EQ(build(input).size(), storedOnlyVertexCount(*frame, 4));
    input.params.contourBreakup = 4.0f;
    EXPECT_LT(build(input).size(), storedOnlyVertexCount(*frame, 4));
}

TEST(ContourLines, WithoutVariationSegmentsOnlyShiftAlongX)
{
    auto frame = makeFrame(64, 48, radialDepth);
    DepthContourLayerInput input = makeInput(frame, 0.0f, 0.0f);
    input.params.contourVariation = 0.0f;
    const std::vector<ContourLineVertex> vertices = build(input);
    // Passes 2 and 4 visit every segment in order: the first quad vertex pair straddles the start.
    for (std::size_t s = 0; s < frame->segments.size(); ++s) {
        const ContourLineVertex& a = vertices[6 * s];
        const ContourLineVertex& b = vertices[6 * s + 1];
        const DepthSequenceSegment& seg = frame->segments[s];
        EXPECT_NEAR((a.y + b.y) * 0.5f, seg.y0, 1e-6f) << s;
        EXPECT_LE(std::abs((a.x + b.x) * 0.5f - seg.x0), 0.0035f + 1e-6f) << s;
    }
}

TEST(ContourLines, IsolinesFollowTheLevelsOfTheField)
{
    // Depth rising along x: every isoline is a vertical line at x = its level. A tiny warp keeps
    // the field reads where they are.
    auto frame = makeFrame(
        65, 33, [](float u, float) { return u; }, 10, 1);
    const std::size_t stored = build(makeInput(frame, 0.0f, 0.0f)).size();
    const std::vector<ContourLineVertex> vertices = build(makeInput(frame, 0.002f, 0.0f));
    ASSERT_GT(vertices.size(), stored);
    std::vector<int> hits(8, 0);
    for (std::size_t q = stored; q < vertices.size(); q += 6) {
        const float x = (vertices[q].x + vertices[q + 1].x) * 0.5f;
        int nearest = -1;
        for (int k = 0; k < 8; ++k)
            if (std::abs(x - (0.1f + static_cast<float>(k) * 0.68f / 7.0f)) < 0.002f) nearest = k;
        ASSERT_GE(nearest, 0) << "isoline at x = " << x;
        ++hits[static_cast<std::size_t>(nearest)];
    }
    // One crossing per row of cells (16 rows) for each of the eight levels.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(hits[static_cast<std::size_t>(k)], 16) << "level " << k;
}

TEST(ContourLines, FibresNeedAFieldOfEightByEight)
{
    const float warp = 0.5f;
    auto narrow = makeFrame(7, 100, radialDepth);
    const std::size_t isolinesOnly = build(makeInput(narrow, warp, 0.0f)).size();
    EXPECT_GT(isolinesOnly, storedOnlyVertexCount(*narrow, 4));
    EXPECT_EQ(build(makeInput(narrow, warp, 1.0f)).size(), isolinesOnly);

    auto wide = makeFrame(64, 64, radialDepth);
    const std::size_t withoutFibres = build(makeInput(wide, warp, 0.0f)).size();
    const std::vector<ContourLineVertex> vertices = build(makeInput(wide, warp, 1.0f));
    ASSERT_GT(vertices.size(), withoutFibres);
    // Fibre points stay inside 0.004 .. 0.996; quads reach at most half a glow width beyond them.
    for (std::size_t i = withoutFibres; i < vertices.size(); ++i) {
        EXPECT_GE(vertices[i].x, 0.0f);
        EXPECT_LE(vertices[i].x, 1.0f);
    }
}

TEST(ContourLines, CapsTheVerticesOfOneCall)
{
    // Six hundred thousand stored segments and a rippled field full of isolines.
    auto frame = makeFrame(
        384, 384, [](float u, float v) { return 0.5f + 0.45f * std::sin(90.0f * u) * std::sin(90.0f * v); }, 200, 3000);
    std::vector<ContourLineVertex> vertices(10);
    buildContourLines(makeInput(frame, 1.0f, 1.0f), 1280, 720, vertices);
    EXPECT_EQ(vertices.size(), 10 + kContourLineMaxVertices);
}

TEST(ContourLineHashes, Hash01MatchesTheIntegerMixWorkedOutOfLine)
{
    // (n, the u32 result of the mix) computed independently; the float is that value times 2^-32.
    struct Case {
        uint32_t n;
        uint32_t mixed;
    };
    const Case cases[] = {{0, 155489619u}, {1, 548517411u}, {911, 612496982u}, {123456789, 231196205u}};
    for (const Case& c : cases)
        EXPECT_EQ(hash01(c.n), static_cast<float>(c.mixed) * (1.0f / 4294967296.0f)) << c.n;
}

} // namespace
} // namespace kavro_engine
