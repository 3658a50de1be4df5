// The running executable's own path.

#include "platform/executable_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kavro_engine {
namespace {

// Checks that the executable's folder is absolute and holds the test program, and that the full
// path ends in that same file name.
TEST(ExecutablePath, NamesThisTestProgram)
{
    const std::filesystem::path folder = executableFolder();
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(folder / "platform_tests.exe"));
    EXPECT_TRUE(executablePath().ends_with("platform_tests.exe")) << executablePath();
}

} // namespace
} // namespace kavro_engine
