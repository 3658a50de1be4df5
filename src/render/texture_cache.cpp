// TextureCache: uploads, staleness by file stamp, versioned pixel uploads and release by slot.

#include "render/texture_cache.hpp"

#include "document/path_inside_folder.hpp"
#include "assets/assets_constants.hpp"
#include "assets/file_stamp.hpp"
#include "assets/image_decode.hpp"
#include "document/load_budget.hpp"
#include "mesh/mesh_constants.hpp"
#include "render/alpha_mask.hpp"
#include "render/render_constants.hpp"
#include "render/texture_keys.hpp"
#include "vulkan/render_target.hpp"
#include "vulkan/vulkan_result.hpp"

#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace kavro_engine {
namespace {

// Turns picture files and raw pixels into sampled Vulkan images, kept by key until a file stamp or
// content stamp changes. A loader looks up its entry, decodes under the load budget if needed, and
// ends in upload(), which records the copy into the caller's command buffer, or in refuse(), which
// keeps a reason instead of an image. Replaced images and staging buffers wait in pending_ under
// their frame slot until beginFrame() releases that slot. initialize() must run before any load,
// because each descriptor set needs the layout, sampler and pools made there.
constexpr size_t kTextureKeyReserve = 32;
// A picture within the device's limits whose objects could not be made:
// "picture of <w> x <h> pixels: <what failed>".
constexpr std::string_view kPictureNotMadePrefix = "picture of ";

// Stored in place of a write time that could not be read; the lowest 64-bit value is far from the
// time of an ordinary file.
constexpr int64_t kUnreadableWriteTime = std::numeric_limits<int64_t>::min();

// Stamp of a file, or the error values when its size or time cannot be read.
FileStamp stampOrError(const std::filesystem::path& path)
{
    return readFileStamp(path).value_or(FileStamp{kUnreadableFileSize, kUnreadableWriteTime});
}

// Compares the path first, which needs no file access. A stamp that cannot be read counts as a
// change, so an entry for a missing file is never taken as current. Any difference in time counts,
// an older file included.
bool fileChanged(const std::filesystem::path& stored, uint64_t storedSize, int64_t storedTime,
                 const std::filesystem::path& path)
{
    if (stored != path) return true;
    const std::optional<FileStamp> stamp = readFileStamp(path);
    if (!stamp) return true;
    return stamp->size != storedSize || stamp->writeTicks != storedTime;
}

// The size must be positive because upload() casts it to unsigned types, where a negative value
// would become huge.
bool validPixelUpload(const std::string& key, const uint8_t* pixels, int32_t width, int32_t height)
{
    return !key.empty() && pixels != nullptr && width > 0 && height > 0;
}

// Mip level 0 and array layer 0 only, one of each: the upload fills no other level or layer.
VkImageSubresourceRange colorRange()
{
    return {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
}

// Source stage and access name the work that must finish first, destination stage and access the
// work that waits for it. Both queue families are ignored, so the barrier transfers no ownership
// between queues.
void recordLayoutChange(VkCommandBuffer commandBuffer, VkImage image, VkImageLayout from, VkImageLayout to,
                        VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkPipelineStageFlags srcStage,
                        VkPipelineStageFlags dstStage)
{
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = colorRange();
    vkCmdPipelineBarrier(commandBuffer, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Runs `decode` under the load budget. Empty when it stayed within; otherwise the budget's refusal
// ("needs more than N MB of memory: " + the path `decode` left in `decoding`), and what it made is
// the caller's to drop. Only the budget's own refusal is caught: a heap out of room stays a failure.
template <typename Decode> std::string decodeWithinBudget(const std::filesystem::path*& decoding, Decode&& decode)
{
    const std::optional<uint64_t> refusedAt =
        loadBudgetRefusedAt(kLoadMemoryBudget, [&](const LoadBudgetScope&) { decode(); });
    if (!refusedAt) return {};
    // decoding is a reference to the caller's pointer, so it is read only now, after decode has
    // moved it to the file it was working on.
    return loadBudgetRefusal(*refusedAt, decoding->string());
}

} // namespace

bool CachedTexture::isStale(const std::filesystem::path& path) const
{
    // A refused entry has no image and is therefore stale too, which is why the loaders ask
    // isRefused() after this before trying again.
    if (image == VK_NULL_HANDLE) return true;
    return fileChanged(sourcePath, sourceSize, sourceWriteTime, path);
}

// The texture mixes two files, so a change to either one makes it stale.
bool CachedTexture::isStaleWithMask(const std::filesystem::path& colorPath,
                                    const std::filesystem::path& maskPathNow) const
{
    return isStale(colorPath) || fileChanged(maskPath, maskSize, maskWriteTime, maskPathNow);
}

// True only while the refused file keeps its path, size and write time. Replacing the file or
// pointing the asset at another one allows a new attempt.
bool CachedTexture::isRefused(const std::filesystem::path& path) const
{
    return !refusal.empty() && !fileChanged(sourcePath, sourceSize, sourceWriteTime, path);
}

// Replacing the mask alone is enough to end the refusal, since the mask may have been its cause.
bool CachedTexture::isRefusedWithMask(const std::filesystem::path& colorPath,
                                      const std::filesystem::path& maskPathNow) const
{
    return isRefused(colorPath) && !fileChanged(maskPath, maskSize, maskWriteTime, maskPathNow);
}

// A relative source is taken from the project folder: source images/a.png in folder demo gives
// demo/images/a.png.
std::filesystem::path resolveAssetSourcePath(const AssetRecord& asset, const std::filesystem::path& projectFolder)
{
    if (asset.source.is_absolute()) return asset.source;
    return projectFolder / asset.source;
}

// --- Lifecycle ---

void TextureCache::initialize(VkDevice device, VmaAllocator allocator, const DeviceLimits& limits,
                              uint32_t frameSlotCount, uint32_t descriptorsPerPool)
{
    device_ = device;
    allocator_ = allocator;
    // Only the address is kept, so the caller's limits must stay alive until release().
    limits_ = &limits;
    // A pool of zero sets could serve no allocation, so zero is raised to one.
    descriptorPools_.setsPerPool = descriptorsPerPool > 0 ? descriptorsPerPool : 1;
    // Retired objects are filed by frame slot, so a count of zero falls back to the default rather
    // than leaving no slot.
    pending_.reset(frameSlotCount > 0 ? frameSlotCount : kDefaultFrameSlotCount);
    textures_.reserve(kTextureKeyReserve);

    // This must match the fragment shader's declaration and the write in allocateDescriptorSet():
    // one combined image and sampler at binding 0.
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = 1;
    layoutInfo.pBindings = &binding;
    checkRendererResult(vkCreateDescriptorSetLayout(device_, &layoutInfo, nullptr, &descriptorSetLayout),
                        "vkCreateDescriptorSetLayout");

    addDescriptorPool(descriptorPools_, device_, "vkCreateDescriptorPool");

    VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    samplerInfo.magFilter = VK_FILTER_LINEAR;
    samplerInfo.minFilter = VK_FILTER_LINEAR;
    samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    // Coordinates outside 0..1 wrap around, so 1.25 samples the same place as 0.25.
    samplerInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerInfo.maxLod = 1.0f;
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    checkRendererResult(vkCreateSampler(device_, &samplerInfo, nullptr, &sampler), "vkCreateSampler");
}

// Call this once the GPU has finished the slot's previous frame, because what that frame retired
// is destroyed here. Calling it earlier would free images that are still being sampled.
void TextureCache::beginFrame(uint32_t frameSlot)
{
    pending_.releaseSlot(frameSlot);
}

// Vulkan forbids destroying objects in use, so the device must have finished all work with these
// textures. The order matters: textures go first, while their pools and the device handle still
// exist, then the shared objects.
void TextureCache::release()
{
    for (auto& [key, texture] : textures_)
        destroyTexture(texture);
    textures_.clear();
    destroyTexture(whiteTexture_);
    // Done while device_ and allocator_ are still set: the retired callbacks call destroyTexture()
    // and destroyStaging(), which skip their Vulkan calls once those are null.
    pending_.reset(0);
    if (device_ != VK_NULL_HANDLE) {
        if (sampler != VK_NULL_HANDLE) vkDestroySampler(device_, sampler, nullptr);
        destroyDescriptorPools(descriptorPools_, device_);
        if (descriptorSetLayout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device_, descriptorSetLayout, nullptr);
    }
    descriptorPools_.pools.clear();
    limits_ = nullptr;
    sampler = VK_NULL_HANDLE;
    descriptorSetLayout = VK_NULL_HANDLE;
    device_ = VK_NULL_HANDLE;
    allocator_ = nullptr;
}

// --- Loaders ---

CachedTexture* TextureCache::white(VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    // Made on first use, because the upload needs a command buffer to record into. It lives
    // outside textures_, so no key can replace it, and it has no source file to be checked
    // against.
    if (whiteTexture_.image != VK_NULL_HANDLE) return &whiteTexture_;
    const uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return upload({}, pixel, 1, 1, commandBuffer, frameSlot, whiteTexture_, VK_FORMAT_R8G8B8A8_UNORM);
}

CachedTexture* TextureCache::getOrLoad(const std::string& key, const std::filesystem::path& file,
                                       VkCommandBuffer commandBuffer, uint32_t frameSlot, const ProjectFolder& project)
{
    // The rule's refusal is kept like the device's; the door would refuse the read too.
    return loadPicture(key, file, commandBuffer, frameSlot, projectFileReadRefusal(file, project.path()),
                       [&] { return decodeImageFile(file, project); });
}

// Passes an empty refusal, so the project folder rule is not applied here and
// decodePresetLibraryPicture() alone decides what is read.
CachedTexture* TextureCache::getOrLoadPresetThumbnail(const std::string& key, const std::filesystem::path& file,
                                                      VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    return loadPicture(key, file, commandBuffer, frameSlot, {}, [&] { return decodePresetLibraryPicture(file); });
}

// Shared by the file loaders, which differ in their decode function and in the refusal they bring.
// Returns the texture, or null when there is nothing to draw; refusal() then tells a refused
// picture from one that merely failed to decode.
CachedTexture* TextureCache::loadPicture(const std::string& key, const std::filesystem::path& file,
                                         VkCommandBuffer commandBuffer, uint32_t frameSlot, std::string refusal,
                                         const std::function<DecodedImage()>& decode)
{
    if (key.empty() || file.empty()) return nullptr;
    auto found = textures_.find(key);
    if (found != textures_.end()) {
        // The usual path in a steady scene: one stamp read and no decoding.
        if (!found->second.isStale(file)) return &found->second;
        // A refused picture is not decoded again every frame, only once its file changes.
        if (found->second.isRefused(file)) return nullptr;
        // The old reason no longer applies to the changed file. Without this, a decode that yields
        // nothing would leave refusal() reporting it.
        found->second.refusal.clear();
    }
    // A picture in the project that leads out of it through a link is not read (the door refuses it),
    // and one whose decoding passes the load budget is not drawn, like one past the device's limits.
    // Either refusal is kept, so that the frame names the picture once and it is tried again only when
    // the file changes.
    DecodedImage image;
    // A refusal brought by the caller skips decoding, so the file's contents are not read here.
    if (refusal.empty()) {
        const std::filesystem::path* decoding = &file;
        refusal = decodeWithinBudget(decoding, [&] { image = decode(); });
    }
    if (!refusal.empty())
        image.release();
    else if (image.empty() || image.width <= 0 || image.height <= 0)
        return nullptr; // a stale entry keeps its texture
    // The entry is added only now, so a file that fails to decode without a refusal leaves no
    // empty entry under its key.
    if (found == textures_.end()) found = textures_.emplace(key, CachedTexture{}).first;
    CachedTexture& entry = found->second;
    CachedTexture* uploaded = refusal.empty() ? upload(file, image.pixels.get(), image.width, image.height,
                                                       commandBuffer, frameSlot, entry, VK_FORMAT_R8G8B8A8_UNORM)
                                              : refuse(entry, file, 0, 0, std::move(refusal), frameSlot);
    // Written after upload() or refuse(), as both reset the whole entry and would wipe an earlier
    // stamp. A refused entry needs the stamp too: isRefused() compares against it.
    const FileStamp stamp = stampOrError(file);
    entry.sourceSize = stamp.size;
    entry.sourceWriteTime = stamp.writeTicks;
    return uploaded;
}

// The key is the asset's id, not its path. Two assets sharing a file get separate textures, and
// one whose source changes reloads under the same key because the stored path differs.
CachedTexture* TextureCache::textureForAsset(const AssetRecord& asset, const std::filesystem::path& projectFolder,
                                             VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (asset.id.empty() || asset.source.empty()) return nullptr;
    return getOrLoad(asset.id, resolveAssetSourcePath(asset, projectFolder), commandBuffer, frameSlot,
                     ProjectFolder(projectFolder));
}

// Works like loadPicture() but for two files: the result has the colour picture's size and is kept
// under a key made from both ids, apart from the plain colour texture.
CachedTexture* TextureCache::getOrLoadWithAlpha(const AssetRecord& colorAsset, const AssetRecord& maskAsset,
                                                const std::filesystem::path& projectFolder,
                                                VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (colorAsset.id.empty() || colorAsset.source.empty() || maskAsset.id.empty() || maskAsset.source.empty())
        return nullptr;
    const std::filesystem::path colorPath = resolveAssetSourcePath(colorAsset, projectFolder);
    const std::filesystem::path maskPath = resolveAssetSourcePath(maskAsset, projectFolder);
    const std::string key = alphaTextureKey(colorAsset.id, maskAsset.id);
    auto found = textures_.find(key);
    if (found != textures_.end()) {
        if (!found->second.isStaleWithMask(colorPath, maskPath)) return &found->second;
        if (found->second.isRefusedWithMask(colorPath, maskPath)) return nullptr;
        found->second.refusal.clear();
    }
    // A rule refusal of either picture is kept like the budget's.
    std::string refusal = projectFileReadRefusal(colorPath, projectFolder);
    // The colour picture's refusal wins; the mask is asked about only when the colour picture may
    // be read.
    if (refusal.empty()) refusal = projectFileReadRefusal(maskPath, projectFolder);

    // Both pictures and their combination are made under one load budget; past it the budget names
    // the picture being decoded (the combination, of the colour picture's size, names that one).
    DecodedImage color;
    std::vector<uint8_t> combined;
    if (refusal.empty()) {
        const std::filesystem::path* decoding = &colorPath;
        refusal = decodeWithinBudget(decoding, [&] {
            color = decodeImageFile(colorPath, ProjectFolder(projectFolder));
            // Without a colour picture the mask is not decoded. combined stays empty, which ends
            // in the null return below.
            if (color.empty()) return;
            decoding = &maskPath;
            const DecodedImage mask = decodeImageFile(maskPath, ProjectFolder(projectFolder));
            decoding = &colorPath;
            combined = combineColorWithAlphaMask({color.pixels.get(), color.width, color.height},
                                                 {mask.pixels.get(), mask.width, mask.height});
        });
    }
    if (!refusal.empty())
        combined = {};
    else if (combined.empty())
        return nullptr;

    if (found == textures_.end()) found = textures_.emplace(key, CachedTexture{}).first;
    CachedTexture& entry = found->second;
    CachedTexture* uploaded = refusal.empty() ? upload(colorPath, combined.data(), color.width, color.height,
                                                       commandBuffer, frameSlot, entry, VK_FORMAT_R8G8B8A8_UNORM)
                                              : refuse(entry, colorPath, 0, 0, std::move(refusal), frameSlot);
    const FileStamp colorStamp = stampOrError(colorPath);
    const FileStamp maskStamp = stampOrError(maskPath);
    entry.sourceSize = colorStamp.size;
    entry.sourceWriteTime = colorStamp.writeTicks;
    // upload() and refuse() know only the colour path, and their reset clears the mask fields.
    // Left unset, these would make isStaleWithMask() true on the next call and load both files
    // again.
    entry.maskPath = maskPath;
    entry.maskSize = maskStamp.size;
    entry.maskWriteTime = maskStamp.writeTicks;
    return uploaded;
}

// The caller's contentStamp stands for the pixels, which are not compared themselves, so new
// pixels of the same size need a new stamp. srgb is not compared either: switching it takes
// another stamp or key.
CachedTexture* TextureCache::createFromPixels(const std::string& key, const uint8_t* pixels, int32_t width,
                                              int32_t height, uint64_t contentStamp, VkCommandBuffer commandBuffer,
                                              uint32_t frameSlot, bool srgb)
{
    if (!validPixelUpload(key, pixels, width, height)) return nullptr;
    CachedTexture& entry = textures_[key];
    const bool sameContent = entry.contentStamp == contentStamp && entry.width == width && entry.height == height;
    if (sameContent && entry.image != VK_NULL_HANDLE) return &entry;
    // refuse() keeps the width and height, so the same refused content is recognised here and not
    // tried again each frame.
    if (sameContent && !entry.refusal.empty()) return nullptr;
    CachedTexture* uploaded = upload({}, pixels, width, height, commandBuffer, frameSlot, entry,
                                     srgb ? VK_FORMAT_R8G8B8A8_SRGB : VK_FORMAT_R8G8B8A8_UNORM);
    // Set after upload(), which resets the entry whether it succeeds or refuses.
    entry.contentStamp = contentStamp;
    return uploaded;
}

// For keys whose pixels never change: the first successful call fixes the image and its format,
// and later calls ignore the pixels they pass.
CachedTexture* TextureCache::createFromPixelsOnce(const std::string& key, const uint8_t* pixels, int32_t width,
                                                  int32_t height, VkCommandBuffer commandBuffer, uint32_t frameSlot,
                                                  bool srgb)
{
    if (!validPixelUpload(key, pixels, width, height)) return nullptr;
    CachedTexture& entry = textures_[key];
    if (entry.image != VK_NULL_HANDLE) return &entry;
    // The key names the same pixels for good: a refused picture is not tried again.
    if (!entry.refusal.empty()) return nullptr;
    return upload({}, pixels, width, height, commandBuffer, frameSlot, entry,
                  srgb ? VK_FORMAT_R8G8B8A8_SRGB : VK_FORMAT_R8G8B8A8_UNORM);
}

// Empty both for an unknown key and for a picture that was not refused. The view points into the
// entry, so copy the text if it must outlast the next load under that key.
std::string_view TextureCache::refusal(const std::string& key) const
{
    const auto found = textures_.find(key);
    return found == textures_.end() ? std::string_view{} : std::string_view(found->second.refusal);
}

// --- Upload path ---

CachedTexture* TextureCache::upload(const std::filesystem::path& path, const uint8_t* pixels, int32_t width,
                                    int32_t height, VkCommandBuffer commandBuffer, uint32_t frameSlot,
                                    CachedTexture& entry, VkFormat format)
{
    // Earlier frames may still sample the previous image: it is released when this slot comes round.
    retireTexture(entry, frameSlot);
    // A picture the device cannot hold is not drawn; no Vulkan call is made with its size.
    std::string refusal = imageRefusal(limits_ != nullptr ? *limits_ : DeviceLimits{}, static_cast<uint64_t>(width),
                                       static_cast<uint64_t>(height));
    // retireTexture() has already emptied the entry, so a refused replacement does not go on
    // showing the old picture.
    if (!refusal.empty()) return refuse(entry, path, width, height, std::move(refusal), frameSlot);

    // Four bytes per pixel, multiplied in 64 bits: 1920 x 1080 needs 8294400 bytes.
    const VkDeviceSize byteCount = static_cast<VkDeviceSize>(width) * static_cast<VkDeviceSize>(height) * 4u;
    MappedBuffer staging;
    // Every step that can throw comes before the first recorded command. A failure therefore
    // leaves the command buffer without a reference to the half-made image.
    try {
        // The order is fixed: the view needs the image, and the descriptor set needs the view.
        createImage(entry, width, height, format);
        createImageView(entry, format);
        allocateDescriptorSet(entry);
        staging = createMappedBuffer(allocator_, byteCount, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, VMA_MEMORY_USAGE_CPU_ONLY,
                                     checkRendererResult, "vmaCreateBuffer texture staging");
        // Retired as soon as it exists, so a failing flush below still frees it. The buffer must
        // outlive this call in any case, because the GPU reads it only when the command buffer
        // runs.
        pending_.retire(frameSlot, [this, staging]() mutable { destroyStaging(staging); });
        std::memcpy(staging.mapped, pixels, static_cast<size_t>(byteCount));
        // Makes the written bytes visible to the GPU when the memory is not host-coherent; on
        // coherent memory it changes nothing.
        checkRendererResult(vmaFlushAllocation(allocator_, staging.allocation, 0, byteCount),
                            "vmaFlushAllocation texture staging");
    } catch (const std::exception& error) {
        // The device ran out of memory for a picture within its limits: it goes undrawn, like one past
        // them, and what was made is released with the slot (nothing recorded uses it).
        return refuse(entry, path, width, height,
                      std::string(kPictureNotMadePrefix) + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels: " + error.what(),
                      frameSlot);
    }

    // The old layout is undefined because the image is new and the copy overwrites all of it, so
    // there is no earlier access to wait for.
    recordLayoutChange(commandBuffer, entry.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                       VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    // Row length and image height stay zero, which tells Vulkan that the rows are tightly packed,
    // as the pixels passed in must be.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
    // Vulkan allows this copy only outside a render pass, so textures must be loaded before the
    // pass that draws them begins.
    vkCmdCopyBufferToImage(commandBuffer, staging.buffer, entry.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                           &region);
    // Fragment shaders wait for the copy and find the image in the layout that its descriptor
    // names. Draws recorded later in the same command buffer can therefore use the texture at
    // once.
    recordLayoutChange(commandBuffer, entry.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                       VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                       VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                       VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);

    entry.sourcePath = path;
    entry.width = width;
    entry.height = height;
    return &entry;
}

// Returns null so that callers can pass the result straight on. Callers without a decoded size
// give 0 x 0.
CachedTexture* TextureCache::refuse(CachedTexture& entry, const std::filesystem::path& path, int32_t width,
                                    int32_t height, std::string reason, uint32_t frameSlot)
{
    // After a failed upload the entry may hold an image, a view or a set, which are retired here.
    // After a size refusal it is already empty and nothing is queued.
    retireTexture(entry, frameSlot);
    entry.sourcePath = path;
    entry.width = width;
    entry.height = height;
    entry.refusal = std::move(reason);
    return nullptr;
}

// The usage flags cover the two things done with the image: receiving the copy and being sampled.
void TextureCache::createImage(CachedTexture& entry, int32_t width, int32_t height, VkFormat format)
{
    createTargetImage(allocator_, format, 1, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                      static_cast<uint32_t>(width), static_cast<uint32_t>(height), checkRendererResult,
                      "vmaCreateImage", entry.image, entry.allocation);
    entry.width = width;
    entry.height = height;
}

// The view must be made with the format given to createImage(), as the image is not created for
// views of other formats.
void TextureCache::createImageView(CachedTexture& entry, VkFormat format)
{
    createTargetView(device_, entry.image, format, VK_IMAGE_ASPECT_COLOR_BIT, checkRendererResult, "vkCreateImageView",
                     entry.view);
}

void TextureCache::allocateDescriptorSet(CachedTexture& entry)
{
    const DescriptorAllocation allocation = kavro_engine::allocateDescriptorSet(
        descriptorPools_, device_, descriptorSetLayout, "vkCreateDescriptorPool", "vkAllocateDescriptorSets");
    entry.descriptorSet = allocation.set;
    // The pool is kept with the set because Vulkan frees a set through the pool it came from, and
    // there can be several pools.
    entry.descriptorPool = allocation.pool;

    // This names the layout the image will have when it is sampled; the last barrier in upload()
    // puts it there.
    VkDescriptorImageInfo imageInfo{sampler, entry.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = entry.descriptorSet;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &imageInfo;
    // The set is new, so no submitted frame can be using it. That is why a replaced picture gets
    // another set instead of having its old one rewritten.
    vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
}

// --- Release ---

void TextureCache::retireTexture(CachedTexture& entry, uint32_t frameSlot)
{
    // Any one handle is enough, since an upload that failed midway may have made the image but not
    // the view or the set.
    if (entry.image != VK_NULL_HANDLE || entry.view != VK_NULL_HANDLE || entry.descriptorSet != VK_NULL_HANDLE) {
        CachedTexture retired;
        retired.image = entry.image;
        retired.allocation = entry.allocation;
        retired.view = entry.view;
        retired.descriptorSet = entry.descriptorSet;
        retired.descriptorPool = entry.descriptorPool;
        // The handles are captured by value because the entry is reset right after and may hold a
        // new picture by the time the slot is released.
        pending_.retire(frameSlot, [this, retired]() mutable { destroyTexture(retired); });
    }
    // Clears the paths, stamps, size and refusal too, so callers fill those in only after this has
    // run.
    entry = CachedTexture{};
}

// Destroys at once, so it is meant for textures no running frame uses; a texture in use goes
// through retireTexture(). The set and the view go before the image they refer to.
void TextureCache::destroyTexture(CachedTexture& texture)
{
    if (device_ != VK_NULL_HANDLE) {
        kavro_engine::freeDescriptorSet(descriptorPools_, device_, {texture.descriptorSet, texture.descriptorPool});
        if (texture.view != VK_NULL_HANDLE) vkDestroyImageView(device_, texture.view, nullptr);
    }
    if (allocator_ != nullptr && texture.image != VK_NULL_HANDLE)
        vmaDestroyImage(allocator_, texture.image, texture.allocation);
    // Drops the handles so that a second call cannot destroy the same objects again.
    texture = CachedTexture{};
}

void TextureCache::destroyStaging(MappedBuffer& staging)
{
    // The allocator is null after release(), and a buffer cannot be freed without it.
    if (allocator_ != nullptr && staging.buffer != VK_NULL_HANDLE)
        vmaDestroyBuffer(allocator_, staging.buffer, staging.allocation);
    staging = MappedBuffer{};
}

} // namespace kavro_engine
