#pragma once

// The editor's dock layout, built on Dear ImGui without its docking branch: the main viewport's
// work area is split into regions by a tree of six ratios, each named window is placed into its
// region every frame (until the user moves it away), windows sharing a region become tabs, and the
// gaps between regions are splitters that change the ratios. The ratios, the chosen tab and the
// moved windows are kept in the GUI's layout file under "[KavroDock][Layout]".

#include "editor/panels/panels_constants.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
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

struct DockRegions {
    std::array<DockRect, kDockRegionCount> regions; // indexed by DockRegion
    std::array<DockRect, kDockSplitCount> parents;  // the rectangle each split divides
};

// The regions of a work area. A split's part is floor(parent size x ratio) pixels on its side.
DockRegions computeDockRegions(DockRect workArea, const DockRatios& ratios);

// Where a window of a region is placed: the region less half the gap on every side.
DockRect dockWindowRect(DockRect region);

// The ratio a splitter dragged to `mouse` (x for column splits, y for the others) gives, clamped.
float dockRatioAt(DockSplit split, DockRect parent, float mouseX, float mouseY);

struct DockedWindow {
    const char* name;
    DockRegion region;
};

// The default layout. "Project Settings" and "Timeline" share the bottom strip as tabs; the
// Preset Browser is not placed.
inline constexpr DockedWindow kDockedWindows[] = {
    {kSceneBrowserWindow, DockRegion::LeftTop},  {kAssetLibraryWindow, DockRegion::LeftBottom},
    {kInspectorWindow, DockRegion::RightTop},    {kLogWindow, DockRegion::RightLowerMiddle},
    {kHintsWindow, DockRegion::RightBottomMost}, {kProjectSettingsWindow, DockRegion::Bottom},
    {kTimelineWindow, DockRegion::Bottom},       {kViewportWindow, DockRegion::Centre},
};

// The layout of one editor. While its layout-file handler is registered on the current context it
// must stay in place; destruction unregisters the handler, so it is neither copied nor moved.
struct DockLayoutState {
    DockLayoutState() = default;
    ~DockLayoutState();
    DockLayoutState(const DockLayoutState&) = delete;
    DockLayoutState& operator=(const DockLayoutState&) = delete;

    DockRatios ratios = kDefaultDockRatios;
    std::string bottomTab = kTimelineWindow;                    // the tab in front in the shared bottom strip
    std::vector<std::string> detached;                          // windows the user moved out of their region
    std::array<DockRect, std::size(kDockedWindows)> assigned{}; // last rectangle set per window
    std::array<bool, std::size(kDockedWindows)> placed{};
    bool tabApplied = false;                 // the tab strip was told which tab is in front
    ImGuiContext* settingsContext = nullptr; // the context the layout-file handler is registered on
};

void resetDockLayout(DockLayoutState& state);
bool isDockWindowDetached(const DockLayoutState& state, std::string_view name);

// The layout file's section: the lines after "[KavroDock][Layout]", and the reader of one line
// (unknown or malformed lines are ignored, ratios are clamped).
std::string dockLayoutSettingsLines(const DockLayoutState& state);
void readDockLayoutLine(DockLayoutState& state, std::string_view line);
// Reads the section out of a whole layout file's text; the state is left as it is when the file
// has none.
void readDockLayoutSettings(DockLayoutState& state, std::string_view iniText);

// Registers the layout-file handler on the current context (once per context) so that the GUI
// writes the section with its own settings, and reads the section of the file the context uses.
void registerDockLayoutSettings(DockLayoutState& state);

// Inside the host window of the whole work area, before the docked windows are submitted: drags
// the splitters, draws the tab strip of a shared region, marks windows the user moved as detached
// and places the others (hiding the tabs behind). `submitted` names the windows drawn this frame.
void drawDockLayout(DockLayoutState& state, DockRect workArea, const std::vector<std::string_view>& submitted);

} // namespace kavro_engine
