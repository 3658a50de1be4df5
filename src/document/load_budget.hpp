#pragma once

// The memory one load of a file may take, counted where it is spent: while a LoadBudgetScope is open,
// every heap allocation of its thread counts against its budget (operator new in all its forms, and
// the C libraries built in the tree through their allocation macros), and every release on that
// thread gives its bytes back. A C++ allocation past the budget fails with LoadBudgetExceeded (a
// std::bad_alloc), so a reader that builds without a bound stops there and unwinds; the scope then
// says so, and the loader refuses the file by name. Nothing else ends: the next scope starts afresh.
//
// The refusal is thrown once, a little past the budget. A reader that is refused still has to tear
// down what it built, and a library may allocate while it does (a JSON tree whose destructor keeps a
// list of the nodes it frees, a handler that catches the refusal and cleans up): a refusal there would
// end the program, since it meets a destructor or a noexcept function. So:
// - past the budget the scope is exceeded, and allocations are admitted within a grace
//   (kLoadBudgetGraceShare of the budget, at least kLoadBudgetGraceFloorBytes): a load that ends near
//   its budget finishes its teardown, and the next allocation past the grace is refused;
// - once refused, and while an exception is in flight on the thread, allocations are admitted;
// - nothing is admitted past the scope's ceiling (loadBudgetCeiling).
// The loader refuses the file whenever the scope was exceeded, whatever its reader returned.

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

// How far past its budget a refused load may go while it tears down: the budget once more, and never
// less than this. Tearing a partial tree down allocates at most about what the tree holds (which the
// budget bounds), and the floor leaves a lowered budget room for the fixed costs of unwinding (the
// messages a handler builds, a library's scratch lists). Past the ceiling even such an allocation is
// refused: a library that keeps building after its refusal is still held.
inline constexpr uint64_t kLoadBudgetTeardownFloorBytes = 64ull * 1024 * 1024;
// The room past the budget a load has before its refusal is thrown: a share of the budget, at least
// the floor. A JSON tree's destructor lists the nodes it frees, 16 bytes each: under the program's
// budget a tree of some four million nodes freed at the end of its parse finishes within the grace (a
// larger one that crosses the budget exactly there would still meet the refusal in its destructor),
// as do the few scratch blocks of a teardown. The floor keeps a lowered budget's grace workable.
inline constexpr uint64_t kLoadBudgetGraceShare = 16;
inline constexpr uint64_t kLoadBudgetGraceFloorBytes = 1024ull * 1024;

// The most a scope binding `budgetBytes` may hold while a refused load tears down: twice the budget,
// at least the budget plus kLoadBudgetTeardownFloorBytes.
uint64_t loadBudgetCeiling(uint64_t budgetBytes) noexcept;

// An allocation refused because it would take the open load past its budget.
class LoadBudgetExceeded : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

// Counts the calling thread's heap against `budgetBytes` from construction to destruction. A scope
// opened inside another counts against both: its own budget, and what the enclosing one has left.
// Scopes close in reverse order of opening on the thread that opened them.
class LoadBudgetScope {
public:
    explicit LoadBudgetScope(uint64_t budgetBytes) noexcept;
    ~LoadBudgetScope();
    LoadBudgetScope(const LoadBudgetScope&) = delete;
    LoadBudgetScope& operator=(const LoadBudgetScope&) = delete;

    // Whether an allocation was refused (or a C library's allocation passed the budget) since the scope
    // opened, inside scopes it encloses too. Asked while it is the innermost scope of its thread.
    bool exceeded() const noexcept;
    // The budget that binds: this scope's, or an enclosing one's when that leaves less.
    uint64_t budgetBytes() const noexcept { return bindingBudget_; }

private:
    bool outerCounting_ = false;
    int64_t outerHeld_ = 0;
    int64_t outerLimit_ = 0;
    int64_t outerCeiling_ = 0;
    uint64_t outerBindingBudget_ = 0;
    bool outerExceeded_ = false;
    bool outerRefused_ = false;
    uint64_t bindingBudget_ = 0;
};

// "needs more than 1000 MB of memory: " + path (megabytes of 1,000,000 bytes, rounded down): the
// refusal that follows a loader's prefix.
std::string loadBudgetRefusal(uint64_t budgetBytes, std::string_view path);

// Runs `load(scope)` under a LoadBudgetScope of `budgetBytes`, the budget's own refusal caught; any
// other exception passes through. Returns the budget that bound the load when the scope was exceeded
// (the load is refused then, whatever `load` did), and nothing when the load kept within it. The scope
// is closed on return, so the caller's refusal message is not counted against it.
template <class Load> std::optional<uint64_t> loadBudgetRefusedAt(uint64_t budgetBytes, Load&& load)
{
    LoadBudgetScope scope(budgetBytes);
    try {
        load(static_cast<const LoadBudgetScope&>(scope));
    } catch (const LoadBudgetExceeded&) {
    }
    if (!scope.exceeded()) return std::nullopt;
    return scope.budgetBytes();
}

// The allocation functions' side of the count (load_budget_allocation.hpp replaces operator new and delete with them in
// each program that includes it). Counting: whether a scope is open on the calling thread. Admits: false, marking the
// scope exceeded, when `size` more bytes would pass the open scope's budget and its grace, unless the scope was already
// refused or an exception is in flight and the ceiling still has room (see above); true outside any scope. Took and
// Gives back: count a block the heap handed out or is about to take back (nothing outside a scope).
bool loadBudgetCounting() noexcept;
bool loadBudgetAdmits(std::size_t size) noexcept;
void loadBudgetTook(std::size_t blockBytes) noexcept;
void loadBudgetGivesBack(std::size_t blockBytes) noexcept;

// The same in one call each, for the allocation functions' common path. CountedMalloc: a heap block
// of `size` bytes counted against the open scope, or null: `refused` set when the budget refused it,
// left alone when the heap had no room. CountedFree: the block given back and released.
void* loadBudgetCountedMalloc(std::size_t size, bool& refused) noexcept;
void loadBudgetCountedFree(void* block) noexcept;

// For tests that refuse a load at each of its allocations in turn. While a probe is set on a thread,
// every scope opened there binds at most `scopeBudgetCap`, and `onAllocation` (which must not
// allocate) hears of each allocation a scope is asked to admit: what the thread's outermost scope held
// before it and the bytes it asks for. Null removes the probe.
struct LoadBudgetProbe {
    uint64_t scopeBudgetCap = UINT64_MAX;
    void (*onAllocation)(LoadBudgetProbe& probe, int64_t heldBefore, std::size_t size) noexcept = nullptr;
};
void setLoadBudgetProbe(LoadBudgetProbe* probe) noexcept;

// malloc, realloc and free for C libraries that cannot recover from a failed allocation (nanosvg
// writes through a failed realloc): they count like operator new but never fail for the budget; a
// block past it marks the scope exceeded, and the loader refuses the file once the library returns.
// Their parsing is bounded before it starts by the weighing of the file.
void* countedLibraryMalloc(std::size_t size) noexcept;
// malloc for a block its caller can do without (a picture's pixels): counted as above, but null, the
// scope marked exceeded, when it would pass the budget. Released with countedLibraryFree.
void* countedBoundedMalloc(std::size_t size) noexcept;
void* countedLibraryRealloc(void* block, std::size_t size) noexcept;
void countedLibraryFree(void* block) noexcept;

} // namespace kavro_engine
