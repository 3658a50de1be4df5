#pragma once

// The editor's dock layout, built on Dear ImGui without its docking branch: the main viewport's
// work area is split into regions by a tree of six ratios, each docked window is placed into its
// region every frame, windows sharing a region become tabs, and the gaps between regions are
// splitters that change the ratios. Dragging a window by its title bar shows a drop target in every
// region; dropped on one, the window docks there as a tab. Dragging a tab out of its strip floats
// the window. Floating windows stay above the docked ones. The ratios, the windows of each region,
// the tabs in front and the floating windows are kept in the GUI's layout file under
// "[KavroDock][Layout]".

#include "editor/core/panels_constants.hpp"
#include "document/project_folder.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ImGuiContext;

namespace kavro_engine {

struct DockRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const DockRect&) const = default;
};

// The split tree: the root gives the left column and the rest; the rest gives the right column and
// the centre block; the centre block gives the bottom strip and the centre; each column is split in
// two, and the right column's lower half again.
enum class DockSplit : int32_t { LeftColumn, RightColumn, BottomStrip, LeftBottom, RightBottom, RightBottomMost };
inline constexpr std::size_t kDockSplitCount = 6;
using DockRatios = std::array<float, kDockSplitCount>; // indexed by DockSplit

inline constexpr DockRatios kDefaultDockRatios = {kDockLeftColumnRatio,  kDockRightColumnRatio,
                                                  kDockBottomStripRatio, kDockLeftBottomRatio,
                                                  kDockRightBottomRatio, kDockRightBottomMostRatio};

enum class DockRegion : int32_t { LeftTop, LeftBottom, RightTop, RightLowerMiddle, RightBottomMost, Bottom, Centre };
inline constexpr std::size_t kDockRegionCount = 7;

// The names of the regions in the layout file, indexed by DockRegion.
inline constexpr const char* kDockRegionNames[kDockRegionCount] = {
    "LeftTop", "LeftBottom", "RightTop", "RightLowerMiddle", "RightBottomMost", "Bottom", "Centre"};

// Sizes in pixels the split tree keeps where the ratios would give less: the right column's width
// holds as long as the centre block keeps its own, the bottom strip's height as long as the centre
// keeps its own, the right column's bottom-most region's as long as the region above it keeps its
// own.
struct DockMinimums {
    float bottomHeight = 0.0f;
    float centreHeight = 0.0f;
    float rightBottomMostHeight = 0.0f;
    float rightLowerMiddleHeight = 0.0f;
    float rightColumnWidth = 0.0f;
    float centreWidth = 0.0f;
};

struct DockRegions {
    std::array<DockRect, kDockRegionCount> regions; // indexed by DockRegion
    std::array<DockRect, kDockSplitCount> parents;  // the rectangle each split divides
};

// The regions of a work area. A split's part is floor(parent size x ratio) pixels on its side; a
// part with a minimum is widened or raised to it while the rest keeps its own.
DockRegions computeDockRegions(DockRect workArea, const DockRatios& ratios, DockMinimums minimums = {});

// Where a window of a region is placed: the region less half the gap on every side.
DockRect dockWindowRect(DockRect region);

// The ratio a splitter dragged to `mouse` (x for column splits, y for the others) gives, clamped.
float dockRatioAt(DockSplit split, DockRect parent, float mouseX, float mouseY);

struct DockedWindow {
    const char* name;
    DockRegion region;
};

// The windows that dock, with their region in the default layout. "Project Settings" and
// "Timeline" share the bottom strip as tabs (the Timeline in front); the Preset Browser is a tab
// behind the Asset Library, so it covers no panel.
inline constexpr DockedWindow kDockedWindows[] = {
    {kSceneBrowserWindow, DockRegion::LeftTop},     {kAssetLibraryWindow, DockRegion::LeftBottom},
    {kPresetBrowserWindow, DockRegion::LeftBottom}, {kInspectorWindow, DockRegion::RightTop},
    {kLogWindow, DockRegion::RightLowerMiddle},     {kHintsWindow, DockRegion::RightBottomMost},
    {kProjectSettingsWindow, DockRegion::Bottom},   {kTimelineWindow, DockRegion::Bottom},
    {kViewportWindow, DockRegion::Centre},
};

// The layout of one editor. While its layout-file handler is registered on the current context it
// must stay in place; destruction unregisters the handler, so it is neither copied nor moved.
// Every window of kDockedWindows is either in one region's tab list or floating, never both.
struct DockLayoutState {
    DockLayoutState();
    ~DockLayoutState();
    DockLayoutState(const DockLayoutState&) = delete;
    DockLayoutState& operator=(const DockLayoutState&) = delete;

    DockRatios ratios = kDefaultDockRatios;
    std::array<std::vector<std::string>, kDockRegionCount> tabs; // windows docked in each region, in tab order
    std::array<std::string, kDockRegionCount> front;             // the tab in front of each region
    std::vector<std::string> detached;                           // floating windows
    std::string dragged;                                         // the floating window being dragged by its title bar
    std::array<bool, kDockRegionCount> tabApplied{}; // the region's tab strip was told which tab is in front
    ImGuiContext* settingsContext = nullptr;         // the context the layout-file handler is registered on
};

void resetDockLayout(DockLayoutState& state);
bool isDockWindowDetached(const DockLayoutState& state, std::string_view name);
// The region a window is docked in; none for a floating window or a name that does not dock.
std::optional<DockRegion> dockRegionOf(const DockLayoutState& state, std::string_view name);
// Docks a window as the last tab of a region and brings it to front there.
void dockWindow(DockLayoutState& state, std::string_view name, DockRegion region);
// Brings a docked window's tab to front in its region.
void dockWindowToFront(DockLayoutState& state, std::string_view name);
// Takes a window out of its region; it floats where it is.
void floatWindow(DockLayoutState& state, std::string_view name);
// The tab in front of a region among the windows drawn this frame: the remembered one, else the
// first; empty when none of the region's windows is drawn.
std::string_view frontDockTab(const DockLayoutState& state, DockRegion region,
                              const std::vector<std::string_view>& submitted);

// The drop target of a region: a square of `size` pixels at its centre (smaller in a small region).
DockRect dockDropTargetRect(DockRect region, float size);
// The region whose drop target holds the point.
std::optional<DockRegion> dockDropTargetAt(const DockRegions& layout, float x, float y, float size);

// The layout file's section: the lines after "[KavroDock][Layout]", and the reader of one line
// (unknown or malformed lines are ignored, ratios are clamped).
std::string dockLayoutSettingsLines(const DockLayoutState& state);
void readDockLayoutLine(DockLayoutState& state, std::string_view line);
// Reads the section out of a whole layout file's text; the state is left as it is when the file
// has none.
void readDockLayoutSettings(DockLayoutState& state, std::string_view iniText);

// Registers the layout-file handler on the current context (once per context) so that the GUI
// reads the section with the layout file and writes it with its own settings.
void registerDockLayoutSettings(DockLayoutState& state);

// A saved layout is used only when it knows the two newest windows, "Project Settings" and "Hints";
// an older one is rebuilt from the default layout.
bool layoutHasCurrentPanels(std::string_view iniText);

// The layout file's whole text, read through the door of `project` (the folder it lies in); empty when
// it cannot be read or is refused.
std::string readLayoutFileText(const std::filesystem::path& path, const ProjectFolder& project);
// Hands a layout file's text to the GUI of the current context, before its first frame: the dock
// section to `state` (whose handler is registered first), the windows' sections to Dear ImGui.
// Dear ImGui then never reads the file itself; it still writes it.
void loadLayoutSettings(DockLayoutState& state, std::string_view iniText);

// Inside the host window of the whole work area, before the docked windows are submitted: docks a
// window dropped on a drop target and floats one dragged away by its title bar, drags the
// splitters, draws the tab strips of shared regions (a tab dragged out floats its window), places
// the docked windows (hiding the tabs behind) and keeps the floating windows above the docked ones.
// `submitted` names the windows drawn this frame.
void drawDockLayout(DockLayoutState& state, DockRect workArea, const std::vector<std::string_view>& submitted,
                    DockMinimums minimums = {});

} // namespace kavro_engine
