// Crash reports. Everything the signal handler needs is prepared when the handlers are installed
// (the folder text, the local time offset, a signal stack); the handler itself only formats into
// fixed buffers and calls async-signal-safe functions (clock_gettime, getpid, gettid, mkdir, open,
// write, close, sigaction, raise).

#include "platform/crash_reports.hpp"

#include "platform/crash_report_text.hpp"
#include "platform/platform_constants.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kavro_engine {

namespace {

// Linux has no minidump writer; the report says so in place of the ".dmp" file.
constexpr std::string_view kCrashReportNoDump = "Memory dump: not written (no minidump support on this platform)";
// Signal stack for handlers that run after a stack overflow.
constexpr std::size_t kCrashSignalStackBytes = 64 * 1024;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#ifdef KAVRO_BUILD_TYPE
constexpr std::string_view kBuildType = KAVRO_BUILD_TYPE;
#else
constexpr std::string_view kBuildType;
#endif
constexpr std::size_t kFolderCapacity = 4096;
constexpr std::size_t kPathCapacity = kFolderCapacity + 128;
constexpr std::size_t kReportCapacity = 1024;

// What a signal handler knows about the crash; the terminate path has none.
struct CrashDetails {
    std::uint64_t code = 0;
    std::uint64_t address = 0;
};

std::atomic<int> gReportWritten{0};
char gCrashFolder[kFolderCapacity] = {};
long gUtcOffsetSeconds = 0;
char gPathBuffer[kPathCapacity];
char gReportText[kReportCapacity];
char gReportUtf16[kReportCapacity * 2];
alignas(16) char gSignalStack[kCrashSignalStackBytes];

// Days since 1970-01-01 to a civil date (proleptic Gregorian), pure arithmetic.
void civilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Local time from the offset taken at install time (a daylight-saving change during the run is
// not seen; localtime_r is not safe inside a signal handler).
CrashTime crashTimeNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + gUtcOffsetSeconds;
    long long days = local / 86400;
    long long secondsOfDay = local % 86400;
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        --days;
    }
    CrashTime time;
    civilFromDays(days, time.year, time.month, time.day);
    time.hour = static_cast<int>(secondsOfDay / 3600);
    time.minute = static_cast<int>(secondsOfDay / 60 % 60);
    time.second = static_cast<int>(secondsOfDay % 60);
    return time;
}

void appendLine(CrashTextBuffer& text, std::string_view line)
{
    text.append(line);
    text.append(kCrashReportLineEnd);
}

void writeAll(int descriptor, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// One line on standard error, so that a crash in a terminal does not end in silence. The report text
// buffer is reused: the report is on disk by now.
void tellWhereTheReportWent(bool written)
{
    CrashTextBuffer notice{gReportText, sizeof(gReportText)};
    notice.append(written ? kCrashNoticeWritten : kCrashNoticeNotWritten);
    writeAll(STDERR_FILENO, notice.data, notice.length);
    writeAll(STDERR_FILENO, gPathBuffer, std::strlen(gPathBuffer));
    writeAll(STDERR_FILENO, "\n", 1);
}

// Writes the report once per process; true when this call wrote it.
bool writeCrashReport(const CrashDetails* details)
{
    if (gReportWritten.exchange(1) != 0) return false;

    // One level only, as the folder beside the executable is expected to exist.
    ::mkdir(gCrashFolder, 0777);

    const std::int64_t processId = ::getpid();
    CrashTextBuffer path{gPathBuffer, sizeof(gPathBuffer)};
    path.append(gCrashFolder, std::strlen(gCrashFolder));
    path.append("/", 1);
    appendCrashBaseName(path, crashTimeNow(), processId);
    path.append(kCrashReportExtension);

    CrashTextBuffer report{gReportText, sizeof(gReportText)};
    appendLine(report, kCrashReportTitle);
    report.append(kCrashReportBuild);
    appendLine(report, kBuildType.empty() ? kCrashReportUnknownBuildType : kBuildType);
    report.append(kCrashReportProcessId);
    report.appendUnsigned(static_cast<std::uint64_t>(processId), 10);
    report.append(kCrashReportLineEnd);
    report.append(kCrashReportThreadId);
    report.appendUnsigned(static_cast<std::uint64_t>(::syscall(SYS_gettid)), 10);
    report.append(kCrashReportLineEnd);
    if (details != nullptr) {
        report.append(kCrashReportExceptionCode);
        report.appendUnsigned(details->code, 16);
        report.append(kCrashReportLineEnd);
        report.append(kCrashReportExceptionAddress);
        report.appendUnsigned(details->address, 16);
        report.append(kCrashReportLineEnd);
    }
    appendLine(report, kCrashReportNoDump);

    // The report is ASCII: each byte becomes one little-endian UTF-16 code unit.
    for (std::size_t index = 0; index < report.length; ++index) {
        gReportUtf16[index * 2] = report.data[index];
        gReportUtf16[index * 2 + 1] = 0;
    }
    const int descriptor = ::open(gPathBuffer, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor >= 0) {
        writeAll(descriptor, gReportUtf16, report.length * 2);
        ::close(descriptor);
    }
    tellWhereTheReportWent(descriptor >= 0);
    return true;
}

void crashSignalHandler(int signalNumber, siginfo_t* info, void*)
{
    CrashDetails details;
    details.code = static_cast<std::uint64_t>(signalNumber);
    // Signals sent by a process (raise, kill, abort) carry no fault address.
    if (info != nullptr && info->si_code > 0) details.address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    writeCrashReport(&details);

    // Let the signal end the process as it would have without the handler.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);
}

[[noreturn]] void crashTerminateHandler()
{
    writeCrashReport(nullptr);
    std::abort();
}

void prepareCrashReports(const std::filesystem::path& crashFolder)
{
    const std::string folder = crashFolder.string();
    const std::size_t length = std::min(folder.size(), sizeof(gCrashFolder) - 1);
    std::memcpy(gCrashFolder, folder.data(), length);
    gCrashFolder[length] = '\0';

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) gUtcOffsetSeconds = local.tm_gmtoff;
}

void installSignalStack()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t stack{};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof(gSignalStack);
    ::sigaltstack(&stack, nullptr);
}

} // namespace

void installCrashHandlers(const std::filesystem::path& crashFolder)
{
    prepareCrashReports(crashFolder);
    installSignalStack();
    struct sigaction action {};
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kFatalSignals)
        ::sigaction(signalNumber, &action, nullptr);
    std::set_terminate(crashTerminateHandler);
}

bool triggerCrashReport(const std::filesystem::path& crashFolder)
{
    prepareCrashReports(crashFolder);
    return writeCrashReport(nullptr);
}

} // namespace kavro_engine
