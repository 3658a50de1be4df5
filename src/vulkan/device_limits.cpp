// The size limits of a device and the checks every buffer and texture request goes through.

#include "vulkan/device_limits.hpp"

#include "vulkan/vulkan_constants.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kavro_engine {
namespace {

// A texture is uploaded from a staging buffer of 4 bytes (RGBA8) a pixel.
constexpr uint64_t kTexturePixelBytes = 4;
// The value a byte count saturates to when the true product would not fit in 64 bits.
constexpr uint64_t kNoByteCountAbove = std::numeric_limits<uint64_t>::max();
constexpr std::string_view kPictureRefusalWhat = "picture";
constexpr std::string_view kPicturePassesLimit = " pixels passes the device's ";
constexpr std::string_view kStagingBufferWhat = "staging buffer";

// The program asks for Vulkan 1.1, so maxBufferSize is there only through the extension (which a 1.3
// device still lists).
bool offersMaintenance4(VkPhysicalDevice physicalDevice)
{
    uint32_t count = 0;
    if (vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr) != VK_SUCCESS) return false;
    std::vector<VkExtensionProperties> extensions(count);
    // Any result but VK_SUCCESS, VK_INCOMPLETE included, reads as "not offered", which leaves
    // maxBufferSize at its unlimited default.
    if (vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, extensions.data()) != VK_SUCCESS)
        return false;
    extensions.resize(count); // the second call may report fewer
    return std::any_of(extensions.begin(), extensions.end(), [](const VkExtensionProperties& extension) {
        // The name is a character array, so its text has to be compared with strcmp.
        return std::strcmp(extension.extensionName, VK_KHR_MAINTENANCE_4_EXTENSION_NAME) == 0;
    });
}

} // namespace

// Tests run from the general limits to the storage range, and the first one exceeded is the one
// reported. A size equal to a limit passes the test.
std::optional<BufferLimit> bufferLimitPassed(const DeviceLimits& limits, uint64_t bytes, BufferBinding binding)
{
    if (bytes > limits.maxMemoryAllocationSize)
        return BufferLimit{kLimitMaxMemoryAllocationSize, limits.maxMemoryAllocationSize};
    if (bytes > limits.maxBufferSize) return BufferLimit{kLimitMaxBufferSize, limits.maxBufferSize};
    if (binding == BufferBinding::Storage && bytes > limits.maxStorageBufferRange)
        return BufferLimit{kLimitMaxStorageBufferRange, limits.maxStorageBufferRange};
    return std::nullopt;
}

// Takes the minimum over the same limits that bufferLimitPassed tests, so the two must change
// together. With a 4 GiB allocation limit, a 2 GiB buffer limit and a 128 MiB storage range,
// Storage gets 128 MiB and the other bindings 2 GiB.
BufferLimit tightestBufferLimit(const DeviceLimits& limits, BufferBinding binding)
{
    BufferLimit tightest{kLimitMaxMemoryAllocationSize, limits.maxMemoryAllocationSize};
    if (limits.maxBufferSize < tightest.bytes) tightest = {kLimitMaxBufferSize, limits.maxBufferSize};
    if (binding == BufferBinding::Storage && limits.maxStorageBufferRange < tightest.bytes)
        tightest = {kLimitMaxStorageBufferRange, limits.maxStorageBufferRange};
    return tightest;
}

std::string bufferRefusal(const DeviceLimits& limits, std::string_view what, uint64_t bytes, BufferBinding binding)
{
    const std::optional<BufferLimit> passed = bufferLimitPassed(limits, bytes, binding);
    // A fitting buffer yields an empty text, which imageRefusal passes on as its own success
    // result.
    if (!passed) return {};
    return std::string(what) + " of " + std::to_string(bytes) + std::string(kBufferPassesLimit) +
           describeBufferLimit(*passed);
}

std::string imageRefusal(const DeviceLimits& limits, uint64_t width, uint64_t height)
{
    // The sides arrive as 64-bit values, so an oversized one is compared whole instead of being
    // cut to 32 bits first. This test must precede the multiplication, which relies on both sides
    // being bounded.
    if (width > limits.maxImageDimension2D || height > limits.maxImageDimension2D)
        return std::string(kPictureRefusalWhat) + " of " + std::to_string(width) + " x " + std::to_string(height) +
               std::string(kPicturePassesLimit) + std::string(kLimitMaxImageDimension2D) + " of " +
               std::to_string(limits.maxImageDimension2D) + " pixels";
    // Both sides fit in 32 bits here, so their product does not wrap; the byte count saturates.
    const uint64_t pixels = width * height;
    // Dividing the maximum avoids the overflow it tests for. Sides of 2^31 each give 2^62 pixels,
    // and four times that would wrap to 0 and seem to fit; saturated, the count exceeds any
    // smaller limit.
    const uint64_t bytes =
        pixels > kNoByteCountAbove / kTexturePixelBytes ? kNoByteCountAbove : pixels * kTexturePixelBytes;
    // A 4096 x 4096 picture asks for 67108864 bytes. The Transfer binding keeps the storage range
    // out of the decision.
    return bufferRefusal(limits, kStagingBufferWhat, bytes, BufferBinding::Transfer);
}

std::string describeBufferLimit(const BufferLimit& limit)
{
    return std::string(limit.name) + " of " + std::to_string(limit.bytes) + " bytes";
}

DeviceLimits readDeviceLimits(VkPhysicalDevice physicalDevice)
{
    DeviceLimits limits;
    // A null handle gives the defaults, under which practically no request is refused.
    if (physicalDevice == VK_NULL_HANDLE) return limits;
    VkPhysicalDeviceMaintenance3Properties maintenance3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
    VkPhysicalDeviceMaintenance4PropertiesKHR maintenance4{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES_KHR};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    // maintenance3 is always chained, while maintenance4 hangs behind it only if offered; both
    // links must be in place before the query.
    properties.pNext = &maintenance3;
    const bool hasMaintenance4 = offersMaintenance4(physicalDevice);
    if (hasMaintenance4) maintenance3.pNext = &maintenance4;
    vkGetPhysicalDeviceProperties2(physicalDevice, &properties);

    limits.maxMemoryAllocationSize = maintenance3.maxMemoryAllocationSize;
    // Read only if the query filled it; otherwise the field keeps its default maximum rather than
    // the structure's initial zero.
    if (hasMaintenance4) limits.maxBufferSize = maintenance4.maxBufferSize;
    limits.maxStorageBufferRange = properties.properties.limits.maxStorageBufferRange;
    limits.maxImageDimension2D = properties.properties.limits.maxImageDimension2D;
    return limits;
}

} // namespace kavro_engine
