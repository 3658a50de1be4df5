// Loading a 200,000-triangle mesh through PreviewMeshCache::getOrLoad, as OBJ and as GLB, against
// tinyobjloader's and tinygltf's own parse of the same files. The whole load (parse, conversion,
// normalising, clustering, preview plane) should stay within twice the bare parse.

#include "assets/gltf_conversion.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "support/mesh_fixture.hpp"

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>
#include <tiny_obj_loader.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace kavro_engine;

// 400 x 250 cells, two triangles each.
constexpr int kColumns = 400;
constexpr int kRows = 250;

// The two files, written once per run under the temporary folder and removed at exit.
class MeshFiles {
public:
    MeshFiles()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-mesh-load-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        const test::TriangleSoup soup = test::gridMesh(kColumns, kRows);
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

const MeshFiles& meshFiles()
{
    static const MeshFiles files;
    return files;
}

AssetRecord meshAsset(AssetKind kind, const char* source)
{
    AssetRecord asset;
    asset.id = "grid";
    asset.type = kind;
    asset.source = source;
    return asset;
}

void loadThroughCache(benchmark::State& state, const AssetRecord& asset)
{
    const std::filesystem::path folder = meshFiles().folder();
    for (auto _ : state) {
        PreviewMeshCache cache; // a fresh cache, so every iteration loads
        const PreviewMesh* mesh = cache.getOrLoad(asset, folder);
        if (!mesh || !mesh->statusText.empty() || mesh->triangles.size() != kColumns * kRows * 2)
            state.SkipWithError("mesh did not load");
        benchmark::DoNotOptimize(mesh);
    }
}

void BM_TinyObjParse(benchmark::State& state)
{
    const std::filesystem::path path = meshFiles().obj();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        tinyobj::attrib_t attributes;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning;
        std::string error;
        tinyobj::MaterialFileReader reader(path.parent_path().string() + "/");
        const bool loaded =
            tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, &in, &reader, true, true);
        if (!loaded) state.SkipWithError("OBJ did not parse");
        benchmark::DoNotOptimize(shapes);
    }
}
BENCHMARK(BM_TinyObjParse)->Unit(benchmark::kMillisecond);

void BM_ObjGetOrLoad(benchmark::State& state)
{
    loadThroughCache(state, meshAsset(AssetKind::Obj, "grid.obj"));
}
BENCHMARK(BM_ObjGetOrLoad)->Unit(benchmark::kMillisecond);

void BM_TinyGltfParse(benchmark::State& state)
{
    const std::string path = meshFiles().glb().string();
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
BENCHMARK(BM_TinyGltfParse)->Unit(benchmark::kMillisecond);

void BM_GlbGetOrLoad(benchmark::State& state)
{
    loadThroughCache(state, meshAsset(AssetKind::Gltf, "grid.glb"));
}
BENCHMARK(BM_GlbGetOrLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
