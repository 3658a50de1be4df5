// The command line as UTF-8: the child is this test program, started with arguments that the ANSI
// code page cannot hold.

#include "platform/command_line.hpp"

#include "platform/executable_path.hpp"
#include "platform/process_launch.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace kavro_engine {
namespace {

// Writes the UTF-8 arguments after the marker between "[args]" and "[/args]", then exits with 5.
TEST(CommandLineChild, WritesItsUtf8Arguments)
{
    if (GetEnvironmentVariableW(L"KAVRO_COMMAND_LINE_CHILD", nullptr, 0) == 0) GTEST_SKIP() << "only as a child";
    const std::vector<std::string> arguments = utf8CommandLine(0, nullptr);
    std::string text = "[args]";
    bool after = false;
    for (const std::string& argument : arguments) {
        if (after) text += argument + "|";
        if (argument == "--kavro-child-arguments") after = true;
    }
    text += "[/args]";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ExitProcess(5);
}

TEST(CommandLine, KeepsLettersOutsideTheAnsiCodePage)
{
    ProcessRequest request;
    request.program = executablePath();
    request.arguments = {"--gtest_filter=CommandLineChild.*", "--kavro-child-arguments", "--project",
                         "D\xC3\xA9mo \xC3\xBC \xE5\x90\x8D\\project.kavro.json", "\xF0\x9F\x8E\xA8"};
    request.environment = {{"KAVRO_COMMAND_LINE_CHILD", "1"}};
    const ProcessResult result = runProcess(request);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 5);
    const std::size_t start = result.standardOutput.find("[args]");
    const std::size_t end = result.standardOutput.find("[/args]");
    ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.substr(start + 6, end - start - 6),
              "--project|D\xC3\xA9mo \xC3\xBC \xE5\x90\x8D\\project.kavro.json|\xF0\x9F\x8E\xA8|");
}

} // namespace
} // namespace kavro_engine
