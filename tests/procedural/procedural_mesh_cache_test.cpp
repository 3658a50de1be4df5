/*
 * Exercises the JSON file that holds a procedural generation result: writing it, reading it back,
 * copying it and working out where it belongs in a project. Most tests start from
 * test::oneTriangleResult or from hand-written JSON, push it through ProceduralAssetSerializer in
 * a temporary folder and compare fields, bytes or exact messages. Failure takes three forms here:
 * saveMeshCache throws, loadMeshCache returns a result with its error filled in, and
 * copyProceduralMeshCache returns the message, empty on success. The writer is also held against a
 * second, tree-built form of the same document, so a change to the format has to be made in both
 * places. The last two tests work on path values and write no files.
 */
#include "procedural/procedural_mesh_cache.hpp"

#include "document/atomic_file.hpp"
#include "document/document_constants.hpp"
#include "document/json_document.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "test_generators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kavro_engine {
namespace {

using nlohmann::json;

// Puts hand-written JSON under one fixed name and loads it with that file's folder as the project
// folder. A second call in the same TempDir replaces the first text, and callers build their
// expected messages from the same name, latest.kavro-mesh.
ProceduralGenerationResult loadText(const test::TempDir& dir, const std::string& text)
{
    const auto path = dir / "latest.kavro-mesh";
    test::writeFileText(path, text);
    return ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path()));
}

TEST(ProceduralMeshCache, SavesAndLoadsEveryStoredField)
{
    test::TempDir dir;
    const auto path = dir / "cache" / "procedural" / "asset-1" / "latest.kavro-mesh";
    ProceduralGenerationResult saved = test::oneTriangleResult();
    // -1 stands for a triangle without a material. The file stores it as an unsigned 32-bit
    // number, which is why the parsed document below shows 4294967295 and the loaded value is -1
    // again.
    saved.mesh.triangleMaterials = {-1};
    saved.mesh.triangleEdges = {{0, -1, 2}};
    saved.semanticGroups[0].parentId = "tree";
    // A quarter is exact in binary, so the loaded value can be compared with plain equality.
    saved.semanticGroups[0].minX = -0.25f;
    ProceduralAssetSerializer::saveMeshCache(saved, path);

    const json document = json::parse(test::readFileText(path));
    EXPECT_EQ(document["format"], 1);
    EXPECT_EQ(document["mesh"]["triangleMaterials"], json({4294967295u}));
    // The float 0.1f is written with its widened double value, 0.10000000149011612, not as 0.1.
    // Narrowing that number again gives the same float, so the exact vertex comparison further
    // down holds.
    EXPECT_EQ(document["mesh"]["vertices"][2][2].dump(), "0.10000000149011612");
    // Nine keys: three strings, two index lists and four bounds. A field added to the stored group
    // changes this count and needs its own check below.
    EXPECT_EQ(document["semanticGroups"][0].size(), 9u);

    const ProceduralGenerationResult loaded =
        ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path()));
    EXPECT_EQ(loaded.error, "");
    EXPECT_TRUE(loaded.succeeded());
    const PreviewMesh& mesh = loaded.mesh;
    EXPECT_EQ(mesh.vertices, saved.mesh.vertices);
    EXPECT_EQ(mesh.edges, saved.mesh.edges);
    EXPECT_EQ(mesh.triangles, saved.mesh.triangles);
    // ASSERT rather than EXPECT, because the next lines index element 0 and would read past an
    // empty list.
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].id, "bark");
    EXPECT_EQ(mesh.materials[0].name, "Bark");
    EXPECT_EQ(mesh.materials[0].baseColor, (Color4{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(mesh.triangleMaterials, std::vector<int32_t>{-1});
    EXPECT_EQ(mesh.triangleEdges, saved.mesh.triangleEdges);
    EXPECT_EQ(mesh.triangleClusters, saved.mesh.triangleClusters);
    EXPECT_EQ(mesh.edgeClusters, saved.mesh.edgeClusters);
    EXPECT_EQ(mesh.boundsWidth, 1.0f);
    EXPECT_EQ(mesh.boundsHeight, 0.5f);
    ASSERT_EQ(loaded.semanticGroups.size(), 1u);
    const SemanticGroup& group = loaded.semanticGroups[0];
    EXPECT_EQ(group.id, "trunk");
    EXPECT_EQ(group.name, "Trunk");
    EXPECT_EQ(group.parentId, "tree");
    EXPECT_EQ(group.edgeIndices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(group.triangleIndices, std::vector<uint32_t>{0});
    EXPECT_EQ(group.minX, -0.25f);
    EXPECT_EQ(group.maxY, 0.5f);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{"thin branch"});
}

// The cache document as a tree, the way it was written before it was streamed.
json referenceCacheDocument(const ProceduralGenerationResult& result)
{
    // The library keeps object keys sorted, so the order in which keys are listed here does not
    // reach the text. A streaming writer has to emit them in sorted order itself to match, for
    // example boundsHeight before vertices inside the mesh, and warnings last in the document.
    const PreviewMesh& mesh = result.mesh;
    json vertices = json::array();
    for (const Vec3& v : mesh.vertices)
        vertices.push_back({v.x, v.y, v.z});
    json materials = json::array();
    // A braced list of pairs that start with a string becomes a JSON object, while the bare
    // numbers of a vertex or a colour become an array.
    for (const PreviewMaterial& m : mesh.materials)
        materials.push_back({{"id", m.id},
                             {"name", m.name},
                             {"baseColor", {m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a}}});
    json triangleMaterials = json::array();
    // The cast turns -1 into 4294967295. Without it the tree would print -1 and differ from the
    // streamed file.
    for (const int32_t m : mesh.triangleMaterials)
        triangleMaterials.push_back(static_cast<uint32_t>(m));
    // An edge slot may be -1 as well, so all three sides go through the same cast as the
    // materials.
    json triangleEdges = json::array();
    for (const TriangleEdgeIndices& sides : mesh.triangleEdges)
        triangleEdges.push_back(
            {static_cast<uint32_t>(sides[0]), static_cast<uint32_t>(sides[1]), static_cast<uint32_t>(sides[2])});
    json groups = json::array();
    for (const SemanticGroup& g : result.semanticGroups)
        groups.push_back({{"id", g.id},
                          {"name", g.name},
                          {"parentId", g.parentId},
                          {"edgeIndices", g.edgeIndices},
                          {"triangleIndices", g.triangleIndices},
                          {"minX", g.minX},
                          {"minY", g.minY},
                          {"maxX", g.maxX},
                          {"maxY", g.maxY}});
    json document = {{"format", 1},
                     {"mesh",
                      {{"vertices", vertices},
                       {"edges", mesh.edges},
                       {"triangles", mesh.triangles},
                       {"materials", materials},
                       {"triangleMaterials", triangleMaterials},
                       {"triangleEdges", triangleEdges},
                       {"triangleClusters", mesh.triangleClusters},
                       {"edgeClusters", mesh.edgeClusters},
                       {"boundsWidth", mesh.boundsWidth},
                       {"boundsHeight", mesh.boundsHeight}}},
                     {"semanticGroups", groups},
                     {"warnings", result.warnings}};
    // randomResult puts NaN into some vertices, so this step matters to the comparison: the
    // streamed text must show such numbers exactly as the tree does after it.
    replaceNonFiniteNumbers(document);
    return document;
}

// Appends the given number of triangles to the one-triangle result. The random values need not be
// the same on every standard library, since callers compare a result only with output made from
// that same result.
ProceduralGenerationResult randomResult(unsigned seed, int triangles)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    ProceduralGenerationResult result = test::oneTriangleResult();
    PreviewMesh& mesh = result.mesh;
    for (int t = 0; t < triangles; ++t) {
        // Taken before the corners are added, so it is the index of the first new vertex. With
        // three vertices present it is 3, and the triangle becomes 3, 4, 5.
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        // Only the second added triangle gets NaN, in the z of all three corners, so a result
        // needs at least two added triangles to cover non-finite numbers.
        for (int corner = 0; corner < 3; ++corner)
            mesh.vertices.push_back({coordinate(random), coordinate(random), t == 1 ? NAN : coordinate(random)});
        mesh.triangles.push_back({base, base + 1, base + 2});
        mesh.edges.push_back({base, base + 1});
        // Triangles 0, 3, 6 and so on have no material; the others use material 0.
        mesh.triangleMaterials.push_back(t % 3 == 0 ? -1 : 0);
        // Refers to the edge pushed two lines above, so the edge has to be added first. The third
        // side alternates between -1 and edge 0, which mixes absent and present sides.
        mesh.triangleEdges.push_back({static_cast<int32_t>(mesh.edges.size()) - 1, -1, t % 2 == 0 ? -1 : 0});
        mesh.triangleClusters.push_back(static_cast<uint32_t>(random() % 7));
        mesh.edgeClusters.push_back(static_cast<uint32_t>(random() % 7));
    }
    // Chosen for the text it produces: quotes that need escaping, a two-byte UTF-8 letter,
    // negative zero, a very small and a large number, and a float that is not exact in decimal.
    // The newline in the warning below needs escaping too.
    result.semanticGroups.push_back({"leaf \"a\"", "Leaf \xc3\xa9", "trunk", {1, 2}, {3}, -0.0f, 1e-7f, 3e8f, 0.1f});
    result.warnings = {"one", "two\nlines"};
    return result;
}

TEST(ProceduralMeshCache, StreamedFileHoldsTheTreeWritersBytes)
{
    test::TempDir dir;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        // The three rounds add 200, 400 and 600 triangles, so output of different lengths is
        // compared.
        const ProceduralGenerationResult result = randomResult(seed, 200 * static_cast<int>(seed));
        const auto path = dir / ("cache" + std::to_string(seed) + ".kavro-mesh");
        ProceduralAssetSerializer::saveMeshCache(result, path);
        // The comparison covers layout as well as content: two spaces of indent and one newline at
        // the end of the file.
        EXPECT_EQ(test::readFileText(path), referenceCacheDocument(result).dump(2) + "\n") << seed;
    }
}

TEST(ProceduralMeshCache, TextThatFailsMidwayKeepsTheOldCache)
{
    test::TempDir dir;
    const auto path = dir / "latest.kavro-mesh";
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), path);
    const std::string before = test::readFileText(path);
    ProceduralGenerationResult bad = randomResult(4, 3000);
    // The byte 0xFF can't occur in UTF-8, so the library throws when it has to write this string.
    // Warnings sort last in the document and this is the last warning, so it comes after the whole
    // mesh of 3000 triangles.
    bad.warnings.push_back("bad \xff byte");
    EXPECT_THROW(ProceduralAssetSerializer::saveMeshCache(bad, path), json::type_error);
    // A failed save must leave the earlier file byte for byte as it was, and the next check wants
    // no temporary file left beside it.
    EXPECT_EQ(test::readFileText(path), before);
    EXPECT_TRUE(temporaryPathsOf(path).empty());
}

TEST(ProceduralMeshCache, TwoWritersOfOneCacheNeitherFailNorTearIt)
{
    test::TempDir dir;
    const auto path = dir / "cache" / "procedural" / "tree" / "latest.kavro-mesh";
    // The two results differ greatly in size, so a file mixed from both writers would match
    // neither text.
    const ProceduralGenerationResult results[] = {test::oneTriangleResult(), randomResult(5, 2000)};
    std::string texts[2];
    // Each result is first saved without competition under its own name, which gives the exact
    // bytes that a whole file must have.
    for (int i = 0; i < 2; ++i) {
        ProceduralAssetSerializer::saveMeshCache(results[i], dir / ("alone" + std::to_string(i) + ".kavro-mesh"));
        texts[i] = test::readFileText(dir / ("alone" + std::to_string(i) + ".kavro-mesh"));
    }
    // Repeated because the overlap of the two threads varies from run to run. In the first round
    // the folders of the path do not exist yet, so both writers may also meet while creating them;
    // later rounds replace an existing file.
    for (int round = 0; round < 40; ++round) {
        std::string failures[2];
        std::thread writers[2];
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value, since the loop changes it while the thread may still
            // be running. The rest is captured by reference and outlives the threads because they
            // are joined within the round.
            writers[i] = std::thread([&, i] {
                // An exception that left the thread function would end the whole process, so its
                // text is kept and checked after the join.
                try {
                    ProceduralAssetSerializer::saveMeshCache(results[i], path, dir.path());
                } catch (const std::exception& error) {
                    // Each thread writes only its own slot, so no lock is needed.
                    failures[i] = error.what();
                }
            });
        }
        // Both joins come before the strings and the file are read; the join is what makes the
        // threads' writes visible here.
        for (std::thread& writer : writers)
            writer.join();
        EXPECT_EQ(failures[0], "") << round;
        EXPECT_EQ(failures[1], "") << round;
        const std::string cache = test::readFileText(path);
        // Either writer may finish last, so either whole text is right. A plain comparison inside
        // EXPECT_TRUE also keeps the large texts out of a failure message.
        EXPECT_TRUE(cache == texts[0] || cache == texts[1]) << round;
    }
    EXPECT_TRUE(temporaryPathsOf(path).empty());
}

TEST(ProceduralMeshCache, ReportsOpenAndFormatFailuresWithThePath)
{
    test::TempDir dir;
    const auto path = dir / "latest.kavro-mesh";
    // Has to run before the first loadText call, which creates a file under this very name.
    EXPECT_EQ(ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path())).error,
              "Procedural mesh cache cannot be opened: " + path.string());
    // A missing format number is refused just like an unknown one. The vertices and edges are well
    // formed, so the format alone is the reason.
    for (const char* text : {R"({"mesh": {"vertices": [[0, 0, 0]], "edges": [[0, 0]]}})",
                             R"({"format": 2, "mesh": {"vertices": [[0, 0, 0]], "edges": [[0, 0]]}})"}) {
        const ProceduralGenerationResult result = loadText(dir, text);
        EXPECT_EQ(result.error, "Unsupported procedural mesh cache format: " + path.string()) << text;
        // The text does hold a vertex, yet none may reach the caller when the format is not
        // accepted.
        EXPECT_TRUE(result.mesh.vertices.empty()) << text;
    }
}

// What stands under a cache's name but is no regular file is no cache: it is refused at once (a FIFO
// without a writer would hold the open for ever) and never read or written as one.
TEST(ProceduralMeshCache, FoldersAndFifosAreNoCacheFiles)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder.kavro-mesh");
    std::vector<std::filesystem::path> inputs = {dir / "folder.kavro-mesh"};
    // The FIFO joins the inputs only where one could be made; the folder is tested in any case.
    if (test::makeFifo(dir / "fifo.kavro-mesh")) inputs.push_back(dir / "fifo.kavro-mesh");
    for (const std::filesystem::path& input : inputs) {
        EXPECT_FALSE(isProceduralMeshCacheFile(input, ProjectFolder((input).parent_path()))) << input;
        EXPECT_FALSE(
            ProceduralAssetSerializer::loadMeshCache(input, ProjectFolder((input).parent_path())).error.empty())
            << input;
    }
}

// A copy moves a cache of several pieces byte for byte; a file that does not begin as a cache, or that
// the door refuses, is not copied and nothing is written.
TEST(ProceduralMeshCache, CopiesOnlyACacheAndInPieces)
{
    test::TempDir dir;
    const auto cache = dir / "latest.kavro-mesh";
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), cache);
    // Trailing blanks are valid JSON: the file spans several pieces of the copy.
    const std::string text = test::readFileText(cache) + std::string(std::size_t{5} << 19, '\n');
    // 5 << 19 is 2,621,440 newlines, or two and a half MiB on top of the small document.
    test::writeFileText(cache, text);
    // The folder fork does not exist yet, so a successful copy has to create it.
    const auto copy = dir / "fork" / "latest.kavro-mesh";
    EXPECT_EQ(copyProceduralMeshCache(cache, copy, dir.path(), {}), "");
    EXPECT_EQ(test::readFileText(copy), text);

    test::writeFileText(dir / "big.bin", std::string(std::size_t{3} << 20, '\x7f'));
    std::filesystem::create_directory(dir / "folder.kavro-mesh");
    // Pairs of source and expected message. An empty message means that some refusal is required
    // but its wording is left open, as for the folder.
    const std::vector<std::pair<std::filesystem::path, std::string>> refused = {
        {dir / "big.bin", "mesh cache path names a file that is not a mesh cache: " + (dir / "big.bin").string()},
        {dir / "missing.kavro-mesh",
         "Procedural mesh cache cannot be opened: " + (dir / "missing.kavro-mesh").string()},
        {dir / "folder.kavro-mesh", ""}};
    for (const auto& [from, refusal] : refused) {
        // The parent folder is new as well, so the check at the end of the loop shows that a
        // refused copy does not even create the folder for its target.
        const auto target = dir / "refused" / "latest.kavro-mesh";
        const std::string said = copyProceduralMeshCache(from, target, dir.path(), {});
        if (refusal.empty())
            EXPECT_NE(said, "") << from;
        else
            EXPECT_EQ(said, refusal) << from;
        EXPECT_FALSE(std::filesystem::exists(dir / "refused")) << from;
    }
}

TEST(ProceduralMeshCache, ReportsInvalidContentWithThePathAndTheLibraryMessage)
{
    test::TempDir dir;
    const std::string prefix = "Procedural mesh cache is invalid: " + (dir / "latest.kavro-mesh").string() + " | ";

    // The second vertex has two numbers, so reading its third, index 2, fails in the library and
    // that message is passed on after the prefix.
    const ProceduralGenerationResult shortVertex =
        loadText(dir, R"({"format": 1, "mesh": {"vertices": [[0, 0, 0], [1, 2]]}})");
    EXPECT_EQ(shortVertex.error, prefix + "[json.exception.out_of_range.401] array index 2 is out of range");
    EXPECT_EQ(shortVertex.mesh.vertices.size(), 1u); // what was read before the error stays

    // Covers broken syntax, a root that is no object, a missing mesh and wrong types in the
    // various lists. The wording differs from case to case, so only the prefix and some text after
    // it are checked.
    const char* invalid[] = {
        "{not json",
        R"([1])",
        R"({"format": 1})",
        R"({"format": 1, "mesh": {"vertices": [[0, 0, "z"]]}})",
        R"({"format": 1, "mesh": {"vertices": {"a": [0, 0, 0]}}})",
        R"({"format": 1, "mesh": {"edges": [[0, -1]]}})",
        R"({"format": 1, "mesh": {"triangles": [7]}})",
        R"({"format": 1, "mesh": {"materials": [3]}})",
        R"({"format": 1, "mesh": {"boundsWidth": "wide"}})",
        R"({"format": 1, "mesh": {}, "warnings": [1]})",
        R"({"format": 1, "mesh": {}, "semanticGroups": [{"edgeIndices": 3}]})",
    };
    for (const char* text : invalid) {
        const ProceduralGenerationResult result = loadText(dir, text);
        // rfind with position 0 can match only at the start, so a result of 0 means that the error
        // begins with the prefix.
        EXPECT_EQ(result.error.rfind(prefix, 0), 0u) << text << " -> " << result.error;
        EXPECT_GT(result.error.size(), prefix.size()) << text;
    }
}

TEST(ProceduralMeshCache, IndicesPastTheirListsFailTheLoadNamingTheFirst)
{
    test::TempDir dir;
    const std::string prefix = "Procedural mesh cache is invalid: " + (dir / "latest.kavro-mesh").string() + " | ";
    // Three vertices and one material, so valid indices run from 0 to 2 and the only valid
    // material index is 0.
    const std::string base = R"("vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "materials": [{"id": "m"}])";
    // Entries and positions in the messages count from 0. In the second case 9 and 7 are both too
    // large and the first, 9, is named. In the fourth, 4294967294 becomes -2 as a signed number
    // and is refused, since only -1 means none. In the last, the -1 is accepted and the 1 beside
    // it is named, because one edge allows only index 0.
    const struct {
        std::string mesh;
        std::string reason;
    } cases[] = {
        {R"("edges": [[0, 1], [1, 3]])", R"("edges" entry 1 index 1 is 3, past the 3 vertices)"},
        {R"("edges": [[0, 1]], "triangles": [[0, 1, 2], [0, 9, 7]])",
         R"("triangles" entry 1 index 1 is 9, past the 3 vertices)"},
        {R"("edges": [[0, 1]], "triangles": [[0, 1, 2]], "triangleMaterials": [1])",
         R"("triangleMaterials" entry 0 index 0 is 1, past the 1 materials)"},
        {R"("edges": [[0, 1]], "triangles": [[0, 1, 2]], "triangleMaterials": [4294967294])",
         R"("triangleMaterials" entry 0 index 0 is -2, past the 1 materials)"},
        {R"("edges": [[0, 1]], "triangles": [[0, 1, 2]], "triangleEdges": [[0, -1, 1]])",
         R"("triangleEdges" entry 0 index 2 is 1, past the 1 edges)"},
    };
    for (const auto& c : cases) {
        const ProceduralGenerationResult result =
            loadText(dir, R"({"format": 1, "mesh": {)" + base + ", " + c.mesh + "}}");
        EXPECT_EQ(result.error, prefix + c.reason) << c.mesh;
    }
    // The other side of the limit: the highest valid vertex and edge indices, together with a -1,
    // load without error.
    const ProceduralGenerationResult valid = loadText(
        dir,
        R"({"format": 1, "mesh": {)" + base +
            R"(, "edges": [[0, 1], [1, 2]], "triangles": [[0, 1, 2]], "triangleMaterials": [0], "triangleEdges": [[0, 1, -1]]}})");
    EXPECT_EQ(valid.error, "");
}

// The reader streams the file, yet reads it as a parsed tree would: a repeated key keeps its last
// value, keys count in any order, and of several faults the one a tree reader meets first is named.
TEST(ProceduralMeshCache, StreamedReadFollowsTheParsedDocument)
{
    test::TempDir dir;
    const std::string prefix = "Procedural mesh cache is invalid: " + (dir / "latest.kavro-mesh").string() + " | ";
    // A valid mesh with two vertices and one edge, reused in the cases so that the fault under
    // test lies elsewhere.
    const std::string mesh = R"("mesh": {"vertices": [[0, 0, 0], [1, 0, 0]], "edges": [[0, 1]]})";
    // Position in the text does not decide which fault is named. Bad vertices are reported though
    // bad edges come earlier, and an edge index past the vertices is reported though
    // semanticGroups, wrong in type, comes first. A syntax error outranks both: in the unclosed
    // document the text ends after 43 characters, so the message names column 44 and not the
    // string inside the vertex.
    const struct {
        std::string text;
        std::string error; // empty: loads with two vertices
    } cases[] = {
        {"{" + mesh + R"(, "format": 1})", ""},
        {R"({"format": 1, "mesh": {"vertices": [[0, 0, "z"]], "vertices": [[0, 0, 0], [1, 0, 0]], "edges": [[0, 1]]}})",
         ""},
        {R"({"format": 1, "format": 3, )" + mesh + "}",
         "Unsupported procedural mesh cache format: " + (dir / "latest.kavro-mesh").string()},
        {R"({"format": 1, "mesh": {"edges": [[0, "x"]], "vertices": [[0, 0]]}})",
         prefix + "[json.exception.out_of_range.401] array index 2 is out of range"},
        {R"({"format": 1, "semanticGroups": 3, "mesh": {"vertices": [[0, 0, 0]], "edges": [[0, 5]]}})",
         prefix + R"("edges" entry 0 index 1 is 5, past the 1 vertices)"},
        {R"({"format": 1, "warnings": [1], "semanticGroups": [{"name": 2, "id": 1}], )" + mesh + "}",
         prefix + "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"format": 1, "mesh": {"vertices": [["a"]]})",
         prefix + "[json.exception.parse_error.101] parse error at line 1, column 44: syntax error while parsing "
                  "object - unexpected end of input; expected '}'"},
        {R"({"format": 1, )" + mesh + R"(, "extra": )" + std::string(600, '[') + std::string(600, ']') + "}",
         prefix + "[json.exception.parse_error.101] parse error at byte 600: " + std::string(kJsonTooDeepMessage)},
    };
    // In the last case 88 bytes come before the first bracket of the nested arrays. Byte 600 is
    // therefore the 512th bracket, which with the enclosing object makes 513 levels, and the load
    // fails there although the brackets are balanced.
    for (const auto& c : cases) {
        const ProceduralGenerationResult result = loadText(dir, c.text);
        EXPECT_EQ(result.error, c.error) << c.text;
        if (c.error.empty()) {
            EXPECT_EQ(result.mesh.vertices.size(), 2u) << c.text;
        }
    }
}

// The size limit follows from the vertex budget, and a larger file is refused before a byte is read
// (the file is sparse: it takes no disk).
TEST(ProceduralMeshCache, RefusesAFileLargerThanAnyCacheWithinTheBudget)
{
    test::TempDir dir;
    const auto path = dir / "latest.kavro-mesh";
    // resize_file works on an existing file, so an empty one is made first and then extended to
    // one byte over the limit.
    test::writeFileText(path, "");
    std::error_code error;
    std::filesystem::resize_file(path, kProceduralMeshCacheMaxBytes + 1, error);
    // A file system that can't provide a file of this size makes the test skip, not fail.
    if (error) GTEST_SKIP() << "no sparse file: " << error.message();
    EXPECT_EQ(ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path())).error,
              "File is larger than the limit of " + std::to_string(kProceduralMeshCacheMaxBytes) +
                  " bytes: " + path.string());
}

// The writer refuses what the reader refuses, in the reader's words, before a byte is written: a
// result at the record budget is written and loads back; one record or vertex more keeps the old cache.
TEST(ProceduralMeshCache, WritesOnlyWhatTheReaderTakes)
{
    const ProceduralGenerationResult triangle = test::oneTriangleResult();
    // Materials, semantic groups and warnings share one record budget, so all three lists are
    // counted.
    const std::size_t held = triangle.mesh.materials.size() + triangle.semanticGroups.size() + triangle.warnings.size();
    ProceduralGenerationResult atBudget = triangle;
    // Fills the budget exactly. With one material, one group and one warning held is 3, so the
    // warnings grow to 1000000 - 3 + 1 = 999998 and the three lists together reach 1000000.
    atBudget.warnings.resize(kProceduralMeshCacheMostRecords - held + triangle.warnings.size());
    // The extra record is a group while the filling was done with warnings, which shows that the
    // limit applies to the sum and not to a single list.
    ProceduralGenerationResult pastRecords = atBudget;
    pastRecords.semanticGroups.emplace_back();
    ProceduralGenerationResult pastVertices = triangle;
    pastVertices.mesh.vertices.resize(kMeshVertexBudget + 1);
    const struct {
        const char* name;
        // A reference, because these results are very large and a copy for each case would be
        // wasteful. The objects are locals of the test and outlive the table.
        const ProceduralGenerationResult& result;
        std::string refusal; // empty: written and read back
    } cases[] = {
        {"records at the budget", atBudget, ""},
        {"one record more", pastRecords, "semantic groups, materials and warnings exceed the budget of 1000000"},
        {"one vertex more", pastVertices, "vertices exceed the budget of 2000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto path = dir / "latest.kavro-mesh";
        // Saves the small result first, so that each case has an old cache to replace or to keep.
        ProceduralAssetSerializer::saveMeshCache(triangle, path);
        const std::string before = test::readFileText(path);
        if (c.refusal.empty()) {
            ProceduralAssetSerializer::saveMeshCache(c.result, path);
            const ProceduralGenerationResult loaded =
                ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path()));
            EXPECT_EQ(loaded.error, "");
            EXPECT_EQ(loaded.warnings.size(), c.result.warnings.size());
            continue;
        }
        try {
            ProceduralAssetSerializer::saveMeshCache(c.result, path);
            // Reached only if the save did not throw, and so marks the test as failed.
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Procedural mesh cache would not load: " + c.refusal);
        }
        EXPECT_EQ(test::readFileText(path), before);
        EXPECT_TRUE(temporaryPathsOf(path).empty());
    }
}

TEST(ProceduralMeshCache, AMeshWithoutEdgesHasNoDrawableGeometry)
{
    test::TempDir dir;
    // The triangle is valid, but a mesh counts as drawable only with edges. The error is set while
    // the mesh that was read stays in the result, as the last check shows.
    const ProceduralGenerationResult result = loadText(
        dir,
        R"({"format": 1, "mesh": {"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "edges": [], "triangles": [[0, 1, 2]]}})");
    EXPECT_EQ(result.error, "Procedural mesh cache contains no drawable geometry");
    EXPECT_EQ(result.mesh.triangles.size(), 1u);
}

TEST(ProceduralMeshCache, ReadsEntriesLeniently)
{
    test::TempDir dir;
    // Surplus numbers in a vertex or an edge are ignored, and the edge index 1.9 is cut to 1. In
    // triangleEdges both 4294967295 and -1 are read as -1. The format may be written as 1.0.
    const ProceduralGenerationResult result = loadText(dir, R"({"format": 1.0, "mesh": {
        "vertices": [[0, 0, 0, 9], [1.5, 2, 3]], "edges": [[0, 1.9, 5]], "triangleEdges": [[4294967295, 0, -1]],
        "materials": [{"id": "m1"}, {"id": "m2", "name": "Two", "baseColor": [0.5, 0.5, 0.5]}, {"baseColor": [0, 0, 0, 0.5]}]}})");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.mesh.vertices[1], (Vec3{1.5f, 2.0f, 3.0f}));
    EXPECT_EQ(result.mesh.edges[0], (MeshEdge{0, 1}));
    EXPECT_EQ(result.mesh.triangleEdges[0], (TriangleEdgeIndices{-1, 0, -1}));
    ASSERT_EQ(result.mesh.materials.size(), 3u);
    // A material without a name takes its id as the name.
    EXPECT_EQ(result.mesh.materials[0].name, "m1");
    EXPECT_EQ(result.mesh.materials[1].name, "Two");
    // A colour needs four numbers. With three the entry is not partly used; the material gets
    // opaque white instead.
    EXPECT_EQ(result.mesh.materials[1].baseColor, (Color4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(result.mesh.materials[2].baseColor, (Color4{0.0f, 0.0f, 0.0f, 0.5f}));
    // The file has no boundsWidth and the value becomes 1, although the vertices span 1.5 in x: a
    // missing bound is not measured from the mesh.
    EXPECT_EQ(result.mesh.boundsWidth, 1.0f);
    EXPECT_TRUE(result.semanticGroups.empty());
}

TEST(ProceduralMeshCache, RefusesUnsuccessfulResultsAndKeepsRasterOnlyOnesOutOfUse)
{
    test::TempDir dir;
    const auto path = dir / "sub" / "latest.kavro-mesh";
    // The result still has its full geometry, so the cancelled flag alone causes the refusal.
    ProceduralGenerationResult cancelled = test::oneTriangleResult();
    cancelled.cancelled = true;
    try {
        ProceduralAssetSerializer::saveMeshCache(cancelled, path);
        ADD_FAILURE() << "cached a cancelled result";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot cache an unsuccessful procedural result");
    }
    // The refusal comes before any folder is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));

    // Holds a single pixel and no vertices or edges. Saving it is allowed, but loading reports no
    // drawable geometry, so such a file is never taken for a usable mesh.
    ProceduralGenerationResult rasterOnly;
    rasterOnly.mesh.rasterPixels = {0xFF0000FFu};
    ProceduralAssetSerializer::saveMeshCache(rasterOnly, path);
    EXPECT_EQ(ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path())).error,
              "Procedural mesh cache contains no drawable geometry");
}

TEST(ProceduralMeshCache, PathsFollowTheDefinitionOrTheDefaultLocation)
{
    const std::filesystem::path project = "/projects/demo";
    ProceduralAssetDefinition definition;
    EXPECT_EQ(proceduralMeshCachePath(definition, project, "asset-1"),
              project / "cache" / "procedural" / "asset-1" / "latest.kavro-mesh");
    // A path in the definition is joined to the project folder and replaces the default location
    // entirely; the asset id no longer appears in it.
    definition.cache.meshPath = "meshes/tree.kavro-mesh";
    EXPECT_EQ(proceduralMeshCachePath(definition, project, "asset-1"), project / "meshes" / "tree.kavro-mesh");
}

TEST(ProceduralMeshCache, ProjectFileStaysInsideTheProjectFolder)
{
    const std::filesystem::path project = "/projects/demo";
    struct Case {
        const char* meshPath;
        const char* file; // empty: refused
    };
    // The dots are resolved before the check, so meshes/../tree.kavro-mesh stays inside while
    // meshes/../../escaped.kavro-mesh does not. An absolute path is accepted if it lies in the
    // project. /projects/demo-other begins with the same characters as the project folder but is a
    // different folder, so comparing plain text prefixes would wrongly accept it.
    const Case cases[] = {
        {"", "/projects/demo/cache/procedural/asset-1/latest.kavro-mesh"},
        {"meshes/./tree.kavro-mesh", "/projects/demo/meshes/tree.kavro-mesh"},
        {"meshes/../tree.kavro-mesh", "/projects/demo/tree.kavro-mesh"},
        {"/projects/demo/cache/x.kavro-mesh", "/projects/demo/cache/x.kavro-mesh"},
        {"../escaped.kavro-mesh", ""},
        {"meshes/../../escaped.kavro-mesh", ""},
        {"/tmp/elsewhere.kavro-mesh", ""},
        {"/projects/demo-other/x.kavro-mesh", ""},
    };
    for (const Case& c : cases) {
        ProceduralAssetDefinition definition;
        definition.cache.meshPath = c.meshPath;
        if (std::string(c.file).empty()) {
            try {
                projectMeshCacheFile(definition, project, "asset-1");
                ADD_FAILURE() << "not refused: " << c.meshPath;
            } catch (const std::runtime_error& error) {
                // Only the start of the message is compared; whatever follows the colon is left
                // open.
                EXPECT_EQ(std::string(error.what()).rfind("mesh cache path lies outside the project folder: ", 0), 0u)
                    << error.what();
            }
            continue;
        }
        EXPECT_EQ(projectMeshCacheFile(definition, project, "asset-1"), std::filesystem::path(c.file)) << c.meshPath;
    }
}

} // namespace
} // namespace kavro_engine
