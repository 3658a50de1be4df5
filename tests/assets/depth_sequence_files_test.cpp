// Validation of the DPT1, DCT1 and DVC1 stream files: limits, sizes and exact messages.

#include "assets/depth_sequence_files.hpp"

#include "support/depth_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>

namespace kavro_engine {
namespace {

using test::DctFixture;
using test::DptFixture;
using test::DvcFixture;
using test::failureMessage;

// Changes the length of a written fixture: by a delta, or to an absolute size.
struct Resize {
    // Used only when `to` is empty; 0 then leaves the file as written.
    int64_t delta = 0;
    // Wins over `delta` when set. In the tables below {-1, {}} drops the last byte, while {0, 20}
    // cuts the file to its first 20 bytes.
    std::optional<uint64_t> to;
};

void applyResize(const std::filesystem::path& path, const Resize& resize)
{
    if (resize.to) {
        std::filesystem::resize_file(path, *resize.to);
    } else if (resize.delta != 0) {
        // The size is made signed so that a negative delta can be added. The sum must not fall
        // below zero, or the cast back would ask for an enormous file.
        const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
        std::filesystem::resize_file(path, static_cast<uint64_t>(size + resize.delta));
    }
}

// The depth field that contour and color streams are checked against: 3 frames of 8 x 8, taken
// from a 64 x 48 source. A stream must repeat the frame count and source size; a color stream may
// have a width and height of its own.
const DepthFieldSummary kField{3, 8, 8, 64, 48};

// Each case edits a default fixture, writes it, resizes the file if asked and compares the
// validator's message, so a case should break one thing only, unless it tests which check comes
// first.
TEST(DepthFieldValidation, ChecksEveryLimitAndTheFileSize)
{
    const std::string limits = "DPT dimensions or frame count are outside supported limits";
    const std::string size = "DPT file size does not match its header";
    struct Case {
        const char* what;
        std::function<void(DptFixture&)> edit;
        Resize resize;
        std::string expected; // empty: valid
    };
    // The accepted ranges are 1 to 2000 frames, 8 to 1024 for width and height, and at least 1 for
    // the source sizes; the cases sit on both sides of these bounds. The cuts at the end follow
    // the header's 4-byte fields: the source height starts at byte 20, the reserved field at 24
    // and the maximum depth at 32, so a file of exactly 20 bytes fails on the source height.
    const Case cases[] = {
        {"valid", [](DptFixture&) {}, {}, ""},
        {"one frame", [](DptFixture& f) { f.frameCount = 1; }, {}, ""},
        {"2000 frames", [](DptFixture& f) { f.frameCount = 2000; }, {}, ""},
        {"1024 wide", [](DptFixture& f) { f.width = 1024; }, {}, ""},
        {"1024 high", [](DptFixture& f) { f.height = 1024; }, {}, ""},
        {"no frames", [](DptFixture& f) { f.frameCount = 0; }, {}, limits},
        {"2001 frames", [](DptFixture& f) { f.frameCount = 2001; }, {}, limits},
        {"7 wide", [](DptFixture& f) { f.width = 7; }, {}, limits},
        {"1025 wide", [](DptFixture& f) { f.width = 1025; }, {}, limits},
        {"7 high", [](DptFixture& f) { f.height = 7; }, {}, limits},
        {"1025 high", [](DptFixture& f) { f.height = 1025; }, {}, limits},
        {"zero source width", [](DptFixture& f) { f.sourceWidth = 0; }, {}, limits},
        {"zero source height", [](DptFixture& f) { f.sourceHeight = 0; }, {}, limits},
        // A hostile header is refused on its limits before anything is sized by it.
        {"hostile sizes",
         [](DptFixture& f) {
             // All three values are the 32-bit maximum, while the empty payload keeps the file on
             // disk small.
             f.frameCount = f.width = f.height = 0xFFFFFFFFu;
             f.payloadFrames = 0;
         },
         {},
         limits},
        {"limits before size",
         [](DptFixture& f) {
             // Both checks would fail here: 2001 frames is over the limit and one frame of payload
             // does not match it. Getting the limits message proves that the limits are tested
             // first.
             f.frameCount = 2001;
             f.payloadFrames = 1;
         },
         {},
         limits},
        {"largest header, no payload",
         [](DptFixture& f) {
             // Every value is at its upper limit, so the header passes and only the size check can
             // fail. It describes 2000 x 1024 x 1024 = 2,097,152,000 depth values that the file
             // does not hold.
             f.frameCount = 2000;
             f.width = f.height = 1024;
             f.payloadFrames = 0;
         },
         {},
         size},
        {"one byte short", [](DptFixture&) {}, {-1, {}}, size},
        {"one byte long", [](DptFixture&) {}, {1, {}}, size},
        {"reserved and depth range ignored",
         [](DptFixture& f) {
             // A minimum of 9 above a maximum of -1 is still accepted, so callers cannot rely on
             // the depth range being ordered.
             f.reserved = 0xFFFFFFFFu;
             f.minDepth = 9.0f;
             f.maxDepth = -1.0f;
         },
         {},
         ""},
        {"wrong magic", [](DptFixture& f) { f.magic = "DPT2"; }, {}, "Invalid DPT magic"},
        {"shorter than the magic", [](DptFixture&) {}, {0, 3}, "Truncated DPT header"},
        {"cut in the frame count", [](DptFixture&) {}, {0, 6}, "Truncated DPT frame count"},
        {"cut at 20 bytes", [](DptFixture&) {}, {0, 20}, "Truncated DPT source height"},
        {"cut in the reserved field", [](DptFixture&) {}, {0, 25}, "Truncated DPT reserved field"},
        {"cut in the maximum depth", [](DptFixture&) {}, {0, 35}, "Truncated DPT maximum depth"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps one edit from leaking into the next; the file itself
        // is written again under the same name.
        DptFixture fixture;
        c.edit(fixture);
        const auto path = dir / "field.dpt";
        test::writeDptFile(path, fixture);
        applyResize(path, c.resize);
        EXPECT_EQ(failureMessage([&] { validateDepthField(path, ProjectFolder((path).parent_path())); }), c.expected)
            << c.what;
    }
}

TEST(DepthFieldValidation, ReturnsTheHeaderSummary)
{
    test::TempDir dir;
    DptFixture fixture;
    // The five values all differ, so a summary that swapped two header fields would fail. They
    // also differ from the source size used by kField.
    fixture.frameCount = 5;
    fixture.width = 16;
    fixture.height = 9;
    fixture.sourceWidth = 1920;
    fixture.sourceHeight = 1080;
    test::writeDptFile(dir / "f.dpt", fixture);
    const DepthFieldSummary summary = validateDepthField(dir / "f.dpt", ProjectFolder((dir / "f.dpt").parent_path()));
    EXPECT_EQ(summary.frameCount, 5u);
    EXPECT_EQ(summary.width, 16u);
    EXPECT_EQ(summary.height, 9u);
    EXPECT_EQ(summary.sourceWidth, 1920u);
    EXPECT_EQ(summary.sourceHeight, 1080u);
}

TEST(DepthFieldValidation, NamesTheMissingFile)
{
    test::TempDir dir;
    const auto path = dir / "absent.dpt";
    // Each validator puts its own name for the stream before the path, so the message tells which
    // of the files is absent.
    EXPECT_EQ(failureMessage([&] { validateDepthField(path, ProjectFolder((path).parent_path())); }),
              "Cannot open depth field: " + path.string());
    EXPECT_EQ(failureMessage([&] { validateContourStream(path, ProjectFolder((path).parent_path()), kField); }),
              "Cannot open contour sequence: " + path.string());
    EXPECT_EQ(failureMessage([&] { validateColorStream(path, ProjectFolder((path).parent_path()), kField); }),
              "Cannot open depth color sequence: " + path.string());
    EXPECT_EQ(failureMessage([&] { requireFileSize(path); }), "Cannot read file size: " + path.string());
}

TEST(ContourStreamValidation, ChecksHeaderBlocksAndTrailingData)
{
    const std::string incompatible = "DCT header is incompatible with the DPT field";
    struct Case {
        const char* what;
        std::function<void(DctFixture&)> edit;
        Resize resize;
        std::string expected;
    };
    // Bands run from 2 to 64, and the frame count and source size must equal kField's. A segment
    // takes 20 bytes, so a delta of -20 leaves the last count announcing one segment more than the
    // file holds. Blocks are read one after another up to the header's frame count: a missing
    // block shows up as a cut segment count, and a byte left after the last block as trailing
    // data.
    const Case cases[] = {
        {"valid", [](DctFixture&) {}, {}, ""},
        {"two bands", [](DctFixture& f) { f.bandCount = 2; }, {}, ""},
        {"64 bands", [](DctFixture& f) { f.bandCount = 64; }, {}, ""},
        {"empty frames",
         [](DctFixture& f) {
             // Three blocks with no segments: a count of 0 is valid, but each frame still needs
             // its block.
             f.frames = {{}, {}, {}};
         },
         {},
         ""},
        {"depth range ignored",
         [](DctFixture& f) {
             f.minDepth = 1e30f;
             f.maxDepth = -5.0f;
         },
         {},
         ""},
        // Finiteness and band bounds are the frame reader's concern, not the validator's.
        {"bad segment values",
         [](DctFixture& f) {
             f.frames[1][0].band = 200;
             f.frames[1][0].x0 = NAN;
         },
         {},
         ""},
        {"one band", [](DctFixture& f) { f.bandCount = 1; }, {}, incompatible},
        {"65 bands", [](DctFixture& f) { f.bandCount = 65; }, {}, incompatible},
        {"too many bands", [](DctFixture& f) { f.bandCount = 0xFFFFFFFFu; }, {}, incompatible},
        {"frame count differs", [](DctFixture& f) { f.frameCount = 4; }, {}, incompatible},
        {"source width differs", [](DctFixture& f) { f.sourceWidth = 65; }, {}, incompatible},
        {"source height differs", [](DctFixture& f) { f.sourceHeight = 47; }, {}, incompatible},
        {"last block a segment short", [](DctFixture&) {}, {-20, {}}, "DCT segment data is truncated"},
        {"last block a byte short", [](DctFixture&) {}, {-1, {}}, "DCT segment data is truncated"},
        {"one byte of trailing data", [](DctFixture&) {}, {1, {}}, "DCT file contains trailing data"},
        {"a block missing", [](DctFixture& f) { f.frames.pop_back(); }, {}, "Truncated DCT segment count"},
        {"wrong magic", [](DctFixture& f) { f.magic = "DCT0"; }, {}, "Invalid DCT magic"},
        {"cut in the source width", [](DctFixture&) {}, {0, 10}, "Truncated DCT source width"},
        {"cut in the maximum depth", [](DctFixture&) {}, {0, 27}, "Truncated DCT maximum depth"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        DctFixture fixture;
        // The segments are filled in before the edit runs, because edits index into them or drop a
        // frame. Three frames match kField's count.
        fixture.frames = test::fixtureSegments(3, 2, fixture.bandCount);
        c.edit(fixture);
        const auto path = dir / "contours.dct";
        test::writeDctFile(path, fixture);
        applyResize(path, c.resize);
        EXPECT_EQ(failureMessage([&] { validateContourStream(path, ProjectFolder((path).parent_path()), kField); }),
                  c.expected)
            << c.what;
    }
}

TEST(ContourStreamValidation, BoundsTheSegmentsOfAFrame)
{
    test::TempDir dir;
    const auto path = dir / "contours.dct";
    DctFixture fixture;
    // One frame exactly at the limit of 200000 segments, which is 4,000,000 bytes of segment data.
    // The two empty frames keep the frame count at 3.
    fixture.frames = {std::vector<DepthSequenceSegment>(200000), {}, {}};
    test::writeDctFile(path, fixture);
    EXPECT_EQ(failureMessage([&] { validateContourStream(path, ProjectFolder((path).parent_path()), kField); }), "");

    // 200001 announced: refused on the count alone, nothing sized by it.
    test::patchU32(path, 28, 200001);
    // Byte 28, just after the header, holds the first frame's segment count. Only the count was
    // changed, so the file is now also one segment short for that frame; the limit message shows
    // that the count is checked before the data.
    EXPECT_EQ(failureMessage([&] { validateContourStream(path, ProjectFolder((path).parent_path()), kField); }),
              "DCT frame exceeds the supported segment limit");
    // The largest count a 32-bit field can hold; at 20 bytes a segment it would stand for over 85
    // GB.
    test::patchU32(path, 28, 0xFFFFFFFFu);
    EXPECT_EQ(failureMessage([&] { validateContourStream(path, ProjectFolder((path).parent_path()), kField); }),
              "DCT frame exceeds the supported segment limit");
}

TEST(ColorStreamValidation, ChecksHeaderAndFileSize)
{
    const std::string incompatible = "DVC header is incompatible with the DPT field";
    const std::string size = "DVC file size does not match its header";
    struct Case {
        const char* what;
        std::function<void(DvcFixture&)> edit;
        Resize resize;
        std::string expected;
    };
    // Unlike the depth field, whose sides start at 8, a color stream may be as small as 1 x 1; the
    // upper bound is 1024 for both. The frame count and source size must equal kField's, and a
    // mismatch gives the same message as a bad width or height. The fps field is read, so a cut
    // inside it is reported, but its value is not judged.
    const Case cases[] = {
        {"valid, own size unlike the field's", [](DvcFixture&) {}, {}, ""},
        {"1 x 1", [](DvcFixture& f) { f.width = f.height = 1; }, {}, ""},
        {"1024 wide", [](DvcFixture& f) { f.width = 1024; }, {}, ""},
        {"fps ignored", [](DvcFixture& f) { f.fps = -7.0f; }, {}, ""},
        {"zero width", [](DvcFixture& f) { f.width = 0; }, {}, incompatible},
        {"zero height", [](DvcFixture& f) { f.height = 0; }, {}, incompatible},
        {"1025 wide", [](DvcFixture& f) { f.width = 1025; }, {}, incompatible},
        {"1025 high", [](DvcFixture& f) { f.height = 1025; }, {}, incompatible},
        {"frame count differs", [](DvcFixture& f) { f.frameCount = 2; }, {}, incompatible},
        {"source width differs", [](DvcFixture& f) { f.sourceWidth = 63; }, {}, incompatible},
        {"source height differs", [](DvcFixture& f) { f.sourceHeight = 49; }, {}, incompatible},
        {"largest header, no payload",
         [](DvcFixture& f) {
             // The sides are at their upper limit and the frame count is left matching, so the
             // header is accepted and the missing payload is caught by the size check.
             f.width = f.height = 1024;
             f.payloadFrames = 0;
         },
         {},
         size},
        {"one byte short", [](DvcFixture&) {}, {-1, {}}, size},
        {"one byte long", [](DvcFixture&) {}, {1, {}}, size},
        {"wrong magic", [](DvcFixture& f) { f.magic = "DVC9"; }, {}, "Invalid DVC magic"},
        {"cut in the fps", [](DvcFixture&) {}, {0, 26}, "Truncated DVC fps"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        DvcFixture fixture;
        c.edit(fixture);
        const auto path = dir / "color.rgb";
        test::writeDvcFile(path, fixture);
        applyResize(path, c.resize);
        EXPECT_EQ(failureMessage([&] { validateColorStream(path, ProjectFolder((path).parent_path()), kField); }),
                  c.expected)
            << c.what;
    }
}

TEST(StreamFieldReaders, ReadLittleEndianAndNameTheCutField)
{
    // The length of 10 is passed because the text contains zero bytes, at which a plain C string
    // would end. The reads below share one stream, so their order matters: four bytes, four bytes,
    // one byte, and a single byte left over.
    std::istringstream in(std::string("\x01\x02\x03\x04\x00\x00\x80\x3f\x07\xAA", 10));
    EXPECT_EQ(readU32Field(in, "a"), 0x04030201u);
    // The bytes 00 00 80 3f, lowest first, form 0x3F800000, which is 1.0 as an IEEE float.
    EXPECT_EQ(readF32Field(in, "b"), 1.0f);
    EXPECT_EQ(readU8Field(in, "c"), 7u);
    // Only the byte 0xAA is left where four are needed. The label passed in becomes the end of the
    // message, so a caller chooses how the cut field is named.
    EXPECT_EQ(failureMessage([&] { readU32Field(in, "DCT x0"); }), "Truncated DCT x0");
    std::istringstream empty;
    EXPECT_EQ(failureMessage([&] { readU8Field(empty, "DCT band"); }), "Truncated DCT band");
    // The bytes found come first, then the expected magic, then the name used in the message: DPT1
    // where DVC1 is wanted is reported as a bad DVC magic.
    EXPECT_EQ(failureMessage([&] {
                  requireMagic(StreamMagic{'D', 'P', 'T', '1'}, "DVC1", "DVC");
              }),
              "Invalid DVC magic");
}

// A stream file that is a folder or a FIFO is refused at its open with the usual reason; a FIFO
// without a writer would otherwise hold the open for ever.
TEST(DepthStreamFiles, FoldersAndFifosAreRefusedAtTheOpen)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder.dpt");
    std::vector<std::filesystem::path> inputs = {dir / "folder.dpt"};
    // Where no FIFO can be made, the folder is still tested.
    if (test::makeFifo(dir / "fifo.dpt")) inputs.push_back(dir / "fifo.dpt");
    for (const std::filesystem::path& input : inputs) {
        // The reason is the same for every validator and for openStreamFile: the prefix that a
        // caller uses for a file that cannot be opened does not appear here.
        const std::string notRegular = "Not a regular file (a folder, FIFO or device?): " + input.string();
        EXPECT_EQ(failureMessage([&] { validateDepthField(input, ProjectFolder((input).parent_path())); }), notRegular);
        EXPECT_EQ(failureMessage([&] { validateContourStream(input, ProjectFolder((input).parent_path()), kField); }),
                  notRegular);
        EXPECT_EQ(failureMessage([&] { validateColorStream(input, ProjectFolder((input).parent_path()), kField); }),
                  notRegular);
        EXPECT_EQ(failureMessage([&] { openStreamFile(input, ProjectFolder((input).parent_path()), "Cannot open: "); }),
                  notRegular);
    }
    // A path that does not exist takes the other branch: the caller's prefix followed by the path.
    const auto missing = dir / "missing.dpt";
    EXPECT_EQ(failureMessage([&] { openStreamFile(missing, ProjectFolder((missing).parent_path()), "Cannot open: "); }),
              "Cannot open: " + missing.string());
}

} // namespace
} // namespace kavro_engine
