#pragma once

// The memory one load of a file may take, counted where it is spent: while a LoadBudgetScope is open,
// every heap allocation of its thread counts against its budget (operator new in all its forms, and
// the C libraries built in the tree through their allocation macros), and every release on that
// thread gives its bytes back. The first C++ allocation past the budget fails with LoadBudgetExceeded
// (a std::bad_alloc), so a reader that builds without a bound stops there and unwinds; the scope then
// says so, and the loader refuses the file by name. Nothing else ends: the next scope starts afresh.
//
// What is counted is the net growth of the thread's heap while the scope is open, in the sizes the
// heap gives its blocks (heapBlockBytes at the allocation and again at the release): a block released
// on another thread stays counted (the bound only grows stricter), and a block made before the scope
// and released inside it lowers the count by what it frees. The count is signed, so neither can wrap.

#include <cstddef>
#include <cstdint>
#include <new>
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

    // Whether an allocation was refused (or a C library's allocation passed the budget) since the scope
    // opened, inside scopes it encloses too. Asked while it is the innermost scope of its thread.
    bool exceeded() const noexcept;
    // The budget that binds: this scope's, or an enclosing one's when that leaves less.
    uint64_t budgetBytes() const noexcept { return bindingBudget_; }

private:
    bool outerCounting_ = false;
    int64_t outerHeld_ = 0;
    int64_t outerLimit_ = 0;
    uint64_t outerBindingBudget_ = 0;
    bool outerExceeded_ = false;
    uint64_t bindingBudget_ = 0;
};

// "needs more than 1000 MB of memory: " + path (megabytes of 1,000,000 bytes, rounded down): the
// refusal that follows a loader's prefix.
std::string loadBudgetRefusal(uint64_t budgetBytes, std::string_view path);

// The allocation functions' side of the count (load_budget_allocation.hpp replaces operator new and delete with them in
// each program that includes it). Counting: whether a scope is open on the calling thread. Admits: false, marking the
// scope exceeded, when `size` more bytes would pass the open scope's budget; true outside any scope. Took and Gives
// back: count a block the heap handed out or is about to take back (nothing outside a scope).
bool loadBudgetCounting() noexcept;
bool loadBudgetAdmits(std::size_t size) noexcept;
void loadBudgetTook(std::size_t blockBytes) noexcept;
void loadBudgetGivesBack(std::size_t blockBytes) noexcept;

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
