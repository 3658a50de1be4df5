// Asset import into a temporary project: unique names, glTF bundles with their dependencies, depth
// sequences, skipped files, and what a failure part way keeps.

#include "assets/asset_import.hpp"

#include "assets/depth_sequence_manifest.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"

#include "support/depth_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <sstream>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Both URIs are relative to the manifest, and one lies in a subfolder, so a copied bundle has to
// keep the folder layout for the manifest to stay valid.
const std::string kRobotManifest = R"({"buffers":[{"uri":"scene.bin"}],"images":[{"uri":"textures/wood.png"}]})";

// Picked files and the project live in separate temporary folders, so a file found under the
// project was put there by the import or by the test itself. The project file is just a path here:
// the fixture does not write it, and the import works from its folder.
struct ImportFixture : ::testing::Test {
    test::TempDir project;
    test::TempDir outside; // where the user picks files from

    AssetImportResult import(const std::vector<fs::path>& paths)
    {
        return importAssetFiles(project / "project.kavro.json", paths);
    }
    fs::path source(const std::string& relative, const std::string& text)
    {
        test::writeFileText(outside / relative, text);
        return outside / relative;
    }
    // Writes the two dependencies beside the manifest, so the bundle is complete. Tests that need
    // a missing dependency write kRobotManifest through source() instead.
    fs::path robotManifest(const std::string& fileName = "robot.gltf")
    {
        source("scene.bin", "buffer bytes");
        source("textures/wood.png", "png bytes");
        return source(fileName, kRobotManifest);
    }
};

// Checks the prefix and the length, 6 characters for "asset-" and 32 after it; what those 32
// characters are is not examined.
bool isAssetId(const std::string& id)
{
    return id.size() == 6 + 32 && id.rfind("asset-", 0) == 0;
}

TEST_F(ImportFixture, SamePictureTwiceGetsAUniqueSecondName)
{
    const fs::path tree = source("tree.png", "png bytes");
    const AssetImportResult result = import({tree, tree});
    ASSERT_EQ(result.importedAssets.size(), 2u);
    EXPECT_EQ(shownLines(result.messages),
              (Strings{"[info] Imported asset: tree.png", "[info] Imported asset: tree_1.png"}));
    EXPECT_TRUE(result.error.empty());

    const AssetRecord& first = result.importedAssets[0];
    const AssetRecord& second = result.importedAssets[1];
    EXPECT_EQ(first.name, "tree");
    // The record is named after the copy in the project, not after the file picked, so two imports
    // of one picture can be told apart.
    EXPECT_EQ(second.name, "tree_1");
    EXPECT_EQ(first.type, AssetKind::Raster);
    // Sources are stored relative to the project folder, which lets the folder move without
    // breaking its records.
    EXPECT_EQ(first.source, fs::path("assets/tree.png"));
    EXPECT_EQ(second.source, fs::path("assets/tree_1.png"));
    EXPECT_TRUE(first.enabled);
    EXPECT_TRUE(first.generatorId.empty());
    EXPECT_TRUE(isAssetId(first.id)) << first.id;
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(test::readFileText(project / "assets/tree_1.png"), "png bytes");
}

TEST_F(ImportFixture, KindsFollowTheLowerCasedExtension)
{
    struct Case {
        const char* file;
        AssetKind kind;
    };
    // The last extension alone decides, so "tree.kavro-proc.json" counts as ".json". In
    // std::filesystem a name such as ".png" is a stem without an extension, which makes it Unknown
    // as well.
    const Case cases[] = {{"a.OBJ", AssetKind::Obj},           {"b.glb", AssetKind::Gltf},
                          {"c.Svg", AssetKind::Svg},           {"d.JPEG", AssetKind::Raster},
                          {"e.raster", AssetKind::Raster},     {"f.wav", AssetKind::Wav},
                          {"g.mp3", AssetKind::Mp3},           {"h.procedural", AssetKind::Procedural},
                          {"i.txt", AssetKind::Unknown},       {"tree.kavro-proc.json", AssetKind::Unknown},
                          {"noextension", AssetKind::Unknown}, {".png", AssetKind::Unknown}};
    for (const Case& c : cases)
        EXPECT_EQ(assetKindFromExtension(c.file), c.kind) << c.file;
}

TEST_F(ImportFixture, UnsupportedAndAbsentFilesAreSkipped)
{
    // Five picks give three messages: the absent file and the folder are passed over silently,
    // while a regular file of an unsupported kind is named in a warning. None of them stops the
    // import, so the last pick still arrives.
    const AssetImportResult result = import({source("notes.txt", "text"), outside / "absent.png", outside.path(),
                                             source("tree.kavro-proc.json", "{}"), source("model.glb", "glb")});
    EXPECT_EQ(shownLines(result.messages), (Strings{"[warning] Unsupported asset skipped: notes.txt",
                                                    "[warning] Unsupported asset skipped: tree.kavro-proc.json",
                                                    "[info] Imported asset: model.glb"}));
    ASSERT_EQ(result.importedAssets.size(), 1u);
    EXPECT_EQ(result.importedAssets[0].type, AssetKind::Gltf); // a ".glb" is one file, no bundle
    EXPECT_EQ(result.importedAssets[0].source, fs::path("assets/model.glb"));
    EXPECT_FALSE(fs::exists(project / "assets/notes.txt"));
}

TEST_F(ImportFixture, EmptyListStillCreatesTheAssetsFolder)
{
    const AssetImportResult result = import({});
    EXPECT_TRUE(result.importedAssets.empty());
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(fs::is_directory(project / "assets"));
}

// For a bundle the folder takes the unique name and the files inside keep theirs, because the
// manifest refers to them by name. Both records are therefore called "robot" and differ in their
// source path.
TEST_F(ImportFixture, GltfBundleTwiceCopiesItsDependenciesIntoTwoFolders)
{
    const fs::path manifest = robotManifest();
    const AssetImportResult result = import({manifest, manifest});
    EXPECT_EQ(shownLines(result.messages),
              (Strings{"[info] Imported glTF bundle: robot", "[info] Imported asset: robot.gltf",
                       "[info] Imported glTF bundle: robot_1", "[info] Imported asset: robot.gltf"}));
    ASSERT_EQ(result.importedAssets.size(), 2u);
    for (const AssetRecord& asset : result.importedAssets) {
        EXPECT_EQ(asset.name, "robot");
        EXPECT_EQ(asset.type, AssetKind::Gltf);
    }
    EXPECT_EQ(result.importedAssets[0].source, fs::path("assets/robot/robot.gltf"));
    EXPECT_EQ(result.importedAssets[1].source, fs::path("assets/robot_1/robot.gltf"));
    for (const char* folder : {"assets/robot", "assets/robot_1"}) {
        const fs::path bundle = project / folder;
        EXPECT_EQ(test::readFileText(bundle / "robot.gltf"), kRobotManifest);
        EXPECT_EQ(test::readFileText(bundle / "scene.bin"), "buffer bytes");
        EXPECT_EQ(test::readFileText(bundle / "textures/wood.png"), "png bytes");
    }
}

TEST_F(ImportFixture, ObjBringsTheMaterialLibrariesOfItsFolder)
{
    const std::string red = "newmtl red\nKd 1 0 0\n";
    source("chair.mtl", red);
    source("mats/wood.mtl", "newmtl wood\nKd 0.5 0.3 0.1\n");
    // The first line ends in CR LF and the second is indented, and both must still be read as
    // "mtllib" lines. The second holds a path that climbs out of the folder, an absolute path and
    // a name with no file, each of which gets a warning without stopping the import.
    const fs::path chair =
        source("chair.obj", "mtllib chair.mtl mats/wood.mtl\r\n  mtllib ../evil.mtl /etc/passwd missing.mtl\n"
                            "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    // The second round meets chair.mtl and mats/wood.mtl already copied with the same content and
    // says nothing about them; just the three rejected names are reported again.
    const AssetImportResult result = import({chair, chair});
    EXPECT_EQ(shownLines(result.messages),
              (Strings{"[warning] Material library outside the model folder skipped: ../evil.mtl",
                       "[warning] Material library outside the model folder skipped: /etc/passwd",
                       "[warning] Missing material library: missing.mtl", "[info] Imported asset: chair.obj",
                       "[warning] Material library outside the model folder skipped: ../evil.mtl",
                       "[warning] Material library outside the model folder skipped: /etc/passwd",
                       "[warning] Missing material library: missing.mtl", "[info] Imported asset: chair_1.obj"}));
    // Libraries keep their name and subfolder, since the OBJ text refers to them that way.
    // chair_1.obj therefore shares them with chair.obj instead of getting copies with a suffix.
    EXPECT_EQ(test::readFileText(project / "assets/chair.mtl"), red);
    EXPECT_TRUE(fs::exists(project / "assets/mats/wood.mtl"));
    const PreviewMesh loaded = loadObjPreview(project / "assets/chair_1.obj");
    // The OBJ reader takes the first library of a "mtllib" line that it can open; the second line's
    // libraries are read where they lie, as the import left them.
    ASSERT_GE(loaded.materials.size(), 1u);
    // Loading the second copy proves that the shared library is found from there: "Kd 1 0 0"
    // arrives as a red of 1.
    EXPECT_EQ(loaded.materials[0].baseColor.r, 1.0f);

    // Another model's library of the same name does not replace the one already imported.
    test::TempDir other;
    // The same file name with other content. Replacing the library would turn the chairs already
    // imported blue, so the existing one stays and the user gets a warning.
    test::writeFileText(other / "chair.mtl", "newmtl blue\nKd 0 0 1\n");
    test::writeFileText(other / "stool.obj", "mtllib chair.mtl\nv 0 0 0\n");
    const AssetImportResult stool = import({other / "stool.obj"});
    EXPECT_EQ(shownLines(stool.messages),
              (Strings{"[warning] Material library already in the assets folder, kept as it is: "
                       "chair.mtl",
                       "[info] Imported asset: stool.obj"}));
    EXPECT_EQ(test::readFileText(project / "assets/chair.mtl"), red);
}

TEST_F(ImportFixture, UpperCaseGltfIsABundleAndMissingDependenciesAreWarnings)
{
    const fs::path manifest = source("Robot.GLTF", kRobotManifest); // neither scene.bin nor the texture exists
    // Missing dependencies do not fail the import: the manifest is still copied and recorded. The
    // folder is named after the stem, and the file keeps its upper-case extension.
    const AssetImportResult result = import({manifest});
    EXPECT_EQ(
        shownLines(result.messages),
        (Strings{"[warning] Missing glTF dependency: scene.bin", "[warning] Missing glTF dependency: textures/wood.png",
                 "[info] Imported glTF bundle: Robot", "[info] Imported asset: Robot.GLTF"}));
    ASSERT_EQ(result.importedAssets.size(), 1u);
    EXPECT_EQ(result.importedAssets[0].source, fs::path("assets/Robot/Robot.GLTF"));
}

TEST_F(ImportFixture, GltfManifestScanErrorIsAWarning)
{
    // The three URIs take three paths: one that leaves the folder gives a warning, the "data:" one
    // holds its content itself and needs no copy, and mesh.bin is copied although it comes after
    // the rejected one.
    const fs::path manifest =
        source("scene.gltf", R"({"buffers":[{"uri":"../shared.bin"},{"uri":"data:abc"},{"uri":"mesh.bin"}]})");
    source("mesh.bin", "mesh");
    const AssetImportResult result = import({manifest});
    EXPECT_EQ(
        shownLines(result.messages),
        (Strings{"[warning] glTF dependency scan: glTF dependency path is outside the asset bundle: ../shared.bin",
                 "[info] Imported glTF bundle: scene", "[info] Imported asset: scene.gltf"}));
    EXPECT_EQ(test::readFileText(project / "assets/scene/mesh.bin"), "mesh");
    EXPECT_FALSE(fs::exists(project / "assets/shared.bin"));
}

TEST_F(ImportFixture, WithoutAProjectFileNothingIsDone)
{
    // A missing project path is thrown to the caller, unlike a failure during copying, which comes
    // back in result.error.
    try {
        importAssetFiles({}, {source("tree.png", "png")});
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "document is not bound to a project");
    }
}

TEST_F(ImportFixture, DepthSequencesGoThroughTheBundleImport)
{
    const fs::path field = outside / "captures/Walk Cycle/walk.dpt";
    test::writeDptFile(field, test::DptFixture{});
    // The upper-case extension still selects the depth import, where the content is then refused.
    // It is picked first to show that a failed depth sequence does not stop the files after it.
    const fs::path broken = source("broken.DPT", "not a depth field");
    const AssetImportResult result = import({broken, field, source("tree.png", "png")});

    ASSERT_EQ(result.importedAssets.size(), 2u);
    const AssetRecord& sequence = result.importedAssets[0];
    // The sequence is named after the folder holding the field, not after walk.dpt. The record
    // keeps the space, while the bundle folder has an underscore in its place.
    EXPECT_EQ(sequence.name, "Walk Cycle");
    EXPECT_EQ(sequence.type, AssetKind::DepthSequence);
    EXPECT_EQ(sequence.source, fs::path("assets/depth_sequences/Walk_Cycle/sequence.kavrodepth.json"));
    EXPECT_TRUE(isAssetId(sequence.id));
    EXPECT_EQ(result.importedAssets[1].name, "tree");

    // One error for the broken file, three lines for the sequence and one for the picture.
    // rfind(prefix, 0) == 0 tests how a line starts, so the detail after the prefix may change
    // freely.
    ASSERT_EQ(result.messages.size(), 5u);
    EXPECT_EQ(logLineText(result.messages[0]).rfind("[error] Depth sequence import failed: broken.DPT | ", 0), 0u)
        << logLineText(result.messages[0]);
    EXPECT_EQ(logLineText(result.messages[1]), "[info] Imported depth sequence bundle: Walk_Cycle");
    EXPECT_EQ(logLineText(result.messages[2]).rfind("[warning] Contour segment stream", 0), 0u);
    EXPECT_EQ(logLineText(result.messages[3]).rfind("[warning] Color stream", 0), 0u);
    EXPECT_EQ(logLineText(result.messages[4]), "[info] Imported asset: tree.png");
    EXPECT_FALSE(fs::exists(project / "assets/depth_sequences/broken"));
}

// Linux file names may hold bytes that are not UTF-8. The copies take the names the program shows (each
// bad byte and control character a U+FFFD), beside a copy already of that name, so the records can be
// saved and opened again; a depth import that fails leaves no folder behind.
TEST_F(ImportFixture, NamesThatAreNotUtf8AreCopiedUnderTheNamesShown)
{
    // The picked name holds FF, FE and the control character 01. Each becomes one U+FFFD, which is
    // EF BF BD in UTF-8: two after "odd" and one at the end.
    const std::string shown = "odd\xEF\xBF\xBD\xEF\xBF\xBD name\xEF\xBF\xBD";
    const AssetImportResult broken = import({source("bad\xff.dpt", "not a depth field")});
    EXPECT_TRUE(broken.importedAssets.empty());
    EXPECT_EQ(
        logLineText(broken.messages.at(0)).rfind("[error] Depth sequence import failed: bad\xEF\xBF\xBD.dpt | ", 0),
        0u);
    // The parent folder must be gone too, not just the bundle's own, as no sequence has been
    // imported yet.
    EXPECT_FALSE(fs::exists(project / "assets/depth_sequences"));

    // The raw name of the picked file would not collide with this one; the cleaned name does. The
    // search for a free name has to run on the cleaned name, or this file would be overwritten.
    test::writeFileText(project / "assets" / (shown + ".png"), "taken");
    const fs::path picture = source("odd\xff\xfe name\x01.png", "png bytes");
    const fs::path field = outside / "take\xfe" / "walk\xff.dpt";
    test::writeDptFile(field, test::DptFixture{});
    const AssetImportResult result = import({picture, field});
    ASSERT_EQ(result.importedAssets.size(), 2u) << shownLines(result.messages).front();
    const AssetRecord& copied = result.importedAssets[0];
    EXPECT_EQ(copied.name, shown + "_1");
    EXPECT_EQ(copied.source, fs::path("assets") / (shown + "_1.png"));
    EXPECT_EQ(test::readFileText(project.path() / copied.source), "png bytes");
    EXPECT_EQ(test::readFileText(project / "assets" / (shown + ".png")), "taken");
    const AssetRecord& sequence = result.importedAssets[1];
    // The record keeps the replacement character, but the bundle folder is plain "take". The field
    // file in the bundle is renamed too, so the name written in the manifest has to match the
    // renamed copy.
    EXPECT_EQ(sequence.name, "take\xEF\xBF\xBD");
    EXPECT_EQ(sequence.source, fs::path("assets/depth_sequences/take/sequence.kavrodepth.json"));
    EXPECT_EQ(readDepthSequenceManifest(project.path() / sequence.source, ProjectFolder(project.path())).field,
              fs::path("walk\xEF\xBF\xBD.dpt"));

    // Saving and loading shows that the names survive the trip through the project file; raw bytes
    // that are not UTF-8 have no valid form in JSON text.
    Project saved = createProject("Imported");
    saved.assets = result.importedAssets;
    normalizeProject(saved);
    const fs::path file = project / "project.kavro.json";
    saveProject(saved, file);
    const Project opened = loadProject(file);
    ASSERT_EQ(opened.assets.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(opened.assets[i].name, result.importedAssets[i].name);
        EXPECT_EQ(opened.assets[i].source, result.importedAssets[i].source);
    }
}

TEST_F(ImportFixture, FailurePartWayKeepsTheEarlierRecordsAndLeavesNoOrphanCopy)
{
    // A buffer named like the manifest itself collides with the manifest's own copy in the bundle.
    const fs::path selfReferencing = source("loop.gltf", R"({"buffers":[{"uri":"loop.gltf"}]})");
    // The failing bundle sits between two good pictures, so the test sees both what was finished
    // before the failure and what is not started after it.
    const AssetImportResult result = import({source("tree.png", "png"), selfReferencing, source("later.png", "png")});

    ASSERT_EQ(result.importedAssets.size(), 1u);
    EXPECT_EQ(result.importedAssets[0].source, fs::path("assets/tree.png"));
    // The same text is returned in result.error and logged as the last message, so a caller that
    // reads either one learns of the failure.
    EXPECT_FALSE(result.error.empty());
    EXPECT_NE(result.error.find("loop.gltf"), std::string::npos) << result.error;
    EXPECT_EQ(shownLines(result.messages),
              (Strings{"[info] Imported asset: tree.png", "[error] Asset import failed: " + result.error}));
    EXPECT_TRUE(fs::exists(project / "assets/tree.png"));
    EXPECT_FALSE(fs::exists(project / "assets/loop"));      // the failed bundle is removed whole
    EXPECT_FALSE(fs::exists(project / "assets/later.png")); // the import stops at the failure
}

TEST_F(ImportFixture, UniqueNamesSkipEveryKindOfEntry)
{
    test::writeFileText(project / "assets/tree.png", "old");
    fs::create_directories(project / "assets/tree_1.png");
    // fs::exists follows links and would call this name free. The search has to look at the entry
    // itself, or a copy could be written through the link to a place outside the assets folder.
    fs::create_symlink(project / "nowhere", project / "assets/tree_2.png"); // a dangling link is an entry too
    EXPECT_EQ(uniqueImportPath(project / "assets", "tree", ".png"), project / "assets/tree_3.png");
    // With an empty extension the function yields a folder name, and an unused stem is returned
    // without a suffix.
    EXPECT_EQ(uniqueImportPath(project / "assets", "robot", {}), project / "assets/robot");

    const AssetImportResult result = import({source("tree.png", "new")});
    ASSERT_EQ(result.importedAssets.size(), 1u);
    EXPECT_EQ(result.importedAssets[0].name, "tree_3");
    EXPECT_EQ(test::readFileText(project / "assets/tree.png"), "old"); // never overwritten
}

TEST_F(ImportFixture, OneFileImportedManyTimesTakesTheNextFreeNames)
{
    // A gap in the numbering: the four copies take no suffix, then 1, 3 and 4, stepping over the 2
    // that is occupied.
    test::writeFileText(project / "assets/tree_2.png", "taken");
    const fs::path tree = source("tree.png", "new");
    const AssetImportResult result = import({tree, tree, tree, tree});
    Strings names;
    for (const AssetRecord& asset : result.importedAssets)
        names.push_back(asset.name);
    EXPECT_EQ(names, (Strings{"tree", "tree_1", "tree_3", "tree_4"}));

    // The suffix is passed by reference and updated. Starting from 3, the probe tries 4, which the
    // import above used, and settles on 5. Keeping the value between calls spares a long run of
    // copies from testing the early names again.
    uint64_t suffix = 3; // resumes after the suffix given, skipping what is taken
    EXPECT_EQ(probeImportPath(project / "assets", "tree", ".png", suffix), project / "assets/tree_5.png");
    EXPECT_EQ(suffix, 5u);
}

// A FIFO picked in the dialog would hold a blocking copy for ever: it is skipped like a folder, and a
// FIFO or folder standing for a glTF dependency or an OBJ material library is reported missing.
TEST_F(ImportFixture, FifosAndFoldersAreSkippedWithoutWaiting)
{
    // A folder with a picture's extension: the name alone would pass as a raster image, so the
    // import must also check that the entry is a regular file.
    fs::create_directories(outside / "folder.png");
    fs::create_directories(outside / "textures/wood.png");
    source("scene.bin", "buffer bytes");
    const fs::path manifest = source("robot.gltf", kRobotManifest);
    fs::create_directories(outside / "chair.mtl");
    const fs::path chair = source("chair.obj", "mtllib chair.mtl\nv 0 0 0\n");
    std::vector<fs::path> picked = {outside / "folder.png", manifest, chair};
    // The FIFO goes first, so a copy that blocks on it would be met before anything else. Where
    // none can be made the test runs without it, and the expected messages stay the same because
    // the skip is silent.
    if (test::makeFifo(outside / "song.wav")) picked.insert(picked.begin(), outside / "song.wav");
    const AssetImportResult result = import(picked);
    EXPECT_EQ(shownLines(result.messages),
              (Strings{"[warning] Missing glTF dependency: textures/wood.png", "[info] Imported glTF bundle: robot",
                       "[info] Imported asset: robot.gltf", "[warning] Missing material library: chair.mtl",
                       "[info] Imported asset: chair.obj"}));
    EXPECT_EQ(result.importedAssets.size(), 2u);
    EXPECT_FALSE(fs::exists(project / "assets/song.wav"));
    EXPECT_FALSE(fs::exists(project / "assets/folder.png"));
    // The folder standing in for the texture must not appear in the bundle either, not even empty.
    EXPECT_FALSE(fs::exists(project / "assets/robot/textures/wood.png"));
    EXPECT_FALSE(fs::exists(project / "assets/chair.mtl"));
}

// The material library names tinyobjloader asks its reader for, each once, when it can open none.
Strings namesTinyobjAsksFor(const std::string& text)
{
    // Stands in for the reader that opens material files, so tinyobjloader's own parser decides
    // what counts as a library name. Names are kept in the order of their first request, which the
    // comparison with readObjMaterialLibraryNames depends on.
    struct Recorder : tinyobj::MaterialReader {
        bool operator()(const std::string& name, std::vector<tinyobj::material_t>*, std::map<std::string, int>*,
                        std::string*, std::string*) override
        {
            // An empty name is the model's folder, which no reader opens as a library.
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            // Reporting failure makes the parser go on to the next name on the line; after a
            // success it would leave the rest of that line unasked.
            return false;
        }
        Strings names;
    };
    Recorder recorder;
    std::istringstream in(text);
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    std::string error;
    // The geometry, the warnings and the return value are ignored, as the names gathered by the
    // recorder are the whole result.
    tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, &in, &recorder, true, true);
    return recorder.names;
}

TEST(ObjMaterialLibraryNames, AreTheNamesTheObjReaderAsksFor)
{
    test::TempDir dir;
    // The cases cover repeated names, tabs around the keyword, a lone CR as a line end, escaped
    // spaces, a last line without a line end, and lines that merely resemble "mtllib". The NUL is
    // appended as a one-character string because a literal containing it would be cut short there
    // when converted to std::string.
    const std::string cases[] = {
        "mtllib a.mtl b.mtl\nmtllib a.mtl\nv 0 0 0\n",
        "  \tmtllib\tsub/c.mtl\r\nmtllib d.mtl\re.mtl\rmtllib f.mtl",
        "mtllib with\\ space.mtl  two\\\\back.mtl trailing\\\n",
        "mtllib tab\tinside.mtl ../up.mtl /abs/x.mtl \n",
        "mtllib\nmtllibx y.mtl\n# mtllib no.mtl\nusemtl z\nmtllib cut" + std::string(1, '\0') + " after.mtl\n",
    };
    for (const std::string& text : cases) {
        test::writeFileText(dir / "m.obj", text);
        // The expected list comes from the library itself, not from a fixed table. If the two
        // parsers disagreed, the import would leave out a library that the preview later looks
        // for, or warn about one that nobody needs.
        EXPECT_EQ(readObjMaterialLibraryNames(dir / "m.obj", ProjectFolder((dir / "m.obj").parent_path())),
                  namesTinyobjAsksFor(text))
            << text;
    }
    // Fixed lists for two cases guard against both sides agreeing on a wrong or empty answer. Here
    // a backslash keeps the next space in the name, a double one gives a single backslash, and one
    // at the end of the line is dropped.
    EXPECT_EQ(namesTinyobjAsksFor(cases[2]), (Strings{"with space.mtl", "two\\back.mtl", "trailing"}));
    // Spaces separate names but a tab does not. Paths outside the folder are still listed at this
    // stage; refusing them is left to the import, which warns about them.
    EXPECT_EQ(namesTinyobjAsksFor(cases[3]), (Strings{"tab\tinside.mtl", "../up.mtl", "/abs/x.mtl"}));
}

} // namespace
} // namespace kavro_engine
