#pragma once

// The heap a call holds at its most, counted through the sanitizers' allocation hooks, for tests that
// hold a bound on what a library allocates inside one call.

#include <cstdint>
#include <functional>
#include <optional>

namespace kavro_engine::test {

// The most bytes the call's allocations held at once (the sizes asked for, no allocator overhead);
// nothing in a build without AddressSanitizer or ThreadSanitizer, where no hooks exist.
std::optional<uint64_t> heapPeakBytesDuring(const std::function<void()>& call);

} // namespace kavro_engine::test
