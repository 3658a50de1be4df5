// Importing depth sequences into a project's assets: folder naming, member copying and roll-back.

#include "assets/depth_sequence_import.hpp"

#include "assets/depth_sequence_manifest.hpp"
#include "support/depth_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::failureMessage;

// Builds small captures in temporary folders, imports them and checks what ends up on disk: the
// bundle's folder name, its exact file list and the manifest read back from it. A source is either
// a bare depth field, for which the import writes a manifest, or an existing manifest whose name,
// rate and member paths carry over. The failure tests look at the assets folder afterwards, since
// a failed import has to take away what it made. The last tests call the folder naming functions
// directly.
std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The iterator gives entries in no fixed order, so the sort is what lets callers compare
    // against a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// captures/Walk Cycle/walk.dpt with walk.dct and depth_color.rgb beside it.
std::filesystem::path writeWalkCycleCapture(const std::filesystem::path& root)
{
    // The space matters: it becomes an underscore in the bundle's folder name but stays in the
    // display name.
    const auto folder = root / "captures" / "Walk Cycle";
    const test::BundleFixture bundle = test::fullBundleFixture();
    test::writeDptFile(folder / "walk.dpt", bundle.field);
    // The contours share the field's stem, while the colour file below has a standard name, so one
    // capture covers both ways of finding a sibling. Both dereferences need fullBundleFixture, as
    // a default BundleFixture has neither stream.
    test::writeDctFile(folder / "walk.dct", *bundle.contours);
    test::writeDvcFile(folder / "depth_color.rgb", *bundle.color);
    // A decoy: the exact listing of the imported bundle shows that it was left behind.
    test::writeFileText(folder / "notes.txt", "not a member");
    return folder / "walk.dpt";
}

TEST(DepthSequenceImport, CopiesADepthFieldWithItsSiblingsIntoUniqueFolders)
{
    test::TempDir dir;
    const auto source = writeWalkCycleCapture(dir.path());
    // Nothing here creates "project/assets", so the import has to make the whole chain of folders.
    const auto assets = dir / "project" / "assets";

    const DepthSequenceImportResult first = importDepthSequenceBundle(source, assets);
    const auto bundle = assets / "depth_sequences" / "Walk_Cycle";
    EXPECT_EQ(first.manifestPath, bundle / "sequence.kavrodepth.json");
    EXPECT_EQ(first.name, "Walk Cycle");
    // The whole list is compared, so this also shows that a sequence with all three streams gives
    // no warnings.
    EXPECT_EQ(shownLines(first.messages),
              std::vector<std::string>{"[info] Imported depth sequence bundle: Walk_Cycle"});
    EXPECT_EQ(folderEntries(bundle),
              (std::vector<std::string>{"depth_color.rgb", "sequence.kavrodepth.json", "walk.dct", "walk.dpt"}));
    EXPECT_EQ(test::readFileText(bundle / "walk.dct"), test::readFileText(source.parent_path() / "walk.dct"));

    // The bundle's own folder is passed as the project folder, so the manifest and its members
    // must be found inside it.
    const DepthSequenceManifest manifest =
        readDepthSequenceManifest(first.manifestPath, ProjectFolder((first.manifestPath).parent_path()));
    EXPECT_EQ(manifest.name, "Walk Cycle");
    // The source was a bare depth field with no rate of its own, so this is the default.
    EXPECT_EQ(manifest.fps, 24.0f);
    EXPECT_EQ(manifest.field, std::filesystem::path("walk.dpt"));
    EXPECT_EQ(manifest.contours, std::filesystem::path("walk.dct"));
    EXPECT_EQ(manifest.color, std::filesystem::path("depth_color.rgb"));

    // The earlier bundles stay in place, so the same source gets the suffix _1 and then _2 instead
    // of overwriting or merging.
    const DepthSequenceImportResult second = importDepthSequenceBundle(source, assets);
    const DepthSequenceImportResult third = importDepthSequenceBundle(source, assets);
    EXPECT_EQ(second.manifestPath.parent_path().filename(), "Walk_Cycle_1");
    EXPECT_EQ(logLineText(second.messages[0]), "[info] Imported depth sequence bundle: Walk_Cycle_1");
    EXPECT_EQ(third.manifestPath.parent_path().filename(), "Walk_Cycle_2");
    EXPECT_EQ(folderEntries(assets / "depth_sequences"),
              (std::vector<std::string>{"Walk_Cycle", "Walk_Cycle_1", "Walk_Cycle_2"}));
}

TEST(DepthSequenceImport, PrefersTheStandardSiblingNames)
{
    test::TempDir dir;
    const auto source = writeWalkCycleCapture(dir.path());
    // The copy has the same bytes as walk.dct, so only the name in the manifest can tell which of
    // the two was picked.
    std::filesystem::copy_file(source.parent_path() / "walk.dct", source.parent_path() / "depth_contours.dct");
    const auto result = importDepthSequenceBundle(source, dir / "assets");
    EXPECT_EQ(
        readDepthSequenceManifest(result.manifestPath, ProjectFolder((result.manifestPath).parent_path())).contours,
        std::filesystem::path("depth_contours.dct"));
}

// The extension is upper case and still accepted. The bundle is called "take" after the parent
// folder, not "TAKE" after the file, and the warnings follow the import line with contours before
// colour.
TEST(DepthSequenceImport, ReportsTheWarningsOfADepthOnlySequence)
{
    test::TempDir dir;
    test::writeDptFile(dir / "take" / "TAKE.DPT", test::DptFixture{});
    const auto result = importDepthSequenceBundle(dir / "take" / "TAKE.DPT", dir / "assets");
    EXPECT_EQ(shownLines(result.messages),
              (std::vector<std::string>{
                  "[info] Imported depth sequence bundle: take",
                  "[warning] Contour segment stream is not present; DCT echoes will be unavailable",
                  "[warning] Color stream is not present; RGB foreground contribution will be unavailable"}));
}

TEST(DepthSequenceImport, KeepsAManifestSourceWithItsMemberFolders)
{
    test::TempDir dir;
    test::BundleFixture fixture = test::fullBundleFixture();
    fixture.name = "Running man";
    fixture.fps = 30.0;
    // Members in a subfolder show that relative paths survive the import instead of being
    // flattened to file names.
    fixture.fieldName = "frames/run.dpt";
    fixture.contoursName = "frames/run.dct";
    const auto source = test::writeBundle(dir / "captures" / "run", fixture);

    const auto result = importDepthSequenceBundle(source, dir / "assets");
    // The result and the folder are called "run", while the copied manifest keeps its own name,
    // "Running man".
    EXPECT_EQ(result.name, "run");
    EXPECT_EQ(result.manifestPath, dir / "assets" / "depth_sequences" / "run" / "sequence.kavrodepth.json");
    const DepthSequenceManifest manifest =
        readDepthSequenceManifest(result.manifestPath, ProjectFolder((result.manifestPath).parent_path()));
    EXPECT_EQ(manifest.name, "Running man");
    EXPECT_EQ(manifest.fps, 30.0f);
    EXPECT_TRUE(std::filesystem::is_regular_file(result.manifestPath.parent_path() / "frames" / "run.dct"));
}

// The first three imports fail at different stages and share one assets path that does not exist
// yet, so a single check at the end covers the clean-up of them all.
TEST(DepthSequenceImport, LeavesNoBundleFolderWhenItFails)
{
    test::TempDir dir;
    const auto assets = dir / "assets";
    {
        // A manifest naming a colour file that is not there.
        test::BundleFixture fixture = test::fullBundleFixture();
        const auto source = test::writeBundle(dir / "missing colour", fixture);
        // The manifest still names walk.rgb, and the message gives that path as the manifest
        // spells it.
        std::filesystem::remove(dir / "missing colour" / "walk.rgb");
        EXPECT_EQ(failureMessage([&] { importDepthSequenceBundle(source, assets); }),
                  "Missing depth sequence member: walk.rgb");
    }
    {
        // Members copied, but the depth field fails validation inside the new bundle.
        test::BundleFixture fixture;
        const auto source = test::writeBundle(dir / "bad size", fixture);
        // The header still describes the full field, so the changed length is what validation
        // trips over.
        std::filesystem::resize_file(dir / "bad size" / "walk.dpt", 100);
        EXPECT_EQ(failureMessage([&] { importDepthSequenceBundle(source, assets); }),
                  "DPT file size does not match its header");
    }
    {
        // Two members with one path: the second copy fails.
        test::BundleFixture fixture = test::fullBundleFixture();
        // Without a colour stream the fixture names none, which leaves the key free to be pointed
        // at the contour file below.
        fixture.color.reset();
        const auto source = test::writeBundle(dir / "twice", fixture);
        nlohmann::json manifest = nlohmann::json::parse(test::readFileText(source));
        manifest["color"] = "walk.dct";
        test::writeFileText(source, manifest.dump());
        // Only the type is checked, because the text of a filesystem_error depends on the standard
        // library.
        EXPECT_THROW(importDepthSequenceBundle(source, assets), std::filesystem::filesystem_error);
    }
    // The folders the failed imports made are gone too; one that was there before stays.
    EXPECT_FALSE(std::filesystem::exists(assets));
    std::filesystem::create_directories(assets / "depth_sequences");
    EXPECT_THROW(importDepthSequenceBundle(dir / "bad size" / "walk.dpt", assets), std::runtime_error);
    // Listing a missing folder would throw, so this checks both that the earlier folder survived
    // and that nothing was left in it.
    EXPECT_TRUE(folderEntries(assets / "depth_sequences").empty());
}

// The first file exists under an unsupported name and the second has a good name but no file; both
// get the same message.
TEST(DepthSequenceImport, RefusesBadSourcesBeforeCreatingAnything)
{
    test::TempDir dir;
    test::writeFileText(dir / "notes.json", "{}");
    EXPECT_EQ(failureMessage([&] { importDepthSequenceBundle(dir / "notes.json", dir / "assets"); }),
              "Not a supported depth sequence source: " + (dir / "notes.json").string());
    EXPECT_EQ(failureMessage([&] { importDepthSequenceBundle(dir / "absent.dpt", dir / "assets"); }),
              "Not a supported depth sequence source: " + (dir / "absent.dpt").string());

    // An escaping member in the source manifest is refused while reading it.
    const auto source = dir / "evil" / "sequence.kavrodepth.json";
    // No file exists at the escaping path, so the refusal comes from the path itself and not from
    // a failed open.
    test::writeFileText(source, R"({"format": "kavro-depth-sequence", "version": 1, "field": "../../outside/x.dpt"})");
    EXPECT_EQ(failureMessage([&] { importDepthSequenceBundle(source, dir / "assets"); }),
              "field escapes the sequence bundle");
    EXPECT_FALSE(std::filesystem::exists(dir / "assets"));
    // Called directly, the copy makes its own path check, so it does not depend on the manifest
    // reader having run first.
    EXPECT_EQ(failureMessage([&] { copySequenceMember(dir.path(), "/etc/passwd", dir / "bundle"); }),
              "sequence member path must be relative to the sequence bundle");
    // One step down and two up ends one level above the source folder, though the path does not
    // begin with "..".
    EXPECT_EQ(failureMessage([&] { copySequenceMember(dir.path(), "a/../../x", dir / "bundle"); }),
              "sequence member path escapes the sequence bundle");
}

TEST(DepthSequenceFolderName, KeepsOnlyPortableBytes)
{
    struct Case {
        const char* display;
        const char* folder;
    };
    // Replacement goes byte by byte: the two bytes of the accented letter and the space give the
    // three underscores of "caf___1". Trailing underscores are dropped and leading ones kept, as
    // "__a-b__" shows. A name with nothing left, such as "!!!", falls back to "depth_sequence". A
    // ".kavrodepth" ending goes in either case.
    const Case cases[] = {
        {"Walk Cycle", "Walk_Cycle"}, {"walk.kavrodepth", "walk"},
        {"Walk.KAVRODEPTH", "Walk"},  {"\xC3\x9C\xC3\xA9", "depth_sequence"},
        {"!!!", "depth_sequence"},    {"", "depth_sequence"},
        {"__a-b__", "__a-b"},         {"caf\xC3\xA9 1", "caf___1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(depthSequenceFolderName(c.display), c.folder) << c.display;
}

TEST(DepthSequenceFolderName, UniqueFolderSkipsAnyExistingEntry)
{
    test::TempDir dir;
    test::writeFileText(dir / "walk", "a file");
    std::filesystem::create_directory(dir / "walk_1");
    // The link's target does not exist, so a check that follows links would call this name free.
    std::filesystem::create_symlink(dir / "nowhere", dir / "walk_2");
    // A file, a folder and a dangling link take the first three candidates, so the search goes on
    // to _3.
    EXPECT_EQ(uniqueBundleFolder(dir.path(), "walk"), dir / "walk_3");
    EXPECT_EQ(uniqueBundleFolder(dir.path(), "run"), dir / "run");
}

} // namespace
} // namespace kavro_engine
