// Environment variables (read as UTF-16, handed out as UTF-8) and the user's folders found
// through them.

#include "platform/environment.hpp"

#include "platform/windows/wide_text.hpp"

#include "platform/windows/windows_api.hpp"

namespace kavro_engine {

namespace {

// The user's roaming application-data folder.
constexpr std::wstring_view kApplicationDataVariable = L"APPDATA";

std::optional<std::wstring> wideEnvironmentVariable(const std::wstring& name)
{
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        // A value that does not fit comes back as the size it needs, its terminator included.
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
}

} // namespace

std::optional<std::string> environmentVariable(const std::string& name)
{
    const std::wstring wideName = wideFromUtf8(name);
    if (wideName.empty()) return std::nullopt;
    const std::optional<std::wstring> value = wideEnvironmentVariable(wideName);
    if (!value) return std::nullopt;
    return utf8FromWide(*value);
}

std::optional<std::filesystem::path> userApplicationDataFolder()
{
    const std::optional<std::wstring> folder = wideEnvironmentVariable(std::wstring(kApplicationDataVariable));
    if (!folder || folder->empty()) return std::nullopt;
    return std::filesystem::path(*folder);
}

std::string_view userApplicationDataFolderNotSet()
{
    return "APPDATA is not set";
}

bool hasGraphicalDisplay()
{
    // A process of the interactive session can show windows; one in a service's window station
    // (no desktop anyone sees) cannot.
    const HWINSTA station = GetProcessWindowStation();
    if (station == nullptr) return false;
    USEROBJECTFLAGS flags{};
    if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr)) return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

} // namespace kavro_engine
