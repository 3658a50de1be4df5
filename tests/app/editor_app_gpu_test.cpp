// The application as a user runs it, on a real window under the test display: playback of a short
// project from its file and from a pack, start-up failures, and the runtime's one shutdown.

#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "document/sequence_timing.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/runtime.hpp"
#include "platform/executable_path.hpp"
#include "platform/process_launch.hpp"
#include "render/kavro_renderer.hpp"
#include "support/log_lines.hpp"
#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "support/vulkan_library_pins.hpp"
#include "support/wav_fixture.hpp"
#include "window/vulkan_window.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// Beside this test's <build>/tests, with the file name suffix this test program has (".exe" on
// Windows).
fs::path programPath(const char* name)
{
    fs::path program = executableFolder().parent_path() / "programs" / name;
    program += pathFromUtf8(executablePath()).extension();
    return program;
}

ProcessResult run(const char* program, std::vector<std::string> arguments,
                  std::vector<std::pair<std::string, std::string>> environment = {})
{
    ProcessRequest request;
    request.program = programPath(program).string();
    request.arguments = std::move(arguments);
    request.environment = std::move(environment);
    ProcessResult result = runProcess(request);
    EXPECT_TRUE(result.started) << result.error;
    // The programs write text-mode line ends, "\r\n" on Windows; the expectations use "\n".
    for (std::string* text : {&result.standardOutput, &result.standardError})
        std::erase(*text, '\r');
    return result;
}

class EditorAppGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's software driver keeps compiled-shader state in its own statics; pinning it keeps
        // that state reachable after the instance is gone, so it is not reported as leaked.
        test::pinVulkanLibraries();
    }

    // "short": one empty scene of one second on the sequence, 320 x 180.
    Project oneSecondProject()
    {
        Project project = createProject("short");
        project.settings.width = 320;
        project.settings.height = 180;
        Scene scene;
        scene.id = "scene-one";
        scene.name = "One";
        scene.duration = 1.0f;
        project.scenes = {scene};
        SequenceEntry entry;
        entry.sceneId = scene.id;
        entry.startTick = 0;
        entry.durationTick = 6000;
        project.sequence = {entry};
        return project;
    }

    fs::path saveFixture(const Project& project)
    {
        const fs::path file = folder / "short" / "project.kavro.json";
        saveProject(project, file);
        return file;
    }

    EditorApp makeApp(Project project, ApplicationMode mode, LaunchFlags flags = {}, fs::path base = {})
    {
        RuntimeServices services;
        services.audioBackend = AudioBackend::Null;
        if (base.empty()) base = executableFolder(); // the compiled shaders lie beside the test program
        return EditorApp(std::move(project), folder / "short" / "project.kavro.json", mode, base, flags,
                         std::move(services));
    }

    test::TempDir folder;
};

TEST_F(EditorAppGpuTest, PlaybackRunsToItsLastTickAndShutsDown)
{
    const Project project = oneSecondProject();
    saveFixture(project);
    EditorApp app(project, folder / "short" / "project.kavro.json", ApplicationMode::Playback, executableFolder(), {},
                  RuntimeServices{.audioBackend = AudioBackend::Null});
    int readyCalls = 0;
    EXPECT_EQ(app.run([&] { ++readyCalls; }), 0);
    EXPECT_EQ(readyCalls, 1);
    EditorApp::Runtime& runtime = *app.runtime;
    EXPECT_EQ(runtime.timeline.globalTick, sequenceEndTick(project));
    EXPECT_EQ(runtime.timeline.globalTick, 6000);
    EXPECT_FALSE(runtime.timeline.playing);
    EXPECT_TRUE(runtime.shutDown);
    EXPECT_EQ(runtime.vulkanWindow.window, nullptr);
    EXPECT_EQ(runtime.renderer.device, VK_NULL_HANDLE);
    EXPECT_FALSE(fs::exists(folder / "short" / "editor.config.json")); // playback writes no configuration
}

// The player process cannot pin Mesa's software driver (nor the validation layer of the test runs)
// the way the in-process tests do: the loader unloads them at exit and the few blocks they keep in
// statics are reported from an unknown module. Leak checking of our own shutdown is covered in process (above); the
// player runs here for its exit code, its summary and its clean-up.
const std::pair<std::string, std::string> kNoDriverLeakReport{"ASAN_OPTIONS", "detect_leaks=0"};

TEST_F(EditorAppGpuTest, PlayerPlaysAProjectAndAPackToTheEnd)
{
    const fs::path file = saveFixture(oneSecondProject());
    const std::string summary = "Loaded project: short\nScenes: 1\nAssets: 0\nMode: playback\n";
    const ProcessResult played =
        run("KavroEnginePlayer", {"--playback", "--project", file.string()}, {kNoDriverLeakReport});
    EXPECT_EQ(played.standardError, "");
    EXPECT_EQ(played.standardOutput, summary);
    EXPECT_EQ(played.exitCode, 0);

    const fs::path pack = folder / "short.kavropack";
    const ProcessResult packed = run("KavroEngine", {"--pack", "--project", file.string(), "--output", pack.string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.standardError;
    const fs::path tmp = folder / "tmp";
    fs::create_directories(tmp);
    const ProcessResult fromPack = run("KavroEnginePlayer", {"--playback", "--project", pack.string()},
                                       {{"TMPDIR", tmp.string()}, {"TMP", tmp.string()}, kNoDriverLeakReport});
    EXPECT_EQ(fromPack.standardError, "");
    EXPECT_EQ(fromPack.standardOutput, summary);
    EXPECT_EQ(fromPack.exitCode, 0);
    EXPECT_TRUE(fs::is_empty(tmp)); // the extraction folder is gone
}

TEST_F(EditorAppGpuTest, StopSignalDuringPackPlaybackRemovesTheExtractionFolder)
{
    Project project = oneSecondProject();
    project.scenes[0].duration = 30.0f;
    project.sequence[0].durationTick = 30 * 6000; // long enough never to end on its own here
    const fs::path file = saveFixture(project);
    const fs::path pack = folder / "long.kavropack";
    const ProcessResult packed = run("KavroEngine", {"--pack", "--project", file.string(), "--output", pack.string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.standardError;

    // The shell becomes the player (exec keeps its process id, and a foreground program keeps
    // SIGINT); a helper in the background sends the signal once the pack is extracted and the
    // player has had a moment to reach its frame loop.
    const std::string script =
        "signal=$1; shift; "
        "( i=0; while [ $i -lt 600 ]; do "
        "    for f in \"$TMPDIR\"/KavroEngine-kavropack-*/project.kavro.json; do [ -e \"$f\" ] && break 2; done; "
        "    sleep 0.05; i=$((i+1)); "
        "  done; sleep 1; kill -s $signal $$ ) & "
        "exec \"$@\"";
    struct Case {
        const char* signal;
        int exitCode;
    };
    for (const Case c : {Case{"INT", 130}, Case{"TERM", 143}}) {
        const fs::path tmp = folder / (std::string("tmp-") + c.signal);
        fs::create_directories(tmp);
        ProcessRequest request;
        request.program = "/bin/sh";
        request.arguments = {
            "-c",         script,      "sh",         c.signal, programPath("KavroEnginePlayer").string(),
            "--playback", "--project", pack.string()};
        request.environment = {{"TMPDIR", tmp.string()}, kNoDriverLeakReport};
        const ProcessResult stopped = runProcess(request);
        EXPECT_EQ(stopped.signal, 0) << c.signal;
        EXPECT_EQ(stopped.exitCode, c.exitCode) << c.signal << ": " << stopped.standardError;
        EXPECT_EQ(stopped.standardOutput, "Loaded project: short\nScenes: 1\nAssets: 0\nMode: playback\n");
        EXPECT_TRUE(fs::is_empty(tmp)) << c.signal << ": the extraction folder is left behind";
    }
}

TEST_F(EditorAppGpuTest, SoundtrackProbesTheSoundSystemQuietly)
{
    Project project = oneSecondProject();
    const std::vector<float> tone = test::sineSamples(440.0, 22050, 22050);
    fs::create_directories(folder / "short" / "assets");
    test::writeWavFile(folder / "short" / "assets" / "tone.wav", tone, 1, 22050);
    AssetRecord sound;
    sound.id = "asset-tone";
    sound.name = "Tone";
    sound.type = AssetKind::Wav;
    sound.source = "assets/tone.wav";
    project.assets.push_back(sound);
    project.audio = ProjectAudio{"asset-tone", true, 0.5f};
    const fs::path file = saveFixture(project);

    // The player asks for the system's sound output, which the test machine may not have.
    const ProcessResult played =
        run("KavroEnginePlayer", {"--playback", "--project", file.string()}, {kNoDriverLeakReport});
    EXPECT_EQ(played.exitCode, 0) << played.standardError;
    const std::string& err = played.standardError;
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(err.find("jack"), std::string::npos) << err;
    EXPECT_EQ(err.find("Jack"), std::string::npos) << err;
    // Nothing at all, or the one line that says no device was found.
    EXPECT_TRUE(err.empty() || err == "[warning] No sound device found; the soundtrack plays silently\n") << err;
}

// The example's playback as a user runs it, with and without the preload, under Khronos' validation
// layer with synchronisation validation: the layer's settings print any error or warning message and
// stop the player, so a clean run is an exit code of 0 and an output of the summary alone.
TEST_F(EditorAppGpuTest, ExamplePlaysBackUnderValidationWithoutAMessage)
{
    const fs::path example = folder / "sheet-tour";
    fs::copy(fs::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour", example, fs::copy_options::recursive);
    const fs::path file = example / "project.kavro.json";
    const std::vector<std::pair<std::string, std::string>> validation = {
        {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"},
        {"VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT"},
        {"VK_LAYER_SETTINGS_PATH",
         (fs::path(KAVRO_SOURCE_DIR) / "tests" / "validation" / "vk_layer_settings.txt").string()},
        kNoDriverLeakReport};
    const ProcessResult baked = run("KavroEngine", {"--bake", "--project", file.string()});
    ASSERT_EQ(baked.exitCode, 0) << baked.standardOutput << baked.standardError;

    const std::string summary = "Loaded project: Sheet tour\nScenes: 3\n";
    for (const bool preload : {false, true}) {
        std::vector<std::string> arguments = {"--playback", "--project", file.string()};
        if (preload) arguments.push_back("--preload");
        const ProcessResult played = run("KavroEnginePlayer", arguments, validation);
        EXPECT_EQ(played.signal, 0) << "preload " << preload << "\n" << played.standardOutput;
        EXPECT_EQ(played.exitCode, 0) << "preload " << preload << "\n" << played.standardOutput;
        EXPECT_EQ(played.standardOutput.rfind(summary, 0), 0u) << played.standardOutput;
        // Standard error may carry the sound library's complaints about a machine without a sound card.
        EXPECT_EQ(played.standardOutput.find("Validation"), std::string::npos) << played.standardOutput;
        EXPECT_EQ(played.standardError.find("Validation"), std::string::npos) << played.standardError;
    }
}

TEST_F(EditorAppGpuTest, PreloadOfAMissingDependencyExitsWithOne)
{
    // A project file cannot name an asset it lacks (loading validates it), but its file can be gone.
    Project project = oneSecondProject();
    AssetRecord picture;
    picture.id = "asset-picture";
    picture.name = "Picture";
    picture.type = AssetKind::Raster;
    picture.source = "assets/gone.png";
    project.assets = {picture};
    SceneObject placed;
    placed.id = "object-picture";
    placed.name = "Picture";
    placed.assetId = picture.id;
    project.scenes[0].objects = {placed};
    const fs::path file = saveFixture(project);
    const ProcessResult result =
        run("KavroEnginePlayer", {"--playback", "--preload", "--project", file.string()}, {kNoDriverLeakReport});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "KavroEngine error: Preload source is missing: " +
                                        (file.parent_path() / "assets" / "gone.png").generic_string() + "\n");

    // In the application: the error leaves run after the one shutdown, and the destructor's is a no-op.
    project.scenes[0].objects[0].assetId = "asset-ghost";
    EditorApp app = makeApp(project, ApplicationMode::Playback, LaunchFlags{false, false, true});
    int readyCalls = 0;
    try {
        app.run([&] { ++readyCalls; });
        FAIL() << "run did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Preload dependency is missing from project: asset-ghost");
    }
    EXPECT_EQ(readyCalls, 0);
    EXPECT_TRUE(app.runtime->shutDown);
    EXPECT_EQ(app.runtime->vulkanWindow.window, nullptr);
    EXPECT_FALSE(app.runtime->vulkanWindow.glfwInitialized);
}

// Sources may lie outside the project folder, named by an absolute path or by "..": playback with
// the preload loads and draws them to the end.
TEST_F(EditorAppGpuTest, PlaybackWithPreloadDrawsSourcesOutsideTheProject)
{
    const fs::path outside = folder / "outside";
    test::writeFileText(outside / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    test::writeFileText(outside / "line.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                              R"(<path d="M 1 1 L 9 9" stroke="black"/></svg>)");
    Project project = oneSecondProject();
    const struct {
        const char* id;
        AssetKind kind;
        fs::path source;
    } sources[] = {{"asset-tri", AssetKind::Obj, outside / "tri.obj"},
                   {"asset-line", AssetKind::Svg, fs::path("..") / "outside" / "line.svg"}};
    for (const auto& source : sources) {
        AssetRecord asset;
        asset.id = source.id;
        asset.name = source.id;
        asset.type = source.kind;
        asset.source = source.source;
        project.assets.push_back(asset);
        SceneObject placed;
        placed.id = std::string("object-") + source.id;
        placed.name = source.id;
        placed.assetId = source.id;
        project.scenes[0].objects.push_back(placed);
    }
    saveFixture(project);
    EditorApp app = makeApp(project, ApplicationMode::Playback, LaunchFlags{false, false, true});
    EXPECT_EQ(app.run([] {}), 0);
    EditorApp::Runtime& runtime = *app.runtime;
    EXPECT_EQ(runtime.timeline.globalTick, sequenceEndTick(project));
    for (const AssetRecord& asset : project.assets) {
        const PreviewMesh* mesh = runtime.previewMeshCache.getOrLoad(asset, folder / "short");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->statusText, "") << asset.id;
    }
}

// A glTF picture that the loader does not read leaves the model drawable: the preload names it, as the
// pack names it, and playback goes on to the end.
TEST_F(EditorAppGpuTest, PreloadNamesAGltfPictureThatIsNotRead)
{
    const fs::path picture = folder / "outside" / "tex.png";
    test::writePngFixture(picture, test::RgbaPicture(2, 2, test::kBlack));
    const fs::path assets = folder / "short" / "assets";
    const test::TriangleSoup soup = test::gridMesh(1, 1);
    const std::vector<uint8_t> buffer = test::gltfBufferBytes(soup);
    test::writeFileText(assets / "mesh.bin", std::string(buffer.begin(), buffer.end()));
    nlohmann::json model = nlohmann::json::parse(test::gltfJson(soup, "mesh.bin"));
    model["images"] = {{{"uri", "../../outside/tex.png"}}};
    test::writeFileText(assets / "model.gltf", model.dump());

    Project project = oneSecondProject();
    AssetRecord asset;
    asset.id = "asset-model";
    asset.name = "Model";
    asset.type = AssetKind::Gltf;
    asset.source = "assets/model.gltf";
    project.assets = {asset};
    SceneObject placed;
    placed.id = "object-model";
    placed.name = "Model";
    placed.assetId = asset.id;
    project.scenes[0].objects = {placed};
    const fs::path file = saveFixture(project);
    const ProcessResult played =
        run("KavroEnginePlayer", {"--playback", "--preload", "--project", file.string()}, {kNoDriverLeakReport});
    EXPECT_EQ(played.exitCode, 0) << played.standardError;
    EXPECT_TRUE(
        played.standardError.starts_with("[preload] glTF picture not read: " + fs::weakly_canonical(picture).string() +
                                         " (outside the project folder, named by "))
        << played.standardError;
    EXPECT_EQ(std::count(played.standardError.begin(), played.standardError.end(), '\n'), 1) << played.standardError;
}

// How many lines of `text` begin with `start`.
std::size_t linesStartingWith(const std::string& text, const std::string& start)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (std::string_view(text).substr(at, end - at).starts_with(start)) ++count;
        at = end + 1;
    }
    return count;
}

// What playback leaves out because a link takes it out of the project (the pack refuses it too) is
// named once on standard error, in the words of the editor's Log, and playback goes on: the
// soundtrack, a background picture, a whole model and an OBJ's material library. With the preload, a
// dependency that is not read ends the run naming it; what only the model's materials lack is named.
TEST_F(EditorAppGpuTest, PlaybackNamesWhatTheProjectsRuleLeavesOut)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    const fs::path outside = folder / "outside";
    const fs::path assets = folder / "short" / "assets";
    fs::create_directories(outside);
    test::writeWavFile(outside / "tone.wav", test::sineSamples(440.0, 22050, 2205), 1, 22050);
    test::writePngFixture(outside / "sky.png", test::RgbaPicture(4, 4, test::kBlack));
    test::writeFileText(outside / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    test::writeFileText(outside / "lib.mtl", "newmtl red\nKd 1 0 0\n");
    test::writeFileText(assets / "box.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    for (const char* name : {"tone.wav", "sky.png", "tri.obj", "lib.mtl"})
        fs::create_symlink(outside / name, assets / name);

    Project project = oneSecondProject();
    const struct {
        const char* id;
        const char* name;
        AssetKind kind;
        const char* source;
    } kinds[] = {{"asset-box", "Box", AssetKind::Obj, "assets/box.obj"},
                 {"asset-sky", "Sky", AssetKind::Raster, "assets/sky.png"},
                 {"asset-tone", "Tone", AssetKind::Wav, "assets/tone.wav"},
                 {"asset-tri", "Tri", AssetKind::Obj, "assets/tri.obj"}};
    for (const auto& kind : kinds) {
        AssetRecord asset;
        asset.id = kind.id;
        asset.name = kind.name;
        asset.type = kind.kind;
        asset.source = kind.source;
        project.assets.push_back(asset);
    }
    for (const char* id : {"asset-box", "asset-tri"}) {
        SceneObject placed;
        placed.id = std::string("object-") + id;
        placed.name = id;
        placed.assetId = id;
        project.scenes[0].objects.push_back(placed);
    }
    project.scenes[0].content.background.assetId = "asset-sky";
    project.audio = ProjectAudio{"asset-tone", true, 0.5f};
    const fs::path file = saveFixture(project);

    const std::string refused = "Refused: the path leads outside its folder through a link or \"..\": ";
    const auto inProject = [&](const char* name) { return (assets / name).string(); };
    const std::string library = fs::weakly_canonical(outside / "lib.mtl").string() +
                                " (outside the project folder, named by " + inProject("box.obj") + ")";
    const std::string sound = "[error] Audio playback could not load: " + refused + inProject("tone.wav");
    const ProcessResult played =
        run("KavroEnginePlayer", {"--playback", "--project", file.string()}, {kNoDriverLeakReport});
    EXPECT_EQ(played.exitCode, 0) << played.standardError;
    const std::string& err = played.standardError;
    for (const std::string& line :
         {sound, "[warning] Cannot draw raster asset 'Sky': " + refused + inProject("sky.png"),
          "[warning] OBJ load failed: " + refused + inProject("tri.obj"),
          "[warning] OBJ material library not read: " + library})
        EXPECT_EQ(linesStartingWith(err, line), 1u) << line << "\n" << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;

    const ProcessResult preloadEnded =
        run("KavroEnginePlayer", {"--playback", "--preload", "--project", file.string()}, {kNoDriverLeakReport});
    EXPECT_EQ(preloadEnded.exitCode, 1);
    EXPECT_EQ(linesStartingWith(preloadEnded.standardError, sound), 1u) << preloadEnded.standardError;
    EXPECT_EQ(linesStartingWith(preloadEnded.standardError,
                                "KavroEngine error: Preload mesh decode failed for 'Sky': Raster load failed: " +
                                    refused + inProject("sky.png")),
              1u)
        << preloadEnded.standardError;

    project.scenes[0].content.background.assetId.clear();
    project.scenes[0].objects.pop_back();
    saveFixture(project);
    const ProcessResult preloaded =
        run("KavroEnginePlayer", {"--playback", "--preload", "--project", file.string()}, {kNoDriverLeakReport});
    EXPECT_EQ(preloaded.exitCode, 0) << preloaded.standardError;
    EXPECT_EQ(preloaded.standardError, sound + "\n[preload] OBJ material library not read: " + library + "\n");
}

TEST_F(EditorAppGpuTest, EditorStartFailureSavesTheConfigurationOnce)
{
    // Without shaders the renderer cannot start; the window and device exist by then.
    const fs::path noShaders = folder / "empty-base";
    fs::create_directories(noShaders);
    const fs::path config = folder / "short" / "editor.config.json";
    saveFixture(oneSecondProject());
    {
        EditorApp app = makeApp(oneSecondProject(), ApplicationMode::Editor, {}, noShaders);
        EXPECT_THROW(app.run({}), std::runtime_error);
        EXPECT_TRUE(app.runtime->shutDown);
        EXPECT_TRUE(fs::exists(config));
        fs::remove(config);
        app.runtime->shutdown();
        EXPECT_FALSE(fs::exists(config));
    }
    EXPECT_FALSE(fs::exists(config)); // nor from the destructor
}

TEST_F(EditorAppGpuTest, AnErrorEndingTheEditorKeepsUnsavedEditsInARecoveryFile)
{
    const fs::path projectFile = saveFixture(oneSecondProject());
    const std::string onDisk = test::readFileText(projectFile);
    std::string errors;
    {
        EditorApp app = makeApp(oneSecondProject(), ApplicationMode::Editor);
        app.runtime->document.project.name = "edited";
        app.runtime->document.hasUnsavedChanges = true;
        testing::internal::CaptureStderr();
        EXPECT_THROW(app.run([] { throw std::runtime_error("injected"); }), std::runtime_error);
        errors = testing::internal::GetCapturedStderr();
    }
    const std::vector<fs::path> recovery = findProjectRecoveryFiles(projectFile);
    ASSERT_EQ(recovery.size(), 1u);
    EXPECT_EQ(loadProject(recovery[0]).name, "edited");
    EXPECT_EQ(test::readFileText(projectFile), onDisk);
    EXPECT_NE(errors.find("KavroEngine: unsaved edits were written to " + recovery[0].generic_string()),
              std::string::npos)
        << errors;
}

TEST_F(EditorAppGpuTest, InstalledProgramsFindWhatTheyLoadFromAnyWorkingFolder)
{
    // The installed copy lies outside the source tree; it is started from an unrelated folder.
    const fs::path build = executableFolder().parent_path();
    const fs::path prefix = folder / "installed";
    ProcessRequest install;
    install.program = "cmake";
    install.arguments = {"--install", build.string(), "--prefix", prefix.string()};
    const ProcessResult installed = runProcess(install);
    ASSERT_EQ(installed.exitCode, 0) << installed.standardOutput << installed.standardError;
    const fs::path bin = prefix / "bin";
    for (const char* part : {"KavroEngine", "KavroEnginePlayer", "shaders", "resources/themes/Default.json",
                             "resources/fonts", "presets/tree", "presets/text"})
        EXPECT_TRUE(fs::exists(bin / part)) << part;

    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere);
    saveFixture(oneSecondProject());
    std::vector<std::string> log;
    {
        EditorApp app = makeApp(oneSecondProject(), ApplicationMode::Playback, {}, bin);
        const int code = app.run({});
        log = shownLines(app.runtime->document.logLines);
        EXPECT_EQ(code, 0);
    }
    fs::current_path(before);
    for (const std::string& line : log)
        EXPECT_EQ(line.find("not found"), std::string::npos) << line;

    // The installed player, from the same unrelated folder, plays the project to its end.
    ProcessRequest play;
    play.program = (bin / "KavroEnginePlayer").string();
    play.arguments = {"--playback", "--project", (folder / "short" / "project.kavro.json").string()};
    play.environment = {kNoDriverLeakReport};
    play.workingFolder = elsewhere;
    const ProcessResult played = runProcess(play);
    EXPECT_EQ(played.exitCode, 0) << played.standardError;
    EXPECT_EQ(played.standardError, "");
}

} // namespace
} // namespace kavro_engine
