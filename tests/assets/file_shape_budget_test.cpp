// Files whose shape no parser models cost memory or time far beyond their bytes unless they are
// weighed first: each shape here is refused by name before the costly parse, holding no more heap than
// twice the file, or loads when it is within the budgets.

#include "assets/assets_constants.hpp"
#include "assets/gltf_json_survey.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/raster_trace_cache.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "document/load_budget.hpp"
#include "document/project_file.hpp"
#include "document/project_file_read.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"
#include "procedural/procedural_mesh_cache_reader.hpp"
#include "support/heap_peak.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

std::string repeated(std::string_view unit, std::size_t count)
{
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

// A glTF document whose "asset.extras" holds `zeros` zeros.
std::string gltfWithExtras(std::size_t zeros)
{
    return R"({"asset": {"version": "2.0", "extras": [0)" + repeated(",0", zeros - 1) + "]}}";
}

// A binary glTF of one JSON chunk.
std::string glbWithJson(std::string json)
{
    json.resize((json.size() + 3) / 4 * 4, ' ');
    std::string glb = "glTF";
    for (const std::size_t value : {std::size_t{2}, 20 + json.size(), json.size()})
        for (int shift = 0; shift < 32; shift += 8)
            glb += static_cast<char>((value >> shift) & 0xFF);
    return glb + "JSON" + json;
}

// `gradients` gradients, each referring to the next and the last holding the stops, and `shapes`
// rectangles painted with the first: every paint looks the whole chain up, one search of all the
// gradients for each of the 33 references nanosvg follows.
std::string chainedGradients(int gradients, int shapes)
{
    std::string drawing = "<svg><defs>";
    for (int g = 0; g + 1 < gradients; ++g)
        drawing += "<linearGradient id='g" + std::to_string(g) + "' xlink:href='#g" + std::to_string(g + 1) + "'/>";
    drawing += "<linearGradient id='g" + std::to_string(gradients - 1) +
               "'><stop offset='0'/><stop offset='1'/></linearGradient></defs>";
    drawing += repeated("<rect width='1' height='1' fill='url(#g0)'/>", static_cast<std::size_t>(shapes));
    return drawing + "</svg>";
}

// A mesh cache of one edge over the given vertices, and what follows "mesh" in the document.
std::string meshCache(const std::string& vertices, const std::string& rest = "")
{
    return R"({"format": 1, "mesh": {"vertices": [)" + vertices + R"(], "edges": [[0, 1]]})" + rest + "}";
}

// What loading the file says (the mesh's status, or the cache's error).
using Load = std::function<std::string(const std::filesystem::path&)>;

TEST(FileShapeBudget, EachShapeIsRefusedEarlyByNameOrLoads)
{
    const Load gltf = [](const std::filesystem::path& path) { return loadGltfPreview(path).statusText; };
    const Load svg = [](const std::filesystem::path& path) { return loadSvgPreview(path).statusText; };
    const Load cache = [](const std::filesystem::path& path) {
        return ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path())).error;
    };
    constexpr bool kLoads = false;
    constexpr bool kRefused = true;
    const struct {
        const char* name;
        Load load;
        std::string text;
        bool refused;
        std::string said; // what the refusal says (a part of it), or the status of a load
        // The heap a refusal may hold, in bytes of the file: an empty semantic group costs the reader
        // some 150 bytes against its 3, up to the record budget (the load budget bounds the rest).
        uint64_t peakPerByte = 2;
    } cases[] = {
        // One more value than the budget, as extras the loader would copy value by value.
        {"extras.gltf", gltf, gltfWithExtras(2'000'000), kRefused,
         "glTF load failed: JSON values exceed the budget of 2000000"},
        {"extras.glb", gltf, glbWithJson(gltfWithExtras(2'000'000)), kRefused,
         "glTF load failed: JSON values exceed the budget of 2000000"},
        {"small-extras.gltf", gltf, gltfWithExtras(1000), kLoads, "glTF contains no drawable edges"},
        // Six vertices a circle: past the budget from the text, before nanosvg keeps a path.
        {"circles.svg", svg, "<svg>" + repeated("<circle r='1'/>", 333'334) + "</svg>", kRefused,
         "SVG load failed: vertices exceed the budget of 2000000: "},
        {"few-circles.svg", svg, "<svg>" + repeated("<circle r='1'/><ellipse rx='1' ry='2'/>", 1000) + "</svg>", kLoads,
         ""},
        // Sizes nanosvg reads as nothing make no shape, and count nothing.
        {"empty-shapes.svg", svg,
         "<svg>" + repeated("<circle r='0'/><rect width='1%'/><ellipse rx='1'/><circle r=' 2'/>", 100'000) +
             "<line x2='1'/></svg>",
         kLoads, ""},
        {"gradients.svg", svg, chainedGradients(1000, 3000), kRefused,
         "SVG load failed: gradient lookups and stops exceed the budget of 16777216 steps: "},
        {"few-gradients.svg", svg, chainedGradients(20, 1000), kLoads, ""},
        {"groups.kavro-mesh", cache,
         meshCache("[0,0,0],[1,0,0]", R"(, "semanticGroups": [{})" + repeated(",{}", 8'000'000) + "]"), kRefused,
         " | semantic groups, materials and warnings exceed the budget of 1000000", 160},
        {"some-groups.kavro-mesh", cache,
         meshCache("[0,0,0],[1,0,0]", R"(, "semanticGroups": [{})" + repeated(",{}", 1000) + "]"), kLoads, ""},
    };

    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / c.name;
        test::writeFileText(path, c.text);
        std::string said;
        const std::optional<uint64_t> peak = test::heapPeakBytesDuring([&] { said = c.load(path); });
        if (!c.refused) {
            EXPECT_EQ(said, c.said);
            continue;
        }
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (peak) {
            EXPECT_LT(*peak, c.peakPerByte * c.text.size());
        }
    }
}

// A picture's pixels count against the load under way: past its budget the picture is refused by the
// budget's name before they are made, in its preview and its trace alike, and the next load works.
TEST(FileShapeBudget, APictureWhosePixelsPassTheBudgetIsRefusedBeforeTheyAreMade)
{
    test::TempDir project;
    const std::filesystem::path picture = project / "assets" / "wide.png";
    test::writePngFixture(picture, test::RgbaPicture(1200, 1200, test::kWhite));
    AssetRecord asset;
    asset.id = "asset-wide";
    asset.type = AssetKind::Raster;
    asset.source = "assets/wide.png";
    RasterTraceCache traces;

    PreviewMesh preview;
    RasterTraceResult trace;
    {
        LoadBudgetScope lower(4'000'000);
        const std::optional<uint64_t> peak = test::heapPeakBytesDuring(
            [&] { preview = loadRasterPreview(picture, ProjectFolder((picture).parent_path()), RasterTraceResult{}); });
        if (peak) {
            EXPECT_LT(*peak, 1'000'000u);
        }
        trace = traces.getOrTrace(asset, project.path());
    }
    const std::string refusal = "needs more than 4 MB of memory: " + picture.string();
    EXPECT_EQ(preview.statusText, "Raster load failed: " + refusal);
    EXPECT_EQ(preview.rasterPixels.size(), 0u);
    EXPECT_EQ(trace.error, "Raster trace failed: " + refusal);
    EXPECT_TRUE(trace.paths.empty());

    EXPECT_EQ(loadRasterPreview(picture, ProjectFolder((picture).parent_path()), RasterTraceResult{}).statusText, "");
    EXPECT_EQ(traces.getOrTrace(asset, project.path()).error, "");
}

// A cache past a budget names it as soon as it reads the entry past it; the records held count, not
// those a repeated key dropped. (The loader reads with the budgets of the mesh vertex budget, whose
// two million vertices take seconds to stream under the sanitizers: the benchmark reads them.)
TEST(FileShapeBudget, MeshCacheRefusalsNameTheBudget)
{
    const MeshCacheBudget budget{1000, 100};
    const std::string groups = R"(, "semanticGroups": [{})" + repeated(",{}", 99) + "]";
    const struct {
        const char* name;
        std::string text;
        std::string detail;
    } cases[] = {
        {"vertices", meshCache("[0,0,0]" + repeated(",[0,0,0]", 1000)), "vertices exceed the budget of 1000"},
        {"within", meshCache("[0,0,0]" + repeated(",[0,0,0]", 999)), ""},
        {"groups", meshCache("[0,0,0],[1,0,0]", groups + R"(, "warnings": ["a"])"),
         "semantic groups, materials and warnings exceed the budget of 100"},
        {"groups again", meshCache("[0,0,0],[1,0,0]", groups + groups), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        ProceduralGenerationResult result;
        const MeshCacheRead read = readMeshCacheDocument(*in.rdbuf(), c.text.size(), result, budget);
        if (c.detail.empty()) {
            EXPECT_EQ(read.status, MeshCacheReadStatus::Ok) << read.detail;
            continue;
        }
        EXPECT_EQ(read.status, MeshCacheReadStatus::Invalid);
        EXPECT_EQ(read.detail, c.detail);
        EXPECT_TRUE(result.mesh.vertices.empty());
        EXPECT_TRUE(result.semanticGroups.empty());
    }

    test::TempDir dir;
    test::writeFileText(dir / "latest.kavro-mesh",
                        meshCache("[0,0,0],[1,0,0]", R"(, "warnings": ["")" + repeated(R"(,"")", 1'000'000) + "]"));
    EXPECT_EQ(ProceduralAssetSerializer::loadMeshCache(dir / "latest.kavro-mesh",
                                                       ProjectFolder((dir / "latest.kavro-mesh").parent_path()))
                  .error,
              "Procedural mesh cache is invalid: " + (dir / "latest.kavro-mesh").string() +
                  " | semantic groups, materials and warnings exceed the budget of 1000000");
}

// A project's JSON files of many empty arrays: each is parsed under the load budget and refused by its
// name past it, and the next load works. Under a budget lowered to 4 MB, as an enclosing scope lowers
// it, a 1 MB file is refused with the heap held near the budget.
TEST(FileShapeBudget, ProjectJsonFilesOfEmptyArraysAreRefusedByNameUnderTheBudget)
{
    test::TempDir dir;
    const std::string arrays = "[]" + repeated(",[]", 350'000);
    const auto message = [](const std::exception& error) { return std::string(error.what()); };
    const struct {
        const char* name;
        std::string text;
        std::function<std::string(const std::filesystem::path&)> load;
        std::string prefix;
    } cases[] = {
        {"project.kavro.json", R"({"format": "kavro-demo", "extra": [)" + arrays + "]}",
         [&](const std::filesystem::path& path) {
             try {
                 (void)loadProject(path);
             } catch (const std::exception& error) {
                 return message(error);
             }
             return std::string();
         },
         "Project file would not load: "},
        {"tree.kavro-proc.json", R"({"generatorId": "tree", "overrides": {"a": [)" + arrays + "]}}",
         [&](const std::filesystem::path& path) {
             try {
                 (void)ProceduralAssetSerializer::load(path, ProjectFolder(path.parent_path()));
             } catch (const std::exception& error) {
                 return message(error);
             }
             return std::string();
         },
         "Procedural asset file would not load: "},
        {"oak.kavro-preset.json", R"({"generatorId": "tree", "parameters": {"a": [)" + arrays + "]}}",
         [&](const std::filesystem::path& path) {
             try {
                 (void)ProceduralAssetSerializer::loadPreset(path, ProjectFolder(path.parent_path()));
             } catch (const std::exception& error) {
                 return message(error);
             }
             return std::string();
         },
         "Procedural preset would not load: "},
        {"sequence.kavrodepth.json", R"({"field": "f.dpt", "extra": [)" + arrays + "]}",
         [&](const std::filesystem::path& path) {
             try {
                 (void)readDepthSequenceManifest(path, ProjectFolder(path.parent_path()));
             } catch (const std::exception& error) {
                 return message(error);
             }
             return std::string();
         },
         "Depth sequence manifest would not load: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / c.name;
        test::writeFileText(path, c.text);
        std::string said;
        std::optional<uint64_t> peak;
        {
            LoadBudgetScope lower(4'000'000);
            peak = test::heapPeakBytesDuring([&] { said = c.load(path); });
        }
        EXPECT_EQ(said, c.prefix + "needs more than 4 MB of memory: " + path.string());
        if (peak) {
            EXPECT_LT(*peak, 6'000'000u);
        }
        // Under the program's own budget the same file parses (what follows the parse may refuse it).
        EXPECT_EQ(c.load(path).find(c.prefix), std::string::npos);
    }

    // A definition whose tree would pass its bound is weighed and refused before the parse, whatever
    // budget is open: a 15 MB file never becomes a tree of half a gigabyte.
    const std::filesystem::path heavy = dir / "heavy.kavro-proc.json";
    const std::string heavyText = R"({"overrides": {"a": [[])" + repeated(",[]", 5'000'000) + "]}}";
    test::writeFileText(heavy, heavyText);
    std::string said;
    const std::optional<uint64_t> peak = test::heapPeakBytesDuring([&] {
        try {
            (void)ProceduralAssetSerializer::load(heavy, ProjectFolder((heavy).parent_path()));
        } catch (const std::exception& error) {
            said = error.what();
        }
    });
    EXPECT_EQ(said, "Procedural asset file would not load: needs more than 134 MB of memory: " + heavy.string());
    if (peak) {
        EXPECT_LT(*peak, 2 * heavyText.size());
    }
}

// The door's own refusal past a budget names the file in the caller's words, inside an enclosing scope
// too, whether the parse met the refused allocation or turned it into an error of its own.
TEST(FileShapeBudget, TheProjectFileDoorRefusesAParsePastTheBudget)
{
    test::TempDir dir;
    test::writeFileText(dir / "a.json", "{}");
    const ProjectFileReadWords words{"Cannot open: ", "Would not load: "};
    const std::function<void(std::string &&)> parses[] = {
        [](std::string&&) { std::vector<char> big(8'000'000); },
        [](std::string&&) {
            try {
                std::vector<char> big(8'000'000);
            } catch (const std::bad_alloc&) {
                throw std::runtime_error("out of memory");
            }
        },
    };
    for (const auto& parse : parses) {
        ProjectFileRead read;
        {
            LoadBudgetScope lower(4'000'000);
            read = readProjectFile(dir / "a.json", ProjectFolder(dir.path()), {100}, words, parse);
        }
        EXPECT_EQ(read.status, ProjectFileReadStatus::Refused);
        EXPECT_EQ(read.error, "Would not load: needs more than 4 MB of memory: " + (dir / "a.json").string());
        EXPECT_TRUE(readProjectFile(dir / "a.json", ProjectFolder(dir.path()), {100}, words, parse).ok());
    }
}

// The values of a glTF document are counted from its text (strings and their escapes skipped), and its
// kind is read as the JSON library's tree would hold it: a repeated key keeps its last value.
TEST(FileShapeBudget, GltfJsonIsCountedAndItsKindReadFromTheText)
{
    EXPECT_EQ(countGltfJsonValues(R"({"a": "x,y:[{\",", "b": [1, 2], "c": {}})", 100), 10u);
    EXPECT_EQ(countGltfJsonValues(std::string(50, '['), 10), 11u);

    const std::string versionOne(kGltfVersionOneUnsupported);
    const std::string draco = "Draco-compressed glTF is not supported";
    const struct {
        const char* text;
        std::string reason;
    } cases[] = {
        {R"({"asset": {"version": "1.0"}, "asset": {"version": "2.0"}})", ""},
        {R"({"asset": {"version": "2.0"}, "asset": {"version": "1.1"}})", versionOne},
        {R"({"asset": {"version": "1.0", "version": 1}})", ""},
        {R"({"asset": {"meta": {"version": "1.0"}, "version": "2.0"}})", ""},
        {R"({"asset": 1, "meshes": {}})", ""},
        {R"({"meshes": {}})", versionOne},
        {R"({"meshes": {}, "meshes": []})", ""},
        {R"({"extensionsRequired": ["KHR_draco_mesh_compression"], "extensionsRequired": []})", ""},
        {R"({"extensionsRequired": [["KHR_draco_mesh_compression"]], "a": "KHR_draco_mesh_compression"})", ""},
        {R"({"asset": {"version": "2.0"}, "extensionsRequired": ["a", "KHR_draco_mesh_compression"]})", draco},
        {R"([{"meshes": {}}])", ""},
        {R"({"meshes": {})", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unsupportedGltfJsonReason(c.text), c.reason) << c.text;
}

// A key repeated with a faulty value is reported as the last of its values says, each repeat costing
// no more than its bytes (the benchmark times two million).
TEST(FileShapeBudget, RepeatedKeysReportTheLastValue)
{
    test::TempDir dir;
    const std::string repeats = repeated(R"("vertices": 0, "vertices": [[0]], )", 20'000);
    const struct {
        std::string text;
        std::string detail;
    } cases[] = {
        {R"({"format": 1, "mesh": {)" + repeats + R"("vertices": "a"}})",
         "\"vertices\" must be an array, but is string"},
        {R"({"format": 1, "mesh": {)" + repeats + R"("vertices": [[0, 0]]}})",
         "[json.exception.out_of_range.401] array index 2 is out of range"},
        {R"({"format": 1, "mesh": {)" + repeats + R"("vertices": [[0, 0, 0], [1, 0, 0]], "edges": [[0, 1]]}})", ""},
        {R"({"format": "1", "format": -1.5, "format": 1, "mesh": {"vertices": [[0, 0, 0], [1, -1, 0]], )"
         R"("edges": [[0, 1]], "edges": [[0, -1]]}})",
         "[json.exception.type_error.302] number must not be negative, but is -1"},
    };
    for (const auto& c : cases) {
        test::writeFileText(dir / "latest.kavro-mesh", c.text);
        const ProceduralGenerationResult result = ProceduralAssetSerializer::loadMeshCache(
            dir / "latest.kavro-mesh", ProjectFolder((dir / "latest.kavro-mesh").parent_path()));
        EXPECT_EQ(result.error,
                  c.detail.empty()
                      ? ""
                      : "Procedural mesh cache is invalid: " + (dir / "latest.kavro-mesh").string() + " | " + c.detail);
    }
}

} // namespace
} // namespace kavro_engine
