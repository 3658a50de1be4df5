// Normalising, validating, loading and saving a large project, and one crowded scene whose objects
// all carry legacy transform keys. Loading should cost little more than reading the records: the
// checks are linear in the number of objects, tracks and entries, and each is measured beside a floor
// that does the least the same work needs (copying the tracks it makes, reading the ids it reads).
// The memory of loading a large file is measured in a fresh child process per load: its peak resident
// size over the file's size, beside the peak of a child that only reads the file.
// Saving and opening are also measured against the JSON library's own parse and dump of the same text:
// a save's time and heap allocations per JSON value, and the opening of 250,000 keyframes on one track,
// compact and indented, in time and peak beside the library's parse.

#include "document/bounded_file_read.hpp"
#include "document/json_document.hpp"
#include "document/json_weight.hpp"
#include "document/json_writer.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "document/project_validation.hpp"
#include "platform/executable_path.hpp"
#include "platform/process_launch.hpp"
#include "allocation_counter.hpp"
#include "process_peak.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

Project makeProject(int scenes, int objectsPerScene, int legacyKeys)
{
    Project project = createProject("Benchmark");
    for (int a = 0; a < 20; ++a) {
        AssetRecord asset;
        asset.id = "asset-" + std::to_string(a);
        asset.name = asset.id;
        asset.type = AssetKind::Obj;
        asset.source = "assets/model_" + std::to_string(a) + ".obj";
        project.assets.push_back(asset);
    }
    for (int s = 0; s < scenes; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(s);
        scene.name = scene.id;
        scene.duration = 4.0f;
        for (int o = 0; o < objectsPerScene; ++o) {
            SceneObject object;
            object.id = scene.id + "-object-" + std::to_string(o);
            object.name = object.id;
            object.assetId = project.assets[static_cast<size_t>(o) % project.assets.size()].id;
            // Stored out of time order, as old files may hold them.
            for (int k = legacyKeys - 1; k >= 0; --k) {
                TransformKeyframe key;
                key.time = 0.1f * static_cast<float>(k);
                key.value.position = {key.time, 0.0f, 0.0f};
                object.transformKeyframes.push_back(key);
            }
            scene.objects.push_back(std::move(object));
        }
        project.scenes.push_back(std::move(scene));
        SequenceEntry entry;
        entry.sceneId = project.scenes.back().id;
        project.sequence.push_back(entry);
    }
    return project;
}

// One scene of 2,000, 8,000 and 32,000 objects: the per-object costs should agree.
void crowdedSceneSizes(benchmark::internal::Benchmark* bench)
{
    bench->Args({1, 2000})->Args({1, 8000})->Args({1, 32000})->Unit(benchmark::kMillisecond);
}

// 200 scenes of 50 objects, then the crowded scenes.
void projectSizes(benchmark::internal::Benchmark* bench)
{
    crowdedSceneSizes(bench->Args({200, 50}));
}

void BM_NormalizeNewLegacyProject(benchmark::State& state)
{
    const Project legacy = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    for (auto _ : state) {
        state.PauseTiming();
        Project project = legacy;
        state.ResumeTiming();
        normalizeProject(project);
        benchmark::DoNotOptimize(project.scenes.data());
    }
}
BENCHMARK(BM_NormalizeNewLegacyProject)->Apply(projectSizes);

// The floor of the legacy conversion: copying the tracks it produces, which allocates and fills the
// same blocks (ids, keyframe lists) in the same amounts, and frees them within the timing as above.
// Past a few tens of megabytes the C library hands freed heap back to the system, and every iteration
// then pays for fresh pages again: both this floor and the conversion jump there by the same step.
void BM_CopyConvertedTracksFloor(benchmark::State& state)
{
    Project converted = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(converted);
    for (auto _ : state) {
        std::vector<std::vector<TimelineTrack>> copies;
        copies.reserve(converted.scenes.size());
        for (const Scene& scene : converted.scenes)
            copies.push_back(scene.tracks);
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_CopyConvertedTracksFloor)->Apply(projectSizes);

void BM_NormalizeAndValidateSteadyProject(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    for (auto _ : state) {
        normalizeProject(project);
        benchmark::DoNotOptimize(validateProject(project));
    }
}
BENCHMARK(BM_NormalizeAndValidateSteadyProject)->Apply(projectSizes);

// The two halves of the steady case apart, to show which one grows with the scene.
void BM_NormalizeSteadyProject(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    for (auto _ : state) {
        normalizeProject(project);
        benchmark::DoNotOptimize(project.scenes.data());
    }
}
BENCHMARK(BM_NormalizeSteadyProject)->Apply(crowdedSceneSizes);

void BM_ValidateSteadyProject(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    for (auto _ : state)
        benchmark::DoNotOptimize(validateProject(project));
}
BENCHMARK(BM_ValidateSteadyProject)->Apply(crowdedSceneSizes);

// Floors of the steady checks, on the same normalised project: reading once every id that a check
// reads (normalisation: each object's id and each track's target; validation: each track's id too),
// and validation's ids put in a plain hash set. Ids live in the records, spread over the heap, so even
// reading them costs more per object once the project leaves the caches.
template <bool WithTrackIds> void hashIdsFloor(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    const std::hash<std::string_view> hash;
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const Scene& scene : project.scenes) {
            for (const SceneObject& object : scene.objects)
                sum += hash(object.id);
            for (const TimelineTrack& track : scene.tracks)
                sum += hash(track.objectId) + (WithTrackIds ? hash(track.id) : 0);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_HashTargetIdsFloor(benchmark::State& state)
{
    hashIdsFloor<false>(state);
}
BENCHMARK(BM_HashTargetIdsFloor)->Apply(crowdedSceneSizes);

void BM_HashIdsFloor(benchmark::State& state)
{
    hashIdsFloor<true>(state);
}
BENCHMARK(BM_HashIdsFloor)->Apply(crowdedSceneSizes);

void BM_HashSetOfIdsFloor(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    for (auto _ : state) {
        for (const Scene& scene : project.scenes) {
            std::unordered_set<std::string_view> ids;
            ids.reserve(scene.objects.size() + scene.tracks.size());
            for (const SceneObject& object : scene.objects)
                ids.insert(object.id);
            for (const TimelineTrack& track : scene.tracks)
                ids.insert(track.id);
            for (const TimelineTrack& track : scene.tracks)
                benchmark::DoNotOptimize(ids.count(track.objectId));
        }
    }
}
BENCHMARK(BM_HashSetOfIdsFloor)->Apply(crowdedSceneSizes);

void BM_LoadAndSaveProjectFile(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "kavro_lifecycle_bench";
    fs::create_directories(folder);
    const fs::path path = folder / "project.kavro.json";
    Project project = makeProject(100, 50, 3);
    normalizeProject(project);
    saveProject(project, path);
    const auto bytes = static_cast<int64_t>(fs::file_size(path));
    for (auto _ : state) {
        const Project loaded = loadProject(path);
        saveProject(loaded, path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes * 2);
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadAndSaveProjectFile)->Unit(benchmark::kMillisecond);

void BM_RecordsLoadAndWriteOnly(benchmark::State& state)
{
    Project project = makeProject(100, 50, 3);
    normalizeProject(project);
    const std::string text = writeJsonDocument(nlohmann::json(project));
    for (auto _ : state) {
        Project loaded;
        nlohmann::json::parse(text).get_to(loaded);
        benchmark::DoNotOptimize(writeJsonDocument(nlohmann::json(loaded)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()) * 2);
}
BENCHMARK(BM_RecordsLoadAndWriteOnly)->Unit(benchmark::kMillisecond);

// --- A save against the JSON library's parse and dump of the same text ---

// The project the load and save above use, normalised, and its text as a save writes it.
struct SavedProject {
    Project project;
    std::string text;
    double jsonValues = 0;

    SavedProject()
    {
        project = makeProject(100, 50, 3);
        normalizeProject(project);
        text = writeJsonText(project);
        const auto count = [](const auto& self, const nlohmann::json& value) -> double {
            double values = 1;
            if (!value.is_structured()) return values;
            for (const nlohmann::json& child : value)
                values += self(self, child);
            return values;
        };
        jsonValues = count(count, nlohmann::json::parse(text));
    }
};

const SavedProject& savedProject()
{
    static const SavedProject saved;
    return saved;
}

void reportAllocations(benchmark::State& state, long allocations)
{
    const double perIteration = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["allocs_per_json_value"] = perIteration / savedProject().jsonValues;
    state.counters["file_kb"] = static_cast<double>(savedProject().text.size()) / 1024.0;
}

// The floor: the library parses the text into its tree and dumps it as a save writes it.
void BM_JsonLibraryParseAndDumpOfSavedText(benchmark::State& state)
{
    const std::string& text = savedProject().text;
    const long before = gAllocations.load();
    for (auto _ : state) {
        const nlohmann::json document = nlohmann::json::parse(text);
        std::string written = document.dump(2);
        written.push_back('\n');
        benchmark::DoNotOptimize(written.data());
    }
    reportAllocations(state, gAllocations.load() - before);
}
BENCHMARK(BM_JsonLibraryParseAndDumpOfSavedText)->Unit(benchmark::kMillisecond);

// The writer alone, as a save converts the records.
void BM_WriterAloneOfSavedProject(benchmark::State& state)
{
    const Project& project = savedProject().project;
    const long before = gAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeJsonText(project));
    reportAllocations(state, gAllocations.load() - before);
}
BENCHMARK(BM_WriterAloneOfSavedProject)->Unit(benchmark::kMillisecond);

// A whole save with its backup, as the editor makes it: validation, the text, the check that it opens
// again, the backup of the previous file and the replace.
void BM_SaveProjectWithBackup(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("kavro-save-bench-" + std::to_string(std::random_device{}()));
    const fs::path path = folder / "project.kavro.json";
    const Project& project = savedProject().project;
    saveProject(project, path);
    const long before = gAllocations.load();
    for (auto _ : state) {
        saveProjectWithBackup(project, path);
        state.PauseTiming();
        fs::remove_all(folder / "backups");
        state.ResumeTiming();
    }
    reportAllocations(state, gAllocations.load() - before);
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveProjectWithBackup)->Unit(benchmark::kMillisecond);

// A save without a backup, and the weighing alone.
void BM_SaveProject(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("kavro-save-bench-" + std::to_string(std::random_device{}()));
    const fs::path path = folder / "project.kavro.json";
    const Project& project = savedProject().project;
    const long before = gAllocations.load();
    for (auto _ : state)
        saveProject(project, path);
    reportAllocations(state, gAllocations.load() - before);
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_WeighSavedText(benchmark::State& state)
{
    const std::string& text = savedProject().text;
    for (auto _ : state)
        benchmark::DoNotOptimize(jsonTreeWeight(text));
}
BENCHMARK(BM_WeighSavedText)->Unit(benchmark::kMillisecond);

// --- Peak memory of loading a large file ---

constexpr std::string_view kLoadChildOption = "--load-child";
constexpr std::string_view kReadChildOption = "--read-child";

// Two large project files that opening still takes (their trees weighed within what it allows): one
// as the editor writes it (about 94 MB: 8 scenes of 500 objects with ten keys each), and a new project
// with a 12 MB array of single-digit numbers beside its records, the shape whose tree takes the most
// per byte of text (twice as many weigh past the limit).
struct LargeProjectFiles {
    fs::path root;
    fs::path written;
    fs::path tinyValues;

    LargeProjectFiles()
    {
        root = fs::temp_directory_path() / ("kavro-load-peak-bench-" + std::to_string(std::random_device{}()));
        written = root / "written" / "project.kavro.json";
        tinyValues = root / "tiny" / "project.kavro.json";
        Project project = makeProject(8, 500, 10);
        normalizeProject(project);
        saveProject(project, written);
        fs::create_directories(tinyValues.parent_path());
        const std::string small = writeJsonDocument(nlohmann::json(createProject("Tiny values")));
        std::ofstream out(tinyValues, std::ios::binary | std::ios::trunc);
        out << small.substr(0, small.rfind('}')) << ", \"padding\": [0";
        const std::string block = [] {
            std::string text;
            for (int i = 0; i < 1024 * 1024; ++i)
                text += ",0";
            return text;
        }();
        for (int i = 0; i < 6; ++i)
            out << block;
        out << "]}\n";
    }
    ~LargeProjectFiles()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

LargeProjectFiles& largeProjectFiles()
{
    static LargeProjectFiles files;
    return files;
}

long childPeakKilobytes(std::string_view mode, const fs::path& file)
{
    const ProcessResult child = runProcess({executablePath(), {std::string(mode), file.string()}, {}, {}});
    if (child.exitCode != 0) return -1;
    return std::stol(child.standardOutput);
}

// Peak resident size of a load over the file's size, and over the peak of only reading the file.
void measureLoadPeak(benchmark::State& state, const fs::path& file)
{
    const double fileKilobytes = static_cast<double>(fs::file_size(file)) / 1024.0;
    long loadPeak = 0;
    long readPeak = 0;
    for (auto _ : state) {
        loadPeak = childPeakKilobytes(kLoadChildOption, file);
        readPeak = childPeakKilobytes(kReadChildOption, file);
        if (loadPeak <= 0 || readPeak <= 0) state.SkipWithError("the child load failed");
    }
    const std::string text = readBoundedFileOrThrow(file, kProjectFileMaxBytes, "");
    state.counters["file_kb"] = fileKilobytes;
    state.counters["peak_load_kb"] = static_cast<double>(loadPeak);
    state.counters["peak_read_kb"] = static_cast<double>(readPeak);
    state.counters["peak_over_file"] = static_cast<double>(loadPeak) / fileKilobytes;
    state.counters["peak_over_read"] =
        readPeak > 0 ? static_cast<double>(loadPeak) / static_cast<double>(readPeak) : 0.0;
    state.counters["weight_over_file"] = static_cast<double>(jsonTreeWeight(text)) / 1024.0 / fileKilobytes;
}

void BM_LoadPeakOfWrittenProject(benchmark::State& state)
{
    measureLoadPeak(state, largeProjectFiles().written);
}
BENCHMARK(BM_LoadPeakOfWrittenProject)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadPeakOfTinyValues(benchmark::State& state)
{
    measureLoadPeak(state, largeProjectFiles().tinyValues);
}
BENCHMARK(BM_LoadPeakOfTinyValues)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Opening 250,000 keyframes on one track, compact and indented ---

constexpr std::string_view kParseChildOption = "--parse-child";

struct KeyframeProjectFiles {
    fs::path root;
    fs::path indented;
    fs::path compact;

    KeyframeProjectFiles()
    {
        root = fs::temp_directory_path() / ("kavro-keyframes-bench-" + std::to_string(std::random_device{}()));
        indented = root / "indented" / "project.kavro.json";
        compact = root / "compact" / "project.kavro.json";
        Project project = makeProject(1, 1, 0);
        TimelineTrack track;
        track.id = "track-many";
        track.objectId = project.scenes[0].objects[0].id;
        track.keyframes.resize(250000);
        for (std::size_t k = 0; k < track.keyframes.size(); ++k) {
            track.keyframes[k].timeTick = static_cast<int64_t>(k) * 2;
            const float x = 0.37f * static_cast<float>(k % 1000);
            track.keyframes[k].value = {x, x * 0.5f, -x, 0.0f};
        }
        project.scenes[0].tracks.push_back(std::move(track));
        project.scenes[0].duration = 100.0f;
        normalizeProject(project);
        saveProject(project, indented);
        fs::create_directories(compact.parent_path());
        std::ofstream out(compact, std::ios::binary | std::ios::trunc);
        out << nlohmann::json::parse(readBoundedFileOrThrow(indented, kProjectFileMaxBytes, "")).dump() << '\n';
    }
    ~KeyframeProjectFiles()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

KeyframeProjectFiles& keyframeProjectFiles()
{
    static KeyframeProjectFiles files;
    return files;
}

// Opening the file against the library's parse of its text (read from the file too), in time, and in
// peak resident size from fresh child processes.
void measureOpenAgainstParse(benchmark::State& state, const fs::path& file)
{
    double openSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(loadProject(file));
        openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(nlohmann::json::parse(readBoundedFileOrThrow(file, kProjectFileMaxBytes, "")));
        parseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const long openPeak = childPeakKilobytes(kLoadChildOption, file);
    const long parsePeak = childPeakKilobytes(kParseChildOption, file);
    if (openPeak <= 0 || parsePeak <= 0) state.SkipWithError("a child failed");
    state.counters["file_mb"] = static_cast<double>(fs::file_size(file)) / 1e6;
    state.counters["open_ms"] = 1000.0 * openSeconds / static_cast<double>(state.iterations());
    state.counters["parse_ms"] = 1000.0 * parseSeconds / static_cast<double>(state.iterations());
    state.counters["time_over_parse"] = openSeconds / parseSeconds;
    state.counters["peak_open_mb"] = static_cast<double>(openPeak) / 1024.0;
    state.counters["peak_parse_mb"] = static_cast<double>(parsePeak) / 1024.0;
    state.counters["peak_over_parse"] = static_cast<double>(openPeak) / static_cast<double>(parsePeak);
    const std::string text = readBoundedFileOrThrow(file, kProjectFileMaxBytes, "");
    state.counters["weight_mb"] = static_cast<double>(jsonTreeWeight(text)) / 1e6;
}

void BM_OpenKeyframesCompact(benchmark::State& state)
{
    measureOpenAgainstParse(state, keyframeProjectFiles().compact);
}
BENCHMARK(BM_OpenKeyframesCompact)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenKeyframesIndented(benchmark::State& state)
{
    measureOpenAgainstParse(state, keyframeProjectFiles().indented);
}
BENCHMARK(BM_OpenKeyframesIndented)->Unit(benchmark::kMillisecond)->Iterations(2);

// The child modes: load the project, only read its file, or parse it with the library alone, then print the peak
// resident kilobytes.
int runLoadChild(std::string_view mode, const char* file)
{
    try {
        if (mode == kLoadChildOption)
            benchmark::DoNotOptimize(loadProject(file));
        else if (mode == kParseChildOption)
            benchmark::DoNotOptimize(
                nlohmann::json::parse(readBoundedFileOrThrow(file, kProjectFileMaxBytes, "")).size());
        else
            benchmark::DoNotOptimize(readBoundedFileOrThrow(file, kProjectFileMaxBytes, ""));
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    std::cout << bench::ownPeakResidentKilobytes() << '\n';
    return 0;
}

} // namespace
} // namespace kavro_engine

int main(int argc, char** argv)
{
    if (argc == 3 && (std::string_view(argv[1]) == kavro_engine::kLoadChildOption ||
                      std::string_view(argv[1]) == kavro_engine::kReadChildOption ||
                      std::string_view(argv[1]) == kavro_engine::kParseChildOption))
        return kavro_engine::runLoadChild(argv[1], argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
