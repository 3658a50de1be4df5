// Tree size estimates: ordinary and dense trees grow within their estimate, runaway parameter sets
// are refused before growth with the estimate and the budget in the message.

#include "procedural/arbaro_size_estimate.hpp"

#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kavro_engine {
namespace {

using nlohmann::json;

// Runs the real generator, so the estimate is compared with an actual mesh and the refusal is seen
// as a caller sees it.
ProceduralGenerationResult generateTree(const json& parameters)
{
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    definition.seed = 1;
    definition.parameters = parameters;
    ProceduralGenerationContext context;
    context.seed = definition.seed;
    return ArbaroTreeGenerator().generate(definition, context);
}

TEST(ArbaroSizeEstimate, ParameterSetsPassOrAreRefused)
{
    const json dense = {{"levels", 4},      {"branchesPerLevel", 12}, {"segmentsPerBranch", 12},
                        {"leafCount", 60},  {"baseSplits", 2},        {"lobes", 5},
                        {"lobeDepth", 0.1}, {"flare", 0.6},           {"smooth", 1.0}};
    // A zero in stems, vertices or leaves means that the number is not checked for that case.
    struct Case {
        const char* name;
        json parameters;
        double stems;
        double vertices;
        double leaves;
        bool refused;
    };
    // Stems add up level by level: the defaults give 1 + 4 + 16 + 64 = 85, and 64 deepest stems
    // with 32 leaves each give 2048. Sixteen branches give 1 + 16 + 256 + 4096 = 4369 stems and
    // 4096 x 400 = 1,638,400 leaves.
    const Case cases[] = {
        {"defaults", json::object(), 85, 0, 2048, false},
        {"arbaro defaults", {{"arbaro", json::object()}}, 301, 0, 8000, false},
        {"dense benchmark", dense, 0, 0, 0, false},
        {"sixteen branches",
         {{"levels", 4}, {"branchesPerLevel", 16}, {"segmentsPerBranch", 32}, {"leafCount", 400}},
         4369,
         0,
         1638400,
         true},
        {"forty branches",
         {{"levels", 4}, {"branchesPerLevel", 40}, {"segmentsPerBranch", 32}, {"leafCount", 400}},
         65641,
         0,
         25600000,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArbaroSizeEstimate estimate = estimateArbaroTreeSize(parseArbaroParameters(c.parameters));
        if (c.stems > 0) {
            EXPECT_DOUBLE_EQ(estimate.stems, c.stems);
        }
        if (c.vertices > 0) {
            EXPECT_DOUBLE_EQ(estimate.vertices, c.vertices);
        }
        if (c.leaves > 0) {
            EXPECT_DOUBLE_EQ(estimate.leaves, c.leaves);
        }
        EXPECT_EQ(arbaroSizeBudgetError(estimate).has_value(), c.refused);
        // Refused sets are never grown here, as the estimate is what keeps their cost away.
        if (c.refused) continue;
        const ProceduralGenerationResult grown = generateTree(c.parameters);
        ASSERT_TRUE(grown.succeeded()) << grown.error;
        // The estimate must be an upper bound on the vertices. One that is too low would let a
        // tree outgrow the budget it was checked against.
        EXPECT_LE(static_cast<double>(grown.mesh.vertices.size()), estimate.vertices);
    }
}

TEST(ArbaroSizeEstimate, GenerationFailsAtOnceNamingEstimateAndBudget)
{
    // This is the forty branches set from the table above: 40 x 40 x 40 deepest stems with 400
    // leaves each come to 25,600,000 leaves.
    const ProceduralGenerationResult result =
        generateTree({{"levels", 4}, {"branchesPerLevel", 40}, {"segmentsPerBranch", 32}, {"leafCount", 400}});
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(result.mesh.vertices.empty());
    EXPECT_EQ(result.error, "Tree is too large: an estimated " + std::string("X") +
                                " vertices exceed the budget of 2000000 vertices");
}

} // namespace
} // namespace kavro_engine
