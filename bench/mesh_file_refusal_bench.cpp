// Refusing mesh files past the budget: a 196 MB SVG of 14,000,000 tiny lines (`<line x2="1"/>`, two
// vertices each once kept) and a 160 MB OBJ of 20,000,000 triangles ("f 1 2 3", three face corners
// each). Both are weighed from their text before their parser spends memory on them: the SVG in the
// pass that checks its numbers, the OBJ in a pass over its lines in blocks that stops at the budget.
// The floor is reading the file whole. Targets: each refusal within 2 times the floor's time, and its
// peak of heap bytes within 2 times the file's bytes. BM_MeshFileRefusalRatios reports both.
//
// The last section reads files a project names (a glTF, a sound, two pictures, trace caches, a project
// file, a definition, an SVG) with the program's own loaders, at sizes scaled down from those they were
// found to hurt at (tens of MB at most; the section's comment gives both), each written the first time a
// row that reads it runs.
//
// Heap bytes are counted by replacing the C library's allocation functions in this program (glibc).

#include "best_seconds.hpp"
#include "heap_counter.hpp"
#include "support/jpeg_fixture.hpp"
#include "support/mesh_fixture.hpp"

#include "assets/audio_analysis.hpp"
#include "assets/audio_file_check.hpp"
#include "assets/gltf_json_survey.hpp"
#include "assets/image_decode.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/bounded_file_read.hpp"
#include "document/load_budget.hpp"
#include "document/project_file.hpp"
// The loads here count their heap as the programs' do.
#include "document/load_budget_allocation.hpp"
#include "mesh/mesh_constants.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <nanosvg.h>
#include <png.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
    return bench::bestSeconds(std::forward<Work>(work), 3);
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

// Both ratios of one refusal: its time against `floorSeconds`, and its peak of heap against `bytes`,
// the bytes it reads.
template <typename Refusal>
void reportRatiosAgainst(benchmark::State& state, const std::string& name, double floorSeconds, double bytes,
                         Refusal&& refuses)
{
    const double refusalSeconds = bestSeconds([&] { benchmark::DoNotOptimize(refuses()); });
    bool refused = false;
    const long long peak = peakHeapBytes([&] { refused = refuses(); });
    if (!refused) state.SkipWithError((name + " was not refused").c_str());
    state.counters[name + "_fileMB"] = bytes / 1e6;
    state.counters[name + "_floor_ms"] = floorSeconds * 1e3;
    state.counters[name + "_refusal_ms"] = refusalSeconds * 1e3;
    state.counters[name + "_time_ratio"] = refusalSeconds / floorSeconds;
    state.counters[name + "_peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters[name + "_peak_per_file_byte"] = static_cast<double>(peak) / bytes;
}

// Both ratios of one refusal, against the floor of reading the same file whole.
template <typename Refusal>
void reportRatios(benchmark::State& state, const std::string& name, const std::filesystem::path& path,
                  Refusal&& refuses)
{
    const double floorSeconds = bestSeconds([&] { benchmark::DoNotOptimize(readWhole(path)); });
    reportRatiosAgainst(state, name, floorSeconds, fileBytes(path), std::forward<Refusal>(refuses));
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
// 10,000,000 faces without corners, one face of 160,000 corners that crosses itself everywhere,
// 3,000,000 "mtllib" lines naming a missing file, 9,000,000 "usemtl" lines and 32,000,000 normals; a
// cylinder of 1,000 segments with a face for each cap and one convex face of 60,000 corners, each
// triangulated against tinyobjloader reading a triangle file of its size (target: 3 times); and a
// model of 1,000,000 triangles, loaded with and without the budget's counting.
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
            // A cylinder of 1,000 segments whose caps are one face each, as modelling tools export it.
            std::ofstream obj(path("cylinder"), std::ios::binary);
            constexpr int kSegments = 1'000;
            for (int ring = 0; ring < 2; ++ring)
                for (int i = 0; i < kSegments; ++i)
                    obj << "v " << std::cos(2 * std::numbers::pi * i / kSegments) << " "
                        << std::sin(2 * std::numbers::pi * i / kSegments) << " " << ring << "\n";
            obj << "f";
            for (int i = kSegments; i >= 1; --i)
                obj << " " << i;
            obj << "\nf";
            for (int i = 1; i <= kSegments; ++i)
                obj << " " << kSegments + i;
            obj << "\n";
            for (int i = 1; i <= kSegments; ++i) {
                const int next = i % kSegments + 1;
                obj << "f " << i << " " << next << " " << kSegments + next << " " << kSegments + i << "\n";
            }
        }
        {
            // One convex face of 60,000 corners.
            std::ofstream obj(path("convex-face"), std::ios::binary);
            constexpr int kCorners = 60'000;
            obj.precision(9);
            for (int i = 0; i < kCorners; ++i)
                obj << "v " << std::cos(2 * std::numbers::pi * i / kCorners) << " "
                    << std::sin(2 * std::numbers::pi * i / kCorners) << " 0\n";
            obj << "f";
            for (int i = 1; i <= kCorners; ++i)
                obj << " " << i;
            obj << "\n";
        }
        // Triangle files of the byte sizes of the one-face, "mtllib" and faces files: their floor is
        // tinyobjloader's parse of as many bytes of ordinary faces.
        for (const char* name : {"one-face", "libraries", "cylinder", "convex-face"}) {
            const auto bytes = static_cast<long long>(std::filesystem::file_size(path(name)));
            std::ofstream obj(path(std::string(name) + "-floor"), std::ios::binary);
            obj << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
            writeRepeated(obj, "f 1 2 3\n", (bytes - 24) / 8);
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
    std::filesystem::path library() const { return folder_ / "many.mtl"; }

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
        {"one-face", ""},
        {"cylinder", ""},
        {"convex-face", ""},
        {"libraries", ""},
        {"material-uses", "OBJ load failed: material uses exceed the budget of 4000000"},
        {"normals", "OBJ load failed: normals exceed the budget of 2000000"},
    };
    for (auto _ : state) {
        for (const auto& row : rows) {
            const std::string name = row.name;
            const std::filesystem::path path = objShapes().path(name);
            const auto loads = [&] { return loadObjPreview(path).statusText == row.status; };
            if (name == "materials") {
                // The OBJ and the library it names, read whole.
                const std::filesystem::path library = objShapes().library();
                const double floorSeconds = bestSeconds([&] {
                    benchmark::DoNotOptimize(readWhole(path));
                    benchmark::DoNotOptimize(readWhole(library));
                });
                reportRatiosAgainst(state, name, floorSeconds, fileBytes(path) + fileBytes(library), loads);
            } else if (name == "one-face" || name == "libraries" || name == "cylinder" || name == "convex-face") {
                const std::filesystem::path floorFile = objShapes().path(name + "-floor");
                const double floorSeconds = bestSeconds([&] { benchmark::DoNotOptimize(parseWithTinyobj(floorFile)); });
                reportRatiosAgainst(state, name, floorSeconds, fileBytes(path), loads);
            } else {
                reportRatios(state, name, path, loads);
            }
        }
    }
}

// OBJ files at the counted limits, written once per run: 2,000,000 vertices and 2,000,000 hexagons
// (12,000,000 face corners, the corner budget; 8,000,000 triangles, the triangle budget); the same
// vertices and 129,032 faces of 64 corners (7,999,984 triangles); and a file at every limit at once:
// 2,000,000 vertices,
// texture coordinates and normals, 4,000,000 triangles whose corners name all three, and a "usemtl"
// line before every triangle, switching between two materials. Each must load within the load budget.
class ObjLimitFiles {
public:
    ObjLimitFiles()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-obj-limit-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        constexpr int kSide = 1'414; // 1,999,396 vertices
        const auto vertexLines = [&](std::ofstream& obj) {
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    obj << "v " << x << " " << y << " 0\n";
            // The rest of the budget's vertices, on a last row.
            for (int i = kSide * kSide; i < 2'000'000; ++i)
                obj << "v " << i << " " << kSide << " 0\n";
        };
        {
            std::ofstream obj(hexagons(), std::ios::binary);
            vertexLines(obj);
            // A hexagon round every vertex away from the border, and as many again rounds the grid.
            long long faces = 0;
            for (int round = 0; faces < 2'000'000; ++round)
                for (int y = 0; y + 2 < kSide && faces < 2'000'000; ++y)
                    for (int x = 1; x + 2 < kSide && faces < 2'000'000; ++x, ++faces) {
                        const int a = y * kSide + x + 1;
                        obj << "f " << a << " " << a + 1 << " " << a + kSide + 2 << " " << a + 2 * kSide + 2 << " "
                            << a + 2 * kSide + 1 << " " << a + kSide - 1 << "\n";
                    }
        }
        {
            // Faces of 64 corners, the most the reader's own triangulation is kept for, at the triangle
            // budget. Each runs along 32 vertices of a row and back along the next row.
            std::ofstream obj(wideFaces(), std::ios::binary);
            vertexLines(obj);
            long long faces = 0;
            for (int round = 0; faces < 129'032; ++round)
                for (int y = 0; y + 1 < kSide && faces < 129'032; ++y)
                    for (int x = round % 32; x + 32 < kSide && faces < 129'032; x += 32, ++faces) {
                        obj << "f";
                        for (int k = 0; k < 32; ++k)
                            obj << " " << y * kSide + x + k + 1;
                        for (int k = 31; k >= 0; --k)
                            obj << " " << (y + 1) * kSide + x + k + 1;
                        obj << "\n";
                    }
        }
        {
            std::ofstream library(folder_ / "two.mtl", std::ios::binary);
            library << "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
            std::ofstream obj(everyLimit(), std::ios::binary);
            obj << "mtllib two.mtl\n";
            vertexLines(obj);
            writeRepeated(obj, "vt 0 0\n", 2'000'000);
            writeRepeated(obj, "vn 0 0 1\n", 2'000'000);
            long long faces = 0;
            for (int y = 0; y + 1 < kSide && faces < 4'000'000; ++y)
                for (int x = 0; x + 1 < kSide && faces < 4'000'000; ++x, faces += 2) {
                    const int a = y * kSide + x + 1;
                    const int b = a + kSide;
                    obj << "usemtl red\nf " << a << "/" << a << "/" << a << " " << a + 1 << "/" << a + 1 << "/" << a + 1
                        << " " << b << "/" << b << "/" << b << "\nusemtl blue\nf " << a + 1 << "/" << a + 1 << "/"
                        << a + 1 << " " << b + 1 << "/" << b + 1 << "/" << b + 1 << " " << b << "/" << b << "/" << b
                        << "\n";
                }
        }
    }
    ~ObjLimitFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path hexagons() const { return folder_ / "hexagons.obj"; }
    std::filesystem::path everyLimit() const { return folder_ / "every-limit.obj"; }
    std::filesystem::path wideFaces() const { return folder_ / "wide-faces.obj"; }

private:
    std::filesystem::path folder_;
};

// The peak of heap of each load against the load budget, its time against tinyobjloader's parse
// alone, and whether it loaded (1) or was refused (0).
void BM_ObjAtTheCountedLimits(benchmark::State& state)
{
    static const ObjLimitFiles files;
    for (auto _ : state) {
        for (const auto& [name, path] : {std::pair{std::string("hexagons"), files.hexagons()},
                                         std::pair{std::string("wide_faces"), files.wideFaces()},
                                         std::pair{std::string("every_limit"), files.everyLimit()}}) {
            std::string status;
            const long long peak = peakHeapBytes([&] { status = loadObjPreview(path).statusText; });
            const double seconds = bench::bestSeconds([&] { benchmark::DoNotOptimize(loadObjPreview(path)); }, 1);
            const double parse = bench::bestSeconds([&] { benchmark::DoNotOptimize(parseWithTinyobj(path)); }, 1);
            state.counters[name + "_fileMB"] = fileBytes(path) / 1e6;
            state.counters[name + "_loaded"] = status.empty() ? 1 : 0;
            state.counters[name + "_peak_MB"] = static_cast<double>(peak) / 1e6;
            state.counters[name + "_peak_per_budget"] =
                static_cast<double>(peak) / static_cast<double>(kLoadMemoryBudget);
            state.counters[name + "_load_ms"] = seconds * 1e3;
            state.counters[name + "_parse_ms"] = parse * 1e3;
            if (!status.empty()) state.SkipWithError((name + ": " + status).c_str());
        }
    }
}

// nanosvg's parse of a drawing as the SVG loader hands it over (it parses in place: a copy each time).
bool parseWithNanosvg(const std::string& text)
{
    std::string copy = text;
    NSVGimage* image = nsvgParse(copy.data(), "px", 96.0f);
    const bool parsed = image != nullptr;
    nsvgDelete(image);
    return parsed;
}

// The time of `parse` over `repeats` rounds without the counting and with it (a load's scope open).
template <typename Parse>
void reportCountingCost(benchmark::State& state, const std::string& name, int repeats, Parse&& parse)
{
    const auto rounds = [&] {
        for (int round = 0; round < repeats; ++round)
            benchmark::DoNotOptimize(parse());
    };
    const double without = bestSeconds(rounds);
    const double with = bestSeconds([&] {
        LoadBudgetScope budget(kLoadMemoryBudget);
        rounds();
    });
    state.counters[name + "_without_counting_ms"] = without * 1e3;
    state.counters[name + "_with_counting_ms"] = with * 1e3;
    state.counters[name + "_counting_ratio"] = with / without;
}

void BM_LoadBudgetCost(benchmark::State& state)
{
    const std::filesystem::path path = objShapes().path("ordinary");
    const std::filesystem::path example =
        std::filesystem::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour" / "assets";
    const std::string drawing = readBoundedFile(example / "house.svg", kMeshFileMaxBytes).bytes;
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
        // The example's model and drawing, each parsed many times over.
        reportCountingCost(state, "example_obj", 20'000, [&] { return parseWithTinyobj(example / "house.obj"); });
        reportCountingCost(state, "example_svg", 20'000, [&] { return parseWithNanosvg(drawing); });
    }
}

// --- glTF, SVG shapes and mesh caches -----------------------------------------------------------------
// Shapes that no weighing modelled before, at the sizes they were found to hurt at:
// - a 40 MB glTF whose "asset.extras" holds 20,000,000 zeros: refused from a count of its values before
//   the loader's tree is built;
// - a 22.5 MB SVG of 1,500,000 `<circle r="1"/>`: refused from the count of six vertices a circle;
// - a 3.4 MB SVG of 10,000 gradients chained by "xlink:href" and 10,000 rectangles painted with the
//   first: refused from the count of nanosvg's gradient lookups (45 s of them once parsed);
// - mesh caches of 3,000,000 vertices (24 MB) and of 12,000,000 empty semantic groups (36 MB): refused
//   while streamed, at the entry past the budget; and one of 2,000,000 repeated faulty keys (20 MB),
//   read to its end (each fault's message once made by raising an exception: 7 s).
// Floors: reading the file whole, and for the mesh caches also the JSON library's own parse of the
// text into a tree (the stream reader parses every byte it reads).

constexpr long long kExtrasZeros = 20'000'000;
constexpr long long kCircles = 1'500'000;
constexpr int kChainedGradients = 10'000;
constexpr int kPaintedRectangles = 10'000;
constexpr long long kCacheVertices = 3'000'000;
constexpr long long kCacheGroups = 12'000'000;
constexpr long long kCacheRepeatedKeys = 2'000'000;

class ShapeFiles {
public:
    ShapeFiles()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-shape-refusal-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        {
            std::ofstream out(gltf(), std::ios::binary);
            out << R"({"asset": {"version": "2.0", "extras": [0)";
            writeRepeated(out, ",0", kExtrasZeros - 1);
            out << "]}}";
        }
        {
            std::ofstream out(circles(), std::ios::binary);
            writeRepeated(out, R"(<circle r="1"/>)", kCircles);
        }
        {
            // Ids of 40 characters bring the drawing to the size it was found at.
            const auto id = [](int g) {
                std::string text = "gradient-" + std::to_string(g);
                return text + std::string(40 - text.size(), 'x');
            };
            std::ofstream out(gradients(), std::ios::binary);
            out << "<svg><defs>";
            for (int g = 0; g + 1 < kChainedGradients; ++g)
                out << "<linearGradient id='" << id(g) << "' xlink:href='#" << id(g + 1) << "'/>\n";
            out << "<linearGradient id='" << id(kChainedGradients - 1)
                << "'><stop offset='0'/><stop offset='1'/></linearGradient></defs>\n";
            for (int r = 0; r < kPaintedRectangles; ++r)
                out << "<rect x='" << r % 100 << "' y='" << r / 100 << "' width='1' height='1' fill='url(#" << id(0)
                    << ")' stroke='url(#" << id(0) << ")'/>\n";
            out << "</svg>";
        }
        const auto cache = [](const std::filesystem::path& path, const std::string& unit, long long times,
                              const std::string& head, const std::string& tail) {
            std::ofstream out(path, std::ios::binary);
            out << head;
            writeRepeated(out, unit, times);
            out << tail;
        };
        cache(cacheVertices(), "[0,0,0],", kCacheVertices, R"({"format":1,"mesh":{"edges":[[0,1]],"vertices":[)",
              "[0,0,0]]}}");
        cache(cacheGroups(), "{},", kCacheGroups,
              R"({"format":1,"mesh":{"vertices":[[0,0,0],[1,0,0]],"edges":[[0,1]]},"semanticGroups":[)", "{}]}");
        cache(cacheRepeatedKeys(), R"("edges":0,)", kCacheRepeatedKeys, R"({"format":1,"mesh":{)",
              R"("vertices":[[0,0,0],[1,0,0]],"edges":[[0,1]]}})");
    }
    ~ShapeFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path gltf() const { return folder_ / "extras.gltf"; }
    std::filesystem::path circles() const { return folder_ / "circles.svg"; }
    std::filesystem::path gradients() const { return folder_ / "gradients.svg"; }
    std::filesystem::path cacheVertices() const { return folder_ / "vertices.kavro-mesh"; }
    std::filesystem::path cacheGroups() const { return folder_ / "groups.kavro-mesh"; }
    std::filesystem::path cacheRepeatedKeys() const { return folder_ / "repeated-keys.kavro-mesh"; }

private:
    std::filesystem::path folder_;
};

const ShapeFiles& shapeFiles()
{
    static const ShapeFiles written;
    return written;
}

bool gltfRefused()
{
    return loadGltfPreview(shapeFiles().gltf()).statusText ==
           "glTF load failed: JSON values exceed the budget of 2000000";
}

bool circlesRefused()
{
    return loadSvgPreview(shapeFiles().circles())
        .statusText.starts_with("SVG load failed: vertices exceed the budget of 2000000: ");
}

bool gradientsRefused()
{
    return loadSvgPreview(shapeFiles().gradients())
        .statusText.starts_with("SVG load failed: gradient lookups and stops exceed the budget of ");
}

bool cacheRefused(const std::filesystem::path& path, std::string_view detail)
{
    return ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path())).error.ends_with(detail);
}

bool cacheVerticesRefused()
{
    return cacheRefused(shapeFiles().cacheVertices(), " | vertices exceed the budget of 2000000");
}

bool cacheGroupsRefused()
{
    return cacheRefused(shapeFiles().cacheGroups(),
                        " | semantic groups, materials and warnings exceed the budget of 1000000");
}

bool cacheRepeatedKeysLoaded()
{
    return ProceduralAssetSerializer::loadMeshCache(shapeFiles().cacheRepeatedKeys(),
                                                    ProjectFolder((shapeFiles().cacheRepeatedKeys()).parent_path()))
        .error.empty();
}

// The JSON library's parse of the file into a tree, the floor the stream reader's parse compares with.
bool parsedAsTree(const std::filesystem::path& path)
{
    const BoundedFileRead read = readBoundedFile(path, kMeshFileMaxBytes);
    return !nlohmann::json::parse(read.bytes, nullptr, false).is_discarded();
}

void BM_RefuseGltfExtras(benchmark::State& state)
{
    for (auto _ : state) {
        if (!gltfRefused()) state.SkipWithError("the model was not refused");
    }
}

void BM_RefuseCirclesSvg(benchmark::State& state)
{
    for (auto _ : state) {
        if (!circlesRefused()) state.SkipWithError("the drawing was not refused");
    }
}

void BM_RefuseChainedGradientsSvg(benchmark::State& state)
{
    for (auto _ : state) {
        if (!gradientsRefused()) state.SkipWithError("the drawing was not refused");
    }
}

void BM_RefuseMeshCacheVertices(benchmark::State& state)
{
    for (auto _ : state) {
        if (!cacheVerticesRefused()) state.SkipWithError("the cache was not refused");
    }
}

void BM_RefuseMeshCacheGroups(benchmark::State& state)
{
    for (auto _ : state) {
        if (!cacheGroupsRefused()) state.SkipWithError("the cache was not refused");
    }
}

void BM_ReadMeshCacheRepeatedKeys(benchmark::State& state)
{
    for (auto _ : state) {
        if (!cacheRepeatedKeysLoaded()) state.SkipWithError("the cache did not load");
    }
}

// The ratios of each shape, and for the mesh caches the time against the JSON library's parse too.
void BM_ShapeRefusalRatios(benchmark::State& state)
{
    const ShapeFiles& shapes = shapeFiles();
    for (auto _ : state) {
        reportRatios(state, "gltf_extras", shapes.gltf(), gltfRefused);
        reportRatios(state, "svg_circles", shapes.circles(), circlesRefused);
        reportRatios(state, "svg_gradients", shapes.gradients(), gradientsRefused);
        const struct {
            const char* name;
            std::filesystem::path path;
            bool (*outcome)();
        } caches[] = {
            {"cache_vertices", shapes.cacheVertices(), cacheVerticesRefused},
            {"cache_groups", shapes.cacheGroups(), cacheGroupsRefused},
            {"cache_repeated_keys", shapes.cacheRepeatedKeys(), cacheRepeatedKeysLoaded},
        };
        for (const auto& cache : caches) {
            reportRatios(state, cache.name, cache.path, cache.outcome);
            const double treeSeconds = bestSeconds([&] { benchmark::DoNotOptimize(parsedAsTree(cache.path)); });
            state.counters[std::string(cache.name) + "_tree_parse_ms"] = treeSeconds * 1e3;
            state.counters[std::string(cache.name) + "_per_tree_parse"] =
                state.counters[std::string(cache.name) + "_refusal_ms"] / (treeSeconds * 1e3);
        }
    }
}

// --- end of glTF, SVG shapes and mesh caches ---------------------------------------------------------

} // namespace

// --- Files a project names, each read by the program's own loader --------------------------------------
// Scaled down from the sizes they were found to hurt at, so that a run stays short (the ratios are per
// byte, and the shapes are the same):
// - a 20 MB glTF of 20,000 strings of 1,000 bytes in "asset.extras" (found at 501 MB), inside the file
//   bound and the JSON value budget;
// - an 84-byte WAV whose "fmt " chunk claims 0xFFFFFFF8 bytes, analysed as the soundtrack;
// - a 3072 x 3072 CMYK JPEG of one progressive DC scan (found at 15400 x 15400): a few hundred KB that
//   libjpeg would hold as 75 MB of coefficients;
// - a 1 x 1 PNG with 200 zTXt chunks of 1,000,000 bytes of text each (found with 999);
// - raster trace caches of 20 MB of `[0,0]` points and of empty paths, under the key their reader
//   expects (found at 63-67 MB);
// - the example's project file with a 20 MB member of empty arrays (found at 100 MB), and the
//   example's text definition with a 16 MB one;
// - a 10 MB SVG of 700,000 elliptical arcs.
// Each is refused by name or loaded. Targets: a peak of heap at most 2 times the file's bytes (or the
// load budget where the file asks for more), and a time within 2 times the floor: reading the file
// whole, or for the JPEG libjpeg's own decode of it. Each file is written the first time its row runs.

namespace {

constexpr long long kGltfStrings = 20'000;
constexpr int kCmykSide = 3'072;
constexpr int kTextChunks = 200;
constexpr long long kTextChunkBytes = 1'000'000;
constexpr long long kTracePoints = 3'300'000;     // 6 bytes each
constexpr long long kEmptyTracePaths = 6'600'000; // 3 bytes each
constexpr long long kProjectEmptyArrays = 6'600'000;
constexpr long long kDefinitionEmptyArrays = 5'300'000;
constexpr long long kSvgArcs = 700'000;

// The folder of these files, made on first use and removed at exit.
const std::filesystem::path& projectFilesFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
        {
            std::random_device device;
            path = std::filesystem::temp_directory_path() /
                   ("kavro-project-file-bench-" + std::to_string(device()) + std::to_string(device()));
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

const std::filesystem::path& exampleFolder()
{
    static const std::filesystem::path folder = std::filesystem::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour";
    return folder;
}

// `text` with `member` + `times` copies of `unit` (the last without its trailing comma) + `tail` put
// right after its first "{".
void writeWithMember(const std::filesystem::path& path, const std::string& text, const std::string& member,
                     const std::string& unit, long long times, const std::string& tail)
{
    const std::size_t open = text.find('{') + 1;
    std::ofstream out(path, std::ios::binary);
    out << text.substr(0, open) << member;
    writeRepeated(out, unit, times - 1);
    out << unit.substr(0, unit.size() - 1) << tail << text.substr(open);
}

const std::filesystem::path& gltfStringsFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = projectFilesFolder() / "strings.gltf";
        std::ofstream out(file, std::ios::binary);
        out << R"({"asset": {"version": "2.0", "extras": [)";
        const std::string string = '"' + std::string(1'000, 'a') + '"';
        writeRepeated(out, string + ",", kGltfStrings - 1);
        out << string << "]}}";
        return file;
    }();
    return path;
}

void putLittleEndian(std::string& bytes, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

const std::filesystem::path& wavHugeFormatFile()
{
    static const std::filesystem::path path = [] {
        std::string bytes = "RIFF";
        putLittleEndian(bytes, 76, 4);
        bytes += "WAVEfmt ";
        putLittleEndian(bytes, 0xFFFFFFF8u, 4);
        // A plain 16-bit mono format, then a data chunk of 40 bytes of silence.
        const std::pair<std::uint32_t, int> format[] = {{1, 2}, {1, 2}, {44'100, 4}, {88'200, 4}, {2, 2}, {16, 2}};
        for (const auto& [value, width] : format)
            putLittleEndian(bytes, value, width);
        bytes += "data";
        putLittleEndian(bytes, 40, 4);
        bytes += std::string(40, '\0');
        const std::filesystem::path file = projectFilesFolder() / "huge-format.wav";
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }();
    return path;
}

const std::filesystem::path& cmykDcScanFile()
{
    static const std::filesystem::path path = [] {
        // One scan of the DC coefficients of all four components: a progressive file that sends nothing more.
        const std::vector<uint8_t> bytes =
            test::encodeCmykJpegInScans(kCmykSide, kCmykSide, {{4, {0, 1, 2, 3}, 0, 0, 0, 0}}, 0);
        const std::filesystem::path file = projectFilesFolder() / "cmyk-dc-scan.jpg";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

const std::filesystem::path& pngTextChunksFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = projectFilesFolder() / "text-chunks.png";
        std::FILE* out = std::fopen(file.string().c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, out);
        png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        std::string text(kTextChunkBytes, 'a');
        char key[] = "Comment";
        std::vector<png_text> texts(kTextChunks);
        for (png_text& entry : texts) {
            entry = {};
            entry.compression = PNG_TEXT_COMPRESSION_zTXt;
            entry.key = key;
            entry.text = text.data();
            entry.text_length = text.size();
        }
        png_set_text(png, info, texts.data(), kTextChunks);
        png_write_info(png, info);
        png_byte pixel[4] = {255, 0, 0, 255};
        png_write_row(png, pixel);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return file;
    }();
    return path;
}

// The key a trace cache of the picture whose hash is all zeros is read with.
std::string traceCacheKey()
{
    return rasterTraceCacheKey("fnv1a64:0000000000000000");
}

std::filesystem::path writeTraceCache(const std::string& name, const std::string& unit, long long times,
                                      const std::string& pathsHead, const std::string& pathsTail)
{
    const std::filesystem::path file = projectFilesFolder() / (name + ".raster-trace.json");
    std::ofstream out(file, std::ios::binary);
    out << R"({"cacheKey": ")" << traceCacheKey() << R"(", "tracerVersion": "marching-squares-v2", "paths": )"
        << pathsHead;
    writeRepeated(out, unit, times - 1);
    out << unit.substr(0, unit.size() - 1) << pathsTail << "}";
    return file;
}

const std::filesystem::path& tracePointsFile()
{
    static const std::filesystem::path path = writeTraceCache("points", "[0,0],", kTracePoints, "[[", "]]");
    return path;
}

const std::filesystem::path& traceEmptyPathsFile()
{
    static const std::filesystem::path path = writeTraceCache("empty-paths", "[],", kEmptyTracePaths, "[", "]");
    return path;
}

const std::filesystem::path& projectEmptyArraysFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = projectFilesFolder() / "project.kavro.json";
        const std::string text = readBoundedFile(exampleFolder() / "project.kavro.json", kMeshFileMaxBytes).bytes;
        writeWithMember(file, text, R"("extras": [)", "[],", kProjectEmptyArrays, "],");
        return file;
    }();
    return path;
}

const std::filesystem::path& definitionEmptyArraysFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = projectFilesFolder() / "title.kavro-proc.json";
        const std::string text =
            readBoundedFile(exampleFolder() / "assets" / "title.kavro-proc.json", kMeshFileMaxBytes).bytes;
        writeWithMember(file, text, R"("extras": [)", "[],", kDefinitionEmptyArrays, "],");
        return file;
    }();
    return path;
}

const std::filesystem::path& svgArcsFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = projectFilesFolder() / "arcs.svg";
        std::ofstream out(file, std::ios::binary);
        out << R"(<svg><path d="M0 0)";
        writeRepeated(out, " A1 1 0 0 1 1 0", kSvgArcs);
        out << R"("/></svg>)";
        return file;
    }();
    return path;
}

// What a load came to: loaded, refused with a message naming why, or neither (a fault), and its words.
enum class LoadOutcome { Loaded, Refused, Silent };

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Silent;
    std::string message;
};

// A preview mesh's loader names every refusal in its status (a file it reads whole that holds nothing
// to draw among them).
LoadResult meshResult(std::string statusText)
{
    return {statusText.empty() ? LoadOutcome::Loaded : LoadOutcome::Refused, std::move(statusText)};
}

LoadResult gltfStringsLoad()
{
    return meshResult(loadGltfPreview(gltfStringsFile()).statusText);
}

// The soundtrack's check (which probes its duration) and its analysis; a sound the analysis cannot
// decode is refused with a warning naming it.
LoadResult wavHugeFormatLoad()
{
    std::string check = audioFileRefusal(wavHugeFormatFile(), ProjectFolder((wavHugeFormatFile()).parent_path()));
    AudioVisualization audio;
    if (audio.analyse(wavHugeFormatFile(), ProjectFolder((wavHugeFormatFile()).parent_path())))
        return {LoadOutcome::Loaded, std::move(check)};
    return {LoadOutcome::Refused, check + (audio.failure.empty() ? " (not decoded)" : " " + audio.failure)};
}

LoadResult pictureLoad(const std::filesystem::path& file)
{
    DecodedImage image = decodeImageFile(file, ProjectFolder((file).parent_path()));
    if (!image.empty()) return {LoadOutcome::Loaded, {}};
    return {image.failure.empty() ? LoadOutcome::Silent : LoadOutcome::Refused, std::move(image.failure)};
}

LoadResult cmykDcScanLoad()
{
    return pictureLoad(cmykDcScanFile());
}

LoadResult pngTextChunksLoad()
{
    return pictureLoad(pngTextChunksFile());
}

// A trace cache is used or not: one it does not use is traced again, which is no fault.
LoadResult traceCacheLoad(const std::filesystem::path& file)
{
    std::vector<Polyline> paths;
    if (readRasterTraceCache(file, ProjectFolder((file).parent_path()), traceCacheKey(), paths))
        return {LoadOutcome::Loaded, {}};
    return {LoadOutcome::Refused, "not used"};
}

LoadResult tracePointsLoad()
{
    return traceCacheLoad(tracePointsFile());
}

LoadResult traceEmptyPathsLoad()
{
    return traceCacheLoad(traceEmptyPathsFile());
}

template <typename Load> LoadResult throwingLoad(Load&& load)
{
    try {
        load();
        return {LoadOutcome::Loaded, {}};
    } catch (const std::exception& error) {
        std::string message = error.what();
        return {message.empty() ? LoadOutcome::Silent : LoadOutcome::Refused, std::move(message)};
    }
}

LoadResult projectEmptyArraysLoad()
{
    return throwingLoad([] { benchmark::DoNotOptimize(loadProject(projectEmptyArraysFile())); });
}

LoadResult definitionEmptyArraysLoad()
{
    return throwingLoad([] {
        benchmark::DoNotOptimize(ProceduralAssetSerializer::load(
            definitionEmptyArraysFile(), ProjectFolder(definitionEmptyArraysFile().parent_path())));
    });
}

LoadResult svgArcsLoad()
{
    return meshResult(loadSvgPreview(svgArcsFile()).statusText);
}

// libjpeg's own decode of the file, as CMYK rows: the floor of a decode.
bool decodeWithLibjpeg(const std::filesystem::path& file)
{
    const std::string bytes = readBoundedFile(file, kMeshFileMaxBytes).bytes;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> row(static_cast<std::size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return row[0] == 0;
}

bool parseWholeDrawing(const std::filesystem::path& file)
{
    return parseWithNanosvg(readBoundedFile(file, kMeshFileMaxBytes).bytes);
}

// What a parser reading the file without the program's bounds takes: the JSON library's tree of the
// file, or nanosvg's parse of the drawing. Shows how far above the read floor a parse of the file's
// text lies. Not measured for the files of empty arrays, whose tree takes some 2 s and 30 times their
// bytes.
enum class Reference { None, JsonTree, Nanosvg };

struct ProjectFileRow {
    const char* name;
    const std::filesystem::path& (*file)();
    LoadResult (*load)();
    Reference reference;
};

const ProjectFileRow kProjectFileRows[] = {
    {"gltf_strings", gltfStringsFile, gltfStringsLoad, Reference::JsonTree},
    {"wav_huge_format", wavHugeFormatFile, wavHugeFormatLoad, Reference::None},
    {"jpeg_cmyk_dc_scan", cmykDcScanFile, cmykDcScanLoad, Reference::None},
    {"png_text_chunks", pngTextChunksFile, pngTextChunksLoad, Reference::None},
    {"trace_points", tracePointsFile, tracePointsLoad, Reference::None},
    {"trace_empty_paths", traceEmptyPathsFile, traceEmptyPathsLoad, Reference::None},
    {"project_empty_arrays", projectEmptyArraysFile, projectEmptyArraysLoad, Reference::None},
    {"definition_empty_arrays", definitionEmptyArraysFile, definitionEmptyArraysLoad, Reference::None},
    {"svg_arcs", svgArcsFile, svgArcsLoad, Reference::Nanosvg},
};

// One row: the file's load, which must end loaded or refused by name. The label shows how it ended.
void BM_LoadProjectFile(benchmark::State& state)
{
    const ProjectFileRow& row = kProjectFileRows[state.range(0)];
    row.file();
    LoadResult last;
    for (auto _ : state) {
        last = row.load();
        if (last.outcome == LoadOutcome::Silent) state.SkipWithError("neither loaded nor refused by name");
    }
    const std::string how = last.outcome == LoadOutcome::Loaded ? "loaded" : "refused";
    state.SetLabel(std::string(row.name) + ": " + how +
                   (last.message.empty() ? "" : ": " + last.message.substr(0, 100)));
}

// Each row's time against its floor (reading the file whole; for the JPEG libjpeg's own decode of it)
// and its peak of heap against its bytes, whether it loaded (1) or was refused (0), its peak against
// the load budget, and for text files the time of a parse without bounds (`_reference_ms`).
void BM_ProjectFileRatios(benchmark::State& state)
{
    for (auto _ : state) {
        for (const ProjectFileRow& row : kProjectFileRows) {
            const std::string name = row.name;
            const std::filesystem::path& file = row.file();
            const double floorSeconds = name == "jpeg_cmyk_dc_scan"
                                            ? bestSeconds([&] { benchmark::DoNotOptimize(decodeWithLibjpeg(file)); })
                                            : bestSeconds([&] { benchmark::DoNotOptimize(readWhole(file)); });
            const double loadSeconds = bestSeconds([&] { benchmark::DoNotOptimize(row.load()); });
            LoadResult result;
            const long long peak = peakHeapBytes([&] { result = row.load(); });
            if (result.outcome == LoadOutcome::Silent)
                state.SkipWithError((name + " was neither loaded nor refused").c_str());
            const double bytes = fileBytes(file);
            state.counters[name + "_fileMB"] = bytes / 1e6;
            state.counters[name + "_loaded"] = result.outcome == LoadOutcome::Loaded ? 1 : 0;
            state.counters[name + "_floor_ms"] = floorSeconds * 1e3;
            state.counters[name + "_load_ms"] = loadSeconds * 1e3;
            state.counters[name + "_time_ratio"] = loadSeconds / floorSeconds;
            state.counters[name + "_peak_MB"] = static_cast<double>(peak) / 1e6;
            state.counters[name + "_peak_per_file_byte"] = static_cast<double>(peak) / bytes;
            state.counters[name + "_peak_per_budget"] =
                static_cast<double>(peak) / static_cast<double>(kLoadMemoryBudget);
            if (row.reference == Reference::None) continue;
            const double referenceSeconds = bench::bestSeconds(
                [&] {
                    benchmark::DoNotOptimize(row.reference == Reference::JsonTree ? parsedAsTree(file)
                                                                                  : parseWholeDrawing(file));
                },
                1);
            state.counters[name + "_reference_ms"] = referenceSeconds * 1e3;
            state.counters[name + "_per_reference"] = loadSeconds / referenceSeconds;
        }
    }
}

} // namespace

// --- A glTF at the program's budget -------------------------------------------------------------------
// Two glTF files of 1,000,000 strings in "asset.extras" (some 250 to 300 MB, inside the file bound and
// the JSON value budget), their length chosen so that the model loader's weighed parse with the file's
// bytes lands just past the load budget (refused before the loader parses) and just within it (parsed:
// its tree is torn down by the library's allocating destructor, where no refusal is thrown). Each is
// refused by name or loaded at its peak, and the program goes on. The floor: the JSON library's parse of
// the same text into its tree, in the same run. Reported: the outcome (1 loaded, 0 refused), the peak,
// its ratio to the floor and to the load budget.

namespace {

constexpr std::size_t kEdgeStrings = 1'000'000;

// The glTF text around its extras: a triangle over "model.bin".
struct GltfAroundExtras {
    std::string before;
    std::string after;
};

GltfAroundExtras gltfAroundExtras()
{
    constexpr std::string_view kMark = "EXTRAS";
    const std::string text = test::gltfJson(test::gridMesh(1, 1), "model.bin", std::string(kMark));
    const std::size_t at = text.find(kMark);
    return {text.substr(0, at), text.substr(at + kMark.size())};
}

std::string stringsArray(std::size_t count, std::size_t length)
{
    const std::string element = '"' + std::string(length, 'x') + '"';
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += ',';
        text += element;
    }
    return text + "]";
}

// What the loader weighs for a file of kEdgeStrings strings of `length`: its estimate, linear in the
// count, from a sample of a thousand strings, plus the file's bytes, which the load holds already.
double weighedBytes(std::size_t length)
{
    constexpr std::size_t kSample = 1'000;
    const GltfAroundExtras around = gltfAroundExtras();
    const std::string none = around.before + "[]" + around.after;
    const std::string sample = around.before + stringsArray(kSample, length) + around.after;
    const double base = static_cast<double>(gltfLoaderBytesEstimate(none, 0) + none.size());
    const double perString =
        (static_cast<double>(gltfLoaderBytesEstimate(sample, 0) + sample.size()) - base) / static_cast<double>(kSample);
    return base + perString * static_cast<double>(kEdgeStrings);
}

class BudgetEdgeGltfs {
public:
    BudgetEdgeGltfs()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-gltf-budget-edge-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        const test::TriangleSoup soup = test::gridMesh(1, 1);
        const std::vector<uint8_t> buffer = test::gltfBufferBytes(soup);
        std::ofstream(folder_ / "model.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        const double budget = static_cast<double>(kLoadMemoryBudget);
        std::size_t past = 16;
        while (weighedBytes(past) <= budget * 1.005)
            ++past;
        std::size_t within = past;
        while (within > 1 && weighedBytes(within) >= budget * 0.995)
            --within;
        write(pastBudget(), past);
        write(withinBudget(), within);
    }
    ~BudgetEdgeGltfs()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path pastBudget() const { return folder_ / "past.gltf"; }
    std::filesystem::path withinBudget() const { return folder_ / "within.gltf"; }

private:
    static void write(const std::filesystem::path& path, std::size_t length)
    {
        const GltfAroundExtras around = gltfAroundExtras();
        std::ofstream out(path, std::ios::binary);
        out << around.before << '[';
        const std::string element = '"' + std::string(length, 'x') + '"';
        writeRepeated(out, element + ',', static_cast<long long>(kEdgeStrings) - 1);
        out << element << ']' << around.after;
    }

    std::filesystem::path folder_;
};

void BM_GltfAtTheBudgetEdge(benchmark::State& state)
{
    static const BudgetEdgeGltfs files;
    for (auto _ : state) {
        for (const auto& [name, path] : {std::pair{std::string("gltf_past_budget"), files.pastBudget()},
                                         std::pair{std::string("gltf_within_budget"), files.withinBudget()}}) {
            std::string status;
            const long long peak = peakHeapBytes([&] { status = loadGltfPreview(path).statusText; });
            const bool loaded = status.empty();
            if (!loaded && status.find("needs more than 1000 MB of memory") == std::string::npos)
                state.SkipWithError(("unexpected outcome: " + status).c_str());
            const long long floor = peakHeapBytes([&] {
                const BoundedFileRead read = readBoundedFile(path, kMeshFileMaxBytes);
                benchmark::DoNotOptimize(nlohmann::json::parse(read.bytes, nullptr, false).is_discarded());
            });
            state.counters[name + "_loaded"] = loaded ? 1.0 : 0.0;
            state.counters[name + "_peak_MB"] = static_cast<double>(peak) / 1e6;
            state.counters[name + "_tree_parse_peak_MB"] = static_cast<double>(floor) / 1e6;
            state.counters[name + "_peak_per_tree_parse"] = static_cast<double>(peak) / static_cast<double>(floor);
            state.counters[name + "_peak_per_budget"] =
                static_cast<double>(peak) / static_cast<double>(kLoadMemoryBudget);
        }
    }
}

} // namespace

BENCHMARK(BM_RefuseTinyLinesSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseTrianglesObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshFileRefusalRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ObjShapeRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ObjAtTheCountedLimits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadBudgetCost)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseGltfExtras)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseCirclesSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseChainedGradientsSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseMeshCacheVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseMeshCacheGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMeshCacheRepeatedKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeRefusalRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadProjectFile)->DenseRange(0, std::size(kProjectFileRows) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectFileRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GltfAtTheBudgetEdge)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
