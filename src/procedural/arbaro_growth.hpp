#pragma once

// Growth of the tree skeleton after the Arbaro method: trunks, their segments and subsegments (the
// sampled centre line with radii), clones made by splits, child stems of up to four levels and
// leaves. Growth is deterministic: the same parameters and seed give the same skeleton draw for
// draw, so the order of every random draw below is part of the result.

#include "document/value_types.hpp"
#include "procedural/arbaro_parameters.hpp"
#include "procedural/arbaro_random.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro_engine {

// Orientation and position of a stem, segment or leaf. Column 2 of m is the local Z axis (the growth
// direction), column 1 the local Y axis (a leaf's normal). A local point p maps to m p + t. Only the
// upper 3x3 of m takes part; angles are in degrees.
struct ArbaroTransform {
    float m[4][4] = {
        {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    Vec3 t;

    Vec3 axisY() const { return {m[0][1], m[1][1], m[2][1]}; }
    Vec3 axisZ() const { return {m[0][2], m[1][2], m[2][2]}; }
    Vec3 apply(const Vec3& local) const;

    void rotateX(float degrees);                // m = m Rx
    void rotateXZ(float delta, float rho);      // m = m Rz(rho) Rx(delta)
    void rotateTilted(float delta, float rho);  // m = m R(delta about (cos rho, sin rho, 0))
    void rotateAbout(float degrees, Vec3 axis); // m = R m; position unchanged
    void translate(const Vec3& offset);         // offset in global coordinates
};

// Per-level state shared by every stem of one level, mutated while the tree grows.
struct ArbaroLevelParams {
    int32_t level = 0;
    int32_t nBranches = 0;
    float nBranchDist = 1.0f;
    float nRotate = 0.0f;
    float nRotateV = 0.0f;
    float nDownAngle = 0.0f;
    float nDownAngleV = 0.0f;
    int32_t nCurveRes = 1;
    float nSegSplits = 0.0f;
    float nLength = 0.0f;
    float nLengthV = 0.0f;
    float nTaper = 1.0f;
    float nCurve = 0.0f;
    float nCurveV = 0.0f;
    float nCurveBack = 0.0f;
    float nSplitAngle = 0.0f;
    float nSplitAngleV = 0.0f;
    float substemCarry = 0.0f; // rounding carry of child counts
    float splitCarry = 0.0f;   // rounding carry of clone counts
    int32_t ringPoints = 0;    // points per cross-section ring of the mesh
    ArbaroRandom random;
    uint64_t savedSeed = 0;       // saved by the pruning pass
    float savedSplitCarry = 0.0f; // saved by the pruning pass
};

struct ArbaroParams {
    int32_t baseSplits = 0;
    int32_t levels = 4;
    int32_t leaves = 0; // never negative
    float treeScale = 0.0f;
    std::string leafShape;
    float baseSize = 0.0f;
    int32_t shape = 0;
    float pruneWidthPeak = 0.0f;
    float prunePowerHigh = 0.0f;
    float prunePowerLow = 0.0f;
    float ratio = 0.0f;
    float ratioPower = 0.0f;
    float flare = 0.0f;
    int32_t lobes = 0;
    float lobeDepth = 0.0f;
    float trunkScale = 0.0f;
    float pruneRatio = 0.0f;
    float leafQuality = 0.0f;
    int32_t leafDistribution = 0;
    float attraction = 0.0f; // attractionUp / 12.7
    float pruneWidth = 0.0f;
    float leafBend = 0.0f;
    float leafScaleX = 0.0f;
    float leafScale = 0.0f;
    float leafStemLength = 0.0f;
    float trunkScaleVariation = 0.0f;
    float smooth = 0.0f;
    std::array<ArbaroLevelParams, kArbaroLevelCount> levelParams;
    ArbaroRandom treeRandom; // shared by the mesh's trunk cross-sections
    float leafCarry = 0.0f;
    float trunkRotation = 0.0f;
};

struct ArbaroSubsegment {
    Vec3 position; // global
    float radius = 0.0f;
    float distance = 0.0f; // along the segment
};

struct ArbaroSegment {
    int32_t index = 0;
    ArbaroTransform transform; // lower end
    float length = 0.0f;
    float lowerRadius = 0.0f;
    float upperRadius = 0.0f;
    bool helix = false;
    std::vector<ArbaroSubsegment> subsegments;
};

struct ArbaroLeaf {
    ArbaroTransform transform; // Z along the leaf, Y its normal
};

struct ArbaroStem {
    ArbaroParams* params = nullptr;
    ArbaroLevelParams* levelParams = nullptr; // level min(3, level)
    int32_t level = 0;
    ArbaroTransform transform;
    float offset = 0.0f;          // distance of the base from the parent's base
    ArbaroStem* parent = nullptr; // for a clone: the parent of the stem it was cloned from
    std::vector<ArbaroSegment> segments;
    std::vector<std::unique_ptr<ArbaroStem>> clones;
    std::vector<std::unique_ptr<ArbaroStem>> children;
    std::vector<ArbaroLeaf> leaves;
    bool measuring = false;
    float leafRate = 0.0f;
    float leafCarry = 0.0f; // the stem's own rounding carry of leaf counts
    float splitBend = 0.0f;
    int32_t segmentCount = 0;
    float length = 0.0f;
    float maxChildLength = 0.0f;
    float segmentLength = 0.0f;
    float baseRadius = 0.0f;
    float childrenPerSegment = 0.0f;
    float childRotation = 0.0f;
    bool isClone = false;
};

// Why growth ended early; the skeleton is then incomplete and is not meshed.
enum class ArbaroGrowthStop {
    None,
    Cancelled,
    TooManyStems,  // more stems than the tree's stem table holds
    SplitsTooDeep, // clones nested deeper than the call stack safely allows
};

struct ArbaroTree {
    ArbaroParams params;
    std::vector<std::unique_ptr<ArbaroStem>> trunks;
    std::function<bool()> cancelRequested; // optional; asked at every stem, segment and batch of leaves
    ArbaroGrowthStop stop = ArbaroGrowthStop::None;
    std::size_t stemCount = 0; // stems kept in the skeleton
    int32_t splitNesting = 0;
};

ArbaroParams prepareArbaroParams(const ArbaroTreeParameters& parameters, uint32_t seed);

// Grows tree.params into tree.trunks. Stops early (tree.stop) when cancelled or past a limit.
void growArbaroTree(ArbaroTree& tree);

// Crown shape ratio r(x, shape) for shapes 0..8; other shapes give 0.
float arbaroShapeRatio(float x, int32_t shape);

// Radius of a stem at distance h from its base, with taper, spherical or periodic end and flare.
float stemRadiusAt(const ArbaroStem& stem, float h);

} // namespace kavro_engine
