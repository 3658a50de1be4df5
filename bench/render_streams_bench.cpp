// Vertex streams and depth-frame images, each against a floor measured in the same run: copying
// the finished output of the same size.
// Targets: a fill stream within 4x of copying it; an edge stream (with its derived triangle-edge
// table and reveal order) within 8x; the keyed colour image of a depth frame within 4x of copying
// its RGB bytes into RGBA.

#include "render/depth_frame_images.hpp"
#include "render/mesh_streams.hpp"
#include "support/mesh_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace kavro_engine;

// A 200 x 200 cell grid: 80,000 triangles and every cell side as an edge, four materials in runs.
const PreviewMesh& gridPreviewMesh()
{
    static const PreviewMesh mesh = [] {
        const test::TriangleSoup soup = test::gridMesh(200, 200);
        PreviewMesh m;
        for (size_t i = 0; i + 2 < soup.positions.size(); i += 3)
            m.vertices.push_back({soup.positions[i], soup.positions[i + 1], soup.positions[i + 2]});
        for (size_t i = 0; i + 2 < soup.indices.size(); i += 3) {
            const MeshTriangle t{soup.indices[i], soup.indices[i + 1], soup.indices[i + 2]};
            m.triangles.push_back(t);
            m.edges.push_back({t[0], t[1]});
            m.edges.push_back({t[1], t[2]});
        }
        m.materials.resize(4);
        for (size_t i = 0; i < m.triangles.size(); ++i)
            m.triangleMaterials.push_back(static_cast<int32_t>((i / 500) % 4));
        return m;
    }();
    return mesh;
}

void BM_FillStream(benchmark::State& state)
{
    const PreviewMesh& mesh = gridPreviewMesh();
    std::vector<FillVertex> out(mesh.triangles.size() * 3);
    for (auto _ : state) {
        std::vector<FillBatch> batches = writeFillVertices(mesh, out);
        benchmark::DoNotOptimize(batches.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillStream)->Unit(benchmark::kMillisecond);

void BM_FillStreamCopyFloor(benchmark::State& state)
{
    const PreviewMesh& mesh = gridPreviewMesh();
    std::vector<FillVertex> source(mesh.triangles.size() * 3);
    writeFillVertices(mesh, source);
    std::vector<FillVertex> out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size() * sizeof(FillVertex));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillStreamCopyFloor)->Unit(benchmark::kMillisecond);

void BM_EdgeStream(benchmark::State& state)
{
    const PreviewMesh& mesh = gridPreviewMesh();
    std::vector<EdgeVertex> out(mesh.edges.size() * 6);
    for (auto _ : state) {
        writeEdgeVertices(mesh, out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EdgeStream)->Unit(benchmark::kMillisecond);

void BM_EdgeStreamCopyFloor(benchmark::State& state)
{
    const PreviewMesh& mesh = gridPreviewMesh();
    std::vector<EdgeVertex> source(mesh.edges.size() * 6);
    writeEdgeVertices(mesh, source);
    std::vector<EdgeVertex> out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size() * sizeof(EdgeVertex));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EdgeStreamCopyFloor)->Unit(benchmark::kMillisecond);

// A 640 x 480 colour frame: a grey border around a noisy subject.
const DepthSequenceFrame& colorFrame()
{
    static const DepthSequenceFrame frame = [] {
        DepthSequenceFrame f;
        f.colorWidth = 640;
        f.colorHeight = 480;
        f.color.resize(640u * 480u * 3u);
        uint32_t state = 12345;
        for (uint8_t& byte : f.color) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        return f;
    }();
    return frame;
}

void BM_DepthColorImage(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<uint8_t> image = depthFrameColorImage(colorFrame(), 0.1f);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_DepthColorImage)->Unit(benchmark::kMicrosecond);

void BM_DepthColorCopyFloor(benchmark::State& state)
{
    const DepthSequenceFrame& frame = colorFrame();
    for (auto _ : state) {
        std::vector<uint8_t> image(frame.color.size() / 3u * 4u);
        for (size_t i = 0, j = 0; i < frame.color.size(); i += 3, j += 4) {
            image[j] = frame.color[i];
            image[j + 1] = frame.color[i + 1];
            image[j + 2] = frame.color[i + 2];
            image[j + 3] = 255;
        }
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_DepthColorCopyFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
