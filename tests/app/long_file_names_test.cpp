// Names as long as the file system takes them: every writer writes them and leaves no temporary file,
// a name past the limit fails in the writer's own words, a pack carries such a name there and back,
// asset ids of any length bake, and an asset of every kind named as long as the file system takes
// loads while one named longer fails in its loader's words, naming it. Also "--create": the name a new project takes
// from its path, and the folders a failed creation leaves.

#include "app/entry_routine.hpp"
#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"
#include "app/project_paths.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/depth_sequence_runtime.hpp"
#include "assets/raster_trace_cache.hpp"
#include "assets/user_file_copy.hpp"
#include "document/atomic_file.hpp"
#include "document/project_file.hpp"
#include "document/project_layout.hpp"
#include "document/project_normalization.hpp"
#include "document/text_utils.hpp"
#include "platform/file_name_limit.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#include "app/pack_test_fixtures.hpp"
#include "support/depth_fixture.hpp"
#include "support/long_file_names.hpp"
#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#ifndef KAVRO_HEADLESS_BUILD
#include "editor/core/editor_config_json.hpp"
#include "render/preload_dependencies.hpp"
#endif

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The operations of the program that create and bake, without the process-wide handlers.
EntryOperations longNameOperations()
{
    // The runs happen inside the test's own process, and several times over, so crash and
    // stop-signal handlers installed by them would stay behind for the tests that follow.
    EntryOperations operations = kavroEngineOperations();
    operations.installCrashHandlers = {};
    operations.installStopSignalHandlers = {};
    return operations;
}

// The code starts at -1 so that a run whose result was not stored cannot pass for the 0 of success
// or the 1 of failure that the tests expect.
struct LongNameRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program's entry routine in this process as if from a command line and hands back its
// exit code and both output texts. Callers give the options alone; the list is taken by value
// because the program's name is put in front of it.
LongNameRun runLongNameEntry(std::vector<std::string> arguments)
{
    // This has to come before the pointers are collected: inserting moves the strings, and a
    // pointer taken earlier would no longer be good.
    arguments.insert(arguments.begin(), "KavroEngine");
    // The pointers borrow from `arguments`, which therefore stays unchanged until the run is over.
    // No closing null pointer is added, so the count passed along is what ends the list.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    LongNameRun run;
    run.code = runEntryRoutine(static_cast<int>(argv.size()), argv.data(), ProgramKind::KavroEngine,
                               longNameOperations(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The smallest closed mesh: three corners, the three edges 0-1, 1-2, 2-0 around them and one face.
// The writers of the mesh cache and of the OBJ export share it, since their tests are about the
// file's name and not its contents.
ProceduralGenerationResult longNameTriangle()
{
    ProceduralGenerationResult result;
    result.mesh.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    result.mesh.edges = {{0, 1}, {1, 2}, {2, 0}};
    result.mesh.triangles = {{0, 1, 2}};
    return result;
}

// Extracts `bytes` as one pack entry would be.
bool extractLongNameEntry(const fs::path& target, const std::string& bytes, std::string& error)
{
    return writeExtractedFile(
        target,
        [&bytes](std::ostream& out) {
            // Written by length and not as a C string, so a zero byte inside the content would not
            // cut it short.
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return true;
        },
        error);
}

// Every ".tmp" file below `folder`: these folders hold no file of that ending but a writer's own, and
// a writer's leftover after a failed write has no target beside it to be recognised by.
std::vector<fs::path> temporaryFilesBelow(const fs::path& folder)
{
    // The folder must exist, as the iterator throws otherwise. Only the last suffix counts:
    // "a.png.tmp" is found, "a.tmp.png" is not. The paths themselves are returned, so a failed
    // comparison with an empty list prints which files were left.
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".tmp") found.push_back(entry.path());
    return found;
}

// One way the program writes a file. `folder` is the test's temporary root, where a writer may put
// the inputs it needs, and `target` lies in a subfolder of it, so inputs and outputs stay apart.
// `label` names the writer in failure messages.
struct LongNameWriter {
    const char* label;
    const char* ending; // the target name's end, as the writer's callers name their files
    std::function<void(const fs::path& folder, const fs::path& target)> write;
};

std::vector<LongNameWriter> longNameWriters()
{
    std::vector<LongNameWriter> writers = {
        {"project save", ".kavro.json",
         [](const fs::path&, const fs::path& target) { saveProject(createProject("Demo"), target); }},
        {"project create", ".kavro.json",
         [](const fs::path&, const fs::path& target) {
             // An ASSERT returns from this lambda only. A failed run therefore skips the load
             // below, while the test goes on with the next length and the next writer.
             const LongNameRun run = runLongNameEntry({"--create", target.string()});
             ASSERT_EQ(run.code, 0) << run.err;
             // The project was created without a given name, so the one it holds must be what the
             // path yields, even when that is nearly as long as the file name itself.
             EXPECT_EQ(loadProject(target).name, projectNameFromPath(target));
         }},
        {"procedural definition", ".kavro-proc.json",
         [](const fs::path&, const fs::path& target) {
             ProceduralAssetDefinition definition;
             definition.generatorId = "text";
             ProceduralAssetSerializer::save(definition, target);
         }},
        {"procedural mesh cache", ".kavro-mesh",
         [](const fs::path& folder, const fs::path& target) {
             ProceduralAssetSerializer::saveMeshCache(longNameTriangle(), target, folder);
         }},
        {"pack output", ".kavropack",
         [](const fs::path& folder, const fs::path& target) {
             // The packed project gets a folder of its own beside the one that takes the pack, so
             // the pack being written does not lie among the project's files.
             const fs::path project = folder / "packed" / "project.kavro.json";
             test::writeFileText(project, test::kMinimalProjectJson);
             const PackBuildResult result = buildPack(project, target);
             EXPECT_TRUE(result.ok) << result.error;
         }},
        {"pack extraction", ".png",
         [](const fs::path&, const fs::path& target) {
             std::string error;
             EXPECT_TRUE(extractLongNameEntry(target, "extracted", error)) << error;
         }},
        {"import copy", ".png",
         [](const fs::path& folder, const fs::path& target) {
             // The source keeps a short name, which leaves the target's name as the one thing that
             // can make the copy fail.
             test::writeFileText(folder / "source.png", "picture");
             EXPECT_TRUE(copyUserFile(folder / "source.png", target, folder));
         }},
        {"Export OBJ", ".obj",
         [](const fs::path& folder, const fs::path& target) {
             ProceduralAssetSerializer::exportObj(longNameTriangle(), target, folder);
         }},
        {"depth manifest", ".json",
         [](const fs::path&, const fs::path& target) {
             // The field file named here is not made: this entry only writes the manifest, and
             // nothing loads it afterwards.
             DepthSequenceManifest manifest;
             manifest.name = "Depth";
             manifest.field = "field.dpt1";
             writeDepthSequenceManifest(manifest, target);
         }},
    };
#ifndef KAVRO_HEADLESS_BUILD
    // The settings writer comes from the editor's headers, which a headless build does not
    // include, so it joins the table only in the other builds.
    writers.push_back(
        {"settings", ".json", [](const fs::path&, const fs::path& target) { writeEditorConfigText(target, "{}\n"); }});
#endif
    return writers;
}

TEST(LongFileNames, EveryWriterWritesTheLongestNamesAndLeavesNoTemporaryFile)
{
    for (const LongNameWriter& writer : longNameWriters()) {
        // Each writer gets a fresh root, so a temporary file found at the end can only come from
        // the writer whose label is printed.
        TempDir dir;
        const fs::path folder = dir / "written";
        fs::create_directories(folder);
        // The lengths are asked of the folder that takes the files, because the limit belongs to
        // the file system; the folder is made first for that reason.
        for (const std::size_t length : test::longFileNameLengths(folder)) {
            const fs::path target = folder / test::fileNameOfLength(length, writer.ending);
            writer.write(dir.path(), target);
            EXPECT_TRUE(fs::is_regular_file(target)) << writer.label << ", " << length;
        }
        // The search starts at the root and not at "written", so a temporary file put beside an
        // input or elsewhere below the root is found as well.
        EXPECT_EQ(temporaryFilesBelow(dir.path()), std::vector<fs::path>()) << writer.label;
    }
}

TEST(LongFileNames, ANamePastTheLimitFailsInTheWritersWords)
{
    TempDir dir;
    // The shortest name that must fail: where the limit is 255, this is 256. The ending counts
    // towards the length, and all three targets below stand in the folder whose limit was asked.
    const std::size_t tooLong = fileNameLimit(dir.path()) + 1;
    const fs::path project = dir / test::fileNameOfLength(tooLong, ".kavro.json");
    try {
        saveProject(createProject("Demo"), project);
        // Reached only when the save returns without throwing, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& error) {
        // A filesystem_error is a runtime_error too and would land in this handler, so it is the
        // message check that tells the writer's own words from the library's.
        const std::string message = error.what();
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix. What follows the path and its full stop is left open.
        EXPECT_EQ(message.rfind("Project temporary file cannot be opened: " + project.string() + ".", 0), 0u)
            << message;
    }

    test::writeFileText(dir / "packed" / "project.kavro.json", test::kMinimalProjectJson);
    const fs::path pack = dir / test::fileNameOfLength(tooLong, ".kavropack");
    // The pack builder and the extraction report failure through their results and do not throw
    // here, so both messages can be compared whole.
    const PackBuildResult built = buildPack(dir / "packed" / "project.kavro.json", pack);
    EXPECT_FALSE(built.ok);
    EXPECT_EQ(built.error, "Cannot create package: " + pack.string());

    const fs::path extracted = dir / test::fileNameOfLength(tooLong, ".png");
    std::string error;
    EXPECT_FALSE(extractLongNameEntry(extracted, "bytes", error));
    EXPECT_EQ(error, "Cannot create extracted file: " + extracted.string());
    EXPECT_EQ(temporaryFilesBelow(dir.path()), std::vector<fs::path>());
}

TEST(LongFileNames, AnAssetOfTheLongestNamePacksAndExtractsWhole)
{
    TempDir dir;
    const fs::path project = dir / "project" / "project.kavro.json";
    test::writeFileText(project, test::kMinimalProjectJson);
    const fs::path assets = dir / "project" / "assets";
    fs::create_directories(assets);
    const std::string name = test::fileNameOfLength(fileNameLimit(assets), ".bin");
    std::string bytes;
    // More than 64 KiB of content, so a copy that stopped at a buffer of that size would show. The
    // factor is odd, so 256 bytes in a row take every value once: the first ones are 0x00, 0xEF,
    // 0xDE. The largest product, 69999 * 7919 = 554322081, fits an int.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>((i * 7919) & 0xFF);
    test::writeFileText(assets / name, bytes);

    const PackBuildResult built = buildPack(project, dir / "demo.kavropack");
    ASSERT_TRUE(built.ok) << built.error;
    // The project file and the one asset.
    EXPECT_EQ(built.fileCount, 2u);
    fs::path extractedProject;
    const PackBuildResult extracted = extractPack(dir / "demo.kavropack", dir / "extracted", extractedProject);
    ASSERT_TRUE(extracted.ok) << extracted.error;
    // The asset must come back under its full name; a shortened name would make this read miss it
    // even if the bytes were right.
    EXPECT_EQ(test::readFileText(dir / "extracted" / "assets" / name), bytes);
    EXPECT_EQ(temporaryFilesBelow(dir / "extracted"), std::vector<fs::path>());
}

TEST(LongFileNames, AssetIdsOfAnyLengthBake)
{
    TempDir dir;
    const fs::path projectFile = dir / "project.kavro.json";
    // Both ids are longer than the 255 that common file systems take for one name, so they could
    // not serve there as the name of a cache folder or file as they stand. Different letters keep
    // the two ids apart.
    const std::string proceduralId(300, 'p');
    const std::string rasterId(300, 'r');
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    definition.generatorVersion = 3;
    definition.parameters = {{"text", "Hi"}};
    ProceduralAssetSerializer::save(definition, dir / "assets" / "title.kavro-proc.json");
    test::RgbaPicture picture(8, 8, test::kWhite);
    // A black square of 4 by 4 pixels, columns and rows 2 to 5, with a white margin of two pixels
    // all round, gives the tracer a closed shape to find.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            picture.set(x, y, test::kBlack);
    test::writePngFixture(dir / "assets" / "square.png", picture);

    Project project = createProject("Long ids");
    AssetRecord procedural;
    procedural.id = proceduralId;
    procedural.name = "Title";
    procedural.type = AssetKind::Procedural;
    procedural.generatorId = "text";
    procedural.source = "assets/title.kavro-proc.json";
    AssetRecord raster;
    raster.id = rasterId;
    raster.name = "Square";
    raster.type = AssetKind::Raster;
    raster.source = "assets/square.png";
    project.assets = {procedural, raster};
    saveProject(project, projectFile);

    const LongNameRun baked = runLongNameEntry({"--bake", "--project", projectFile.string()});
    EXPECT_EQ(baked.code, 0) << baked.out << baked.err;
    // The procedural asset is the one generated, as its mesh cache below shows, and the raster is
    // the one skipped. That is why the raster is traced separately further down.
    EXPECT_NE(baked.out.find("Bake summary: generated=1, skipped=1, failed=0, missing=0"), std::string::npos)
        << baked.out;
    // The expected place comes from the program's own function for the id, so the test does not
    // fix how a long id turns into a path.
    EXPECT_TRUE(fs::is_regular_file(dir.path() / proceduralMeshCacheRelativePath(proceduralId)));

    const RasterTraceResult traced = RasterTraceCache().getOrTrace(raster, dir.path());
    EXPECT_TRUE(traced.traced) << traced.error;
    EXPECT_TRUE(fs::is_regular_file(traced.cacheFile));
}

// An asset of each kind whose file `write` makes loadable, and how a scene uses it.
struct LongNameAsset {
    AssetKind kind;
    const char* ending;
    std::function<void(const fs::path& file)> write;
};

std::vector<LongNameAsset> longNameAssets()
{
    // The lambdas below capture the mesh by value because they are returned in the table and
    // called after this function has ended.
    const test::TriangleSoup soup = test::gridMesh(1, 1);
    return {
        {AssetKind::Obj, ".obj", [soup](const fs::path& file) { test::writeFileText(file, test::objText(soup)); }},
        {AssetKind::Gltf, ".gltf",
         [soup](const fs::path& file) {
             const std::vector<uint8_t> buffer = test::gltfBufferBytes(soup);
             // The buffer stands beside the model under a short name, and the model refers to it
             // by that name alone. Only the model's own name is then at the limit.
             test::writeFileText(file.parent_path() / "mesh.bin", std::string(buffer.begin(), buffer.end()));
             test::writeFileText(file, test::gltfJson(soup, "mesh.bin"));
         }},
        {AssetKind::Svg, ".svg",
         [](const fs::path& file) {
             test::writeFileText(file, R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                       R"(<path d="M 1 1 L 9 9" stroke="black"/></svg>)");
         }},
        {AssetKind::Raster, ".png",
         [](const fs::path& file) {
             test::RgbaPicture picture(8, 8, test::kWhite);
             for (int y = 2; y < 6; ++y)
                 for (int x = 2; x < 6; ++x)
                     picture.set(x, y, test::kBlack);
             test::writePngFixture(file, picture);
         }},
        {AssetKind::Procedural, ".kavro-proc.json",
         [](const fs::path& file) {
             ProceduralAssetDefinition definition;
             definition.generatorId = "text";
             definition.generatorVersion = 3;
             definition.parameters = {{"text", "Hi"}};
             ProceduralAssetSerializer::save(definition, file);
         }},
        {AssetKind::Wav, ".wav",
         [](const fs::path& file) { test::writeWavFile(file, test::sineSamples(440.0, 8000, 800), 1, 8000); }},
        {AssetKind::Mp3, ".mp3", [](const fs::path& file) { test::writeFileText(file, "ID3"); }},
        {AssetKind::DepthSequence, ".json",
         [](const fs::path& file) {
             // The manifest names its field by file name alone, so the field has to lie in the
             // manifest's folder.
             test::writeDptFile(file.parent_path() / "field.dpt1", test::DptFixture{});
             DepthSequenceManifest manifest;
             manifest.name = "Depth";
             manifest.field = "field.dpt1";
             writeDepthSequenceManifest(manifest, file);
         }},
    };
}

#ifndef KAVRO_HEADLESS_BUILD
// Tells for which kinds the preload check must fail when the file is missing. The kinds are given
// by exclusion, so a newly added kind counts as a mesh until it is listed here.
bool drawsAMesh(AssetKind kind)
{
    return kind != AssetKind::Wav && kind != AssetKind::Mp3 && kind != AssetKind::DepthSequence;
}
#endif

// One scene that uses the asset "asset-long" named `source`: a mesh as an object, a sound as the
// soundtrack, a depth sequence as a depth-contour layer.
Project longNameProject(AssetKind kind, const std::string& source)
{
    Project project = createProject("Long names");
    AssetRecord asset;
    asset.id = "asset-long";
    asset.name = "Long";
    asset.type = kind;
    // Relative to the project folder, so a message that shows the full path must have joined the
    // two itself.
    asset.source = fs::path("assets") / source;
    project.assets = {asset};
    Scene scene;
    scene.id = "scene-long";
    scene.name = "Long";
    // Sounds hang on the project and not on a scene, so for them the scene below is added empty.
    if (kind == AssetKind::Wav || kind == AssetKind::Mp3) {
        project.audio = ProjectAudio{asset.id, true, 1.0f};
    } else if (kind == AssetKind::DepthSequence) {
        SceneVisualLayer layer;
        layer.id = "layer-long";
        layer.assetId = asset.id;
        scene.visualLayers = {layer};
    } else {
        SceneObject object;
        object.id = "object-long";
        object.name = "Long";
        object.assetId = asset.id;
        scene.objects = {object};
    }
    project.scenes = {scene};
    return project;
}

// Every kind of asset, named as long as the folder takes and longer: the bake, the pack and the
// preload's checks and loads end in their own words and go on, never in the file system's text.
TEST(LongFileNames, AnAssetNamedPastTheLimitFailsInItsLoadersWordsNamingIt)
{
    for (const LongNameAsset& kind : longNameAssets()) {
        // A new folder for each kind keeps the side files of one, such as "mesh.bin" or
        // "field.dpt1", and its caches away from the next.
        TempDir dir;
        const fs::path assets = dir / "assets";
        fs::create_directories(assets);
        const std::size_t limit = fileNameLimit(assets);
        // With a limit of 255 these are 255 and 300: the first must work everywhere, the second
        // must fail wherever the file is needed.
        for (const std::size_t length : {limit, limit + 45}) {
            const std::string label = std::string(assetKindName(kind.kind)) + ", " + std::to_string(length);
            const std::string name = test::fileNameOfLength(length, kind.ending);
            const fs::path file = assets / name;
            const bool fits = length <= limit;
            // A file past the limit cannot be made, so nothing is written for it. The project
            // saved below still names it, which is the case under test.
            if (fits) kind.write(file);
            const fs::path projectFile = dir / "project.kavro.json";
            const Project project = longNameProject(kind.kind, name);
            saveProject(project, projectFile);

            // Both commands run before anything is judged, so a bake that fails does not hide what
            // the pack does with the same project.
            const LongNameRun baked = runLongNameEntry({"--bake", "--project", projectFile.string()});
            const LongNameRun packed = runLongNameEntry(
                {"--pack", "--project", projectFile.string(), "--output", (dir / "long.kavropack").string()});
            for (const LongNameRun* run : {&baked, &packed}) {
                // libstdc++ begins the text of a filesystem_error with these words, so finding
                // them means that such an exception reached the user unchanged. Both streams are
                // searched because the bake reports on one and the pack on the other.
                EXPECT_EQ(run->out.find("filesystem error"), std::string::npos) << label << "\n" << run->out;
                EXPECT_EQ(run->err.find("filesystem error"), std::string::npos) << label << "\n" << run->err;
            }
            // For a name that fits, success is asked of every kind, including the MP3 whose whole
            // content is the three letters "ID3".
            EXPECT_EQ(baked.code, fits ? 0 : 1) << label << "\n" << baked.out << baked.err;
            EXPECT_EQ(packed.code, fits ? 0 : 1) << label << "\n" << packed.err;
            if (!fits) {
                // The bake's line must give the asset's name and then the full path, so the user
                // can tell which record of the project to correct.
                EXPECT_NE(baked.out.find("Long: " + file.string()), std::string::npos) << label << "\n" << baked.out;
                EXPECT_EQ(packed.err.rfind("KavroEngine error: Cannot create KavroPack: ", 0), 0u) << packed.err;
                EXPECT_NE(packed.err.find(file.string()), std::string::npos) << label << "\n" << packed.err;
            }

            DepthSequenceRuntime depth(4);
            depth.setProjectFolder(dir.path());
            if (kind.kind == AssetKind::DepthSequence) {
                try {
                    EXPECT_FALSE(depth.preloadFrames(file).empty()) << label;
                    // Reached only when the frames were loaded, which is right for the fitting
                    // name alone.
                    EXPECT_TRUE(fits) << label;
                } catch (const std::filesystem::filesystem_error& error) {
                    // This handler has to stand before the one for runtime_error, the base class;
                    // in the other order the file system's own exception would be taken for the
                    // loader's.
                    ADD_FAILURE() << label << ": " << error.what();
                } catch (const std::runtime_error& error) {
                    EXPECT_FALSE(fits) << label << ": " << error.what();
                    EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
                }
            }
#ifndef KAVRO_HEADLESS_BUILD
            PreviewMeshCache cache;
            try {
                checkPreloadDependencies(project, dir.path(), {0}, cache);
                // Returning without an exception is right in two cases: the name fits, or the kind
                // draws no mesh. A WAV 45 past the limit gives false || !false, so it passes here,
                // and its failure is checked through the bake and the pack above.
                EXPECT_TRUE(fits || !drawsAMesh(kind.kind)) << label;
            } catch (const std::filesystem::filesystem_error& error) {
                ADD_FAILURE() << label << ": " << error.what();
            } catch (const std::runtime_error& error) {
                const std::string message = error.what();
                EXPECT_FALSE(fits) << label << ": " << message;
                // The message starts with the asset's name in the project; the file's name is
                // looked for separately, since the text between the two is left open.
                EXPECT_EQ(message.rfind("Preload mesh decode failed for 'Long': ", 0), 0u) << label << ": " << message;
                EXPECT_NE(message.find(name), std::string::npos) << label << ": " << message;
            }
#endif
            // The overload with an error code does not throw, which matters in the second round,
            // where the name itself may be refused.
            std::error_code ignored;
            fs::remove(file, ignored); // the name past the limit names nothing
        }
    }
}

TEST(ProjectCreate, TakesAUtf8NameWhateverThePathHolds)
{
    // Names of bytes that are no UTF-8 are a POSIX matter; Windows names are UTF-16 text.
    if constexpr (sizeof(fs::path::value_type) != 1) GTEST_SKIP() << "names are UTF-16 here";
    TempDir dir;
    // The byte FF does not occur in UTF-8, and C3 opens a sequence of two bytes but is followed by
    // a full stop. Neither can be kept in the project's name.
    const fs::path file = dir.path() / std::string("demo\xFF\xC3.kavro.json");
    const LongNameRun run = runLongNameEntry({"--create", file.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    // Each bad byte becomes one U+FFFD, written EF BF BD, and the ending ".kavro.json" is dropped:
    // four letters and two replacements, ten bytes in all.
    EXPECT_EQ(loadProject(file).name, "demo\xEF\xBF\xBD\xEF\xBF\xBD");

    // E9 opens a sequence of three bytes, and here the name ends right after it. The folder does
    // not exist yet, so the creation below has to make it under its raw name while the project
    // inside gets the repaired one.
    const fs::path folder = dir.path() / std::string("caf\xE9");
    EXPECT_EQ(projectNameFromFolder(folder), "caf\xEF\xBF\xBD");
    EntryOperations operations = longNameOperations();
    const fs::path created = createProjectInFolder(folder, operations);
    EXPECT_EQ(loadProject(created).name, "caf\xEF\xBF\xBD");
    // 80 and BF are continuation bytes with nothing before them, and F0 opens a sequence of four
    // that never comes. Only validity is asked here, not how many replacements stand in the
    // result.
    EXPECT_TRUE(isValidUtf8(projectNameFromPath(fs::path(std::string("\x80\xBF\xF0.json")))));
}

TEST(ProjectCreate, AFailureLeavesNoFolderItMade)
{
    TempDir dir;
    // The limit is asked of the root because the two folders below it do not exist yet. There are
    // two of them so that removing just the innermost would not be enough.
    const fs::path tooLong = dir / "new" / "deeper" / test::fileNameOfLength(fileNameLimit(dir.path()) + 1, ".json");
    const LongNameRun failed = runLongNameEntry({"--create", tooLong.string()});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err.rfind("KavroEngine error: Project temporary file cannot be opened: " + tooLong.string(), 0),
              0u)
        << failed.err;
    // Looking at the outer folder covers both, as "deeper" cannot exist without "new".
    EXPECT_FALSE(fs::exists(dir / "new")) << "the folders made for the project are gone";

    // Folders that stood before, or that something filled meanwhile, stay.
    fs::create_directories(dir / "kept");
    EntryOperations operations = longNameOperations();
    // Stands in for the step that writes the project: it first drops a file into "assets", as
    // another program might at that moment, and then fails. The clean-up thus meets a folder that
    // is no longer empty.
    operations.createProject = [&dir](const fs::path&, const std::string&) {
        test::writeFileText(dir / "kept" / "assets" / "dropped.png", "meanwhile");
        throw std::runtime_error("Project temporary file cannot be opened: test");
    };
    // The failure must still reach the caller once the folders have been dealt with.
    EXPECT_THROW(createProjectInFolder(dir / "kept", operations), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(dir / "kept"));
    EXPECT_TRUE(fs::is_regular_file(dir / "kept" / "assets" / "dropped.png"));
    // Nothing was put into these two, so unlike "assets" they must not remain.
    EXPECT_FALSE(fs::exists(dir / "kept" / "backups"));
    EXPECT_FALSE(fs::exists(dir / "kept" / "cache"));
}

} // namespace
} // namespace kavro_engine
