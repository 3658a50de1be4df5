// Heap blocks through the C runtime: _msize, and aligned blocks carved out of a malloc block that
// keeps its own address just below the aligned one (the runtime's _aligned_msize is not in every
// msvcrt a program may load).

#include "platform/heap_block.hpp"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kavro_engine {
namespace {

// The address of the malloc block an aligned block was carved from, stored just below it.
void* underlyingBlock(void* block) noexcept
{
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<unsigned char*>(block) - sizeof(void*), sizeof(void*));
    return raw;
}

} // namespace

std::size_t heapBlockBytes(void* block) noexcept
{
    return block ? _msize(block) : 0;
}

void* alignedHeapAllocate(std::size_t size, std::size_t alignment) noexcept
{
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    // Room for the alignment's slack and the stored address, without overflow.
    const std::size_t extra = alignment - 1 + sizeof(void*);
    if (size > SIZE_MAX - extra) return nullptr;
    void* raw = std::malloc(size + extra);
    if (!raw) return nullptr;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    const std::uintptr_t aligned = (first + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    void* block = reinterpret_cast<void*>(aligned);
    std::memcpy(static_cast<unsigned char*>(block) - sizeof(void*), &raw, sizeof(void*));
    return block;
}

void alignedHeapFree(void* block) noexcept
{
    if (block) std::free(underlyingBlock(block));
}

std::size_t alignedHeapBlockBytes(void* block, std::size_t) noexcept
{
    return block ? _msize(underlyingBlock(block)) : 0;
}

void returnFreeHeapToSystem() noexcept
{
    // The Windows heap decommits large freed blocks by itself.
}

} // namespace kavro_engine
