#pragma once

// The memory one load of a file may take, counted where it is spent: while a LoadBudgetScope is open,
// every heap allocation of its thread counts against its budget (operator new in all its forms, and
// the C libraries built in the tree through their allocation macros), and every release on that
// thread gives its bytes back. The loader refuses the file by name whenever its scope was exceeded,
// whatever its reader returned. Nothing else ends: the next scope starts afresh.
//
// Past the budget an allocation is admitted and only marks the scope exceeded, with one exception: a
// LoadBudgetRefusalSection. Inside an armed section the allocation that crosses the budget fails at
// once with LoadBudgetExceeded (a std::bad_alloc), so a reader that builds without a bound stops
// there and unwinds. Why no refusal can end the program:
// - a C++ program ends on an exception only where it leaves a destructor or a noexcept function, or
//   is thrown while another is in flight;
// - the refusal is thrown only inside an armed section, and only while no exception is in flight on
//   the thread (std::uncaught_exceptions() == 0), so destructors run by unwinding never meet one;
// - a section is opened only around code vetted to run no destructor that allocates and no noexcept
//   function that allocates on its normal path: our event-parser handlers and the JSON tree builder
//   (whose tree is released by releaseJsonTree, which never allocates), the OBJ reader, our binary
//   and cache readers and decoding loops. A library whose teardown allocates (a JSON tree freed by its
//   own destructor, tinygltf's loader) never runs inside one: it is weighed before it runs, or bounded
//   by what it was handed;
// - the refusal is thrown once: the section, and every section opened after it in the same scope and
//   in the scopes around it, is disarmed, and everything is admitted (still counted) while the load
//   tears down;
// - a scope opened inside a section is disarmed until it closes: its reader opens its own sections.
// So code outside the vetted sections never sees the refusal, whatever it allocates.

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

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

    // Whether an allocation passed the budget (refused or admitted) since the scope opened, inside
    // scopes it encloses too. Asked while it is the innermost scope of its thread.
    bool exceeded() const noexcept;
    // The budget that binds: this scope's, or an enclosing one's when that leaves less.
    uint64_t budgetBytes() const noexcept { return bindingBudget_; }

private:
    bool outerCounting_ = false;
    int64_t outerHeld_ = 0;
    int64_t outerLimit_ = 0;
    uint64_t outerBindingBudget_ = 0;
    bool outerExceeded_ = false;
    bool outerRefused_ = false;
    bool outerArmed_ = false;
    uint64_t bindingBudget_ = 0;
};

// Arms the refusal from construction to destruction on the calling thread (see above): open it only
// around code that runs no allocating destructor and no allocating noexcept function. Outside any
// scope it does nothing. Sections nest; each restores what it found.
class LoadBudgetRefusalSection {
public:
    LoadBudgetRefusalSection() noexcept;
    ~LoadBudgetRefusalSection();
    LoadBudgetRefusalSection(const LoadBudgetRefusalSection&) = delete;
    LoadBudgetRefusalSection& operator=(const LoadBudgetRefusalSection&) = delete;

private:
    bool outerArmed_ = false;
};

// The bytes the open scopes leave before the binding budget is passed (0 once it is); no bound
// (UINT64_MAX) outside any scope. A reader whose library cannot take the refusal weighs its input
// against it before the library runs.
uint64_t loadBudgetRoom() noexcept;
// Marks the open scope exceeded, as an allocation past its budget would: for a reader that weighed its
// input against loadBudgetRoom and found that it does not fit, so that its loader refuses the file by
// the budget's name. Nothing outside a scope.
void markLoadBudgetExceeded() noexcept;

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
// each program that includes it). Counting: whether a scope is open on the calling thread. Admits: false when `size`
// more bytes would pass the open scope's budget inside an armed section, before any refusal and with no exception in
// flight (the section is disarmed then); true otherwise, marking the scope exceeded past the budget, and outside any
// scope. Took and Gives back: count a block the heap handed out or is about to take back (nothing outside a scope).
bool loadBudgetCounting() noexcept;
bool loadBudgetAdmits(std::size_t size) noexcept;
void loadBudgetTook(std::size_t blockBytes) noexcept;
void loadBudgetGivesBack(std::size_t blockBytes) noexcept;

// The same in one call each, for the allocation functions' common path. CountedMalloc: a heap block
// of `size` bytes counted against the open scope, or null: `refused` set when the budget refused it,
// left alone when the heap had no room. CountedFree: the block given back and released.
void* loadBudgetCountedMalloc(std::size_t size, bool& refused) noexcept;
void loadBudgetCountedFree(void* block) noexcept;

// For tests that pass a load's budget at each of its allocations in turn. While a probe is set on a thread,
// every scope opened there binds at most `scopeBudgetCap`, and `onAllocation` (which must not
// allocate) hears of each allocation a scope is asked to admit: what the thread's outermost scope held
// before it and the bytes it asks for. Null removes the probe.
struct LoadBudgetProbe {
    uint64_t scopeBudgetCap = UINT64_MAX;
    // How many refusals were thrown on the thread while the probe was set.
    uint64_t refusalsThrown = 0;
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
