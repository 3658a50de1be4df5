// The buffer size limits of a device and the check every buffer request goes through.

#include "vulkan/device_buffer_limits.hpp"

#include "vulkan/vulkan_constants.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kavro_engine {
namespace {

// The program asks for Vulkan 1.1, so maxBufferSize is there only through the extension (which a 1.3
// device still lists).
bool offersMaintenance4(VkPhysicalDevice physicalDevice)
{
    uint32_t count = 0;
    // The call with a null array only fetches the count that sizes the vector for the second call.
    if (vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr) != VK_SUCCESS) return false;
    std::vector<VkExtensionProperties> extensions(count);
    // VK_INCOMPLETE, returned if the list grew between the two calls, also counts as failure here;
    // the extension is then treated as not offered.
    if (vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, extensions.data()) != VK_SUCCESS)
        return false;
    extensions.resize(count); // the second call may report fewer
    return std::any_of(extensions.begin(), extensions.end(), [](const VkExtensionProperties& extension) {
        return std::strcmp(extension.extensionName, VK_KHR_MAINTENANCE_4_EXTENSION_NAME) == 0;
    });
}

} // namespace

// Comparisons are strict, so a buffer of exactly the limit fits. When several limits are passed,
// the order of the tests decides which is named: 3 GiB against an allocation limit of 4 GiB and a
// buffer limit of 2 GiB reports the buffer limit.
std::optional<BufferLimit> bufferLimitPassed(const DeviceBufferLimits& limits, uint64_t bytes, BufferBinding binding)
{
    if (bytes > limits.maxMemoryAllocationSize)
        return BufferLimit{kLimitMaxMemoryAllocationSize, limits.maxMemoryAllocationSize};
    if (bytes > limits.maxBufferSize) return BufferLimit{kLimitMaxBufferSize, limits.maxBufferSize};
    // Other bindings skip this test, so a vertex buffer may be larger than the storage range.
    if (binding == BufferBinding::Storage && bytes > limits.maxStorageBufferRange)
        return BufferLimit{kLimitMaxStorageBufferRange, limits.maxStorageBufferRange};
    return std::nullopt;
}

// Agrees with bufferLimitPassed: a buffer fits exactly when its size is no more than the bytes
// returned here. On a tie the limit looked at first keeps its name.
BufferLimit tightestBufferLimit(const DeviceBufferLimits& limits, BufferBinding binding)
{
    BufferLimit tightest{kLimitMaxMemoryAllocationSize, limits.maxMemoryAllocationSize};
    if (limits.maxBufferSize < tightest.bytes) tightest = {kLimitMaxBufferSize, limits.maxBufferSize};
    if (binding == BufferBinding::Storage && limits.maxStorageBufferRange < tightest.bytes)
        tightest = {kLimitMaxStorageBufferRange, limits.maxStorageBufferRange};
    return tightest;
}

std::string bufferRefusal(const DeviceBufferLimits& limits, std::string_view what, uint64_t bytes,
                          BufferBinding binding)
{
    const std::optional<BufferLimit> passed = bufferLimitPassed(limits, bytes, binding);
    // The empty string is the success result, so callers test for emptiness.
    if (!passed) return {};
    return std::string(what) + " of " + std::to_string(bytes) + std::string(kBufferPassesLimit) +
           describeBufferLimit(*passed);
}

std::string describeBufferLimit(const BufferLimit& limit)
{
    return std::string(limit.name) + " of " + std::to_string(limit.bytes) + " bytes";
}

DeviceBufferLimits readDeviceBufferLimits(VkPhysicalDevice physicalDevice)
{
    DeviceBufferLimits limits;
    // Without a device the struct's initial values are returned and no Vulkan call is made.
    if (physicalDevice == VK_NULL_HANDLE) return limits;
    VkPhysicalDeviceMaintenance3Properties maintenance3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
    VkPhysicalDeviceMaintenance4PropertiesKHR maintenance4{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES_KHR};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties.pNext = &maintenance3;
    const bool hasMaintenance4 = offersMaintenance4(physicalDevice);
    // The structure joins the pNext chain only when the extension is listed, and must do so before
    // the query below, which fills whatever is chained.
    if (hasMaintenance4) maintenance3.pNext = &maintenance4;
    vkGetPhysicalDeviceProperties2(physicalDevice, &properties);

    limits.maxMemoryAllocationSize = maintenance3.maxMemoryAllocationSize;
    // An unchained maintenance4 still holds its zero initial value; copying it would make every
    // nonempty buffer look too large.
    if (hasMaintenance4) limits.maxBufferSize = maintenance4.maxBufferSize;
    limits.maxStorageBufferRange = properties.properties.limits.maxStorageBufferRange;
    return limits;
}

} // namespace kavro_engine
