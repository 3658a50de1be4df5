// Crash reports on Windows, each written in a child process (death tests), so that the
// once-per-process flag and the handlers never touch the test process itself. The crash folder
// has a non-ASCII name: every path on the way is UTF-16.

#include "platform/crash_reports.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

constexpr int kAccessViolation = static_cast<int>(0xC0000005u);

struct CrashFiles {
    std::vector<std::string> reportLines;
    std::string reportName;
    std::string dumpHeader; // the first four bytes of the ".dmp"
    std::string dumpName;
    std::size_t fileCount = 0;
};

std::string readBytes(const fs::path& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The report decoded from UTF-16LE (ASCII only), split at CR LF, and the dump's header.
CrashFiles crashFilesIn(const fs::path& folder)
{
    CrashFiles files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files.fileCount;
        const fs::path path = entry.path();
        if (path.extension() == ".dmp") {
            files.dumpName = path.filename().string();
            files.dumpHeader = readBytes(path, 4);
            continue;
        }
        files.reportName = path.filename().string();
        const std::string bytes = readBytes(path, 4096);
        std::string text;
        for (std::size_t index = 0; index + 1 < bytes.size(); index += 2)
            text.push_back(bytes[index + 1] == 0 ? bytes[index] : '?');
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                files.reportLines.push_back(text.substr(start) + "(no CRLF)");
                break;
            }
            files.reportLines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
    }
    return files;
}

// The address comes through a volatile, so that no optimiser sees (and warns about) the bad write.
void writeToAnInvalidAddress()
{
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// A death test's child runs the test from its start again: the parent names the folder in a variable
// that the child inherits, so that both use the same one, and only the parent makes (and removes) it.
class CrashFolder {
public:
    explicit CrashFolder(const fs::path& below)
    {
        wchar_t inherited[1024] = {};
        if (GetEnvironmentVariableW(kFolderVariable, inherited, 1024) > 0) {
            path = inherited;
            return;
        }
        temp_.emplace();
        path = temp_->path() / below;
        SetEnvironmentVariableW(kFolderVariable, path.c_str());
    }
    ~CrashFolder()
    {
        if (temp_) SetEnvironmentVariableW(kFolderVariable, nullptr);
    }
    CrashFolder(const CrashFolder&) = delete;
    CrashFolder& operator=(const CrashFolder&) = delete;

    fs::path path;

private:
    static constexpr const wchar_t* kFolderVariable = L"KAVRO_CRASH_TEST_FOLDER";
    std::optional<test::TempDir> temp_;
};

// The crash folder below a folder with a non-ASCII name, which the parent makes.
fs::path nonAsciiCrashFolder(const CrashFolder& folder)
{
    fs::create_directories(folder.path);
    return folder.path / "crash_dumps";
}

TEST(CrashReportsDeathTest, AccessViolationLeavesReportAndDump)
{
    const CrashFolder temp(fs::path(u8"D\u00e9mo \u00fc \u540d"));
    const fs::path folder = nonAsciiCrashFolder(temp);
    EXPECT_EXIT(
        {
            installCrashHandlers(folder);
            writeToAnInvalidAddress();
        },
        ::testing::ExitedWithCode(kAccessViolation),
        "KavroEngine crashed; crash report written to .*crash_dumps.KavroEngine-.*-pid\\d+\\.txt");
    const CrashFiles files = crashFilesIn(folder);
    EXPECT_EQ(files.fileCount, 2u);
    EXPECT_EQ(files.dumpHeader, "MDMP");
    ASSERT_EQ(files.reportLines.size(), 6u) << files.reportName;
    EXPECT_EQ(files.reportLines[0], "KavroEngine crash dump");
    EXPECT_EQ(files.reportLines[1], "Build: " KAVRO_BUILD_TYPE);
    ASSERT_TRUE(files.reportLines[2].starts_with("Process ID: ")) << files.reportLines[2];
    EXPECT_TRUE(files.reportName.ends_with("-pid" + files.reportLines[2].substr(12) + ".txt")) << files.reportName;
    EXPECT_EQ(files.dumpName.substr(0, files.dumpName.size() - 4),
              files.reportName.substr(0, files.reportName.size() - 4));
    EXPECT_TRUE(files.reportLines[3].starts_with("Thread ID: ")) << files.reportLines[3];
    EXPECT_EQ(files.reportLines[4], "Exception code: 0xc0000005");
    EXPECT_TRUE(files.reportLines[5].starts_with("Exception address: 0x")) << files.reportLines[5];
    EXPECT_NE(files.reportLines[5], "Exception address: 0x0");
}

// The report without exception information, as std::terminate writes it; the handlers share the
// once-per-process flag with it, so the terminate that follows writes nothing more. (Each dump holds
// the whole process memory, hundreds of megabytes under Wine: the tests write two.)
TEST(CrashReportsDeathTest, TerminateReportHasFourLinesAndIsWrittenOnce)
{
    const CrashFolder temp(fs::path(u8"D\u00e9mo \u00fc \u540d"));
    const fs::path folder = nonAsciiCrashFolder(temp);
    EXPECT_EXIT(
        {
            const bool first = triggerCrashReport(folder);
            const bool second = triggerCrashReport(folder);
            if (!first || second) ExitProcess(1);
            installCrashHandlers(folder);
            std::terminate();
        },
        ::testing::ExitedWithCode(3), "KavroEngine crashed; crash report written to ");
    const CrashFiles files = crashFilesIn(folder);
    EXPECT_EQ(files.fileCount, 2u);
    EXPECT_EQ(files.dumpHeader, "MDMP");
    ASSERT_EQ(files.reportLines.size(), 4u);
    EXPECT_EQ(files.reportLines[0], "KavroEngine crash dump");
    EXPECT_TRUE(files.reportLines[3].starts_with("Thread ID: ")) << files.reportLines[3];
}

TEST(CrashReportsDeathTest, UnwritableFolderIsNamedAndTheProcessStillEnds)
{
    // The folder is made one level deep only, so a missing parent leaves nowhere to write.
    const CrashFolder temp(fs::path("missing") / "crash_dumps");
    const fs::path folder = temp.path;
    EXPECT_EXIT(
        {
            installCrashHandlers(folder);
            writeToAnInvalidAddress();
        },
        ::testing::ExitedWithCode(kAccessViolation), "KavroEngine crashed; crash report could not be written to ");
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace kavro_engine
