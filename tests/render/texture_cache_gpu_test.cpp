// TextureCache on a real device: reload on file change, pixel uploads by stamp and once, the
// alpha-mask texture, retirement of replaced textures and the growing descriptor pools.

#include "render/texture_cache.hpp"

#include "headless_gpu.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <vk_mem_alloc.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace kavro_engine;
using namespace kavro_engine::test;

namespace {

// A device, an allocator and a texture cache with four frame slots.
struct CacheFixture {
    explicit CacheFixture(uint32_t descriptorsPerPool = 8192)
    {
        VmaVulkanFunctions functions{};
        functions.vkGetInstanceProcAddr = vkGetInstanceProcAddr;
        functions.vkGetDeviceProcAddr = vkGetDeviceProcAddr;
        VmaAllocatorCreateInfo info{};
        info.physicalDevice = gpu.physicalDevice;
        info.device = gpu.device;
        info.instance = gpu.instance;
        info.vulkanApiVersion = VK_API_VERSION_1_1;
        info.pVulkanFunctions = &functions;
        checkVk(vmaCreateAllocator(&info, &allocator), "vmaCreateAllocator");
        cache.initialize(gpu.device, allocator, 4, descriptorsPerPool);
    }
    ~CacheFixture()
    {
        vkDeviceWaitIdle(gpu.device);
        cache.release();
        vmaDestroyAllocator(allocator);
    }

    // Runs one cache call inside a submitted command buffer.
    template <typename Call>
    CachedTexture* record(Call call)
    {
        CachedTexture* result = nullptr;
        gpu.submit([&](VkCommandBuffer commandBuffer) { result = call(commandBuffer); });
        return result;
    }

    HeadlessGpu gpu;
    VmaAllocator allocator = nullptr;
    TextureCache cache;
};

void bumpWriteTime(const std::filesystem::path& file)
{
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
}

} // namespace

TEST(TextureCacheGpu, ReloadsWhenTheFileChangesAndRetiresTheOldImage)
{
    CacheFixture f;
    TempDir dir;
    const std::filesystem::path file = dir / "paper.png";
    writePngFixture(file, RgbaPicture(4, 2, kWhite));

    CachedTexture* first = f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoad("paper", file, cb, 1); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 4);
    const VkImage firstImage = first->image;
    EXPECT_EQ(f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoad("paper", file, cb, 1); })->image,
              firstImage);
    f.cache.beginFrame(1);

    // Touched with the same size: reloaded, the entry keeps its address, the old image waits for slot 2.
    bumpWriteTime(file);
    CachedTexture* touched = f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoad("paper", file, cb, 2); });
    EXPECT_EQ(touched, first);
    EXPECT_EQ(f.cache.pendingReleaseCount(2), 2u); // the old image and the new staging buffer

    // Rewritten with another size: reloaded at the new size.
    writePngFixture(file, RgbaPicture(3, 5, kBlack));
    CachedTexture* resized = f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoad("paper", file, cb, 2); });
    EXPECT_EQ(resized->width, 3);
    EXPECT_EQ(resized->height, 5);
    f.cache.beginFrame(6); // slot 6 of four is slot 2
    EXPECT_EQ(f.cache.pendingReleaseCount(2), 0u);

    // Gone from disk: null, and the old texture stays in the map.
    std::filesystem::remove(file);
    EXPECT_EQ(f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoad("paper", file, cb, 0); }), nullptr);
    writePngFixture(dir / "other.png", RgbaPicture(2, 2, kWhite));
    EXPECT_EQ(resized->width, 3);
    // The same key for another path loads that path.
    CachedTexture* other =
        f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoad("paper", dir / "other.png", cb, 0); });
    EXPECT_EQ(other->width, 2);
}

TEST(TextureCacheGpu, PixelUploadsByStampAndOnce)
{
    CacheFixture f;
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    CachedTexture* first = f.record(
        [&](VkCommandBuffer cb) { return f.cache.createFromPixels("frame", pixels.data(), 2, 2, 7, cb, 0, true); });
    ASSERT_NE(first, nullptr);
    const VkImage image = first->image;
    EXPECT_EQ(f.record([&](VkCommandBuffer cb) {
                  return f.cache.createFromPixels("frame", pixels.data(), 2, 2, 7, cb, 0, true);
              })->image,
              image);
    CachedTexture* resized = f.record(
        [&](VkCommandBuffer cb) { return f.cache.createFromPixels("frame", pixels.data(), 4, 4, 7, cb, 0, true); });
    EXPECT_EQ(resized->width, 4);
    EXPECT_EQ(resized->contentStamp, 7u);

    CachedTexture* once = f.record(
        [&](VkCommandBuffer cb) { return f.cache.createFromPixelsOnce("thumb", pixels.data(), 2, 2, cb, 0, false); });
    const VkImage onceImage = once->image;
    CachedTexture* again = f.record(
        [&](VkCommandBuffer cb) { return f.cache.createFromPixelsOnce("thumb", pixels.data(), 4, 4, cb, 0, false); });
    EXPECT_EQ(again, once);
    EXPECT_EQ(again->image, onceImage);
    EXPECT_EQ(again->width, 2);

    EXPECT_EQ(f.cache.createFromPixels("", pixels.data(), 2, 2, 1, VK_NULL_HANDLE, 0, false), nullptr);
    EXPECT_EQ(f.cache.createFromPixelsOnce("x", nullptr, 2, 2, VK_NULL_HANDLE, 0, false), nullptr);
    EXPECT_EQ(f.cache.createFromPixels("x", pixels.data(), 0, 2, 1, VK_NULL_HANDLE, 0, false), nullptr);

    CachedTexture* white = f.record([&](VkCommandBuffer cb) { return f.cache.white(cb, 0); });
    EXPECT_EQ(f.cache.white(VK_NULL_HANDLE, 0), white); // uploaded once, no recording the second time
}

TEST(TextureCacheGpu, AlphaMaskTextureHasColourSizeAndReloadsOnlyOnChange)
{
    CacheFixture f;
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
        return f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoadWithAlpha(hand, mask, dir.path(), cb, 0); });
    };
    CachedTexture* combined = load();
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->width, 6);
    EXPECT_EQ(combined->height, 4);
    EXPECT_EQ(combined->sourcePath, dir / "hand.png");
    EXPECT_EQ(combined->maskPath, dir / "mask.png");
    const VkImage image = combined->image;
    EXPECT_EQ(load()->image, image);
    EXPECT_EQ(f.cache.pendingReleaseCount(0), 1u); // only the first upload's staging

    bumpWriteTime(dir / "mask.png");
    EXPECT_EQ(load(), combined);
    EXPECT_EQ(f.cache.pendingReleaseCount(0), 3u); // the mask change re-uploaded

    AssetRecord missing = mask;
    missing.source = "no-such-mask.png";
    EXPECT_EQ(f.record([&](VkCommandBuffer cb) { return f.cache.getOrLoadWithAlpha(hand, missing, dir.path(), cb, 0); }),
              nullptr);
    AssetRecord noId = hand;
    noId.id.clear();
    EXPECT_EQ(f.cache.getOrLoadWithAlpha(noId, mask, dir.path(), VK_NULL_HANDLE, 0), nullptr);
}

TEST(TextureCacheGpu, FullDescriptorPoolIsFollowedByAnother)
{
    CacheFixture f(2);
    const std::vector<uint8_t> pixels(4, 255);
    for (int i = 0; i < 5; ++i) {
        const std::string key = "t" + std::to_string(i);
        EXPECT_NE(f.record([&](VkCommandBuffer cb) {
                      return f.cache.createFromPixelsOnce(key, pixels.data(), 1, 1, cb, 0, false);
                  }),
                  nullptr);
    }
    EXPECT_EQ(f.cache.descriptorPoolCount(), 3u);

    // A replaced texture's set returns to its pool once its slot comes round, and is reused.
    f.record([&](VkCommandBuffer cb) { return f.cache.createFromPixels("t0", pixels.data(), 1, 1, 9, cb, 0, false); });
    f.cache.beginFrame(0);
    f.record([&](VkCommandBuffer cb) { return f.cache.createFromPixelsOnce("t5", pixels.data(), 1, 1, cb, 0, false); });
    EXPECT_EQ(f.cache.descriptorPoolCount(), 3u);
}
