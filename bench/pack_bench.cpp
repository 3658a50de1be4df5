// Packing and unpacking a project with 200 MB of assets, against the floor of the same work done
// by hand: snappy's own compress (or uncompress) of every file plus one read and one write of the
// bytes. The pack builder and extractor should stay within twice that floor.
//
// Packing one 512 MiB asset: within 1.1 times the time of streaming the same bytes through snappy
// into a file by hand (processor time, best of five), and, measured in a fresh child process each, within 1.2 times the
// peak resident memory of packing the same project without the asset. BM_LargeAssetRatios reports both ratios as
// counters.
//
// A project file of 100 MB holding one member of empty arrays, the shape whose tree takes the most per
// byte of text: the pack reads it as the bake does (through the project's door, its tree weighed first)
// and refuses it in the bake's words. BM_ProjectAtTheBoundPackOverBake reports the pack's peak resident
// memory over the bake's, each in a fresh child process, and fails when their refusals differ.
//
// Extracting a pack that holds one 1 GiB entry: the peak resident memory of the extraction, in a fresh
// child process, within 1.5 times the peak of building that pack in another (the builder streams, so its
// peak is the floor of work that holds no entry whole). BM_HugeEntryExtractionMemory reports the ratio.

#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"
#include "document/project_file.hpp"
#include "procedural/project_bake.hpp"
#include "platform/executable_path.hpp"
#include "platform/process_launch.hpp"
#include "process_peak.hpp"

#include <benchmark/benchmark.h>
#include <snappy.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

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

// --- One large asset ---

constexpr std::size_t kLargeAssetBytes = std::size_t{512} * 1024 * 1024;
constexpr std::size_t kFloorChunkBytes = std::size_t{1} << 20;
constexpr std::string_view kPackChildOption = "--pack-child";
constexpr std::string_view kExtractChildOption = "--extract-child";

// Two projects side by side: one with a 512 MiB asset (blocks of noise and of text in turn, as
// pictures and meshes are), one with the project file alone.
struct LargeAssetProjects {
    fs::path root;
    fs::path withAsset;
    fs::path withoutAsset;
    fs::path asset;

    LargeAssetProjects()
    {
        root = fs::temp_directory_path() / ("kavro-pack-large-bench-" + std::to_string(std::random_device{}()));
        withAsset = root / "with" / "project.kavro.json";
        withoutAsset = root / "without" / "project.kavro.json";
        asset = root / "with" / "assets" / "large.bin";
        fs::create_directories(asset.parent_path());
        fs::create_directories(withoutAsset.parent_path());
        writeWhole(withAsset, R"({"assets": [], "scenes": []})");
        writeWhole(withoutAsset, R"({"assets": [], "scenes": []})");
        std::ofstream out(asset, std::ios::binary | std::ios::trunc);
        for (std::size_t written = 0; written < kLargeAssetBytes; written += kAssetBytes) {
            const std::string block = assetBytes(static_cast<int>(written / kAssetBytes));
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~LargeAssetProjects()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

LargeAssetProjects& largeAssetProjects()
{
    static LargeAssetProjects projects;
    return projects;
}

// The floor: the asset read in chunks, each compressed by snappy and written to one file.
void compressByHand(const fs::path& input, const fs::path& output)
{
    std::ifstream in(input, std::ios::binary);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    std::string chunk(kFloorChunkBytes, '\0');
    std::string compressed(snappy::MaxCompressedLength(kFloorChunkBytes), '\0');
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        std::size_t length = 0;
        snappy::RawCompress(chunk.data(), got, compressed.data(), &length);
        out.write(compressed.data(), static_cast<std::streamsize>(length));
    }
}

// Wall and processor seconds of one run of the work. The machine may be shared, so the ratio is
// taken of processor time, which other programs disturb far less than wall time.
struct Timing {
    double wall = 1e30;
    double processor = 1e30;
};

void keepBest(Timing& best, const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t processorStart = std::clock();
    work();
    const double processor = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.wall = std::min(best.wall, wall);
    best.processor = std::min(best.processor, processor);
}

// Packs in a fresh process of this program, so that the peak belongs to that one pack alone.
long childPackPeakKilobytes(const fs::path& projectFile, const fs::path& output)
{
    const ProcessResult child =
        runProcess({executablePath(), {std::string(kPackChildOption), projectFile.string(), output.string()}, {}, {}});
    if (child.exitCode != 0) return -1;
    return std::stol(child.standardOutput);
}

void setLargeBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kLargeAssetBytes));
}

void BM_LargeAssetPack(benchmark::State& state)
{
    LargeAssetProjects& projects = largeAssetProjects();
    for (auto _ : state) {
        const PackBuildResult result = buildPack(projects.withAsset, projects.root / "large.kavropack");
        if (!result.ok) state.SkipWithError(result.error.c_str());
    }
    setLargeBytes(state);
}

void BM_LargeAssetCompressFloor(benchmark::State& state)
{
    LargeAssetProjects& projects = largeAssetProjects();
    for (auto _ : state)
        compressByHand(projects.asset, projects.root / "floor.bin");
    setLargeBytes(state);
}

// Both ratios in one run: the best of five timings of each, and the peaks of two child processes.
void BM_LargeAssetRatios(benchmark::State& state)
{
    LargeAssetProjects& projects = largeAssetProjects();
    Timing pack;
    Timing floor;
    long withPeak = 0;
    long withoutPeak = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            keepBest(floor, [&] { compressByHand(projects.asset, projects.root / "floor.bin"); });
            keepBest(pack, [&] { buildPack(projects.withAsset, projects.root / "large.kavropack"); });
        }
        withPeak = childPackPeakKilobytes(projects.withAsset, projects.root / "child-with.kavropack");
        withoutPeak = childPackPeakKilobytes(projects.withoutAsset, projects.root / "child-without.kavropack");
        if (withPeak <= 0 || withoutPeak <= 0) state.SkipWithError("the child pack failed");
    }
    state.counters["pack_cpu_s"] = pack.processor;
    state.counters["floor_cpu_s"] = floor.processor;
    state.counters["time_ratio"] = pack.processor / floor.processor;
    state.counters["wall_ratio"] = pack.wall / floor.wall;
    state.counters["peak_with_kb"] = static_cast<double>(withPeak);
    state.counters["peak_without_kb"] = static_cast<double>(withoutPeak);
    state.counters["rss_ratio"] = withoutPeak > 0 ? static_cast<double>(withPeak) / withoutPeak : 0.0;
}

// --- One 1 GiB entry ---

constexpr std::size_t kHugeEntryBytes = std::size_t{1} << 30;

// A project with one 1 GiB asset of noise and text blocks in turn; the pack and the extraction
// folder go beside it.
struct HugeEntryProject {
    fs::path root;
    fs::path projectFile;
    fs::path pack;
    fs::path extracted;

    HugeEntryProject()
    {
        root = fs::temp_directory_path() / ("kavro-pack-huge-bench-" + std::to_string(std::random_device{}()));
        projectFile = root / "project" / "project.kavro.json";
        pack = root / "huge.kavropack";
        extracted = root / "extracted";
        fs::create_directories(root / "project" / "assets");
        writeWhole(projectFile, R"({"assets": [], "scenes": []})");
        std::ofstream out(root / "project" / "assets" / "huge.bin", std::ios::binary | std::ios::trunc);
        for (std::size_t written = 0; written < kHugeEntryBytes; written += kAssetBytes) {
            const std::string block = assetBytes(static_cast<int>(written / kAssetBytes));
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~HugeEntryProject()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// Extracts in a fresh process of this program, so that the peak belongs to that one extraction alone.
long childExtractPeakKilobytes(const fs::path& pack, const fs::path& folder)
{
    const ProcessResult child =
        runProcess({executablePath(), {std::string(kExtractChildOption), pack.string(), folder.string()}, {}, {}});
    if (child.exitCode != 0) return -1;
    return std::stol(child.standardOutput);
}

void BM_HugeEntryExtractionMemory(benchmark::State& state)
{
    HugeEntryProject project;
    long packPeak = 0;
    long extractPeak = 0;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove_all(project.extracted, ignored);
        packPeak = childPackPeakKilobytes(project.projectFile, project.pack);
        extractPeak = childExtractPeakKilobytes(project.pack, project.extracted);
        if (packPeak <= 0 || extractPeak <= 0) state.SkipWithError("the child pack or extraction failed");
        if (fs::file_size(project.extracted / "assets" / "huge.bin", ignored) != kHugeEntryBytes)
            state.SkipWithError("the extracted entry is not whole");
    }
    state.counters["pack_size_mb"] = static_cast<double>(fs::file_size(project.pack)) / 1e6;
    state.counters["peak_pack_kb"] = static_cast<double>(packPeak);
    state.counters["peak_extract_kb"] = static_cast<double>(extractPeak);
    state.counters["rss_ratio"] = packPeak > 0 ? static_cast<double>(extractPeak) / packPeak : 0.0;
}

BENCHMARK(BM_BuildPack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractPack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LargeAssetPack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeAssetCompressFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeAssetRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HugeEntryExtractionMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The child mode: packs one project and prints its own peak resident kilobytes.
// --- A project file at the bound: the pack against the bake ---

constexpr std::string_view kPackRefusalChildOption = "--pack-refusal-child";
constexpr std::string_view kBakeRefusalChildOption = "--bake-refusal-child";
constexpr std::size_t kEmptyArraysProjectBytes = 100 * 1024 * 1024;

struct ProjectAtTheBound {
    fs::path root;
    fs::path projectFile;

    ProjectAtTheBound()
    {
        root = fs::temp_directory_path() / ("kavro-pack-bound-bench-" + std::to_string(std::random_device{}()));
        projectFile = root / "project.kavro.json";
        fs::create_directories(root);
        std::ofstream out(projectFile, std::ios::binary | std::ios::trunc);
        out << R"({"format": "kavro-demo", "schemaVersion": 11, "settings": {"fps": 60, "width": 1280, "height": 720},)"
            << R"( "padding": [[])";
        std::string block;
        for (int i = 0; i < 1024 * 1024 / 3; ++i)
            block += ",[]";
        for (std::size_t written = 0; written < kEmptyArraysProjectBytes; written += block.size())
            out << block;
        out << "]}\n";
    }
    ~ProjectAtTheBound()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// Runs one child, which prints its peak resident kilobytes and, on the next line, its refusal.
long childRefusalPeak(std::string_view mode, const fs::path& projectFile, std::string& refusal)
{
    const ProcessResult child = runProcess({executablePath(), {std::string(mode), projectFile.string()}, {}, {}});
    if (child.exitCode != 0) return -1;
    const std::size_t lineEnd = child.standardOutput.find('\n');
    refusal = lineEnd == std::string::npos ? std::string() : child.standardOutput.substr(lineEnd + 1);
    return std::stol(child.standardOutput.substr(0, lineEnd));
}

void BM_ProjectAtTheBoundPackOverBake(benchmark::State& state)
{
    ProjectAtTheBound project;
    long packPeak = 0;
    long bakePeak = 0;
    for (auto _ : state) {
        std::string packRefusal;
        std::string bakeRefusal;
        packPeak = childRefusalPeak(kPackRefusalChildOption, project.projectFile, packRefusal);
        bakePeak = childRefusalPeak(kBakeRefusalChildOption, project.projectFile, bakeRefusal);
        if (packPeak <= 0 || bakePeak <= 0)
            state.SkipWithError("a child ended");
        else if (packRefusal != bakeRefusal)
            state.SkipWithError(("the pack and the bake differ: " + packRefusal).c_str());
    }
    state.counters["peak_pack_kb"] = static_cast<double>(packPeak);
    state.counters["peak_bake_kb"] = static_cast<double>(bakePeak);
    state.counters["rss_ratio"] = bakePeak > 0 ? static_cast<double>(packPeak) / bakePeak : 0.0;
}
BENCHMARK(BM_ProjectAtTheBoundPackOverBake)->Unit(benchmark::kMillisecond)->Iterations(1);

// The child modes: pack (to a file beside the project) or bake the project, then print the peak and what
// refused it (nothing when it went through).
int runRefusalChild(std::string_view mode, const fs::path& projectFile)
{
    std::string refusal;
    if (mode == kPackRefusalChildOption) {
        const PackBuildResult result = buildPack(projectFile, projectFile.parent_path() / "out.kavropack");
        refusal = result.ok ? std::string() : result.error;
    } else {
        try {
            Project project = loadProject(projectFile);
            std::ostringstream log;
            bakeProceduralProject(project, projectFile, log);
        } catch (const std::exception& error) {
            refusal = error.what();
        }
    }
    std::cout << bench::ownPeakResidentKilobytes() << '\n' << refusal;
    return 0;
}

int runPackChild(const char* projectFile, const char* output)
{
    const PackBuildResult result = buildPack(projectFile, output);
    if (!result.ok) {
        std::cerr << result.error << '\n';
        return 1;
    }
    std::cout << bench::ownPeakResidentKilobytes() << '\n';
    return 0;
}

// The child mode: extracts one pack and prints its own peak resident kilobytes.
int runExtractChild(const char* pack, const char* folder)
{
    fs::path projectFile;
    const PackBuildResult result = extractPack(pack, folder, projectFile);
    if (!result.ok) {
        std::cerr << result.error << '\n';
        return 1;
    }
    std::cout << bench::ownPeakResidentKilobytes() << '\n';
    return 0;
}

} // namespace
} // namespace kavro_engine

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == kavro_engine::kPackChildOption)
        return kavro_engine::runPackChild(argv[2], argv[3]);
    if (argc == 3 && (std::string_view(argv[1]) == kavro_engine::kPackRefusalChildOption ||
                      std::string_view(argv[1]) == kavro_engine::kBakeRefusalChildOption))
        return kavro_engine::runRefusalChild(argv[1], argv[2]);
    if (argc == 4 && std::string_view(argv[1]) == kavro_engine::kExtractChildOption)
        return kavro_engine::runExtractChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
