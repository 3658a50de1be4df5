// TextureCache on a real device: reload on file change, pixel uploads by stamp and once, the
// alpha-mask texture, retirement of replaced textures, the growing descriptor pools, pictures the
// device cannot hold and pictures whose decoding passes the load budget.

#include "render/texture_cache.hpp"

#include "document/load_budget.hpp"
#include "render/texture_keys.hpp"
#include "renderer_gpu_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace kavro_engine;
using namespace kavro_engine::test;

namespace {

// A texture cache with four frame slots on the window fixture's device, allocating through the
// device's one allocator as the renderer does.
class TextureCacheGpu : public RendererGpuTest {
protected:
    void start(uint32_t descriptorsPerPool = 8192)
    {
        VulkanWindow& w = gpu->window;
        limits = readDeviceLimits(w.physicalDevice);
        cache.initialize(w.device, w.allocator, limits, 4, descriptorsPerPool);
    }

    void TearDown() override
    {
        if (gpu != nullptr) gpu->window.waitIdle(); // null when the window could not open
        cache.release();
        RendererGpuTest::TearDown();
    }

    // Runs one cache call inside a real frame, outside its render pass.
    template <typename Call> CachedTexture* record(Call call)
    {
        CachedTexture* result = nullptr;
        recordFrame([&](VkCommandBuffer commandBuffer) { result = call(commandBuffer); });
        return result;
    }

    DeviceLimits limits; // the device's, lowered by a test before it loads
    TextureCache cache;
};

void bumpWriteTime(const std::filesystem::path& file)
{
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
}

} // namespace

TEST_F(TextureCacheGpu, ReloadsWhenTheFileChangesAndRetiresTheOldImage)
{
    start();
    TempDir dir;
    const std::filesystem::path file = dir / "paper.png";
    writePngFixture(file, RgbaPicture(4, 2, kWhite));

    CachedTexture* first = record(
        [&](VkCommandBuffer cb) { return cache.getOrLoad("paper", file, cb, 1, ProjectFolder(file.parent_path())); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 4);
    const VkImage firstImage = first->image;
    EXPECT_EQ(record([&](VkCommandBuffer cb) {
                  return cache.getOrLoad("paper", file, cb, 1, ProjectFolder(file.parent_path()));
              })->image,
              firstImage);
    cache.beginFrame(1);

    // Touched with the same size: reloaded, the entry keeps its address, the old image waits for slot 2.
    bumpWriteTime(file);
    CachedTexture* touched = record(
        [&](VkCommandBuffer cb) { return cache.getOrLoad("paper", file, cb, 2, ProjectFolder(file.parent_path())); });
    EXPECT_EQ(touched, first);
    EXPECT_EQ(cache.pendingReleaseCount(2), 2u); // the old image and the new staging buffer

    // Rewritten with another size: reloaded at the new size.
    writePngFixture(file, RgbaPicture(3, 5, kBlack));
    CachedTexture* resized = record(
        [&](VkCommandBuffer cb) { return cache.getOrLoad("paper", file, cb, 2, ProjectFolder(file.parent_path())); });
    EXPECT_EQ(resized->width, 3);
    EXPECT_EQ(resized->height, 5);
    cache.beginFrame(6); // slot 6 of four is slot 2
    EXPECT_EQ(cache.pendingReleaseCount(2), 0u);

    // Gone from disk: null, and the old texture stays in the map.
    std::filesystem::remove(file);
    EXPECT_EQ(record([&](VkCommandBuffer cb) {
                  return cache.getOrLoad("paper", file, cb, 0, ProjectFolder(file.parent_path()));
              }),
              nullptr);
    writePngFixture(dir / "other.png", RgbaPicture(2, 2, kWhite));
    EXPECT_EQ(resized->width, 3);
    // The same key for another path loads that path.
    CachedTexture* other = record([&](VkCommandBuffer cb) {
        return cache.getOrLoad("paper", dir / "other.png", cb, 0, ProjectFolder(dir.path()));
    });
    EXPECT_EQ(other->width, 2);
}

TEST_F(TextureCacheGpu, PixelUploadsByStampAndOnce)
{
    start();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    CachedTexture* first = record(
        [&](VkCommandBuffer cb) { return cache.createFromPixels("frame", pixels.data(), 2, 2, 7, cb, 0, true); });
    ASSERT_NE(first, nullptr);
    const VkImage image = first->image;
    EXPECT_EQ(record([&](VkCommandBuffer cb) {
                  return cache.createFromPixels("frame", pixels.data(), 2, 2, 7, cb, 0, true);
              })->image,
              image);
    CachedTexture* resized = record(
        [&](VkCommandBuffer cb) { return cache.createFromPixels("frame", pixels.data(), 4, 4, 7, cb, 0, true); });
    EXPECT_EQ(resized->width, 4);
    EXPECT_EQ(resized->contentStamp, 7u);

    CachedTexture* once = record(
        [&](VkCommandBuffer cb) { return cache.createFromPixelsOnce("thumb", pixels.data(), 2, 2, cb, 0, false); });
    const VkImage onceImage = once->image;
    CachedTexture* again = record(
        [&](VkCommandBuffer cb) { return cache.createFromPixelsOnce("thumb", pixels.data(), 4, 4, cb, 0, false); });
    EXPECT_EQ(again, once);
    EXPECT_EQ(again->image, onceImage);
    EXPECT_EQ(again->width, 2);

    EXPECT_EQ(cache.createFromPixels("", pixels.data(), 2, 2, 1, VK_NULL_HANDLE, 0, false), nullptr);
    EXPECT_EQ(cache.createFromPixelsOnce("x", nullptr, 2, 2, VK_NULL_HANDLE, 0, false), nullptr);
    EXPECT_EQ(cache.createFromPixels("x", pixels.data(), 0, 2, 1, VK_NULL_HANDLE, 0, false), nullptr);

    CachedTexture* white = record([&](VkCommandBuffer cb) { return cache.white(cb, 0); });
    EXPECT_EQ(cache.white(VK_NULL_HANDLE, 0), white); // uploaded once, no recording the second time
}

TEST_F(TextureCacheGpu, AlphaMaskTextureHasColourSizeAndReloadsOnlyOnChange)
{
    start();
    TempDir dir;
    writePngFixture(dir / "hand.png", RgbaPicture(6, 4, Rgba{90, 60, 30, 255}));
    writePngFixture(dir / "mask.png", RgbaPicture(1, 1, Rgba{128, 0, 0, 255}));
    AssetRecord hand;
    hand.id = "asset-hand";
    hand.source = "hand.png";
    AssetRecord mask;
    mask.id = "asset-mask";
    mask.source = dir / "mask.png"; // absolute sources are used as they are

    auto load = [&] {
        return record([&](VkCommandBuffer cb) { return cache.getOrLoadWithAlpha(hand, mask, dir.path(), cb, 0); });
    };
    CachedTexture* combined = load();
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->width, 6);
    EXPECT_EQ(combined->height, 4);
    EXPECT_EQ(combined->sourcePath, dir / "hand.png");
    EXPECT_EQ(combined->maskPath, dir / "mask.png");
    const VkImage image = combined->image;
    EXPECT_EQ(load()->image, image);
    EXPECT_EQ(cache.pendingReleaseCount(0), 1u); // only the first upload's staging

    bumpWriteTime(dir / "mask.png");
    EXPECT_EQ(load(), combined);
    EXPECT_EQ(cache.pendingReleaseCount(0), 3u); // the mask change re-uploaded

    AssetRecord missing = mask;
    missing.source = "no-such-mask.png";
    EXPECT_EQ(record([&](VkCommandBuffer cb) { return cache.getOrLoadWithAlpha(hand, missing, dir.path(), cb, 0); }),
              nullptr);
    AssetRecord noId = hand;
    noId.id.clear();
    EXPECT_EQ(cache.getOrLoadWithAlpha(noId, mask, dir.path(), VK_NULL_HANDLE, 0), nullptr);
}

TEST_F(TextureCacheGpu, FullDescriptorPoolIsFollowedByAnother)
{
    start(2);
    const std::vector<uint8_t> pixels(4, 255);
    for (int i = 0; i < 5; ++i) {
        const std::string key = "t" + std::to_string(i);
        EXPECT_NE(record([&](VkCommandBuffer cb) {
                      return cache.createFromPixelsOnce(key, pixels.data(), 1, 1, cb, 0, false);
                  }),
                  nullptr);
    }
    EXPECT_EQ(cache.descriptorPoolCount(), 3u);

    // A replaced texture's set returns to its pool once its slot comes round, and is reused.
    record([&](VkCommandBuffer cb) { return cache.createFromPixels("t0", pixels.data(), 1, 1, 9, cb, 0, false); });
    cache.beginFrame(0);
    record([&](VkCommandBuffer cb) { return cache.createFromPixelsOnce("t5", pixels.data(), 1, 1, cb, 0, false); });
    EXPECT_EQ(cache.descriptorPoolCount(), 3u);
}

// Every loader checks a picture against the device before any Vulkan call sees it (the validation
// layer, which fails the test on any message, stays silent): a picture past the limits gets no
// texture, its key says why, and a file that fits again loads again.
TEST_F(TextureCacheGpu, APicturePastTheDevicesLimitsIsRefusedByEveryLoaderUntilItFits)
{
    start();
    ASSERT_LT(limits.maxImageDimension2D, 40000u);
    const std::string refusal = "picture of 40000 x 4 pixels passes the device's maxImageDimension2D of " +
                                std::to_string(limits.maxImageDimension2D) + " pixels";
    TempDir dir;
    const std::filesystem::path file = dir / "strip.png";
    writePngFixture(file, RgbaPicture(8, 2, kWhite));
    auto load = [&] {
        return record([&](VkCommandBuffer cb) {
            return cache.getOrLoad("strip", file, cb, 0, ProjectFolder(file.parent_path()));
        });
    };
    CachedTexture* fitting = load();
    ASSERT_NE(fitting, nullptr);

    // The file replaced by a strip too long for the device: the old picture is not drawn any more.
    writePngFixture(file, RgbaPicture(40000, 4, kBlack));
    EXPECT_EQ(load(), nullptr);
    EXPECT_EQ(cache.refusal("strip"), refusal);
    EXPECT_EQ(fitting->image, VK_NULL_HANDLE);
    EXPECT_EQ(load(), nullptr); // unchanged file: still refused
    EXPECT_EQ(cache.refusal("strip"), refusal);

    AssetRecord hand;
    hand.id = "asset-hand";
    hand.source = "strip.png";
    AssetRecord mask = hand;
    mask.id = "asset-mask";
    mask.source = "mask.png";
    writePngFixture(dir / "mask.png", RgbaPicture(1, 1, kWhite));
    EXPECT_EQ(record([&](VkCommandBuffer cb) { return cache.getOrLoadWithAlpha(hand, mask, dir.path(), cb, 0); }),
              nullptr);
    EXPECT_EQ(cache.refusal(alphaTextureKey(hand.id, mask.id)), refusal);

    const std::vector<uint8_t> strip(size_t{40000} * 4 * 4, 255);
    EXPECT_EQ(record([&](VkCommandBuffer cb) {
                  return cache.createFromPixelsOnce("once", strip.data(), 40000, 4, cb, 0, true);
              }),
              nullptr);
    EXPECT_EQ(cache.refusal("once"), refusal);
    EXPECT_EQ(record([&](VkCommandBuffer cb) {
                  return cache.createFromPixels("stamped", strip.data(), 40000, 4, 7, cb, 0, false);
              }),
              nullptr);
    EXPECT_EQ(cache.refusal("stamped"), refusal);
    // A new frame of a size that fits replaces the refusal under the same key.
    EXPECT_NE(record([&](VkCommandBuffer cb) {
                  return cache.createFromPixels("stamped", strip.data(), 400, 4, 8, cb, 0, false);
              }),
              nullptr);
    EXPECT_EQ(cache.refusal("stamped"), "");

    // The file rewritten to fit: loaded again under the same entry.
    writePngFixture(file, RgbaPicture(8, 2, kWhite));
    CachedTexture* again = load();
    EXPECT_EQ(again, fitting);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->image, VK_NULL_HANDLE);
    EXPECT_EQ(cache.refusal("strip"), "");

    // A picture within the long-side limit whose staging buffer passes the buffer limits.
    limits.maxMemoryAllocationSize = 1024;
    const std::vector<uint8_t> square(size_t{32} * 32 * 4, 255);
    EXPECT_EQ(record([&](VkCommandBuffer cb) {
                  return cache.createFromPixelsOnce("square", square.data(), 32, 32, cb, 0, false);
              }),
              nullptr);
    EXPECT_EQ(cache.refusal("square"),
              "staging buffer of 4096 bytes passes the device's maxMemoryAllocationSize of 1024 bytes");
}

// A file whose decoding passes the load budget (lowered here by an enclosing scope) is not drawn by
// either file loader: its key names the budget, the unchanged file is not decoded again, and the file
// loads once it changes.
TEST_F(TextureCacheGpu, APictureWhoseDecodingPassesTheLoadBudgetIsRefusedUntilItChanges)
{
    start();
    TempDir dir;
    const std::filesystem::path file = dir / "wide.png";
    writePngFixture(file, RgbaPicture(1200, 1200, kWhite));
    writePngFixture(dir / "mask.png", RgbaPicture(1, 1, kWhite));
    AssetRecord hand;
    hand.id = "asset-hand";
    hand.source = "wide.png";
    AssetRecord mask = hand;
    mask.id = "asset-mask";
    mask.source = "mask.png";
    const std::string refusal = "needs more than 4 MB of memory: " + file.string();
    auto load = [&] {
        return record([&](VkCommandBuffer cb) {
            return cache.getOrLoad("wide", file, cb, 0, ProjectFolder(file.parent_path()));
        });
    };
    auto loadWithAlpha = [&] {
        return record([&](VkCommandBuffer cb) { return cache.getOrLoadWithAlpha(hand, mask, dir.path(), cb, 0); });
    };
    {
        LoadBudgetScope lower(4'000'000);
        EXPECT_EQ(load(), nullptr);
        EXPECT_EQ(loadWithAlpha(), nullptr);
    }
    EXPECT_EQ(cache.refusal("wide"), refusal);
    EXPECT_EQ(cache.refusal(alphaTextureKey(hand.id, mask.id)), refusal);
    EXPECT_EQ(load(), nullptr); // unchanged file: not decoded again
    EXPECT_EQ(loadWithAlpha(), nullptr);

    bumpWriteTime(file);
    CachedTexture* loaded = load();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width, 1200);
    EXPECT_EQ(cache.refusal("wide"), "");
    EXPECT_NE(loadWithAlpha(), nullptr);
}
