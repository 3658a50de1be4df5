// Crash reports, each written in a child process (death tests), so that the once-per-process flag
// and the handlers never touch the test process itself.

#include "platform/crash_reports.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <unistd.h>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// The single report in the folder, decoded from UTF-16LE (ASCII only), with its file name.
std::string onlyReport(const fs::path& folder, std::string* fileName = nullptr)
{
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(folder))
        reports.push_back(entry.path());
    // A wrong file count comes back as text, not as a failure here. It holds no CRLF, so
    // reportLines makes one line of it and the callers' line counts fail, printing for example "(0
    // files)".
    if (reports.size() != 1) return "(" + std::to_string(reports.size()) + " files)";
    if (fileName != nullptr) *fileName = reports.front().filename().string();
    const std::string bytes = test::readFileText(reports.front());
    std::string text;
    // UTF-16LE stores the low byte first, so "K" is 4B 00. The bound stops before a lone last
    // byte, which the size check at the end reports. A byte order mark would be rejected too, as
    // its second byte is not zero.
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
        if (bytes[index + 1] != 0) return "(not UTF-16LE ASCII)";
        text.push_back(bytes[index]);
    }
    return bytes.size() % 2 == 0 ? text : "(odd length)";
}

// Line 3 on: the report's lines after the process and thread ids, which the child alone knows.
std::vector<std::string> reportLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // A last line without its CRLF is kept but marked, so exact comparisons with it fail. Text
        // that ends in CRLF adds no empty line: "a\r\nb\r\n" gives two.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "(no CRLF)");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The child exits with 0 only if the first call returns true and the second false. It leaves
// through _exit, which runs no destructors, and the parent then reads the report from disk.
TEST(CrashReportsDeathTest, HookWritesOneTerminateReportPerProcess)
{
    test::TempDir temp;
    const fs::path folder = temp / "crash_dumps";
    EXPECT_EXIT(
        {
            const bool first = triggerCrashReport(folder);
            const bool second = triggerCrashReport(folder);
            _exit(first && !second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::string fileName;
    const std::vector<std::string> lines = reportLines(onlyReport(folder, &fileName));
    ASSERT_EQ(lines.size(), 5u) << onlyReport(folder);
    EXPECT_EQ(lines[0], "KavroEngine crash dump");
    EXPECT_EQ(lines[1], "Build: " KAVRO_BUILD_TYPE);
    EXPECT_TRUE(lines[2].starts_with("Process ID: ")) << lines[2];
    // "Process ID: " is 12 characters long, so substr(12) leaves just the number. It must match
    // the one in the file name, since the parent has no other record of the child's id.
    EXPECT_TRUE(fileName.ends_with("-pid" + lines[2].substr(12) + ".txt")) << fileName;
    EXPECT_TRUE(fileName.starts_with("KavroEngine-")) << fileName;
    EXPECT_TRUE(lines[3].starts_with("Thread ID: ")) << lines[3];
    EXPECT_EQ(lines[4], "Memory dump: not written (no minidump support on this platform)");
}

// The child writes to address 16, which is the 0x10 expected below, and the resulting SIGSEGV is
// signal 11, or 0xb. The pointer is volatile so that the store is not optimized away. A signal
// report has two lines more than the five of a terminate report.
TEST(CrashReportsDeathTest, FatalSignalWritesTheSignalAndFaultAddress)
{
    test::TempDir temp;
    const fs::path folder = temp / "crash_dumps";
    EXPECT_DEATH(
        {
            installCrashHandlers(folder);
            volatile int* invalid = reinterpret_cast<int*>(16);
            *invalid = 1;
        },
        "KavroEngine crashed; crash report written to .*crash_dumps/KavroEngine-.*-pid[0-9]+\\.txt");
    const std::vector<std::string> lines = reportLines(onlyReport(folder));
    ASSERT_EQ(lines.size(), 7u) << onlyReport(folder);
    EXPECT_EQ(lines[0], "KavroEngine crash dump");
    EXPECT_EQ(lines[4], "Exception code: 0xb");
    EXPECT_EQ(lines[5], "Exception address: 0x10");
}

// std::terminate ends in abort, which raises SIGABRT after the report is written. A second file
// would make onlyReport return its count. The line count matters as well, because the base name
// holds only the second and the process id, so two reports could share it.
TEST(CrashReportsDeathTest, TerminateWritesOnceThoughAbortFollows)
{
    test::TempDir temp;
    const fs::path folder = temp / "crash_dumps";
    EXPECT_DEATH(
        {
            installCrashHandlers(folder);
            std::terminate();
        },
        "KavroEngine crashed; crash report written to ");
    const std::vector<std::string> lines = reportLines(onlyReport(folder));
    ASSERT_EQ(lines.size(), 5u) << onlyReport(folder);
    EXPECT_EQ(lines[4], "Memory dump: not written (no minidump support on this platform)");
}

TEST(CrashReportsDeathTest, UnwritableFolderIsNamedOnStandardError)
{
    test::TempDir temp;
    // The folder is made one level deep only, so a missing parent leaves nowhere to write.
    const fs::path folder = temp / "missing" / "crash_dumps";
    EXPECT_DEATH(
        {
            installCrashHandlers(folder);
            std::terminate();
        },
        "KavroEngine crashed; crash report could not be written to .*missing/crash_dumps/KavroEngine-");
    // The failed write must not have created the missing parent either.
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace kavro_engine
