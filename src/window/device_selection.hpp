#pragma once

// The choices made while the Vulkan device is created, over the lists the driver reports: the
// physical device and the graphics queue family, and the push-constant limit check. Pure.

#include <volk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// True when an entry's name equals name exactly.
bool hasExtension(const std::vector<VkExtensionProperties>& extensions, std::string_view name);

// The first discrete GPU, else the first device; nothing for an empty list.
std::optional<uint32_t> choosePhysicalDevice(const std::vector<VkPhysicalDeviceType>& deviceTypes);

// The first family with the graphics bit; 0xFFFFFFFF when none has it.
uint32_t chooseGraphicsQueueFamily(const std::vector<VkQueueFamilyProperties>& families);

// The refusal of a device whose push-constant limit is below the 128 bytes the program's pipelines
// use (and every conformant device offers); empty when the limit suffices.
std::string pushConstantLimitRefusal(uint32_t maxPushConstantsSize);

} // namespace kavro_engine
