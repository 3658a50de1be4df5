/*
 * These tests pin how a JSON object becomes the tree parameter record: defaults, type checks,
 * rounding, clamping and precedence. Plain keys such as "levels" are read beside an optional
 * "arbaro" object, whose entries override them and whose mere presence changes the per-level
 * defaults. Reading never reports an error here; bad input ends as a default or a value in range.
 * One helper flattens the record to numbers so that two reads can be compared.
 */
#include "procedural/arbaro_parameters.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kavro_engine {
namespace {

using nlohmann::json;

// These defaults hold when there is no "arbaro" object. Level 0 differs from the rest: one branch,
// no rotation or down angle, and full instead of half length.
TEST(ArbaroParameters, EmptyObjectGivesTheDefaults)
{
    const ArbaroTreeParameters p = parseArbaroParameters(json::object());
    EXPECT_EQ(p.levels, 4);
    EXPECT_FLOAT_EQ(p.scale, 0.72f);
    EXPECT_EQ(p.leaves, 32);
    EXPECT_FLOAT_EQ(p.leafScale, 0.08f);
    EXPECT_EQ(p.leafShape, "0");
    EXPECT_EQ(p.shape, 0);
    EXPECT_EQ(p.leafDistribution, 4);
    const int branches[] = {1, 4, 4, 4};
    for (int level = 0; level < kArbaroLevelCount; ++level) {
        const ArbaroLevelParameters& l = p.levelParameters[static_cast<std::size_t>(level)];
        EXPECT_EQ(l.nBranches, branches[level]) << level;
        EXPECT_EQ(l.nCurveRes, 8) << level;
        EXPECT_FLOAT_EQ(l.nRotate, level == 0 ? 0.0f : 120.0f);
        EXPECT_FLOAT_EQ(l.nDownAngle, level == 0 ? 0.0f : 30.0f);
        EXPECT_FLOAT_EQ(l.nLength, level == 0 ? 1.0f : 0.5f);
        EXPECT_FLOAT_EQ(l.nTaper, 1.0f);
        EXPECT_FLOAT_EQ(l.nBranchDist, 1.0f);
    }
}

// Every number of the record, for comparing two reads.
std::vector<double> fieldsOf(const ArbaroTreeParameters& p)
{
    // A published key that affects only a field not listed here would fail the published defaults
    // test, because changing it would leave this vector the same. Add the field here when adding
    // such a key.
    std::vector<double> fields = {double(p.levels),
                                  double(p.lobes),
                                  double(p.baseSplits),
                                  double(p.shape),
                                  double(p.leafDistribution),
                                  p.baseSize,
                                  p.leafQuality,
                                  p.leafBend,
                                  p.smooth,
                                  p.flare,
                                  p.ratio,
                                  p.attractionUp,
                                  double(p.leaves),
                                  p.ratioPower,
                                  p.pruneRatio,
                                  p.pruneWidth,
                                  p.pruneWidthPeak,
                                  p.prunePowerLow,
                                  p.prunePowerHigh,
                                  p.lobeDepth,
                                  p.scale,
                                  p.scaleVariation,
                                  p.trunkScale,
                                  p.trunkScaleVariation,
                                  p.leafScale,
                                  p.leafScaleX,
                                  p.leafStemLength};
    // Branch count and curve resolution are the per-level values that take part in the comparison.
    for (const ArbaroLevelParameters& level : p.levelParameters) {
        fields.push_back(level.nBranches);
        fields.push_back(level.nCurveRes);
    }
    return fields;
}

// Works in both directions. Reading the published defaults must give the same record as reading
// nothing, and changing one published key at a time must give a different one. The second half
// catches a key that is published but misspelt or ignored by the reader.
TEST(ArbaroParameters, PublishedDefaultsAreWhatMissingKeysReadAs)
{
    const json defaults = treeParameterDefaults();
    const std::vector<double> empty = fieldsOf(parseArbaroParameters(json::object()));
    EXPECT_EQ(fieldsOf(parseArbaroParameters(defaults)), empty);
    // Each published key is one the reader takes: another value changes the record.
    for (const auto& [key, value] : defaults.items()) {
        json other = json::object();
        // The replacement keeps the JSON type, since a float given for an integer key can fall
        // back to the default and look like no change. An integer becomes 1, or 2 where the
        // default is already 1; other values become 0.1. A new key whose default is 0.1, or is
        // clamped back to its default from there, would fail here.
        if (value.is_number_integer())
            other[key] = value.get<int>() == 1 ? 2 : 1;
        else
            other[key] = 0.1;
        EXPECT_NE(fieldsOf(parseArbaroParameters(other)), empty) << key;
    }
}

// With an "arbaro" object, even an empty one, the branch counts become 1, 10, 5, 5 and
// "branchesPerLevel" no longer sets them: the 9 given here has no effect. Curve resolution drops
// from 8 to 3 or 1.
TEST(ArbaroParameters, AnArbaroObjectChangesThePerLevelDefaults)
{
    const ArbaroTreeParameters p = parseArbaroParameters(json{{"arbaro", json::object()}, {"branchesPerLevel", 9}});
    const int branches[] = {1, 10, 5, 5};
    const int curveRes[] = {3, 3, 1, 1};
    for (int level = 0; level < kArbaroLevelCount; ++level) {
        EXPECT_EQ(p.levelParameters[static_cast<std::size_t>(level)].nBranches, branches[level]) << level;
        EXPECT_EQ(p.levelParameters[static_cast<std::size_t>(level)].nCurveRes, curveRes[level]) << level;
    }
    // A non-object "arbaro" is no "arbaro" at all.
    const ArbaroTreeParameters q = parseArbaroParameters(json{{"arbaro", 5}, {"branchesPerLevel", 9}});
    // Here the 9 does count, and curve resolution is back at 8, because the number 5 under
    // "arbaro" is ignored.
    EXPECT_EQ(q.levelParameters[1].nBranches, 9);
    EXPECT_EQ(q.levelParameters[1].nCurveRes, 8);
}

TEST(ArbaroParameters, ReadsClampsAndOverridesAsTabled)
{
    // Each case brings its own check because the cases look at different fields of the record.
    struct Case {
        const char* name;
        json parameters;
        std::function<void(const ArbaroTreeParameters&)> check;
    };
    // Integer keys reject floats, so a "levels" of 2.0 reads as the default 4, not as 2. The huge
    // unsigned value must give 4 too; wrapped to -1 it would clamp to 1. Negative leaf counts lose
    // their sign, so -40 gives 40, and -32768 gives 32767 because 32768 does not fit 16 signed
    // bits. "length" is raised from 0.01 to 0.05, while the "Scale" override keeps 0.01 and is
    // limited only by what a float can hold.
    const Case cases[] = {
        {"levels above range", {{"levels", 9}}, [](const auto& p) { EXPECT_EQ(p.levels, 4); }},
        {"levels below range", {{"levels", 0}}, [](const auto& p) { EXPECT_EQ(p.levels, 1); }},
        {"levels as float", {{"levels", 2.0}}, [](const auto& p) { EXPECT_EQ(p.levels, 4); }},
        {"levels as huge unsigned",
         {{"levels", 18446744073709551615ULL}},
         [](const auto& p) { EXPECT_EQ(p.levels, 4); }},
        {"Levels override clamped",
         {{"levels", 2}, {"arbaro", {{"Levels", 7}}}},
         [](const auto& p) { EXPECT_EQ(p.levels, 4); }},
        {"leaf count below zero", {{"leafCount", -40}}, [](const auto& p) { EXPECT_EQ(p.leaves, 40); }},
        {"leaf count beyond its clamp", {{"leafCount", 50000}}, [](const auto& p) { EXPECT_EQ(p.leaves, 10000); }},
        {"Leaves far below zero",
         {{"arbaro", {{"Leaves", -100000}}}},
         [](const auto& p) { EXPECT_EQ(p.leaves, 32767); }},
        {"Leaves above maximum", {{"arbaro", {{"Leaves", 40000}}}}, [](const auto& p) { EXPECT_EQ(p.leaves, 32767); }},
        {"Leaves at the i16 minimum",
         {{"arbaro", {{"Leaves", -32768}}}},
         [](const auto& p) { EXPECT_EQ(p.leaves, 32767); }},
        {"Shape above range", {{"arbaro", {{"Shape", 12}}}}, [](const auto& p) { EXPECT_EQ(p.shape, 8); }},
        {"runaway per-level counts cut to their ranges",
         {{"arbaro", {{"levelParams", {{{"nCurveRes", 1e8}, {"nBranches", 1e6}}, {{"nCurveRes", 64.4}}}}}}},
         [](const auto& p) {
             // Per-level counts accept floats, unlike "levels". 1e8 has to be cut before it is
             // used as an integer, as it would otherwise ask for that many segments.
             EXPECT_EQ(p.levelParameters[0].nCurveRes, 64);
             EXPECT_EQ(p.levelParameters[0].nBranches, 255);
             EXPECT_EQ(p.levelParameters[1].nCurveRes, 64);
         }},
        {"runaway Lobes and 0BaseSplits cut to their ranges",
         {{"arbaro", {{"Lobes", 100000}, {"0BaseSplits", 2000000000}}}},
         [](const auto& p) {
             EXPECT_EQ(p.lobes, 255);
             EXPECT_EQ(p.baseSplits, 255);
         }},
        {"LeafDistrib below range",
         {{"arbaro", {{"LeafDistrib", -3}}}},
         [](const auto& p) { EXPECT_EQ(p.leafDistribution, 0); }},
        {"length clamped", {{"length", 0.01}}, [](const auto& p) { EXPECT_FLOAT_EQ(p.scale, 0.05f); }},
        {"Scale override unclamped",
         {{"arbaro", {{"Scale", 0.01}}}},
         [](const auto& p) { EXPECT_FLOAT_EQ(p.scale, 0.01f); }},
        {"Scale beyond f32 saturates",
         {{"arbaro", {{"Scale", 1e300}}}},
         [](const auto& p) { EXPECT_FLOAT_EQ(p.scale, std::numeric_limits<float>::max()); }},
        {"fractional branch count rounds half away",
         {{"arbaro", {{"levelParams", json::array({json::object(), {{"nBranches", 2.5}}, {{"nBranches", -2.5}}})}}}},
         [](const auto& p) {
             // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even
             // would give 2 and -2. The sign survives, unlike that of a leaf count.
             EXPECT_EQ(p.levelParameters[1].nBranches, 3);
             EXPECT_EQ(p.levelParameters[2].nBranches, -3);
         }},
        {"zero curve resolution reads as one",
         {{"arbaro", {{"levelParams", json::array({{{"nCurveRes", 0}}})}}}},
         [](const auto& p) { EXPECT_EQ(p.levelParameters[0].nCurveRes, 1); }},
        {"levels two zero the deeper branch counts",
         {{"levels", 2},
          {"arbaro",
           {{"levelParams", json::array({json::object(), json::object(), {{"nBranches", 7}}, {{"nBranches", 7}}})}}}},
         [](const auto& p) {
             // Levels at or beyond the level count get no branches, even where the input names 7
             // for them. Level 1 is still in use and takes its "arbaro" default of 10.
             EXPECT_EQ(p.levelParameters[1].nBranches, 10);
             EXPECT_EQ(p.levelParameters[2].nBranches, 0);
             EXPECT_EQ(p.levelParameters[3].nBranches, 0);
         }},
        {"wrong types fall back",
         {{"length", "long"}, {"lobes", 2.0}, {"arbaro", {{"LeafShape", 3}, {"Ratio", "x"}, {"levelParams", 4}}}},
         [](const auto& p) {
             // A value of the wrong type counts as missing, and one bad entry does not spoil the
             // others. The number under "levelParams" must simply be tolerated.
             EXPECT_FLOAT_EQ(p.scale, 0.72f);
             EXPECT_EQ(p.lobes, 0);
             EXPECT_EQ(p.leafShape, "0");
             EXPECT_FLOAT_EQ(p.ratio, 0.05f);
         }},
        {"plain keys with their overrides",
         {{"baseSize", 2.0},
          {"trunkRadius", 0.0},
          {"leafSize", 0.5},
          {"arbaro", {{"LeafShape", "sphere"}, {"0BaseSplits", 3}, {"BaseSize", 2.0}, {"LeafScale", 0.2}}}},
         [](const auto& p) {
             EXPECT_EQ(p.leafShape, "sphere");
             // Overrides win over plain keys: "LeafScale" 0.2 beats "leafSize" 0.5, and "BaseSize"
             // keeps its 2.0 unclamped. The plain "trunkRadius" of 0 ends as 0.05, so it cannot
             // make the trunk vanish.
             EXPECT_EQ(p.baseSplits, 3);
             EXPECT_FLOAT_EQ(p.baseSize, 2.0f);
             EXPECT_FLOAT_EQ(p.trunkScale, 0.05f);
             EXPECT_FLOAT_EQ(p.leafScale, 0.2f);
         }},
        {"not an object", json::array({1, 2}), [](const auto& p) { EXPECT_EQ(p.levels, 4); }},
    };
    for (const Case& c : cases) {
        // The checks sit in lambdas, so without the trace a failure would not say which case it
        // came from.
        SCOPED_TRACE(c.name);
        c.check(parseArbaroParameters(c.parameters));
    }
}

} // namespace
} // namespace kavro_engine
