// Playback frames on the software Vulkan driver under Xvfb (run it with a display and lavapipe, as
// scripts/test.sh sets them up), each against a floor measured in the same run.
// Targets:
// - a frame of the example project (bake included, 1280 x 720) costs at most twice a frame that
//   draws only the GUI at the same size (BM_ExampleFrame / BM_GuiOnlyFrame <= 2);
// - for a generated scene of 500 objects (meshes and traced pictures, three tracks each) the CPU
//   side of a frame (evaluation, frame preparation, geometry and vertex upload, without waiting for
//   the GPU) costs at most three times evaluating the scene alone
//   (BM_LargeSceneFrameCpu / BM_LargeSceneEvaluation <= 3).

#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "editor/core/runtime.hpp"
#include "procedural/project_bake.hpp"
#include "render/kavro_renderer.hpp"
#include "window/vulkan_window.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace kavro_engine;
namespace fs = std::filesystem;

fs::path sourceRoot()
{
    return fs::path(__FILE__).parent_path().parent_path();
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

void BM_ExampleFrame(benchmark::State& state)
{
    const fs::path folder = freshFolder("example");
    fs::copy(sourceRoot() / "examples" / "sheet-tour", folder, fs::copy_options::recursive);
    const fs::path file = folder / "project.kavro.json";
    Project project = loadProject(file);
    std::ostringstream bakeLog;
    bakeProceduralProject(project, file, bakeLog);
    BenchRuntime bench(std::move(project), file, ApplicationMode::Playback);
    for (auto _ : state)
        bench.pass();
}
BENCHMARK(BM_ExampleFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_GuiOnlyFrame(benchmark::State& state)
{
    const fs::path folder = freshFolder("gui");
    Project project = createProject("GUI only");
    project.settings.width = 1280;
    project.settings.height = 720;
    BenchRuntime bench(std::move(project), folder / "project.kavro.json", ApplicationMode::Editor);
    for (auto _ : state)
        bench.pass();
}
BENCHMARK(BM_GuiOnlyFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// 500 objects over four assets (two OBJ boxes, two traced pictures), each object with position,
// rotation and scale tracks of two keyframes, in one ten-second scene.
Project largeScene(const fs::path& folder)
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
    for (int i = 0; i < 500; ++i) {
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

    LargeScene()
    {
        bench =
            std::make_unique<BenchRuntime>(largeScene(folder), folder / "project.kavro.json", ApplicationMode::Editor);
        EditorApp::Runtime& runtime = *bench->runtime;
        runtime.timeline.globalTick = 30000; // halfway: most objects drawn, some still drawing
        runtime.evaluateAtGlobalTick();
        bench->pass(); // loads and uploads every mesh and picture once
    }
};

void BM_LargeSceneEvaluation(benchmark::State& state)
{
    LargeScene scene;
    EditorApp::Runtime& runtime = *scene.bench->runtime;
    for (auto _ : state) {
        runtime.evaluateAtGlobalTick();
        benchmark::DoNotOptimize(runtime.playback.evaluation.objects.data());
    }
}
BENCHMARK(BM_LargeSceneEvaluation)->Unit(benchmark::kMillisecond);

void BM_LargeSceneFrameCpu(benchmark::State& state)
{
    LargeScene scene;
    EditorApp::Runtime& runtime = *scene.bench->runtime;
    VulkanWindow& window = runtime.vulkanWindow;
    ViewportRect rect;
    rect.width = 1280.0f;
    rect.height = 720.0f;
    rect.valid = true;
    for (auto _ : state) {
        state.PauseTiming(); // the fence wait of the frame slot is the GPU's time
        const VulkanFrame frame = window.beginFrame();
        state.ResumeTiming();
        if (!frame.ok) continue;
        const uint32_t slot = window.imguiWindow.SemaphoreIndex;
        runtime.evaluateAtGlobalTick();
        runtime.renderer.beginFrameSlot(slot);
        runtime.renderer.prepareFrame(frame.commandBuffer, runtime.document.project, runtime.projectDirectory(),
                                      runtime.playback.evaluation, runtime.previewMeshCache, slot);
        runtime.beginMainRenderPass(frame);
        runtime.renderer.drawScene(frame.commandBuffer, rect, runtime.document.project, runtime.projectDirectory(),
                                   runtime.playback.evaluation, runtime.previewMeshCache, static_cast<int>(slot));
        vkCmdEndRenderPass(frame.commandBuffer);
        state.PauseTiming();
        window.submitFrame(frame);
        window.present();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LargeSceneFrameCpu)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
