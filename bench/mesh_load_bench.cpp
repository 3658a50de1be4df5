// Loading grid meshes of 100k, 200k and 1M triangles through PreviewMeshCache::getOrLoad, as OBJ and as
// GLB, against tinyobjloader's and tinygltf's own parse of the same files and against a minimal GLB
// pipeline (tinygltf's parse, a direct conversion with a reserved flat edge set, the same finishing
// steps) that yields the same edges, triangles and clusters. Targets: the OBJ load within 1.5x
// tinyobjloader's parse, the GLB load within 1.3x the minimal pipeline, and both loads linear (time per
// triangle at 1M within 1.2x that at 100k). "freshPages" counts the pages each load touched that the
// allocator had to map afresh: past its trim threshold the C library returns a 1M-triangle load's freed
// memory to the system, and the next load faults every page of it in again.

#include "assets/gltf_conversion.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "mesh/mesh_edges.hpp"
#include "support/mesh_fixture.hpp"

#include "tinyobj_floor.hpp"

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace kavro_engine;

// Grids of 500 x (triangles / 1000) cells, two triangles each: 100k, 200k and 1M triangles. Linear
// loading keeps the time per triangle at 1M within 1.2x that at 100k.
constexpr int kColumns = 500;

int gridRows(int64_t triangles)
{
    return static_cast<int>(triangles / (2 * kColumns));
}

// The two files of one size, written once per run under the temporary folder and removed at exit.
class MeshFiles {
public:
    explicit MeshFiles(int rows)
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-mesh-load-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        const test::TriangleSoup soup = test::gridMesh(kColumns, rows);
        std::ofstream(obj(), std::ios::binary) << test::objText(soup);
        const std::vector<uint8_t> glbBytes = test::glbBytes(soup);
        std::ofstream(glb(), std::ios::binary)
            .write(reinterpret_cast<const char*>(glbBytes.data()), static_cast<std::streamsize>(glbBytes.size()));
    }
    ~MeshFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path obj() const { return folder_ / "grid.obj"; }
    std::filesystem::path glb() const { return folder_ / "grid.glb"; }

private:
    std::filesystem::path folder_;
};

// The C library's allocator maps every block above 128 KiB afresh and returns it on release, until a
// large block (up to 32 MiB) is released: from then on it keeps blocks up to that size for reuse. A
// working session is past that point after its first large load, so every case starts there: otherwise
// the first cases alone pay a fresh page for every page they touch.
void warmAllocator()
{
    constexpr std::size_t kLargeBlock = (std::size_t{32} << 20) - (std::size_t{1} << 16);
    auto block = std::make_unique_for_overwrite<char[]>(kLargeBlock);
    benchmark::DoNotOptimize(block.get());
}

const MeshFiles& meshFiles(int64_t triangles)
{
    static const bool warmed = (warmAllocator(), true);
    benchmark::DoNotOptimize(warmed);
    static std::map<int64_t, std::unique_ptr<MeshFiles>> files;
    std::unique_ptr<MeshFiles>& entry = files[triangles];
    if (!entry) entry = std::make_unique<MeshFiles>(gridRows(triangles));
    return *entry;
}

AssetRecord meshAsset(AssetKind kind, const char* source)
{
    AssetRecord asset;
    asset.id = "grid";
    asset.type = kind;
    asset.source = source;
    return asset;
}

// Minor page faults so far: pages touched for the first time since they were mapped, which on a
// virtual machine can cost more than the parse that touches them.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Time per triangle of the case, the measure of linearity, and the fresh pages each load touched.
void countPerTriangle(benchmark::State& state, long faultsBefore)
{
    state.counters["nsPerTriangle"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["freshPages"] =
        benchmark::Counter(static_cast<double>(minorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}

void loadThroughCache(benchmark::State& state, const AssetRecord& asset)
{
    const std::filesystem::path folder = meshFiles(state.range(0)).folder();
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        PreviewMeshCache cache; // a fresh cache, so every iteration loads
        const PreviewMesh* mesh = cache.getOrLoad(asset, folder);
        if (!mesh || !mesh->statusText.empty() ||
            mesh->triangles.size() != static_cast<std::size_t>(kColumns * gridRows(state.range(0)) * 2))
            state.SkipWithError("mesh did not load");
        benchmark::DoNotOptimize(mesh);
    }
    countPerTriangle(state, faultsBefore);
}

void BM_TinyObjParse(benchmark::State& state)
{
    const std::filesystem::path path = meshFiles(state.range(0)).obj();
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        if (!bench::tinyObjParses(path, [](auto& shapes) { benchmark::DoNotOptimize(shapes); }))
            state.SkipWithError("OBJ did not parse");
    }
    countPerTriangle(state, faultsBefore);
}
BENCHMARK(BM_TinyObjParse)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ObjGetOrLoad(benchmark::State& state)
{
    loadThroughCache(state, meshAsset(AssetKind::Obj, "grid.obj"));
}
BENCHMARK(BM_ObjGetOrLoad)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TinyGltfParse(benchmark::State& state)
{
    const std::string path = meshFiles(state.range(0)).glb().string();
    for (auto _ : state) {
        tinygltf::TinyGLTF loader;
        installGltfImageDecoder(loader);
        tinygltf::Model model;
        std::string warning;
        std::string error;
        if (!loader.LoadBinaryFromFile(&model, &error, &warning, path)) state.SkipWithError("GLB did not parse");
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_TinyGltfParse)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The least work a GLB load can do for the fixture's one triangle primitive: positions and indices
// copied out of the parsed buffer, every list reserved up front, each side appended once by the mesh
// toolkit's edge-list builder, the parsed document freed, then the loader's finishing steps.
void convertMinimalGlb(const std::string& path, PreviewMesh& mesh)
{
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string warning;
    std::string error;
    if (!loader.LoadBinaryFromFile(&model, &error, &warning, path)) return;
    const tinygltf::Primitive& primitive = model.meshes.at(0).primitives.at(0);
    const auto bytesOf = [&](int accessorIndex) {
        const tinygltf::Accessor& accessor = model.accessors.at(static_cast<std::size_t>(accessorIndex));
        const tinygltf::BufferView& view = model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
        const tinygltf::Buffer& buffer = model.buffers.at(static_cast<std::size_t>(view.buffer));
        return std::make_pair(buffer.data.data() + view.byteOffset + accessor.byteOffset, accessor.count);
    };
    const auto [positionBytes, vertexCount] = bytesOf(primitive.attributes.at("POSITION"));
    mesh.vertices.resize(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        float xyz[3];
        std::memcpy(xyz, positionBytes + i * sizeof(xyz), sizeof(xyz));
        mesh.vertices[i] = Vec3{xyz[0], xyz[1], xyz[2]};
    }
    const auto [indexBytes, indexCount] = bytesOf(primitive.indices);
    const std::size_t triangleCount = indexCount / 3;
    mesh.triangles.resize(triangleCount);
    std::memcpy(mesh.triangles.data(), indexBytes, triangleCount * sizeof(MeshTriangle));
    mesh.triangleMaterials.assign(triangleCount, -1);
    mesh.triangleUvs.assign(triangleCount, TriangleUvs{});
    const std::size_t expectedEdges = expectedTriangleMeshEdges(indexCount, triangleCount, vertexCount);
    mesh.edges.reserve(expectedEdges);
    EdgeListBuilder edges(mesh.edges, 0, vertexCount, expectedEdges);
    for (const MeshTriangle& t : mesh.triangles) {
        edges.append(t[0], t[1]);
        edges.append(t[1], t[2]);
        edges.append(t[2], t[0]);
    }
}

PreviewMesh minimalGlbPipeline(const std::string& path)
{
    PreviewMesh mesh;
    convertMinimalGlb(path, mesh);
    mesh.normalizeToUnitBox();
    mesh.buildClusters();
    mesh.updatePreviewPlane();
    return mesh;
}

bool sameMesh(const PreviewMesh& a, const PreviewMesh& b)
{
    const auto sameVertices =
        std::equal(a.vertices.begin(), a.vertices.end(), b.vertices.begin(), b.vertices.end(),
                   [](const Vec3& p, const Vec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; });
    const auto sameUvs = std::equal(a.triangleUvs.begin(), a.triangleUvs.end(), b.triangleUvs.begin(),
                                    b.triangleUvs.end(), [](const TriangleUvs& p, const TriangleUvs& q) {
                                        return std::memcmp(p.data(), q.data(), sizeof(TriangleUvs)) == 0;
                                    });
    return sameVertices && sameUvs && a.edges == b.edges && a.triangles == b.triangles &&
           a.triangleMaterials == b.triangleMaterials && a.triangleClusters == b.triangleClusters &&
           a.edgeClusters == b.edgeClusters && a.triangleEdges == b.triangleEdges && a.boundsWidth == b.boundsWidth &&
           a.boundsHeight == b.boundsHeight && a.previewPlaneAxis == b.previewPlaneAxis;
}

void BM_GlbMinimalPipeline(benchmark::State& state)
{
    const MeshFiles& files = meshFiles(state.range(0));
    PreviewMeshCache cache;
    const PreviewMesh* loaded = cache.getOrLoad(meshAsset(AssetKind::Gltf, "grid.glb"), files.folder());
    if (!loaded || !sameMesh(*loaded, minimalGlbPipeline(files.glb().string()))) {
        state.SkipWithError("the minimal pipeline differs from the load");
        return;
    }
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        PreviewMesh mesh = minimalGlbPipeline(files.glb().string());
        benchmark::DoNotOptimize(mesh);
    }
    countPerTriangle(state, faultsBefore);
}
BENCHMARK(BM_GlbMinimalPipeline)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_GlbGetOrLoad(benchmark::State& state)
{
    loadThroughCache(state, meshAsset(AssetKind::Gltf, "grid.glb"));
}
BENCHMARK(BM_GlbGetOrLoad)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
