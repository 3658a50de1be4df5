#pragma once

// Fixed texts and numbers of the operating-system layer. Each section belongs to one concept.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// --- File names ---

// The longest entry name that every file system the program writes to takes, in the native name's
// units (bytes on POSIX, UTF-16 code units on Windows; a UTF-8 name never has fewer bytes than UTF-16
// units): Windows' limit, and the one assumed where a POSIX system cannot tell a folder's own.
inline constexpr std::size_t kPortableFileNameLimit = 255;

// --- File dialogs ---

// zenity is the dialog program on Linux desktops; without it no dialog can be shown.
inline constexpr std::string_view kDialogProgram = "zenity";

// --- Crash reports ---

inline constexpr std::string_view kCrashReportExtension = ".txt";
inline constexpr std::string_view kCrashReportTitle = "KavroEngine crash dump";
// "Build: " + the build type the program was compiled as (Debug, Release, ...).
inline constexpr std::string_view kCrashReportBuild = "Build: ";
inline constexpr std::string_view kCrashReportUnknownBuildType = "unspecified";
// Said on standard error when a crash ends the process: "... written to " + report path.
inline constexpr std::string_view kCrashNoticeWritten = "KavroEngine crashed; crash report written to ";
inline constexpr std::string_view kCrashNoticeNotWritten = "KavroEngine crashed; crash report could not be written to ";
inline constexpr std::string_view kCrashReportProcessId = "Process ID: ";
inline constexpr std::string_view kCrashReportThreadId = "Thread ID: ";
inline constexpr std::string_view kCrashReportExceptionCode = "Exception code: 0x";
inline constexpr std::string_view kCrashReportExceptionAddress = "Exception address: 0x";
// The report is UTF-16LE text with Windows line ends on every system.
inline constexpr std::string_view kCrashReportLineEnd = "\r\n";

} // namespace kavro_engine
