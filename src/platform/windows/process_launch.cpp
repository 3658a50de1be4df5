// Process launch through CreateProcessW: the argument vector becomes one command line quoted for
// the child's C runtime, and no shell sees it. Standard error is drained on a second thread while
// standard output is read, so that a chatty child never blocks on a full pipe.

#include "platform/process_launch.hpp"

#include "platform/environment.hpp"
#include "platform/windows/command_line_quoting.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_api.hpp"

#include <algorithm>
#include <cwctype>
#include <thread>

namespace kavro_engine {

namespace {

constexpr std::string_view kProcessSpawnError = "Cannot start program: ";
constexpr std::string_view kProcessPipeError = "Cannot create pipe for program: ";
constexpr std::string_view kProcessQuoteError = "a program path cannot hold a double quote";
constexpr std::string_view kPathVariable = "PATH";
constexpr std::wstring_view kNullDevice = L"NUL";
constexpr std::wstring_view kExecutableExtension = L".exe";

// Closes on destruction; INVALID_HANDLE_VALUE and null both mean none.
struct OwnedHandle {
    HANDLE handle = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE value) : handle(value) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { close(); }
    bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (valid()) CloseHandle(handle);
        handle = nullptr;
    }
};

std::string systemErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return "error " + std::to_string(code);
    return utf8FromWide(message);
}

bool hasFolderSeparator(const std::string& name)
{
    return name.find_first_of("/\\") != std::string::npos;
}

bool isExecutableFile(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring upperCase(std::wstring_view text)
{
    std::wstring upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return std::towupper(c); });
    return upper;
}

// The name of a "NAME=value" entry; entries of the form "=C:=C:\folder" keep their leading "=".
std::wstring_view entryName(std::wstring_view entry)
{
    const std::size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals == std::wstring_view::npos ? entry.size() : equals);
}

// The child's environment block: this process's variables with the request's replaced or added
// (names compare without case, as Windows compares them), sorted by name as the system keeps them.
std::wstring childEnvironmentBlock(const ProcessRequest& request)
{
    std::vector<std::wstring> entries;
    std::vector<std::wstring> replaced;
    for (const auto& [name, value] : request.environment)
        replaced.push_back(upperCase(wideFromUtf8(name)));
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            if (std::find(replaced.begin(), replaced.end(), upperCase(entryName(text))) != replaced.end()) continue;
            entries.emplace_back(text);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : request.environment)
        entries.push_back(wideFromUtf8(name) + L"=" + wideFromUtf8(value));
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& left, const std::wstring& right) {
        return upperCase(entryName(left)) < upperCase(entryName(right));
    });
    std::wstring joined;
    for (const std::wstring& entry : entries) {
        joined += entry;
        joined += L'\0';
    }
    joined += L'\0';
    return joined;
}

void readAll(HANDLE pipe, std::string& target)
{
    char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(pipe, buffer, sizeof(buffer), &count, nullptr) || count == 0) return;
        target.append(buffer, count);
    }
}

// An inheritable write end for the child and a private read end for this process.
bool openPipe(OwnedHandle& readEnd, OwnedHandle& writeEnd)
{
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof(inherit);
    inherit.bInheritHandle = TRUE;
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!CreatePipe(&reading, &writing, &inherit, 0)) return false;
    readEnd.handle = reading;
    writeEnd.handle = writing;
    return SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0) != FALSE;
}

} // namespace

std::optional<std::filesystem::path> findProgramOnPath(const std::string& name)
{
    if (name.empty() || hasFolderSeparator(name)) return std::nullopt;
    const std::optional<std::string> searchPath = environmentVariable(std::string(kPathVariable));
    if (!searchPath) return std::nullopt;
    const std::filesystem::path wideName(wideFromUtf8(name));
    if (wideName.empty()) return std::nullopt;
    std::vector<std::filesystem::path> names{wideName};
    if (!wideName.has_extension())
        names.push_back(std::filesystem::path(wideName.native() + kExecutableExtension.data()));
    std::size_t start = 0;
    while (start <= searchPath->size()) {
        std::size_t end = searchPath->find(';', start);
        if (end == std::string::npos) end = searchPath->size();
        const std::wstring folder = wideFromUtf8(searchPath->substr(start, end - start));
        start = end + 1;
        // Empty elements are skipped: the current folder is never searched by accident.
        if (folder.empty()) continue;
        for (const std::filesystem::path& candidateName : names) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / candidateName;
            if (isExecutableFile(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

ProcessResult runProcess(const ProcessRequest& request)
{
    ProcessResult result;
    std::filesystem::path programPath(wideFromUtf8(request.program));
    if (!hasFolderSeparator(request.program)) {
        const std::optional<std::filesystem::path> found = findProgramOnPath(request.program);
        if (!found) {
            result.error = std::string(kProcessSpawnError) + request.program + ": not found on PATH";
            return result;
        }
        programPath = *found;
    }

    std::vector<std::wstring> arguments;
    for (const std::string& argument : request.arguments)
        arguments.push_back(wideFromUtf8(argument));
    std::optional<std::wstring> commandLine = windowsCommandLine(wideFromUtf8(request.program), arguments);
    if (!commandLine) {
        result.error = std::string(kProcessSpawnError) + request.program + ": " + std::string(kProcessQuoteError);
        return result;
    }

    OwnedHandle outputRead;
    OwnedHandle outputWrite;
    OwnedHandle errorRead;
    OwnedHandle errorWrite;
    if (!openPipe(outputRead, outputWrite) || !openPipe(errorRead, errorWrite)) {
        result.error = std::string(kProcessPipeError) + request.program + ": " + systemErrorText(GetLastError());
        return result;
    }
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof(inherit);
    inherit.bInheritHandle = TRUE;
    OwnedHandle nullInput(CreateFileW(std::wstring(kNullDevice).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nullInput.handle;
    startup.StartupInfo.hStdOutput = outputWrite.handle;
    startup.StartupInfo.hStdError = errorWrite.handle;
    // The child inherits these three handles only, not the pipes of a launch that another thread
    // makes at the same time (which would then wait for this child to end before seeing its end).
    HANDLE inherited[] = {nullInput.handle, outputWrite.handle, errorWrite.handle};
    const DWORD inheritedCount = nullInput.valid() ? 3 : 2;
    SIZE_T attributeBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<unsigned char> attributeStorage(attributeBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
    const bool attributesReady = attributeBytes > 0 &&
                                 InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes) &&
                                 UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                           nullInput.valid() ? inherited : inherited + 1,
                                                           inheritedCount * sizeof(HANDLE), nullptr, nullptr);
    if (attributesReady) startup.lpAttributeList = attributes;
    std::wstring environment = childEnvironmentBlock(request);
    PROCESS_INFORMATION process{};
    DWORD creationFlags = CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW;
    if (attributesReady) creationFlags |= EXTENDED_STARTUPINFO_PRESENT;
    // The program is named by its full path, so the system's own search (which starts in the
    // working folder) never chooses it.
    const BOOL created = CreateProcessW(
        programPath.c_str(), commandLine->data(), nullptr, nullptr, TRUE, creationFlags, environment.data(),
        request.workingFolder.empty() ? nullptr : request.workingFolder.c_str(), &startup.StartupInfo, &process);
    const DWORD createError = GetLastError();
    if (attributesReady) DeleteProcThreadAttributeList(attributes);
    // The child holds its own copies; the pipes end when the child's copies close.
    outputWrite.close();
    errorWrite.close();
    nullInput.close();
    if (!created) {
        result.error =
            std::string(kProcessSpawnError) + utf8FromWide(programPath.native()) + ": " + systemErrorText(createError);
        return result;
    }
    result.started = true;
    OwnedHandle processHandle(process.hProcess);
    OwnedHandle threadHandle(process.hThread);

    std::thread errorReader([&] { readAll(errorRead.handle, result.standardError); });
    readAll(outputRead.handle, result.standardOutput);
    errorReader.join();

    WaitForSingleObject(processHandle.handle, INFINITE);
    DWORD exitCode = 0;
    // An exit code above INT_MAX (an exception status such as 0xC0000005) comes out negative.
    if (GetExitCodeProcess(processHandle.handle, &exitCode)) result.exitCode = static_cast<int>(exitCode);
    return result;
}

} // namespace kavro_engine
