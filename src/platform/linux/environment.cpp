// Environment variables and the user's folders derived from them.

#include "platform/environment.hpp"

#include "platform/platform_constants.hpp"

#include <cstdlib>

namespace kavro_engine {

namespace {

// Stand-in for the Windows "APPDATA" folder: the XDG configuration home, else ~/.config.
constexpr std::string_view kXdgConfigHomeVariable = "XDG_CONFIG_HOME";
constexpr std::string_view kHomeVariable = "HOME";
constexpr std::string_view kDefaultConfigFolderName = ".config";
// The variables through which a program finds its display server.
constexpr std::string_view kDisplayVariable = "DISPLAY";
constexpr std::string_view kWaylandDisplayVariable = "WAYLAND_DISPLAY";

} // namespace

std::optional<std::string> environmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> userApplicationDataFolder()
{
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    const std::optional<std::string> configHome = environmentVariable(std::string(kXdgConfigHomeVariable));
    if (configHome && !configHome->empty() && std::filesystem::path(*configHome).is_absolute())
        return std::filesystem::path(*configHome);
    const std::optional<std::string> home = environmentVariable(std::string(kHomeVariable));
    if (home && !home->empty()) return std::filesystem::path(*home) / kDefaultConfigFolderName;
    return std::nullopt;
}

std::string_view userApplicationDataFolderNotSet()
{
    return "the user configuration folder is not set (XDG_CONFIG_HOME or HOME/.config)";
}

bool hasGraphicalDisplay()
{
#ifdef _WIN32
    return true;
#else
    for (std::string_view variable : {kDisplayVariable, kWaylandDisplayVariable}) {
        const std::optional<std::string> value = environmentVariable(std::string(variable));
        if (value && !value->empty()) return true;
    }
    return false;
#endif
}

} // namespace kavro_engine
