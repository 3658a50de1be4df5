// Pins the exact geometry of the tree and text generators: counts and a FNV-1a hash of the vertex
// and index bytes for a few parameter sets and seeds. Refactoring the mesh builders must keep them.

#include "document/fnv1a.hpp"
#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/text_generator.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

namespace kavro_engine {
namespace {

// The counts show at once when geometry was added or lost. The hashes also catch changes that
// leave the counts alone, such as a moved vertex or reordered triangles.
struct GeometryPin {
    std::size_t vertices = 0;
    std::size_t edges = 0;
    std::size_t triangles = 0;
    uint64_t vertexHash = 0;
    uint64_t indexHash = 0;
};

// Hashes the elements as they lie in memory, so the result depends on their order, field layout
// and byte order as well as their values. Passing an earlier result as the hash continues it over
// a second array.
template <typename T> uint64_t hashBytes(const std::vector<T>& values, uint64_t hash = kFnv1aOffsetBasis)
{
    const std::string_view bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return fnv1a64(bytes, hash);
}

GeometryPin pinOf(const PreviewMesh& mesh)
{
    // The edge hash is the starting value for the triangle hash, so one number covers both arrays.
    // Swapping the two would change every pinned indexHash.
    return {mesh.vertices.size(), mesh.edges.size(), mesh.triangles.size(), hashBytes(mesh.vertices),
            hashBytes(mesh.triangles, hashBytes(mesh.edges))};
}

GeometryPin generatePin(const ProceduralGenerator& generator, const std::string& generatorId,
                        const nlohmann::json& parameters, uint64_t seed)
{
    ProceduralAssetDefinition definition;
    definition.generatorId = generatorId;
    definition.seed = seed;
    definition.parameters = parameters;
    ProceduralGenerationContext context;
    // The seed goes into both the definition and the context, so the two agree whichever one a
    // generator reads.
    context.seed = seed;
    const ProceduralGenerationResult result = generator.generate(definition, context);
    // An ASSERT cannot be used in a function that returns a value, so a failed generation is
    // recorded here and its mesh is still pinned and compared.
    EXPECT_TRUE(result.succeeded()) << result.error;
    return pinOf(result.mesh);
}

// The rows below are filled by position, and expectPins prints its replacement rows in the same
// order, so a change of field order must be made in all three places.
struct PinCase {
    const char* label;
    const char* parameters; // JSON
    uint64_t seed;
    GeometryPin expected;
};

void expectPins(const ProceduralGenerator& generator, const std::string& generatorId, const PinCase* cases,
                std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const PinCase& c = cases[i];
        const GeometryPin pin = generatePin(generator, generatorId, nlohmann::json::parse(c.parameters), c.seed);
        EXPECT_EQ(pin.vertices, c.expected.vertices) << c.label;
        EXPECT_EQ(pin.edges, c.expected.edges) << c.label;
        EXPECT_EQ(pin.triangles, c.expected.triangles) << c.label;
        EXPECT_EQ(pin.vertexHash, c.expected.vertexHash) << c.label;
        EXPECT_EQ(pin.indexHash, c.expected.indexHash) << c.label;
        // HasFailure covers the whole running test, so after the first mismatch each later case
        // prints its row too, even one that matches. The output is a complete PinCase initialiser
        // holding the new values, for use when a geometry change is intended.
        if (testing::Test::HasFailure())
            std::printf("{\"%s\", R\"(%s)\", %llu, {%zu, %zu, %zu, 0x%016llxull, 0x%016llxull}},\n", c.label,
                        c.parameters, static_cast<unsigned long long>(c.seed), pin.vertices, pin.edges, pin.triangles,
                        static_cast<unsigned long long>(pin.vertexHash),
                        static_cast<unsigned long long>(pin.indexHash));
    }
}

TEST(GeneratedGeometry, TreeMeshesKeepTheirExactGeometry)
{
    // The first two rows differ only in their seed, yet give 4198 and 4866 vertices, which shows
    // that the seed reaches the generator.
    const PinCase cases[] = {
        {"default", R"({})", 1, {4198, 7070, 4017, 0x95e98525c0fe59edull, 0x26853d845a08dca3ull}},
        {"default other seed", R"({})", 7, {4866, 8185, 4623, 0x903788a79ea7d983ull, 0x063366d2a0da1357ull}},
        {"lobed split trunk",
         R"({"baseSplits":1,"lobes":3,"lobeDepth":0.2,"trunkRadiusVariation":0.5})",
         3,
         {5240, 8854, 5094, 0x0a86581c41dc157cull, 0x3eb8c140f766180aull}},
        {"three levels shaped",
         R"({"levels":3,"leafCount":12,"branchesPerLevel":3,"segmentsPerBranch":5,"arbaro":{"Shape":2}})",
         42,
         {2689, 4396, 2157, 0xa58dd45a4a09758full, 0x6f040e4fdf1338bfull}},
    };
    expectPins(ArbaroTreeGenerator(), "tree", cases, std::size(cases));
}

TEST(GeneratedGeometry, TextMeshesKeepTheirExactGeometry)
{
    const PinCase cases[] = {
        {"one word", R"({"text":"Kavro"})", 1, {280, 420, 420, 0x537fd7836de8f115ull, 0x4b8374688ba1fe35ull}},
        {"two lines with symbols",
         R"({"text":"Hi, there!\n{x=y~z} @ 42%"})",
         1,
         {1128, 1692, 1692, 0x2005a757fa766235ull, 0x7fced7458890d13dull}},
        {"spacing and size",
         R"({"text":"a b\tc","fontSize":2.5,"letterSpacing":0.4,"lineSpacing":1.8})",
         9,
         {152, 228, 228, 0xda97104b9c1f9ef9ull, 0x8fe8d49cb9337e75ull}},
        {"bytes outside the font",
         R"({"text":"caf\u00e9 \u00fc"})",
         1,
         {360, 540, 540, 0x3c13047b4fece4e1ull, 0xda17cb9f72b80d05ull}},
    };
    expectPins(TextGenerator(), "text", cases, std::size(cases));
}

} // namespace
} // namespace kavro_engine
