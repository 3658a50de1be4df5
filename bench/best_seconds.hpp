#pragma once

// The best wall-clock time of a piece of work over a few rounds: the timing least disturbed by the
// rest of the machine.

#include <algorithm>
#include <chrono>

namespace kavro_engine::bench {

// The best of `rounds` wall-clock timings of `work`, in seconds.
template <typename Work> double bestSeconds(Work&& work, int rounds)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace kavro_engine::bench
