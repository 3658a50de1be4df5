// One Inspector frame (headless GUI) for an object in a scene of 500 objects with 8 tracks each,
// against the same frame in a scene of 5 objects. Target: the large scene at most 2x the small one.
// One Inspector frame with a 3-minute MP3 soundtrack selected, against the same frame with a
// 3-minute WAV. Target: the MP3 at most 1.1x the WAV (its duration is probed once, not per frame).

#include "document/project_normalization.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/core/runtime.hpp"

#include "bench_folder.hpp"
#include "bench_gui.hpp"
#include "bench_runtime.hpp"
#include "support/wav_fixture.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace kavro_engine;
namespace fs = std::filesystem;

constexpr int kTracksPerObject = 8; // object properties 0 .. 7
constexpr int kKeysPerTrack = 6;

// Objects on one OBJ asset, each with a fill delay override, two effects and eight keyed tracks.
Project inspectedProject(int objects)
{
    Project project = createProject("Bench");
    AssetRecord asset;
    asset.id = "pot";
    asset.name = "Pot";
    asset.type = AssetKind::Obj;
    asset.source = "assets/pot.obj";
    project.assets = {asset};
    Scene scene;
    scene.id = "scene";
    scene.name = "Scene";
    scene.duration = 30.0f;
    for (int i = 0; i < objects; ++i) {
        SceneObject object;
        object.id = "object-" + std::to_string(i);
        object.name = "Object " + std::to_string(i);
        object.assetId = asset.id;
        object.drawOverrides = {"fill_delay"};
        object.effects = {EffectSettings{}, EffectSettings{}};
        for (int p = 0; p < kTracksPerObject; ++p) {
            TimelineTrack track;
            track.id = object.id + "-track-" + std::to_string(p);
            track.objectId = object.id;
            track.property = static_cast<AnimatedProperty>(p);
            for (int k = 0; k < kKeysPerTrack; ++k) {
                track.keyframes.push_back(makeEditorKeyframe(int64_t{k} * 24000, {0.5f, 0.5f, 0.5f, 0.0f}));
            }
            scene.tracks.push_back(std::move(track));
        }
        scene.objects.push_back(std::move(object));
    }
    project.scenes = {scene};
    return project;
}

void inspectorFrame(benchmark::State& state, int objects)
{
    const fs::path folder = fs::temp_directory_path();
    BenchGui gui(ImVec2(1280.0f, 2000.0f));
    auto runtime = makeBenchRuntime(inspectedProject(objects), folder / "inspector-bench.kavro.json");
    runtime->selectScene(0);
    runtime->selectObject(objects / 2); // its tracks sit in the middle of the scene's list
    runtime->timeline.sceneTime = 2.0f;
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(520.0f, 2000.0f));
        runtime->drawInspector();
        ImGui::Render();
    };
    frame(); // a new window shows from its second frame
    for (auto _ : state)
        frame();
}

void BM_InspectorFrame_5Objects(benchmark::State& state)
{
    inspectorFrame(state, 5);
}

void BM_InspectorFrame_500Objects(benchmark::State& state)
{
    inspectorFrame(state, 500);
}

constexpr int kSoundSeconds = 180;
constexpr uint32_t kSoundRate = 44100;

// Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, mono): a header and zero side information
// and data, 1152 samples each, enough of them to last the given seconds.
void writeSilentMp3(const fs::path& file, int seconds)
{
    constexpr int kFrameBytes = 144 * 128000 / 44100;
    constexpr int kSamplesPerFrame = 1152;
    const int frames = (seconds * static_cast<int>(kSoundRate) + kSamplesPerFrame - 1) / kSamplesPerFrame;
    std::string frame(kFrameBytes, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0xC0);
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < frames; ++i)
        out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
}

// 16-bit mono silence of the given seconds.
void writeSilentWav(const fs::path& file, int seconds)
{
    const uint64_t frames = uint64_t{kSoundRate} * static_cast<uint64_t>(seconds);
    const std::array<char, 44> header = test::wavHeader(test::WavSampleFormat::Pcm16, 1, kSoundRate, frames);
    std::ofstream out(file, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    const std::string silence(frames * 2, '\0');
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

// The Inspector with the project's soundtrack asset selected in the Asset Library.
void soundInspectorFrame(benchmark::State& state, AssetKind kind)
{
    BenchFolder folder("kavro-inspector-sound-");
    const bool mp3 = kind == AssetKind::Mp3;
    const std::string source = mp3 ? "assets/soundtrack.mp3" : "assets/soundtrack.wav";
    fs::create_directories(folder.path() / "assets");
    if (mp3)
        writeSilentMp3(folder.path() / source, kSoundSeconds);
    else
        writeSilentWav(folder.path() / source, kSoundSeconds);
    Project project = createProject("Bench");
    AssetRecord asset;
    asset.id = "soundtrack";
    asset.name = "Soundtrack";
    asset.type = kind;
    asset.source = source;
    project.assets = {asset};
    project.audio = ProjectAudio{asset.id, true, 1.0f};
    BenchGui gui(ImVec2(1280.0f, 2000.0f));
    auto runtime = makeBenchRuntime(std::move(project), folder.path() / "project.kavro.json");
    runtime->selectAssetById(asset.id);
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(520.0f, 2000.0f));
        runtime->drawInspector();
        ImGui::Render();
    };
    frame(); // a new window shows from its second frame
    for (auto _ : state)
        frame();
}

void BM_InspectorFrame_WavSoundtrack(benchmark::State& state)
{
    soundInspectorFrame(state, AssetKind::Wav);
}

void BM_InspectorFrame_Mp3Soundtrack(benchmark::State& state)
{
    soundInspectorFrame(state, AssetKind::Mp3);
}

BENCHMARK(BM_InspectorFrame_5Objects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorFrame_500Objects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorFrame_WavSoundtrack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorFrame_Mp3Soundtrack)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
