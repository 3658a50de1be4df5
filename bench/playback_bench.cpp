// Playback frames on the software Vulkan driver under Xvfb (run it with a display and lavapipe, as
// scripts/test.sh sets them up), each against a floor measured in the same run.
// Targets:
// - a frame of the example project (bake included, 1280 x 720) costs at most one and a half times a
//   frame that draws only the GUI at the same size (BM_ExampleFrame / BM_GuiOnlyFrame <= 1.5);
// - the example with ten copies of every object costs the main thread at most one and a half
//   times the CPU of the example's frame (CPU of BM_ExampleTenfoldFrame / BM_ExampleFrame <= 1.5);
// - for a generated scene of 500 objects (meshes and traced pictures, three tracks each) the CPU
//   side of a steady frame (evaluation, frame preparation, geometry and vertex upload, without
//   waiting for the GPU) costs at most 20 times evaluating the scene alone
//   (BM_LargeSceneFrameCpu / BM_LargeSceneEvaluation <= 20), at most a quarter of the same frame
//   built from scratch every time (BM_LargeSceneFrameCpu / BM_LargeSceneFrameCpuRebuilt <= 0.25),
//   and makes no heap allocation (the "allocations" counter, counted through the replaced
//   operator new, per frame). The same cases at 50,000 objects show how far the scene scales; where
//   the device cannot hold its buffers they end with the allocator's error instead of a time.
// A case whose set-up or frames throw (a refused allocation, no display) reports the exception's
// message as its error, and the program goes on with the next case.

#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "editor/core/runtime.hpp"
#include "procedural/project_bake.hpp"
#include "render/kavro_renderer.hpp"
#include "window/vulkan_window.hpp"

#include "allocation_counter.hpp"
#include "bench_errors.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

namespace {

using namespace kavro_engine;

// Page faults of the calling thread so far (minor ones: fresh or returned memory touched again).
long threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
namespace fs = std::filesystem;

fs::path sourceRoot()
{
    return fs::path(KAVRO_SOURCE_DIR);
}

// The shaders are compiled beside the programs: <build>/programs, next to <build>/bench.
fs::path programsFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "programs";
}

fs::path freshFolder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("kavro-playback-bench-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A runtime on a real window with a clock that advances one 60 Hz frame per pass. Playback starts
// over when it reaches its end, and the window's close flag is never raised.
struct BenchRuntime {
    double now = 1.0;
    std::unique_ptr<EditorApp::Runtime> runtime;

    BenchRuntime(Project project, const fs::path& file, ApplicationMode mode)
    {
        RuntimeServices services;
        services.clock = [this] { return now; };
        services.setWindowShouldClose = [](bool) {};
        services.audioBackend = AudioBackend::Null;
        runtime = std::make_unique<EditorApp::Runtime>(std::move(project), file, mode, programsFolder(), LaunchFlags{},
                                                       std::move(services));
        runtime->initialize();
        runtime->setViewportRect(0.0f, 0.0f, static_cast<float>(runtime->document.project.settings.width),
                                 static_cast<float>(runtime->document.project.settings.height));
    }
    ~BenchRuntime() { runtime->shutdown(); }

    void pass()
    {
        now += 1.0 / 60.0;
        runtime->runLoopPass();
        if (runtime->isEditorMode() || runtime->timeline.playing) return;
        runtime->playback.playbackTime = 0.0;
        runtime->timeline.playing = true;
    }
};

// Every object of every scene `copies` times (the first is the original), each copy a little to the
// side with the original's tracks.
void multiplyObjects(Project& project, int copies)
{
    for (Scene& scene : project.scenes) {
        const std::vector<SceneObject> objects = scene.objects;
        const std::vector<TimelineTrack> tracks = scene.tracks;
        for (int copy = 1; copy < copies; ++copy) {
            const std::string suffix = "-copy-" + std::to_string(copy);
            for (SceneObject object : objects) {
                const std::string original = object.id;
                object.id += suffix;
                object.name += suffix;
                object.transform.position.x += static_cast<float>(copy % 5) * 0.15f - 0.3f;
                object.transform.position.y += static_cast<float>(copy / 5) * 0.2f - 0.1f;
                scene.objects.push_back(object);
                for (TimelineTrack track : tracks) {
                    if (track.objectId != original) continue;
                    track.id += suffix;
                    track.objectId = object.id;
                    scene.tracks.push_back(track);
                }
            }
        }
    }
}

void exampleFrames(benchmark::State& state, int copies)
{
    reportCaseErrors(state, [&] {
        const fs::path folder = freshFolder("example-" + std::to_string(copies));
        fs::copy(sourceRoot() / "examples" / "sheet-tour", folder, fs::copy_options::recursive);
        const fs::path file = folder / "project.kavro.json";
        Project project = loadProject(file);
        std::ostringstream bakeLog;
        bakeProceduralProject(project, file, bakeLog);
        multiplyObjects(project, copies);
        BenchRuntime bench(std::move(project), file, ApplicationMode::Playback);
        for (auto _ : state)
            bench.pass();
    });
}

void BM_ExampleFrame(benchmark::State& state)
{
    exampleFrames(state, 1);
}
BENCHMARK(BM_ExampleFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_ExampleTenfoldFrame(benchmark::State& state)
{
    exampleFrames(state, 10);
}
BENCHMARK(BM_ExampleTenfoldFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_GuiOnlyFrame(benchmark::State& state)
{
    reportCaseErrors(state, [&] {
        const fs::path folder = freshFolder("gui");
        Project project = createProject("GUI only");
        project.settings.width = 1280;
        project.settings.height = 720;
        BenchRuntime bench(std::move(project), folder / "project.kavro.json", ApplicationMode::Editor);
        for (auto _ : state)
            bench.pass();
    });
}
BENCHMARK(BM_GuiOnlyFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// `objects` objects over four assets (two OBJ boxes, two traced pictures), each object with
// position, rotation and scale tracks of two keyframes, in one ten-second scene.
Project largeScene(const fs::path& folder, int64_t objects)
{
    std::ofstream(folder / "box.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                         "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    std::ofstream(folder / "wedge.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 2 3 4\nf 3 1 4\n";
    for (const char* name : {"sun.png", "hand.png"})
        fs::copy_file(sourceRoot() / "examples" / "sheet-tour" / "assets" / name, folder / name);

    Project project = createProject("Large scene");
    project.settings.width = 1280;
    project.settings.height = 720;
    const struct {
        const char* id;
        AssetKind kind;
        const char* source;
    } assets[] = {{"asset-box", AssetKind::Obj, "box.obj"},
                  {"asset-wedge", AssetKind::Obj, "wedge.obj"},
                  {"asset-sun", AssetKind::Raster, "sun.png"},
                  {"asset-hand", AssetKind::Raster, "hand.png"}};
    for (const auto& a : assets) {
        AssetRecord asset;
        asset.id = a.id;
        asset.name = a.id;
        asset.type = a.kind;
        asset.source = a.source;
        project.assets.push_back(asset);
    }
    Scene scene;
    scene.id = "scene-large";
    scene.name = "Large";
    scene.duration = 10.0f;
    for (int i = 0; i < objects; ++i) {
        SceneObject object;
        object.id = "object-" + std::to_string(i);
        object.name = object.id;
        object.assetId = assets[i % 4].id;
        object.transform.position = {static_cast<float>(i % 25) * 0.1f - 1.2f, static_cast<float>(i / 25) * 0.1f - 1.0f,
                                     0.0f};
        object.transform.scale = {0.05f, 0.05f, 0.05f};
        object.draw.start = static_cast<float>(i % 10) * 0.3f;
        scene.objects.push_back(object);
        for (const AnimatedProperty property :
             {AnimatedProperty::Position, AnimatedProperty::Rotation, AnimatedProperty::Scale}) {
            TimelineTrack track;
            track.id = object.id + "-" + std::to_string(static_cast<int>(property));
            track.objectId = object.id;
            track.property = property;
            Keyframe first;
            first.timeTick = 0;
            first.value = {0.0f, 0.0f, 0.0f, 0.0f};
            Keyframe last = first;
            last.timeTick = 60000;
            last.value = {0.2f, 0.1f, 0.05f, 0.0f};
            if (property == AnimatedProperty::Scale) {
                first.value = {0.05f, 0.05f, 0.05f, 0.0f};
                last.value = {0.08f, 0.08f, 0.08f, 0.0f};
            }
            track.keyframes = {first, last};
            scene.tracks.push_back(track);
        }
    }
    project.scenes = {scene};
    SequenceEntry entry;
    entry.sceneId = scene.id;
    entry.startTick = 0;
    entry.durationTick = 60000;
    project.sequence = {entry};
    return project;
}

struct LargeScene {
    fs::path folder = freshFolder("large");
    std::unique_ptr<BenchRuntime> bench;

    explicit LargeScene(int64_t objects)
    {
        bench = std::make_unique<BenchRuntime>(largeScene(folder, objects), folder / "project.kavro.json",
                                               ApplicationMode::Editor);
        EditorApp::Runtime& runtime = *bench->runtime;
        runtime.timeline.globalTick = 30000; // halfway: most objects drawn, some still drawing
        runtime.evaluateAtGlobalTick();
        bench->pass(); // loads and uploads every mesh and picture once
    }
};

void BM_LargeSceneEvaluation(benchmark::State& state)
{
    reportCaseErrors(state, [&] {
        LargeScene scene(state.range(0));
        EditorApp::Runtime& runtime = *scene.bench->runtime;
        for (auto _ : state) {
            runtime.evaluateAtGlobalTick();
            benchmark::DoNotOptimize(runtime.playback.evaluation.objects.data());
        }
    });
}
BENCHMARK(BM_LargeSceneEvaluation)->Arg(500)->Arg(50000)->Unit(benchmark::kMillisecond);

// The CPU side of steady frames of the large scene. reuse false: every frame built from scratch
// into fresh lists, the renderer's plain path, as the reference.
void largeSceneFrames(benchmark::State& state, bool reuse)
{
    LargeScene scene(state.range(0));
    EditorApp::Runtime& runtime = *scene.bench->runtime;
    runtime.renderer.reuseFrameGeometry = reuse;
    VulkanWindow& window = runtime.vulkanWindow;
    ViewportRect rect;
    rect.width = 1280.0f;
    rect.height = 720.0f;
    rect.valid = true;
    // The runtime makes its folder path on each call: made once here, it stays out of the count.
    const fs::path projectDirectory = runtime.projectDirectory();
    long allocations = 0;
    long evaluationAllocations = 0;
    long preparationAllocations = 0;
    long pageFaults = 0;
    long frames = 0;
    const auto frame = [&](bool counted) {
        const VulkanFrame vulkanFrame = window.beginFrame();
        if (!vulkanFrame.ok) return;
        const uint32_t slot = window.imguiWindow.SemaphoreIndex;
        if (counted) state.ResumeTiming();
        const long before = gAllocations.load(std::memory_order_relaxed);
        const long faultsBefore = threadPageFaults();
        runtime.evaluateAtGlobalTick();
        const long afterEvaluation = gAllocations.load(std::memory_order_relaxed);
        runtime.renderer.beginFrameSlot(slot);
        runtime.renderer.prepareFrame(vulkanFrame.commandBuffer, runtime.document.project, projectDirectory,
                                      runtime.playback.evaluation, runtime.previewMeshCache, slot);
        const long afterPreparation = gAllocations.load(std::memory_order_relaxed);
        runtime.beginMainRenderPass(vulkanFrame);
        runtime.renderer.drawScene({vulkanFrame.commandBuffer, rect, runtime.document.project, projectDirectory,
                                    runtime.playback.evaluation, runtime.previewMeshCache, slot});
        vkCmdEndRenderPass(vulkanFrame.commandBuffer);
        if (counted) {
            allocations += gAllocations.load(std::memory_order_relaxed) - before;
            evaluationAllocations += afterEvaluation - before;
            preparationAllocations += afterPreparation - afterEvaluation;
            pageFaults += threadPageFaults() - faultsBefore;
            ++frames;
        }
        if (counted) state.PauseTiming(); // the submission and the fence wait are the GPU's time
        window.submitFrame(vulkanFrame);
        window.present();
    };
    // Every frame slot once, so that the steady frames below find what earlier frames kept.
    for (uint32_t i = 0; i < 2 * window.imguiWindow.ImageCount; ++i)
        frame(false);
    for (auto _ : state) {
        state.PauseTiming();
        frame(true);
        state.ResumeTiming();
    }
    state.counters["allocations"] = benchmark::Counter(frames > 0 ? static_cast<double>(allocations) / frames : 0.0);
    const auto perFrame = [&](long count) {
        return benchmark::Counter(frames > 0 ? static_cast<double>(count) / static_cast<double>(frames) : 0.0);
    };
    state.counters["evaluationAllocations"] = perFrame(evaluationAllocations);
    state.counters["preparationAllocations"] = perFrame(preparationAllocations);
    state.counters["pageFaults"] = benchmark::Counter(frames > 0 ? static_cast<double>(pageFaults) / frames : 0.0);
    state.counters["strokeObjectsBuilt"] = static_cast<double>(runtime.renderer.lastBuiltStrokeObjects);
}

// A fixed number of frames: only the CPU side is timed, so a time target would run hundreds of
// frames whose GPU work on the software driver takes far longer than the timed part.
constexpr int kLargeSceneFrames = 60;

void BM_LargeSceneFrameCpu(benchmark::State& state)
{
    reportCaseErrors(state, [&] { largeSceneFrames(state, true); });
}
BENCHMARK(BM_LargeSceneFrameCpu)->Arg(500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(kLargeSceneFrames);

void BM_LargeSceneFrameCpuRebuilt(benchmark::State& state)
{
    reportCaseErrors(state, [&] { largeSceneFrames(state, false); });
}
BENCHMARK(BM_LargeSceneFrameCpuRebuilt)
    ->Arg(500)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kLargeSceneFrames);

} // namespace

BENCHMARK_MAIN();
