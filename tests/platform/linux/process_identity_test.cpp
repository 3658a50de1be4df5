#include "platform/process_identity.hpp"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavro_engine {
namespace {

TEST(ProcessIdentityLinux, AChildRunsUntilItHasEndedAndBeenReaped)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Waits for the parent's check, then ends at once (no test machinery runs in the child).
        char byte = 0;
        ::close(ready[1]);
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::_exit(got == 1 ? 0 : 1);
    }
    ::close(ready[0]);
    EXPECT_TRUE(isProcessRunning(static_cast<std::uint64_t>(child)));
    const char go = 'x';
    EXPECT_EQ(::write(ready[1], &go, 1), 1);
    ::close(ready[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(isProcessRunning(static_cast<std::uint64_t>(child)));
    // The parent belongs to whoever started the tests; it runs while they do.
    EXPECT_TRUE(isProcessRunning(static_cast<std::uint64_t>(::getppid())));
}

} // namespace
} // namespace kavro_engine
