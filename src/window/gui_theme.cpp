// Theme files, the colour-slot table and the fixed style metrics.

#include "window/gui_theme.hpp"
#include "document/project_file_read.hpp"
#include "document/document_constants.hpp"

#include "window/window_constants.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>

namespace kavro_engine {

namespace {

// Turns a JSON theme into Dear ImGui style colours through a table that ties each slot to a colour
// name in the theme. loadThemeFile first puts colours and metrics back to a built-in dark look,
// then lays the file's colours over it, so whatever a theme leaves out falls back to dark and not
// to the previous theme. Colours that the style has no slot for are kept in gKeptColors, which is
// shared by the whole process and read through keptThemeColors. Loading needs a current Dear ImGui
// context.
constexpr std::string_view kThemeColorsKey = "Colors";
constexpr std::string_view kThemeNotLoaded = "theme could not be loaded: ";

// Stands in for the style index in rows whose colour is kept here. Each such row also names a
// KeptThemeColor, which slotColor tests first, so -1 is never used to index style.Colors.
constexpr int kKept = -1;

// Several slots may draw on one theme colour: "BackgroundActive" feeds ButtonActive, Header and
// TabHovered among others, so changing it in a theme changes them together. The size is written
// out and must follow the rows: one row too many does not compile, one too few leaves a blank row
// at the end.
constexpr std::array<ThemeColorSlot, 52> kThemeColorSlots = {{
    {"Text", "Text", ImGuiCol_Text, KeptThemeColor::None},
    {"TextDisabled", "TextDisabled", ImGuiCol_TextDisabled, KeptThemeColor::None},
    {"WindowBg", "BackgroundGaps", ImGuiCol_WindowBg, KeptThemeColor::None},
    {"ChildBg", "WindowBackground", ImGuiCol_ChildBg, KeptThemeColor::None},
    {"PopupBg", "BackgroundPopup", ImGuiCol_PopupBg, KeptThemeColor::None},
    {"Border", "PopupBorder", ImGuiCol_Border, KeptThemeColor::None},
    {"BorderShadow", "BackgroundGaps", ImGuiCol_BorderShadow, KeptThemeColor::None},
    {"FrameBg", "BackgroundInputField", ImGuiCol_FrameBg, KeptThemeColor::None},
    {"FrameBgHovered", "BackgroundInputFieldHover", ImGuiCol_FrameBgHovered, KeptThemeColor::None},
    {"FrameBgActive", "BackgroundInputFieldActive", ImGuiCol_FrameBgActive, KeptThemeColor::None},
    {"ScrollbarBg", "ScrollbarBackground", ImGuiCol_ScrollbarBg, KeptThemeColor::None},
    {"ScrollbarGrab", "ScrollbarHandle", ImGuiCol_ScrollbarGrab, KeptThemeColor::None},
    {"ScrollbarGrabHovered", "BackgroundHover", ImGuiCol_ScrollbarGrabHovered, KeptThemeColor::None},
    {"ScrollbarGrabActive", "BackgroundActive", ImGuiCol_ScrollbarGrabActive, KeptThemeColor::None},
    {"Button", "BackgroundButton", ImGuiCol_Button, KeptThemeColor::None},
    {"ButtonHovered", "BackgroundHover", ImGuiCol_ButtonHovered, KeptThemeColor::None},
    {"ButtonActive", "BackgroundActive", ImGuiCol_ButtonActive, KeptThemeColor::None},
    {"CheckMark", "CheckMark", ImGuiCol_CheckMark, KeptThemeColor::None},
    {"SliderGrab", "BackgroundButton", ImGuiCol_SliderGrab, KeptThemeColor::None},
    {"SliderGrabActive", "BackgroundActive", ImGuiCol_SliderGrabActive, KeptThemeColor::None},
    {"ResizeGrip", "WindowResizeHandle", ImGuiCol_ResizeGrip, KeptThemeColor::None},
    {"ResizeGripHovered", "BackgroundHover", ImGuiCol_ResizeGripHovered, KeptThemeColor::None},
    {"ResizeGripActive", "BackgroundActive", ImGuiCol_ResizeGripActive, KeptThemeColor::None},
    {"MenuBarBg", "BackgroundGaps", ImGuiCol_MenuBarBg, KeptThemeColor::None},
    {"Separator", "BackgroundGaps", ImGuiCol_Separator, KeptThemeColor::None},
    {"SeparatorHovered", "BackgroundActive", ImGuiCol_SeparatorHovered, KeptThemeColor::None},
    {"SeparatorActive", "BackgroundActive", ImGuiCol_SeparatorActive, KeptThemeColor::None},
    {"Header", "BackgroundActive", ImGuiCol_Header, KeptThemeColor::None},
    {"HeaderHovered", "BackgroundActive", ImGuiCol_HeaderHovered, KeptThemeColor::None},
    {"HeaderActive", "BackgroundActive", ImGuiCol_HeaderActive, KeptThemeColor::None},
    {"Tab", "BackgroundTabInActive", ImGuiCol_Tab, KeptThemeColor::None},
    {"TabHovered", "BackgroundActive", ImGuiCol_TabHovered, KeptThemeColor::None},
    {"TabSelected", "BackgroundTabActive", ImGuiCol_TabActive, KeptThemeColor::None},
    {"TabDimmed", "BackgroundTabInActive", ImGuiCol_TabUnfocused, KeptThemeColor::None},
    {"TabDimmedSelected", "BackgroundTabActive", ImGuiCol_TabUnfocusedActive, KeptThemeColor::None},
    {"TitleBg", "BackgroundGaps", ImGuiCol_TitleBg, KeptThemeColor::None},
    {"TitleBgActive", "BackgroundGaps", ImGuiCol_TitleBgActive, KeptThemeColor::None},
    {"TitleBgCollapsed", "BackgroundGaps", ImGuiCol_TitleBgCollapsed, KeptThemeColor::None},
    {"DockingEmptyBg", "BackgroundGaps", kKept, KeptThemeColor::DockingEmptyBg},
    {"DockingPreview", "BackgroundActive", kKept, KeptThemeColor::DockingPreview},
    {"ModalWindowDimBg", "ModalWindowDimBg", ImGuiCol_ModalWindowDimBg, KeptThemeColor::None},
    {"DragDropTarget", "StatusAnimated", ImGuiCol_DragDropTarget, KeptThemeColor::None},
    {"NavCursor", "BackgroundActive", ImGuiCol_NavHighlight, KeptThemeColor::None},
    {"NavWindowingHighlight", "BackgroundActive", ImGuiCol_NavWindowingHighlight, KeptThemeColor::None},
    {"NavWindowingDimBg", "BackgroundGaps", ImGuiCol_NavWindowingDimBg, KeptThemeColor::None},
    {"TableHeaderBg", "BackgroundTabActive", ImGuiCol_TableHeaderBg, KeptThemeColor::None},
    {"TableBorderStrong", "GridLines", ImGuiCol_TableBorderStrong, KeptThemeColor::None},
    {"TableBorderLight", "CanvasGrid", ImGuiCol_TableBorderLight, KeptThemeColor::None},
    {"TableRowBg", "WindowBackground", ImGuiCol_TableRowBg, KeptThemeColor::None},
    {"TableRowBgAlt", "BackgroundGaps", ImGuiCol_TableRowBgAlt, KeptThemeColor::None},
    {"TextLink", "StatusActivated", kKept, KeptThemeColor::TextLink},
    {"TextSelectedBg", "BackgroundActive", ImGuiCol_TextSelectedBg, KeptThemeColor::None},
}};

// Dear ImGui 1.91.9's dark-style values of the slots 1.90.1 lacks.
constexpr KeptThemeColors kDarkKeptColors = {
    ImVec4(0.20f, 0.20f, 0.20f, 1.00f),
    ImVec4(0.26f, 0.59f, 0.98f, 0.70f),
    ImVec4(0.26f, 0.59f, 0.98f, 1.00f),
};

// Starts with the dark values, so it can be read before any theme is loaded. It belongs to no
// context, and a theme loaded for one context replaces it for all.
KeptThemeColors gKeptColors = kDarkKeptColors;

// Returns a reference so that applyThemeColors can write through it. The default branch serves
// TextLink; None does not get here, because slotColor handles it first.
ImVec4& keptColor(KeptThemeColor which)
{
    switch (which) {
    case KeptThemeColor::DockingEmptyBg: return gKeptColors.dockingEmptyBg;
    case KeptThemeColor::DockingPreview: return gKeptColors.dockingPreview;
    default: return gKeptColors.textLink;
    }
}

// Gives one writable place for either kind of slot, which lets applyThemeColors treat all rows
// alike.
ImVec4& slotColor(ImGuiStyle& style, const ThemeColorSlot& slot)
{
    if (slot.kept != KeptThemeColor::None) return keptColor(slot.kept);
    return style.Colors[slot.imguiColor];
}

// A number, or a boolean as 0 or 1; anything else throws the parser's type error.
float readComponent(const nlohmann::json& color, const char* key, float current)
{
    const auto found = color.find(key);
    if (found == color.end()) return current;
    return found->get<float>();
}

} // namespace

// The span views a constant table with static lifetime, so callers may hold on to it.
std::span<const ThemeColorSlot> themeColorSlots()
{
    return kThemeColorSlots;
}

// The reference shows live state: its values change with the next loadThemeFile, so copy them if
// they must stay.
const KeptThemeColors& keptThemeColors()
{
    return gKeptColors;
}

// Sets only the metrics listed; other style fields keep what they had. The values are fixed and do
// not follow the interface's font scale.
void applyFixedStyleMetrics(ImGuiStyle& style)
{
    style.WindowPadding = ImVec2(6.0f, 0.0f);
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.ChildRounding = 0.0f;
    style.ChildBorderSize = 0.0f;
    style.PopupRounding = 3.0f;
    style.PopupBorderSize = 1.0f;
    // With the 18 px interface font at scale 1, a framed control is 18 + 2 * 4 = 26 px high.
    style.FramePadding = ImVec2(7.0f, 4.0f);
    style.FrameRounding = 0.0f;
    style.FrameBorderSize = 0.0f;
    style.ItemSpacing = ImVec2(1.0f, 1.5f);
    style.ItemInnerSpacing = ImVec2(3.0f, 2.0f);
    style.ScrollbarRounding = 2.0f;
    style.GrabMinSize = 10.0f;
    style.TabRounding = 2.0f;
    style.DisplayWindowPadding = ImVec2(0.0f, 0.0f);
    style.DisplaySafeAreaPadding = ImVec2(0.0f, 0.0f);
}

// A colour that is missing or is not an object counts as not given and yields current. Only a
// component of the wrong type, such as a text for "X", throws.
ImVec4 readThemeColor(const nlohmann::json& colors, std::string_view name, const ImVec4& current)
{
    if (!colors.is_object()) return current;
    const auto found = colors.find(std::string(name));
    if (found == colors.end() || !found->is_object()) return current;
    const nlohmann::json& color = *found;
    // Components are taken one by one and not clamped: {"X": 0.5} over (0.2, 0.2, 0.2, 1) gives
    // (0.5, 0.2, 0.2, 1).
    return ImVec4(readComponent(color, "X", current.x), readComponent(color, "Y", current.y),
                  readComponent(color, "Z", current.z), readComponent(color, "W", current.w));
}

void applyThemeColors(ImGuiStyle& style, const nlohmann::json& colors)
{
    for (const ThemeColorSlot& slot : kThemeColorSlots) {
        ImVec4& target = slotColor(style, slot);
        // The slot's present value is also its fallback, so the result depends on what the style
        // held before; loadThemeFile resets it to dark for that reason.
        target = readThemeColor(colors, slot.themeName, target);
    }
    // Menus, combo lists and tooltips lie over panels full of text: whatever alpha the theme gives
    // their background, nothing beneath shows through.
    style.Colors[ImGuiCol_PopupBg].w = 1.0f;
}

bool loadThemeFile(const std::filesystem::path& path, std::string& error)
{
    ImGuiStyle& style = ImGui::GetStyle();
    // The reset comes before the file is opened, so a file that cannot be read still leaves a
    // complete dark look. StyleColorsDark sets colours only, hence the separate steps for the kept
    // colours and the metrics.
    ImGui::StyleColorsDark(&style);
    gKeptColors = kDarkKeptColors;
    applyFixedStyleMetrics(style);

    const BoundedFileRead read = readProgramFile(path, kSettingsFileMaxBytes);
    if (read.status != FileReadStatus::Ok) {
        // The reader's own message is preferred; without one, the file is reported as not found,
        // with its path.
        error = read.error.empty() ? std::string(kThemeNotFound) + path.string() : read.error;
        return false;
    }
    try {
        const nlohmann::json root = nlohmann::json::parse(read.bytes);
        // value() on a root that is not an object throws the parser's type error.
        const nlohmann::json colors = root.value(std::string(kThemeColorsKey), nlohmann::json::object());
        // A root without "Colors" arrives as an empty object: the slots keep their dark values,
        // and the popup background still becomes opaque.
        applyThemeColors(style, colors);
    } catch (const std::exception& failure) {
        // A syntax error leaves the dark look as it was reset. A bad component stops the loop
        // midway, so rows before it already have theme colours until the next load resets them.
        error = std::string(kThemeNotLoaded) + failure.what();
        return false;
    }
    return true;
}

// Lets loadTheme test a name before it builds a path from it: "Default" passes, while
// "../Default", "a/b" and "a..b" are refused.
bool isPlainThemeName(std::string_view name)
{
    if (name.empty()) return false;
    // The length 3 is given because the set itself contains a null character; without it the view
    // would end there and only the two slashes would be searched for.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    return name.find("..") == std::string_view::npos;
}

} // namespace kavro_engine
