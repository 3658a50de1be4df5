#pragma once

// A limit on the size of the files this process writes, for tests of writers that must report a
// full disk: a write past the limit fails (EFBIG) instead of ending the process.

#include <cstdint>

namespace kavro_engine::test {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // False where the system has no such limit (Windows) or it could not be set.
    bool active() const { return active_; }

private:
    bool active_ = false;
    std::uint64_t previousSoft_ = 0;
    std::uint64_t previousHard_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

} // namespace kavro_engine::test
