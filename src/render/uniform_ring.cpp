// UniformRing: per-frame-slot host-visible uniform buffers bound through dynamic offsets.

#include "render/uniform_ring.hpp"

#include "vulkan/mapped_buffer.hpp"
#include "render/render_constants.hpp"
#include "vulkan/vulkan_result.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

constexpr uint64_t kUniformRingInitialBytes = 16384;
constexpr uint32_t kUniformRingSetsPerSlot = 32;
constexpr std::string_view kUniformRingNotInitializedMessage = "Uniform ring is not initialized";
constexpr std::string_view kUniformRingBlockTooLargeMessage = "Uniform block exceeds the ring's block size";

} // namespace

// With alignment 64, 100 used bytes give (100 + 63) with the low six bits cleared, which is 128;
// 128 stays 128. Without the early return, alignment 0 would make the mask zero and put every
// block at offset 0.
uint64_t alignUniformOffset(uint64_t used, uint64_t alignment)
{
    if (alignment <= 1) return used;
    return (used + alignment - 1) & ~(alignment - 1);
}

// minimumBytes must be above zero when capacity is 0, since doubling zero would never end.
// Capacity 16384 with a 256-byte block at offset 16256 needs 16512 bytes and so grows to 32768.
uint64_t grownUniformCapacity(uint64_t capacity, uint64_t offset, uint64_t blockBytes, uint64_t minimumBytes)
{
    uint64_t grown = capacity < minimumBytes ? minimumBytes : capacity;
    while (grown < offset + blockBytes)
        grown *= 2;
    return grown;
}

void UniformRing::initialize(VkDevice device, VmaAllocator allocator, uint32_t frameSlotCount, uint32_t blockBytes)
{
    // A second initialize starts from nothing; as destroy() expects, the device must be idle by
    // then.
    destroy();
    // Set before the first call that can throw, because destroy() returns early on a null device
    // and would otherwise leave behind what a failed initialize had made.
    device_ = device;
    allocator_ = allocator;
    blockBytes_ = blockBytes;
    const VkPhysicalDeviceProperties* properties = nullptr;
    vmaGetPhysicalDeviceProperties(allocator, &properties);
    // Vulkan requires every dynamic uniform offset to be a multiple of this limit.
    alignment_ = properties != nullptr ? properties->limits.minUniformBufferOffsetAlignment : 0;
    const uint32_t slotCount = frameSlotCount > 0 ? frameSlotCount : kDefaultFrameSlotCount;
    slots_.assign(slotCount, SlotBuffer{});
    retired_.reset(slotCount);
    currentSlot_ = 0;

    VkDescriptorSetLayoutBinding binding{};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = 1;
    layoutInfo.pBindings = &binding;
    checkRendererResult(vkCreateDescriptorSetLayout(device_, &layoutInfo, nullptr, &setLayout_),
                        "vkCreateDescriptorSetLayout uniform ring");

    // Each slot holds one set, and one more for every growth still waiting for its slot.
    const uint32_t maxSets = slotCount * kUniformRingSetsPerSlot;
    const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, maxSets};
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // release() gives sets back one at a time, which Vulkan allows only for pools made with this
    // flag.
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = maxSets;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &size;
    checkRendererResult(vkCreateDescriptorPool(device_, &poolInfo, nullptr, &pool_),
                        "vkCreateDescriptorPool uniform ring");
}

void UniformRing::beginFrameSlot(uint32_t frameSlot)
{
    if (slots_.empty()) return;
    currentSlot_ = frameSlot % static_cast<uint32_t>(slots_.size());
    // Call only once the GPU has finished this slot's previous frame: its outgrown buffers are
    // destroyed here, and the next writes overwrite the current one from offset 0.
    retired_.releaseSlot(currentSlot_);
    slots_[currentSlot_].used = 0;
}

// The returned slice is good until its slot is begun again. Slices handed out before a growth keep
// naming the old set and buffer, so a caller must bind the set of each slice rather than remember
// one per frame.
UniformSlice UniformRing::write(const void* data, uint32_t bytes)
{
    if (slots_.empty()) throw std::runtime_error(std::string(kUniformRingNotInitializedMessage));
    if (bytes > blockBytes_) throw std::runtime_error(std::string(kUniformRingBlockTooLargeMessage));
    SlotBuffer& slot = slots_[currentSlot_];
    uint64_t offset = alignUniformOffset(slot.used, alignment_);
    // The descriptor's range is a whole block, so a whole block must fit behind every offset.
    if (slot.buffer == VK_NULL_HANDLE || offset + blockBytes_ > slot.capacity) {
        grow(slot, grownUniformCapacity(slot.capacity, offset, blockBytes_, kUniformRingInitialBytes));
        // The new buffer is empty, so the offset worked out for the old one no longer applies.
        offset = 0;
    }
    std::memcpy(static_cast<uint8_t*>(slot.mapped) + offset, data, bytes);
    // Makes the copy visible to the GPU where the memory is not host-coherent; on coherent memory
    // it does nothing.
    checkRendererResult(vmaFlushAllocation(allocator_, slot.allocation, offset, bytes),
                        "vmaFlushAllocation uniform ring");
    // Counts the bytes written, not a whole block: after 80 bytes at offset 0 with alignment 64,
    // the next block starts at 128 even if blockBytes_ is 256.
    slot.used = offset + bytes;
    return {slot.set, static_cast<uint32_t>(offset)};
}

void UniformRing::grow(SlotBuffer& slot, uint64_t capacity)
{
    // Blocks written earlier in this frame are still to be read from the old buffer.
    if (slot.buffer != VK_NULL_HANDLE) {
        // The handles are captured by value because the slot is reset just below. They are
        // released when this slot is next begun, or by destroy().
        retired_.retire(currentSlot_, [this, old = slot]() mutable { release(old); });
    }
    // Cleared before anything is created: if the creation throws, the slot does not still name the
    // retired buffer, which would then be released twice, and the next write tries to grow again.
    slot = SlotBuffer{};

    const MappedBuffer created =
        createMappedBuffer(allocator_, capacity, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, VMA_MEMORY_USAGE_CPU_TO_GPU,
                           checkRendererResult, "vmaCreateBuffer uniform ring");
    slot.buffer = created.buffer;
    slot.allocation = created.allocation;
    slot.mapped = created.mapped;
    slot.capacity = capacity;

    VkDescriptorSetAllocateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    setInfo.descriptorPool = pool_;
    setInfo.descriptorSetCount = 1;
    setInfo.pSetLayouts = &setLayout_;
    checkRendererResult(vkAllocateDescriptorSets(device_, &setInfo, &slot.set),
                        "vkAllocateDescriptorSets uniform ring");
    // The range covers one block from the start of the buffer; the dynamic offset given at bind
    // time moves it to the block wanted.
    const VkDescriptorBufferInfo bufferRange{slot.buffer, 0, blockBytes_};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = slot.set;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    write.pBufferInfo = &bufferRange;
    vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
}

// Null handles are skipped and the slot is reset, so releasing an empty slot does nothing.
void UniformRing::release(SlotBuffer& slot)
{
    if (slot.set != VK_NULL_HANDLE && pool_ != VK_NULL_HANDLE) vkFreeDescriptorSets(device_, pool_, 1, &slot.set);
    if (slot.buffer != VK_NULL_HANDLE) vmaDestroyBuffer(allocator_, slot.buffer, slot.allocation);
    slot = SlotBuffer{};
}

void UniformRing::destroy()
{
    if (device_ == VK_NULL_HANDLE) return;
    // Retired buffers go first, since their release still needs the pool, device and allocator
    // that are cleared below.
    retired_.releaseAll();
    for (SlotBuffer& slot : slots_)
        release(slot);
    slots_.clear();
    if (pool_ != VK_NULL_HANDLE) vkDestroyDescriptorPool(device_, pool_, nullptr);
    if (setLayout_ != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device_, setLayout_, nullptr);
    pool_ = VK_NULL_HANDLE;
    setLayout_ = VK_NULL_HANDLE;
    // The null device marks the ring as destroyed, which makes a second call return at once.
    device_ = VK_NULL_HANDLE;
    allocator_ = nullptr;
    blockBytes_ = 0;
    alignment_ = 0;
    currentSlot_ = 0;
}

} // namespace kavro_engine
