#pragma once

// Sampled textures made from image files and raw RGBA8 pixel blocks, each with its own descriptor
// set, kept under string keys for the life of the renderer. Uploads are recorded into the current
// frame's command buffer and never wait for the GPU: staging buffers and replaced images are
// retired by frame slot and released when the slot comes up again. A picture the device cannot hold
// is refused before any Vulkan call sees it, and a file whose decoding passes the load budget before
// its pixels are made: its key keeps the reason and no image.

#include "document/asset_records.hpp"
#include "render/descriptor_pools.hpp"
#include "render/frame_retirement.hpp"
#include "vulkan/device_limits.hpp"
#include "vulkan/mapped_buffer.hpp"
#include "assets/image_decode.hpp"
#include "document/project_folder.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

struct CachedTexture {
    VkImage image = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    VkImageView view = VK_NULL_HANDLE;
    VkDescriptorSet descriptorSet = VK_NULL_HANDLE;   // binding 0: the cache's sampler and this view
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE; // the pool the set came from
    int32_t width = 0;
    int32_t height = 0;
    std::filesystem::path sourcePath; // empty for pixel uploads
    uint64_t sourceSize = 0;
    int64_t sourceWriteTime = 0; // file-clock ticks
    std::filesystem::path maskPath;
    uint64_t maskSize = 0;
    int64_t maskWriteTime = 0;
    uint64_t contentStamp = 0; // caller's version of a pixel upload
    // Why there is no image: the picture passes the device's limits or its objects could not be made
    // ("picture of 40000 x 4 pixels passes the device's maxImageDimension2D of 16384 pixels"), or its
    // decoding passes the load budget ("needs more than 1000 MB of memory: " + path; no size then).
    std::string refusal;

    bool isStale(const std::filesystem::path& path) const;
    bool isStaleWithMask(const std::filesystem::path& colorPath, const std::filesystem::path& maskPathNow) const;
    // Refused, and the files are those it was refused for: not decoded again until they change.
    bool isRefused(const std::filesystem::path& path) const;
    bool isRefusedWithMask(const std::filesystem::path& colorPath, const std::filesystem::path& maskPathNow) const;
};

// The asset's source when absolute, else the project folder joined with it.
std::filesystem::path resolveAssetSourcePath(const AssetRecord& asset, const std::filesystem::path& projectFolder);

class TextureCache {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache() { release(); }

    // limits: the device's, checked before every texture is made; the record is the owner's (the
    // renderer's, which tests lower) and must outlive the cache. frameSlotCount: the window's frames
    // in flight; descriptorsPerPool: sets per descriptor pool (a full pool is followed by another).
    void initialize(VkDevice device, VmaAllocator allocator, const DeviceLimits& limits, uint32_t frameSlotCount = 3,
                    uint32_t descriptorsPerPool = 8192);
    // Releases what frames recorded with this slot kept alive; call after that slot's fence wait.
    void beginFrame(uint32_t frameSlot);

    // Every loader returns null when there is nothing to show: a picture that cannot be read or
    // decoded, or one the device, the load budget or the project's rule refused (then refusal(key)
    // says why).
    CachedTexture* white(VkCommandBuffer commandBuffer, uint32_t frameSlot);
    // A picture of `project`: a file named inside it that leads out through a link is not read (its
    // refusal is kept like the device's); the check is made where the file would be decoded, not for a
    // texture that is still fresh.
    CachedTexture* getOrLoad(const std::string& key, const std::filesystem::path& file, VkCommandBuffer commandBuffer,
                             uint32_t frameSlot, const ProjectFolder& project);
    // A preset's thumbnail, a picture of the preset library that no project names.
    CachedTexture* getOrLoadPresetThumbnail(const std::string& key, const std::filesystem::path& file,
                                            VkCommandBuffer commandBuffer, uint32_t frameSlot);
    CachedTexture* textureForAsset(const AssetRecord& asset, const std::filesystem::path& projectFolder,
                                   VkCommandBuffer commandBuffer, uint32_t frameSlot);
    CachedTexture* getOrLoadWithAlpha(const AssetRecord& colorAsset, const AssetRecord& maskAsset,
                                      const std::filesystem::path& projectFolder, VkCommandBuffer commandBuffer,
                                      uint32_t frameSlot);
    CachedTexture* createFromPixels(const std::string& key, const uint8_t* pixels, int32_t width, int32_t height,
                                    uint64_t contentStamp, VkCommandBuffer commandBuffer, uint32_t frameSlot,
                                    bool srgb);
    CachedTexture* createFromPixelsOnce(const std::string& key, const uint8_t* pixels, int32_t width, int32_t height,
                                        VkCommandBuffer commandBuffer, uint32_t frameSlot, bool srgb);

    // Why the picture under key has no texture, as its last upload found; empty when it has one, was
    // never uploaded, or could not be read.
    std::string_view refusal(const std::string& key) const;

    // Destroys every texture, staging buffer, the sampler, pools and layout. The device must be idle.
    void release();

    VkDescriptorSetLayout descriptorSetLayout = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;

    size_t pendingReleaseCount(uint32_t frameSlot) const { return pending_.pendingCount(frameSlot); }
    size_t descriptorPoolCount() const { return descriptorPools_.pools.size(); }
    // Keys the cache holds an entry for (with an image, or its refusal), the white texture aside.
    size_t textureCount() const { return textures_.size(); }

private:
    CachedTexture* loadPicture(const std::string& key, const std::filesystem::path& file, VkCommandBuffer commandBuffer,
                               uint32_t frameSlot, std::string refusal, const std::function<DecodedImage()>& decode);
    // Null (with the entry's refusal set and no image) when the device cannot hold the picture.
    CachedTexture* upload(const std::filesystem::path& path, const uint8_t* pixels, int32_t width, int32_t height,
                          VkCommandBuffer commandBuffer, uint32_t frameSlot, CachedTexture& entry, VkFormat format);
    // Leaves the entry without an image, remembering the picture it was asked for and why; null.
    CachedTexture* refuse(CachedTexture& entry, const std::filesystem::path& path, int32_t width, int32_t height,
                          std::string reason, uint32_t frameSlot);
    void createImage(CachedTexture& entry, int32_t width, int32_t height, VkFormat format);
    void createImageView(CachedTexture& entry, VkFormat format);
    void allocateDescriptorSet(CachedTexture& entry);
    void destroyTexture(CachedTexture& texture);
    void destroyStaging(MappedBuffer& staging);
    // Moves the entry's GPU objects into the slot's release list and resets the entry.
    void retireTexture(CachedTexture& entry, uint32_t frameSlot);

    VkDevice device_ = VK_NULL_HANDLE;
    VmaAllocator allocator_ = nullptr;
    const DeviceLimits* limits_ = nullptr;
    // Sets are allocated from the first pool with room; a full pool is followed by another.
    DescriptorPools descriptorPools_{8192, {}};
    CachedTexture whiteTexture_;
    std::unordered_map<std::string, CachedTexture> textures_; // node-based: entry addresses stay valid
    FrameRetirement pending_;                                 // staging buffers and replaced textures per frame slot
};

} // namespace kavro_engine
