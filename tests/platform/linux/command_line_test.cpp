// The command line as UTF-8 on Linux: argv as it is.

#include "platform/command_line.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(CommandLine, IsArgvAsItIs)
{
    char program[] = "KavroEngine";
    char project[] = "D\xC3\xA9mo \xC3\xBC \xE5\x90\x8D/project.kavro.json";
    char* argv[] = {program, project, nullptr};
    EXPECT_EQ(utf8CommandLine(2, argv), (std::vector<std::string>{program, project}));
}

} // namespace
} // namespace kavro_engine
