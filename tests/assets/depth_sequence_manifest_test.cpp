// The depth-sequence manifest: reading with its defaults and checks, writing, and opening a bundle.

#include "assets/depth_sequence_manifest.hpp"

#include "support/depth_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::failureMessage;

// Feeds manifest text to the reader, compares the writer's output byte for byte, and opens whole
// bundles to see how their streams are validated. Reading checks the manifest alone, so most tests
// need no stream files; openDepthSequence goes on to the files it names, failing on a bad stream
// and only warning about an absent optional one. The helper writes to one fixed name, so each call
// replaces the manifest before it. Expected failures are compared as message text, where an empty
// string means that nothing was thrown.
std::filesystem::path writeManifest(const test::TempDir& dir, const std::string& text)
{
    const auto path = dir / "sequence.kavrodepth.json";
    test::writeFileText(path, text);
    return path;
}

TEST(DepthSequenceManifestRead, RefusesWhatItCannotPlay)
{
    // A fragment without braces that ends in a comma, so each row using it must add at least one
    // more key.
    const std::string head = R"("format": "kavro-depth-sequence", "version": 1, )";
    struct Case {
        const char* what;
        std::string json;
        std::string expected; // empty: reads
    };
    // The rate's upper bound is inclusive and its lower one is not: 1000 reads, while 1000.5 and 0
    // fail. A missing version counts as 0. Member paths are judged by where they end:
    // "a/../walk.dpt" comes back to the bundle and reads, "a/../../x.rgb" ends one level above it
    // and fails. The last row breaks several rules at once and pins the format check as the first.
    const Case cases[] = {
        {"complete", "{" + head + R"("fps": 30, "field": "walk.dpt"})", ""},
        {"missing version", R"({"format": "kavro-depth-sequence", "field": "walk.dpt"})",
         "Unsupported depth sequence version: 0"},
        {"version 2", R"({"format": "kavro-depth-sequence", "version": 2, "field": "walk.dpt"})",
         "Unsupported depth sequence version: 2"},
        {"missing format", R"({"version": 1, "field": "walk.dpt"})", "Unsupported depth sequence format: "},
        {"other format", R"({"format": "kavro-depth", "version": 1, "field": "walk.dpt"})",
         "Unsupported depth sequence format: kavro-depth"},
        {"fps 1000", "{" + head + R"("fps": 1000, "field": "walk.dpt"})", ""},
        {"fps 1000.5", "{" + head + R"("fps": 1000.5, "field": "walk.dpt"})",
         "Depth sequence fps must be in the range (0, 1000]"},
        {"fps 0", "{" + head + R"("fps": 0, "field": "walk.dpt"})",
         "Depth sequence fps must be in the range (0, 1000]"},
        {"negative fps", "{" + head + R"("fps": -24, "field": "walk.dpt"})",
         "Depth sequence fps must be in the range (0, 1000]"},
        {"no field", "{" + head + R"("fps": 24})", "Depth sequence manifest has no field file"},
        {"empty field", "{" + head + R"("field": ""})", "Depth sequence manifest has no field file"},
        {"absolute field", "{" + head + R"("field": "/frames/x.dpt"})",
         "field must be relative to the sequence bundle"},
        {"escaping contours", "{" + head + R"("field": "x.dpt", "contours": "../x.dct"})",
         "contours escapes the sequence bundle"},
        {"escaping color", "{" + head + R"("field": "x.dpt", "color": "a/../../x.rgb"})",
         "color escapes the sequence bundle"},
        {"absolute color", "{" + head + R"("field": "x.dpt", "color": "/x.rgb"})",
         "color must be relative to the sequence bundle"},
        {"dot-dot that stays inside", "{" + head + R"("field": "a/../walk.dpt", "contours": "frames/walk.dct"})", ""},
        {"format checked first", R"({"format": "x", "version": 7, "fps": 0})", "Unsupported depth sequence format: x"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        const auto path = writeManifest(dir, c.json);
        // None of the stream files named in the table exist, so the rows that read also show that
        // the reader does not look for them.
        EXPECT_EQ(failureMessage([&] { readDepthSequenceManifest(path, ProjectFolder((path).parent_path())); }),
                  c.expected)
            << c.what;
    }
}

TEST(DepthSequenceManifestRead, FillsDefaultsForOptionalKeys)
{
    test::TempDir dir;
    // Only the required keys are given, plus an unknown one, which is ignored.
    const auto path =
        writeManifest(dir, R"({"format": "kavro-depth-sequence", "version": 1, "field": "a/walk.dpt", "extra": 1})");
    const DepthSequenceManifest manifest = readDepthSequenceManifest(path, ProjectFolder((path).parent_path()));
    // The name falls back to the file name without its last extension, so ".json" goes and
    // ".kavrodepth" stays.
    EXPECT_EQ(manifest.name, "sequence.kavrodepth");
    EXPECT_EQ(manifest.fps, 24.0f);
    EXPECT_EQ(manifest.field, std::filesystem::path("a/walk.dpt"));
    // An absent optional stream is an empty path, not an error.
    EXPECT_TRUE(manifest.contours.empty());
    EXPECT_TRUE(manifest.color.empty());
}

TEST(DepthSequenceManifestRead, FailsOnUnreadableFilesAndWrongTypes)
{
    test::TempDir dir;
    EXPECT_EQ(failureMessage([&] {
                  readDepthSequenceManifest(dir / "absent.kavrodepth.json",
                                            ProjectFolder((dir / "absent.kavrodepth.json").parent_path()));
              }),
              "Cannot open depth sequence manifest: " + (dir / "absent.kavrodepth.json").string());
    // Without the comment this would parse as an empty object and fail on its format instead, so
    // parse_error shows that comments are not accepted. The helper runs twice in the expression,
    // but both calls write the same text to the same path, so their order makes no difference.
    EXPECT_THROW(readDepthSequenceManifest(writeManifest(dir, "{ // no comments\n}"),
                                           ProjectFolder((writeManifest(dir, "{ // no comments\n}")).parent_path())),
                 nlohmann::json::parse_error);
    // A number in quotes is not converted: "24" is a type error, not a rate of 24.
    EXPECT_THROW(
        readDepthSequenceManifest(
            writeManifest(dir, R"({"format": "kavro-depth-sequence", "version": 1, "fps": "24", "field": "a.dpt"})"),
            ProjectFolder(
                (writeManifest(dir,
                               R"({"format": "kavro-depth-sequence", "version": 1, "fps": "24", "field": "a.dpt"})"))
                    .parent_path())),
        nlohmann::json::type_error);
    // A null field is not treated like a missing one, which would give the "has no field file"
    // message.
    EXPECT_THROW(
        readDepthSequenceManifest(
            writeManifest(dir, R"({"format": "kavro-depth-sequence", "version": 1, "field": null})"),
            ProjectFolder((writeManifest(dir, R"({"format": "kavro-depth-sequence", "version": 1, "field": null})"))
                              .parent_path())),
        nlohmann::json::type_error);
}

// The text is compared exactly, including the two-space indent and the final newline, so a change
// of layout fails here even if the result still reads back.
TEST(DepthSequenceManifestWrite, WritesSortedKeysAndOnlyTheStreamsItHas)
{
    test::TempDir dir;
    DepthSequenceManifest manifest;
    manifest.name = "Walk Cycle";
    manifest.field = "walk.dpt";
    writeDepthSequenceManifest(manifest, dir / "m.kavrodepth.json");
    // The rate was never set, so 24.0 comes from the struct's own default. The empty contour and
    // colour paths leave no key behind.
    EXPECT_EQ(test::readFileText(dir / "m.kavrodepth.json"),
              "{\n  \"field\": \"walk.dpt\",\n  \"format\": \"kavro-depth-sequence\",\n  \"fps\": 24.0,\n"
              "  \"name\": \"Walk Cycle\",\n  \"version\": 1\n}\n");

    // 12.5 has an exact binary form, so the value can be compared for equality after its trip
    // through text.
    manifest.fps = 12.5f;
    manifest.contours = "frames/walk.dct";
    manifest.color = "depth_color.rgb";
    // The same path is written again, so this also covers replacing an existing manifest.
    writeDepthSequenceManifest(manifest, dir / "m.kavrodepth.json");
    const DepthSequenceManifest read =
        readDepthSequenceManifest(dir / "m.kavrodepth.json", ProjectFolder((dir / "m.kavrodepth.json").parent_path()));
    EXPECT_EQ(read.name, "Walk Cycle");
    EXPECT_EQ(read.fps, 12.5f);
    EXPECT_EQ(read.field, manifest.field);
    EXPECT_EQ(read.contours, manifest.contours);
    EXPECT_EQ(read.color, manifest.color);

    // The writer does not create missing folders, and the message names the path it was asked for.
    EXPECT_EQ(failureMessage([&] { writeDepthSequenceManifest(manifest, dir / "no" / "such.json"); }),
              "Cannot write depth sequence manifest: " + (dir / "no" / "such.json").string());
}

// A link planted at the manifest's name, to a file outside the bundle: the writer replaces it with a
// whole manifest of its own and leaves the outside file as it was.
void expectManifestWriteReplacesPlantedLink(test::PlantedLink kind)
{
    test::TempDir dir;
    const auto bundle = dir / "walk";
    const auto manifestPath = bundle / "sequence.kavrodepth.json";
    // The link goes inside the bundle folder, so the folder has to exist before it is planted, and
    // the link has to be there before the write.
    std::filesystem::create_directories(bundle);
    test::writeFileText(dir / "victim.json", "outside");
    test::plantLink(kind, dir / "victim.json", manifestPath);

    DepthSequenceManifest manifest;
    manifest.field = "walk.dpt";
    writeDepthSequenceManifest(manifest, manifestPath);
    EXPECT_EQ(test::readFileText(dir / "victim.json"), "outside");
    // symlink_status looks at the entry itself, so a symbolic link left in place would show up
    // here, where status would report the file behind it.
    EXPECT_EQ(std::filesystem::symlink_status(manifestPath).type(), std::filesystem::file_type::regular);
    // A hard link is a regular file too, so the type check above cannot reveal one. While the name
    // still shared its file with victim.json the count would be 2.
    EXPECT_EQ(std::filesystem::hard_link_count(manifestPath), 1u);
    EXPECT_EQ(readDepthSequenceManifest(manifestPath, ProjectFolder((manifestPath).parent_path())).field,
              manifest.field);
}

// Both names stand for one file here, so writing in place would also change victim.json; the
// content and link count checks are the ones that would notice.
TEST(DepthSequenceManifestWrite, AHardLinkAtTheManifestsNameIsReplacedNotWrittenThrough)
{
    expectManifestWriteReplacesPlantedLink(test::PlantedLink::Hard);
}

// Opening the name for writing would follow the link to victim.json; the content and file type
// checks are the ones that would notice.
TEST(DepthSequenceManifestWrite, ASymbolicLinkAtTheManifestsNameIsReplacedNotWrittenThrough)
{
    expectManifestWriteReplacesPlantedLink(test::PlantedLink::Symbolic);
}

TEST(OpenDepthSequence, ReportsAFullBundle)
{
    test::TempDir dir;
    const auto manifest = test::writeBundle(dir.path(), test::fullBundleFixture());
    const DepthSequenceInfo info = openDepthSequence(manifest, ProjectFolder((manifest).parent_path()));
    EXPECT_EQ(info.format, "kavro-depth-sequence");
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.name, "walk");
    EXPECT_EQ(info.fps, 24.0f);
    EXPECT_EQ(info.frameCount, 3u);
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 8u);
    // The source size is separate from the 8 by 8 depth grid; a contour stream must agree with it,
    // as the invalid stream test shows.
    EXPECT_EQ(info.sourceWidth, 64u);
    EXPECT_EQ(info.sourceHeight, 48u);
    EXPECT_TRUE(info.hasField);
    EXPECT_TRUE(info.hasContours);
    EXPECT_TRUE(info.hasColor);
    EXPECT_TRUE(info.warnings.empty());
}

TEST(OpenDepthSequence, WarnsAboutMissingOptionalStreamsInOrder)
{
    test::TempDir dir;
    // A default fixture has a depth field and nothing else, the least that opens.
    const auto manifest = test::writeBundle(dir.path(), test::BundleFixture{});
    const DepthSequenceInfo info = openDepthSequence(manifest, ProjectFolder((manifest).parent_path()));
    EXPECT_TRUE(info.hasField);
    EXPECT_FALSE(info.hasContours);
    EXPECT_FALSE(info.hasColor);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(info.warnings.size(), 2u);
    EXPECT_EQ(info.warnings[0], "Contour segment stream is not present; DCT echoes will be unavailable");
    EXPECT_EQ(info.warnings[1], "Color stream is not present; RGB foreground contribution will be unavailable");
}

// Contours and colour are both made invalid, so the message shows which is checked first. Removing
// the field then moves the failure ahead of both, which gives the order field, contours, colour.
TEST(OpenDepthSequence, FailsWithTheFirstInvalidStream)
{
    test::TempDir dir;
    test::BundleFixture bundle = test::fullBundleFixture();
    // One more than the field's source width of 64, so the contour file is at odds with the field
    // and not with itself.
    bundle.contours->sourceWidth = 65;
    bundle.color->width = 0;
    const auto manifest = test::writeBundle(dir.path(), bundle);
    EXPECT_EQ(failureMessage([&] { openDepthSequence(manifest, ProjectFolder((manifest).parent_path())); }),
              "DCT header is incompatible with the DPT field");
    std::filesystem::remove(dir / "walk.dpt");
    EXPECT_EQ(failureMessage([&] { openDepthSequence(manifest, ProjectFolder((manifest).parent_path())); }),
              "Cannot open depth field: " + (dir / "walk.dpt").string());
}

TEST(DepthSequenceSourceNames, AcceptManifestsAndDepthFieldsInAnyCase)
{
    struct Case {
        const char* path;
        bool manifest;
        bool source;
    };
    // The paths are judged by name alone, as none of these files exist. A bare ".kavrodepth.json"
    // counts as a manifest, but ".dpt" is no depth field: std::filesystem takes a file name that
    // only starts with a dot as having no extension. "kavrodepth.json" lacks the leading dot of
    // the ending, and "x.dptx" shows that the whole extension must match.
    const Case cases[] = {
        {"a/sequence.kavrodepth.json", true, true},
        {"A.KavroDepth.JSON", true, true},
        {".kavrodepth.json", true, true},
        {"x.DPT", false, true},
        {"dir/x.dpt", false, true},
        {"x.dptx", false, false},
        {"x.json", false, false},
        {".dpt", false, false},
        {"kavrodepth.json", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDepthSequenceManifestName(c.path), c.manifest) << c.path;
        EXPECT_EQ(isDepthSequenceSource(c.path), c.source) << c.path;
    }
}

} // namespace
} // namespace kavro_engine
