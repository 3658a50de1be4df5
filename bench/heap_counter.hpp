#pragma once

// Counts the heap bytes a benchmark program holds by replacing the C library's allocation functions
// (glibc): C libraries allocate with malloc and realloc, C++ with operator new, which calls malloc. It
// defines those functions, so exactly one file of a program includes it.

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);
}

namespace {

std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

void countAllocated(void* memory)
{
    if (!memory) return;
    const auto bytes = static_cast<long long>(malloc_usable_size(memory));
    const long long live = gLiveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = gPeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void countReleased(void* memory)
{
    if (memory) gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(memory)), std::memory_order_relaxed);
}

} // namespace

extern "C" void* malloc(std::size_t size) noexcept
{
    void* memory = __libc_malloc(size);
    countAllocated(memory);
    return memory;
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept
{
    void* memory = __libc_calloc(count, size);
    countAllocated(memory);
    return memory;
}

extern "C" void* realloc(void* memory, std::size_t size) noexcept
{
    const std::size_t before = memory ? malloc_usable_size(memory) : 0;
    void* moved = __libc_realloc(memory, size);
    // A failed realloc keeps the block; realloc to 0 bytes frees it.
    if (!moved && size != 0) return moved;
    gLiveBytes.fetch_sub(static_cast<long long>(before), std::memory_order_relaxed);
    countAllocated(moved);
    return moved;
}

extern "C" void free(void* memory) noexcept
{
    countReleased(memory);
    __libc_free(memory);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    void* memory = __libc_memalign(alignment, size);
    countAllocated(memory);
    return memory;
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    void* memory = __libc_memalign(alignment, size);
    countAllocated(memory);
    return memory;
}

extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return ENOMEM;
    countAllocated(memory);
    *result = memory;
    return 0;
}

namespace {

// The most heap bytes `work` held at once beyond what was held before it.
template <typename Work> long long peakHeapBytes(Work&& work)
{
    const long long before = gLiveBytes.load(std::memory_order_relaxed);
    gPeakBytes.store(before, std::memory_order_relaxed);
    work();
    return gPeakBytes.load(std::memory_order_relaxed) - before;
}

} // namespace
