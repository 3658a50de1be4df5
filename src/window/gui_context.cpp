// Creating and configuring the Dear ImGui context; finding the resources folder.

#include "window/gui_context.hpp"

#include "platform/executable_path.hpp"
#include "window/gui_fonts.hpp"
#include "window/gui_theme.hpp"
#include "window/window_constants.hpp"

#include <imgui.h>

#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

constexpr std::string_view kResourcesFolderName = "resources";
constexpr std::string_view kFontsFolderName = "fonts";
constexpr std::string_view kThemesFolderName = "themes";
constexpr std::string_view kDefaultThemeName = "Default";
constexpr std::string_view kThemeFileExtension = ".json";

// A folder the file system refuses to look at (a link loop, no permission) holds nothing: the search
// goes on with the next candidate.
bool holdsResources(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::exists(folder / kFontsFolderName, error) &&
           std::filesystem::exists(folder / kThemesFolderName, error);
}

void logWarning(const WindowLog& log, const std::string& text)
{
    if (log) log(LogMessage{LogSeverity::Warning, text});
}

std::filesystem::path themePath(const std::filesystem::path& resources, std::string_view name)
{
    return resources / kThemesFolderName / (std::string(name) + std::string(kThemeFileExtension));
}

void loadTheme(GuiSettings& settings, const std::filesystem::path& resources, const WindowLog& log)
{
    std::string error;
    if (!isPlainThemeName(settings.theme)) {
        // Never opened: a name that leaves the themes folder is reported as a missing theme.
        error = std::string(kThemeNotFound) + themePath(resources, settings.theme).string();
    } else if (loadThemeFile(themePath(resources, settings.theme), error)) {
        return;
    }
    logWarning(log, error);
    if (settings.theme == kDefaultThemeName) return;
    settings.theme = std::string(kDefaultThemeName);
    std::string ignored;
    loadThemeFile(themePath(resources, kDefaultThemeName), ignored);
}

} // namespace

std::filesystem::path findResourcesFolder(const std::filesystem::path& base)
{
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    const std::filesystem::path start = base.empty() ? cwd : base;
    for (const std::filesystem::path& root : {start, cwd}) {
        const std::filesystem::path candidates[] = {root, root / kResourcesFolderName,
                                                    root / ".." / kResourcesFolderName,
                                                    root / ".." / ".." / kResourcesFolderName};
        for (const std::filesystem::path& candidate : candidates) {
            if (holdsResources(candidate)) return candidate;
        }
    }
    return cwd;
}

std::filesystem::path findResourcesFolder()
{
    return findResourcesFolder(executableFolder());
}

void configureGuiContext(GuiSettings& settings, const std::filesystem::path& resourcesBase, bool /*playback*/,
                         const WindowLog& log)
{
    ImGuiIO& io = ImGui::GetIO();
    // Dear ImGui 1.90.1 has no docking; the dock layout layer above keeps the docking colours.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Dear ImGui neither reads nor writes the layout file itself: the editor hands it the filtered text
    // and writes the file through writeLayoutIni. Without a file name it only raises WantSaveIniSettings.
    io.IniFilename = nullptr;
    io.FontGlobalScale = settings.uiScale;

    const std::filesystem::path resources = findResourcesFolder(resourcesBase);
    loadTheme(settings, resources, log);

    std::string fontError;
    if (!loadUiFonts(resources / kFontsFolderName, fontError)) logWarning(log, fontError);
}

void initializeImGuiContext(VulkanWindow& window, GuiSettings& settings, const std::filesystem::path& resourcesBase,
                            bool playback, const WindowLog& log)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    window.imguiContextCreated = true;
    configureGuiContext(settings, resourcesBase, playback, log);
    window.initImGuiGlfw();
    window.initImGuiVulkan();
}

} // namespace kavro_engine
