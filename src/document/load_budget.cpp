// The per-thread count of a load's heap, the counted allocation functions of C libraries, and the
// program's replaceable allocation functions: every form of operator new and delete, each counted
// against the load budget of its thread; outside a load the count is one test of a thread-local flag.
// They live in this one file so that every program that opens a scope has them: the sanitizers'
// runtimes define operator new too, and a member of a library is only linked for a symbol it alone
// defines. They are weak: a program that replaces some of them itself (a test or benchmark that counts
// its own heap) keeps its own, and the forms it leaves out still come from here.

#include "document/load_budget.hpp"

#include "platform/heap_block.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace kavro_engine {
namespace {

constexpr uint64_t kBytesPerMegabyte = 1'000'000;

// The open scopes of one thread, folded into one record: `held` is the net of the bytes taken and
// given back since the outermost scope opened, and `limit` the most it may reach under every open
// scope. Plain data, initialised before any code runs, so the allocation functions can read it from
// the first allocation of a thread on.
struct LoadBudgetThreadState {
    bool counting = false;
    bool exceeded = false;
    int64_t held = 0;
    int64_t limit = 0;
    uint64_t bindingBudget = 0;
};

constinit thread_local LoadBudgetThreadState tState{};

int64_t clampedBytes(uint64_t bytes)
{
    return static_cast<int64_t>(std::min<uint64_t>(bytes, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
}

// `held` + `more` within the limit, without overflow.
bool fits(std::size_t more)
{
    const int64_t room = tState.limit - tState.held;
    return room >= 0 && static_cast<uint64_t>(room) >= more;
}

} // namespace

const char* LoadBudgetExceeded::what() const noexcept
{
    return "load budget exceeded";
}

LoadBudgetScope::LoadBudgetScope(uint64_t budgetBytes) noexcept
    : outerCounting_(tState.counting), outerHeld_(tState.held), outerLimit_(tState.limit),
      outerBindingBudget_(tState.bindingBudget), outerExceeded_(tState.exceeded)
{
    if (!tState.counting) tState.held = 0;
    const int64_t own = tState.held > std::numeric_limits<int64_t>::max() - clampedBytes(budgetBytes)
                            ? std::numeric_limits<int64_t>::max()
                            : tState.held + clampedBytes(budgetBytes);
    if (!tState.counting || own < tState.limit) {
        tState.limit = own;
        tState.bindingBudget = budgetBytes;
    }
    bindingBudget_ = tState.bindingBudget;
    tState.exceeded = false;
    tState.counting = true;
}

LoadBudgetScope::~LoadBudgetScope()
{
    const bool exceededHere = tState.exceeded;
    tState.counting = outerCounting_;
    tState.limit = outerLimit_;
    tState.bindingBudget = outerBindingBudget_;
    tState.exceeded = outerExceeded_ || exceededHere;
    // What this scope's load kept stays counted in the enclosing scope; outside any scope nothing is.
    if (!outerCounting_) tState.held = outerHeld_;
}

bool LoadBudgetScope::exceeded() const noexcept
{
    return tState.exceeded;
}

std::string loadBudgetRefusal(uint64_t budgetBytes, std::string_view path)
{
    return "needs more than " + std::to_string(budgetBytes / kBytesPerMegabyte) + " MB of memory: " + std::string(path);
}

bool loadBudgetAdmits(std::size_t size) noexcept
{
    if (!tState.counting || fits(size)) return true;
    tState.exceeded = true;
    return false;
}

void loadBudgetTook(std::size_t blockBytes) noexcept
{
    if (tState.counting) tState.held += clampedBytes(blockBytes);
}

void loadBudgetGivesBack(std::size_t blockBytes) noexcept
{
    if (tState.counting) tState.held -= clampedBytes(blockBytes);
}

void* countedLibraryMalloc(std::size_t size) noexcept
{
    void* block = std::malloc(size);
    if (block && tState.counting) {
        loadBudgetTook(heapBlockBytes(block));
        if (!fits(0)) tState.exceeded = true;
    }
    return block;
}

void* countedLibraryRealloc(void* block, std::size_t size) noexcept
{
    if (!tState.counting) return std::realloc(block, size);
    const std::size_t before = heapBlockBytes(block);
    void* moved = std::realloc(block, size);
    // A failed realloc keeps the block as it was.
    if (!moved && size != 0) return moved;
    loadBudgetGivesBack(before);
    loadBudgetTook(heapBlockBytes(moved));
    if (!fits(0)) tState.exceeded = true;
    return moved;
}

void countedLibraryFree(void* block) noexcept
{
    if (block && tState.counting) loadBudgetGivesBack(heapBlockBytes(block));
    std::free(block);
}

} // namespace kavro_engine

namespace {

using namespace kavro_engine;

// A new-expression's allocation: a budget refusal throws LoadBudgetExceeded; a heap out of room calls
// the new-handler until it gives up, then throws std::bad_alloc.
void* allocate(std::size_t size)
{
    if (!loadBudgetAdmits(size)) throw kavro_engine::LoadBudgetExceeded();
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            if (tState.counting) loadBudgetTook(heapBlockBytes(block));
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
    // Outside a load a release asks the heap nothing.
    if (tState.counting) loadBudgetGivesBack(heapBlockBytes(block));
    std::free(block);
}

} // namespace

// Weak, so that a program's own replacement of a form takes its place without a second definition.
#define KAVRO_REPLACEABLE __attribute__((weak))

KAVRO_REPLACEABLE void* operator new(std::size_t size)
{
    return allocate(size);
}
KAVRO_REPLACEABLE void* operator new[](std::size_t size)
{
    return allocate(size);
}
KAVRO_REPLACEABLE void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
KAVRO_REPLACEABLE void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
KAVRO_REPLACEABLE void operator delete(void* block) noexcept
{
    release(block);
}
KAVRO_REPLACEABLE void operator delete[](void* block) noexcept
{
    release(block);
}
KAVRO_REPLACEABLE void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
KAVRO_REPLACEABLE void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}
KAVRO_REPLACEABLE void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
KAVRO_REPLACEABLE void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}

namespace {

using namespace kavro_engine;

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    if (!loadBudgetAdmits(size)) throw kavro_engine::LoadBudgetExceeded();
    for (;;) {
        if (void* block = alignedHeapAllocate(size, align)) {
            if (tState.counting) loadBudgetTook(alignedHeapBlockBytes(block, align));
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void releaseAligned(void* block, std::align_val_t alignment) noexcept
{
    if (!block) return;
    if (tState.counting) loadBudgetGivesBack(alignedHeapBlockBytes(block, static_cast<std::size_t>(alignment)));
    alignedHeapFree(block);
}

} // namespace

KAVRO_REPLACEABLE void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
KAVRO_REPLACEABLE void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
KAVRO_REPLACEABLE void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
KAVRO_REPLACEABLE void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
KAVRO_REPLACEABLE void operator delete(void* block, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
KAVRO_REPLACEABLE void operator delete[](void* block, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
KAVRO_REPLACEABLE void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
KAVRO_REPLACEABLE void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept
{
    releaseAligned(block, alignment);
}
KAVRO_REPLACEABLE void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    releaseAligned(block, alignment);
}
KAVRO_REPLACEABLE void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    releaseAligned(block, alignment);
}
