#pragma once

// The program's replaceable allocation functions, every form of operator new and delete, each counted
// against the load budget of its thread (load_budget.hpp); outside a load the count is one test of a
// thread-local flag. Include this header in exactly one source file of each program whose loads the
// budget should hold: it defines the functions there, in a file the program links as it is, so they
// take the place of the C++ library's and the sanitizers' whatever the linker's order of archives. A
// program that counts its own heap through its own allocation functions leaves it out.

#include "document/load_budget.hpp"
#include "platform/heap_block.hpp"

#include <cstdlib>
#include <new>

namespace {

// A new-expression's allocation: a budget refusal throws LoadBudgetExceeded; a heap out of room calls
// the new-handler until it gives up, then throws std::bad_alloc. One call into the count each way.
void* budgetCountedAllocate(std::size_t size)
{
    for (;;) {
        bool refused = false;
        if (void* block = kavro_engine::loadBudgetCountedMalloc(size, refused)) return block;
        if (refused) throw kavro_engine::LoadBudgetExceeded();
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void budgetCountedRelease(void* block) noexcept
{
    if (block) kavro_engine::loadBudgetCountedFree(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return budgetCountedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return budgetCountedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return budgetCountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return budgetCountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept
{
    budgetCountedRelease(block);
}
void operator delete[](void* block) noexcept
{
    budgetCountedRelease(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    budgetCountedRelease(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    budgetCountedRelease(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    budgetCountedRelease(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    budgetCountedRelease(block);
}

namespace {

void* budgetCountedAllocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    if (!kavro_engine::loadBudgetAdmits(size)) throw kavro_engine::LoadBudgetExceeded();
    for (;;) {
        if (void* block = kavro_engine::alignedHeapAllocate(size, align)) {
            if (kavro_engine::loadBudgetCounting())
                kavro_engine::loadBudgetTook(kavro_engine::alignedHeapBlockBytes(block, align));
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void budgetCountedReleaseAligned(void* block, std::align_val_t alignment) noexcept
{
    if (!block) return;
    if (kavro_engine::loadBudgetCounting())
        kavro_engine::loadBudgetGivesBack(
            kavro_engine::alignedHeapBlockBytes(block, static_cast<std::size_t>(alignment)));
    kavro_engine::alignedHeapFree(block);
}

} // namespace

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return budgetCountedAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return budgetCountedAllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return budgetCountedAllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return budgetCountedAllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block, std::align_val_t alignment) noexcept
{
    budgetCountedReleaseAligned(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept
{
    budgetCountedReleaseAligned(block, alignment);
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    budgetCountedReleaseAligned(block, alignment);
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept
{
    budgetCountedReleaseAligned(block, alignment);
}
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    budgetCountedReleaseAligned(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    budgetCountedReleaseAligned(block, alignment);
}
