/*
 * These tests run the tree generator from definition to finished mesh. A definition is validated,
 * parsed, checked against the size budget and grown, then turned into branch and leaf geometry,
 * with a progress report at each stage through which the caller can cancel. The helpers collect
 * the result together with the reports, whose last detail text carries the stem, leaf and depth
 * counts that many tests compare with the mesh. Other cases cover repeatability, cancellation,
 * concurrent runs, grouping and extreme input.
 */
#include "procedural/arbaro_tree_generator.hpp"

#include "procedural/arbaro_growth.hpp"

#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator_registry.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "support/temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <memory>
#include <sstream>
#include <thread>

namespace kavro_engine {
namespace {

using nlohmann::json;

// The seed is 64 bits wide here although growth uses 32, which lets a test set the upper half.
ProceduralAssetDefinition treeDefinition(json parameters = json::object(), uint64_t seed = 1)
{
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    definition.seed = seed;
    definition.parameters = std::move(parameters);
    return definition;
}

struct Generated {
    ProceduralGenerationResult result;
    std::vector<GenerationProgress> reports;
};

// Records every progress report and always lets the run go on. The seed is copied into the context
// as well, so that definition and context agree.
Generated generateTree(const ProceduralAssetDefinition& definition)
{
    Generated generated;
    ProceduralGenerationContext context;
    context.seed = definition.seed;
    context.progress = [&generated](const GenerationProgress& progress) {
        generated.reports.push_back(progress);
        return true;
    };
    generated.result = ArbaroTreeGenerator().generate(definition, context);
    return generated;
}

// A field stays at -1 when parsing stops before reaching it, so it cannot be mistaken for a count
// of zero.
struct CompletionDetail {
    int stems = -1;
    int leaves = -1;
    int depth = -1;
};

CompletionDetail parseDetail(const std::string& detail)
{
    CompletionDetail parsed;
    std::istringstream stream(detail);
    std::string word;
    // For "85 branches, 2048 foliage cards, depth 3" this reads 85, skips "branches,", reads 2048,
    // skips "foliage", "cards," and "depth", and reads 3. Changing the number of words in the
    // message breaks it.
    stream >> parsed.stems >> word >> parsed.leaves >> word >> word >> word >> parsed.depth;
    return parsed;
}

// Materials are indexed in the mesh's order: 0 trunk, 1 stems, 2 leaves.
std::size_t countTrianglesOfMaterial(const PreviewMesh& mesh, int32_t material)
{
    std::size_t count = 0;
    for (int32_t m : mesh.triangleMaterials)
        count += m == material ? 1 : 0;
    return count;
}

// Compares exactly, without tolerance, as equal seeds must give equal bits. A failed assertion
// leaves only this helper; the calling test carries on.
void expectSameMesh(const PreviewMesh& a, const PreviewMesh& b)
{
    // Has to stop on a size mismatch, since the loop indexes both vectors by the length of the
    // first.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        ASSERT_TRUE(a.vertices[i] == b.vertices[i]) << i;
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(a.triangleMaterials, b.triangleMaterials);
    EXPECT_EQ(a.triangleEdges, b.triangleEdges);
    EXPECT_EQ(a.triangleClusters, b.triangleClusters);
    EXPECT_EQ(a.edgeClusters, b.edgeClusters);
    EXPECT_EQ(a.boundsWidth, b.boundsWidth);
    EXPECT_EQ(a.boundsHeight, b.boundsHeight);
}

TEST(ArbaroTreeGenerator, DescribesItselfAndRegistersAsTree)
{
    const ProceduralGeneratorDescriptor descriptor = ArbaroTreeGenerator().descriptor();
    EXPECT_EQ(descriptor.id, "tree");
    EXPECT_EQ(descriptor.displayName, "Tree");
    EXPECT_EQ(descriptor.category, "Procedural");
    // The version is pinned, so raising it in the generator means changing it here too.
    EXPECT_EQ(descriptor.version, 11u);
    ProceduralGeneratorRegistry registry;
    EXPECT_TRUE(registry.registerGenerator(std::make_shared<ArbaroTreeGenerator>()));
    EXPECT_NE(registry.find("tree"), nullptr);
}

// Validation goes on after the first error and lists the id before the parameters. Generation runs
// the same check and returns one message, with no mesh.
TEST(ArbaroTreeGenerator, ValidationListsEveryErrorAndGenerateReportsTheFirst)
{
    ProceduralAssetDefinition definition = treeDefinition();
    definition.generatorId = "text";
    definition.parameters = json::array();
    const std::vector<std::string> errors = ArbaroTreeGenerator().validate(definition);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Tree generatorId must be 'tree'", "Tree parameters must be a JSON object"}));

    definition.parameters = json::object();
    const Generated generated = generateTree(definition);
    EXPECT_EQ(generated.result.error, "Tree generatorId must be 'tree'");
    EXPECT_TRUE(generated.result.mesh.vertices.empty());
    // Rejection comes before the first stage, so a refused definition reports no progress.
    EXPECT_TRUE(generated.reports.empty());

    // The id is compared with case, so "Tree" is as wrong as "text".
    definition.generatorId = "Tree";
    EXPECT_EQ(generateTree(definition).result.error, "Tree generatorId must be 'tree'");
}

TEST(ArbaroTreeGenerator, DefaultTreeHasMaterialsTrunkGroupStagesAndDiscLeaves)
{
    const Generated generated = generateTree(treeDefinition());
    const ProceduralGenerationResult& result = generated.result;
    ASSERT_TRUE(result.succeeded()) << result.error;
    EXPECT_TRUE(result.warnings.empty());

    const PreviewMesh& mesh = result.mesh;
    ASSERT_EQ(mesh.materials.size(), 3u);
    const char* ids[] = {"trunk", "stems", "leaves"};
    const char* names[] = {"Trunk", "Stems", "Leaves"};
    const Color4 colors[] = {{0.3f, 0.2f, 0.2f, 1.0f}, {0.6f, 0.6f, 0.6f, 1.0f}, {0.1f, 0.6f, 0.1f, 1.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.materials[i].id, ids[i]);
        EXPECT_EQ(mesh.materials[i].name, names[i]);
        EXPECT_TRUE(mesh.materials[i].baseColor == colors[i]) << i;
        EXPECT_EQ(mesh.materials[i].textureIndex, -1);
        EXPECT_TRUE(mesh.materials[i].doubleSided);
        EXPECT_TRUE(mesh.materials[i].filled);
    }
    // The per-triangle and per-edge arrays run parallel to their lists, so a missing entry would
    // shift the data of all that follow.
    EXPECT_EQ(mesh.triangleMaterials.size(), mesh.triangles.size());
    EXPECT_EQ(mesh.triangleClusters.size(), mesh.triangles.size());
    EXPECT_EQ(mesh.triangleEdges.size(), mesh.triangles.size());
    EXPECT_EQ(mesh.edgeClusters.size(), mesh.edges.size());

    ASSERT_FALSE(result.semanticGroups.empty());
    // The trunk must be the first group, and its empty parent id marks it as a root.
    EXPECT_EQ(result.semanticGroups[0].id, "branch-0");
    EXPECT_EQ(result.semanticGroups[0].name, "Trunk");
    EXPECT_EQ(result.semanticGroups[0].parentId, "");
    EXPECT_FALSE(result.semanticGroups[0].triangleIndices.empty());
    EXPECT_LT(result.semanticGroups[0].minY, result.semanticGroups[0].maxY);

    ASSERT_EQ(generated.reports.size(), 4u);
    const char* stages[] = {"Preparing Arbaro parameters", "Building branch geometry", "Building leaves",
                            "Tree generation complete"};
    const float fractions[] = {0.0f, 0.35f, 0.72f, 1.0f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(generated.reports[i].stage, stages[i]);
        // Exact float comparison works because both sides are meant to be the same literals.
        EXPECT_EQ(generated.reports[i].fraction, fractions[i]);
        EXPECT_FALSE(generated.reports[i].indeterminate);
        if (i < 3) {
            EXPECT_EQ(generated.reports[i].detail, "");
        }
    }
    const CompletionDetail detail = parseDetail(generated.reports[3].detail);
    // The text is rebuilt from the parsed numbers, which checks the exact wording that the parser
    // itself skips over.
    EXPECT_EQ(generated.reports[3].detail, std::to_string(detail.stems) + " branches, " +
                                               std::to_string(detail.leaves) + " foliage cards, depth " +
                                               std::to_string(detail.depth));
    // Each stem gets one semantic group, so the reported count and the group list have to agree.
    EXPECT_EQ(static_cast<std::size_t>(detail.stems), result.semanticGroups.size());
    EXPECT_GT(detail.leaves, 0);
    // Depth counts from 0 at the trunk, so four levels end at depth 3.
    EXPECT_EQ(detail.depth, 3);
    // A default leaf is a disc of 6 triangles, so 100 leaves would mean 600 triangles of the leaf
    // material.
    EXPECT_EQ(countTrianglesOfMaterial(mesh, 2), static_cast<std::size_t>(detail.leaves) * 6);

    // The tree grows towards negative preview Y.
    float minY = 0.0f;
    for (const Vec3& vertex : mesh.vertices)
        minY = std::min(minY, vertex.y);
    EXPECT_LT(minY, -0.5f);
}

TEST(ArbaroTreeGenerator, RunsAreIdenticalAndIgnoreTheSeedAbove32Bits)
{
    const Generated first = generateTree(treeDefinition(json::object(), 1));
    const Generated second = generateTree(treeDefinition(json::object(), 1));
    // The low 32 bits are still 1 and only the bits above them differ, so this must grow the same
    // tree as seed 1.
    const Generated wide = generateTree(treeDefinition(json::object(), 1 | (uint64_t(0xABCD) << 32)));
    const Generated other = generateTree(treeDefinition(json::object(), 2));
    expectSameMesh(first.result.mesh, second.result.mesh);
    expectSameMesh(first.result.mesh, wide.result.mesh);
    const std::vector<Vec3>& a = first.result.mesh.vertices;
    const std::vector<Vec3>& b = other.result.mesh.vertices;
    // The size check has to come first: the three-argument std::equal reads as many elements from
    // the second range as the first one has.
    EXPECT_FALSE(a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
}

TEST(ArbaroTreeGenerator, TwoRunsSaveByteIdenticalMeshCaches)
{
    const test::TempDir folder;
    // Splits, lobes and a varied trunk radius bring more of the geometry code into the comparison
    // than the defaults do.
    const ProceduralAssetDefinition definition =
        treeDefinition({{"baseSplits", 1}, {"lobes", 3}, {"lobeDepth", 0.2}, {"trunkRadiusVariation", 0.5}});
    ProceduralAssetSerializer::saveMeshCache(generateTree(definition).result, folder / "first.kavro-mesh");
    ProceduralAssetSerializer::saveMeshCache(generateTree(definition).result, folder / "second.kavro-mesh");
    const std::string first = test::readFileText(folder / "first.kavro-mesh");
    // Two empty files would also be identical, so the cache must first hold a fair amount of data.
    EXPECT_GT(first.size(), 1000u);
    EXPECT_EQ(first, test::readFileText(folder / "second.kavro-mesh"));
}

TEST(ArbaroTreeGenerator, TreeGenerationsNeverOverlap)
{
    // The first generation waits, at its second stage (inside the lock), for the second to pass its
    // first stage (outside the lock) and then for a while longer: the second must not reach its own
    // second stage before the first has finished.
    std::mutex mutex;
    // The mutex guards the three flags that both callbacks use, and the condition variable signals
    // their changes. It is the test's own lock, separate from the one in the generator.
    std::condition_variable changed;
    bool firstInside = false;
    bool secondStarted = false;
    bool secondInside = false;
    bool overlapped = false;

    std::thread first([&] {
        ProceduralGenerationContext context;
        context.progress = [&](const GenerationProgress& progress) {
            // Other stages pass straight through; only the report made while the generator's lock
            // is held is stretched.
            if (progress.stage != "Building branch geometry") return true;
            std::unique_lock<std::mutex> lock(mutex);
            firstInside = true;
            changed.notify_all();
            // Waiting releases the test mutex, so the second thread's callback can run meanwhile.
            // The ten second limit keeps a broken generator from hanging the test.
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return secondStarted; });
            // With the lock working this runs its full 200 milliseconds. If the second generation
            // gets inside, the wait ends early and the overlap is recorded.
            changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return secondInside; });
            overlapped = secondInside;
            return true;
        };
        EXPECT_TRUE(ArbaroTreeGenerator().generate(treeDefinition(), context).succeeded());
    });
    std::thread second([&] {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Holds the second generation back until the first is inside, which fixes the order of
            // the two threads.
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return firstInside; });
        }
        ProceduralGenerationContext context;
        context.progress = [&](const GenerationProgress& progress) {
            const std::lock_guard<std::mutex> lock(mutex);
            // This first stage is reported before the generator's lock is taken. Moving it inside
            // would keep the flag unset while the first thread waits out its ten seconds.
            if (progress.stage == "Preparing Arbaro parameters") secondStarted = true;
            if (progress.stage == "Building branch geometry") secondInside = true;
            changed.notify_all();
            return true;
        };
        EXPECT_TRUE(ArbaroTreeGenerator().generate(treeDefinition(), context).succeeded());
    });
    first.join();
    second.join();
    // Both threads are joined, so the flag can be read without the mutex.
    EXPECT_FALSE(overlapped);
}

TEST(ArbaroTreeGenerator, LeafShapesGiveTheirPointAndTriangleCounts)
{
    // The leaf shape changes no random draw of growth, so every shape grows the same leaves; each
    // shape's leaves differ from the default 8-point, 6-triangle discs by their own counts.
    const Generated plain = generateTree(treeDefinition({{"arbaro", json::object()}}));
    const int leaves = parseDetail(plain.reports.back().detail).leaves;
    ASSERT_GT(leaves, 0);
    EXPECT_EQ(countTrianglesOfMaterial(plain.result.mesh, 2), static_cast<std::size_t>(leaves) * 6);
    struct Case {
        const char* shape;
        long points;
        std::size_t triangles;
    };
    // A disc with n triangles has n + 2 points, so "disc 12" gives 14 points and 12 triangles. A
    // missing, unreadable or negative number after "disc" is covered too: plain "disc" takes the
    // default of 6, while "discx" and "disc -4" end at 1.
    const Case cases[] = {{"sphere", 12, 20}, {"disc1", 3, 1},   {"disc3", 5, 3},     {"disc", 8, 6},
                          {"discx", 3, 1},    {"disc -4", 3, 1}, {"disc 12", 14, 12}, {"leaf", 8, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const Generated shaped = generateTree(treeDefinition({{"arbaro", {{"LeafShape", c.shape}}}}));
        // The counts below are worked out per leaf, so they mean nothing unless both trees have
        // the same number of leaves.
        ASSERT_EQ(parseDetail(shaped.reports.back().detail).leaves, leaves);
        // The difference is taken in signed numbers because it can be negative. For "disc1" each
        // leaf has 3 points instead of 8, so 100 leaves would give -500.
        const auto extraVertices = static_cast<long>(shaped.result.mesh.vertices.size()) -
                                   static_cast<long>(plain.result.mesh.vertices.size());
        EXPECT_EQ(extraVertices, static_cast<long>(leaves) * (c.points - 8));
        EXPECT_EQ(countTrianglesOfMaterial(shaped.result.mesh, 2), static_cast<std::size_t>(leaves) * c.triangles);
    }
}

// Refuses the report with the given number, counting from 0, and accepts those before it. The
// fourth report comes when the tree is complete, so refusing it no longer cancels anything.
TEST(ArbaroTreeGenerator, CancellingAtAStageGivesACancelledEmptyResult)
{
    for (std::size_t stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(stage);
        std::size_t seen = 0;
        ProceduralGenerationContext context;
        context.seed = 1;
        context.progress = [&](const GenerationProgress&) { return seen++ != stage; };
        const ProceduralGenerationResult result = ArbaroTreeGenerator().generate(treeDefinition(), context);
        if (stage < 3) {
            EXPECT_TRUE(result.cancelled);
            // Cancelling is not an error, so a caller has to look at the cancelled flag and not
            // only at the message.
            EXPECT_TRUE(result.error.empty());
            EXPECT_TRUE(result.mesh.vertices.empty());
            EXPECT_TRUE(result.mesh.materials.empty());
            EXPECT_TRUE(result.semanticGroups.empty());
            // No further report may follow the refused one.
            EXPECT_EQ(seen, stage + 1);
        } else {
            EXPECT_TRUE(result.succeeded());
        }
    }
}

TEST(ArbaroTreeGenerator, CancelFlagStopsAHugeTreeInsideGrowth)
{
    // A dense tree within the size budget: the flag raised at the first report stops it inside growth.
    ProceduralGenerationContext context;
    context.cancelFlag = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::string> stages;
    context.progress = [&](const GenerationProgress& progress) {
        stages.push_back(progress.stage);
        // The callback still returns true, so the cancellation can come only through the flag,
        // which the generator has to poll between reports. The shared pointer lets both sides hold
        // the same flag.
        context.cancelFlag->store(true);
        return true;
    };
    // Nominally 1 + 12 + 144 + 1728 = 1885 stems with 60 leaves on each deepest one, enough work
    // for the flag to be seen on the way.
    const ProceduralGenerationResult result = ArbaroTreeGenerator().generate(
        treeDefinition({{"levels", 4}, {"branchesPerLevel", 12}, {"segmentsPerBranch", 12}, {"leafCount", 60}}),
        context);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.mesh.vertices.empty());
    // The branch geometry stage was never reported, so the run ended before growth had finished.
    EXPECT_EQ(stages, std::vector<std::string>{"Preparing Arbaro parameters"});
}

TEST(ArbaroTreeGenerator, StemsTrunksAndClonesAreGroupedWithTheirParents)
{
    // Two trunks, no children: the second is "Branch 1" with the stems material.
    const Generated twoTrunks =
        generateTree(treeDefinition({{"levels", 1}, {"arbaro", {{"levelParams", json::array({{{"nBranches", 2}}})}}}}));
    ASSERT_EQ(twoTrunks.result.semanticGroups.size(), 2u);
    EXPECT_EQ(twoTrunks.result.semanticGroups[1].name, "Branch 1");
    EXPECT_EQ(twoTrunks.result.semanticGroups[1].parentId, "");
    // Only the first trunk carries the trunk material; a second one is coloured as a stem although
    // it has no parent.
    for (uint32_t triangle : twoTrunks.result.semanticGroups[1].triangleIndices)
        EXPECT_EQ(twoTrunks.result.mesh.triangleMaterials[triangle], 1);
    for (uint32_t triangle : twoTrunks.result.semanticGroups[0].triangleIndices)
        EXPECT_EQ(twoTrunks.result.mesh.triangleMaterials[triangle], 0);
    EXPECT_EQ(parseDetail(twoTrunks.reports.back().detail).depth, 0);
    EXPECT_EQ(parseDetail(twoTrunks.reports.back().detail).leaves, 0);
    EXPECT_EQ(countTrianglesOfMaterial(twoTrunks.result.mesh, 2), 0u);

    // Base splits: clones are children of the trunk in the stem table and one level deeper.
    const Generated clones = generateTree(treeDefinition({{"levels", 1}, {"baseSplits", 2}}));
    // The trunk and its two clones make three groups, since clones count as stems of their own.
    ASSERT_EQ(clones.result.semanticGroups.size(), 3u);
    EXPECT_EQ(clones.result.semanticGroups[1].parentId, "branch-0");
    EXPECT_EQ(clones.result.semanticGroups[2].parentId, "branch-0");
    EXPECT_EQ(clones.result.semanticGroups[2].name, "Branch 2");
    // The parameters allow a single level, yet the depth is 1, because it is measured along parent
    // links and a clone hangs below its trunk.
    EXPECT_EQ(parseDetail(clones.reports.back().detail).depth, 1);
}

// A taper of 0 keeps the radius constant along the stem, so the ratio of the first two rings shows
// the factor alone.
TEST(ArbaroTreeGenerator, CloneBaseRingIsNineTenthsOfItsSegmentRadius)
{
    // A clone's first ring lies at its base; its radius is 0.9 of the segment's lower radius, so its
    // vertices sit closer to the base than the next ring's (equal radius without the factor).
    const Generated clones = generateTree(treeDefinition(
        {{"levels", 1}, {"baseSplits", 1}, {"arbaro", {{"levelParams", json::array({{{"nTaper", 0}}})}}}}));
    ASSERT_EQ(clones.result.semanticGroups.size(), 2u);
    const PreviewMesh& mesh = clones.result.mesh;
    // The clone is emitted first (it is visited before its parent's rings): vertices 0..3 are its base
    // ring around its base point, vertices 4..7 the next ring.
    const auto radiusOf = [&](std::size_t first) {
        // The sums below rely on a new Vec3 starting at zero.
        Vec3 centre;
        // A trunk ring has four points with these settings, so the mean of four vertices is its
        // centre. Another ring size would mix points of two rings.
        for (std::size_t i = first; i < first + 4; ++i) {
            centre.x += mesh.vertices[i].x / 4;
            centre.y += mesh.vertices[i].y / 4;
            centre.z += mesh.vertices[i].z / 4;
        }
        const Vec3& v = mesh.vertices[first];
        return std::sqrt((v.x - centre.x) * (v.x - centre.x) + (v.y - centre.y) * (v.y - centre.y) +
                         (v.z - centre.z) * (v.z - centre.z));
    };
    // The ratio makes the check independent of the tree's scale.
    EXPECT_NEAR(radiusOf(0) / radiusOf(4), 0.9f, 1e-4f);
}

// Success is not required: a set may be refused with an error and an empty mesh. What must not
// happen is a cancelled result or a vertex that is infinite or NaN.
TEST(ArbaroTreeGenerator, ExtremeParametersGiveOnlyFiniteVertices)
{
    // The sets aim at overflow, division by zero and bad powers. A scale of 3e38 is just below the
    // largest float, about 3.4e38, so adding two such lengths already overflows. Others use zero
    // or negative sizes, tapers above 1, a curve variation of or near -90, negative exponents, and
    // a leaf count in the shape name too long for any integer.
    const json cases[] = {
        {{"arbaro", {{"Scale", 1e30}, {"Ratio", 1e20}}}},
        {{"baseSplits", 3},
         {"arbaro", {{"Scale", 3e38}, {"Ratio", 1}, {"levelParams", json::array({{{"nSplitAngle", 80}}})}}}},
        {{"arbaro", {{"Scale", 0}, {"ScaleV", 0}}}},
        {{"arbaro", {{"Scale", -3}, {"levelParams", json::array({{{"nLength", -1}}})}}}},
        {{"baseSize", 1.0}, {"levels", 3}},
        {{"arbaro", {{"BaseSize", 1.0}, {"Shape", 1}, {"PruneRatio", 1}, {"PruneWidthPeak", 1}}}},
        {{"arbaro", {{"Ratio", 0}, {"Flare", 1e30}, {"Lobes", 5}, {"LobeDepth", 1e30}, {"0ScaleV", 1e30}}}},
        {{"arbaro",
          {{"levelParams", json::array({{{"nTaper", 2.0}, {"nCurveV", -90}},
                                        {{"nTaper", 3}, {"nCurveV", -89.9999}},
                                        {{"nTaper", 1.5}, {"nDownAngleV", -1e30}}})}}}},
        {{"arbaro",
          {{"levelParams", json::array({{{"nCurve", 1e30}, {"nSegSplits", 0.3}, {"nSplitAngle", 1e30}},
                                        {{"nRotate", 1e30}, {"nBranchDist", -5}}})}}}},
        {{"arbaro",
          {{"AttractionUp", 1e30},
           {"LeafBend", 1e30},
           {"RatioPower", -100},
           {"LeafScale", 1e30},
           {"LeafScaleX", 1e30}}}},
        {{"arbaro", {{"PruneRatio", 0.5}, {"Scale", 0.001}, {"PrunePowerLow", -1}, {"PrunePowerHigh", -1}}}},
        {{"arbaro", {{"Smooth", 1e30}, {"Lobes", 255}}}, {"levels", 1}},
        {{"arbaro", {{"LeafShape", "disc99999999999999999999"}, {"Leaves", 1}}}},
    };
    for (const json& parameters : cases) {
        // The cases have no names, so the parameters themselves identify a failing one.
        SCOPED_TRACE(parameters.dump());
        const Generated generated = generateTree(treeDefinition(parameters));
        EXPECT_FALSE(generated.result.cancelled);
        for (const Vec3& vertex : generated.result.mesh.vertices)
            ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.z));
        // The bounds are checked on their own, because they can overflow even where each vertex is
        // finite.
        EXPECT_TRUE(std::isfinite(generated.result.mesh.boundsWidth));
        EXPECT_TRUE(std::isfinite(generated.result.mesh.boundsHeight));
    }
}

// Two limits stand behind each other. The set nominally asks for 3 + 300 + 30,000 + 3,000,000
// stems, which the size estimate turns down in the generator.
TEST(ArbaroTreeGenerator, TreesBeyondTheStemTableAreRefused)
{
    const ProceduralAssetDefinition definition = treeDefinition(
        {{"leafCount", 0},
         {"arbaro",
          {{"levelParams",
            json::array({{{"nBranches", 3}}, {{"nBranches", 100}}, {{"nBranches", 100}}, {{"nBranches", 100}}})}}}});
    const Generated generated = generateTree(definition);
    // The size estimate refuses it before growth; growth itself still stops at the stem table.
    EXPECT_TRUE(generated.result.error.starts_with("Tree is too large: an estimated ")) << generated.result.error;
    EXPECT_TRUE(generated.result.mesh.vertices.empty());
    // Calling growth directly goes around the estimate, so its own stem limit has to end the run.
    ArbaroTree tree;
    tree.params = prepareArbaroParams(parseArbaroParameters(definition.parameters), 1);
    growArbaroTree(tree);
    EXPECT_EQ(tree.stop, ArbaroGrowthStop::TooManyStems);
}

} // namespace
} // namespace kavro_engine
