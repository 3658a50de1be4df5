// Estimating a tree's size from its parameters, level by level, as the growth will build it.

#include "procedural/arbaro_size_estimate.hpp"

#include "procedural/arbaro_growth.hpp"
#include "procedural/arbaro_mesh.hpp"
#include "procedural/mesh_vertex_budget.hpp"
#include "procedural/procedural_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

constexpr std::string_view kTreeBudgetSubject = "Tree";

// Rings along one stem: one at the base, then one per subsegment (see the subsegment rules of the
// growth: helices and periodic tapers sample each segment, spherical ends and flares one segment).
double ringsPerStem(const ArbaroParams& params, const ArbaroLevelParams& level)
{
    const double segments = std::max(1, level.nCurveRes);
    double perSegment = 1.0;
    if (level.nCurveV < 0.0f)
        perSegment = 10.0;
    else if (level.nTaper > 2.0f)
        perSegment = 20.0;
    double rings = 1.0 + segments * perSegment;
    if (level.nCurveV >= 0.0f && level.nTaper > 1.0f && level.nTaper <= 2.0f) rings += 9.0;
    if (level.level == 0 && params.flare != 0.0f) rings += 9.0;
    return rings;
}

// Stems one grown stem becomes through splits: each segment clones it nSegSplits times on average,
// and the clones split again further up.
double clonesPerStem(const ArbaroParams& params, const ArbaroLevelParams& level)
{
    const double splits = std::max(0.0f, level.nSegSplits);
    double clones = std::pow(1.0 + splits, std::max(0, level.nCurveRes - 1));
    if (level.level == 0 && params.baseSplits > 0) clones *= 1.0 + params.baseSplits;
    return clones;
}

double pointsPerLeaf(const ArbaroParams& params)
{
    constexpr double kSphereLeafPoints = 12.0;
    if (params.leafShape == kTreeSphereLeafShape) return kSphereLeafPoints;
    return discLeafTriangleCount(params.leafShape) + 2.0;
}

} // namespace

ArbaroSizeEstimate estimateArbaroTreeSize(const ArbaroTreeParameters& parameters)
{
    const ArbaroParams params = prepareArbaroParams(parameters, 0);
    ArbaroSizeEstimate estimate;
    // Children share out their parent's branch count among its clones, so each level grows from the
    // stems of the level above before splitting.
    double parents = 1.0;
    for (int32_t i = 0; i < params.levels && i < kArbaroLevelCount; ++i) {
        const ArbaroLevelParams& level = params.levelParams[static_cast<std::size_t>(i)];
        const double grown = parents * std::max(0, level.nBranches);
        const double stems = grown * clonesPerStem(params, level);
        estimate.stems += stems;
        estimate.vertices += stems * ringsPerStem(params, level) * std::max(1, level.ringPoints);
        if (i == params.levels - 1 && i > 0)
            estimate.leaves = stems * params.leaves * static_cast<double>(std::max(0.0f, params.leafQuality));
        parents = grown;
    }
    estimate.vertices += estimate.leaves * pointsPerLeaf(params);
    return estimate;
}

std::optional<std::string> arbaroSizeBudgetError(const ArbaroSizeEstimate& estimate)
{
    return meshVertexBudgetError(kTreeBudgetSubject, estimate.vertices);
}

} // namespace kavro_engine
