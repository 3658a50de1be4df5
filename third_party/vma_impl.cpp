// The one implementation of Vulkan Memory Allocator, using the entry points that volk loaded.
#include <volk.h>
#define VMA_IMPLEMENTATION
#include <vk_mem_alloc.h>
