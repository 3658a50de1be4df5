#pragma once

// Crash reports: when the process dies of a fatal error (a fatal signal on Linux, an unhandled
// exception on Windows) or through std::terminate, a short UTF-16LE text report is written into
// "crash_dumps" beside the executable, at most once per process whichever thread crashes. On
// Windows a minidump (".dmp", same base name) is written beside it; Linux has no minidump writer,
// so there the report says that none was written.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kavro_engine {

// Local date and time of a crash, as written into the report's file name.
struct CrashTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Installs the crash handlers: on Linux those of the fatal signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT), on Windows the process's unhandled-exception filter, and on both std::terminate's.
// Reports go to the crash folder beside the executable ("crash_dumps" in the working folder when the
// executable's path is unknown).
void installCrashHandlers();

// The same, with reports going to crashFolder.
void installCrashHandlers(const std::filesystem::path& crashFolder);

// Test hook: writes what a std::terminate would write (no exception information) into
// crashFolder, without installing anything. Shares the once-per-process flag with the handlers:
// true when this call wrote the report, false when a report was already written.
bool triggerCrashReport(const std::filesystem::path& crashFolder);

// "KavroEngine-" + date and time + "-pid" + process id, e.g. KavroEngine-2027-02-03_09-05-07-pid812.
std::string crashReportBaseName(const CrashTime& time, std::int64_t processId);

} // namespace kavro_engine
