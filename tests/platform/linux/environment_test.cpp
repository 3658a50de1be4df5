// The user's application-data folder, worked out in child processes with their own environment.

#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace kavro_engine {
namespace {

// Exits 0 when the folder found under the given variables is `expected` ("" for none).
void expectFolderInChild(const char* configHome, const char* home, const std::string& expected)
{
    EXPECT_EXIT(
        {
            configHome ? setenv("XDG_CONFIG_HOME", configHome, 1) : unsetenv("XDG_CONFIG_HOME");
            home ? setenv("HOME", home, 1) : unsetenv("HOME");
            const std::optional<std::filesystem::path> folder = userApplicationDataFolder();
            _exit((folder ? folder->string() : std::string()) == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << expected;
}

TEST(EnvironmentDeathTest, UserApplicationDataFolderFollowsXdg)
{
    expectFolderInChild("/xdg/config", "/home/u", "/xdg/config");
    expectFolderInChild("relative/config", "/home/u", "/home/u/.config");
    expectFolderInChild("", "/home/u", "/home/u/.config");
    expectFolderInChild(nullptr, "/home/u", "/home/u/.config");
    expectFolderInChild(nullptr, nullptr, "");
}

TEST(Environment, ReadsVariables)
{
    EXPECT_TRUE(environmentVariable("PATH").has_value());
    EXPECT_FALSE(environmentVariable("KAVRO_SURELY_UNSET_VARIABLE").has_value());
}

} // namespace
} // namespace kavro_engine
