#pragma once

// The sizes a device lets one buffer or picture have: read once from the physical device, checked
// before every buffer and texture a file or a frame asks for, so that an oversized request is refused
// by name instead of failing (or worse, half-succeeding) inside the driver.

#include <volk.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

// Bytes, and pixels for the picture side; a limit the device does not report stays at the largest
// value.
struct DeviceLimits {
    uint64_t maxMemoryAllocationSize = std::numeric_limits<uint64_t>::max(); // Vulkan 1.1 (maintenance3)
    uint64_t maxBufferSize = std::numeric_limits<uint64_t>::max();           // Vulkan 1.3 or maintenance4
    uint64_t maxStorageBufferRange = std::numeric_limits<uint32_t>::max();   // only for storage bindings
    uint32_t maxImageDimension2D = std::numeric_limits<uint32_t>::max();     // longest side of a 2D image
};

// How a buffer is bound: a storage buffer also meets the device's storage range.
enum class BufferBinding { Vertex, Uniform, Transfer, Storage };

// One of the limits, by the device property's name as Vulkan spells it.
struct BufferLimit {
    std::string_view name;
    uint64_t bytes = 0;
};

// The first limit a buffer of bytes would pass; nothing when it fits every limit of its binding.
std::optional<BufferLimit> bufferLimitPassed(const DeviceLimits& limits, uint64_t bytes, BufferBinding binding);
// The smallest limit of a binding: the largest buffer of that binding the device allows.
BufferLimit tightestBufferLimit(const DeviceLimits& limits, BufferBinding binding);
// "<what> of <bytes> bytes passes the device's <limit name> of <limit> bytes", or an empty text when
// the buffer fits.
std::string bufferRefusal(const DeviceLimits& limits, std::string_view what, uint64_t bytes, BufferBinding binding);
// "<limit name> of <bytes> bytes".
std::string describeBufferLimit(const BufferLimit& limit);

// Why a texture of width x height RGBA8 pixels cannot be made on the device, or an empty text when it
// can: "picture of <w> x <h> pixels passes the device's maxImageDimension2D of <n> pixels" when a side
// is too long, else the refusal of its staging buffer (4 bytes a pixel) as bufferRefusal words it.
std::string imageRefusal(const DeviceLimits& limits, uint64_t width, uint64_t height);

// The limits of a physical device. maxBufferSize is asked for only when the device offers
// VK_KHR_maintenance4 (core in Vulkan 1.3).
DeviceLimits readDeviceLimits(VkPhysicalDevice physicalDevice);

} // namespace kavro_engine
