#pragma once

// The Dear ImGui context of the program: created on the window with its layout file, font scale,
// theme and fonts, with the GLFW and Vulkan backends; and the search for the resources folder.

#include "window/gui_settings.hpp"
#include "window/vulkan_window.hpp"

#include <filesystem>

namespace kavro_engine {

// The first of base, base/resources, base/../resources, base/../../resources, then the same four
// forms of the current folder, under which both "fonts" and "themes" exist; the current folder when
// none qualifies. An empty base searches the current folder. Paths are not normalised. A candidate
// the file system refuses to look at (a link loop, no permission) does not qualify; nothing throws.
std::filesystem::path findResourcesFolder(const std::filesystem::path& base);

// findResourcesFolder with the folder of the running executable as base (the current folder when
// the executable's path is unknown).
std::filesystem::path findResourcesFolder();

// On the current context: keyboard navigation, no layout file of Dear ImGui's own (the editor
// writes settings.layoutIniPath with writeLayoutIni, never in playback), the font scale, the theme (a theme that
// cannot be loaded, or whose name is not a plain file name, logs one warning and "Default" is
// loaded and stored in settings.theme) and the fonts (missing Inter fonts log one warning).
// The layout file is named, not loaded: the caller hands its filtered text to Dear ImGui once,
// before the first frame (loadFilteredLayoutText), or Dear ImGui would read it unfiltered.
void configureGuiContext(GuiSettings& settings, const std::filesystem::path& resourcesBase, bool playback,
                         const WindowLog& log);

// Checks the library version, creates the context (recorded in window.imguiContextCreated),
// configures it and initialises the GLFW and Vulkan backends on the window.
void initializeImGuiContext(VulkanWindow& window, GuiSettings& settings, const std::filesystem::path& resourcesBase,
                            bool playback, const WindowLog& log);

} // namespace kavro_engine
