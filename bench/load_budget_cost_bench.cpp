// What the load budget's counting costs an ordinary load: the example's OBJ and SVG, a small GLB and
// a model of 1,000,000 triangles, each parsed by the library its loader hands it to, with a load's
// scope open (every allocation and release counted) and without (one test of a thread-local flag).
// This program replaces the allocation functions as the programs do and counts nothing else, so the
// C library's heap is the program's own. Target: the counted parse within 1.05 times the plain one.

#include "best_seconds.hpp"

#include "document/bounded_file_read.hpp"
#include "document/load_budget.hpp"
// The loads here count their heap as the programs' do.
#include "document/load_budget_allocation.hpp"
#include "mesh/mesh_constants.hpp"

#include <benchmark/benchmark.h>
#include <nanosvg.h>
#include <tiny_gltf.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace kavro_engine;

std::filesystem::path exampleAssets()
{
    return std::filesystem::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour" / "assets";
}

std::string fileText(const std::filesystem::path& path)
{
    return readBoundedFile(path, kMeshFileMaxBytes).bytes;
}

// A grid of 1,000,000 triangles as OBJ text.
std::string gridObj()
{
    constexpr int kSide = 708;
    std::ostringstream obj;
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x)
            obj << "v " << x << " " << y << " 0\n";
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int a = y * (kSide + 1) + x + 1;
            const int b = a + kSide + 1;
            obj << "f " << a << " " << a + 1 << " " << b << "\nf " << a + 1 << " " << b + 1 << " " << b << "\n";
        }
    return obj.str();
}

void appendWord(std::string& bytes, uint32_t word)
{
    char little[4];
    std::memcpy(little, &word, sizeof word);
    bytes.append(little, sizeof little);
}

// A GLB of one triangle: its JSON chunk, padded with blanks, and its buffer of three positions.
std::string triangleGlb()
{
    std::string json =
        R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
    json.resize((json.size() + 3) / 4 * 4, ' ');
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::string glb = "glTF";
    appendWord(glb, 2);
    appendWord(glb, static_cast<uint32_t>(12 + 8 + json.size() + 8 + sizeof positions));
    appendWord(glb, static_cast<uint32_t>(json.size()));
    appendWord(glb, 0x4E4F534A);
    glb += json;
    appendWord(glb, sizeof positions);
    appendWord(glb, 0x004E4942);
    glb.append(reinterpret_cast<const char*>(positions), sizeof positions);
    return glb;
}

bool parseObj(const std::string& text)
{
    std::istringstream in(text);
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string error;
    return tinyobj::LoadObj(&attributes, &shapes, &materials, nullptr, &error, &in, nullptr, true, true);
}

// nanosvg parses in place: a copy each time.
bool parseSvg(const std::string& text)
{
    std::string copy = text;
    NSVGimage* image = nsvgParse(copy.data(), "px", 96.0f);
    const bool parsed = image != nullptr;
    nsvgDelete(image);
    return parsed;
}

bool parseGlb(const std::string& bytes)
{
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error;
    std::string warning;
    return loader.LoadBinaryFromMemory(&model, &error, &warning, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<unsigned int>(bytes.size()));
}

// The best of five wall-clock timings of `work`, in seconds.
template <typename Work> double bestSeconds(Work&& work)
{
    return bench::bestSeconds(std::forward<Work>(work), 5);
}

// `parse` over `repeats` rounds without the counting and with it, alternating so that both meet the
// same state of the machine.
template <typename Parse>
void reportCountingCost(benchmark::State& state, const std::string& name, int repeats, Parse&& parse)
{
    bool parsed = true;
    const auto rounds = [&] {
        for (int round = 0; round < repeats; ++round)
            parsed = parse() && parsed;
    };
    double without = 1e30;
    double with = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        without = std::min(without, bestSeconds(rounds));
        with = std::min(with, bestSeconds([&] {
                            LoadBudgetScope budget(kLoadMemoryBudget);
                            rounds();
                            if (budget.exceeded()) parsed = false;
                        }));
    }
    if (!parsed) state.SkipWithError((name + " did not parse").c_str());
    state.counters[name + "_without_counting_ms"] = without * 1e3;
    state.counters[name + "_with_counting_ms"] = with * 1e3;
    state.counters[name + "_counting_ratio"] = with / without;
}

void BM_LoadBudgetCountingCost(benchmark::State& state)
{
    const std::string exampleObj = fileText(exampleAssets() / "house.obj");
    const std::string exampleSvg = fileText(exampleAssets() / "house.svg");
    const std::string glb = triangleGlb();
    const std::string grid = gridObj();
    for (auto _ : state) {
        reportCountingCost(state, "example_obj", 20'000, [&] { return parseObj(exampleObj); });
        reportCountingCost(state, "example_svg", 20'000, [&] { return parseSvg(exampleSvg); });
        reportCountingCost(state, "triangle_glb", 20'000, [&] { return parseGlb(glb); });
        reportCountingCost(state, "grid_obj", 1, [&] { return parseObj(grid); });
    }
}

} // namespace

BENCHMARK(BM_LoadBudgetCountingCost)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
