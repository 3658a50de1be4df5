// The per-thread count of a load's heap and the counted allocation functions of C libraries. The
// program's allocation functions that feed the count are in load_budget_allocation.hpp.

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

bool loadBudgetCounting() noexcept
{
    return tState.counting;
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

void* countedBoundedMalloc(std::size_t size) noexcept
{
    if (!loadBudgetAdmits(size)) return nullptr;
    return countedLibraryMalloc(size);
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
