// Packing and unpacking a project with 200 MB of assets, against the floor of the same work done
// by hand: snappy's own compress (or uncompress) of every file plus one read and one write of the
// bytes. The pack builder and extractor should stay within twice that floor.

#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"

#include <benchmark/benchmark.h>
#include <snappy.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

constexpr int kAssetFiles = 50;
constexpr std::size_t kAssetBytes = 4 * 1024 * 1024; // 50 x 4 MiB = 200 MiB

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeWhole(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Half the files are noise (as compressed pictures and sound are), half are repetitive text (as
// OBJ and SVG files are).
std::string assetBytes(int index)
{
    std::mt19937_64 random(static_cast<std::uint64_t>(index) + 1);
    std::string bytes(kAssetBytes, '\0');
    if (index % 2 == 0) {
        for (std::size_t offset = 0; offset + 8 <= bytes.size(); offset += 8) {
            const std::uint64_t word = random();
            std::memcpy(bytes.data() + offset, &word, 8);
        }
        return bytes;
    }
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::string line =
            "v " + std::to_string(random() % 1000) + ".25 " + std::to_string(random() % 1000) + ".5 0.125\nf 1 2 3\n";
        const std::size_t count = std::min(line.size(), bytes.size() - offset);
        std::memcpy(bytes.data() + offset, line.data(), count);
        offset += count;
    }
    return bytes;
}

struct BenchProject {
    fs::path root;
    fs::path projectFile;
    fs::path pack;

    BenchProject()
    {
        root = fs::temp_directory_path() / ("kavro-pack-bench-" + std::to_string(std::random_device{}()));
        projectFile = root / "project" / "project.kavro.json";
        pack = root / "demo.kavropack";
        fs::create_directories(root / "project" / "assets");
        writeWhole(projectFile, R"({"assets": [], "scenes": []})");
        for (int index = 0; index < kAssetFiles; ++index)
            writeWhole(root / "project" / "assets" / ("asset_" + std::to_string(index) + ".bin"), assetBytes(index));
        buildPack(projectFile, pack);
    }
    ~BenchProject()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::vector<fs::path> inputs() const
    {
        std::vector<fs::path> files{projectFile};
        for (const auto& entry : fs::directory_iterator(root / "project" / "assets"))
            files.push_back(entry.path());
        return files;
    }
};

BenchProject& benchProject()
{
    static BenchProject project;
    return project;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kAssetFiles *
                            static_cast<std::int64_t>(kAssetBytes));
}

void BM_BuildPack(benchmark::State& state)
{
    BenchProject& project = benchProject();
    const fs::path output = project.root / "built.kavropack";
    for (auto _ : state) {
        const PackBuildResult result = buildPack(project.projectFile, output);
        if (!result.ok) state.SkipWithError(result.error.c_str());
    }
    setBytes(state);
}

// The floor of building: read each file, compress it, write the blocks to one file.
void BM_BuildFloor(benchmark::State& state)
{
    BenchProject& project = benchProject();
    const std::vector<fs::path> inputs = project.inputs();
    for (auto _ : state) {
        std::ofstream out(project.root / "floor.bin", std::ios::binary | std::ios::trunc);
        std::string compressed;
        for (const fs::path& input : inputs) {
            const std::string bytes = readWhole(input);
            snappy::Compress(bytes.data(), bytes.size(), &compressed);
            out.write(compressed.data(), static_cast<std::streamsize>(compressed.size()));
        }
    }
    setBytes(state);
}

void BM_ExtractPack(benchmark::State& state)
{
    BenchProject& project = benchProject();
    const fs::path folder = project.root / "extracted";
    for (auto _ : state) {
        fs::path projectFile;
        const PackBuildResult result = extractPack(project.pack, folder, projectFile);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    setBytes(state);
}

// The floor of extracting: read the compressed blocks, uncompress each, write each to its file.
void BM_ExtractFloor(benchmark::State& state)
{
    BenchProject& project = benchProject();
    std::vector<std::string> blocks;
    for (const fs::path& input : project.inputs()) {
        const std::string bytes = readWhole(input);
        std::string block;
        snappy::Compress(bytes.data(), bytes.size(), &block);
        blocks.push_back(block);
    }
    const fs::path blockFile = project.root / "blocks.bin";
    {
        std::ofstream out(blockFile, std::ios::binary | std::ios::trunc);
        for (const std::string& block : blocks)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const fs::path folder = project.root / "floor-extracted";
    for (auto _ : state) {
        fs::create_directories(folder);
        std::ifstream in(blockFile, std::ios::binary);
        std::string block;
        std::string bytes;
        for (std::size_t index = 0; index < blocks.size(); ++index) {
            block.resize(blocks[index].size());
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            snappy::Uncompress(block.data(), block.size(), &bytes);
            writeWhole(folder / ("file_" + std::to_string(index)), bytes);
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    setBytes(state);
}

BENCHMARK(BM_BuildPack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractPack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kavro_engine

BENCHMARK_MAIN();
