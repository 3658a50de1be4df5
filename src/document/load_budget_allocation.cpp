// The program's replaceable allocation functions without an alignment, each counted against the load
// budget of its thread (load_budget.hpp); outside a load the count is one test of a thread-local flag.
// The aligned forms are in load_budget_aligned_allocation.cpp. This file defines nothing else, so a
// program that replaces these functions itself (a test that counts its own heap) links without it.

#include "document/load_budget.hpp"

#include "platform/heap_block.hpp"

#include <cstdlib>
#include <new>

namespace {

using kavro_engine::heapBlockBytes;
using kavro_engine::loadBudgetAdmits;
using kavro_engine::loadBudgetGivesBack;
using kavro_engine::loadBudgetTook;

// A new-expression's allocation: a budget refusal throws LoadBudgetExceeded; a heap out of room calls
// the new-handler until it gives up, then throws std::bad_alloc.
void* allocate(std::size_t size)
{
    if (!loadBudgetAdmits(size)) throw kavro_engine::LoadBudgetExceeded();
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            loadBudgetTook(heapBlockBytes(block));
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void release(void* block) noexcept
{
    if (!block) return;
    loadBudgetGivesBack(heapBlockBytes(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
