/*
 * These tests check the skeleton that growth builds from tree parameters, before any mesh exists.
 * Parameters go from JSON through parsing and seeded preparation into a tree, which growth then
 * fills with trunks, children, clones and leaves. The helpers walk that structure recursively and
 * flatten it to numbers, so two skeletons can be compared exactly. The cases cover seeding,
 * splits, child placement, pruning and early stops. The last one sets up stems by hand to probe
 * the radius formula at its degenerate inputs.
 */
#include "procedural/arbaro_growth.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kavro_engine {
namespace {

using nlohmann::json;

// The tree lives on the heap so that its address stays the same when this struct is returned or
// moved. Stems carry raw pointers to parameters, so a tree that moved in memory could leave such
// pointers dangling.
struct GrownTree {
    std::unique_ptr<ArbaroTree> tree = std::make_unique<ArbaroTree>();
};

// Runs the whole chain from JSON to grown skeleton. The default cancel is an empty function, so
// growth has to accept a tree that has nothing to ask.
GrownTree grow(const json& parameters, uint32_t seed = 1, std::function<bool()> cancel = {})
{
    GrownTree grown;
    grown.tree->params = prepareArbaroParams(parseArbaroParameters(parameters), seed);
    // The callback has to be in place before growth starts, because growth is where it is polled.
    grown.tree->cancelRequested = std::move(cancel);
    growArbaroTree(*grown.tree);
    return grown;
}

// Visits a stem before its descendants, then its children, then its clones, each with their own
// subtrees. The order is fixed, which lets two flattened skeletons be compared position by
// position.
void forEachStem(const ArbaroStem& stem, const std::function<void(const ArbaroStem&)>& visit)
{
    visit(stem);
    for (const auto& child : stem.children)
        forEachStem(*child, visit);
    for (const auto& clone : stem.clones)
        forEachStem(*clone, visit);
}

void forEachStem(const ArbaroTree& tree, const std::function<void(const ArbaroStem&)>& visit)
{
    for (const auto& trunk : tree.trunks)
        forEachStem(*trunk, visit);
}

// A flat list of every number of the skeleton, in traversal order.
std::vector<float> skeletonNumbers(const ArbaroTree& tree)
{
    std::vector<float> numbers;
    forEachStem(tree, [&](const ArbaroStem& stem) {
        numbers.push_back(stem.length);
        numbers.push_back(stem.baseRadius);
        for (const ArbaroSegment& segment : stem.segments) {
            // Each row adds four numbers, taken as a pointer range over the row's storage.
            for (const auto& row : segment.transform.m)
                numbers.insert(numbers.end(), row, row + 4);
            for (const ArbaroSubsegment& sub : segment.subsegments) {
                numbers.insert(numbers.end(), {sub.position.x, sub.position.y, sub.position.z, sub.radius});
            }
        }
        for (const ArbaroLeaf& leaf : stem.leaves) {
            // Leaves add their position alone, so a difference in leaf rotation does not show up
            // in the comparison.
            numbers.insert(numbers.end(), {leaf.transform.t.x, leaf.transform.t.y, leaf.transform.t.z});
        }
    });
    return numbers;
}

// The expected chain is replayed by hand. The generator of level 0 starts from the tree seed, and
// every level first makes one wide draw whose result seeds the next level. The tree's own
// generator keeps the bare seed with nothing drawn. An extra draw anywhere in preparation shifts
// the states checked here, and with them the shape grown for a given seed.
TEST(ArbaroGrowth, LevelGeneratorsAreChainedFromTheSeed)
{
    const ArbaroParams params = prepareArbaroParams(parseArbaroParameters(json::object()), 5);
    ArbaroRandom expected;
    expected.seed(5);
    EXPECT_EQ(params.treeRandom.state, expected.state);
    for (int level = 0; level < kArbaroLevelCount; ++level) {
        const uint64_t next = expected.nextWide();
        if (level == 0) {
            // Level 0 has also drawn the scale variation.
            ArbaroRandom afterScale = expected;
            // The drawn value is dropped, since what matters is the state the draw leaves behind.
            afterScale.spread(0.0f);
            EXPECT_EQ(params.levelParams[0].random.state, afterScale.state);
        } else {
            EXPECT_EQ(params.levelParams[static_cast<std::size_t>(level)].random.state, expected.state) << level;
        }
        // The wide draw of this level becomes the seed of the next one.
        expected.seed(next);
    }
    // This is the default scale unchanged, so the scale variation that was drawn added nothing.
    EXPECT_FLOAT_EQ(params.treeScale, 0.72f);
    EXPECT_EQ(params.levelParams[0].ringPoints, 4);
    EXPECT_EQ(params.levelParams[1].ringPoints, 5);
    EXPECT_EQ(params.levelParams[2].ringPoints, 3);
    EXPECT_EQ(params.levelParams[3].ringPoints, 3);
}

TEST(ArbaroGrowth, SameSeedGivesTheSameSkeletonAndAnotherSeedDoesNot)
{
    // Curve variation and a fractional split count give the seed something to influence. With
    // fully fixed parameters two seeds could grow the same skeleton.
    const json parameters = {{"levels", 3},
                             {"arbaro",
                              {{"levelParams", json::array({{{"nCurveV", 20}, {"nSegSplits", 0.4}, {"nSplitAngle", 30}},
                                                            {{"nCurveV", 40}}})}}}};
    const GrownTree first = grow(parameters, 3);
    const GrownTree second = grow(parameters, 3);
    const GrownTree other = grow(parameters, 4);
    // The floats are compared exactly, without tolerance. A NaN anywhere would fail this too, as
    // NaN never equals itself.
    EXPECT_EQ(skeletonNumbers(*first.tree), skeletonNumbers(*second.tree));
    EXPECT_NE(skeletonNumbers(*first.tree), skeletonNumbers(*other.tree));
}

TEST(ArbaroGrowth, SingleLevelTreeHasNoLeaves)
{
    const GrownTree grown = grow({{"levels", 1}});
    ASSERT_EQ(grown.tree->trunks.size(), 1u);
    const ArbaroStem& trunk = *grown.tree->trunks[0];
    // Eight is the default curve resolution when the parameters hold no "arbaro" object.
    EXPECT_EQ(trunk.segments.size(), 8u);
    EXPECT_TRUE(trunk.leaves.empty());
    EXPECT_TRUE(trunk.children.empty());
}

TEST(ArbaroGrowth, TrunkKeepsItsBaseBareOfChildren)
{
    const GrownTree grown = grow({{"levels", 2}, {"baseSize", 0.3}, {"branchesPerLevel", 40}});
    const ArbaroStem& trunk = *grown.tree->trunks[0];
    // Without this the loop below would pass on a trunk that has no children at all.
    ASSERT_FALSE(trunk.children.empty());
    for (const auto& child : trunk.children)
        EXPECT_GT(child->offset, trunk.length * 0.3f);
}

// Both a 90 degree curve and three splits per segment are asked for, yet a curve resolution of 1
// leaves no later segment for either to act on. The only segment therefore points straight up,
// with an axis z of 1.
TEST(ArbaroGrowth, OneSegmentStemHasNoBendAndNoSplits)
{
    const GrownTree grown =
        grow({{"levels", 1},
              {"arbaro", {{"levelParams", json::array({{{"nCurveRes", 1}, {"nCurve", 90}, {"nSegSplits", 3}}})}}}});
    const ArbaroStem& trunk = *grown.tree->trunks[0];
    ASSERT_EQ(trunk.segments.size(), 1u);
    EXPECT_TRUE(trunk.clones.empty());
    EXPECT_FLOAT_EQ(trunk.segments[0].transform.axisZ().z, 1.0f);
}

// Two base splits give two clones beside the trunk. The trunk takes its share of the split angle
// gradually: 30 degrees over the seven remaining segments is about 4.3 degrees at its second
// segment.
TEST(ArbaroGrowth, BaseSplitsMakeClonesAfterTheFirstSegment)
{
    const GrownTree grown =
        grow({{"levels", 1},
              {"baseSplits", 2},
              {"arbaro", {{"levelParams", json::array({{{"nSplitAngle", 30}, {"nCurveRes", 8}}})}}}});
    const ArbaroStem& trunk = *grown.tree->trunks[0];
    ASSERT_EQ(trunk.clones.size(), 2u);
    for (const auto& clone : trunk.clones) {
        EXPECT_TRUE(clone->isClone);
        // The trunk has 8 segments and the clones branch off after the first, so each clone holds
        // the remaining 7 and starts at index 1.
        ASSERT_EQ(clone->segments.size(), 7u);
        EXPECT_EQ(clone->segments[0].index, 1);
        EXPECT_NEAR(clone->transform.axisZ().z, std::cos(30.0f * 3.14159265f / 180.0f), 1e-5f);
    }
    // The clones are turned 120 and 240 degrees about the vertical, so 120 degrees apart.
    const Vec3 a = trunk.clones[0]->transform.axisZ();
    const Vec3 b = trunk.clones[1]->transform.axisZ();
    // Only the horizontal parts are compared, scaled to unit length, so the shared tilt of 30
    // degrees drops out. Directions 120 degrees apart give a cosine of -0.5.
    const float dot = (a.x * b.x + a.y * b.y) / (std::hypot(a.x, a.y) * std::hypot(b.x, b.y));
    EXPECT_NEAR(dot, -0.5f, 1e-4f);
    // The trunk runs on unrotated; its split angle enters its next bend through splitBend.
    EXPECT_NEAR(trunk.segments[1].transform.axisZ().z, std::cos(30.0f / 7.0f * 3.14159265f / 180.0f), 1e-5f);
}

TEST(ArbaroGrowth, NegativeRotateAlternatesTheChildrensSide)
{
    ArbaroTree tree;
    tree.params = prepareArbaroParams(
        parseArbaroParameters(
            {{"levels", 2},
             {"arbaro", {{"levelParams", json::array({json::object(), {{"nRotate", -90}, {"nBranches", 6}}})}}}}),
        1);
    growArbaroTree(tree);
    const ArbaroStem& trunk = *tree.trunks[0];
    ASSERT_GE(trunk.children.size(), 2u);
    // With nRotateV 0 the children alternate between -90 and +90 degrees about the trunk: their
    // horizontal directions point opposite ways.
    for (std::size_t i = 1; i < trunk.children.size(); ++i) {
        const Vec3 previous = trunk.children[i - 1]->transform.axisZ();
        const Vec3 current = trunk.children[i]->transform.axisZ();
        // A negative dot product means the two horizontal directions are more than 90 degrees
        // apart.
        EXPECT_LT(previous.x * current.x + previous.y * current.y, 0.0f) << i;
    }
}

// Shape 8 has a shape ratio of 0, as the radius test below checks, which leaves first-level stems
// without length. The stem count must then stay at 1, for the trunk alone.
TEST(ArbaroGrowth, EnvelopeShapeDropsFirstLevelStems)
{
    const GrownTree grown = grow({{"levels", 2}, {"arbaro", {{"Shape", 8}}}});
    EXPECT_TRUE(grown.tree->trunks[0]->children.empty());
    EXPECT_EQ(grown.tree->stemCount, 1u);
}

TEST(ArbaroGrowth, PruningKeepsStemsNearTheEnvelope)
{
    const json parameters = {{"levels", 3}, {"pruneRatio", 1.0}, {"pruneWidth", 0.3}};
    const GrownTree pruned = grow(parameters);
    const GrownTree unpruned = grow({{"levels", 3}});
    float prunedLength = 0.0f;
    float unprunedLength = 0.0f;
    // Only level 1 is summed, and clones of that level count too because the traversal visits
    // them.
    forEachStem(*pruned.tree, [&](const ArbaroStem& stem) { prunedLength += stem.level == 1 ? stem.length : 0.0f; });
    forEachStem(*unpruned.tree,
                [&](const ArbaroStem& stem) { unprunedLength += stem.level == 1 ? stem.length : 0.0f; });
    EXPECT_LT(prunedLength, unprunedLength);
    // Pruning must be repeatable as well, so a second growth from the same seed has to match
    // exactly.
    EXPECT_EQ(skeletonNumbers(*pruned.tree), skeletonNumbers(*grow(parameters).tree));
}

TEST(ArbaroGrowth, HelixChildrenPlacedPastTheSegmentEndStayInBounds)
{
    // nBranchDist 6 places children far past their segment on helix stems: the placement must read
    // only existing subsegments (the sanitizer build catches any other read).
    const GrownTree grown = grow({{"levels", 3},
                                  {"arbaro",
                                   {{"levelParams", json::array({json::object(),
                                                                 {{"nCurveV", -40}, {"nBranches", 12}},
                                                                 {{"nBranchDist", 6}, {"nBranches", 8}}})}}}});
    // Guards against a vacuous pass: the finite checks run only on level 2 stems, so at least one
    // must have grown.
    bool sawChild = false;
    forEachStem(*grown.tree, [&](const ArbaroStem& stem) {
        if (stem.level != 2) return;
        sawChild = true;
        EXPECT_TRUE(std::isfinite(stem.transform.t.x) && std::isfinite(stem.transform.t.y) &&
                    std::isfinite(stem.transform.t.z));
    });
    EXPECT_TRUE(sawChild);
}

TEST(ArbaroGrowth, StopsWhenCancelledAndAtTheStemLimit)
{
    // The callback answers true from its sixth call on, so growth has to poll at least six times
    // to be cancelled here.
    int asked = 0;
    const GrownTree cancelled = grow(json::object(), 1, [&asked] { return ++asked > 5; });
    EXPECT_EQ(cancelled.tree->stop, ArbaroGrowthStop::Cancelled);

    // Nominally this asks for 200 x 200 x 200, or 8,000,000, stems at the deepest level. Growth
    // has to stop by itself and record the reason.
    const GrownTree huge = grow(
        {{"leafCount", 0},
         {"arbaro",
          {{"levelParams",
            json::array({{{"nBranches", 1}}, {{"nBranches", 200}}, {{"nBranches", 200}}, {{"nBranches", 200}}})}}}});
    EXPECT_EQ(huge.tree->stop, ArbaroGrowthStop::TooManyStems);
}

TEST(ArbaroGrowth, ZeroRadiusAndZeroLengthStemsStayFinite)
{
    EXPECT_EQ(arbaroShapeRatio(0.5f, 8), 0.0f);
    EXPECT_FLOAT_EQ(arbaroShapeRatio(0.5f, 3), 1.0f);
    EXPECT_FLOAT_EQ(arbaroShapeRatio(0.35f, 5), 0.5f);

    ArbaroParams params = prepareArbaroParams(parseArbaroParameters(json::object()), 1);
    // Tapers above 1 up to 3 are tried in three states: no length and no radius, length without
    // radius, then both with a position close to the tip. Zero length matters most, since a
    // position relative to the length would divide by zero.
    for (float taper : {1.5f, 2.0f, 2.5f, 3.0f}) {
        ArbaroStem stem;
        stem.params = &params;
        // The stem points into this same params object, so changing the taper here reaches the
        // stem without rebuilding it.
        params.levelParams[1].nTaper = taper;
        stem.levelParams = &params.levelParams[1];
        stem.level = 1;
        stem.length = 0.0f;
        stem.baseRadius = 0.0f;
        EXPECT_TRUE(std::isfinite(stemRadiusAt(stem, 0.5f))) << taper;
        stem.length = 1.0f;
        EXPECT_TRUE(std::isfinite(stemRadiusAt(stem, 0.5f))) << taper;
        stem.baseRadius = 0.1f;
        EXPECT_TRUE(std::isfinite(stemRadiusAt(stem, 0.99f))) << taper;
    }
}

} // namespace
} // namespace kavro_engine
