#pragma once

// The renderer's one error convention for Vulkan and allocator calls: any result other than
// VK_SUCCESS (positive status codes included) throws "<label> failed".

#include <volk.h>

namespace kavro_engine {

void checkRendererResult(VkResult result, const char* what);

// The texture cache's calls follow the same convention under their own labels.
inline void checkTextureCacheResult(VkResult result, const char* what)
{
    checkRendererResult(result, what);
}

} // namespace kavro_engine
