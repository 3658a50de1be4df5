// Process launch: arguments reach the program verbatim, both outputs are captured, and the exit
// status, signal, environment and working folder come through.

#include "platform/process_launch.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Starts small system programs and compares their output, exit status and errors with what is
// expected. This helper sets only the program and its arguments, leaving the rest of the request
// at its defaults; the test of environment and folder fills in its own request. The programs sh,
// printf and head must be on PATH.
ProcessResult runWith(std::string program, std::vector<std::string> arguments)
{
    ProcessRequest request;
    request.program = std::move(program);
    request.arguments = std::move(arguments);
    return runProcess(request);
}

TEST(ProcessLaunch, ArgumentsAreNotInterpretedByAShell)
{
    // printf reuses its format for every argument left, so each one ends in a bar. Five arguments
    // give five bars, and splitting "a b" would add a sixth.
    const ProcessResult result = runWith("printf", {"%s|", "a b", "$HOME", ";echo no", "`id`", "*"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "a b|$HOME|;echo no|`id`|*|");
}

// The child writes all of its standard output before any of the 200000 error bytes, so a reader
// that waited for the error stream to end first would hang. The text "done" and its newline add
// the last 5 bytes.
TEST(ProcessLaunch, CapturesBothOutputsWithoutBlockingOnFullPipes)
{
    // Far more than a pipe holds, on both streams.
    const ProcessResult result =
        runWith("sh", {"-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; echo done >&2; exit 3"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput.size(), 300000u);
    EXPECT_EQ(result.standardError.size(), 200005u);
    EXPECT_TRUE(result.standardError.ends_with("done\n"));
}

TEST(ProcessLaunch, ReportsSignalsEnvironmentFolderAndMissingPrograms)
{
    // The shell sends itself SIGTERM, which is signal 15. It then has no exit code of its own,
    // hence the -1.
    const ProcessResult killed = runWith("sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(killed.signal, 15);
    EXPECT_EQ(killed.exitCode, -1);

    test::TempDir temp;
    ProcessRequest request;
    request.program = "sh";
    // The read fails only when standard input is at its end, so "eof" shows that the child is not
    // left waiting for input. printf ends without a newline, which is why "eof" directly follows
    // the folder.
    request.arguments = {"-c", "printf '%s %s' \"$KAVRO_PROBE\" \"$(pwd)\"; read line || echo eof"};
    request.environment = {{"KAVRO_PROBE", "probe value"}};
    request.workingFolder = temp.path();
    const ProcessResult probed = runProcess(request);
    EXPECT_EQ(probed.standardOutput, "probe value " + temp.path().string() + "eof\n");

    const ProcessResult missing = runWith("kavro-no-such-program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, "Cannot start program: kavro-no-such-program: not found on PATH");
    const ProcessResult missingPath = runWith((temp / "nothing").string(), {});
    EXPECT_FALSE(missingPath.started);
    EXPECT_TRUE(missingPath.error.starts_with("Cannot start program: ")) << missingPath.error;
}

TEST(ProcessLaunch, FindsProgramsOnPath)
{
    const std::optional<std::filesystem::path> shell = findProgramOnPath("sh");
    ASSERT_TRUE(shell.has_value());
    EXPECT_EQ(shell->filename(), "sh");
    EXPECT_FALSE(findProgramOnPath("kavro-no-such-program").has_value());
    EXPECT_FALSE(findProgramOnPath("bin/sh").has_value()) << "a path is not looked up";
}

} // namespace
} // namespace kavro_engine
