// The depth-contour post-process on the GPU, inside the renderer on a real window: unchanged inputs
// record nothing, a media-time jump drops the feedback trail, targets retire by frame slot, the
// descriptor pool grows, and a missing shader names its file.

#include "render/depth_contour_post_process.hpp"
#include "render/kavro_renderer.hpp"
#include "render/vertex_formats.hpp"

#include "support/gui/gpu_window_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Mesa's llvmpipe (lavapipe) keeps the only pointers to two small blocks that its JIT-compiled
// texture sampling code callocs inside JIT memory, which LeakSanitizer does not scan: every sampled
// draw reports them at exit, with no symbol to match but the allocator. Only calloc'd blocks are
// exempt; leaks through new and malloc are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__interceptor_calloc\n";
}

namespace kavro_engine {
namespace {

// The post-process targets of a 1280 x 720 project are drawn into a 320 x 240 window.
constexpr uint32_t kProjectWidth = 1280;
constexpr uint32_t kProjectHeight = 720;

// The build compiles the shaders into "shaders" beside the test programs, where CTest runs them.
std::filesystem::path testShaderFolder()
{
    return std::filesystem::current_path() / "shaders";
}

// A frame of a shallow, even depth field whose stored contours fill a rectangle with opaque
// threshold-level lines (ten levels, lines at level 3, the threshold of a frame whose highest
// level is 4), so that the rectangle lights up in the feedback image.
std::shared_ptr<DepthSequenceFrame> rectangleFrame(float x0, float x1, float y0, float y1)
{
    auto frame = std::make_shared<DepthSequenceFrame>();
    frame->width = 16;
    frame->height = 16;
    frame->bandCount = 10;
    frame->fps = 24.0f;
    frame->depth.assign(16 * 16, 13107); // 0.2
    for (float y = y0; y <= y1; y += 0.0015f)
        frame->segments.push_back({x0, y, x1, y, 3});
    frame->segments.push_back({0.0f, 0.0f, 0.001f, 0.0f, 4});
    return frame;
}

class DepthContourGpuTest : public test::GpuWindowFixture {
protected:
    void SetUp() override
    {
        test::GpuWindowFixture::SetUp();
        VulkanWindow& w = gpu->window;
        renderer.initialize(RendererSetup{w.instance, w.physicalDevice, w.device, w.allocator, w.imguiWindow.RenderPass,
                                          w.imguiWindow.SurfaceFormat.format, static_cast<uint32_t>(w.msaaSamples),
                                          testShaderFolder(), w.imguiWindow.ImageCount});
        const uint8_t field[4] = {51, 51, 51, 255};
        gpu->readBackFrame({}, [&](VkCommandBuffer cmd) {
            fieldTexture = renderer.textureCache.createFromPixels("field", field, 1, 1, 1, cmd, 0, false);
            colorTexture = renderer.textureCache.white(cmd, 0);
        });
        ASSERT_NE(fieldTexture, nullptr);
        ASSERT_NE(colorTexture, nullptr);
    }

    void TearDown() override
    {
        if (gpu != nullptr) gpu->window.waitIdle(); // null when the window could not open
        renderer.destroyBuffer(quad);
        renderer.shutdown();
        test::GpuWindowFixture::TearDown();
    }

    DepthContourLayerInput input(const std::string& key, double seconds,
                                 std::shared_ptr<const DepthSequenceFrame> frame) const
    {
        DepthContourLayerInput layer;
        layer.layerKey = key;
        layer.fieldSet = fieldTexture->descriptorSet;
        layer.colorSet = colorTexture->descriptorSet;
        layer.sequenceKey = 42;
        layer.settingsHash = 7;
        layer.mediaSeconds = seconds;
        layer.fps = 24.0f;
        layer.frame = std::move(frame);
        DepthContourParams& p = layer.params;
        p.mediaSeconds = static_cast<float>(seconds);
        p.projectAspect = 16.0f / 9.0f;
        p.holeWidth = 40.0f; // the hole spans the whole layer
        p.holeHeight = 40.0f;
        p.holeFeather = 0.002f;
        p.ambient = 1.0f;
        p.contourStrength = 1.0f;
        p.palettePeriod = 11.0f;
        p.kavroMix = 1.0f;
        const float a[4] = {0.08f, 0.72f, 1.0f, 1.0f};
        const float b[4] = {1.0f, 0.2f, 0.86f, 1.0f};
        std::memcpy(p.fiberColorA, a, sizeof a);
        std::memcpy(p.fiberColorB, b, sizeof b);
        p.feedback = 1.0f;
        p.sourceAspect = 1.0f;
        return layer;
    }

    // Records the post-process in a real frame with the window's current slot, then draws the
    // layer's feedback image over the whole window and reads the frame back.
    test::FrameReadback recordAndShow(const std::vector<DepthContourLayerInput>& inputs, const std::string& key)
    {
        return gpu->readBackFrame([&](VkCommandBuffer cmd) { drawResult(cmd, renderer.depthContour.resultFor(key)); },
                                  [&](VkCommandBuffer cmd) {
                                      const uint32_t slot = gpu->window.imguiWindow.SemaphoreIndex;
                                      renderer.beginFrameSlot(slot);
                                      renderer.depthContour.record(cmd, kProjectWidth, kProjectHeight, slot, inputs);
                                  });
    }

    void drawResult(VkCommandBuffer cmd, const DepthContourResult& result)
    {
        if (!result.valid) return;
        const float w = static_cast<float>(gpu->window.imguiWindow.Width);
        const float h = static_cast<float>(gpu->window.imguiWindow.Height);
        const CanvasVertex corners[6] = {
            {0, 0, 1, 1, 1, 1, 0, 0, 0}, {w, 0, 1, 1, 1, 1, 1, 0, 0}, {w, h, 1, 1, 1, 1, 1, 1, 0},
            {0, 0, 1, 1, 1, 1, 0, 0, 0}, {w, h, 1, 1, 1, 1, 1, 1, 0}, {0, h, 1, 1, 1, 1, 0, 1, 0},
        };
        renderer.createBuffer(quad, sizeof corners);
        std::memcpy(quad.mapped, corners, sizeof corners);
        vmaFlushAllocation(renderer.allocator, quad.allocation, 0, sizeof corners);
        const VkViewport viewport{0.0f, 0.0f, w, h, 0.0f, 1.0f};
        const VkRect2D scissor{{0, 0}, {static_cast<uint32_t>(w), static_cast<uint32_t>(h)}};
        vkCmdSetViewport(cmd, 0, 1, &viewport);
        vkCmdSetScissor(cmd, 0, 1, &scissor);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.texturePipeline);
        const float push[4] = {w, h, 0.0f, 0.0f};
        vkCmdPushConstants(cmd, renderer.textureLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, push);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.textureLayout, 0, 1, &result.feedbackSet,
                                0, nullptr);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &quad.buffer, &offset);
        vkCmdDraw(cmd, 6, 1, 0, 0);
    }

    // Mean brightness of a window rectangle given in fractions of the window.
    static double brightness(const test::FrameReadback& frame, float x0, float x1, float y0, float y1)
    {
        double sum = 0.0;
        int count = 0;
        for (int y = static_cast<int>(y0 * static_cast<float>(frame.height));
             y < static_cast<int>(y1 * static_cast<float>(frame.height)); ++y)
            for (int x = static_cast<int>(x0 * static_cast<float>(frame.width));
                 x < static_cast<int>(x1 * static_cast<float>(frame.width)); ++x) {
                const auto p = frame.pixel(x, y);
                sum += (p[0] + p[1] + p[2]) / 3.0;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    }

    KavroRenderer renderer;
    CachedTexture* fieldTexture = nullptr;
    CachedTexture* colorTexture = nullptr;
    GpuBuffer quad;
};

TEST_F(DepthContourGpuTest, UnchangedInputsRecordNoSecondPassAndKeepTheResult)
{
    const auto frame = rectangleFrame(0.1f, 0.4f, 0.2f, 0.45f);
    const std::vector<DepthContourLayerInput> inputs = {input("layer", 1.0, frame)};
    recordAndShow(inputs, "layer");
    const DepthContourResult first = renderer.depthContour.resultFor("layer");
    ASSERT_TRUE(first.valid);

    // A redraw would have written the other image of the feedback pair.
    recordAndShow(inputs, "layer");
    const DepthContourResult second = renderer.depthContour.resultFor("layer");
    EXPECT_EQ(second.feedbackSet, first.feedbackSet);
    EXPECT_EQ(second.blurredSet, first.blurredSet);

    recordAndShow({input("layer", 1.0 + 1.0 / 24.0, frame)}, "layer");
    EXPECT_NE(renderer.depthContour.resultFor("layer").feedbackSet, first.feedbackSet);
    EXPECT_FALSE(renderer.depthContour.resultFor("other").valid);
}

TEST_F(DepthContourGpuTest, MediaTimeJumpDropsTheFeedbackTrail)
{
    // Left rectangle first, then only the right one: a continuous step keeps the left one as a
    // trail, a seek starts from the new frame alone.
    const auto left = rectangleFrame(0.1f, 0.4f, 0.2f, 0.45f);
    const auto right = rectangleFrame(0.6f, 0.9f, 0.2f, 0.45f);
    struct Case {
        const char* name;
        double nextSeconds;
        bool trailExpected;
    };
    const Case cases[] = {{"next frame", 2.0 + 1.0 / 24.0, true}, {"seek", 9.0, false}};
    for (const Case& c : cases) {
        const std::string key = c.name;
        const test::FrameReadback before = recordAndShow({input(key, 2.0, left)}, key);
        const test::FrameReadback after = recordAndShow({input(key, c.nextSeconds, right)}, key);
        const double leftBefore = brightness(before, 0.15f, 0.35f, 0.25f, 0.4f);
        const double leftAfter = brightness(after, 0.15f, 0.35f, 0.25f, 0.4f);
        const double rightAfter = brightness(after, 0.65f, 0.85f, 0.25f, 0.4f);
        const double ground = brightness(after, 0.15f, 0.35f, 0.6f, 0.9f);
        EXPECT_GT(leftBefore, ground + 40.0) << c.name;
        EXPECT_GT(rightAfter, ground + 40.0) << c.name;
        if (c.trailExpected)
            EXPECT_GT(leftAfter, ground + 40.0) << c.name;
        else
            EXPECT_LT(leftAfter, ground + 10.0) << c.name;
    }
}

TEST_F(DepthContourGpuTest, ResizedTargetsWaitForTheirFrameSlot)
{
    DepthContourPostProcess post;
    post.initialize(gpu->window.device, renderer.allocator, renderer.textureCache.descriptorSetLayout,
                    renderer.textureCache.sampler, testShaderFolder(), 3);
    const std::vector<DepthContourLayerInput> inputs = {input("layer", 1.0, rectangleFrame(0.1f, 0.4f, 0.2f, 0.4f))};
    gpu->readBackFrame({}, [&](VkCommandBuffer cmd) {
        post.record(cmd, 640, 360, 0, inputs);
        post.record(cmd, 1920, 1080, 1, inputs); // new size: the first targets retire into slot 1
    });
    EXPECT_EQ(post.retiredTargetCount(), 1u);
    gpu->readBackFrame({}, [&](VkCommandBuffer cmd) {
        post.record(cmd, 1920, 1080, 2, inputs);
        post.record(cmd, 1920, 1080, 0, inputs);
    });
    EXPECT_EQ(post.retiredTargetCount(), 1u);
    gpu->readBackFrame({}, [&](VkCommandBuffer cmd) { post.record(cmd, 1920, 1080, 1, inputs); });
    EXPECT_EQ(post.retiredTargetCount(), 0u);
    EXPECT_TRUE(post.resultFor("layer").valid);

    // A layer missing from a frame retires too, unless targets are retained after a preload.
    gpu->readBackFrame({}, [&](VkCommandBuffer cmd) { post.record(cmd, 1920, 1080, 2, {}); });
    EXPECT_FALSE(post.resultFor("layer").valid);
    EXPECT_EQ(post.retiredTargetCount(), 1u);
    gpu->window.waitIdle();
    post.destroy();
}

TEST_F(DepthContourGpuTest, FullDescriptorPoolIsJoinedByAnother)
{
    // Four sets per layer and 256 per pool: the 65th layer needs a second pool.
    DepthContourPostProcess post;
    post.initialize(gpu->window.device, renderer.allocator, renderer.textureCache.descriptorSetLayout,
                    renderer.textureCache.sampler, testShaderFolder(), 3);
    std::vector<std::string> keys;
    for (int i = 0; i < 65; ++i)
        keys.push_back("layer-" + std::to_string(i));
    post.prepareTargets(1, 1, keys);
    EXPECT_EQ(post.descriptorPoolCount(), 2u);
    gpu->window.waitIdle();
    post.destroy();
    EXPECT_EQ(post.descriptorPoolCount(), 0u);
}

TEST_F(DepthContourGpuTest, MissingShaderFileNamesItsPath)
{
    test::TempDir empty;
    DepthContourPostProcess post;
    try {
        post.initialize(gpu->window.device, renderer.allocator, renderer.textureCache.descriptorSetLayout,
                        renderer.textureCache.sampler, empty.path());
        ADD_FAILURE() << "initialize succeeded without shaders";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open shader: " + (empty.path() / "depth_contour.vert.spv").string());
    }
    post.destroy();
}

} // namespace
} // namespace kavro_engine
