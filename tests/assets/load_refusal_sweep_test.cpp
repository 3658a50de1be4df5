// A load refused at any of its allocations ends nothing: for a small file of each kind the program
// reads, the budget is lowered to land on each allocation of its load in turn (on the reader's own
// scope, and on a scope around it as a caller opens one), teardowns included. Inside the readers'
// armed sections the crossing allocation is refused and unwinds; elsewhere it is admitted and marks
// the load exceeded. Each run loads, or is refused with a message naming the file; none ends the
// program, and the sanitizers see nothing leak.

#include "assets/audio_analysis.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/depth_sequence_runtime.hpp"
#include "assets/gltf_dependency_scan.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/json_top_level_scalars.hpp"
#include "document/load_budget.hpp"
#include "document/project_file.hpp"
#include "document/project_file_read.hpp"
#include "document/project_normalization.hpp"
#include "mesh/mesh_constants.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"
#include "support/depth_fixture.hpp"
#include "support/jpeg_fixture.hpp"
#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro_engine {
namespace load_refusal_sweep {
namespace {

// Every file of every row, written once for the whole suite.
struct SweepFiles {
    test::TempDir dir;
    std::filesystem::path obj = dir / "model.obj";
    std::filesystem::path gltf = dir / "model.gltf";
    std::filesystem::path glb = dir / "model.glb";
    std::filesystem::path svg = dir / "drawing.svg";
    std::filesystem::path png = dir / "picture.png";
    std::filesystem::path jpeg = dir / "photo.jpg";
    std::filesystem::path meshCache = dir / "latest.kavro-mesh";
    std::filesystem::path depthManifest;
    std::filesystem::path definition = dir / "tree.kavro-proc.json";
    std::filesystem::path preset = dir / "tall.kavro-preset.json";
    std::filesystem::path sound = dir / "tune.wav";
    std::filesystem::path project = dir / "project.kavro.json";
    std::filesystem::path metadata = dir / "metadata.json";
    AssetRecord tracedAsset;
    AssetRecord untracedAsset;
    std::filesystem::path untracedCache;

    SweepFiles()
    {
        const test::TriangleSoup soup = test::gridMesh(3, 2);
        test::writeFileText(dir / "model.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
        test::writeFileText(obj, "mtllib model.mtl\nusemtl red\n" + test::objText(soup) + "usemtl blue\nf 1 2 3 4\n");
        const std::vector<uint8_t> buffer = test::gltfBufferBytes(soup);
        test::writeFileText(dir / "model.bin", std::string(buffer.begin(), buffer.end()));
        test::writeFileText(gltf, test::gltfJson(soup, "model.bin"));
        const std::vector<uint8_t> container = test::glbBytes(soup);
        test::writeFileText(glb, std::string(container.begin(), container.end()));
        test::writeFileText(svg, "<svg width='20' height='20'><path d='M1 1 L9 1 C12 4 12 8 9 9 Z'/>"
                                 "<circle cx='5' cy='5' r='3'/><rect x='2' y='2' width='4' height='3'/></svg>");

        test::RgbaPicture picture(12, 10, test::kWhite);
        for (int y = 3; y < 7; ++y)
            for (int x = 3; x < 8; ++x)
                picture.set(x, y, test::kBlack);
        test::writePngFixture(png, picture);
        test::writePngFixture(dir / "traced.png", picture);
        test::writePngFixture(dir / "untraced.png", picture);
        const std::vector<uint8_t> photo = test::encodeJpeg(picture.pixels.data(), picture.width, picture.height);
        test::writeFileText(jpeg, std::string(photo.begin(), photo.end()));

        ProceduralGenerationResult mesh;
        mesh.mesh.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.1f}};
        mesh.mesh.edges = {{0, 1}, {1, 2}, {2, 0}};
        mesh.mesh.triangles = {{0, 1, 2}};
        mesh.warnings = {"thin branch"};
        ProceduralAssetSerializer::saveMeshCache(mesh, meshCache);

        std::filesystem::create_directories(dir / "depth");
        depthManifest = test::writeBundle(dir / "depth", test::fullBundleFixture());

        ProceduralPresetDefinition tall;
        tall.id = "tall";
        tall.generatorId = "tree";
        tall.displayName = "Tall";
        tall.parameters = {{"levels", 3}, {"leafCount", 40}};
        ProceduralAssetSerializer::savePreset(tall, preset);
        ProceduralAssetDefinition tree;
        tree.generatorId = "tree";
        tree.displayName = "Tree";
        tree.seed = 7;
        tree.preset.id = "tall";
        tree.preset.path = preset.filename();
        tree.parameters = {{"levels", 3}, {"branchesPerLevel", 4}};
        ProceduralAssetSerializer::save(tree, definition);

        test::writeWavFile(sound, test::sineSamples(440.0, 8'000, 4'000), 1, 8'000);
        saveProject(createProject("Sweep"), project);
        test::writeFileText(metadata, "{\n  \"edgeCount\": 12,\n  \"extra\": [0, 0, 0],\n  \"format\": 8,\n"
                                      "  \"height\": 0,\n  \"raster\": false,\n  \"sourceSignature\": 77,\n"
                                      "  \"triangleCount\": 4,\n  \"vertexCount\": 6,\n  \"width\": 0\n}\n");

        tracedAsset.id = "traced";
        tracedAsset.type = AssetKind::Raster;
        tracedAsset.source = "traced.png";
        untracedAsset = tracedAsset;
        untracedAsset.id = "untraced";
        untracedAsset.source = "untraced.png";
        // The traced picture's cache is in place: its loads read it. The other is traced each time.
        EXPECT_TRUE(RasterTraceCache().getOrTrace(tracedAsset, dir.path()).traced);
        untracedCache = rasterTraceCacheFile(untracedAsset, dir.path());
    }
};

SweepFiles& files()
{
    static SweepFiles shared;
    return shared;
}

// One kind of file: `load` reads it and leaves in `outcome` the reader's message, empty when it loaded.
// It takes its paths and records from the shared files and moves the message out, so nothing of the
// test's own allocates between the reader's return and the check.
struct SweepRow {
    const char* kind;
    std::string named; // the file name a refusal names
    std::function<void(std::string& outcome)> load;
    std::function<void()> prepare = [] {};
    // Another file the load reads first, which a refusal may name instead (a depth frame's manifest).
    std::string alsoNamed;
};

// The message of an exception, into a string that has room for it already.
void takeMessage(const std::exception& error, std::string& outcome)
{
    outcome.assign(error.what());
}

std::string previewOutcome(PreviewMesh mesh)
{
    return std::move(mesh.statusText);
}

std::vector<SweepRow> sweepRows()
{
    SweepFiles& f = files();
    std::vector<SweepRow> rows;
    rows.push_back({"obj", "model.obj", [&f](std::string& out) { out = previewOutcome(loadObjPreview(f.obj)); }});
    rows.push_back({"gltf", "model.gltf", [&f](std::string& out) { out = previewOutcome(loadGltfPreview(f.gltf)); }});
    rows.push_back({"glb", "model.glb", [&f](std::string& out) { out = previewOutcome(loadGltfPreview(f.glb)); }});
    rows.push_back({"gltf scan", "model.gltf", [&f](std::string& out) {
                        out = readGltfManifest(f.gltf, ProjectFolder(f.gltf.parent_path())).error;
                    }});
    rows.push_back({"glb scan", "model.glb", [&f](std::string& out) {
                        out = readGlbManifest(f.glb, ProjectFolder(f.glb.parent_path())).error;
                    }});
    rows.push_back({"svg", "drawing.svg", [&f](std::string& out) { out = previewOutcome(loadSvgPreview(f.svg)); }});
    rows.push_back({"png", "picture.png", [&f](std::string& out) {
                        out = previewOutcome(
                            loadRasterPreview(f.png, ProjectFolder((f.png).parent_path()), RasterTraceResult{}));
                    }});
    rows.push_back({"jpeg", "photo.jpg", [&f](std::string& out) {
                        out = previewOutcome(
                            loadRasterPreview(f.jpeg, ProjectFolder((f.jpeg).parent_path()), RasterTraceResult{}));
                    }});
    rows.push_back({"mesh cache", "latest.kavro-mesh", [&f](std::string& out) {
                        ProceduralGenerationResult result = ProceduralAssetSerializer::loadMeshCache(
                            f.meshCache, ProjectFolder((f.meshCache).parent_path()));
                        out = std::move(result.error);
                    }});
    rows.push_back({"raster trace cache", "traced.png", [&f](std::string& out) {
                        RasterTraceResult result = RasterTraceCache().getOrTrace(f.tracedAsset, f.dir.path());
                        out = std::move(result.error);
                    }});
    rows.push_back({"raster trace", "untraced.png",
                    [&f](std::string& out) {
                        RasterTraceResult result = RasterTraceCache().getOrTrace(f.untracedAsset, f.dir.path());
                        out = std::move(result.error);
                    },
                    [&f] { std::filesystem::remove(f.untracedCache); }});
    rows.push_back({"depth frame", "walk.dpt",
                    [&f](std::string& out) {
                        try {
                            DepthSequenceRuntime runtime(4);
                            const auto frame = runtime.frameAt(f.depthManifest, 0.0, false);
                        } catch (const std::exception& error) {
                            takeMessage(error, out);
                        }
                    },
                    [] {}, "sequence.kavrodepth.json"});
    rows.push_back({"depth manifest", "sequence.kavrodepth.json", [&f](std::string& out) {
                        try {
                            const DepthSequenceManifest manifest = readDepthSequenceManifest(
                                f.depthManifest, ProjectFolder(f.depthManifest.parent_path()));
                        } catch (const std::exception& error) {
                            takeMessage(error, out);
                        }
                    }});
    rows.push_back({"definition", "tree.kavro-proc.json", [&f](std::string& out) {
                        try {
                            const ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(
                                f.definition, ProjectFolder((f.definition).parent_path()));
                        } catch (const std::exception& error) {
                            takeMessage(error, out);
                        }
                    }});
    rows.push_back({"preset", "tall.kavro-preset.json", [&f](std::string& out) {
                        try {
                            const ProceduralPresetDefinition preset = ProceduralAssetSerializer::loadPreset(
                                f.preset, ProjectFolder((f.preset).parent_path()));
                        } catch (const std::exception& error) {
                            takeMessage(error, out);
                        }
                    }});
    // The preview metadata as the editor reads it: its few fields, without the file's tree.
    rows.push_back({"preview metadata", "metadata.json", [&f](std::string& out) {
                        constexpr std::string_view keys[] = {"format", "sourceSignature", "vertexCount"};
                        ProjectFileRead read = readProjectFile(f.metadata, ProjectFolder(f.metadata.parent_path()),
                                                               {kJsonCacheFileMaxBytes}, {}, [&](std::string&& bytes) {
                                                                   ParsedJsonTree fields;
                                                                   readJsonTopLevelScalars(bytes, keys, fields);
                                                               });
                        out = std::move(read.error);
                    }});
    rows.push_back({"project file", "project.kavro.json", [&f](std::string& out) {
                        try {
                            const Project project = loadProject(f.project);
                        } catch (const std::exception& error) {
                            takeMessage(error, out);
                        }
                    }});
    rows.push_back({"sound", "tune.wav", [&f](std::string& out) {
                        AudioVisualization analysis;
                        try {
                            if (!analysis.analyse(f.sound, ProjectFolder((f.sound).parent_path())))
                                out = analysis.failure.empty() ? std::string("not analysed")
                                                               : std::move(analysis.failure);
                        } catch (const std::exception& error) {
                            takeMessage(error, out);
                        }
                    }});
    return rows;
}

// What every allocation of a load asks of the budget, in order: the bytes held before it plus its own.
struct RecordingProbe : LoadBudgetProbe {
    std::vector<int64_t> needs;
    bool overflowed = false;

    RecordingProbe()
    {
        needs.reserve(1 << 20);
        onAllocation = [](LoadBudgetProbe& base, int64_t heldBefore, std::size_t size) noexcept {
            auto& probe = static_cast<RecordingProbe&>(base);
            if (probe.needs.size() == probe.needs.capacity()) {
                probe.overflowed = true;
                return;
            }
            probe.needs.push_back(heldBefore + static_cast<int64_t>(size));
        };
    }
};

// The budgets that refuse each allocation that needs more than every one before it (the others can
// never be the first refused), at most `most` of them, evenly spread.
std::vector<uint64_t> refusingBudgets(const std::vector<int64_t>& needs, std::size_t most)
{
    std::vector<uint64_t> budgets;
    int64_t highest = -1;
    for (const int64_t need : needs) {
        if (need <= highest) continue;
        // A load is never given nothing: the first allocation is refused by a budget of a byte less.
        const int64_t budget = highest < 0 ? need - 1 : highest;
        if (budget > 0) budgets.push_back(static_cast<uint64_t>(budget));
        highest = need;
    }
    if (budgets.size() <= most) return budgets;
    std::vector<uint64_t> sampled;
    for (std::size_t i = 0; i < most; ++i)
        sampled.push_back(budgets[i * budgets.size() / most]);
    return sampled;
}

enum class SweepScope { ReadersOwn, Enclosing };

bool readsInARefusalSection(std::string_view kind)
{
    for (const std::string_view unarmed : {"gltf", "glb", "svg", "png", "jpeg", "raster trace", "sound"})
        if (kind == unarmed) return false;
    return true;
}

constexpr std::size_t kMostRunsPerScope = 160;
constexpr std::size_t kOutcomeRoom = 4'096;

struct SweepRun {
    std::string outcome;
    bool enclosingExceeded = false;
    bool escaped = false;
    uint64_t refusalsThrown = 0;
};

// One load: under `budget` on every scope the reader opens, or under an enclosing scope of `budget`.
SweepRun runOnce(const SweepRow& row, SweepScope scope, uint64_t budget, LoadBudgetProbe* probe)
{
    row.prepare();
    SweepRun run;
    run.outcome.reserve(kOutcomeRoom);
    LoadBudgetProbe counting;
    if (!probe) probe = &counting;
    if (scope == SweepScope::ReadersOwn) {
        probe->scopeBudgetCap = budget;
        setLoadBudgetProbe(probe);
        try {
            row.load(run.outcome);
        } catch (...) {
            run.escaped = true;
        }
        setLoadBudgetProbe(nullptr);
        run.refusalsThrown = probe->refusalsThrown;
        return run;
    }
    setLoadBudgetProbe(probe);
    {
        LoadBudgetScope enclosing(budget);
        try {
            row.load(run.outcome);
        } catch (...) {
            run.escaped = true;
        }
        run.enclosingExceeded = enclosing.exceeded();
    }
    setLoadBudgetProbe(nullptr);
    run.refusalsThrown = probe->refusalsThrown;
    return run;
}

constexpr const char* kSweepKinds[] = {"obj",
                                       "gltf",
                                       "glb",
                                       "gltf_scan",
                                       "glb_scan",
                                       "svg",
                                       "png",
                                       "jpeg",
                                       "mesh_cache",
                                       "raster_trace_cache",
                                       "raster_trace",
                                       "depth_frame",
                                       "depth_manifest",
                                       "definition",
                                       "preset",
                                       "preview_metadata",
                                       "project_file",
                                       "sound"};

class LoadRefusalSweep : public testing::TestWithParam<std::size_t> {};

TEST_P(LoadRefusalSweep, EveryAllocationRefusedInTurnIsRefusedByNameOrLoads)
{
    const std::vector<SweepRow> rows = sweepRows();
    ASSERT_EQ(rows.size(), std::size(kSweepKinds));
    const SweepRow& row = rows[GetParam()];
    SCOPED_TRACE(row.kind);
    // Unbounded, the file loads.
    const SweepRun plain = runOnce(row, SweepScope::ReadersOwn, UINT64_MAX, nullptr);
    ASSERT_FALSE(plain.escaped);
    ASSERT_EQ(plain.outcome, "");

    for (const SweepScope scope : {SweepScope::ReadersOwn, SweepScope::Enclosing}) {
        const char* scopeName = scope == SweepScope::ReadersOwn ? "reader's own scope" : "enclosing scope";
        auto probe = std::make_unique<RecordingProbe>();
        const SweepRun recorded = runOnce(row, scope, kLoadMemoryBudget, probe.get());
        ASSERT_FALSE(recorded.escaped) << scopeName;
        ASSERT_EQ(recorded.outcome, "") << scopeName;
        ASSERT_FALSE(probe->overflowed) << scopeName;
        const std::vector<uint64_t> budgets = refusingBudgets(probe->needs, kMostRunsPerScope);
        EXPECT_FALSE(budgets.empty()) << scopeName;
        uint64_t refusalsThrown = 0;
        for (const uint64_t budget : budgets) {
            const SweepRun run = runOnce(row, scope, budget, nullptr);
            refusalsThrown += run.refusalsThrown;
            EXPECT_FALSE(run.escaped) << scopeName << ", budget " << budget;
            if (!run.outcome.empty()) {
                EXPECT_TRUE(run.outcome.find(row.named) != std::string::npos ||
                            (!row.alsoNamed.empty() && run.outcome.find(row.alsoNamed) != std::string::npos))
                    << scopeName << ", budget " << budget << ": " << run.outcome;
            }
            // A load whose scope was passed is refused, whatever its reader returned.
            if (run.enclosingExceeded) {
                EXPECT_FALSE(run.outcome.empty()) << scopeName << ", budget " << budget;
            }
        }
        // Readers that build in an armed section are refused there, by a thrown refusal; the others
        // (the model loader, weighed; the drawing and pictures, bounded; the sound) mark the load
        // exceeded and finish.
        if (readsInARefusalSection(row.kind)) {
            EXPECT_GT(refusalsThrown, 0u) << scopeName;
        } else {
            EXPECT_EQ(refusalsThrown, 0u) << scopeName;
        }
    }
    // The next load works.
    EXPECT_EQ(runOnce(row, SweepScope::ReadersOwn, UINT64_MAX, nullptr).outcome, "");
}

// An enclosing budget stepped across the whole load of a glTF and of a GLB whose asset holds 5,000
// zeros in its "extras" (the model loader's tree and its copies take some 40 times the file), from a
// kilobyte to three times the load's peak, and across their dependency scans: every run loads or is refused
// by name; the model loader is refused from its weighing before it parses, or parses and tears its
// tree down where the budget never throws.
TEST(LoadRefusalSweep, AnEnclosingBudgetSteppedAcrossAGltfLoadRefusesOrLoads)
{
    test::TempDir dir;
    const test::TriangleSoup soup = test::gridMesh(3, 2);
    std::string zeros = "[0";
    for (int i = 1; i < 5'000; ++i)
        zeros += ",0";
    zeros += ']';
    const std::vector<uint8_t> buffer = test::gltfBufferBytes(soup);
    test::writeFileText(dir / "model.bin", std::string(buffer.begin(), buffer.end()));
    const std::filesystem::path gltf = dir / "zeros.gltf";
    const std::filesystem::path glb = dir / "zeros.glb";
    test::writeFileText(gltf, test::gltfJson(soup, "model.bin", zeros));
    const std::vector<uint8_t> container = test::glbBytes(soup, zeros);
    test::writeFileText(glb, std::string(container.begin(), container.end()));

    const std::vector<SweepRow> rows = {
        {"gltf", "zeros.gltf", [&](std::string& out) { out = previewOutcome(loadGltfPreview(gltf)); }},
        {"glb", "zeros.glb", [&](std::string& out) { out = previewOutcome(loadGltfPreview(glb)); }},
        {"gltf scan", "zeros.gltf",
         [&](std::string& out) { out = readGltfManifest(gltf, ProjectFolder(gltf.parent_path())).error; }},
        {"glb scan", "zeros.glb",
         [&](std::string& out) { out = readGlbManifest(glb, ProjectFolder(glb.parent_path())).error; }},
    };
    constexpr int kSteps = 30;
    for (const SweepRow& row : rows) {
        SCOPED_TRACE(row.kind);
        auto probe = std::make_unique<RecordingProbe>();
        const SweepRun recorded = runOnce(row, SweepScope::Enclosing, kLoadMemoryBudget, probe.get());
        ASSERT_FALSE(recorded.escaped);
        ASSERT_EQ(recorded.outcome, "");
        ASSERT_FALSE(probe->overflowed);
        const int64_t peak = *std::max_element(probe->needs.begin(), probe->needs.end());
        // From 1 KB to three times the peak (the model loader's weighing asks for up to twice its peak),
        // each step the same factor larger.
        const double top = static_cast<double>(peak) * 3.0;
        const double factor = std::pow(top / 1'000.0, 1.0 / (kSteps - 1));
        double budget = 1'000.0;
        bool anyLoaded = false;
        bool anyRefused = false;
        for (int step = 0; step < kSteps; ++step, budget *= factor) {
            const SweepRun run = runOnce(row, SweepScope::Enclosing, static_cast<uint64_t>(budget), nullptr);
            EXPECT_FALSE(run.escaped) << static_cast<uint64_t>(budget);
            if (!run.outcome.empty()) {
                EXPECT_NE(run.outcome.find(row.named), std::string::npos)
                    << static_cast<uint64_t>(budget) << ": " << run.outcome;
            }
            anyLoaded = anyLoaded || run.outcome.empty();
            anyRefused = anyRefused || !run.outcome.empty();
        }
        EXPECT_TRUE(anyLoaded);
        EXPECT_TRUE(anyRefused);
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, LoadRefusalSweep, testing::Range<std::size_t>(0, std::size(kSweepKinds)),
                         [](const testing::TestParamInfo<std::size_t>& info) { return kSweepKinds[info.param]; });

} // namespace
} // namespace load_refusal_sweep
} // namespace kavro_engine
