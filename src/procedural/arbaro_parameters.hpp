#pragma once

// The tree generator's parameters: one flat, fully defaulted and clamped record read from a
// definition's "parameters" object (plain camel-case keys, overridden by the Arbaro names of an
// optional nested "arbaro" object with its per-level "levelParams").

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace kavro_engine {

// One branch level: 0 is the trunk, 1 to 3 its children, grandchildren and so on.
struct ArbaroLevelParameters {
    int32_t nBranches = 0;    // children per stem (trunks for level 0)
    int32_t nCurveRes = 1;    // segments per stem, at least 1
    float nTaper = 1.0f;      // 0..1 conical, 1..2 spherical end, over 2 periodic
    float nSplitAngle = 0.0f; // degrees
    float nSplitAngleV = 0.0f;
    float nBranchDist = 1.0f;
    float nRotate = 0.0f; // degrees; negative alternates
    float nRotateV = 0.0f;
    float nDownAngle = 0.0f;  // degrees
    float nDownAngleV = 0.0f; // negative: depends on the position along the parent
    float nCurve = 0.0f;      // degrees over the whole stem
    float nCurveV = 0.0f;     // negative: helix
    float nCurveBack = 0.0f;
    float nLength = 0.0f;
    float nLengthV = 0.0f;
    float nSegSplits = 0.0f; // mean clones per segment
};

inline constexpr int kArbaroLevelCount = 4;

struct ArbaroTreeParameters {
    std::array<ArbaroLevelParameters, kArbaroLevelCount> levelParameters;
    int32_t levels = 4;
    int32_t lobes = 0;
    int32_t baseSplits = 0;
    std::string leafShape = "0";
    uint8_t shape = 0;
    uint8_t leafDistribution = 4;
    float baseSize = 0.25f;
    float leafQuality = 1.0f;
    float leafBend = 0.3f;
    float smooth = 0.5f;
    float flare = 0.0f;
    float ratio = 0.05f;
    float attractionUp = 0.0f;
    int16_t leaves = 32; // never negative
    float ratioPower = 1.0f;
    float pruneRatio = 0.0f;
    float pruneWidth = 0.5f;
    float pruneWidthPeak = 0.5f;
    float prunePowerLow = 0.5f;
    float prunePowerHigh = 0.5f;
    float lobeDepth = 0.0f;
    float scale = 0.72f;
    float scaleVariation = 0.0f;
    float trunkScale = 1.0f;
    float trunkScaleVariation = 0.0f;
    float leafScale = 0.08f;
    float leafScaleX = 1.0f;
    float leafStemLength = 0.5f;
};

// Never fails: a missing key, a value of the wrong type or a non-object "arbaro" gives the default.
ArbaroTreeParameters parseArbaroParameters(const nlohmann::json& parameters);

// The value parseArbaroParameters takes for each top-level key it reads when the key is missing:
// integers as JSON integers, the others as their float widened to double.
nlohmann::json treeParameterDefaults();

} // namespace kavro_engine
