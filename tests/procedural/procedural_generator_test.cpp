/*
 * Checks the rules that generators and their callers share, without a queue or a worker thread.
 * The registry is tested for order, uniqueness and exact lookup by id. The generation context is
 * tested for how cancellation and progress combine, and for the folders and dependency paths
 * derived from an asset. The result is tested for what counts as success, starting from a
 * one-triangle result that each case alters in one respect.
 */
#include "procedural/procedural_generator.hpp"
#include "procedural/procedural_generator_registry.hpp"

#include "test_generators.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(ProceduralGeneratorRegistry, ListsGeneratorsInRegistrationOrderAndKeepsTheFirstOfAnId)
{
    ProceduralGeneratorRegistry registry;
    const auto text = std::make_shared<test::TestGenerator>("text");
    // The ids are in neither alphabetical nor reverse order, so a registry that listed them by
    // sorted key would fail.
    const std::vector<std::string> ids = {"tree", "zeta", "alpha", "m", "b"};
    for (const std::string& id : ids)
        EXPECT_TRUE(registry.registerGenerator(std::make_shared<test::TestGenerator>(id)));
    EXPECT_TRUE(registry.registerGenerator(text));
    // Registering the same object again is refused just like a different generator with the same
    // id.
    EXPECT_FALSE(registry.registerGenerator(text));
    EXPECT_FALSE(registry.registerGenerator(std::make_shared<test::TestGenerator>("text", nullptr, 7)));

    std::vector<std::string> listed;
    for (const ProceduralGeneratorDescriptor& descriptor : registry.list())
        listed.push_back(descriptor.id);
    std::vector<std::string> expected = ids;
    expected.push_back("text");
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(registry.find("text"), text);
    // The refused duplicate had version 7. Version 1 shows that the first registration was not
    // replaced.
    EXPECT_EQ(registry.find("text")->descriptor().version, 1u);
}

// Lookup is case-sensitive and does not match by prefix, and a failed lookup gives null.
TEST(ProceduralGeneratorRegistry, RefusesNullAndEmptyIdsAndFindsOnlyExactIds)
{
    ProceduralGeneratorRegistry registry;
    EXPECT_FALSE(registry.registerGenerator(nullptr));
    EXPECT_FALSE(registry.registerGenerator(std::make_shared<test::TestGenerator>("")));
    EXPECT_TRUE(registry.list().empty());
    ASSERT_TRUE(registry.registerGenerator(std::make_shared<test::TestGenerator>("tree")));
    EXPECT_EQ(registry.find("Tree"), nullptr);
    EXPECT_EQ(registry.find("tre"), nullptr);
    EXPECT_NE(registry.find("tree"), nullptr);
}

TEST(ProceduralGeneratorRegistry, ListAsksEveryGeneratorForItsDescriptorEachTime)
{
    ProceduralGeneratorRegistry registry;
    const auto tree = std::make_shared<test::TestGenerator>("tree");
    ASSERT_TRUE(registry.registerGenerator(tree));
    // Registration itself asks once, since the id comes from the descriptor.
    EXPECT_EQ(tree->descriptorCalls.load(), 1);
    (void)registry.list();
    (void)registry.list();
    // Two listings add two calls to the one from registration. The registry holds no cached
    // descriptors, so a generator's current answer is the one listed.
    EXPECT_EQ(tree->descriptorCalls.load(), 3);
}

// The return value tells a generator whether to go on. The cancel flag is consulted first, then
// the callback if there is one.
TEST(ProceduralGenerationContext, ReportProgressFollowsTheFlagBeforeTheCallback)
{
    ProceduralGenerationContext context;
    EXPECT_FALSE(context.isCancelled());
    // With neither a flag nor a callback, generation goes on.
    EXPECT_TRUE(context.reportProgress({0.5f, false, "Growing", ""}));

    int calls = 0;
    bool answer = false;
    context.progress = [&](const GenerationProgress& progress) {
        ++calls;
        EXPECT_EQ(progress.stage, "Growing");
        return answer;
    };
    // The callback's answer is passed on, so a callback can stop a generation without the flag
    // being set.
    EXPECT_FALSE(context.reportProgress({0.5f, false, "Growing", ""}));
    answer = true;
    EXPECT_TRUE(context.reportProgress({0.5f, false, "Growing", ""}));
    EXPECT_EQ(calls, 2);

    context.cancelFlag = std::make_shared<std::atomic<bool>>(true);
    EXPECT_TRUE(context.isCancelled());
    EXPECT_FALSE(context.reportProgress({0.5f, false, "Growing", ""}));
    // The count is still 2: once the flag is set the callback is no longer called, even though it
    // would answer true.
    EXPECT_EQ(calls, 2);
}

TEST(ProceduralGenerationResult, SucceedsOnlyWithDrawableGeometryAndNoFailure)
{
    EXPECT_FALSE(ProceduralGenerationResult{}.succeeded());
    EXPECT_TRUE(test::oneTriangleResult().succeeded());

    ProceduralGenerationResult noEdges = test::oneTriangleResult();
    // The triangle's other data is still there, yet without edges the mesh does not count as
    // drawable.
    noEdges.mesh.edges.clear();
    EXPECT_FALSE(noEdges.succeeded());

    ProceduralGenerationResult withStatus = test::oneTriangleResult();
    // A status text marks the mesh as a failure even when complete geometry comes with it.
    withStatus.mesh.statusText = "nothing";
    EXPECT_FALSE(withStatus.succeeded());

    ProceduralGenerationResult failed = test::oneTriangleResult();
    failed.error = "boom";
    EXPECT_FALSE(failed.succeeded());

    ProceduralGenerationResult cancelled = test::oneTriangleResult();
    cancelled.cancelled = true;
    EXPECT_FALSE(cancelled.succeeded());

    ProceduralGenerationResult rasterOnly;
    // Raster pixels alone are enough, with no vertices or edges.
    rasterOnly.mesh.rasterPixels = {0xFFFFFFFFu};
    EXPECT_TRUE(rasterOnly.succeeded());
}

TEST(ProceduralGenerationContext, MadeForAnAssetUsesItsCacheFoldersAndKeepsDependenciesInsideAssets)
{
    ProceduralAssetDefinition definition;
    definition.seed = 42;
    definition.quality = "preview";
    const std::filesystem::path project = "/projects/demo";
    ProceduralGenerationContext context = makeProceduralGenerationContext(definition, project, "asset-1");
    EXPECT_EQ(context.cacheDirectory, project / "cache" / "procedural" / "asset-1");
    EXPECT_EQ(context.temporaryDirectory, project / "cache" / "procedural" / "asset-1" / "tmp");
    EXPECT_FALSE(context.final);
    EXPECT_EQ(context.seed, 42u);
    // Stops the test here if no resolver was set, because calling an empty std::function throws.
    ASSERT_TRUE(context.resolveDependency);
    EXPECT_EQ(context.resolveDependency("asset-2"), project / "assets" / "asset-2");
    // An id has to be a single folder name. Joined to the assets folder, ".." would lead to the
    // project folder itself, and an empty id would name the assets folder. A backslash is refused
    // on each platform, also where it is not a separator. The refusal is an empty path, which
    // callers have to check for.
    for (const char* escaping : {"..", "../secret", "a/b", "a\\b", ""})
        EXPECT_TRUE(context.resolveDependency(escaping).empty()) << escaping;

    definition.quality = "final";
    EXPECT_TRUE(makeProceduralGenerationContext(definition, project, "asset-1").final);
    // The comparison is exact, so a different spelling falls back to a non-final generation.
    definition.quality = "Final";
    EXPECT_FALSE(makeProceduralGenerationContext(definition, project, "asset-1").final);
}

} // namespace
} // namespace kavro_engine
