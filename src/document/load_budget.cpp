// The per-thread count of a load's heap and the counted allocation functions of C libraries. The
// program's allocation functions that feed the count are in load_budget_allocation.hpp.

#include "document/load_budget.hpp"

#include "platform/heap_block.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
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
    bool refused = false; // the refusal was thrown: what follows is the load tearing down
    bool armed = false;   // inside a LoadBudgetRefusalSection of the innermost scope
    int64_t held = 0;
    int64_t limit = 0;
    uint64_t bindingBudget = 0;
    LoadBudgetProbe* probe = nullptr;
};

constinit thread_local LoadBudgetThreadState tState{};

int64_t clampedBytes(uint64_t bytes)
{
    return static_cast<int64_t>(std::min<uint64_t>(bytes, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
}

// `held` + `more` within `bound`, without overflow.
bool fitsUnder(int64_t bound, std::size_t more)
{
    const int64_t room = bound - tState.held;
    return room >= 0 && static_cast<uint64_t>(room) >= more;
}

bool fits(std::size_t more)
{
    return fitsUnder(tState.limit, more);
}

int64_t saturatedSum(int64_t base, uint64_t more)
{
    const int64_t add = clampedBytes(more);
    return base > std::numeric_limits<int64_t>::max() - add ? std::numeric_limits<int64_t>::max() : base + add;
}

// The allocation past the budget marks the scope exceeded, and is refused only inside an armed
// section, once, and never while an exception is in flight (load_budget.hpp says why).
[[gnu::noinline]] bool admitsPastBudget() noexcept
{
    tState.exceeded = true;
    if (!tState.armed || tState.refused || std::uncaught_exceptions() > 0) return true;
    tState.refused = true;
    tState.armed = false;
    if (tState.probe) ++tState.probe->refusalsThrown;
    return false;
}

} // namespace

const char* LoadBudgetExceeded::what() const noexcept
{
    return "load budget exceeded";
}

LoadBudgetScope::LoadBudgetScope(uint64_t budgetBytes) noexcept
    : outerCounting_(tState.counting), outerHeld_(tState.held), outerLimit_(tState.limit),
      outerBindingBudget_(tState.bindingBudget), outerExceeded_(tState.exceeded), outerRefused_(tState.refused),
      outerArmed_(tState.armed)
{
    if (tState.probe) budgetBytes = std::min(budgetBytes, tState.probe->scopeBudgetCap);
    if (!tState.counting) tState.held = 0;
    const int64_t own = saturatedSum(tState.held, budgetBytes);
    if (!tState.counting || own < tState.limit) {
        tState.limit = own;
        tState.bindingBudget = budgetBytes;
    }
    bindingBudget_ = tState.bindingBudget;
    tState.exceeded = false;
    tState.refused = false;
    tState.armed = false;
    tState.counting = true;
}

LoadBudgetScope::~LoadBudgetScope()
{
    const bool exceededHere = tState.exceeded;
    tState.counting = outerCounting_;
    tState.limit = outerLimit_;
    tState.bindingBudget = outerBindingBudget_;
    tState.exceeded = outerExceeded_ || exceededHere;
    // A load refused inside leaves the enclosing one tearing down too: its handler's message is
    // admitted, and the refusal is not thrown a second time.
    tState.refused = outerRefused_ || exceededHere;
    tState.armed = outerArmed_ && !tState.refused;
    // What this scope's load kept stays counted in the enclosing scope; outside any scope nothing is.
    if (!outerCounting_) tState.held = outerHeld_;
}

bool LoadBudgetScope::exceeded() const noexcept
{
    return tState.exceeded;
}

LoadBudgetRefusalSection::LoadBudgetRefusalSection() noexcept : outerArmed_(tState.armed)
{
    tState.armed = tState.counting && !tState.refused;
}

LoadBudgetRefusalSection::~LoadBudgetRefusalSection()
{
    tState.armed = outerArmed_ && !tState.refused;
}

uint64_t loadBudgetRoom() noexcept
{
    if (!tState.counting) return UINT64_MAX;
    return tState.held >= tState.limit ? 0 : static_cast<uint64_t>(tState.limit - tState.held);
}

void markLoadBudgetExceeded() noexcept
{
    if (tState.counting) tState.exceeded = true;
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
    if (!tState.counting) return true;
    if (tState.probe && tState.probe->onAllocation) tState.probe->onAllocation(*tState.probe, tState.held, size);
    return fits(size) || admitsPastBudget();
}

void loadBudgetTook(std::size_t blockBytes) noexcept
{
    if (tState.counting) tState.held += clampedBytes(blockBytes);
}

void loadBudgetGivesBack(std::size_t blockBytes) noexcept
{
    if (tState.counting) tState.held -= clampedBytes(blockBytes);
}

void* loadBudgetCountedMalloc(std::size_t size, bool& refused) noexcept
{
    if (!tState.counting) return std::malloc(size == 0 ? 1 : size);
    if (!loadBudgetAdmits(size)) {
        refused = true;
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block) tState.held += clampedBytes(heapBlockBytes(block));
    return block;
}

void loadBudgetCountedFree(void* block) noexcept
{
    // Outside a load a release asks the heap nothing.
    if (block && tState.counting) tState.held -= clampedBytes(heapBlockBytes(block));
    std::free(block);
}

void setLoadBudgetProbe(LoadBudgetProbe* probe) noexcept
{
    tState.probe = probe;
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
    // A block its caller can do without is not admitted past the budget, even while a refused load
    // tears down.
    if (tState.counting) {
        if (tState.probe && tState.probe->onAllocation) tState.probe->onAllocation(*tState.probe, tState.held, size);
        if (tState.exceeded || !fits(size)) {
            tState.exceeded = true;
            return nullptr;
        }
    }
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
