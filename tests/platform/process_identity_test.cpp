#include "platform/process_identity.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(ProcessIdentity, ThisProcessRunsAndIdsThatNameNoProcessDoNot)
{
    EXPECT_NE(currentProcessId(), 0u);
    EXPECT_TRUE(isProcessRunning(currentProcessId()));
    // 0 would address a process group on POSIX, never one process.
    for (const std::uint64_t id : {std::uint64_t{0}, std::uint64_t{4000000001}, std::uint64_t{1} << 40})
        EXPECT_FALSE(isProcessRunning(id)) << id;
}

} // namespace
} // namespace kavro_engine
