// The depth-sequence runtime: frame indices, decoded frames, the recent-frame and resident caches,
// and reopening when files change.

#include "assets/depth_sequence_runtime.hpp"
#include "document/document_constants.hpp"

#include "support/depth_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace kavro_engine {
namespace {

using test::failureMessage;

// Checks how a time becomes a frame index, and how the runtime opens, caches and drops what it
// reads for that index. A request opens the manifest's stream, or reuses it while its files keep
// their signature, then looks among the resident and recent frames before decoding. Preloading
// fills the resident set, which is not bound by the recent list's capacity. Many tests compare the
// returned pointers: the same pointer means a cached frame, a different one means it was read
// again.
TEST(DepthSequenceFrameIndex, FollowsTheFrameRateWithAndWithoutLooping)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        uint32_t frames;
        float fps;
        double seconds;
        bool loop;
        uint32_t expected;
    };
    // A frame lasts from its own time up to the next: 1.999 s at 24 fps is 47.976, so frame 47.
    // Looping wraps both ways: 10.5 s is 252 and 252 mod 48 is 12, while -2 s at 25 fps is -50,
    // which wraps to 46. Without looping the index is held between 0 and 47. At 25 fps, 1.16 s
    // must give 29 although the double product falls just below it, so plain truncation would be
    // one frame short. No frames, a rate of zero or less, and NaN all give 0.
    const Case cases[] = {
        {48, 24.0f, 0.0, false, 0},         {48, 24.0f, 1.0, false, 24},         {48, 24.0f, 1.0, true, 24},
        {48, 24.0f, 2.0, false, 47},        {48, 24.0f, 2.0, true, 0},           {48, 24.0f, -0.01, false, 0},
        {48, 24.0f, -0.01, true, 47},       {48, 24.0f, 1.999, false, 47},       {48, 24.0f, 10.5, true, 12},
        {48, 25.0f, 1.16, false, 29},       {48, 25.0f, 1.16, true, 29},         {48, 25.0f, 2.0, false, 47},
        {48, 25.0f, 2.0, true, 2},          {48, 25.0f, 0.039, false, 0},        {48, 25.0f, 0.04, true, 1},
        {48, 25.0f, -0.04, true, 47},       {48, 25.0f, -2.0, true, 46},         {0, 24.0f, 1.0, true, 0},
        {48, 0.0f, 1.0, false, 0},          {48, -24.0f, 1.0, true, 0},          {1, 24.0f, 5.0, true, 0},
        {48, 24.0f, std::nan(""), true, 0}, {48, 24.0f, std::nan(""), false, 0}, {48, 24.0f, inf, true, 0},
        {48, 24.0f, inf, false, 47},        {48, 24.0f, -inf, false, 0},         {48, 24.0f, 1e300, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(depthSequenceFrameIndex(c.frames, c.fps, c.seconds, c.loop), c.expected)
            << c.frames << " frames at " << c.fps << " fps, t=" << c.seconds << (c.loop ? " looped" : "");
    }
}

// Capacities of 0 and 1 are raised to 2, and larger ones are taken as given.
TEST(DepthSequenceRuntime, KeepsAtLeastTwoRecentFrames)
{
    EXPECT_EQ(DepthSequenceRuntime(0).frameCacheCapacity(), 2u);
    EXPECT_EQ(DepthSequenceRuntime(1).frameCacheCapacity(), 2u);
    EXPECT_EQ(DepthSequenceRuntime(8).frameCacheCapacity(), 8u);
}

TEST(DepthSequenceRuntime, DecodesEveryStreamOfAFrame)
{
    test::TempDir dir;
    const test::BundleFixture fixture = test::fullBundleFixture();
    const auto manifest = test::writeBundle(dir.path(), fixture);
    DepthSequenceRuntime runtime(8);

    // Half-way through frame 1, so rounding to the nearest start cannot be mistaken for the rule,
    // which is to round down.
    const auto frame = runtime.frameAt(manifest, 1.5 / 24.0, false);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->index, 1u);
    EXPECT_EQ(frame->width, 8u);
    EXPECT_EQ(frame->height, 8u);
    // The colour stream has its own size, 4 by 2, which need not match the 8 by 8 depth grid.
    EXPECT_EQ(frame->colorWidth, 4u);
    EXPECT_EQ(frame->colorHeight, 2u);
    EXPECT_EQ(frame->sourceWidth, 64u);
    EXPECT_EQ(frame->sourceHeight, 48u);
    EXPECT_EQ(frame->bandCount, 4u);
    EXPECT_EQ(frame->fps, 24.0f);
    EXPECT_EQ(frame->minDepth, 0.25f);
    EXPECT_EQ(frame->maxDepth, 8.0f);
    // The key is derived from the hash of the file signature, so it changes when the files do; the
    // reopening test relies on that.
    EXPECT_EQ(frame->frameKey, frame->signatureHash ^ 0x9E3779B97F4A7C15ull);

    // 8 by 8 samples for this frame alone. The size is asserted first because the loop indexes up
    // to it.
    ASSERT_EQ(frame->depth.size(), 64u);
    // The expected pattern is asked for by frame number, so reading at another frame's offset
    // would be caught.
    for (uint64_t i = 0; i < 64; ++i)
        ASSERT_EQ(frame->depth[i], test::fixtureDepthSample(1, i)) << i;
    // 4 by 2 pixels of three bytes each.
    ASSERT_EQ(frame->color.size(), 24u);
    for (uint64_t i = 0; i < 24; ++i)
        ASSERT_EQ(frame->color[i], test::fixtureColorByte(1, i)) << i;
    ASSERT_EQ(frame->segments.size(), 2u);
    const DepthSequenceSegment& second = frame->segments[1];
    EXPECT_EQ(second.x0, 1.0f);
    EXPECT_EQ(second.y0, 1.0f);
    EXPECT_EQ(second.x1, 1.0f);
    EXPECT_EQ(second.y1, 1.0f);
    EXPECT_EQ(second.band, 1u);
}

// Absent streams give empty vectors and zero sizes instead of an error, so a reader of the frame
// has to check for emptiness before using colour or segments.
TEST(DepthSequenceRuntime, LeavesAbsentStreamsEmpty)
{
    test::TempDir dir;
    const auto manifest = test::writeBundle(dir.path(), test::BundleFixture{});
    DepthSequenceRuntime runtime(8);
    const auto frame = runtime.frameAt(manifest, 0.0, true);
    EXPECT_EQ(frame->depth.size(), 64u);
    EXPECT_TRUE(frame->color.empty());
    EXPECT_EQ(frame->colorWidth, 0u);
    EXPECT_TRUE(frame->segments.empty());
    EXPECT_EQ(frame->bandCount, 0u);
}

TEST(DepthSequenceRuntime, KeepsTheMostRecentFrames)
{
    test::TempDir dir;
    test::BundleFixture fixture;
    // More frames than the capacity of 8, so that some have to be dropped.
    fixture.field.frameCount = 12;
    const auto manifest = test::writeBundle(dir.path(), fixture);
    DepthSequenceRuntime runtime(8);
    // Dividing by 24.0 gives the start time of the frame, which the runtime turns back into the
    // same index.
    const auto at = [&](uint32_t index) { return runtime.frameAt(manifest, index / 24.0, false); };

    // Holding this pointer to the end keeps the frame alive, so a frame read later cannot land at
    // the same address and pass for it.
    const auto first = at(0);
    EXPECT_EQ(at(0), first); // read once, then served from the list
    // Seven more frames fill the list to exactly eight with nothing dropped.
    for (uint32_t index = 1; index <= 7; ++index)
        at(index);
    EXPECT_EQ(runtime.recentFrameCount(), 8u);
    EXPECT_EQ(at(0), first); // still among the eight, now the most recent
    // Frame 0 was just used, so frame 1 is the oldest and makes room for 8. In the loop below each
    // frame pushes out the next one: reading 1 drops 2, reading 2 drops 3, and so on until reading
    // 7 drops 0.
    at(8);
    for (uint32_t index = 1; index <= 7; ++index)
        at(index);
    const auto reread = at(0); // eight other frames since: dropped and read again
    EXPECT_NE(reread, first);
    // The files did not change, so the new copy carries the same key even though it is another
    // object.
    EXPECT_EQ(reread->frameKey, first->frameKey);
    EXPECT_EQ(runtime.recentFrameCount(), 8u);
}

TEST(DepthSequenceRuntime, ServesPreloadedFramesFirst)
{
    test::TempDir dir;
    test::BundleFixture fixture;
    fixture.field.frameCount = 6;
    const auto preloaded = test::writeBundle(dir / "a", fixture);
    const auto other = test::writeBundle(dir / "b", fixture);
    // The smallest recent list, so that two frames of another sequence are enough to fill it.
    DepthSequenceRuntime runtime(2);

    const auto before = runtime.frameAt(preloaded, 0.0, false);
    const auto frames = runtime.preloadFrames(preloaded);
    ASSERT_EQ(frames.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(frames[i]->index, i);
    EXPECT_NE(frames[0], before); // read again for the resident set
    EXPECT_EQ(runtime.residentFrameCount(), 6u);
    // A second preload returns the very same frames, since the vectors compare equal only if their
    // pointers do.
    EXPECT_EQ(runtime.preloadFrames(preloaded), frames);

    // These two requests take both places in the recent list, so the preloaded frames asked for
    // next can only come from the resident set.
    runtime.frameAt(other, 0.0, false);
    runtime.frameAt(other, 1.0 / 24.0, false);
    EXPECT_EQ(runtime.frameAt(preloaded, 0.0, false), frames[0]);
    EXPECT_EQ(runtime.frameAt(preloaded, 5.0 / 24.0, false), frames[5]);

    runtime.clear();
    EXPECT_EQ(runtime.residentFrameCount(), 0u);
    EXPECT_EQ(runtime.recentFrameCount(), 0u);
    EXPECT_EQ(runtime.streamCount(), 0u);
    EXPECT_EQ(frames[3]->index, 3u); // holders keep their frames
}

TEST(DepthSequenceRuntime, ReopensASequenceWhoseFilesChanged)
{
    test::TempDir dir;
    const auto changed = test::writeBundle(dir / "changed", test::fullBundleFixture());
    // A second sequence that stays untouched, to show that reopening one leaves the other's stream
    // and frames alone.
    const auto steady = test::writeBundle(dir / "steady", test::fullBundleFixture());
    DepthSequenceRuntime runtime(8);
    const auto before = runtime.frameAt(changed, 0.0, false);
    const auto resident = runtime.preloadFrames(changed);
    const auto steadyFrame = runtime.frameAt(steady, 0.0, false);
    // Frame 0 was read once for each cache, and both copies carry the same key while the files are
    // unchanged.
    EXPECT_EQ(before->frameKey, resident[0]->frameKey);

    const auto field = dir / "changed" / "walk.dpt";
    // Only the time changes, not a byte of the content, so the signature must take in the
    // modification time. Five whole seconds are enough for file systems that store times coarsely.
    std::filesystem::last_write_time(field, std::filesystem::last_write_time(field) + std::chrono::seconds(5));
    // The change is noticed on this request; nothing tells the runtime about it beforehand.
    const auto after = runtime.frameAt(changed, 0.0, false);
    EXPECT_NE(after->frameKey, before->frameKey);
    EXPECT_NE(after->signatureHash, before->signatureHash);
    EXPECT_EQ(runtime.residentFrameCount(), 0u); // the changed stream's frames left both caches
    // The same pointer as before, so the other sequence was not read again.
    EXPECT_EQ(runtime.frameAt(steady, 0.0, false), steadyFrame);
    EXPECT_EQ(runtime.streamCount(), 2u);
}

TEST(DepthSequenceRuntime, SharesOneStreamAcrossSpellingsOfAPath)
{
    test::TempDir dir;
    const auto manifest = test::writeBundle(dir / "seq", test::BundleFixture{});
    DepthSequenceRuntime runtime(8);
    const auto frame = runtime.frameAt(manifest, 0.0, false);
    // No folder "x" exists, so the file system could not resolve this spelling; it matches because
    // the path is normalised as text before the lookup.
    EXPECT_EQ(runtime.frameAt(dir / "seq" / "." / "x" / ".." / "sequence.kavrodepth.json", 0.0, false), frame);
    EXPECT_EQ(runtime.streamCount(), 1u);
}

// What a preload will hold is known from the headers alone: no frame is read for it.
TEST(DepthSequenceRuntime, GivesASequencesExtentWithoutReadingAFrame)
{
    test::TempDir dir;
    const auto full = test::writeBundle(dir / "full", test::fullBundleFixture());
    const auto bare = test::writeBundle(dir / "bare", test::BundleFixture{});
    DepthSequenceRuntime runtime(8);
    const DepthSequenceExtent extent = runtime.extentOf(full);
    EXPECT_EQ(extent.frameCount, 3u);
    EXPECT_EQ(extent.width, 8u);
    EXPECT_EQ(extent.height, 8u);
    EXPECT_EQ(extent.colorWidth, 4u);
    EXPECT_EQ(extent.colorHeight, 2u);
    // Counted over the whole sequence: 3 frames with 2 segments each.
    EXPECT_EQ(extent.segmentCount, 6u);
    EXPECT_EQ(runtime.extentOf(bare).colorWidth, 0u);
    EXPECT_EQ(runtime.extentOf(bare).segmentCount, 0u);
    // Three calls but two streams, as the second call for the bare sequence reuses the one already
    // open.
    EXPECT_EQ(runtime.streamCount(), 2u);
    // Both counts are unsigned, so a sum of zero means that each is zero.
    EXPECT_EQ(runtime.residentFrameCount() + runtime.recentFrameCount(), 0u);

    // Every frame's samples, colour bytes and segments, beside a record of its own per frame.
    const uint64_t payload = 3 * (8 * 8 * 2 + 4 * 2 * 3) + 6 * sizeof(DepthSequenceSegment);
    // The payload is 3 * (128 + 24) = 456 bytes plus the six segments. The estimate must be above
    // that, to allow for the frame records, but by no more than 1024 bytes a frame.
    const uint64_t bytes = depthSequenceResidentBytes(extent);
    EXPECT_GT(bytes, payload);
    EXPECT_LE(bytes, payload + 3 * 1024);
    EXPECT_EQ(depthSequenceResidentBytes({}), 0u);
}

TEST(DepthSequenceRuntime, FailsOnlyTheFrameWithAnInvalidSegment)
{
    struct Case {
        const char* what;
        DepthSequenceSegment bad;
    };
    // The fixture has 4 bands, numbered 0 to 3, so 4 is the first value out of range.
    const Case cases[] = {
        {"NaN x0", {std::nanf(""), 0, 0, 0, 0}},
        {"infinite y1", {0, 0, 0, std::numeric_limits<float>::infinity(), 0}},
        {"band equal to the band count", {0, 0, 0, 0, 4}},
    };
    for (const Case& c : cases) {
        // Made afresh for each row, so no files carry over from the row before.
        test::TempDir dir;
        test::BundleFixture fixture = test::fullBundleFixture();
        // Only the second segment of frame 1 is spoiled, which leaves frames 0 and 2 readable.
        fixture.contours->frames[1][1] = c.bad;
        const auto manifest = test::writeBundle(dir.path(), fixture);
        DepthSequenceRuntime runtime(8);
        EXPECT_EQ(failureMessage([&] { runtime.frameAt(manifest, 1.0 / 24.0, false); }),
                  "DCT segment contains invalid coordinates or band")
            << c.what;
        // A frame that fails to decode is not put in the recent list, so asking for it again would
        // not return a half-read one.
        EXPECT_EQ(runtime.recentFrameCount(), 0u) << c.what;
        EXPECT_EQ(runtime.frameAt(manifest, 0.0, false)->segments.size(), 2u) << c.what;
        EXPECT_EQ(runtime.frameAt(manifest, 2.0 / 24.0, false)->index, 2u) << c.what;
        // Preloading goes through the frames in order and stops at frame 1, so frame 2 does not
        // become resident although it is valid.
        EXPECT_EQ(failureMessage([&] { runtime.preloadFrames(manifest); }),
                  "DCT segment contains invalid coordinates or band");
        EXPECT_EQ(runtime.residentFrameCount(), 1u) << c.what; // frame 0 stays
    }
}

TEST(DepthSequenceRuntime, KeepsNoStreamThatFailedToOpen)
{
    test::TempDir dir;
    test::BundleFixture fixture;
    const auto manifest = test::writeBundle(dir.path(), fixture);
    // The manifest stays valid and only the field's length is wrong, so the failure comes while
    // the stream is being opened.
    std::filesystem::resize_file(dir / "walk.dpt", 50);
    DepthSequenceRuntime runtime(8);
    EXPECT_EQ(failureMessage([&] { runtime.frameAt(manifest, 0.0, false); }),
              "DPT file size does not match its header");
    EXPECT_EQ(runtime.streamCount(), 0u);

    test::writeBundle(dir.path(), fixture); // repaired: the next request opens it
    EXPECT_EQ(runtime.frameAt(manifest, 0.0, false)->index, 0u);
    EXPECT_EQ(runtime.streamCount(), 1u);
}

// A stream of a project's sequence that leads out of the project through a link is not read, and the
// failure names it; without a project folder, or inside it, the same bundle plays.
TEST(DepthSequenceRuntime, RefusesAStreamThatLeadsOutOfTheProject)
{
    // Some systems do not let an ordinary user create symbolic links, and the whole test depends
    // on them.
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    test::TempDir dir;
    const auto project = dir / "project";
    const auto bundle = project / "assets" / "walk";
    const auto manifest = test::writeBundle(bundle, test::BundleFixture{});
    std::filesystem::create_directories(dir / "outside");
    // The field is moved out first, then a link takes its place under the same name, so the
    // manifest needs no change.
    std::filesystem::rename(bundle / "walk.dpt", dir / "outside" / "walk.dpt");
    std::filesystem::create_symlink(dir / "outside" / "walk.dpt", bundle / "walk.dpt");

    DepthSequenceRuntime runtime(8);
    // The project folder is set before the first request, so it already applies when the stream is
    // opened.
    runtime.setProjectFolder(project);
    EXPECT_EQ(failureMessage([&] { runtime.frameAt(manifest, 0.0, false); }),
              std::string(kPathLeavesFolderPrefix) + (bundle / "walk.dpt").string());
    EXPECT_EQ(runtime.streamCount(), 0u);

    // Without a project the bundle's own folder is the rule's: the link out of it is refused as well.
    DepthSequenceRuntime unconfined(8);
    EXPECT_EQ(failureMessage([&] { unconfined.frameAt(manifest, 0.0, false); }),
              std::string(kPathLeavesFolderPrefix) + (bundle / "walk.dpt").string());
    // The link has to go first: copy_file does not overwrite by default, and the link leads to the
    // very file being copied.
    std::filesystem::remove(bundle / "walk.dpt");
    std::filesystem::copy_file(dir / "outside" / "walk.dpt", bundle / "walk.dpt");
    // The runtime that refused this manifest earlier now plays it, so a refusal is not remembered.
    EXPECT_EQ(runtime.frameAt(manifest, 0.0, false)->index, 0u);

    // A ".." after a link ("lnk" leads to "other/deep"): here the name reads the copy in "other", an
    // unpacked copy of the project the bundle's own file. Neither the manifest nor a stream so named
    // is read.
    const auto other = project / "assets" / "other";
    std::filesystem::create_directories(other / "deep");
    // Copied before the link below is made, so "other" receives its own manifest and walk.dpt but
    // no "lnk".
    std::filesystem::copy(bundle, other, std::filesystem::copy_options::recursive);
    // A relative target is resolved from the folder that holds the link: "../other/deep" seen from
    // assets/walk is assets/other/deep. The file system therefore takes "lnk/.." to be
    // assets/other, while reading the path as plain text gives assets/walk.
    std::filesystem::create_directory_symlink(std::filesystem::path("..") / "other" / "deep", bundle / "lnk");
    const std::string refusal = "Refused: \"..\" after a link names another file once unpacked: ";
    DepthSequenceRuntime dotted(8);
    dotted.setProjectFolder(project);
    const auto dottedManifest = bundle / "lnk" / ".." / manifest.filename();
    EXPECT_EQ(failureMessage([&] { dotted.frameAt(dottedManifest, 0.0, false); }), refusal + dottedManifest.string());
    std::string text = test::readFileText(manifest);
    // The 10 covers walk.dpt with both its quotes, so the replacement has to bring its own.
    text.replace(text.find("\"walk.dpt\""), 10, "\"lnk/../walk.dpt\"");
    test::writeFileText(manifest, text);
    // The manifest is now reached by its plain path, so this refusal comes from the stream's name
    // and not from the manifest's.
    EXPECT_EQ(failureMessage([&] { dotted.frameAt(manifest, 0.0, false); }),
              refusal + (bundle / "lnk/../walk.dpt").string());
    EXPECT_EQ(dotted.streamCount(), 0u);
}

TEST(DepthSequenceSignatures, JoinTheMemberFilesThatTheStreamNames)
{
    test::TempDir dir;
    const auto manifest = test::writeBundle(dir.path(), test::BundleFixture{});
    DepthSequenceRuntime::Stream stream;
    // A member is named relative to the manifest's folder, so this stands for the file beside it.
    stream.field = "walk.dpt";
    const auto signature = depthSequenceStreamSignature(stream, manifest);
    // The manifest's signature comes first and the field's follows after a bar. The contour and
    // colour names are still empty and add nothing, not even a separator.
    EXPECT_EQ(signature, depthSequenceFileSignature(manifest) + "|" + depthSequenceFileSignature(dir / "walk.dpt"));
    stream.color = "absent.rgb";
    // A stream that is named but not there still adds a part, so the signature changes once the
    // file appears.
    EXPECT_EQ(depthSequenceStreamSignature(stream, manifest), signature + "|missing");
    // Known results of 64-bit FNV-1a. With no input the hash is its starting value, and the
    // one-letter case also covers the step made for each byte.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
}

} // namespace
} // namespace kavro_engine
