// The running executable's own path.

#include "platform/executable_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kavro_engine {
namespace {

// Checks that the running program's path is absolute, ends in this test binary's name and has the
// reported folder as its parent.
TEST(ExecutablePath, NamesThisTestProgram)
{
    const std::filesystem::path path = executablePath();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "platform_tests");
    EXPECT_EQ(executableFolder(), path.parent_path());
}

} // namespace
} // namespace kavro_engine
