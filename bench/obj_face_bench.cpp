// Loading an OBJ of one large simple face through PreviewMeshCache::getOrLoad: a spiral band of
// 100,000 corners (ears only at its two ends) and a comb of 100,001 corners (a row of reflex corners
// under every ear its base could make), each against tinyobjloader reading a file of triangles of
// the same size in bytes, the floor. Target: each face load within 3x its floor.

#include "assets/preview_mesh_cache.hpp"
#include "support/polygon_fixture.hpp"

#include "tinyobj_floor.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kavro_engine;

enum Shape : int64_t { kSpiral = 0, kComb = 1 };

std::vector<Vec3> faceCorners(int64_t shape)
{
    // 100 turns of 500 corners a side: the band stays simple in single precision.
    return shape == kSpiral ? test::spiralBand(100'000, 100.0) : test::pointedComb(33'333);
}

// The face's corners as "v" lines: the part both files share.
std::string vertexLines(const std::vector<Vec3>& corners)
{
    std::string text;
    for (const Vec3& p : corners)
        text += "v " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
    return text;
}

// The two files of one shape, written once per run under the temporary folder and removed at exit:
// the face, and the same corners with triangles in place of the face, of at least the face file's size.
class FaceFiles {
public:
    explicit FaceFiles(int64_t shape)
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-obj-face-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        const std::vector<Vec3> corners = faceCorners(shape);
        cornerCount_ = corners.size();
        const std::string vertices = vertexLines(corners);
        std::string face = vertices + "f";
        for (std::size_t i = 1; i <= corners.size(); ++i)
            face += " " + std::to_string(i);
        face += "\n";
        std::string triangles = vertices;
        for (std::size_t i = 2; triangles.size() < face.size(); i = i + 1 < corners.size() ? i + 1 : 2)
            triangles += "f 1 " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
        std::ofstream(folder_ / "face.obj", std::ios::binary) << face;
        std::ofstream(folder_ / "triangles.obj", std::ios::binary) << triangles;
    }
    ~FaceFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& folder() const { return folder_; }
    std::size_t cornerCount() const { return cornerCount_; }

private:
    std::filesystem::path folder_;
    std::size_t cornerCount_ = 0;
};

const FaceFiles& faceFiles(int64_t shape)
{
    static std::map<int64_t, std::unique_ptr<FaceFiles>> files;
    std::unique_ptr<FaceFiles>& entry = files[shape];
    if (!entry) entry = std::make_unique<FaceFiles>(shape);
    return *entry;
}

void BM_TinyObjTriangleFile(benchmark::State& state)
{
    const std::filesystem::path path = faceFiles(state.range(0)).folder() / "triangles.obj";
    for (auto _ : state) {
        if (!bench::tinyObjParses(path, [](auto& shapes) { benchmark::DoNotOptimize(shapes); }))
            state.SkipWithError("OBJ did not parse");
    }
}
BENCHMARK(BM_TinyObjTriangleFile)->Arg(kSpiral)->Arg(kComb)->Unit(benchmark::kMillisecond);

void BM_ObjFaceGetOrLoad(benchmark::State& state)
{
    const FaceFiles& files = faceFiles(state.range(0));
    AssetRecord asset;
    asset.id = "face";
    asset.type = AssetKind::Obj;
    asset.source = "face.obj";
    for (auto _ : state) {
        PreviewMeshCache cache; // a fresh cache, so every iteration loads
        const PreviewMesh* mesh = cache.getOrLoad(asset, files.folder());
        if (!mesh || !mesh->statusText.empty() || mesh->triangles.size() != files.cornerCount() - 2)
            state.SkipWithError("face did not load");
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(BM_ObjFaceGetOrLoad)->Arg(kSpiral)->Arg(kComb)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
