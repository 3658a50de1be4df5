#pragma once

// The colour theme of the GUI: the fixed style metrics, the theme file ("Colors": theme colour
// name to {"X", "Y", "Z", "W"}) and the table of 52 colour slots it fills. Works on the current
// Dear ImGui context's style.
//
// The slot table names Dear ImGui 1.91.9's colours. Dear ImGui 1.90.1 is built here, and the table
// maps the four renamed slots to their 1.90.1 equivalents (TabSelected: TabActive, TabDimmed:
// TabUnfocused, TabDimmedSelected: TabUnfocusedActive, NavCursor: NavHighlight). The three slots
// 1.90.1 lacks (DockingEmptyBg, DockingPreview, TextLink) are read from the theme all the same and
// kept in keptThemeColors() for the dock layout layer.

#include <imgui.h>
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kavro_engine {

// Where a theme slot lands in 1.90.1: a style colour, or one of the kept colours.
enum class KeptThemeColor : int {
    None = -1,
    DockingEmptyBg = 0,
    DockingPreview = 1,
    TextLink = 2,
};

struct ThemeColorSlot {
    std::string_view slotName;  // Dear ImGui 1.91.9's name of the slot
    std::string_view themeName; // the key under "Colors"
    int imguiColor;             // ImGuiCol_ of 1.90.1, or -1 for a kept colour
    KeptThemeColor kept;
};

// The theme colours Dear ImGui 1.90.1 has no slot for, with the dark style's values until a theme
// sets them.
struct KeptThemeColors {
    ImVec4 dockingEmptyBg;
    ImVec4 dockingPreview;
    ImVec4 textLink;
};

// The 52 slots in the order a theme applies them.
std::span<const ThemeColorSlot> themeColorSlots();

// The kept colours of the last theme loaded.
const KeptThemeColors& keptThemeColors();

// The fixed metrics (paddings, roundings, borders, spacings) written before every theme.
void applyFixedStyleMetrics(ImGuiStyle& style);

// colors["name"] as {"X", "Y", "Z", "W"} over current: a missing component keeps current's; a
// missing entry, a non-object entry or a non-object colors gives current. A component that is
// neither a number nor a boolean throws nlohmann's type error.
ImVec4 readThemeColor(const nlohmann::json& colors, std::string_view name, const ImVec4& current);

// Every slot of the table in order becomes readThemeColor of its theme name; the popup background
// is then made opaque.
void applyThemeColors(ImGuiStyle& style, const nlohmann::json& colors);

// Resets the current style to the dark style with the fixed metrics, then applies the file's
// "Colors". False with error "theme file not found: <path>" or "theme could not be loaded:
// <message>"; slots applied before a failing entry keep their new colours.
bool loadThemeFile(const std::filesystem::path& path, std::string& error);

// A theme name names a plain file under resources/themes: not empty, no path separator, no "..",
// no NUL.
bool isPlainThemeName(std::string_view name);

} // namespace kavro_engine
