#pragma once

// Mesa's software driver and Khronos' validation layer (on in the test runs) keep allocations
// reachable from their globals; once the Vulkan loader unloads them at vkDestroyInstance,
// LeakSanitizer would report those as leaks of an unknown module. Keeping both loaded for the whole
// test program leaves them reachable. A library that is not installed is simply not pinned.

// Windows builds have no LeakSanitizer, so there is nothing to pin.

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace kavro_engine::test {

inline void pinVulkanLibraries()
{
#ifndef _WIN32
    static void* const driver = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    static void* const layer = dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
    static_cast<void>(driver);
    static_cast<void>(layer);
#endif
}

} // namespace kavro_engine::test
