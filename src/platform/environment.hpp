#pragma once

// The process environment and the user's folders that are found through it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

// The variable's value (UTF-8); nothing when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);

// The user's shared application-data folder. Windows: "APPDATA" when set and not empty. Linux: the
// XDG configuration home when set to an absolute path, else ~/.config. Nothing when none is known.
std::optional<std::filesystem::path> userApplicationDataFolder();

// Says why userApplicationDataFolder() found nothing, naming what it is found from. Windows:
// "APPDATA is not set". Linux: "the user configuration folder is not set (XDG_CONFIG_HOME or
// HOME/.config)".
std::string_view userApplicationDataFolderNotSet();

// True when a window can be opened: on Linux an X11 or Wayland display is named ("DISPLAY" or
// "WAYLAND_DISPLAY" set and not empty); on Windows the process belongs to the interactive window
// station (a service's does not).
bool hasGraphicalDisplay();

} // namespace kavro_engine
