// Procedural core costs: reading and writing the mesh cache of a tree-sized mesh (against parsing the
// same text with the JSON library alone; the reader should add no more than the parse itself), the
// OBJ text of that mesh, and the round trip of a trivial job through the job queue.

#include "document/json_document.hpp"
#include "procedural/obj_export.hpp"
#include "procedural/procedural_job_queue.hpp"
#include "procedural/procedural_mesh_cache.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <fstream>
#include <thread>

// Live and peak heap bytes, kept by the replaced allocation functions below (a 16-byte header holds
// each block's size), for the memory of saving a large cache.
namespace {
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};
constexpr std::size_t kHeader = 16;
} // namespace

void* operator new(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof(size));
    const long long live = gLiveBytes.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
}
void operator delete(void* memory) noexcept
{
    if (!memory) return;
    auto* block = static_cast<unsigned char*>(memory) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof(size));
    gLiveBytes.fetch_sub(static_cast<long long>(size));
    std::free(block);
}
void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

namespace kavro_engine {
namespace {

constexpr uint32_t kSegments = 20000; // rings of a stem, 4 vertices each

ProceduralGenerationResult makeTreeSizedResult(uint32_t segments = kSegments)
{
    ProceduralGenerationResult result;
    PreviewMesh& mesh = result.mesh;
    mesh.materials.push_back({"bark", "Bark", {0.4f, 0.3f, 0.2f, 1.0f}});
    for (uint32_t s = 0; s < segments; ++s) {
        const float y = 0.001f * static_cast<float>(s);
        for (uint32_t k = 0; k < 4; ++k) {
            const float x = (k & 1) ? 0.05f : -0.05f;
            const float z = (k & 2) ? 0.05f : -0.05f;
            mesh.vertices.push_back({x, y, z});
        }
        const uint32_t base = 4 * s;
        for (uint32_t k = 0; k < 4; ++k)
            mesh.edges.push_back({base + k, base + (k + 1) % 4});
        if (s == 0) continue;
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t a = base - 4 + k;
            const uint32_t b = base - 4 + (k + 1) % 4;
            mesh.triangles.push_back({a, b, base + k});
            mesh.triangles.push_back({b, base + (k + 1) % 4, base + k});
            mesh.triangleMaterials.push_back(0);
            mesh.triangleMaterials.push_back(0);
        }
    }
    result.semanticGroups.push_back({"stem", "Stem", "", {0, 1, 2}, {0, 1}, -0.05f, 0.0f, 0.05f, 20.0f});
    return result;
}

std::filesystem::path benchFile(const char* name)
{
    return std::filesystem::temp_directory_path() / name;
}

void BM_MeshCacheSave(benchmark::State& state)
{
    const ProceduralGenerationResult result = makeTreeSizedResult();
    const auto path = benchFile("kavro-bench-save.kavro-mesh");
    for (auto _ : state)
        ProceduralAssetSerializer::saveMeshCache(result, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_MeshCacheSave)->Unit(benchmark::kMillisecond);

// Saving a dense mesh's cache: the heap it needs beyond the result itself ("extraPerCacheByte"), and
// the whole peak, result included, per byte of the cache file ("peakPerCacheByte"; target at most 1.5).
void BM_MeshCacheSaveMemory(benchmark::State& state)
{
    const auto path = benchFile("kavro-bench-save-dense.kavro-mesh");
    double extra = 0.0;
    double peak = 0.0;
    for (auto _ : state) {
        const long long start = gLiveBytes.load();
        const ProceduralGenerationResult result = makeTreeSizedResult(25 * kSegments);
        const long long withResult = gLiveBytes.load();
        gPeakBytes = withResult;
        ProceduralAssetSerializer::saveMeshCache(result, path);
        const auto cacheBytes = static_cast<double>(std::filesystem::file_size(path));
        extra = static_cast<double>(gPeakBytes.load() - withResult) / cacheBytes;
        peak = static_cast<double>(gPeakBytes.load() - start) / cacheBytes;
    }
    state.counters["extraPerCacheByte"] = extra;
    state.counters["peakPerCacheByte"] = peak;
    std::filesystem::remove(path);
}
BENCHMARK(BM_MeshCacheSaveMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MeshCacheLoad(benchmark::State& state)
{
    const auto path = benchFile("kavro-bench-load.kavro-mesh");
    ProceduralAssetSerializer::saveMeshCache(makeTreeSizedResult(), path);
    for (auto _ : state) {
        ProceduralGenerationResult loaded =
            ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path()));
        if (!loaded.error.empty()) state.SkipWithError(loaded.error.c_str());
        benchmark::DoNotOptimize(loaded.mesh.vertices.data());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_MeshCacheLoad)->Unit(benchmark::kMillisecond);

// The baseline of the load: the same file parsed by the JSON library alone.
void BM_MeshCacheParseOnly(benchmark::State& state)
{
    const auto path = benchFile("kavro-bench-parse.kavro-mesh");
    ProceduralAssetSerializer::saveMeshCache(makeTreeSizedResult(), path);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        nlohmann::json document = nlohmann::json::parse(in);
        benchmark::DoNotOptimize(document.size());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_MeshCacheParseOnly)->Unit(benchmark::kMillisecond);

void BM_ObjExportText(benchmark::State& state)
{
    const ProceduralGenerationResult result = makeTreeSizedResult();
    for (auto _ : state)
        benchmark::DoNotOptimize(objExportText(result, "tree.mtl").size());
}
BENCHMARK(BM_ObjExportText)->Unit(benchmark::kMillisecond);

class EmptyGenerator : public ProceduralGenerator {
public:
    ProceduralGeneratorDescriptor descriptor() const override { return {"empty", "Empty", "Bench", 1}; }
    std::vector<std::string> validate(const ProceduralAssetDefinition&) const override { return {}; }
    ProceduralGenerationResult generate(const ProceduralAssetDefinition&, ProceduralGenerationContext&) const override
    {
        return {};
    }
};

// Submit to result in hand, polling the way the bake does but without its 10 ms sleep.
void BM_JobQueueRoundTrip(benchmark::State& state)
{
    ProceduralJobQueue queue;
    const auto generator = std::make_shared<EmptyGenerator>();
    for (auto _ : state) {
        queue.submit(generator, {}, {});
        while (queue.takeCompleted().empty())
            std::this_thread::yield();
    }
}
BENCHMARK(BM_JobQueueRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kavro_engine

BENCHMARK_MAIN();
