#pragma once

// Fixed texts and numbers of the operating-system layer. Each section belongs to one concept.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// --- File dialogs ---

// zenity is the dialog program on Linux desktops; without it no dialog can be shown.
inline constexpr std::string_view kDialogProgram = "zenity";
inline constexpr std::string_view kProjectFolderDialogTitle = "Choose KavroEngine project folder";
inline constexpr std::string_view kImportDialogTitle = "Import assets into KavroEngine project";
// zenity filter form: "name | pattern pattern ..."; the first filter is the default.
inline constexpr std::string_view kImportSupportedFilter =
    "Supported assets | *.obj *.gltf *.glb *.svg *.png *.jpg *.jpeg *.wav *.mp3 *.kavrodepth.json *.dpt";
inline constexpr std::string_view kImportAllFilesFilter = "All files | *";
// Chosen files come back one per line (a path holding a line feed cannot be imported).
inline constexpr std::string_view kImportDialogSeparator = "\n";
inline constexpr std::string_view kImportDialogUnavailable =
    "Import dialog unavailable: zenity was not found on PATH";
inline constexpr std::string_view kImportDialogFailed = "Import dialog failed: ";
// Before a dialog warning written to standard error (no log was given).
inline constexpr std::string_view kDialogWarningPrefix = "[warning] ";

// --- Process launch and environment ---

inline constexpr std::string_view kNullDevice = "/dev/null";
inline constexpr std::string_view kProcessSpawnError = "Cannot start program: ";
inline constexpr std::string_view kProcessPipeError = "Cannot create pipe for program: ";
// Stand-in for the Windows "APPDATA" folder: the XDG configuration home, else ~/.config.
inline constexpr std::string_view kXdgConfigHomeVariable = "XDG_CONFIG_HOME";
inline constexpr std::string_view kHomeVariable = "HOME";
inline constexpr std::string_view kDefaultConfigFolderName = ".config";
inline constexpr std::string_view kPathVariable = "PATH";
// The variables through which a program finds its display server.
inline constexpr std::string_view kDisplayVariable = "DISPLAY";
inline constexpr std::string_view kWaylandDisplayVariable = "WAYLAND_DISPLAY";

// --- Executable path, crash reports, splash ---

inline constexpr std::string_view kSelfExecutableLink = "/proc/self/exe";
inline constexpr std::size_t kExecutablePathInitialBuffer = 512;

inline constexpr std::string_view kCrashFolderName = "crash_dumps";
inline constexpr std::string_view kCrashBaseNamePrefix = "KavroEngine-";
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
// Linux has no minidump writer; the report says so in place of the ".dmp" file.
inline constexpr std::string_view kCrashReportNoDump =
    "Memory dump: not written (no minidump support on this platform)";
inline constexpr std::string_view kCrashReportLineEnd = "\r\n";
// Signal stack for handlers that run after a stack overflow.
inline constexpr std::size_t kCrashSignalStackBytes = 64 * 1024;

// --- Sound libraries (loaded by the audio engine at run time) ---
inline constexpr std::string_view kAlsaLibrary = "libasound.so.2";
inline constexpr std::string_view kJackLibrary = "libjack.so.0";

// --- File manager ---
inline constexpr std::string_view kFileManagerProgram = "xdg-open";
// The freedesktop file manager interface on the session bus, called through gdbus or dbus-send.
inline constexpr std::string_view kGdbusProgram = "gdbus";
inline constexpr std::string_view kDbusSendProgram = "dbus-send";
inline constexpr std::string_view kFileManagerService = "org.freedesktop.FileManager1";
inline constexpr std::string_view kFileManagerObjectPath = "/org/freedesktop/FileManager1";
inline constexpr std::string_view kFileManagerShowItemsMethod = "org.freedesktop.FileManager1.ShowItems";
inline constexpr std::string_view kFileManagerCallTimeoutSeconds = "5";
inline constexpr std::string_view kFileManagerCallTimeoutMilliseconds = "5000";

} // namespace kavro_engine
