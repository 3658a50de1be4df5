// Refusing mesh files past the budget: a 196 MB SVG of 14,000,000 tiny lines (`<line x2="1"/>`, two
// vertices each once kept) and a 160 MB OBJ of 20,000,000 triangles ("f 1 2 3", three face corners
// each). Both are weighed from their text before their parser spends memory on them: the SVG in the
// pass that checks its numbers, the OBJ in a pass over its lines in blocks that stops at the budget.
// The floor is reading the file whole. Targets: each refusal within 2 times the floor's time, and its
// peak of heap bytes within 2 times the file's bytes. BM_MeshFileRefusalRatios reports both.
//
// Heap bytes are counted by replacing the C library's allocation functions in this program (glibc).

#include "heap_counter.hpp"

#include "assets/preview_mesh_loaders.hpp"
#include "document/bounded_file_read.hpp"
#include "document/load_budget.hpp"
#include "mesh/mesh_constants.hpp"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace kavro_engine;

constexpr long long kTinyLines = 14'000'000;
constexpr long long kTriangles = 20'000'000;

// Writes `line` `times` times, in large pieces.
void writeRepeated(std::ofstream& out, const std::string& line, long long times)
{
    constexpr long long kLinesPerPiece = 1 << 16;
    std::string piece;
    for (long long i = 0; i < std::min(times, kLinesPerPiece); ++i)
        piece += line;
    for (long long written = 0; written < times; written += kLinesPerPiece) {
        const long long lines = std::min(kLinesPerPiece, times - written);
        out.write(piece.data(), static_cast<std::streamsize>(lines * static_cast<long long>(line.size())));
    }
}

// The two files, written once per run under the temporary folder and removed at exit.
class RefusedFiles {
public:
    RefusedFiles()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-mesh-refusal-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        std::ofstream svgFile(svg(), std::ios::binary);
        svgFile << "<svg>";
        writeRepeated(svgFile, R"(<line x2="1"/>)", kTinyLines);
        svgFile << "</svg>";
        std::ofstream objFile(obj(), std::ios::binary);
        objFile << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        writeRepeated(objFile, "f 1 2 3\n", kTriangles);
    }
    ~RefusedFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path svg() const { return folder_ / "tiny-lines.svg"; }
    std::filesystem::path obj() const { return folder_ / "triangles.obj"; }

private:
    std::filesystem::path folder_;
};

const RefusedFiles& files()
{
    static const RefusedFiles written;
    return written;
}

double fileBytes(const std::filesystem::path& path)
{
    return static_cast<double>(std::filesystem::file_size(path));
}

// The floor: the file read whole, as the SVG loader reads it.
bool readWhole(const std::filesystem::path& path)
{
    return readBoundedFile(path, kMeshFileMaxBytes).status == FileReadStatus::Ok;
}

bool svgRefused()
{
    return loadSvgPreview(files().svg()).statusText.starts_with("SVG load failed: vertices exceed the budget of ");
}

bool objRefused()
{
    return loadObjPreview(files().obj()).statusText == "OBJ load failed: face corners exceed the budget of 12000000";
}

// The best of three wall-clock timings of `work`, in seconds.
template <typename Work> double bestSeconds(Work&& work)
{
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_RefuseTinyLinesSvg(benchmark::State& state)
{
    for (auto _ : state) {
        if (!svgRefused()) state.SkipWithError("the drawing was not refused");
    }
}

void BM_RefuseTrianglesObj(benchmark::State& state)
{
    for (auto _ : state) {
        if (!objRefused()) state.SkipWithError("the model was not refused");
    }
}

// Both ratios of one refusal, against the floor over the same file.
template <typename Refusal>
void reportRatios(benchmark::State& state, const std::string& name, const std::filesystem::path& path,
                  Refusal&& refuses)
{
    const double floorSeconds = bestSeconds([&] { benchmark::DoNotOptimize(readWhole(path)); });
    const double refusalSeconds = bestSeconds([&] { benchmark::DoNotOptimize(refuses()); });
    bool refused = false;
    const long long peak = peakHeapBytes([&] { refused = refuses(); });
    if (!refused) state.SkipWithError((name + " was not refused").c_str());
    state.counters[name + "_fileMB"] = fileBytes(path) / 1e6;
    state.counters[name + "_floor_ms"] = floorSeconds * 1e3;
    state.counters[name + "_refusal_ms"] = refusalSeconds * 1e3;
    state.counters[name + "_time_ratio"] = refusalSeconds / floorSeconds;
    state.counters[name + "_peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters[name + "_peak_per_file_byte"] = static_cast<double>(peak) / fileBytes(path);
}

void BM_MeshFileRefusalRatios(benchmark::State& state)
{
    for (auto _ : state) {
        reportRatios(state, "svg", files().svg(), svgRefused);
        reportRatios(state, "obj", files().obj(), objRefused);
    }
}

// --- OBJ shapes the reader would build far past their text, and the load budget's cost ---

// The OBJ rows, written once per run beside the two files above: a library of 1,000,000 materials,
// 10,000,000 faces without corners, one face of 160,000 corners, 3,000,000 "mtllib" lines naming a
// missing file, 9,000,000 "usemtl" lines and 32,000,000 normals; and a model of 1,000,000 triangles,
// loaded with and without the budget's counting.
class ObjShapeFiles {
public:
    ObjShapeFiles()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-obj-shape-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        {
            std::ofstream library(folder_ / "many.mtl", std::ios::binary);
            writeRepeated(library, "newmtl a\n", 1'000'000);
            std::ofstream obj(path("materials"), std::ios::binary);
            obj << "mtllib many.mtl\n" << triangle;
        }
        {
            std::ofstream obj(path("empty-faces"), std::ios::binary);
            obj << triangle;
            writeRepeated(obj, "f \n", 10'000'000);
        }
        {
            std::ofstream obj(path("one-face"), std::ios::binary);
            std::string face = "f";
            for (int corner = 0; corner < 160'000; ++corner) {
                obj << "v " << corner % 997 << " " << corner % 991 << " 0\n";
                face += ' ';
                face += std::to_string(corner + 1);
            }
            obj << face << "\n";
        }
        {
            std::ofstream obj(path("libraries"), std::ios::binary);
            writeRepeated(obj, "mtllib x\n", 3'000'000);
            obj << triangle;
        }
        {
            std::ofstream obj(path("material-uses"), std::ios::binary);
            obj << triangle;
            writeRepeated(obj, "usemtl\n", 9'000'000);
        }
        {
            std::ofstream obj(path("normals"), std::ios::binary);
            obj << triangle;
            writeRepeated(obj, "vn 0 0 1\n", 32'000'000);
        }
        {
            // A grid of 1,000,000 triangles.
            std::ofstream obj(path("ordinary"), std::ios::binary);
            constexpr int kSide = 708;
            for (int y = 0; y <= kSide; ++y)
                for (int x = 0; x <= kSide; ++x)
                    obj << "v " << x << " " << y << " 0\n";
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const int a = y * (kSide + 1) + x + 1;
                    const int b = a + kSide + 1;
                    obj << "f " << a << " " << a + 1 << " " << b << "\nf " << a + 1 << " " << b + 1 << " " << b << "\n";
                }
        }
    }
    ~ObjShapeFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path path(const std::string& name) const { return folder_ / (name + ".obj"); }

private:
    std::filesystem::path folder_;
};

const ObjShapeFiles& objShapes()
{
    static const ObjShapeFiles written;
    return written;
}

// tinyobjloader reading the file as the loader hands it over, without the program's counting or with
// it: the reader's allocations are nearly all of an ordinary load's.
bool parseWithTinyobj(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string error;
    return tinyobj::LoadObj(&attributes, &shapes, &materials, nullptr, &error, &in, nullptr, true, true);
}

void BM_ObjShapeRatios(benchmark::State& state)
{
    const struct {
        const char* name;
        const char* status;
    } rows[] = {
        {"materials", "OBJ load failed: materials exceed the budget of 65536"},
        {"empty-faces", "OBJ load failed: faces exceed the budget of 4000000"},
        {"one-face", "OBJ load failed: a face has more corners than 64"},
        {"libraries", ""},
        {"material-uses", "OBJ load failed: material uses exceed the budget of 4000000"},
        {"normals", "OBJ load failed: normals exceed the budget of 2000000"},
    };
    for (auto _ : state) {
        for (const auto& row : rows) {
            const std::filesystem::path path = objShapes().path(row.name);
            reportRatios(state, row.name, path, [&] { return loadObjPreview(path).statusText == row.status; });
        }
    }
}

void BM_LoadBudgetCost(benchmark::State& state)
{
    const std::filesystem::path path = objShapes().path("ordinary");
    for (auto _ : state) {
        const double without = bestSeconds([&] { benchmark::DoNotOptimize(parseWithTinyobj(path)); });
        const double with = bestSeconds([&] {
            LoadBudgetScope budget(kLoadMemoryBudget);
            benchmark::DoNotOptimize(parseWithTinyobj(path));
        });
        const double load = bestSeconds([&] { benchmark::DoNotOptimize(loadObjPreview(path).statusText.empty()); });
        state.counters["parse_without_counting_ms"] = without * 1e3;
        state.counters["parse_with_counting_ms"] = with * 1e3;
        state.counters["counting_ratio"] = with / without;
        state.counters["whole_load_ms"] = load * 1e3;
        // Against the load budget: a model of half the vertex budget's triangles.
        state.counters["whole_load_peak_MB"] =
            static_cast<double>(peakHeapBytes([&] { benchmark::DoNotOptimize(loadObjPreview(path)); })) / 1e6;
    }
}

} // namespace

BENCHMARK(BM_RefuseTinyLinesSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseTrianglesObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshFileRefusalRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ObjShapeRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadBudgetCost)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
