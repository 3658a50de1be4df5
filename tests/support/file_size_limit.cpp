// RLIMIT_FSIZE with SIGXFSZ ignored, so that the write past the limit fails with EFBIG.

#include "support/file_size_limit.hpp"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace kavro_engine::test {

#ifdef _WIN32
// Lowers the process's file size limit for the lifetime of an object and then puts the old limit
// and signal handler back; on Windows both ends do nothing.
ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t) {}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {}
#else
ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes)
{
    rlimit previous{};
    if (getrlimit(RLIMIT_FSIZE, &previous) != 0) return;
    rlimit limit = previous;
    // Only the soft limit drops; the hard one stays, so the old value can be restored without
    // privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    // Ignored before the limit applies, so no write can meet the default action, which ends the
    // process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::signal(SIGXFSZ, previousHandler_);
        return;
    }
    previousSoft_ = previous.rlim_cur;
    previousHard_ = previous.rlim_max;
    active_ = true;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (!active_) return;
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(previousSoft_);
    limit.rlim_max = static_cast<rlim_t>(previousHard_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}
#endif

} // namespace kavro_engine::test
