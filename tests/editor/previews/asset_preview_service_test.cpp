// The asset preview service: metadata.json, source signatures, thumbnail queueing through the GPU
// hook or CPU jobs, expiry of GPU requests, invalidation and ids that must not name a folder.

#include "editor/previews/asset_preview_service.hpp"

#include "assets/file_stamp.hpp"
#include "assets/image_decode.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/fnv1a.hpp"
#include "document/project_layout.hpp"
#include "mesh/preview_mesh.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/text_generator.hpp"
#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Writes a small grid mesh into the project and returns a record for it. The file has to exist
// because the signature is built from its size and write time. The source is relative, so it is
// resolved against the project folder. The id does not affect the file name.
AssetRecord objAsset(const test::TempDir& project, const std::string& id = "asset-1")
{
    test::writeFileText(project / "mesh.obj", test::objText(test::gridMesh(2, 2)));
    AssetRecord asset;
    asset.id = id;
    asset.name = "Mesh";
    asset.type = AssetKind::Obj;
    asset.source = "mesh.obj";
    return asset;
}

// A service on a clock the test moves, with a hook that counts its calls and answers `accept`.
struct Fixture {
    // Starts at the clock's epoch and stands still until a test adds to it, so expiry can be
    // checked to the millisecond without sleeping.
    Clock::time_point now{};
    int hookCalls = 0;
    // The lambda captures this, so each reading sees the current value of now. A copied or moved
    // Fixture would still read the clock of the original, so keep it where it was built.
    AssetPreviewService service{[this] { return now; }};
    PreviewMeshCache meshes;

    // Stands in for the renderer. A true answer leaves the thumbnail to the GPU and is tracked in
    // gpuRequests; a false one sends it to a CPU job. With no hook installed the service goes
    // straight to a job.
    void installHook(bool accept)
    {
        service.gpuThumbnailHook = [this, accept](const ThumbnailRequest&, const PreviewMesh&) {
            // Counted before answering, so refused requests show up in hookCalls too.
            ++hookCalls;
            return accept;
        };
    }
};

TEST(AssetPreviewService, WritesExactMetadataAndRewritesAForeignFormat)
{
    test::TempDir project;
    const AssetRecord asset = objAsset(project);
    const uint64_t signature = previewSourceSignature(asset, project.path());
    // Zero is the signature of a missing source, so the comparisons below would prove little with
    // it.
    ASSERT_NE(signature, 0u);
    const fs::path metadataFile = previewMetadataPath(asset.id, project.path());
    // The planted file carries the right signature, so its format number is the only reason to
    // reject it. Had it been believed, the vertex count would read 99.
    test::writeFileText(metadataFile,
                        "{\"format\": 7, \"sourceSignature\": " + std::to_string(signature) + ", \"vertexCount\": 99}");

    Fixture f;
    f.installHook(true);
    const AssetPreviewInfo info = f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    ASSERT_TRUE(info.available) << info.error;
    ASSERT_NE(info.mesh, nullptr);
    EXPECT_EQ(info.vertexCount, info.mesh->vertices.size());
    // The text is compared byte for byte: keys in alphabetical order, two spaces of indent and a
    // closing newline. A mesh writes raster as false and a width and height of 0.
    const std::string expected = "{\n"
                                 "  \"edgeCount\": " +
                                 std::to_string(info.mesh->edges.size()) +
                                 ",\n"
                                 "  \"format\": 8,\n"
                                 "  \"height\": 0,\n"
                                 "  \"raster\": false,\n"
                                 "  \"sourceSignature\": " +
                                 std::to_string(signature) +
                                 ",\n"
                                 "  \"triangleCount\": " +
                                 std::to_string(info.mesh->triangles.size()) +
                                 ",\n"
                                 "  \"vertexCount\": " +
                                 std::to_string(info.mesh->vertices.size()) +
                                 ",\n"
                                 "  \"width\": 0\n"
                                 "}\n";
    EXPECT_EQ(test::readFileText(metadataFile), expected);
    // The path is copied before ".tmp" is appended, so metadataFile itself keeps its name. No
    // temporary file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(fs::path(metadataFile) += ".tmp"));

    // A fresh service accepts the file it wrote: the counts come from it.
    test::writeFileText(metadataFile, "{\"format\": 8, \"sourceSignature\": " + std::to_string(signature) +
                                          ", \"vertexCount\": 1234}\n");
    // The first service could answer from memory. A new one with an empty mesh cache has to read
    // the disk, and 1234 is a count the small grid cannot produce.
    Fixture second;
    second.installHook(true);
    EXPECT_EQ(second.service.buildPreviewInfo(asset, project.path(), second.meshes, true).vertexCount, 1234u);
}

TEST(AssetPreviewService, AnIdTooLongForAFolderNameCachesUnderItsHashedName)
{
    test::TempDir project;
    // Common file systems limit one path component to 255 bytes, so 300 characters cannot be used
    // as a folder name directly.
    const AssetRecord asset = objAsset(project, std::string(300, 'k'));
    const fs::path folder = project / "cache" / "previews" / cacheFolderNameForId(asset.id);
    EXPECT_EQ(previewMetadataPath(asset.id, project.path()), folder / "metadata.json");
    // The last argument selects the variant: true gives thumbnail.png, drawn with edges, and false
    // gives thumbnail-fill.png.
    EXPECT_EQ(thumbnailPath(asset.id, project.path(), true), folder / "thumbnail.png");

    Fixture f;
    f.installHook(true);
    ASSERT_TRUE(f.service.buildPreviewInfo(asset, project.path(), f.meshes, true).available);
    // Looks on the disk as well, since matching path strings would not show that the folder could
    // be created.
    EXPECT_TRUE(fs::is_regular_file(folder / "metadata.json"));
}

TEST(AssetPreviewService, KindsWithoutAMeshPreview)
{
    test::TempDir project;
    Fixture f;
    AssetRecord sound;
    sound.id = "sound";
    sound.type = AssetKind::Wav;
    // This file is not created: a sound counts as available even when its source cannot be found.
    sound.source = "missing.wav";
    const AssetPreviewInfo audio = f.service.buildPreviewInfo(sound, project.path(), f.meshes, true);
    EXPECT_TRUE(audio.available && audio.audio);
    EXPECT_TRUE(audio.error.empty());

    // Both kinds must end in the same message, whatever their source holds.
    for (const AssetKind kind : {AssetKind::DepthSequence, AssetKind::Unknown}) {
        AssetRecord asset;
        asset.id = "other";
        asset.type = kind;
        asset.source = "folder";
        const AssetPreviewInfo info = f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
        EXPECT_FALSE(info.available);
        EXPECT_EQ(info.error, "Preview is not available for this asset type");
    }
}

TEST(AssetPreviewService, SoundDurationIsProbedOncePerSource)
{
    test::TempDir project;
    Fixture f;
    std::vector<fs::path> probed;
    // Records each path it is asked for, so the size of the list is the number of probes. The
    // vector is captured by reference and has to outlive the service's use of the probe.
    f.service.audioDurationProbe = [&probed](const fs::path& file) {
        probed.push_back(file);
        return 180.0f;
    };
    AssetRecord sound;
    sound.id = "soundtrack";
    sound.type = AssetKind::Mp3;
    sound.source = "music.mp3";
    test::writeFileText(project / "music.mp3", "first bytes");
    // Captures sound by reference, so a source changed further down takes effect on the next call.
    const auto duration = [&] { return f.service.buildPreviewInfo(sound, project.path(), f.meshes, true); };

    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(duration().audioDurationSeconds, 180.0f);
    // Three frames, one probe: the duration is remembered, as a preview panel asks for it again on
    // each frame.
    ASSERT_EQ(probed.size(), 1u);
    EXPECT_EQ(probed.front(), project / "music.mp3");

    // A rewritten file (new size and write time), another file, an invalidation: probed again.
    test::writeFileText(project / "music.mp3", "other, longer bytes");
    // Two writes in quick succession can get the same time on a coarse file clock, so the time is
    // pushed on by five seconds to make the change certain.
    fs::last_write_time(project / "music.mp3", fs::last_write_time(project / "music.mp3") + std::chrono::seconds(5));
    duration();
    EXPECT_EQ(probed.size(), 2u);
    test::writeFileText(project / "other.mp3", "more bytes");
    sound.source = "other.mp3";
    duration();
    duration();
    // Two calls for the new source add a single probe, from 2 to 3, so the new duration is
    // remembered as well.
    EXPECT_EQ(probed.size(), 3u);
    // The file is unchanged here, so only the invalidation can cause the fourth probe.
    f.service.invalidateAsset(sound.id);
    duration();
    EXPECT_EQ(probed.size(), 4u);

    // A missing file has no source to keep a duration for: 0, asked again each time.
    sound.source = "gone.mp3";
    // Clears the callback too, so the call below must cope with having neither a file nor a probe.
    f.service.audioDurationProbe = {};
    EXPECT_EQ(duration().audioDurationSeconds, 0.0f);
}

TEST(AssetPreviewService, SourceSignatures)
{
    test::TempDir project;
    AssetRecord asset = objAsset(project);
    // Read through the same helper that yields size and write ticks, because the expected values
    // below are rebuilt from them. The dereference relies on objAsset having written the file.
    const FileStamp stamp = *readFileStamp(project / "mesh.obj");
    // Every kind but rasters carries a tag that redraws thumbnails fitted without the mesh's bounds.
    const uint64_t plain = stamp.size ^ static_cast<uint64_t>(stamp.writeTicks) ^ 0x9e3779b97f4a7c15ULL;
    EXPECT_EQ(previewSourceSignature(asset, project.path()), plain ^ 0xf1bbcdcbfa53e0a8ULL);
    // Kinds drawn mirrored by older versions carry one more tag, so their saved thumbnails are redrawn.
    const uint64_t upright = 0x5bd1e9955bd1e995ULL;
    // Only the kind changes while the file stays the same, so any difference in the signature
    // comes from the tags. They are combined by XOR, so their order does not matter.
    asset.type = AssetKind::Gltf;
    EXPECT_EQ(previewSourceSignature(asset, project.path()), plain ^ 0xf1bbcdcbfa53e0a8ULL ^ upright);
    asset.type = AssetKind::Procedural;
    asset.generatorId = "text";
    // Text assets carry a tag of their own in place of the one used for meshes, so their
    // thumbnails can be made stale separately from those of other generators.
    EXPECT_EQ(previewSourceSignature(asset, project.path()), plain ^ 0xd6e8feb86659fd93ULL ^ upright);
    asset.generatorId = "tree";
    // Any generator other than text is represented by "tree", which gets neither the mesh tag nor
    // the text tag.
    EXPECT_EQ(previewSourceSignature(asset, project.path()), plain ^ upright);

    // Rasters hash their bytes from the raster basis.
    test::writeFileText(project / "picture.png", "not really a png");
    asset.type = AssetKind::Raster;
    asset.source = project / "picture.png"; // absolute sources are used as they are
    // Hashing the content means that a picture rewritten with the same bytes keeps its signature,
    // unlike a mesh, whose write time counts.
    EXPECT_EQ(previewSourceSignature(asset, project.path()), fnv1a64("not really a png", 0x14650fb0739d0383ULL));

    asset.source = "gone.png";
    // A missing file gives 0 for rasters as well, not the hash of empty content.
    EXPECT_EQ(previewSourceSignature(asset, project.path()), 0u);
}

TEST(AssetPreviewService, MissingSourceQueuesNothing)
{
    test::TempDir project;
    AssetRecord asset = objAsset(project);
    fs::remove(project / "mesh.obj");
    Fixture f;
    // A refusing hook covers both routes: a request would raise hookCalls and then fall through to
    // a CPU job, and neither may happen.
    f.installHook(false);
    EXPECT_EQ(previewSourceSignature(asset, project.path()), 0u);
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    EXPECT_EQ(f.hookCalls, 0);
    EXPECT_TRUE(f.service.jobs.empty());
    EXPECT_TRUE(f.service.gpuRequests.empty());
}

TEST(AssetPreviewService, FillThumbnailIsKeptWhenEdgesAreOff)
{
    test::TempDir project;
    const AssetRecord asset = objAsset(project);
    test::writeFileText(thumbnailPath(asset.id, project.path(), true), "edges thumbnail");
    // No hook is installed, so the thumbnail has to go to a CPU job.
    Fixture f;
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, false);
    ASSERT_EQ(f.service.jobs.size(), 1u);
    const std::string key = f.service.jobs.begin()->first;
    // The key joins id, signature and variant with colons. A changed source or the other variant
    // therefore gets a job of its own.
    EXPECT_EQ(key, asset.id + ":" + std::to_string(previewSourceSignature(asset, project.path())) + ":fill");
    // The job's file becomes thumbnail-fill.png; the edges thumbnail is never touched.
    f.service.jobs.begin()->second.result.wait();
    // A finished job is not put in place by itself. The next buildPreviewInfo call collects it,
    // moves its file to the final name and drops the entry, which is why the wait comes first.
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, false);
    EXPECT_TRUE(f.service.jobs.empty());
    EXPECT_TRUE(fs::exists(thumbnailPath(asset.id, project.path(), false)));
    EXPECT_EQ(test::readFileText(thumbnailPath(asset.id, project.path(), true)), "edges thumbnail");
}

TEST(AssetPreviewService, TwoCallsQueueOneThumbnail)
{
    for (const bool gpuAccepts : {true, false}) {
        test::TempDir project;
        const AssetRecord asset = objAsset(project);
        Fixture f;
        f.installHook(gpuAccepts);
        f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
        f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
        // One call in both rounds: after a refusal the CPU job stands for the request, so the
        // second call does not ask the hook again.
        EXPECT_EQ(f.hookCalls, 1) << gpuAccepts;
        EXPECT_EQ(f.service.gpuRequests.size(), gpuAccepts ? 1u : 0u);
    }
}

// The columns and rows of a PNG that hold ink (any alpha), as [first, last]; first > last for none.
struct InkExtent {
    int width = 0;
    int height = 0;
    // The minimums start above any real pixel index and the maximums below 0, so the first inked
    // pixel replaces all four and a blank picture leaves first greater than last.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

InkExtent inkExtent(const fs::path& png)
{
    InkExtent ink;
    const DecodedImage image = decodeImageFile(png, ProjectFolder((png).parent_path()));
    // A picture that cannot be decoded returns a width of 0, which the caller's check on the width
    // catches.
    if (!image.pixels) return ink;
    ink.width = image.width;
    ink.height = image.height;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Four bytes per pixel with alpha at offset 3. In a picture 1024 wide, x = 2 and y = 1
            // give (1024 + 2) * 4 + 3 = 4107. The casts keep the product out of int arithmetic.
            if (image.pixels.get()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                    static_cast<std::size_t>(x)) *
                                       4 +
                                   3] == 0)
                continue;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    }
    return ink;
}

// A text asset's thumbnail is fitted by the mesh's own bounds (a line of text is far wider than a
// unit box): the whole text spans the picture's width inside its margins, none of it cut off. The
// GPU path is handed the same copy of the mesh.
TEST(AssetPreviewService, ATextThumbnailShowsTheWholeText)
{
    test::TempDir project;
    // The file gives the asset a source to sign. The mesh itself is generated below and stored in
    // the cache under the asset's id.
    test::writeFileText(project / "title.kavro-proc.json", "{}");
    AssetRecord asset;
    asset.id = "title";
    asset.name = "Title";
    asset.type = AssetKind::Procedural;
    asset.generatorId = "text";
    asset.source = "title.kavro-proc.json";
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    definition.parameters = {{"text", "Sheet tour"}};
    ProceduralGenerationContext context;
    context.progress = [](const GenerationProgress&) { return true; };
    Fixture f;
    f.meshes.store(asset.id, TextGenerator().generate(definition, context).mesh);
    const PreviewMesh& mesh = *f.meshes.getOrLoad(asset, project.path());
    // Makes sure the case is a real one: a mesh close to square would fit a unit box and pass
    // without its own bounds being used.
    ASSERT_GT(mesh.boundsWidth, 3.0f * mesh.boundsHeight);

    // Stays empty if the hook is not called, and holds a copy so the mesh can be examined after
    // the call has returned.
    std::optional<PreviewMesh> handed;
    f.service.gpuThumbnailHook = [&](const ThumbnailRequest&, const PreviewMesh& copy) {
        handed = copy;
        // Refusing after taking the copy makes the same call start a CPU job, so one build
        // exercises both routes.
        return false;
    };
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->boundsWidth, mesh.boundsWidth);
    EXPECT_EQ(handed->boundsHeight, mesh.boundsHeight);
    EXPECT_EQ(handed->previewPlaneAxis, mesh.previewPlaneAxis);
    EXPECT_EQ(handed->previewPlaneRotation, mesh.previewPlaneRotation);

    ASSERT_EQ(f.service.jobs.size(), 1u);
    f.service.jobs.begin()->second.result.wait();
    // Collects the finished job, which puts the picture at its final path for the check that
    // follows.
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    const InkExtent ink = inkExtent(thumbnailPath(asset.id, project.path(), true));
    ASSERT_EQ(ink.width, 1024);
    // The 12-pixel margins stay clear, and the text reaches across to them.
    EXPECT_GE(ink.minX, 11);
    // For a width of 1024 the limit is 1012, the mirror image of column 11 (1023 - 11). Both sides
    // thus allow one pixel of slack on the 12-pixel margin.
    EXPECT_LE(ink.maxX, ink.width - 12);
    EXPECT_GE(ink.minY, 11);
    EXPECT_LE(ink.maxY, ink.height - 12);
    // The limit is 1024 - 40 = 984. Text filling columns 12 to 1011 spans 999, so 15 pixels may be
    // lost to glyph shapes and rounding, but a text drawn too small fails.
    EXPECT_GE(ink.maxX - ink.minX, ink.width - 40) << ink.minX << " .. " << ink.maxX;
}

TEST(AssetPreviewService, GpuRequestExpiresAfterThirtySecondsAndIsQueuedAgain)
{
    test::TempDir project;
    const AssetRecord asset = objAsset(project);
    Fixture f;
    f.installHook(true);
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    ASSERT_EQ(f.service.gpuRequests.size(), 1u);

    f.now += std::chrono::seconds(30);
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    EXPECT_EQ(f.hookCalls, 1); // exactly 30 s is not yet too old

    // Now 30.001 s old, the request passes the limit, which shows that the comparison is strict.
    f.now += std::chrono::milliseconds(1);
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    EXPECT_EQ(f.hookCalls, 2);
    // The source is unchanged, so the new request has the same key and replaces the expired one
    // instead of joining it.
    ASSERT_EQ(f.service.gpuRequests.size(), 1u);
    // The age is counted from the new request, giving the renderer another full thirty seconds.
    EXPECT_EQ(f.service.gpuRequests.begin()->second.requestedAt, f.now);
}

TEST(AssetPreviewService, JobFinishingAfterInvalidationLeavesNoFile)
{
    test::TempDir project;
    const AssetRecord asset = objAsset(project);
    Fixture f;
    f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
    ASSERT_EQ(f.service.jobs.size(), 1u);
    const ThumbnailJob& job = f.service.jobs.begin()->second;
    // Both paths are copied because collecting the job erases its map entry, which would leave the
    // reference dangling.
    const fs::path jobPath = job.jobPath;
    const fs::path finalPath = job.finalPath;
    // Invalidation leaves the running job in the map, as the next line still waits on it. Its
    // result has to be thrown away later, when it is collected.
    f.service.invalidateAsset(asset.id);
    f.service.jobs.begin()->second.result.wait();

    // Any later call collects the job: here one for a sound, which queues nothing of its own.
    AssetRecord sound;
    sound.id = "sound";
    sound.type = AssetKind::Mp3;
    f.service.buildPreviewInfo(sound, project.path(), f.meshes, true);
    EXPECT_TRUE(f.service.jobs.empty());
    EXPECT_FALSE(fs::exists(jobPath));
    EXPECT_FALSE(fs::exists(finalPath));
    // With no queued signature left, the asset is free to be queued again.
    EXPECT_FALSE(f.service.queuedSignatures.contains(asset.id));
}

TEST(AssetPreviewService, ForgetAssetKeepsTheFillThumbnail)
{
    test::TempDir project;
    const std::string id = "asset-1";
    for (const fs::path& file : {previewMetadataPath(id, project.path()), thumbnailPath(id, project.path(), true),
                                 thumbnailPath(id, project.path(), false)})
        test::writeFileText(file, "x");
    AssetPreviewService service;
    service.metadata[id] = {};
    // Keys begin with the id and a colon. Matching on "asset-1" alone would also remove the entry
    // for "asset-1-2" below.
    service.gpuRequests[id + ":1:edges"] = {};
    service.gpuRequests[id + "-2:1:edges"] = {};
    service.forgetAsset(id, project.path());
    EXPECT_FALSE(fs::exists(previewMetadataPath(id, project.path())));
    EXPECT_FALSE(fs::exists(thumbnailPath(id, project.path(), true)));
    EXPECT_TRUE(fs::exists(thumbnailPath(id, project.path(), false)));
    EXPECT_TRUE(service.metadata.empty());
    ASSERT_EQ(service.gpuRequests.size(), 1u); // another asset whose id merely starts the same
}

TEST(AssetPreviewService, IdsThatAreNoPlainFileNameTouchNoFile)
{
    test::TempDir outer;
    // The project sits one level down, so a path that climbs out of it still lands inside the
    // temporary folder, where the test can see it.
    const fs::path root = outer / "project";
    fs::create_directories(root);
    // Covers the empty id, the two dot names, both kinds of slash and the colon, which on Windows
    // marks a drive or a stream. An empty path is the answer for each.
    for (const char* id : {"", ".", "..", "a/b", "a\\b", "a:b", "../../../x"}) {
        EXPECT_TRUE(previewMetadataPath(id, root).empty()) << id;
        EXPECT_TRUE(thumbnailPath(id, root, true).empty()) << id;
        EXPECT_TRUE(thumbnailPath(id, root, false).empty()) << id;
    }
    EXPECT_EQ(thumbnailPath("asset-1", root, false), root / "cache" / "previews" / "asset-1" / "thumbnail-fill.png");

    // "../../../x" below cache/previews would be outer/x: plant files there and check they survive.
    test::writeFileText(outer / "x" / "metadata.json", "planted");
    test::writeFileText(outer / "x" / "thumbnail.png", "planted");
    test::writeFileText(root / "mesh.obj", test::objText(test::gridMesh(2, 2)));
    AssetRecord asset;
    asset.id = "../../../x";
    asset.type = AssetKind::Obj;
    asset.source = "mesh.obj";
    Fixture f;
    f.installHook(true);
    const AssetPreviewInfo info = f.service.buildPreviewInfo(asset, root, f.meshes, true);
    // A refused id costs only the cache: the mesh is still loaded and its counts are taken from
    // memory.
    ASSERT_TRUE(info.available);
    EXPECT_EQ(info.vertexCount, info.mesh->vertices.size());
    // The hook would have accepted, so a count of 0 shows that the request was stopped before
    // reaching it.
    EXPECT_EQ(f.hookCalls, 0);
    EXPECT_TRUE(f.service.jobs.empty());
    // Forgetting deletes metadata.json and thumbnail.png, the very names planted in outer/x, so a
    // path built from the raw id would remove them.
    f.service.forgetAsset(asset.id, root);
    EXPECT_EQ(test::readFileText(outer / "x" / "metadata.json"), "planted");
    EXPECT_EQ(test::readFileText(outer / "x" / "thumbnail.png"), "planted");
    // Not even an empty cache folder may appear for such an id.
    EXPECT_FALSE(fs::exists(root / "cache"));
}

TEST(AssetPreviewService, RasterSignatureFollowsAReplacedPicture)
{
    test::TempDir project;
    AssetRecord asset;
    asset.id = "picture";
    asset.type = AssetKind::Raster;
    asset.source = "picture.png";
    Fixture f;
    // Both rounds share one service and one id, so the second has to notice the 8-pixel picture
    // although metadata for the 4-pixel one is already stored.
    for (const int side : {4, 8}) {
        test::RgbaPicture picture(side, side, test::kWhite);
        picture.set(1, 1, test::kBlack);
        test::writePngFixture(project / "picture.png", picture);
        const AssetPreviewInfo info = f.service.buildPreviewInfo(asset, project.path(), f.meshes, true);
        ASSERT_TRUE(info.raster) << info.error;
        EXPECT_EQ(info.width, side);
        const std::string bytes = test::readFileText(project / "picture.png");
        const std::string stored = test::readFileText(previewMetadataPath(asset.id, project.path()));
        // The expected value is hashed from the bytes now on disk, so metadata left over from the
        // first round would fail in the second.
        EXPECT_NE(stored.find("\"sourceSignature\": " + std::to_string(fnv1a64(bytes, 0x14650fb0739d0383ULL))),
                  std::string::npos)
            << side;
        EXPECT_TRUE(f.service.jobs.empty()); // rasters get no thumbnail
        f.meshes.invalidateAsset(asset.id);  // what the rescan does for a changed file
    }
}

} // namespace
} // namespace kavro_engine
