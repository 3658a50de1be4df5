// Line geometry of a depth-contour layer: stored contour passes, warped isolines and fibres.

#include "render/depth_contour_lines.hpp"

#include "render/draw_helpers.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

namespace kavro_engine {
namespace {

// Line geometry: stored contours are visited with a stride that keeps the seven passes near this
// many quads; one layer appends at most kContourLineMaxVertices per call.
constexpr uint64_t kContourLineQuadBudget = 140000;
constexpr int kContourIsolineLevels = 8;
// This is also the capacity of the fixed array in Fibre, so a trace must not produce more points.
constexpr int kContourFibreMaxPoints = 18;
constexpr int kContourFibreMinPoints = 4;

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kInverse2Pow32 = 1.0f / 4294967296.0f;

float clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// One pass over the stored segments of a frame (the table in buildContourLines).
struct StoredPass {
    // Selects whose segments the pass reads. Passes on the previous frame are left out when there
    // is none.
    bool previousFrame = false;
    float timeOffset = 0.0f;   // subtracted from t
    bool oneFrameBack = false; // subtract one frame period instead
    float widthAt720 = 0.0f;   // pixels for a target 720 pixels high
    float alphaFactor = 0.0f;  // times contourEchoes when echo
    bool echo = false;
    // Keeps the segments at or above the threshold level that drawStoredContours derives from the
    // frame.
    bool topLevelsOnly = false;
    bool dim = false;
    // Sets alpha to 1, so alphaFactor has no effect in such a pass.
    bool opaque = false;
    bool thresholdLevelOnly = false;
};

// Echo passes trail the live contours; the last three lift the upper levels and the threshold line.
constexpr StoredPass kStoredPasses[] = {
    {true, 0.12f, false, 1.1f, 0.1f, true, false, true, false, false},
    {false, 0.06f, false, 0.76f, 0.08f, true, false, true, false, false},
    {true, 0.0f, true, 0.48f, 0.025f, false, false, true, false, false},
    {false, 0.0f, false, 0.62f, 0.03f, false, false, true, false, false},
    {true, 0.0f, true, 1.35f, 0.1f, false, true, false, false, false},
    {false, 0.0f, false, 3.0f, 0.11f, false, true, true, false, false},
    {false, 0.0f, false, 1.65f, 0.52f, false, true, false, true, true},
};

// Positions are fractions of the target, 0 to 1 on both axes, as in the other line geometry.
struct FibrePoint {
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// Only the first count points belong to the fibre. The caller reuses one object for many traces,
// so later entries may hold points of an earlier one.
struct Fibre {
    std::array<FibrePoint, kContourFibreMaxPoints> points{};
    int count = 0;
};

// The state of one buildContourLines call: the layer's values, the target and the output.
class ContourLineBuilder {
public:
    // The builder keeps references to the layer's parameters and to the output, so both must
    // outlive it. start_ remembers how many vertices were there already, so the vertex limit
    // counts only what this builder appends.
    ContourLineBuilder(const DepthContourLayerInput& input, uint32_t targetWidth, uint32_t targetHeight,
                       std::vector<ContourLineVertex>& vertices)
        : params_(input.params), t_(input.params.mediaSeconds), wt_(static_cast<float>(targetWidth)),
          ht_(static_cast<float>(targetHeight)), vertices_(vertices), start_(vertices.size())
    {
    }

    void drawStoredContours(const DepthSequenceFrame& frame, std::size_t stride, float tt, const StoredPass& pass);
    void traceWarpedIsolines(const DepthSequenceFrame& frame, float g);
    void traceAndDrawFibres(const DepthSequenceFrame& frame, float f);

private:
    Rgb contourColour(float mix, float phase) const;
    void emitLineQuad(float x0, float y0, float x1, float y1, float width, Rgb colour, float alpha);
    void emitIsolineCell(float x0, float y0, float x1, float y1, float b, float c, float d, float e, float level,
                         float width, Rgb colour, float alpha, float invW, float invH);
    bool traceFibre(const DepthSequenceFrame& frame, uint32_t x, uint32_t y, float f, float wander, Fibre& fibre) const;

    const DepthContourParams& params_;
    float t_ = 0.0f;
    float wt_ = 1.0f;
    float ht_ = 1.0f;
    std::vector<ContourLineVertex>& vertices_;
    std::size_t start_ = 0;
};

// Blends the two fibre colours by mix, then pulls the result 4 to 11 percent toward a hue that
// completes one cycle per palettePeriod seconds. The phase decides how strong that pull is.
Rgb ContourLineBuilder::contourColour(float mix, float phase) const
{
    const float c = t_ * kTwoPi / std::max(params_.palettePeriod, 0.1f);
    const float d = (std::sin(phase * 0.17f + c) * 0.5f + 0.5f) * 0.07f + 0.04f;
    const float* a = params_.fiberColorA;
    const float* b = params_.fiberColorB;
    const Rgb base{a[0] + (b[0] - a[0]) * mix, a[1] + (b[1] - a[1]) * mix, a[2] + (b[2] - a[2]) * mix};
    const Rgb rainbow{std::sin(c + 0.2f) * 0.5f + 0.5f, std::sin(c + 2.3f) * 0.5f + 0.5f,
                      std::sin(c + 4.4f) * 0.5f + 0.5f};
    return {base.r + (rainbow.r - base.r) * d, base.g + (rainbow.g - base.g) * d, base.b + (rainbow.b - base.b) * d};
}

void ContourLineBuilder::emitLineQuad(float x0, float y0, float x1, float y1, float width, Rgb colour, float alpha)
{
    // Once the limit is reached, further lines are dropped silently, so whatever is emitted last
    // is lost first.
    if (vertices_.size() - start_ >= kContourLineMaxVertices) return;
    const float dx = (x1 - x0) * wt_;
    const float dy = (y1 - y0) * ht_;
    // The floor avoids dividing by zero; a segment of no length gives a quad of no area.
    const float len = std::max(std::hypot(dx, dy), 0.001f);
    const float ox = -dy / len * width * 0.5f / wt_;
    const float oy = dx / len * width * 0.5f / ht_;
    const auto vertex = [&](float x, float y) { return ContourLineVertex{x, y, colour.r, colour.g, colour.b, alpha}; };
    vertices_.push_back(vertex(x0 + ox, y0 + oy));
    vertices_.push_back(vertex(x0 - ox, y0 - oy));
    vertices_.push_back(vertex(x1 - ox, y1 - oy));
    vertices_.push_back(vertex(x0 + ox, y0 + oy));
    vertices_.push_back(vertex(x1 - ox, y1 - oy));
    vertices_.push_back(vertex(x1 + ox, y1 + oy));
}

// Moves, colours and fades each visited segment from its level, its index and the pass time tt
// alone. Nothing is remembered between calls, so the same time gives the same lines and an echo is
// simply the same formula at an earlier tt.
void ContourLineBuilder::drawStoredContours(const DepthSequenceFrame& frame, std::size_t stride, float tt,
                                            const StoredPass& pass)
{
    const uint32_t levels = frame.bandCount;
    if (frame.segments.empty() || levels < 2) return;

    // The highest level is searched over all segments, not just the visited ones, so the threshold
    // does not change with the stride.
    uint32_t maxLevel = 0;
    for (const DepthSequenceSegment& segment : frame.segments)
        maxLevel = std::max<uint32_t>(maxLevel, segment.band);
    // With a highest level of 3 or more, the threshold stays at least one level below it, which
    // leaves room above for the upper-level passes. For 24 levels the base value is 0.42 * 24, cut
    // to 10; if the highest level present is 8, the threshold becomes 7.
    const uint32_t belowTop = maxLevel >= 3 ? maxLevel - 1 : maxLevel;
    const uint32_t threshold = std::min(belowTop, std::min(255u, static_cast<uint32_t>(0.42 * levels)));

    const float alphaFactor = pass.echo ? params_.contourEchoes * pass.alphaFactor : pass.alphaFactor;
    // Widths grow with the target height: 1.1 becomes 1.65 pixels at 1080. Below half a pixel the
    // width is held there.
    const float width = std::max(ht_ * pass.widthAt720 / 720.0f, 0.5f);
    const float amp = params_.contourVariation * 0.006f;
    const float amp2 = params_.contourVariation * 0.009f;
    const float levelSpan = static_cast<float>(std::max(levels - 1, 1u));

    for (std::size_t s = 0; s < frame.segments.size(); s += stride) {
        const DepthSequenceSegment& segment = frame.segments[s];
        const uint32_t level = segment.band;
        if (pass.topLevelsOnly && level < threshold) continue;
        if (pass.thresholdLevelOnly && level != threshold) continue;

        // The seed uses the segment's index in the full list, so a segment keeps its look at any
        // stride that still visits it.
        const uint32_t seed = static_cast<uint32_t>(s) * 97u + level * 131u;
        const float u = static_cast<float>(level) / levelSpan;
        const float phase = (lowbias32Signed(seed + 17u) * 0.5f + 0.5f) * kTwoPi;

        const float r0 = lowbias32Signed(seed + 48u);
        const float wave = std::sin(((r0 * 0.5f + 0.5f) * 0.26f + 0.24f) * tt + phase + 23.0f * u + 5.0f * segment.x0);
        // The wave is mapped to 0..1 and then to a ramp: below 0.34 the segment is untouched,
        // above 0.76 it is fully faded. With contourBreakup 1 a faded segment keeps 0.12 of its
        // visibility; the skip below is reached only from a breakup of about 1.125.
        const float vis = clamp01((wave * 0.5f + 0.5f - 0.34f) / 0.42f);
        const float visibility = 1.0f - params_.contourBreakup * 0.88f * vis;
        if (visibility <= 0.01f) continue;

        const float a = std::floor(17.0f * u) * 0.29f + 5.3f * u + 0.16f * tt;
        const float mix = clamp01(std::sin(2.7f * u + a) * 0.5f + 0.5f);
        const Rgb base = contourColour(mix, a);

        const float pulse = std::sin(19.0f * u + 2.4f * tt) * 0.32f + 0.68f;
        // Dim passes use a darker colour and a lower alpha shape, so the trailing copies stay
        // behind the live lines.
        const float gain = pass.dim ? 0.48f : 0.72f + 0.24f * pulse;
        const Rgb added = pass.dim ? Rgb{0.02f, 0.02f, 0.03f} : Rgb{0.05f, 0.04f, 0.06f};
        const float shape = pass.dim ? 0.32f + 0.18f * pulse : 0.68f + 0.24f * pulse;
        const Rgb colour{clamp01(base.r * gain + added.r), clamp01(base.g * gain + added.g),
                         clamp01(base.b * gain + added.b)};
        // An opaque pass ignores contourStrength and the partial fade; breakup affects it only by
        // removing segments in the visibility test above.
        const float alpha = pass.opaque ? 1.0f : clamp01(alphaFactor * params_.contourStrength * visibility * shape);

        const float shift = std::sin(11.0f * u + 1.25f * tt) * 0.0035f;
        // The offset depends on the end's position, the time and the segment's hashes. The x swing
        // uses a rate hashed per end, while y and the level's common shift do not. The clamp lets
        // lines leave the picture by a quarter of its size but no further.
        const auto wobble = [&](float x, float y, float r, float& outX, float& outY) {
            outX = std::sin(((r * 0.5f + 0.5f) * 0.38f + 0.42f) * tt + phase + 13.0f * x + 7.0f * y) * amp2 + x + shift;
            outY = std::cos(9.0f * x + 0.57f * tt + phase) * amp + y;
            outX = std::clamp(outX, -0.25f, 1.25f);
            outY = std::clamp(outY, -0.25f, 1.25f);
        };
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        wobble(segment.x1, segment.y1, lowbias32Signed(seed + 28u), x1, y1);
        wobble(segment.x0, segment.y0, lowbias32Signed(seed + 24u), x0, y0);
        emitLineQuad(x0, y0, x1, y1, width, colour, alpha);
    }
}

float crossing(float level, float a, float b)
{
    // Almost equal corner values would make the division unstable, so the crossing is put in the
    // middle of the edge.
    if (std::abs(b - a) < 0.00001f) return 0.5f;
    // For level 0.5 between corners 0.4 and 0.8 the crossing lies a quarter of the way along.
    return clamp01((level - a) / (b - a));
}

// Marching squares on one cell; a case and its complement give the same segment, and saddles
// (5 and 10) draw both of their segments without disambiguation.
void ContourLineBuilder::emitIsolineCell(float x0, float y0, float x1, float y1, float b, float c, float d, float e,
                                         float level, float width, Rgb colour, float alpha, float invW, float invH)
{
    // Each corner at or above the level sets one bit: b top left 1, c top right 2, d bottom right
    // 4, e bottom left 8. If only b reaches the level, the case is 1 and one segment cuts off the
    // top left corner. Cases 0 and 15 have no crossing.
    const int cell = (e >= level ? 8 : 0) | (d >= level ? 4 : 0) | (c >= level ? 2 : 0) | (b >= level ? 1 : 0);
    if (cell == 0 || cell == 15) return;
    struct Point {
        float x, y;
    };
    // The factor 2 is the cell's side in depth samples and must match the step of the loops in
    // traceWarpedIsolines. Edges without a crossing get a point too, but the switch does not use
    // it.
    const Point top{x0 + 2.0f * crossing(level, b, c), y0};
    const Point right{x1, y0 + 2.0f * crossing(level, c, d)};
    const Point bottom{x0 + 2.0f * crossing(level, e, d), y1};
    const Point left{x0, y0 + 2.0f * crossing(level, b, e)};
    const auto segment = [&](Point p, Point q) {
        // Sample coordinates become fractions of the picture here, as emitLineQuad expects.
        emitLineQuad(p.x * invW, p.y * invH, q.x * invW, q.y * invH, width, colour, alpha);
    };
    switch (cell) {
    case 1:
    case 14: segment(left, top); break;
    case 2:
    case 13: segment(top, right); break;
    case 3:
    case 12: segment(left, right); break;
    case 4:
    case 11: segment(right, bottom); break;
    case 6:
    case 9: segment(top, bottom); break;
    case 7:
    case 8: segment(bottom, left); break;
    case 5:
        segment(left, top);
        segment(right, bottom);
        break;
    case 10:
        segment(top, right);
        segment(bottom, left);
        break;
    default: break;
    }
}

// Needs a frame of at least 2 by 2 samples with complete depth data, because both spans are
// divisors; buildContourLines checks this before the call.
void ContourLineBuilder::traceWarpedIsolines(const DepthSequenceFrame& frame, float g)
{
    // This width is in target pixels and, unlike the stored passes, does not scale with the
    // target's height.
    const float width = 0.58f + 0.34f * g;
    const float spanW = static_cast<float>(frame.width - 1);
    const float spanH = static_cast<float>(frame.height - 1);
    const float invW = 1.0f / spanW;
    const float invH = 1.0f / spanH;

    // Colour and alpha depend only on the level and the time.
    std::array<float, kContourIsolineLevels> levels{};
    std::array<Rgb, kContourIsolineLevels> colours{};
    std::array<float, kContourIsolineLevels> alphas{};
    for (int k = 0; k < kContourIsolineLevels; ++k) {
        const float kf = static_cast<float>(k);
        // The eight levels run evenly from 0.1 to 0.78, about 0.097 apart.
        const float level = 0.1f + kf * 0.68f / 7.0f;
        const float d = 0.47f * kf + 5.7f * level + 0.21f * t_;
        const float mix = clamp01(std::sin(3.1f * level + d) * 0.5f + 0.5f);
        Rgb colour = contourColour(mix, d);
        colour.r *= 0.78f;
        colour.g *= 0.82f;
        levels[static_cast<std::size_t>(k)] = level;
        colours[static_cast<std::size_t>(k)] = colour;
        // The sine part moves between 0.24 and 1, so the alpha swings between about 0.2 and 0.32
        // before strength and warp scale it.
        alphas[static_cast<std::size_t>(k)] =
            ((std::sin(1.8f * t_ + 23.0f * level) * 0.38f + 0.62f) * 0.16f + 0.16f) * params_.contourStrength * g;
    }

    // The warp moves where the field is read, not where the lines are drawn.
    for (uint32_t i = 2; i < frame.height; i += 2) {
        // Cells are two samples wide and i and j name their far corner: a width of 5 gives cells
        // 0..2 and 2..4. Starting at 2 keeps the unsigned subtraction below from wrapping.
        for (uint32_t j = 2; j < frame.width; j += 2) {
            const float x0 = static_cast<float>(j - 2);
            const float y0 = static_cast<float>(i - 2);
            const float u = x0 * invW;
            const float v = y0 * invH;
            // One offset is computed at the cell's top left corner and used for all four reads, so
            // the cell samples the field as an undistorted square. At full warp it reaches at most
            // 0.054 of the picture in x and 0.042 in y.
            const float warpX = g * (std::sin(0.31f * t_ + 13.0f * v + 4.0f * u) * 0.036f +
                                     std::cos(31.0f * v + 0.19f * t_ - 7.0f * u) * 0.018f);
            const float warpY = g * (std::sin(0.17f * t_ + 27.0f * u + 9.0f * v) * 0.014f +
                                     std::cos(0.27f * t_ + 11.0f * u - 5.0f * v) * 0.028f);
            // The corners go clockwise from the top left, the order on which the bits in
            // emitIsolineCell depend.
            const float b = sampleDepthBilinear(frame, u + warpX, v + warpY);
            const float c = sampleDepthBilinear(frame, u + 2.0f * invW + warpX, v + warpY);
            const float d = sampleDepthBilinear(frame, u + 2.0f * invW + warpX, v + 2.0f * invH + warpY);
            const float e = sampleDepthBilinear(frame, u + warpX, v + 2.0f * invH + warpY);
            for (std::size_t k = 0; k < levels.size(); ++k)
                emitIsolineCell(x0, y0, static_cast<float>(j), static_cast<float>(i), b, c, d, e, levels[k], width,
                                colours[k], alphas[k], invW, invH);
        }
    }
}

float normalisedDepth(float depth)
{
    // Stretches the depths from 0.31 to 0.65 over 0..1, so 0.48 gives 0.5 and anything outside
    // saturates.
    return clamp01((depth - 0.31f) / 0.34f);
}

// Walks from one grid sample along the lines of equal depth, mixed with a drifting swirl, and
// stores a coloured point per step. Returns false when the sample is not chosen, starts too
// shallow or yields too few points; the fibre's contents must then be ignored.
bool ContourLineBuilder::traceFibre(const DepthSequenceFrame& frame, uint32_t x, uint32_t y, float f, float wander,
                                    Fibre& fibre) const
{
    const auto depth = [&frame](float u, float v) { return sampleDepthBilinear(frame, u, v); };
    // All random choices come from the grid position, so the same samples are picked in each frame
    // of equal size and the fibres move with time instead of flickering.
    const uint32_t cs = (y * frame.width + x) * 37u;
    // Between 15 and 63 percent of the samples pass, rising with the fibre amount.
    if (hash01(cs + 911u) > 0.15f + 0.48f * f) return false;

    // A jitter of up to 0.005 either way hides the regular grid of starting points.
    float px = (hash01(cs + 914u) - 0.5f) * 0.01f + (static_cast<float>(x) + 0.5f) / static_cast<float>(frame.width);
    float py = (hash01(cs + 916u) - 0.5f) * 0.01f + (static_cast<float>(y) + 0.5f) / static_cast<float>(frame.height);
    const float d0 = depth(px, py);
    if (normalisedDepth(d0) < 0.06f) return false;

    const float phase = hash01(cs + 918u) * kTwoPi;
    const float direction = hash01(cs + 922u) > 0.5f ? 1.0f : -1.0f;
    const float speed = hash01(cs + 924u) * 0.55f + 0.7f;
    // hash01 may round up to exactly 1, which would ask for a 19th point.
    const int pointCount = std::min(12 + static_cast<int>(hash01(cs + 928u) * 7.0f), kContourFibreMaxPoints);
    const float colourPhase = phase + 4.8f * d0;
    const float keep = 0.58f - 0.16f * wander;

    fibre.count = 0;
    int shallow = 0;
    for (int i = 0; i < pointCount; ++i) {
        const float fi = static_cast<float>(i);
        // The first point is the start itself; a step is taken only before the later ones.
        if (i > 0) {
            const float k = depth(px, py);
            // Central differences give the depth gradient. The direction at right angles to it
            // follows a contour, so the fibre runs around shapes instead of up or down them.
            const float gx = depth(px + 0.01f, py) - depth(px - 0.01f, py);
            const float gy = depth(px, py + 0.01f) - depth(px, py - 0.01f);
            const float l = std::hypot(gx, gy);
            // On flat ground the gradient has no usable direction, so a swirl that depends on the
            // position stands in for it.
            float tx = std::sin(phase + 21.0f * py);
            float ty = std::cos(19.0f * px - phase);
            if (l >= 0.001f) {
                tx = -gy / l;
                ty = gx / l;
            }
            // More wander strengthens the swirl and lowers the contour's share: keep is about 0.54
            // at a wander of 0.28 and 0.44 at 0.88.
            float cx = (std::cos(phase + 43.0f * py - 17.0f * px + 0.21f * t_) * 0.62f +
                        std::sin(phase + 0.43f * t_ + 19.0f * py)) *
                           0.34f * wander +
                       tx * keep;
            float cy = (std::sin(11.0f * py + 39.0f * px + 0.19f * t_ - phase) * 0.62f -
                        std::cos(phase + 17.0f * px - 0.37f * t_)) *
                           0.34f * wander +
                       ty * keep;
            const float cl = std::hypot(cx, cy);
            // Scaling to unit length leaves the step size to step alone. A nearly zero direction
            // stays as it is, which avoids a division by almost nothing.
            if (cl > 0.001f) {
                cx /= cl;
                cy /= cl;
            }
            const float angle = std::sin(phase + 0.72f * t_ + 0.63f * fi + 9.0f * k) * wander * 0.3f;
            // With speed between 0.7 and 1.25, a step covers roughly 0.0096 to 0.0154 of the
            // picture, longer where the depth value is higher.
            const float step = (clamp01(k) * 0.22f + 0.78f) * (speed * 0.0055f + 0.0085f);
            const float ca = std::cos(angle);
            const float sa = std::sin(angle);
            px += step * (cx * ca - cy * sa) * direction;
            py += step * (cy * ca + cx * sa) * direction;
        }
        // The fibre ends just inside the border, before the point is stored; the points gathered
        // so far still count.
        if (px < 0.004f || px > 0.996f || py < 0.004f || py > 0.996f) break;

        const float k = depth(px, py);
        // Two shallow points in a row are tolerated and stored, so a small gap does not cut the
        // fibre. The third ends it.
        if (normalisedDepth(k) < 0.025f) {
            if (++shallow >= 3) break;
        } else {
            shallow = 0;
        }

        const float bm = 6.4f * k + colourPhase + 0.05f * t_;
        const float m1 = clamp01(std::sin(bm + 0.43f * fi) * 0.5f + 0.5f);
        Rgb colour = contourColour(clamp01(0.88f * m1 + 0.12f * k), phase);
        const float m2 = clamp01(std::sin(phase + 1.7f * bm) * 0.5f + 0.5f);
        // A highlight appears only near the crest of the sine, where m2 exceeds 0.84, and moves
        // the colour at most 11 percent toward white.
        const float white = clamp01((m2 - 0.84f) * 3.8f) * 0.18f;
        colour.r += (1.0f - colour.r) * white;
        colour.g += (1.0f - colour.g) * white;
        colour.b += (1.0f - colour.b) * white;
        // Shallow points keep 17 percent of the depth factor, so the fibre fades out there instead
        // of stopping abruptly.
        const float alpha = (std::sin(phase + 0.8f * fi) * 0.14f + 0.86f) * (0.83f * normalisedDepth(k) + 0.17f) * f *
                            params_.contourStrength;
        fibre.points[static_cast<std::size_t>(fibre.count++)] = {px, py, colour.r, colour.g, colour.b, alpha};
    }
    return fibre.count >= kContourFibreMinPoints;
}

// Collects the accepted fibres first and draws them afterwards, because both passes need the whole
// set.
void ContourLineBuilder::traceAndDrawFibres(const DepthSequenceFrame& frame, float f)
{
    // The limit on fibres runs from 180 up to 760 at full amount.
    const std::size_t target = static_cast<std::size_t>(580.0f * f + 180.0f);
    const float wander = params_.contourVariation * 0.6f + 0.28f;
    std::vector<Fibre> fibres;
    fibres.reserve(target);
    Fibre fibre;
    // Each third sample is tried row by row until the limit is reached. The bound is written as y
    // + 2 < height because height - 2 would wrap on a tiny unsigned height.
    for (uint32_t y = 2; y + 2 < frame.height && fibres.size() < target; y += 3) {
        for (uint32_t x = 2; x + 2 < frame.width && fibres.size() < target; x += 3) {
            if (traceFibre(frame, x, y, f, wander, fibre)) fibres.push_back(fibre);
        }
    }

    // The glow pass goes down completely before the core pass; widths are target pixels.
    struct FibrePass {
        float width;
        float r, g, b, a;
    };
    // At full amount the glow is 2.1 pixels wide with an alpha factor of 0.18, and the core 0.8
    // pixels with 0.58.
    const FibrePass passes[] = {{1.55f + 0.55f * f, 0.34f, 0.3f, 0.42f, 0.18f},
                                {0.55f + 0.25f * f, 0.92f, 0.92f, 1.0f, 0.58f}};
    for (const FibrePass& pass : passes) {
        for (const Fibre& accepted : fibres) {
            for (int i = 1; i < accepted.count; ++i) {
                const FibrePoint& p = accepted.points[static_cast<std::size_t>(i - 1)];
                const FibrePoint& q = accepted.points[static_cast<std::size_t>(i)];
                // Each piece has one flat colour, the mean of its two ends multiplied by the pass
                // tint.
                const Rgb colour{(p.r + q.r) * 0.5f * pass.r, (p.g + q.g) * 0.5f * pass.g, (p.b + q.b) * 0.5f * pass.b};
                emitLineQuad(p.x, p.y, q.x, q.y, pass.width, colour, (p.a + q.a) * 0.5f * pass.a);
            }
        }
    }
}

} // namespace

// Mixes the bits with wrapping unsigned arithmetic, so equal inputs give equal results on each
// run. The largest results round up to 2^32 as a float, so the value can be exactly 1; code that
// turns it into a count or an index must cap it.
float hash01(uint32_t n)
{
    uint32_t x = n ^ 0xbc602fu;
    x *= 0x9e3779b9u;
    x ^= std::rotl(x, 6);
    x *= 0x9e3779b9u;
    const uint32_t result = x + ((x << 5) ^ (x >> 12));
    return static_cast<float>(result) * kInverse2Pow32;
}

// Coordinates outside 0..1 read the nearest edge sample. The frame must hold at least width times
// height depth values, which is not checked here.
float sampleDepthBilinear(const DepthSequenceFrame& frame, float u, float v)
{
    // Written so that a NaN coordinate reads the first sample instead of indexing out of range.
    const float x = static_cast<float>(frame.width - 1) * (u > 0.0f ? std::min(u, 1.0f) : 0.0f);
    const float y = static_cast<float>(frame.height - 1) * (v > 0.0f ? std::min(v, 1.0f) : 0.0f);
    const uint32_t i = static_cast<uint32_t>(x);
    const uint32_t j = static_cast<uint32_t>(y);
    // At the last column or row the neighbour is the sample itself, so a coordinate of exactly 1
    // does not read past the end.
    const uint32_t i1 = std::min(i + 1, frame.width - 1);
    const uint32_t j1 = std::min(j + 1, frame.height - 1);
    const float fx = x - static_cast<float>(i);
    const float fy = y - static_cast<float>(j);
    const auto sample = [&frame](uint32_t column, uint32_t row) {
        // Widening the row before the multiplication keeps the index from overflowing 32 bits; the
        // division maps the 16-bit depth to 0..1.
        return static_cast<float>(frame.depth[static_cast<std::size_t>(row) * frame.width + column]) / 65535.0f;
    };
    const float top = sample(i, j) + (sample(i1, j) - sample(i, j)) * fx;
    const float bottom = sample(i, j1) + (sample(i1, j1) - sample(i, j1)) * fx;
    return top + (bottom - top) * fy;
}

// Appends to the list without clearing it: the stored passes in table order, then the isolines,
// then the fibres. A frame without segments produces nothing at all, even when its depth data
// could supply the last two.
void buildContourLines(const DepthContourLayerInput& input, uint32_t targetWidth, uint32_t targetHeight,
                       std::vector<ContourLineVertex>& vertices)
{
    if (!input.frame || input.frame->segments.empty()) return;
    const DepthSequenceFrame& frame = *input.frame;
    const DepthSequenceFrame* previous = input.previousFrame.get();

    const uint64_t n = frame.segments.size();
    const uint64_t m = previous ? previous->segments.size() : 0;
    // Four passes of the table read the current frame and three the previous one, which is where 4
    // and 3 come from; they must change along with the table. The division rounds up: two frames
    // of 50000 segments give 350000 quads and a stride of 3.
    const std::size_t stride = static_cast<std::size_t>(
        std::max<uint64_t>(1, (4 * n + 3 * m + kContourLineQuadBudget - 1) / kContourLineQuadBudget));

    ContourLineBuilder builder(input, targetWidth, targetHeight, vertices);
    const float t = input.params.mediaSeconds;
    // The floor of 1 keeps a missing or tiny frame rate from producing an infinite or very long
    // period.
    const float framePeriod = 1.0f / std::max(frame.fps, 1.0f);
    for (const StoredPass& pass : kStoredPasses) {
        const DepthSequenceFrame* source = pass.previousFrame ? previous : &frame;
        if (!source) continue;
        // At 24 frames per second, a pass set one frame back runs about 0.042 seconds behind the
        // live lines.
        const float tt = t - (pass.oneFrameBack ? framePeriod : pass.timeOffset);
        builder.drawStoredContours(*source, stride, tt, pass);
    }

    // The stored passes above need only segments. What follows divides by width - 1 and height - 1
    // and reads the depth array, so small or incomplete frames stop here with their stored
    // contours already emitted.
    if (frame.width < 2 || frame.height < 2) return;
    if (frame.depth.size() < static_cast<std::size_t>(frame.width) * frame.height) return;

    const float g = std::clamp(input.params.fieldWarp, 0.0f, 1.0f);
    if (g > 0.001f) builder.traceWarpedIsolines(frame, g);

    const float f = std::clamp(input.params.fibers, 0.0f, 1.0f);
    if (f > 0.001f && frame.width >= 8 && frame.height >= 8) builder.traceAndDrawFibres(frame, f);
}

} // namespace kavro_engine
