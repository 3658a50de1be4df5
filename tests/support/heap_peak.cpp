// Allocation hooks of the sanitizer runtimes: every malloc and free (C and C++) passes them, so the
// bytes a call holds can be followed without replacing the allocator.

#include "support/heap_peak.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KAVRO_HEAP_HOOKS 1
// The sanitizer runtimes' allocator interface (<sanitizer/allocator_interface.h>, which GCC does not
// install).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace kavro_engine::test {

#ifdef KAVRO_HEAP_HOOKS
namespace {

// Hooks run on every thread; only the calling thread's call is being followed, and the tests that use
// this run one thread, so plain atomics suffice.
std::atomic<bool> gFollowing{false};
std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};

void onMalloc(const volatile void*, std::size_t size)
{
    if (!gFollowing.load(std::memory_order_relaxed)) return;
    const int64_t held =
        gHeld.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void* pointer)
{
    if (!gFollowing.load(std::memory_order_relaxed) || !pointer) return;
    const auto size = static_cast<int64_t>(__sanitizer_get_allocated_size(pointer));
    gHeld.fetch_sub(size, std::memory_order_relaxed);
}

} // namespace

std::optional<uint64_t> heapPeakBytesDuring(const std::function<void()>& call)
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!installed) return std::nullopt;
    gHeld = 0;
    gPeak = 0;
    gFollowing = true;
    call();
    gFollowing = false;
    return static_cast<uint64_t>(std::max<int64_t>(gPeak.load(), 0));
}
#else
std::optional<uint64_t> heapPeakBytesDuring(const std::function<void()>& call)
{
    call();
    return std::nullopt;
}
#endif

} // namespace kavro_engine::test
