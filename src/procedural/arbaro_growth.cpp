// Growth of the tree skeleton. One function per step of the method; the order of the random draws
// is part of the result, so every draw below sits exactly where the method takes it.

#include "procedural/arbaro_growth.hpp"

#include "document/rotation_math.hpp"
#include "procedural/procedural_constants.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace kavro_engine {
namespace {

// Bounds the recursion between splitStem and growSegments, which goes one call pair deeper for
// each split of a clone; past this depth growth ends with SplitsTooDeep rather than exhausting the
// call stack.
constexpr int32_t kTreeMaxSplitNesting = 1000;
constexpr int32_t kTreeMaxRingPoints = 4096;

constexpr float kMinimumStemLength = 0.00001f;
constexpr float kMinimumStemRadius = 0.000001f;
constexpr float kMinimumAxisLength = 0.000001f;
constexpr int kLeafCancelCheckInterval = 1024;

using Matrix3 = float[3][3];

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// A quotient whose denominator is zero, or that is not finite, counts as 0: a zero length or radius
// must never turn into infinite or undefined geometry.
float safeDivide(float numerator, float denominator)
{
    if (denominator == 0.0f) return 0.0f;
    const float quotient = numerator / denominator;
    return std::isfinite(quotient) ? quotient : 0.0f;
}

// acos of a direction component that rounding may have pushed just past +-1.
float clampedAcos(float value)
{
    return std::acos(std::clamp(value, -1.0f, 1.0f));
}

// Computes m * r in place, so r turns about the transform's own axes. Each row is saved in a, b
// and c first because the loop overwrites the values it still needs. The fourth column is left
// alone.
void multiplyRight(float (&m)[4][4], const Matrix3& r)
{
    for (int row = 0; row < 3; ++row) {
        const float a = m[row][0];
        const float b = m[row][1];
        const float c = m[row][2];
        for (int col = 0; col < 3; ++col)
            m[row][col] = a * r[0][col] + b * r[1][col] + c * r[2][col];
    }
}

void multiplyLeft(const Matrix3& r, float (&m)[4][4])
{
    for (int col = 0; col < 3; ++col) {
        const float a = m[0][col];
        const float b = m[1][col];
        const float c = m[2][col];
        for (int row = 0; row < 3; ++row)
            m[row][col] = r[row][0] * a + r[row][1] * b + r[row][2] * c;
    }
}

// Right-handed rotation by `degrees` about a unit axis.
void axisRotation(float degrees, const Vec3& axis, Matrix3& r)
{
    const float angle = degrees * kDegreesToRadians;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    r[0][0] = c + x * x * k;
    r[0][1] = x * y * k - z * s;
    r[0][2] = x * z * k + y * s;
    r[1][0] = y * x * k + z * s;
    r[1][1] = c + y * y * k;
    r[1][2] = y * z * k - x * s;
    r[2][0] = z * x * k - y * s;
    r[2][1] = z * y * k + x * s;
    r[2][2] = c + z * z * k;
}

// ---- Growth control ----

bool growthStopped(ArbaroTree& tree)
{
    // A stop reason is final: once set, the callback is not asked again, and the growth loops that
    // test this unwind with what they have built so far.
    if (tree.stop != ArbaroGrowthStop::None) return true;
    if (tree.cancelRequested && tree.cancelRequested()) tree.stop = ArbaroGrowthStop::Cancelled;
    return tree.stop != ArbaroGrowthStop::None;
}

// Appends a grown stem to a list; stems kept in the skeleton are counted against the stem table.
void keepStem(ArbaroTree& tree, std::vector<std::unique_ptr<ArbaroStem>>& list, std::unique_ptr<ArbaroStem> stem)
{
    // Going over the capacity only sets the stop reason; the stem is still appended, and growth
    // ends at the next growthStopped check. Measuring stems are thrown away later and are not
    // counted.
    if (!stem->measuring && ++tree.stemCount > kTreeStemTableCapacity) tree.stop = ArbaroGrowthStop::TooManyStems;
    list.push_back(std::move(stem));
}

// ---- Counts ----

// Taking a count with carry: the sum in f32, the half added in double, the carry kept in f32.
// Counts beyond the i32 range saturate and an undefined mean gives none.
int64_t takeCountWithCarry(float mean, float& carry)
{
    // A mean of 0.4 from carry 0 yields 0, 1, 0, 1, 0 over five calls, 2 in all, with the carry
    // going 0.4, -0.2, 0.2, -0.4, 0.
    const float sum = carry + mean;
    const double rounded = std::trunc(static_cast<double>(sum) + 0.5);
    int64_t count = 0;
    if (!std::isnan(rounded)) {
        count = static_cast<int64_t>(std::clamp(rounded, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<int32_t>::max())));
    }
    carry = carry - (static_cast<float>(count) - mean);
    return count;
}

// Levels past 3 share the settings of level 3. The reference matters: draws made through it
// advance that level's generator and so affect later stems.
ArbaroLevelParams& childLevelParams(ArbaroParams& params, int32_t level)
{
    return params.levelParams[static_cast<std::size_t>(std::min(3, level + 1))];
}

// ---- Orientation ----

// Rotation angle of the next trunk or child. `stored` is the running rotation of the trunks or of
// the parent's children; a negative nRotate alternates its sign.
float chooseRotation(const ArbaroLevelParams& level, float& stored, ArbaroRandom& random)
{
    if (level.nRotate >= 0.0f) {
        // Adding 360 before fmod lifts a moderately negative sum into 0 to 360. Stored 350 with
        // nRotate 140 and no variation: 850 modulo 360 gives 130.
        const float rotation = std::fmod(random.spread(level.nRotateV) + (stored + level.nRotate) + 360.0f, 360.0f);
        stored = rotation;
        return rotation;
    }
    // In this mode stored is a sign, not an angle. Other values, such as the initial 0 or a
    // clone's sign shifted by 180, are first set to 1, so the next factor is -1. With nRotate -140
    // and no variation the angles run -40, 40, -40.
    if (stored != 1.0f && stored != -1.0f) stored = 1.0f;
    stored = -stored;
    return (random.spread(level.nRotateV) + (level.nRotate + 180.0f)) * stored;
}

void trunkOrientation(ArbaroParams& params, ArbaroTransform& transform, ArbaroRandom& random)
{
    const ArbaroLevelParams& level = params.levelParams[0];
    const float rotation = chooseRotation(level, params.trunkRotation, random);
    const float downAngle = level.nDownAngle + random.spread(level.nDownAngleV);
    transform.rotateXZ(downAngle, rotation);
}

// Serves leaves as well as child stems. Both advance the stem's childRotation and the child
// level's generator, so the number of calls and their order shape what follows.
void childOrientation(ArbaroStem& stem, ArbaroTransform& transform, float childOffset)
{
    ArbaroParams& params = *stem.params;
    ArbaroLevelParams& child = childLevelParams(params, stem.level);
    const float rotation = chooseRotation(child, stem.childRotation, child.random);
    float downAngle = 0.0f;
    if (child.nDownAngleV >= 0.0f) {
        downAngle = child.nDownAngle + child.random.spread(child.nDownAngleV);
    } else {
        // A negative nDownAngleV makes the angle follow the position and takes no draw for it.
        // With nDownAngle 60 and nDownAngleV -50 a trunk's child gets 110 at the top of the bare
        // base, where ratio is 1, and 10 at the tip, where it is 0.
        const float base = stem.level == 0 ? stem.length * (1.0f - params.baseSize) : stem.length;
        const float ratio = arbaroShapeRatio(safeDivide(stem.length - childOffset, base), 0);
        downAngle = child.nDownAngle + child.nDownAngleV * (1.0f - 2.0f * ratio);
    }
    transform.rotateXZ(downAngle, rotation);
}

// ---- Stems ----

std::unique_ptr<ArbaroStem> makeStem(ArbaroParams& params, int32_t level, const ArbaroTransform& transform,
                                     float offset, ArbaroStem* parent)
{
    auto stem = std::make_unique<ArbaroStem>();
    stem->params = &params;
    stem->levelParams = &params.levelParams[static_cast<std::size_t>(std::min(3, level))];
    stem->level = level;
    stem->transform = transform;
    stem->offset = offset;
    stem->parent = parent;
    stem->leafCarry = params.leafCarry;
    return stem;
}

// A clone carries on from the split with the sizes already worked out, the same parent and the
// same offset, so stemRadiusAt gives it the same radii as the original. Its own segments, children
// and leaf carry start fresh.
std::unique_ptr<ArbaroStem> makeClone(const ArbaroStem& stem, const ArbaroTransform& transform)
{
    auto clone = makeStem(*stem.params, stem.level, transform, stem.offset, stem.parent);
    clone->measuring = stem.measuring;
    clone->leafRate = stem.leafRate;
    clone->splitBend = stem.splitBend;
    clone->segmentCount = stem.segmentCount;
    clone->length = stem.length;
    clone->maxChildLength = stem.maxChildLength;
    clone->segmentLength = stem.segmentLength;
    clone->baseRadius = stem.baseRadius;
    clone->childrenPerSegment = stem.childrenPerSegment;
    clone->childRotation = stem.measuring ? stem.childRotation : stem.childRotation + 180.0f;
    clone->isClone = true;
    return clone;
}

// A trunk takes one draw; deeper stems take none, because the parent's maxChildLength was drawn in
// prepareChildParameters. For level 1, x falls from 1 at offset baseSize * treeScale to 0 at the
// parent's tip: parent length 10, baseSize 0.2, treeScale 10 and offset 6 give 4 / 8 = 0.5.
float stemLength(ArbaroStem& stem)
{
    ArbaroParams& params = *stem.params;
    const ArbaroLevelParams& level = *stem.levelParams;
    if (stem.level == 0)
        return (params.levelParams[0].random.spread(level.nLengthV) + level.nLength) * params.treeScale;
    const ArbaroStem& parent = *stem.parent;
    if (stem.level == 1) {
        const float parentLength = parent.length;
        const float x = safeDivide(parentLength - stem.offset, parentLength - params.baseSize * params.treeScale);
        return parentLength * parent.maxChildLength * arbaroShapeRatio(x, params.shape);
    }
    return (parent.length - 0.6f * stem.offset) * parent.maxChildLength;
}

// Scales the parent's radius by the length ratio raised to ratioPower, then caps it at the
// parent's radius at the branching point, so a child is not thicker than the place it grows from.
// Needs stem.length to be set.
float stemBaseRadius(const ArbaroStem& stem)
{
    if (stem.level == 0) return stem.params->ratio * stem.length;
    const ArbaroStem& parent = *stem.parent;
    const float scaled = parent.baseRadius * std::pow(stem.length / parent.length, stem.params->ratioPower);
    return std::min(scaled, stemRadiusAt(parent, stem.offset));
}

void prepareChildParameters(ArbaroStem& stem)
{
    ArbaroParams& params = *stem.params;
    ArbaroLevelParams& child = childLevelParams(params, stem.level);
    stem.maxChildLength = child.random.spread(child.nLengthV) + child.nLength;

    const auto branches = static_cast<float>(child.nBranches);
    const auto segments = static_cast<float>(stem.segmentCount);
    // The rate spreads a trunk's branches over the part above the bare base: 50 branches, 10
    // segments and baseSize 0.2 give 6.25 per segment, or 50 over the upper 8.
    if (stem.level == 0) {
        // A trunk that is bare over its whole length carries no children.
        stem.childrenPerSegment = safeDivide(branches / segments, 1.0f - params.baseSize);
    } else if (stem.level == 1) {
        const ArbaroStem& parent = *stem.parent;
        // A stem of the full possible length gets all its branches, a very short one about a
        // fifth; half the length gives a share of 0.6.
        const float share = safeDivide(safeDivide(stem.length * 0.8f, parent.length), parent.maxChildLength) + 0.2f;
        stem.childrenPerSegment = std::trunc(branches * share) / segments;
    } else {
        const ArbaroStem& parent = *stem.parent;
        stem.childrenPerSegment =
            std::trunc(branches * (1.0f - safeDivide(stem.offset * 0.5f, parent.length))) / segments;
    }
    stem.childRotation = 0.0f;

    // The last level bears leaves instead of child stems. A trunk in that role gets leafRate 0, as
    // it has no parent to measure its position on.
    if (stem.level == params.levels - 1) {
        float leafCount = 0.0f;
        if (stem.level != 0 && params.leaves != 0) {
            const float position = safeDivide(stem.offset, stem.parent->length);
            leafCount = arbaroShapeRatio(position, params.leafDistribution) * static_cast<float>(params.leaves) *
                        params.leafQuality;
        }
        stem.leafRate = leafCount / segments;
    }
}

// Declared ahead because growth is recursive: growStem calls growSegments, which reaches growStem
// again through placeChildStems and itself through splitStem.
int32_t growSegments(ArbaroTree& tree, ArbaroStem& stem, int32_t start, int32_t end);
void pruneStem(ArbaroTree& tree, ArbaroStem& stem);

// Grows a new stem; false when it comes out too short or too thin and is dropped.
bool growStem(ArbaroTree& tree, ArbaroStem& stem)
{
    if (growthStopped(tree)) return false;
    const ArbaroLevelParams& level = *stem.levelParams;
    // The order counts: the radius needs the length, pruneStem starts from both, and segment
    // growth reads the child and leaf rates that prepareChildParameters sets.
    stem.segmentCount = level.nCurveRes;
    stem.length = stemLength(stem);
    stem.segmentLength = stem.length / static_cast<float>(level.nCurveRes);
    stem.baseRadius = stemBaseRadius(stem);
    if (stem.level > 0 && stem.params->pruneRatio > 0.0f) pruneStem(tree, stem);
    // Written as negated comparisons so that a NaN length or radius is dropped too.
    if (!(stem.length > kMinimumStemLength) || !(stem.baseRadius > kMinimumStemRadius)) return false;
    prepareChildParameters(stem);
    growSegments(tree, stem, 0, stem.segmentCount);
    return true;
}

// ---- Segments ----

void bendRunningTransform(const ArbaroParams& params, ArbaroStem& stem, ArbaroTransform& running, int32_t s)
{
    ArbaroLevelParams& level = *stem.levelParams;
    const auto curveRes = static_cast<float>(level.nCurveRes);
    float curve = level.nCurve;
    // With nCurveBack the lower half bends by nCurve and the upper by nCurveBack, doubled because
    // each has only about half the segments. For nCurveRes 5, segments up to 2 count as lower;
    // nCurve 40 gives 16 degrees per segment.
    if (level.nCurveBack != 0.0f) {
        const int64_t half = (static_cast<int64_t>(level.nCurveRes) + 1) / 2;
        curve = s < half ? 2.0f * level.nCurve : 2.0f * level.nCurveBack;
    }
    running.rotateX(curve / curveRes + stem.splitBend);
    if (level.nCurveV > 0.0f) {
        const float variation = level.random.spread(level.nCurveV);
        const float rho = level.random.spread(180.0f) + 180.0f;
        running.rotateTilted(variation / curveRes, rho);
    }
    // The turn is about the horizontal axis at right angles to the stem; positive attraction bends
    // it up and negative down. A level stem with attraction 0.5 and nCurveRes 5 turns 90 * 0.5 / 5
    // = 9 degrees, a vertical one not at all.
    if (params.attraction != 0.0f && stem.level >= 2) {
        const Vec3 z = running.axisZ();
        const float declination = clampedAcos(z.z);
        const float degrees = -std::fabs(std::sin(declination) * declination) * params.attraction / curveRes * 180.0f /
                              std::numbers::pi_v<float>;
        running.rotateAbout(degrees, {-z.y, z.x, 0.0f});
    }
}

void addSubsegment(const ArbaroStem& stem, ArbaroSegment& segment, float distance)
{
    const float length = segment.length;
    const Vec3 along = segment.transform.axisZ() * length;
    ArbaroSubsegment subsegment;
    subsegment.position = segment.transform.t + along * safeDivide(distance, length);
    subsegment.radius = stemRadiusAt(stem, static_cast<float>(segment.index) * length + distance);
    subsegment.distance = distance;
    segment.subsegments.push_back(subsegment);
}

// Replaces the straight segment by one full helix turn in ten steps. The slope is the tangent of
// |nCurveV|: 45 degrees gives slope 1 and a radius of length / (2 pi).
void buildHelixSubsegments(const ArbaroStem& stem, ArbaroSegment& segment)
{
    const ArbaroLevelParams& level = *stem.levelParams;
    const float length = segment.length;
    const float cosine = std::cos(std::fabs(level.nCurveV) * kDegreesToRadians);
    float slope = std::sqrt(std::max(0.0f, 1.0f / (cosine * cosine) - 1.0f));
    if (!std::isfinite(slope)) slope = 0.0f;
    const float radius = slope * length / std::numbers::pi_v<float> * 0.5f;
    segment.helix = true;
    segment.subsegments.reserve(10);
    for (int j = 1; j <= 10; ++j) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(j) / 10.0f;
        const float distance = static_cast<float>(j) * length / 10.0f;
        // Subtracting radius makes the curve start on the segment's origin, and after a full turn
        // it ends on the axis at length, where the next segment starts.
        const Vec3 local{radius * std::cos(angle) - radius, radius * std::sin(angle), distance};
        ArbaroSubsegment subsegment;
        subsegment.position = segment.transform.apply(local);
        subsegment.radius = stemRadiusAt(stem, static_cast<float>(segment.index) * length + distance);
        subsegment.distance = distance;
        segment.subsegments.push_back(subsegment);
    }
}

// The first case that fits wins, so a helix ignores the taper rules. More subsegments are made
// where the radius changes in a curve; a plain segment needs just its upper end.
void buildSubsegments(const ArbaroStem& stem, ArbaroSegment& segment)
{
    const ArbaroLevelParams& level = *stem.levelParams;
    const float length = segment.length;
    if (level.nCurveV < 0.0f) {
        buildHelixSubsegments(stem, segment);
        return;
    }
    // Applies to the stem's last segment. The distances are 1/2, 3/4, 7/8 and so on up to 511/512
    // of the length, and the tip itself follows.
    if (level.nTaper > 1.0f && level.nTaper <= 2.0f && segment.index == stem.segmentCount - 1) {
        // Spherical end: subsegments crowd towards the tip.
        for (int p = 1; p <= 9; ++p)
            addSubsegment(stem, segment, length - length / std::ldexp(1.0f, p));
        ArbaroSubsegment tip;
        tip.position = segment.transform.t + segment.transform.axisZ() * length;
        tip.radius = segment.upperRadius;
        tip.distance = length;
        segment.subsegments.push_back(tip);
        return;
    }
    if (level.nTaper > 2.0f) {
        for (int j = 1; j <= 20; ++j)
            addSubsegment(stem, segment, static_cast<float>(j) * length / 20.0f);
        return;
    }
    if (stem.level == 0 && stem.params->flare != 0.0f && segment.index == 0) {
        // Flared base: subsegments crowd towards the ground.
        for (int p = 9; p >= 0; --p)
            addSubsegment(stem, segment, length / std::ldexp(1.0f, p));
        return;
    }
    addSubsegment(stem, segment, length);
}

// The point of a helix segment at fraction w of the segment, relative to its lower end. Offsets at
// or past the segment's end (or before its start) read the nearest pair of subsegments.
Vec3 helixOffset(const ArbaroSegment& segment, float w)
{
    const auto count = static_cast<int64_t>(segment.subsegments.size());
    if (count < 2) return segment.subsegments.empty() ? Vec3{} : segment.subsegments[0].position - segment.transform.t;
    const double scaled = std::trunc(static_cast<double>(count - 1) * static_cast<double>(w));
    const auto q = static_cast<int64_t>(std::clamp(scaled, -1.0e9, 1.0e9));
    const float fraction = w - static_cast<float>(q / (count - 1));
    // Leaves room for index + 1: ten subsegments allow indices 0 to 8.
    const auto index = static_cast<std::size_t>(std::clamp<int64_t>(q, 0, count - 2));
    const Vec3& from = segment.subsegments[index].position;
    const Vec3& to = segment.subsegments[index + 1].position;
    return from + (to - from) * fraction - segment.transform.t;
}

// ---- Children and leaves ----

void placeChildStems(ArbaroTree& tree, ArbaroStem& stem, const ArbaroSegment& segment)
{
    ArbaroParams& params = *stem.params;
    ArbaroLevelParams& level = *stem.levelParams;
    const ArbaroLevelParams& child = childLevelParams(params, stem.level);
    const auto i = static_cast<float>(segment.index);
    float mean = stem.childrenPerSegment;
    float f = 0.0f;
    // Trunk length 10, baseSize 0.25 and segment length 1 leave 2.5 bare: segments 0 and 1 return
    // early without touching the carry, segment 2 has f = 0.5 and half the rate, and later ones
    // the full rate.
    if (stem.level == 0) {
        const float bare = stem.length * params.baseSize;
        if (i * stem.segmentLength > bare) {
            f = 0.0f;
        } else if ((i + 1.0f) * stem.segmentLength <= bare) {
            return;
        } else {
            f = (bare - i * stem.segmentLength) / stem.segmentLength;
            mean = (1.0f - f) * stem.childrenPerSegment;
        }
    } else if (segment.index == 0) {
        // Keeps children off the first part of the stem, which lies inside the parent.
        f = safeDivide(stemRadiusAt(*stem.parent, stem.offset), stem.segmentLength);
    }

    // The carry belongs to the level, not the stem, so fractions left by one stem count towards
    // the next stem of that level.
    const int64_t count = takeCountWithCarry(mean, level.substemCarry);
    if (count < 1) return;
    const float spacing = (1.0f - f) / static_cast<float>(count) * child.nBranchDist;
    for (int64_t j = 0; j < count; ++j) {
        if (growthStopped(tree)) return;
        // Each child stands near the middle of its slot: two children with f 0 and nBranchDist 1
        // have spacing 0.5 and stand around 0.25 and 0.75.
        const float w = level.random.spread(spacing * 0.25f) + (spacing * 0.5f + f + static_cast<float>(j) * spacing);
        const float childOffset = (i + w) * stem.segmentLength;
        ArbaroTransform transform = segment.transform;
        childOrientation(stem, transform, childOffset);
        transform.translate(segment.helix ? helixOffset(segment, w) : segment.transform.axisZ() * (w * segment.length));
        auto childStem = makeStem(params, stem.level + 1, transform, childOffset, &stem);
        // The child grows with its descendants before the next sibling is placed, which fixes the
        // order of draws. A dropped child is not counted.
        if (growStem(tree, *childStem)) keepStem(tree, stem.children, std::move(childStem));
    }
}

void bendLeaf(const ArbaroParams& params, ArbaroTransform& transform)
{
    if (params.leafBend == 0.0f) return;
    const Vec3 position = transform.t;
    Vec3 normal = transform.axisY();
    // Turns the leaf about the vertical so that its normal moves towards the direction away from
    // the tree's z axis; leafBend is the share of the way. Outward at 90 degrees, normal at 30 and
    // leafBend 0.5 turn it by 30.
    const float turn = std::atan2(position.y, position.x) - std::atan2(normal.y, normal.x);
    transform.rotateAbout(turn * params.leafBend * kRadiansToDegrees, {0.0f, 0.0f, 1.0f});
    normal = transform.axisY();
    const float tilt = std::atan2(std::sqrt(normal.x * normal.x + normal.y * normal.y), normal.z);
    transform.rotateX(tilt * params.leafBend * kRadiansToDegrees);
}

void placeLeaves(ArbaroTree& tree, ArbaroStem& stem, const ArbaroSegment& segment)
{
    ArbaroParams& params = *stem.params;
    if (params.leaves <= 0) return;
    // Unlike substemCarry this carry is the stem's own, so each stem and clone starts its leaf
    // count anew.
    const int64_t count = takeCountWithCarry(stem.leafRate, stem.leafCarry);
    if (count <= 0) return;
    const auto i = static_cast<float>(segment.index);
    float f = 0.0f;
    if (segment.index == 0 && stem.parent != nullptr)
        f = safeDivide(stemRadiusAt(*stem.parent, stem.offset), stem.segmentLength);
    const float spacing = (1.0f - f) / static_cast<float>(count);
    ArbaroRandom& random = stem.levelParams->random;
    for (int64_t j = 0; j < count; ++j) {
        if (j % kLeafCancelCheckInterval == 0 && growthStopped(tree)) return;
        const float w = random.spread(spacing * 0.5f) + (spacing * 0.5f + f + static_cast<float>(j) * spacing);
        ArbaroTransform transform = segment.transform;
        childOrientation(stem, transform, (i + w) * stem.segmentLength);
        transform.translate(segment.transform.axisZ() * (w * stem.segmentLength));
        bendLeaf(params, transform);
        stem.leaves.push_back({transform});
    }
}

// ---- Splits ----

void splitStep(ArbaroStem& stem, ArbaroTransform& transform, float angle, int32_t s, int64_t count)
{
    const ArbaroParams& params = *stem.params;
    ArbaroLevelParams& level = *stem.levelParams;
    const float declination = clampedAcos(transform.axisZ().z) * kRadiansToDegrees;
    // A stem already leaning splits less: nSplitAngle 30 with declination 10 and no variation
    // leaves 20, and a lean past the split angle leaves 0.
    const float splitAngle = std::max(0.0f, level.random.spread(level.nSplitAngleV) + level.nSplitAngle - declination);
    transform.rotateX(splitAngle);
    const int64_t remaining = static_cast<int64_t>(stem.segmentCount) - s - 1;
    // Spreads the opposite bend over the segments still to come: 20 degrees at segment 4 of 10
    // leaves five, so splitBend falls by 4 and bendRunningTransform adds it at each.
    if (remaining > 0) stem.splitBend -= splitAngle / static_cast<float>(remaining);

    // The stem that is split passes angle 0 and takes no draws here; clones turn about the
    // vertical, near even spacing when the trunk splits at its base and otherwise by a random
    // amount.
    if (angle > 0.0f) {
        float diverge = 0.0f;
        if (stem.level == 0 && s == 0 && params.baseSplits > 0) {
            diverge = level.random.spread(level.nSplitAngleV) + angle;
        } else {
            const float half = (level.random.spread(1.0f) + 1.0f) * 0.5f;
            const double squared = static_cast<double>(half) * static_cast<double>(half);
            const float side = level.random.spread(1.0f);
            const float spreadAngle = (std::fabs(declination - 90.0f) + 30.0f) * 0.75f;
            diverge = static_cast<float>(squared * static_cast<double>(spreadAngle)) + 20.0f;
            if (side >= 0.0f) diverge = -diverge;
        }
        transform.rotateAbout(diverge, {0.0f, 0.0f, 1.0f});
    }
    // Clones and stem share the children: a rate of 6 with two clones becomes 2 for each.
    if (!stem.measuring) stem.childrenPerSegment /= static_cast<float>(count + 1);
}

// Splits the stem after segment s into clones; returns a segment at which a measuring clone left
// the pruning envelope, or -1.
int32_t splitStem(ArbaroTree& tree, ArbaroStem& stem, int32_t s, const ArbaroTransform& running)
{
    const ArbaroParams& params = *stem.params;
    ArbaroLevelParams& level = *stem.levelParams;
    int64_t count = 0;
    if (stem.level == 0 && s == 0 && params.baseSplits >= 1)
        count = params.baseSplits;
    else
        count = takeCountWithCarry(level.nSegSplits, level.splitCarry);
    if (count <= 0) return -1;

    for (int64_t k = 1; k <= count; ++k) {
        if (growthStopped(tree)) return -1;
        // Copied while the stem is still undivided: its own splitStep comes after the loop, so
        // clones divide the full rate once rather than a reduced one.
        auto clone = makeClone(stem, running);
        ArbaroTransform transform = running;
        const float angle = 360.0f / static_cast<float>(count + 1) * static_cast<float>(k);
        splitStep(*clone, transform, angle, s, count);
        clone->transform = transform;
        if (++tree.splitNesting > kTreeMaxSplitNesting) {
            tree.stop = ArbaroGrowthStop::SplitsTooDeep;
            return -1;
        }
        const int32_t stop = growSegments(tree, *clone, s + 1, clone->segmentCount);
        --tree.splitNesting;
        if (stop >= 0) return stop;
        keepStem(tree, stem.clones, std::move(clone));
    }
    ArbaroTransform discarded = running;
    splitStep(stem, discarded, 0.0f, s, count);
    return -1;
}

// ---- Pruning ----

bool isInsideEnvelope(const ArbaroParams& params, const Vec3& position)
{
    // x runs from 0 at the tree's full height to 1 at the top of the bare base; outside that range
    // the envelope is 0 and no point passes. With treeScale 10, baseSize 0.2, z = 6,
    // pruneWidthPeak 0.5 and pruneWidth 0.4, x and peak are 0.5, so the envelope is 1 and rho must
    // be below 4.
    const float rho = std::sqrt(position.x * position.x + position.y * position.y);
    const float x = (params.treeScale - position.z) / ((1.0f - params.baseSize) * params.treeScale);
    float envelope = 0.0f;
    if (!(x < 0.0f || x > 1.0f)) {
        const float peak = 1.0f - params.pruneWidthPeak;
        envelope =
            x < peak ? std::pow(x / peak, params.prunePowerHigh) : std::pow((1.0f - x) / peak, params.prunePowerLow);
    }
    return envelope * params.pruneWidth > rho / params.treeScale;
}

// Puts back the generator, split carry and bend so that the next pass repeats the same draws. The
// child and leaf carries need no saving, as a measuring stem places neither.
void restoreAfterMeasuring(ArbaroStem& stem, float splitBend)
{
    ArbaroLevelParams& level = *stem.levelParams;
    level.random.seed(level.savedSeed);
    level.splitCarry = level.savedSplitCarry;
    stem.splitBend = splitBend;
    stem.clones.clear();
    stem.segments.clear();
}

void pruneStem(ArbaroTree& tree, ArbaroStem& stem)
{
    const ArbaroParams& params = *stem.params;
    ArbaroLevelParams& level = *stem.levelParams;
    level.savedSeed = level.random.nextWide();
    level.random.seed(level.savedSeed);
    level.savedSplitCarry = level.splitCarry;
    const float splitBend = stem.splitBend;
    const float initialLength = stem.length;
    // Makes growSegments test the envelope and skip children and leaves; makeClone passes the flag
    // on.
    stem.measuring = true;

    int32_t stop = growSegments(tree, stem, 0, stem.segmentCount);
    while (stop >= 0 && stem.length > params.treeScale * 0.001f && !growthStopped(tree)) {
        restoreAfterMeasuring(stem, splitBend);
        const float previousLength = stem.length;
        // Cuts to where the stem left the envelope, aiming no lower than half, and takes off at
        // least a fifteenth of the initial length so that the loop advances. Length 3 with
        // segments of 0.3 leaving at segment 6 becomes 1.8.
        stem.length = std::min(std::max(static_cast<float>(stop) * stem.segmentLength, stem.length * 0.5f),
                               stem.length - initialLength / 15.0f);
        stem.segmentLength = stem.length / static_cast<float>(level.nCurveRes);
        stem.baseRadius = stemBaseRadius(stem);
        if (stem.length > kMinimumStemLength) {
            stop = growSegments(tree, stem, 0, stem.segmentCount);
        } else if (!(stem.length < previousLength)) {
            // A length that no longer shrinks (degenerate scales) would measure forever.
            break;
        }
    }
    // With pruneRatio 0.5 a stem cut from 3 to 1.8 ends at 2.4.
    stem.length = initialLength - (initialLength - stem.length) * params.pruneRatio;
    restoreAfterMeasuring(stem, splitBend);
    stem.measuring = false;
}

// Grows segments start..end-1 from the stem's transform; returns the segment at which a measuring
// stem left the pruning envelope, or -1 when it ran to the end.
int32_t growSegments(ArbaroTree& tree, ArbaroStem& stem, int32_t start, int32_t end)
{
    const ArbaroParams& params = *stem.params;
    ArbaroTransform running = stem.transform;
    for (int32_t s = start; s < end; ++s) {
        if (growthStopped(tree)) return -1;
        // A new stem's first segment keeps its direction; a clone begins at s + 1 and so bends
        // from its first segment.
        if (s > 0) bendRunningTransform(params, stem, running, s);

        ArbaroSegment segment;
        segment.index = s;
        segment.transform = running;
        segment.length = stem.segmentLength;
        segment.lowerRadius = stemRadiusAt(stem, static_cast<float>(s) * stem.segmentLength);
        segment.upperRadius = stemRadiusAt(stem, static_cast<float>(s + 1) * stem.segmentLength);
        buildSubsegments(stem, segment);
        // Stored before children are placed, which read it by reference; they add to the stem's
        // children and leaves, not to its segments, so the reference holds.
        stem.segments.push_back(std::move(segment));

        if (!stem.measuring) {
            if (stem.level < params.levels - 1)
                placeChildStems(tree, stem, stem.segments.back());
            else
                placeLeaves(tree, stem, stem.segments.back());
        }
        running.translate(running.axisZ() * stem.segmentLength);
        if (stem.measuring && !isInsideEnvelope(params, running.t)) return s;
        // No split after the last segment, as a clone would have nothing left to grow.
        if (s < end - 1) {
            const int32_t stop = splitStem(tree, stem, s, running);
            if (stop >= 0) return stop;
        }
    }
    return -1;
}

} // namespace

// ---- Transform ----

Vec3 ArbaroTransform::apply(const Vec3& local) const
{
    return {m[0][0] * local.x + m[0][1] * local.y + m[0][2] * local.z + t.x,
            m[1][0] * local.x + m[1][1] * local.y + m[1][2] * local.z + t.y,
            m[2][0] * local.x + m[2][1] * local.y + m[2][2] * local.z + t.z};
}

void ArbaroTransform::rotateX(float degrees)
{
    const float angle = degrees * kDegreesToRadians;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Matrix3 r = {{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}};
    multiplyRight(m, r);
}

// Tilts by delta about x, then turns by rho about z, both seen from the transform's current frame:
// delta 90 with rho 0 sends the stem axis to -y.
void ArbaroTransform::rotateXZ(float delta, float rho)
{
    const float cd = std::cos(delta * kDegreesToRadians);
    const float sd = std::sin(delta * kDegreesToRadians);
    const float cr = std::cos(rho * kDegreesToRadians);
    const float sr = std::sin(rho * kDegreesToRadians);
    const Matrix3 r = {{cr, -sr * cd, sr * sd}, {sr, cr * cd, -cr * sd}, {0.0f, sd, cd}};
    multiplyRight(m, r);
}

void ArbaroTransform::rotateTilted(float delta, float rho)
{
    const float angle = rho * kDegreesToRadians;
    Matrix3 r;
    axisRotation(delta, {std::cos(angle), std::sin(angle), 0.0f}, r);
    multiplyRight(m, r);
}

// Turns the orientation about an axis given in tree coordinates and leaves the position t as it
// is. A near-zero or NaN axis does nothing, which covers the attraction of a vertical stem.
void ArbaroTransform::rotateAbout(float degrees, Vec3 axis)
{
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (!(length >= kMinimumAxisLength)) return;
    axis = axis * (1.0f / length);
    Matrix3 r;
    axisRotation(degrees, axis, r);
    multiplyLeft(r, m);
}

void ArbaroTransform::translate(const Vec3& offset)
{
    t = t + offset;
}

// ---- Shape and radius ----

float arbaroShapeRatio(float x, int32_t shape)
{
    // x is not limited to 0 to 1. Shape 5 peaks at 0.7 and gives 0.5 at 0.85. An unknown shape
    // gives 0, so level 1 stems get no length and are dropped.
    switch (shape) {
    case 0: return x;
    case 1: return 0.2f + 0.8f * std::sin(std::numbers::pi_v<float> * x);
    case 2: return 0.2f + 0.8f * std::sin(std::numbers::pi_v<float> * x / 2.0f);
    case 3: return 1.0f;
    case 4: return 0.5f + 0.5f * x;
    case 5: return x <= 0.7f ? x / 0.7f : (1.0f - x) / 0.3f;
    case 6: return 1.0f - 0.8f * x;
    case 7: return x <= 0.7f ? 0.5f + 0.5f * x / 0.7f : 0.5f + 0.5f * (1.0f - x) / 0.3f;
    default: return 0.0f;
    }
}

float stemRadiusAt(const ArbaroStem& stem, float h)
{
    const ArbaroParams& params = *stem.params;
    const float taper = stem.levelParams->nTaper;
    const float z = std::min(safeDivide(h, stem.length), 1.0f);
    float unitTaper = 0.0f;
    if (taper <= 1.0f)
        unitTaper = taper;
    else if (taper <= 2.0f)
        unitTaper = 2.0f - taper;
    float radius = (1.0f - unitTaper * z) * stem.baseRadius;

    // A zero radius has no spherical or periodic end to shape (and would divide by zero).
    if (taper > 1.0f && radius > 0.0f) {
        // e is the distance left to the tip. From taper 2 on it is folded to the distance from the
        // nearest multiple of the diameter, which repeats the rounding along the stem: radius 1
        // and e = 5 give |5 - 6| = 1.
        float e = (1.0f - z) * stem.length;
        const float depth = (taper < 2.0f || radius > e) ? 1.0f : taper - 2.0f;
        if (taper >= 2.0f) e = std::fabs(e - std::trunc(e * 0.5f / radius + 0.5f) * 2.0f * radius);
        if (taper > 2.0f || radius > e) {
            // The half-width of a circle of this radius at distance e from its end: radius 1 and e
            // = 0.5 give about 0.866, and e = 0 gives 0.
            const float cap = std::sqrt(std::max(0.0f, radius * radius - (e - radius) * (e - radius)));
            radius = cap * depth + (1.0f - depth) * radius;
        }
    }
    // Flare fades out over the lowest eighth: flare 0.6 multiplies the radius by 1.594 at the
    // ground and by 1 from z = 0.125 up. trunkScale applies over the whole height.
    if (stem.level == 0) {
        // Capped at the f32 range: a negative distance (a child placed before its parent's base) would
        // raise 100 past it.
        const double power = std::pow(100.0, static_cast<double>(std::max(0.0f, 1.0f - 8.0f * z)));
        const auto flarePower =
            static_cast<float>(std::min(power, static_cast<double>(std::numeric_limits<float>::max())));
        radius *= ((flarePower - 1.0f) * params.flare / 100.0f + 1.0f) * params.trunkScale;
    }
    return radius;
}

// ---- Preparing and growing the tree ----

ArbaroParams prepareArbaroParams(const ArbaroTreeParameters& parameters, uint32_t seed)
{
    ArbaroParams params;
    params.baseSplits = parameters.baseSplits;
    params.levels = parameters.levels;
    params.leaves = std::max<int32_t>(0, parameters.leaves);
    params.leafShape = parameters.leafShape;
    params.baseSize = parameters.baseSize;
    params.shape = parameters.shape;
    params.pruneWidthPeak = parameters.pruneWidthPeak;
    params.prunePowerHigh = parameters.prunePowerHigh;
    params.prunePowerLow = parameters.prunePowerLow;
    params.ratio = parameters.ratio;
    params.ratioPower = parameters.ratioPower;
    params.flare = parameters.flare;
    params.lobes = parameters.lobes;
    params.lobeDepth = parameters.lobeDepth;
    params.trunkScale = parameters.trunkScale;
    params.pruneRatio = parameters.pruneRatio;
    params.leafQuality = parameters.leafQuality;
    params.leafDistribution = parameters.leafDistribution;
    params.attraction = parameters.attractionUp / 12.7f;
    params.pruneWidth = parameters.pruneWidth;
    params.leafBend = parameters.leafBend;
    params.leafScaleX = parameters.leafScaleX;
    params.leafScale = parameters.leafScale;
    params.leafStemLength = parameters.leafStemLength;
    params.trunkScaleVariation = parameters.trunkScaleVariation;
    params.smooth = parameters.smooth;
    params.leafCarry = 0.0f;

    static constexpr int32_t kStartRingPoints[kArbaroLevelCount] = {4, 3, 2, 1};
    for (int i = 0; i < kArbaroLevelCount; ++i) {
        const ArbaroLevelParameters& source = parameters.levelParameters[static_cast<std::size_t>(i)];
        ArbaroLevelParams& level = params.levelParams[static_cast<std::size_t>(i)];
        level.level = i;
        level.nBranches = source.nBranches;
        level.nBranchDist = source.nBranchDist;
        level.nRotate = source.nRotate;
        level.nRotateV = source.nRotateV;
        level.nDownAngle = source.nDownAngle;
        level.nDownAngleV = source.nDownAngleV;
        level.nCurveRes = source.nCurveRes;
        level.nSegSplits = source.nSegSplits;
        level.nLength = source.nLength;
        level.nLengthV = source.nLengthV;
        level.nTaper = source.nTaper;
        level.nCurve = source.nCurve;
        level.nCurveV = source.nCurveV;
        level.nCurveBack = source.nCurveBack;
        level.nSplitAngle = source.nSplitAngle;
        level.nSplitAngleV = source.nSplitAngleV;
        level.ringPoints = kStartRingPoints[i];
    }

    ArbaroLevelParams& trunk = params.levelParams[0];
    if (params.lobes > 0) {
        // Smooth 0.5 with five lobes gives exponent 2 and 4 * 5 = 20 points, against 8 from the
        // smoothness alone, so 20 is taken. Without lobes the trunk keeps its starting 4.
        const auto exponent = static_cast<int>(std::clamp(params.smooth * 2.5f + 1.0f, -64.0f, 64.0f));
        const double lobed = std::ldexp(1.0, exponent) * static_cast<double>(params.lobes);
        const double smoothPoints = std::clamp((params.smooth * 2.0f + 1.0f) * 4.0f, -1.0e9f, 1.0e9f);
        const double points = std::max(std::trunc(lobed), std::trunc(smoothPoints));
        trunk.ringPoints = static_cast<int32_t>(std::min(points, static_cast<double>(kTreeMaxRingPoints)));
    }
    for (int i = 1; i < kArbaroLevelCount; ++i) {
        ArbaroLevelParams& level = params.levelParams[static_cast<std::size_t>(i)];
        const float points =
            std::clamp((params.smooth * 1.5f + 1.0f) * static_cast<float>(level.ringPoints), -1.0e9f, 1.0e9f);
        // Three points are the fewest that enclose a cross-section: smooth 0.5 gives 5 at level 1,
        // but level 3 reaches only 1 and is raised to 3.
        level.ringPoints = std::clamp(static_cast<int32_t>(points), 3, kTreeMaxRingPoints);
    }

    // Level 0 starts from the seed; each level's first wide draw seeds the next level.
    params.treeRandom.seed(seed);
    uint64_t chained = seed;
    for (ArbaroLevelParams& level : params.levelParams) {
        level.random.seed(chained);
        chained = level.random.nextWide();
    }
    params.treeScale = parameters.scale + trunk.random.spread(parameters.scaleVariation);
    return params;
}

// Trunks grow fully one after another. If growth stops, the function returns with the reason in
// tree.stop and the stems kept so far still in the tree.
void growArbaroTree(ArbaroTree& tree)
{
    ArbaroParams& params = tree.params;
    ArbaroLevelParams& trunkLevel = params.levelParams[0];
    params.trunkRotation = 0.0f;
    for (int32_t i = 0; i < trunkLevel.nBranches; ++i) {
        if (growthStopped(tree)) return;
        const float angle = trunkLevel.random.spread(360.0f);
        const float distance = trunkLevel.random.spread(trunkLevel.nBranchDist);
        // The orientation draws come from a copy: they do not advance the level's generator.
        ArbaroRandom snapshot = trunkLevel.random;
        ArbaroTransform transform;
        trunkOrientation(params, transform, snapshot);
        // The angle is in degrees but taken as radians here; stored trees depend on it.
        transform.translate({distance * std::sin(angle), distance * std::cos(angle), 0.0f});
        auto trunk = makeStem(params, 0, transform, 0.0f, nullptr);
        // The reference stays valid after the move, since the unique_ptr moves and the stem does
        // not. A trunk is kept before it grows, so one that growStem drops remains in the list
        // without segments.
        ArbaroStem& grown = *trunk;
        keepStem(tree, tree.trunks, std::move(trunk));
        growStem(tree, grown);
    }
}

} // namespace kavro_engine
