// Explorer through the shell: a file is shown selected in its folder, a folder is opened.

#include "platform/file_manager.hpp"

#include "platform/windows/explorer_select.hpp"
#include "platform/windows/windows_api.hpp"
// The shell's functions need the types of windows.h.
#include <objbase.h>
#include <shellapi.h>

namespace kavro_engine {

namespace {

constexpr std::wstring_view kExplorerProgram = L"explorer.exe";
constexpr std::wstring_view kOpenVerb = L"open";
constexpr std::wstring_view kExploreVerb = L"explore";
constexpr std::wstring_view kSelectSwitch = L"/select,";
// ShellExecuteW returns a value above this on success (an instance handle in name only).
constexpr INT_PTR kShellExecuteFailureLimit = 32;

// The shell may hand the request to COM objects: COM is initialised for the call (apartment-threaded,
// as the shell asks) and released after it.
bool shellExecute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters)
{
    const bool initialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    const HINSTANCE result = ShellExecuteW(nullptr, verb, file, parameters, nullptr, SW_SHOWNORMAL);
    if (initialized) CoUninitialize();
    return reinterpret_cast<INT_PTR>(result) > kShellExecuteFailureLimit;
}

} // namespace

std::optional<std::wstring> explorerSelectParameters(const std::filesystem::path& file)
{
    const std::wstring& text = file.native();
    if (text.find(L'"') != std::wstring::npos) return std::nullopt;
    return std::wstring(kSelectSwitch) + L"\"" + text + L"\"";
}

bool openFolderInFileManager(const std::filesystem::path& folder)
{
    return shellExecute(std::wstring(kExploreVerb).c_str(), folder.c_str(), nullptr);
}

bool showFileInFileManager(const std::filesystem::path& file)
{
    const std::optional<std::wstring> parameters = explorerSelectParameters(file);
    if (!parameters) return false;
    return shellExecute(std::wstring(kOpenVerb).c_str(), std::wstring(kExplorerProgram).c_str(), parameters->c_str());
}

} // namespace kavro_engine
