#pragma once

// Counts the heap allocations of a benchmark program through gAllocations. It replaces the global
// operator new and delete, so exactly one file of a program includes it.

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> gAllocations{0};

} // namespace

// The replacements stay out of line: inlined into this file, GCC would see std::free meet a pointer
// from operator new and warn (-Wmismatched-new-delete). The array and sized forms of the library
// call these two, so every allocation is counted and every release matches.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
