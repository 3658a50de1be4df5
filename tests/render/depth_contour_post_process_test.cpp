// The depth-contour post-process without a GPU: target sizes, the continuous-or-redraw decision
// and the SPIR-V file checks.

#include "render/depth_contour_post_process.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

TEST(FitPostTargetSize, KeepsTheLongerSideWithin1280)
{
    struct Case {
        uint32_t width, height, expectedWidth, expectedHeight;
    };
    // A longer side above 1280 scales both sides by 1280 / longer side. 4000 x 3 gives a height of
    // 0.96, which rounds to 1, and 2561 x 3 gives about 1.4994, also 1. Smaller sizes are not
    // enlarged, and 0 x 0 still yields a 1 x 1 target.
    const Case cases[] = {
        {3840, 2160, 1280, 720}, {1920, 1080, 1280, 720}, {1280, 720, 1280, 720}, {1, 1, 1, 1},       {0, 0, 1, 1},
        {1080, 1920, 720, 1280}, {4000, 3, 1280, 1},      {2561, 3, 1280, 1},     {2560, 5, 1280, 3}, // 2.5 rounds away
                                                                                                      // from zero
    };
    for (const Case& c : cases) {
        const PostTargetSize size = fitPostTargetSize(c.width, c.height);
        EXPECT_EQ(size.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expectedHeight) << c.width << "x" << c.height;
    }
}

TEST(DepthContourStep, DecidesBetweenFeedbackRedrawAndNothing)
{
    DepthContourLayerTargets last;
    last.hasResult = true;
    last.lastMediaSeconds = 10.0;
    last.lastSequenceKey = 7;
    last.lastSettingsHash = 99;
    last.lastPalettePreset = 1;

    struct Case {
        const char* name;
        bool hasResult;
        double seconds;
        uint64_t sequence;
        uint64_t settings;
        int64_t palette;
        float fps;
        bool continuous;
        bool redraw;
    };
    // At 24 fps, 2.5 frames last about 0.104 s, so the 0.125 s floor applies and a 0.2 s step is a
    // seek. At 12 fps they last about 0.208 s and the same step stays continuous. The
    // other-sequence and other-palette rows step only 0.04 s, so the changed key alone breaks
    // continuity.
    const Case cases[] = {
        {"unchanged", true, 10.0, 7, 99, 1, 24.0f, true, false},
        {"next frame", true, 10.0 + 1.0 / 24.0, 7, 99, 1, 24.0f, true, true},
        {"setting changed while paused", true, 10.0, 7, 100, 1, 24.0f, true, true},
        {"first draw", false, 10.0, 7, 99, 1, 24.0f, false, true},
        {"other sequence", true, 10.04, 8, 99, 1, 24.0f, false, true},
        {"other palette", true, 10.04, 7, 99, 2, 24.0f, false, true},
        {"seek forward", true, 10.2, 7, 99, 1, 24.0f, false, true},
        {"within 2.5 frames at 12 fps", true, 10.2, 7, 99, 1, 12.0f, true, true},
        {"within 0.125 s at high fps", true, 10.12, 7, 99, 1, 120.0f, true, true},
        {"seek backward", true, 9.9, 7, 99, 1, 24.0f, false, true},
        {"backward within tolerance", true, 10.0 - 0.0000005, 7, 99, 1, 24.0f, true, true},
    };
    for (const Case& c : cases) {
        // Work on a copy, so that a case which clears hasResult does not affect the next one.
        DepthContourLayerTargets targets = last;
        targets.hasResult = c.hasResult;
        DepthContourLayerInput input;
        input.mediaSeconds = c.seconds;
        input.sequenceKey = c.sequence;
        input.settingsHash = c.settings;
        input.palettePreset = c.palette;
        input.fps = c.fps;
        const DepthContourStep step = decideDepthContourStep(targets, input);
        EXPECT_EQ(step.continuous, c.continuous) << c.name;
        EXPECT_EQ(step.redraw, c.redraw) << c.name;
    }
}

TEST(LoadDepthContourSpirv, NamesTheFileItCannotUse)
{
    test::TempDir dir;
    const auto write = [&](const char* name, std::size_t bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(dir.path() / name, std::ios::binary) << std::string(bytes, '\x07');
        return dir.path() / name;
    };
    struct Case {
        std::filesystem::path path;
        std::string prefix;
    };
    // Zero is divisible by four yet is refused as a size of its own; six bytes would leave half a
    // 32-bit word.
    const Case cases[] = {
        {dir.path() / "missing.spv", "Cannot open shader: "},
        {write("empty.spv", 0), "Invalid SPIR-V shader size: "},
        {write("six.spv", 6), "Invalid SPIR-V shader size: "},
    };
    for (const Case& c : cases) {
        try {
            loadDepthContourSpirv(c.path);
            ADD_FAILURE() << c.path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.prefix + c.path.string());
        }
    }
    // Eight bytes make two words. Repeating one byte gives the same value in either byte order,
    // and content without the SPIR-V magic number loads, so the size is what decides here.
    EXPECT_EQ(loadDepthContourSpirv(write("eight.spv", 8)), (std::vector<uint32_t>{0x07070707u, 0x07070707u}));
}

} // namespace
} // namespace kavro_engine
