// Crash reports on Windows: the unhandled-exception filter and the terminate handler write a
// minidump and the text report. Everything the handlers need is prepared when they are installed
// (the folder as UTF-16); the handlers themselves format into fixed buffers and call the system
// directly, since the crashed process's heap may be what broke.

#include "platform/crash_reports.hpp"

#include "platform/crash_report_text.hpp"
#include "platform/platform_constants.hpp"

#include "platform/windows/windows_api.hpp"
// dbghelp.h needs the types of windows.h.
#include <dbghelp.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace kavro_engine {

namespace {

constexpr std::string_view kCrashDumpExtension = ".dmp";
// Full memory, handles, unloaded modules, process and thread data, thread information: what a
// debugger needs to show every thread's stack and variables.
constexpr MINIDUMP_TYPE kCrashDumpType =
    static_cast<MINIDUMP_TYPE>(MiniDumpWithFullMemory | MiniDumpWithHandleData | MiniDumpWithUnloadedModules |
                               MiniDumpWithProcessThreadData | MiniDumpWithThreadInfo);

#ifdef KAVRO_BUILD_TYPE
constexpr std::string_view kBuildType = KAVRO_BUILD_TYPE;
#else
constexpr std::string_view kBuildType;
#endif
// Long enough for any path the system accepts (32767 UTF-16 units with the "\\?\" form).
constexpr std::size_t kFolderCapacity = 32768;
constexpr std::size_t kBaseNameCapacity = 128;
constexpr std::size_t kPathCapacity = kFolderCapacity + kBaseNameCapacity;
constexpr std::size_t kReportCapacity = 1024;

std::atomic<int> gReportWritten{0};
wchar_t gCrashFolder[kFolderCapacity] = {};
wchar_t gPathBuffer[kPathCapacity];
char gNameText[kBaseNameCapacity];
char gReportText[kReportCapacity];
wchar_t gReportUtf16[kReportCapacity];
// The report's path in UTF-8, for the notice on standard error.
char gNoticeText[kPathCapacity * 3 + kReportCapacity];

void appendLine(CrashTextBuffer& text, std::string_view line)
{
    text.append(line);
    text.append(kCrashReportLineEnd);
}

// gPathBuffer = folder + "\" + base name + extension (all ASCII but the folder).
void makeCrashPath(const char* baseName, std::string_view extension)
{
    std::size_t length = 0;
    for (const wchar_t* c = gCrashFolder; *c != L'\0' && length + 1 < kPathCapacity; ++c)
        gPathBuffer[length++] = *c;
    const auto appendAscii = [&length](const char* text, std::size_t count) {
        for (std::size_t index = 0; index < count && length + 1 < kPathCapacity; ++index)
            gPathBuffer[length++] = static_cast<wchar_t>(text[index]);
    };
    appendAscii("\\", 1);
    appendAscii(baseName, std::strlen(baseName));
    appendAscii(extension.data(), extension.size());
    gPathBuffer[length] = L'\0';
}

HANDLE createReplacingFile(const wchar_t* path)
{
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void writeDump(EXCEPTION_POINTERS* pointers)
{
    const HANDLE file = createReplacingFile(gPathBuffer);
    if (file == INVALID_HANDLE_VALUE) return;
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    // The result is not examined: a failed dump leaves the report, which is written in any case.
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, kCrashDumpType,
                      pointers != nullptr ? &exception : nullptr, nullptr, nullptr);
    CloseHandle(file);
}

bool writeReport(const EXCEPTION_POINTERS* pointers)
{
    CrashTextBuffer report{gReportText, sizeof(gReportText)};
    appendLine(report, kCrashReportTitle);
    report.append(kCrashReportBuild);
    appendLine(report, kBuildType.empty() ? kCrashReportUnknownBuildType : kBuildType);
    report.append(kCrashReportProcessId);
    report.appendUnsigned(GetCurrentProcessId(), 10);
    report.append(kCrashReportLineEnd);
    report.append(kCrashReportThreadId);
    report.appendUnsigned(GetCurrentThreadId(), 10);
    report.append(kCrashReportLineEnd);
    if (pointers != nullptr && pointers->ExceptionRecord != nullptr) {
        report.append(kCrashReportExceptionCode);
        report.appendUnsigned(pointers->ExceptionRecord->ExceptionCode, 16);
        report.append(kCrashReportLineEnd);
        report.append(kCrashReportExceptionAddress);
        report.appendUnsigned(reinterpret_cast<std::uintptr_t>(pointers->ExceptionRecord->ExceptionAddress), 16);
        report.append(kCrashReportLineEnd);
    }
    // The report is ASCII: each byte becomes one UTF-16 code unit.
    for (std::size_t index = 0; index < report.length; ++index)
        gReportUtf16[index] = static_cast<wchar_t>(report.data[index]);

    const HANDLE file = createReplacingFile(gPathBuffer);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, gReportUtf16, static_cast<DWORD>(report.length * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return ok != FALSE && written == report.length * sizeof(wchar_t);
}

// One line on standard error, so that a crash in a console does not end in silence.
void tellWhereTheReportWent(bool written)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    CrashTextBuffer notice{gNoticeText, sizeof(gNoticeText)};
    notice.append(written ? kCrashNoticeWritten : kCrashNoticeNotWritten);
    const int room = static_cast<int>(notice.capacity - notice.length - 2);
    const int pathBytes =
        WideCharToMultiByte(CP_UTF8, 0, gPathBuffer, -1, notice.data + notice.length, room, nullptr, nullptr);
    // The count includes the terminator.
    if (pathBytes > 1) notice.length += static_cast<std::size_t>(pathBytes - 1);
    notice.append("\n", 1);
    DWORD done = 0;
    WriteFile(error, notice.data, static_cast<DWORD>(notice.length), &done, nullptr);
}

// Writes the dump and the report once per process; true when this call wrote them.
bool writeCrashReport(EXCEPTION_POINTERS* pointers)
{
    if (gReportWritten.exchange(1) != 0) return false;

    // One level only, as the folder beside the executable is expected to exist; "already exists"
    // is as good as success.
    CreateDirectoryW(gCrashFolder, nullptr);

    SYSTEMTIME local{};
    GetLocalTime(&local);
    const CrashTime time{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    CrashTextBuffer name{gNameText, sizeof(gNameText)};
    appendCrashBaseName(name, time, GetCurrentProcessId());

    makeCrashPath(gNameText, kCrashDumpExtension);
    writeDump(pointers);
    makeCrashPath(gNameText, kCrashReportExtension);
    tellWhereTheReportWent(writeReport(pointers));
    return true;
}

LONG WINAPI crashUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers)
{
    writeCrashReport(pointers);
    // The system ends the process without its error dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void crashTerminateHandler()
{
    writeCrashReport(nullptr);
    std::abort();
}

void prepareCrashReports(const std::filesystem::path& crashFolder)
{
    const std::wstring& folder = crashFolder.native();
    const std::size_t length = std::min(folder.size(), kFolderCapacity - 1);
    std::memcpy(gCrashFolder, folder.data(), length * sizeof(wchar_t));
    gCrashFolder[length] = L'\0';
}

} // namespace

void installCrashHandlers(const std::filesystem::path& crashFolder)
{
    prepareCrashReports(crashFolder);
    SetUnhandledExceptionFilter(crashUnhandledExceptionFilter);
    std::set_terminate(crashTerminateHandler);
}

bool triggerCrashReport(const std::filesystem::path& crashFolder)
{
    prepareCrashReports(crashFolder);
    return writeCrashReport(nullptr);
}

} // namespace kavro_engine
