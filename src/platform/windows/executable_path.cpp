// The running executable's path, asked of the system's module table.

#include "platform/executable_path.hpp"

#include "platform/windows/wide_text.hpp"

#include "platform/windows/windows_api.hpp"

namespace kavro_engine {

namespace {

constexpr std::size_t kExecutablePathInitialBuffer = 512;
constexpr std::string_view kExecutableFileSuffix = ".exe";

std::wstring wideExecutablePath()
{
    std::wstring buffer(kExecutablePathInitialBuffer, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A name that fills the buffer may have been cut: grow and ask again.
        if (length < buffer.size() - 1) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string executablePath()
{
    return utf8FromWide(wideExecutablePath());
}

std::filesystem::path executableFolder()
{
    const std::wstring path = wideExecutablePath();
    if (path.empty()) return {};
    return std::filesystem::path(path).parent_path();
}

std::string_view executableFileSuffix()
{
    return kExecutableFileSuffix;
}

} // namespace kavro_engine
