// The asset scan: missing files, depth sequences, glTF dependencies, procedural generator ids and
// change detection between scans, with the exact log lines.

#include "assets/asset_scan.hpp"

#include "procedural/procedural_asset_serializer.hpp"
#include "support/depth_fixture.hpp"
#include "support/hostile_paths.hpp"
#include "support/log_lines.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Runs scanAssets over real files in a temporary project and compares the log lines, the missing
// and changed id sets and the stored fingerprints. The fixture keeps state, report and asset list
// across calls, so one scan leaves the fingerprints that the next compares against. Most tests
// therefore follow the same path: write files, fill assets, scan, then alter a file and scan
// again. The order matters, because a change can only be seen once an earlier scan has recorded
// the file.
AssetRecord makeAsset(std::string id, std::string name, AssetKind type, fs::path source)
{
    AssetRecord asset;
    asset.id = std::move(id);
    asset.name = std::move(name);
    asset.type = type;
    asset.source = std::move(source);
    return asset;
}

// googletest builds a new fixture for each test, so the first scan() in a test starts without a
// baseline. Within a test, state carries over from scan to scan.
struct ScanFixture : ::testing::Test {
    test::TempDir project;
    AssetScanState state;
    AssetScanReport report;
    std::vector<AssetRecord> assets;

    // Passes the members themselves, so a scan can also alter the records in assets, as it does
    // with generatorId. The report describes the latest scan only; messages from an earlier one
    // are gone.
    const AssetScanReport& scan() { return scanAssets(state, report, assets, project.path()); }
    // Moves the write time forward by five seconds and leaves the bytes alone, so the time is all
    // that differs in the fingerprint. Setting the time explicitly avoids a wait for the file
    // system clock to tick. The file must exist, since last_write_time throws otherwise.
    void touch(const fs::path& relative)
    {
        const fs::path file = project / relative.string();
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    }
};

// Closes a scan in which no asset is missing. Warnings, change notices and errors about an asset's
// contents can still stand before it.
const std::string kComplete = "[info] Asset scan complete: no missing files";

TEST_F(ScanFixture, EmptyProjectGivesOnlyTheCompleteLineAndSetsTheBaseline)
{
    // Compares addresses: the scan returns the caller's report, not a copy.
    EXPECT_EQ(&scan(), &report);
    EXPECT_EQ(shownLines(report.messages), Strings{kComplete});
    EXPECT_TRUE(report.missingAssetIds.empty());
    EXPECT_TRUE(report.changedAssetIds.empty());
    // The flag is needed beside the map: after scanning an empty project the map is empty, yet a
    // baseline exists.
    EXPECT_TRUE(state.hasBaseline);
    EXPECT_TRUE(state.fingerprints.empty());
}

// A source the file system refuses to look at is missing with the reason; the scan goes on.
TEST_F(ScanFixture, HostileSourcesAreMissingWithTheirReason)
{
    // The paths are made inside the project and turned into relative sources with
    // lexically_relative, which works on the text alone and so does not touch paths the file
    // system would refuse.
    const test::HostilePaths hostile(project.path());
    for (const test::HostilePath& path : hostile.cases())
        assets.push_back(
            makeAsset(path.label, path.label, AssetKind::Raster, path.path.lexically_relative(project.path())));
    // The link loop of the field: a source that links to itself.
    if (test::canMakeSymbolicLinks()) {
        fs::create_directories(project / "assets");
        // The target is relative to the link's own folder, so tune.wav leads back to itself and
        // cannot be resolved.
        fs::create_symlink("tune.wav", project / "assets/tune.wav");
        assets.push_back(makeAsset("tune", "tune", AssetKind::Wav, "assets/tune.wav"));
    }
    if (assets.empty()) GTEST_SKIP() << "this system can make none of the hostile paths";
    ASSERT_NO_THROW(scan());
    // One message for each asset also means that no completion line was added. The assertion stops
    // the test before messages[i] could run out of range.
    ASSERT_EQ(report.messages.size(), assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        EXPECT_TRUE(report.missingAssetIds.count(assets[i].id)) << assets[i].id;
        // No "[error]" tag here, because text holds the bare message; the tag appears in the
        // rendered lines other tests compare.
        const std::string expected = "Missing asset: " + assets[i].name + " | Expected: ";
        EXPECT_TRUE(report.messages[i].text.starts_with(expected)) << report.messages[i].text;
        // The reason follows the expected path.
        EXPECT_NE(report.messages[i].text.find(" | ", expected.size()), std::string::npos) << report.messages[i].text;
    }
}

TEST_F(ScanFixture, ReportsMissingFilesWithGenericExpectedPaths)
{
    // The file inside it turns folder.png into a directory, despite the image extension.
    test::writeFileText(project / "assets/folder.png/keep", "x"); // a folder counts as missing
    test::writeFileText(project / "assets/here.png", "png");
    // The backslashed source must be reported with forward slashes on every platform, also where a
    // backslash is an ordinary character in file names. An empty source is reported with nothing
    // after "Expected: ".
    assets = {makeAsset("a1", "backslashed", AssetKind::Raster, fs::path("assets\\sub\\a.png")),
              makeAsset("a2", "empty", AssetKind::Obj, fs::path()),
              makeAsset("a3", "folder", AssetKind::Raster, fs::path("assets/folder.png")),
              makeAsset("a4", "here", AssetKind::Raster, fs::path("assets/here.png"))};
    scan();
    EXPECT_EQ(shownLines(report.messages), (Strings{"[error] Missing asset: backslashed | Expected: assets/sub/a.png",
                                                    "[error] Missing asset: empty | Expected: ",
                                                    "[error] Missing asset: folder | Expected: assets/folder.png"}));
    EXPECT_EQ(report.missingAssetIds, (std::set<std::string>{"a1", "a2", "a3"}));
    ASSERT_EQ(state.fingerprints.size(), 1u); // missing assets get no fingerprint
    EXPECT_EQ(state.fingerprints.at("a4"), assetFingerprint(project / "assets/here.png"));
}

TEST_F(ScanFixture, AbsoluteSourceStandsAlone)
{
    // A second temporary folder outside the project: an absolute source must be looked up as it
    // stands, not below the project root.
    test::TempDir elsewhere;
    test::writeFileText(elsewhere / "a.wav", "wav");
    assets = {makeAsset("a1", "outside", AssetKind::Wav, elsewhere / "a.wav")};
    scan();
    EXPECT_EQ(shownLines(report.messages), Strings{kComplete});
}

TEST_F(ScanFixture, GltfManifestWithAMissingTextureIsMissingInAnyLetterCase)
{
    // The uris are relative to the manifest's folder, so for robot the texture is expected at
    // assets/robot/textures/wood.png. The buffer is written beside each manifest, which leaves one
    // missing dependency apiece.
    const std::string manifest = R"({"buffers":[{"uri":"scene.bin"}],"images":[{"uri":"textures/wood.png"}]})";
    test::writeFileText(project / "assets/robot/robot.gltf", manifest);
    test::writeFileText(project / "assets/robot/scene.bin", "bin");
    // The upper-case extension must lead to the same dependency scan as .gltf.
    test::writeFileText(project / "assets/Big/Big.GLTF", manifest);
    test::writeFileText(project / "assets/Big/scene.bin", "bin");
    test::writeFileText(project / "assets/robot.glb", "glb"); // binary glTF: no dependency scan
    assets = {makeAsset("g1", "robot", AssetKind::Gltf, "assets/robot/robot.gltf"),
              makeAsset("g2", "Big", AssetKind::Gltf, "assets/Big/Big.GLTF"),
              makeAsset("g3", "glb", AssetKind::Gltf, "assets/robot.glb")};
    scan();
    EXPECT_EQ(shownLines(report.messages),
              (Strings{"[error] Missing glTF dependency: robot | Expected: assets/robot/textures/wood.png",
                       "[error] Missing glTF dependency: Big | Expected: assets/Big/textures/wood.png"}));
    EXPECT_EQ(report.missingAssetIds, (std::set<std::string>{"g1", "g2"}));
    EXPECT_EQ(state.fingerprints.size(), 3u); // a missing dependency still fingerprints the manifest

    // Adding the textures is enough to clear the error although the manifests are untouched, so
    // dependencies are looked up again on each scan.
    test::writeFileText(project / "assets/robot/textures/wood.png", "png");
    test::writeFileText(project / "assets/Big/textures/wood.png", "png");
    scan();
    EXPECT_EQ(shownLines(report.messages), Strings{kComplete});
}

TEST_F(ScanFixture, GltfManifestScanErrorIsReportedWithoutMarkingMissing)
{
    // Valid JSON, but an array at the top level, so it cannot be read as a manifest. The file
    // itself exists, which is why the completion line still follows the error.
    test::writeFileText(project / "assets/bad/bad.gltf", "[1, 2]");
    assets = {makeAsset("g1", "bad", AssetKind::Gltf, "assets/bad/bad.gltf")};
    scan();
    ASSERT_EQ(report.messages.size(), 2u);
    // rfind with position 0 tests for a prefix; the detail after it is left open.
    EXPECT_EQ(
        logLineText(report.messages[0]).rfind("[error] glTF dependency scan failed: bad | Invalid glTF manifest: ", 0),
        0u)
        << logLineText(report.messages[0]);
    EXPECT_EQ(logLineText(report.messages[1]), kComplete);
}

TEST_F(ScanFixture, TouchedFileIsReportedChangedOnTheNextScanOnly)
{
    test::writeFileText(project / "assets/tree.obj", "v 0 0 0\n");
    test::writeFileText(project / "assets/tree.png", "png");
    assets = {makeAsset("o1", "tree", AssetKind::Obj, "assets/tree.obj"),
              makeAsset("r1", "picture", AssetKind::Raster, "assets/tree.png")};
    scan();
    EXPECT_TRUE(report.changedAssetIds.empty()); // the first scan has no baseline
    // Now there is a baseline, and unchanged files must compare equal to it.
    scan();
    EXPECT_TRUE(report.changedAssetIds.empty());
    EXPECT_EQ(shownLines(report.messages), Strings{kComplete});

    touch("assets/tree.obj");
    touch("assets/tree.png");
    scan();
    EXPECT_EQ(report.changedAssetIds, (std::set<std::string>{"o1", "r1"}));
    // A raster's change is left to the trace that follows the scan.
    EXPECT_EQ(shownLines(report.messages),
              (Strings{"[updated] Asset changed: tree | Renderer cache was kept; use Reload/Reimport when available",
                       kComplete}));
    // The previous scan stored the new fingerprints, so the same change is not reported twice.
    scan();
    EXPECT_TRUE(report.changedAssetIds.empty());
}

TEST_F(ScanFixture, FileBackAfterBeingMissingIsNotChanged)
{
    assets = {makeAsset("o1", "tree", AssetKind::Obj, "assets/tree.obj")};
    test::writeFileText(project / "assets/tree.obj", "v 0 0 0\n");
    scan();
    // While the file is missing, the scan drops its fingerprint. The third scan then has nothing
    // to compare with, and the returned file counts as new even though its text and size differ.
    fs::remove(project / "assets/tree.obj");
    scan();
    EXPECT_EQ(report.missingAssetIds, std::set<std::string>{"o1"});
    test::writeFileText(project / "assets/tree.obj", "v 1 1 1 changed\n");
    scan();
    EXPECT_TRUE(report.changedAssetIds.empty());
    EXPECT_TRUE(report.missingAssetIds.empty());
}

TEST_F(ScanFixture, DepthSequenceFingerprintsItsStreamsAndReportsWarnings)
{
    // The default fixture has a depth stream but neither contours nor colour, hence two warnings.
    // Warnings do not make the asset missing.
    const fs::path manifest = test::writeBundle(project / "assets/depth_sequences/walk", test::BundleFixture{});
    assets = {
        makeAsset("d1", "walk", AssetKind::DepthSequence, "assets/depth_sequences/walk/sequence.kavrodepth.json")};
    scan();
    EXPECT_EQ(shownLines(report.messages),
              (Strings{"[warning] Depth sequence walk | Contour segment stream is not present; DCT echoes will be "
                       "unavailable",
                       "[warning] Depth sequence walk | Color stream is not present; RGB foreground contribution "
                       "will be unavailable",
                       kComplete}));
    // The manifest's fingerprint comes first, then the stream's, joined by "|". Both parts are
    // needed to notice a change in either file.
    EXPECT_EQ(state.fingerprints.at("d1"),
              assetFingerprint(manifest) + "|" + assetFingerprint(manifest.parent_path() / "walk.dpt"));

    touch("assets/depth_sequences/walk/walk.dpt"); // a stream change alone changes the sequence
    scan();
    EXPECT_EQ(report.changedAssetIds, std::set<std::string>{"d1"});
}

TEST_F(ScanFixture, InvalidDepthSequenceIsMissingButStillFingerprinted)
{
    // The version field is left out and is reported as 0, which is refused.
    test::writeFileText(project / "assets/seq/sequence.kavrodepth.json", R"({"format":"kavro-depth-sequence"})");
    assets = {makeAsset("d1", "broken", AssetKind::DepthSequence, "assets/seq/sequence.kavrodepth.json")};
    scan();
    EXPECT_EQ(shownLines(report.messages),
              Strings{"[error] Invalid depth sequence: broken | Unsupported depth sequence version: 0"});
    EXPECT_EQ(report.missingAssetIds, std::set<std::string>{"d1"});
    // Only the manifest is fingerprinted here, with no stream part. Unlike an absent file, an
    // invalid one keeps its fingerprint, so editing it is noticed on the next scan.
    EXPECT_EQ(state.fingerprints.at("d1"), assetFingerprint(project / "assets/seq/sequence.kavrodepth.json"));
    touch("assets/seq/sequence.kavrodepth.json");
    scan();
    EXPECT_EQ(report.changedAssetIds, std::set<std::string>{"d1"});
}

TEST_F(ScanFixture, ProceduralAssetsTakeTheGeneratorIdOfTheirDefinition)
{
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    ProceduralAssetSerializer::save(definition, project / "assets/oak.kavro-proc.json");
    std::string blank = test::readFileText(project / "assets/oak.kavro-proc.json");
    // Starts from a really saved definition so that only the id differs. The six characters
    // replaced are tree with its two quotes; if the text were not found, replace would throw and
    // the test would fail.
    blank.replace(blank.find("\"tree\""), 6, "\"\"");
    test::writeFileText(project / "assets/blank.kavro-proc.json", blank);
    test::writeFileText(project / "assets/bad.kavro-proc.json", "{ not json");

    assets = {makeAsset("p1", "oak", AssetKind::Procedural, "assets/oak.kavro-proc.json"),
              makeAsset("p2", "blank", AssetKind::Procedural, "assets/blank.kavro-proc.json"),
              makeAsset("p3", "bad", AssetKind::Procedural, "assets/bad.kavro-proc.json")};
    // Ids set beforehand show that a blank or unreadable definition leaves the record's id as it
    // was, while oak's empty id is filled in.
    assets[1].generatorId = "kept";
    assets[2].generatorId = "kept";
    scan();
    EXPECT_EQ(assets[0].generatorId, "tree");
    EXPECT_EQ(assets[1].generatorId, "kept");
    EXPECT_EQ(assets[2].generatorId, "kept");
    // Oak adds no message, so there are two errors and the completion line.
    ASSERT_EQ(report.messages.size(), 3u);
    EXPECT_EQ(logLineText(report.messages[0]), "[error] Procedural asset has no generatorId: blank");
    EXPECT_EQ(logLineText(report.messages[1])
                  .rfind("[error] Procedural asset is invalid: bad | Procedural asset JSON is invalid: ", 0),
              0u)
        << logLineText(report.messages[1]);
    EXPECT_EQ(logLineText(report.messages[2]), kComplete); // an invalid definition is not a missing file
}

} // namespace
} // namespace kavro_engine
