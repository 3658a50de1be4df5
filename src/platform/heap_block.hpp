#pragma once

// What the C library's heap says of its blocks: the bytes a block holds, and blocks of a stated
// alignment. A counter of heap bytes takes a block's size here at its allocation and again at its
// release, so both sides subtract and add the same number whatever the heap rounded it to.

#include <cstddef>

namespace kavro_engine {

// The usable bytes of a block from malloc, calloc or realloc (at least the size asked for).
std::size_t heapBlockBytes(void* block) noexcept;

// A block of at least `size` bytes at a multiple of `alignment` (a power of two); null when the heap
// has no room. Released only by alignedHeapFree, measured only by alignedHeapBlockBytes with the same
// alignment.
void* alignedHeapAllocate(std::size_t size, std::size_t alignment) noexcept;
void alignedHeapFree(void* block) noexcept;
std::size_t alignedHeapBlockBytes(void* block, std::size_t alignment) noexcept;

// Hands the heap's free pages back to the system, so that memory a large piece of work freed (a
// generated mesh that was dropped) stops counting against the process. Nothing where the C library's
// heap already gives pages back by itself.
void returnFreeHeapToSystem() noexcept;

} // namespace kavro_engine
