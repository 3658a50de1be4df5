// Process launch on Windows: the command line is quoted so that the child's runtime splits it back
// into the very arguments given, both outputs are captured, and the exit code, environment and
// working folder come through. The child is this test program itself, asked through a variable to
// act as the parent's probe.

#include "platform/process_launch.hpp"

#include "platform/executable_path.hpp"
#include "platform/windows/command_line_quoting.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>
// CommandLineToArgvW needs the types of windows.h.
#include <shellapi.h>

#include <string>

namespace kavro_engine {
namespace {

// Runs one binary in two roles. childRequest starts it again with a filter that selects only
// ProcessLaunchChild and with the role in an environment variable; that test acts on the role and
// ends the process itself, and echoOf cuts its answer out of the captured output. In an ordinary
// run the variable is unset and the child test skips. The quoting rules are also checked directly,
// without starting a process.
constexpr const char* kChildRoleVariable = "KAVRO_PLATFORM_TEST_CHILD";
// childRequest spells this marker as a narrow literal, and the child test spells the role variable
// as a wide one, so each pair must change together.
constexpr const wchar_t* kChildArgumentsMarker = L"--kavro-child-arguments";

// Converts in two calls, the first only to measure. The length is passed explicitly, so the count
// includes no terminating null.
std::string childUtf8(const std::wstring& text)
{
    // WideCharToMultiByte treats a length of 0 as an error.
    if (text.empty()) return {};
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), count, nullptr, nullptr);
    return narrow;
}

// Writes to the raw handle, so the C runtime neither buffers the bytes nor turns "\n" into CR LF,
// and the parent can count them exactly.
void childWrite(DWORD stream, const std::string& bytes)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The parent's probe: "echo" writes the arguments after the marker, the variable KAVRO_PROBE and the
// working folder between "[echo]" and "[/echo]" and exits with 7; "flood" writes far more than a
// pipe holds to both outputs and exits with 3.
TEST(ProcessLaunchChild, ActsAsTheParentAsks)
{
    wchar_t role[16] = {};
    if (GetEnvironmentVariableW(L"KAVRO_PLATFORM_TEST_CHILD", role, 16) == 0) GTEST_SKIP() << "only as a child";
    if (std::wstring(role) == L"flood") {
        // Standard output is written in full before standard error, so a parent that read one pipe
        // to its end before the other would leave the child blocked.
        childWrite(STD_OUTPUT_HANDLE, std::string(300000, 'o'));
        childWrite(STD_ERROR_HANDLE, std::string(200000, 'e') + "done\n");
        // Ends the process inside the test, so that GoogleTest prints no summary and does not set
        // the exit code.
        ExitProcess(3);
    }
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string echo = "[echo]";
    bool after = false;
    for (int index = 0; index < count; ++index) {
        // Appending before comparing keeps the marker itself out of the echo. The closing "|"
        // makes an empty argument visible: "a b" and "" give "a b||".
        if (after) echo += childUtf8(arguments[index]) + "|";
        if (std::wstring(arguments[index]) == kChildArgumentsMarker) after = true;
    }
    // CommandLineToArgvW returns the array and its strings as one block, released by a single
    // LocalFree.
    LocalFree(arguments);
    wchar_t probe[256] = {};
    GetEnvironmentVariableW(L"KAVRO_PROBE", probe, 256);
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    echo += " " + childUtf8(probe) + " " + childUtf8(folder) + "[/echo]";
    childWrite(STD_OUTPUT_HANDLE, echo);
    ExitProcess(7);
}

ProcessRequest childRequest(const std::string& role, const std::vector<std::string>& arguments)
{
    ProcessRequest request;
    request.program = executablePath();
    request.arguments = {"--gtest_filter=ProcessLaunchChild.*", "--kavro-child-arguments"};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = {{kChildRoleVariable, role}};
    return request;
}

// Skips the six characters of "[echo]". Without both markers the whole output comes back, so that
// a failed comparison shows what the child did print.
std::string echoOf(const ProcessResult& result)
{
    const std::size_t start = result.standardOutput.find("[echo]");
    const std::size_t end = result.standardOutput.find("[/echo]");
    if (start == std::string::npos || end == std::string::npos) return "(no echo) " + result.standardOutput;
    return result.standardOutput.substr(start + 6, end - start - 6);
}

TEST(CommandLineQuoting, QuotesWhatTheRuntimeWouldSplitOrUnescape)
{
    struct Case {
        const wchar_t* argument;
        const wchar_t* quoted;
    };
    // Backslashes are doubled only where a quote follows them. In a\"b the one backslash becomes
    // two and the quote gets its own, three in all; a trailing backslash is doubled because the
    // closing quote comes next, while those inside a path stay single.
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"C:\\dir\\file.txt", L"C:\\dir\\file.txt"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"C:\\with space\\", L"\"C:\\with space\\\\\""},
        {L"\\\\server\\share x", L"\"\\\\server\\share x\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteCommandLineArgument(c.argument), c.quoted) << c.argument;
    EXPECT_EQ(windowsCommandLine(L"C:\\Program Files\\x.exe", {L"a b", L"c"}),
              std::optional<std::wstring>(L"\"C:\\Program Files\\x.exe\" \"a b\" c"));
    // A program name containing a quote yields no command line at all, unlike an argument, whose
    // quotes are escaped.
    EXPECT_FALSE(windowsCommandLine(L"C:\\x\".exe", {}).has_value());
}

TEST(ProcessLaunch, ArgumentsReachTheChildVerbatim)
{
    test::TempDir temp;
    // Each argument is one that a shell or a careless join would change: expanded variables, a
    // wildcard, operators, an empty string, trailing backslashes. The "|" in the last one is also
    // the echo's separator, which does no harm as the text is compared whole.
    ProcessRequest request =
        childRequest("echo", {"a b", "", "$HOME", "& echo no", "%PATH%", "say \"hi\"", "C:\\with space\\", "trail\\\\",
                              "*", "D\xC3\xA9mo \xC3\xBC \xE5\x90\x8D", "^|<>"});
    request.environment.push_back({"KAVRO_PROBE", "probe value"});
    request.workingFolder = temp.path();
    const ProcessResult result = runProcess(request);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(echoOf(result), "a b||$HOME|& echo no|%PATH%|say \"hi\"|C:\\with space\\|trail\\\\|*|"
                              "D\xC3\xA9mo \xC3\xBC \xE5\x90\x8D|^|<>| probe value " +
                                  childUtf8(temp.path().native()));
}

TEST(ProcessLaunch, CapturesBothOutputsWithoutBlockingOnFullPipes)
{
    const ProcessResult result = runProcess(childRequest("flood", {}));
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 3);
    // Only a lower bound, since GoogleTest's own lines also go to standard output. Standard error
    // is exact: 200000 letters plus the 5 bytes of "done\n".
    EXPECT_GE(result.standardOutput.size(), 300000u);
    EXPECT_EQ(result.standardError.size(), 200005u);
    EXPECT_TRUE(result.standardError.ends_with("done\n"));
}

TEST(ProcessLaunch, ReportsMissingProgramsAndFindsThemOnPath)
{
    const ProcessResult missing = runProcess({"kavro-no-such-program", {}, {}, {}});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, "Cannot start program: kavro-no-such-program: not found on PATH");
    const ProcessResult missingPath = runProcess({"C:\\kavro\\nothing.exe", {}, {}, {}});
    EXPECT_FALSE(missingPath.started);
    // Only the prefix is compared here, whereas the bare name above has its full message checked.
    EXPECT_TRUE(missingPath.error.starts_with("Cannot start program: ")) << missingPath.error;

    // cmd.exe lies in the system folder, which is on PATH; ".exe" is added to a bare name.
    const std::optional<std::filesystem::path> shell = findProgramOnPath("cmd");
    ASSERT_TRUE(shell.has_value());
    EXPECT_EQ(shell->filename(), "cmd.exe");
    EXPECT_FALSE(findProgramOnPath("kavro-no-such-program").has_value());
    EXPECT_FALSE(findProgramOnPath("system32\\cmd.exe").has_value()) << "a path is not looked up";
}

} // namespace
} // namespace kavro_engine
