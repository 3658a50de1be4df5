// The program's replaceable allocation functions with an alignment, each counted against the load
// budget of its thread (load_budget.hpp). Apart from the other forms, so that a program that replaces
// those itself links without these.

#include "document/load_budget.hpp"

#include "platform/heap_block.hpp"

#include <cstdlib>
#include <new>

namespace {

using kavro_engine::alignedHeapAllocate;
using kavro_engine::alignedHeapBlockBytes;
using kavro_engine::alignedHeapFree;
using kavro_engine::loadBudgetAdmits;
using kavro_engine::loadBudgetGivesBack;
using kavro_engine::loadBudgetTook;

// Asks the budget once, before the loop, then tries the heap until it yields a block or the
// new-handler route ends in an exception. A retry after the handler is not put to the budget
// again.
void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    if (!loadBudgetAdmits(size)) throw kavro_engine::LoadBudgetExceeded();
    for (;;) {
        if (void* block = alignedHeapAllocate(size, align)) {
            // Counts the block's measured size, not the requested one, so that releaseAligned,
            // which measures the same way, gives back the same number.
            loadBudgetTook(alignedHeapBlockBytes(block, align));
            return block;
        }
        // Read afresh on each pass, because a handler may install another one or remove itself;
        // with none left the loop ends in std::bad_alloc.
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void releaseAligned(void* block, std::align_val_t alignment) noexcept
{
    if (!block) return;
    // Measured before the free, since the block may not be examined afterwards.
    loadBudgetGivesBack(alignedHeapBlockBytes(block, static_cast<std::size_t>(alignment)));
    alignedHeapFree(block);
}

} // namespace

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
// A budget refusal and a full heap both come back as null here; the scope stays marked exceeded,
// so the load is still refused.
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
// The size passed in is ignored: the count relies on the block's own measure.
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
// A new-expression calls this form when a constructor throws after the nothrow allocation
// succeeded.
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    releaseAligned(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    releaseAligned(block, alignment);
}
