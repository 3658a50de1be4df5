// The dock layout: region arithmetic, the layout file's section, docking by drag and drop, tabs,
// and placing the docked windows.

#include "editor/frame/dock_layout.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "window/gui_theme.hpp"
#include "window/layout_ini_filter.hpp"
#include "document/project_file_read.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kavro_engine {

namespace {

// clampRatio holds dragged and loaded ratios within these bounds, so neither side of a split can
// be given the whole length.
constexpr float kDockMinimumRatio = 0.05f;
constexpr float kDockMaximumRatio = 0.95f;
constexpr const char* kDockSettingsType = "KavroDock"; // "[KavroDock][Layout]" in the layout file
constexpr const char* kDockSettingsName = "Layout";
constexpr std::string_view kDockRatiosKey = "Ratios=";
constexpr std::string_view kDockBottomTabKey = "BottomTab="; // read only: the bottom strip's front tab
constexpr std::string_view kDockWindowKey = "Dock=";         // "Dock=<region>,<window>", in tab order
constexpr std::string_view kDockFrontKey = "Front=";         // "Front=<region>,<window>"
constexpr std::string_view kDockDetachedKey = "Detached=";
constexpr std::string_view kLayoutProjectSettingsSection = "[Window][Project Settings]";
constexpr std::string_view kLayoutHintsSection = "[Window][Hints]";

enum class SplitSide { Left, Right, Down };

// Tells which side of its parent a split's own part takes. Splits that are not columns cut
// horizontally, with their part at the bottom.
SplitSide splitSide(DockSplit split)
{
    switch (split) {
    case DockSplit::LeftColumn: return SplitSide::Left;
    case DockSplit::RightColumn: return SplitSide::Right;
    case DockSplit::BottomStrip:
    case DockSplit::LeftBottom:
    case DockSplit::RightBottom:
    case DockSplit::RightBottomMost: break;
    }
    return SplitSide::Down;
}

// Rounds down to whole pixels and treats a negative length as 0; the rest of the split receives
// the remainder, so both parts add up to the parent.
float partSize(float total, float ratio)
{
    return std::floor(std::max(total, 0.0f) * ratio);
}

// Splits parent into the part on `side` and the rest.
void splitRect(DockRect parent, SplitSide side, float ratio, DockRect& part, DockRect& rest)
{
    part = parent;
    rest = parent;
    if (side == SplitSide::Down) {
        // For a parent 1000 high and a ratio of 0.25, the part is 250 high and begins 750 below
        // the parent's top, and the rest keeps the upper 750.
        const float height = partSize(parent.height, ratio);
        part.y = parent.y + parent.height - height;
        part.height = height;
        rest.height = parent.height - height;
        return;
    }
    const float width = partSize(parent.width, ratio);
    part.width = width;
    rest.width = parent.width - width;
    if (side == SplitSide::Left) {
        rest.x = parent.x + width;
    } else {
        part.x = parent.x + parent.width - width;
    }
}

// Raises the lower part of a Down split to its minimum height, as far as the upper part keeps its
// own; never lowers it.
void raiseLowerPart(DockRect parent, DockRect& lower, DockRect& upper, float lowerMinimum, float upperMinimum)
{
    if (lower.height >= lowerMinimum) return;
    // The outer maximum keeps the part from shrinking when the parent is too small for both
    // minimums. With a parent of 500, a lower part of 100 and minimums of 200 below and 350 above,
    // min(200, 150) gives 150, and the upper part keeps 350.
    const float height = std::floor(std::max(lower.height, std::min(lowerMinimum, parent.height - upperMinimum)));
    lower.y = parent.y + parent.height - height;
    lower.height = height;
    upper.height = parent.height - height;
}

// Widens the right part of a Right split to its minimum width, as far as the rest keeps its own;
// never narrows it.
void widenRightPart(DockRect parent, DockRect& right, DockRect& rest, float rightMinimum, float restMinimum)
{
    if (right.width >= rightMinimum) return;
    // The same rule sideways. The right edge stays fixed and the left edge moves, so the rest
    // loses exactly what the right part gains.
    const float width = std::floor(std::max(right.width, std::min(rightMinimum, parent.width - restMinimum)));
    right.x = parent.x + parent.width - width;
    right.width = width;
    rest.width = parent.width - width;
}

std::size_t index(DockSplit split)
{
    return static_cast<std::size_t>(split);
}

std::size_t index(DockRegion region)
{
    return static_cast<std::size_t>(region);
}

float clampRatio(float ratio)
{
    // Handled separately because std::clamp would hand a NaN straight through into the layout.
    if (!std::isfinite(ratio)) return 0.5f;
    return std::clamp(ratio, kDockMinimumRatio, kDockMaximumRatio);
}

std::string_view trimmed(std::string_view text)
{
    // Strips the carriage return left at the end of a line when text with CRLF line ends is split
    // at the newline.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// Position in kDockedWindows, or -1. Names outside that table are refused by dockWindow,
// floatWindow and the layout reader, so this lookup decides which windows can take part in
// docking.
int dockedWindowIndex(std::string_view name)
{
    for (std::size_t i = 0; i < std::size(kDockedWindows); ++i) {
        if (name == kDockedWindows[i].name) return static_cast<int>(i);
    }
    return -1;
}

std::optional<DockRegion> regionNamed(std::string_view name)
{
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        if (name == kDockRegionNames[r]) return static_cast<DockRegion>(r);
    }
    return std::nullopt;
}

bool contains(const std::vector<std::string_view>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void removeName(std::vector<std::string>& names, std::string_view name)
{
    std::erase_if(names, [&](const std::string& n) { return n == name; });
}

// "<region>,<window>" of a known region and a window that docks.
bool readRegionAndWindow(std::string_view text, DockRegion& region, std::string_view& window)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    // The text is split at its first comma, so a window name could itself contain one. The region
    // is written only once both names are known; window may already be set when false is returned.
    const std::optional<DockRegion> found = regionNamed(text.substr(0, comma));
    window = text.substr(comma + 1);
    if (!found || dockedWindowIndex(window) < 0) return false;
    region = *found;
    return true;
}

// --- The layout file's handler ---

void* readOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name)
{
    // Returning null for another entry name makes Dear ImGui skip the lines of that entry.
    if (std::string_view(name) != kDockSettingsName) return nullptr;
    return handler->UserData;
}

void readLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line)
{
    readDockLayoutLine(*static_cast<DockLayoutState*>(entry), line);
}

void writeAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out)
{
    // UserData is the pointer set in registerDockLayoutSettings, so the state has to stay alive at
    // the same address while the handler is registered.
    const auto& state = *static_cast<const DockLayoutState*>(handler->UserData);
    const std::string lines = dockLayoutSettingsLines(state);
    out->appendf("[%s][%s]\n", kDockSettingsType, kDockSettingsName);
    out->append(lines.c_str(), lines.c_str() + lines.size());
    out->append("\n");
}

// --- Placement ---

constexpr float kSplitterHalf = kDockGap * 0.5f;
constexpr std::string_view kSplitterPrefix = "##dock_splitter_";

// Finds the strip between a split's part and the rest. It reads the finished rectangles instead of
// the ratio, because a minimum size may have moved the boundary away from where the ratio alone
// would put it.
DockRect splitterRect(DockSplit split, const DockRegions& layout)
{
    const DockRect parent = layout.parents[index(split)];
    // The split's own part, found again from the regions it produced.
    DockRect part;
    switch (split) {
    // A part that is split again is no region of its own; its rectangle is the parent of the split
    // inside it. The left column is thus the parent of LeftBottom.
    case DockSplit::LeftColumn: part = layout.parents[index(DockSplit::LeftBottom)]; break;
    case DockSplit::RightColumn: part = layout.parents[index(DockSplit::RightBottom)]; break;
    case DockSplit::BottomStrip: part = layout.regions[index(DockRegion::Bottom)]; break;
    case DockSplit::LeftBottom: part = layout.regions[index(DockRegion::LeftBottom)]; break;
    case DockSplit::RightBottom: part = layout.parents[index(DockSplit::RightBottomMost)]; break;
    case DockSplit::RightBottomMost: part = layout.regions[index(DockRegion::RightBottomMost)]; break;
    }
    switch (splitSide(split)) {
    // Centred on the boundary, half a gap to each side. dockWindowRect insets the windows by the
    // same half gap, so the strip fills the space between them.
    case SplitSide::Left: return {part.x + part.width - kSplitterHalf, parent.y, kDockGap, parent.height};
    case SplitSide::Right: return {part.x - kSplitterHalf, parent.y, kDockGap, parent.height};
    case SplitSide::Down: break;
    }
    return {parent.x, part.y - kSplitterHalf, parent.width, kDockGap};
}

bool isSplitter(const ImGuiWindow* window)
{
    return std::string_view(window->Name).starts_with(kSplitterPrefix);
}

// Each splitter is a small window over its gap, kept in front of the docked windows (see
// keepFloatingAbove): their resize borders reach into the gaps, and the pointer must find the
// splitter there first.
void drawSplitters(DockLayoutState& state, const DockRegions& layout)
{
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // Without this, the style's minimum window size could make the thin strip wider than its gap.
    // The three pushes are matched by the single pop after the loop.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    for (std::size_t i = 0; i < kDockSplitCount; ++i) {
        const auto split = static_cast<DockSplit>(i);
        const DockRect rect = splitterRect(split, layout);
        if (rect.width <= 0.0f || rect.height <= 0.0f) continue;
        // The split's number makes the window name unique, and the shared prefix is what
        // isSplitter recognises.
        const std::string name = std::string(kSplitterPrefix) + std::to_string(i);
        ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
        ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
        ImGui::Begin(name.c_str(), nullptr, flags);
        ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
        ImGui::InvisibleButton("##dock_splitter", ImVec2(rect.width, rect.height));
        const bool vertical = splitSide(split) != SplitSide::Down;
        if (ImGui::IsItemHovered() || ImGui::IsItemActive())
            ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
        if (ImGui::IsItemActive()) {
            ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(rect.x, rect.y),
                                                      ImVec2(rect.x + rect.width, rect.y + rect.height),
                                                      ImGui::GetColorU32(ImGuiCol_SeparatorActive));
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            // Uses the parent rectangle from this frame's layout. The layout was computed before
            // the splitters are drawn, so a changed ratio shows from the next layout computation
            // on.
            const float ratio = dockRatioAt(split, layout.parents[i], mouse.x, mouse.y);
            // Holding a splitter still must not mark the settings as changed on each frame.
            if (ratio != state.ratios[i]) {
                state.ratios[i] = ratio;
                ImGui::MarkIniSettingsDirty();
            }
        }
        ImGui::End();
    }
    ImGui::PopStyleVar(3);
}

float dropTargetSize()
{
    return ImGui::GetFrameHeight() * kDockDropTargetFrames;
}

// A drag of a window by its title bar; Dear ImGui moves a window dragged by its body too.
bool draggedByTitleBar(const ImGuiWindow* window)
{
    // The click offset is measured from the window's top left corner, so its y tells whether the
    // grab fell within the title bar. tearOffTab sets this offset itself so that a torn-off tab
    // passes the test.
    const float grabY = ImGui::GetCurrentContext()->ActiveIdClickOffset.y;
    return !(window->Flags & ImGuiWindowFlags_NoTitleBar) && grabY >= 0.0f && grabY < window->TitleBarHeight();
}

// Docks the window of a finished drag where it was dropped; floats a docked window dragged by its
// title bar past the drag threshold, and remembers a floating one dragged so.
void followWindowDrag(DockLayoutState& state, const DockRegions& layout)
{
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiIO& io = ImGui::GetIO();
    // The button is checked as well, so a release counts as the end of the drag even if Dear ImGui
    // still names a moving window.
    const ImGuiWindow* moving = (g.MovingWindow && io.MouseDown[0]) ? g.MovingWindow->RootWindow : nullptr;
    // The remembered window is no longer the one being moved, so its drag has ended and the
    // pointer position decides where it goes.
    if (!state.dragged.empty() && (!moving || state.dragged != moving->Name)) {
        const std::optional<DockRegion> target =
            dockDropTargetAt(layout, io.MousePos.x, io.MousePos.y, dropTargetSize());
        // A window that found a place in the layout by other means during the drag is left there.
        // A drop outside the targets leaves the window floating where it is.
        if (target && isDockWindowDetached(state, state.dragged)) {
            dockWindow(state, state.dragged, *target);
            ImGui::MarkIniSettingsDirty();
        }
        state.dragged.clear();
    }
    if (!moving || dockedWindowIndex(moving->Name) < 0 || !draggedByTitleBar(moving)) return;
    if (dockRegionOf(state, moving->Name)) {
        // Below the threshold nothing is recorded, so a plain click on a docked window's title bar
        // neither floats it nor lets the release dock it again.
        if (!ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
        floatWindow(state, moving->Name);
        ImGui::MarkIniSettingsDirty();
    }
    // Remembered by name for later frames; it also makes drawDropTargets show the targets.
    state.dragged = moving->Name;
}

// While a window is dragged: every region's drop target, and the region under the pointer lit.
void drawDropTargets(const DockLayoutState& state, const DockRegions& layout)
{
    if (state.dragged.empty()) return;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const float size = dropTargetSize();
    const std::optional<DockRegion> hovered = dockDropTargetAt(layout, mouse.x, mouse.y, size);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImU32 preview = ImGui::ColorConvertFloat4ToU32(keptThemeColors().dockingPreview);
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_Text);
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        const DockRect region = dockWindowRect(layout.regions[r]);
        if (region.width <= 0.0f || region.height <= 0.0f) continue;
        const bool lit = hovered && index(*hovered) == r;
        if (lit) {
            draw->AddRectFilled(ImVec2(region.x, region.y), ImVec2(region.x + region.width, region.y + region.height),
                                preview);
        }
        // Computed from the whole region, not the inset rectangle, because dockDropTargetAt tests
        // the same one: the square that is drawn is the square that accepts the drop.
        const DockRect target = dockDropTargetRect(layout.regions[r], size);
        const ImVec2 min(target.x, target.y);
        const ImVec2 max(target.x + target.width, target.y + target.height);
        draw->AddRectFilled(min, max, ImGui::GetColorU32(lit ? ImGuiCol_ButtonActive : ImGuiCol_Button), 4.0f);
        draw->AddRect(min, max, line, 4.0f, ImDrawFlags_None, 1.5f);
        // A tab over a page: what dropping here gives.
        const float pad = target.width * 0.22f;
        const ImVec2 pageMin(min.x + pad, min.y + pad);
        const ImVec2 pageMax(max.x - pad, max.y - pad);
        const float tab = (pageMax.y - pageMin.y) * 0.25f;
        draw->AddRectFilled(pageMin, ImVec2(pageMin.x + (pageMax.x - pageMin.x) * 0.5f, pageMin.y + tab), line);
        draw->AddRect(ImVec2(pageMin.x, pageMin.y + tab), pageMax, line, 0.0f, ImDrawFlags_None, 1.5f);
    }
}

// Floats the window of a tab dragged out of its strip and lets the drag carry the window on by its
// title bar.
void tearOffTab(DockLayoutState& state, const std::string& name)
{
    ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    // A window that has not been created yet cannot be moved, so its tab stays docked.
    if (!window) return;
    floatWindow(state, name);
    ImGui::MarkIniSettingsDirty();
    // The grab point lies two frame heights in from the left, or at half the width of a narrow
    // window, and halfway down the title bar, where draggedByTitleBar accepts it.
    const ImVec2 grab(std::min(ImGui::GetFrameHeight() * 2.0f, window->Size.x * 0.5f), window->TitleBarHeight() * 0.5f);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    ImGui::SetWindowPos(window, ImVec2(mouse.x - grab.x, mouse.y - grab.y), ImGuiCond_Always);
    ImGui::StartMouseMovingWindow(window);
    // Set after StartMouseMovingWindow, which derives the offset from where the button went down,
    // on the tab. Leaving that value would make the window jump away from the pointer.
    ImGui::GetCurrentContext()->ActiveIdClickOffset = grab;
    // From here followWindowDrag treats it like a floating window dragged by its title bar, and
    // docks it if it is released over a target.
    state.dragged = name;
}

// The tab strip of a region shared by several windows; returns the area left for the front window.
DockRect drawTabStrip(DockLayoutState& state, DockRegion region, DockRect area,
                      const std::vector<std::string_view>& names)
{
    const std::size_t r = index(region);
    // Kept as a copy, because frontDockTab returns a view into the tab list.
    const std::string front(frontDockTab(state, region, names));
    const float stripHeight = ImGui::GetFrameHeight() + kDockGap;
    const DockRect inner = dockWindowRect(area);
    ImGui::SetCursorScreenPos(ImVec2(inner.x, inner.y));
    const std::string id = "##dock_tabs_" + std::to_string(r);
    // A child width of 0 would mean the remaining width to Dear ImGui, so a collapsed region still
    // asks for one pixel.
    ImGui::BeginChild(id.c_str(), ImVec2(std::max(inner.width, 1.0f), stripHeight), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const ImVec2 stripPos = ImGui::GetWindowPos();
    const ImVec2 stripSize = ImGui::GetWindowSize();
    ImRect outside(stripPos.x, stripPos.y, stripPos.x + stripSize.x, stripPos.y + stripSize.y);
    // The pointer must leave the strip by the drag threshold before a tab tears off, so small
    // slips at the edge and drags along the strip do not undock it.
    outside.Expand(ImGui::GetIO().MouseDragThreshold);
    std::string shown;
    std::string tornOff;
    if (ImGui::BeginTabBar("##dock_tab_bar", ImGuiTabBarFlags_None)) {
        // A new tab bar opens on its first tab; until the remembered tab has come to front, the
        // bar follows the state rather than the other way round.
        for (std::string_view name : names) {
            const std::string label(name);
            // The selection is requested until the bar has shown the remembered tab once;
            // afterwards the flag would override the user's clicks.
            const ImGuiTabItemFlags flags =
                (label == front && !state.tabApplied[r]) ? ImGuiTabItemFlags_SetSelected : 0;
            if (ImGui::BeginTabItem(label.c_str(), nullptr, flags)) {
                shown = label;
                ImGui::EndTabItem();
            }
            if (ImGui::IsItemActive() && !outside.Contains(ImGui::GetIO().MousePos)) tornOff = label;
        }
        ImGui::EndTabBar();
        // Three cases: the bar shows the remembered tab, so the request is done; it shows another
        // after that, so the user chose it and the state follows; or it has not caught up yet, and
        // the request is repeated next frame.
        if (shown == front) {
            state.tabApplied[r] = true;
        } else if (state.tabApplied[r] && !shown.empty()) {
            state.front[r] = shown;
            ImGui::MarkIniSettingsDirty();
        }
    }
    ImGui::EndChild();
    // Done after the tab bar and its child window are closed, since it repositions another window
    // and removes the name from the region's list.
    if (!tornOff.empty()) tearOffTab(state, tornOff);
    // The strip's height comes off the full region; placeWindow applies the gap inset to what
    // remains.
    area.y += stripHeight;
    area.height = std::max(area.height - stripHeight, 0.0f);
    return area;
}

// Puts a window into its region before or after its first creation. Windows behind the front tab
// get the same rectangle but are hidden, so they are already in place when their tab is chosen.
void placeWindow(const std::string& name, DockRect area, bool front)
{
    ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    const DockRect rect = dockWindowRect(area);
    const ImVec2 pos(rect.x, rect.y);
    const ImVec2 size(std::max(rect.width, 1.0f), std::max(rect.height, 1.0f));
    if (window) {
        ImGui::SetWindowPos(window, pos, ImGuiCond_Always);
        ImGui::SetWindowSize(window, size, ImGuiCond_Always);
        // Begin counts this down once before it decides, so 2 hides the window for this frame.
        if (!front) window->HiddenFramesCanSkipItems = 2;
        return;
    }
    // A window not created yet takes its first rectangle from its settings entry.
    ImGuiWindowSettings* settings = ImGui::FindWindowSettingsByID(ImHashStr(name.c_str()));
    // The entry is created when the layout file had none, so that a new window opens at its docked
    // place from its first frame.
    if (!settings) settings = ImGui::CreateNewWindowSettings(name.c_str());
    settings->Pos = ImVec2ih(pos);
    settings->Size = ImVec2ih(size);
}

// The host, the docked windows and the splitters form the bottom layer; floating windows, popups,
// menus, tooltips and dialogs stay above it, also after a click brought a docked window to front:
// docked windows above the lowest of the others move just below it, the splitters last.
void keepFloatingAbove(const DockLayoutState& state, ImGuiWindow* host)
{
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const auto docked = [&](const ImGuiWindow* window) { return dockRegionOf(state, window->Name).has_value(); };
    ImGuiWindow* anchor = nullptr;
    // The window list runs from back to front, so starting just above the host finds the lowest
    // window that is neither docked nor a splitter. Child windows are passed over, as they belong
    // to their parents.
    for (int i = ImGui::FindWindowDisplayIndex(host) + 1; i < g.Windows.Size && !anchor; ++i) {
        ImGuiWindow* window = g.Windows[i];
        if ((window->Flags & ImGuiWindowFlags_ChildWindow) || docked(window) || isSplitter(window)) continue;
        anchor = window;
    }
    // Gathered into lists first because the calls below reorder g.Windows, which must not happen
    // while it is being walked.
    std::vector<ImGuiWindow*> sink;
    std::vector<ImGuiWindow*> splitters;
    for (ImGuiWindow* window : g.Windows) {
        if (window->Flags & ImGuiWindowFlags_ChildWindow) continue;
        if (docked(window)) sink.push_back(window);
        if (isSplitter(window)) splitters.push_back(window);
    }
    // Nothing floats above the host, so the docked windows can keep their order and the splitters
    // just go to the front of them.
    if (!anchor) {
        for (ImGuiWindow* splitter : splitters)
            ImGui::BringWindowToDisplayFront(splitter);
        return;
    }
    const int anchorIndex = ImGui::FindWindowDisplayIndex(anchor);
    // Docked windows already below the anchor need no move. The splitters are added after this
    // filter, so they are moved in each case and stay in front of docked windows that were raised.
    std::erase_if(sink, [&](ImGuiWindow* window) { return ImGui::FindWindowDisplayIndex(window) < anchorIndex; });
    sink.insert(sink.end(), splitters.begin(), splitters.end());
    // Each call puts its window directly below the anchor and thus above those moved before it.
    // Docked windows keep their relative order, and the splitters, last in the list, end up on top
    // of them.
    for (ImGuiWindow* window : sink)
        ImGui::BringWindowToDisplayBehind(window, anchor);
}

} // namespace

DockLayoutState::DockLayoutState()
{
    resetDockLayout(*this);
}

DockLayoutState::~DockLayoutState()
{
    // The handler holds a pointer to this state and must go with it. The comparison leaves things
    // alone when the context has been destroyed or another one is current.
    if (settingsContext && ImGui::GetCurrentContext() == settingsContext)
        ImGui::RemoveSettingsHandler(kDockSettingsType);
}

// Cuts the work area in a fixed order: the left column from the whole, the right column from what
// remains, the bottom strip from the middle, then each column on its own. With a width of 1000 and
// both column ratios at 0.25, the left gets 250, the right floor(187.5) = 187 and the middle 563,
// before minimums.
DockRegions computeDockRegions(DockRect workArea, const DockRatios& ratios, DockMinimums minimums)
{
    DockRegions out;
    auto ratio = [&](DockSplit split) { return ratios[index(split)]; };
    auto region = [&](DockRegion which) -> DockRect& { return out.regions[index(which)]; };
    auto parent = [&](DockSplit split) -> DockRect& { return out.parents[index(split)]; };

    DockRect leftColumn, rest1, rightColumn, rest2, rightBottom;
    parent(DockSplit::LeftColumn) = workArea;
    splitRect(workArea, SplitSide::Left, ratio(DockSplit::LeftColumn), leftColumn, rest1);
    parent(DockSplit::RightColumn) = rest1;
    splitRect(rest1, SplitSide::Right, ratio(DockSplit::RightColumn), rightColumn, rest2);
    // Has to run before rest2 and rightColumn are split further, or the regions inside them would
    // be cut from the old widths.
    widenRightPart(rest1, rightColumn, rest2, minimums.rightColumnWidth, minimums.centreWidth);
    parent(DockSplit::BottomStrip) = rest2;
    splitRect(rest2, SplitSide::Down, ratio(DockSplit::BottomStrip), region(DockRegion::Bottom),
              region(DockRegion::Centre));
    raiseLowerPart(rest2, region(DockRegion::Bottom), region(DockRegion::Centre), minimums.bottomHeight,
                   minimums.centreHeight);
    parent(DockSplit::LeftBottom) = leftColumn;
    splitRect(leftColumn, SplitSide::Down, ratio(DockSplit::LeftBottom), region(DockRegion::LeftBottom),
              region(DockRegion::LeftTop));
    parent(DockSplit::RightBottom) = rightColumn;
    splitRect(rightColumn, SplitSide::Down, ratio(DockSplit::RightBottom), rightBottom, region(DockRegion::RightTop));
    // Recorded because both dragging and splitterRect need the rectangle a split divides, which no
    // region represents here.
    parent(DockSplit::RightBottomMost) = rightBottom;
    splitRect(rightBottom, SplitSide::Down, ratio(DockSplit::RightBottomMost), region(DockRegion::RightBottomMost),
              region(DockRegion::RightLowerMiddle));
    raiseLowerPart(rightBottom, region(DockRegion::RightBottomMost), region(DockRegion::RightLowerMiddle),
                   minimums.rightBottomMostHeight, minimums.rightLowerMiddleHeight);
    return out;
}

DockRect dockWindowRect(DockRect region)
{
    // Whole pixels: the GUI floors window positions, and a placed window must stay where it was put.
    return {std::floor(region.x + kSplitterHalf), std::floor(region.y + kSplitterHalf),
            std::max(region.width - kDockGap, 0.0f), std::max(region.height - kDockGap, 0.0f)};
}

// The inverse of splitRect: measures the part's share from its own edge to the pointer. For a
// right split with x 200 and width 800, a pointer at 800 gives (1000 - 800) / 800 = 0.25. A parent
// without extent gives 0.5 and avoids dividing by zero.
float dockRatioAt(DockSplit split, DockRect parent, float mouseX, float mouseY)
{
    switch (splitSide(split)) {
    case SplitSide::Left: return parent.width > 0.0f ? clampRatio((mouseX - parent.x) / parent.width) : 0.5f;
    case SplitSide::Right:
        return parent.width > 0.0f ? clampRatio((parent.x + parent.width - mouseX) / parent.width) : 0.5f;
    case SplitSide::Down: break;
    }
    return parent.height > 0.0f ? clampRatio((parent.y + parent.height - mouseY) / parent.height) : 0.5f;
}

void resetDockLayout(DockLayoutState& state)
{
    state.ratios = kDefaultDockRatios;
    for (std::vector<std::string>& tabs : state.tabs)
        tabs.clear();
    // The order of kDockedWindows becomes the tab order within each region.
    for (const DockedWindow& docked : kDockedWindows)
        state.tabs[index(docked.region)].emplace_back(docked.name);
    // An empty front name means the first submitted tab, as frontDockTab resolves it; two regions
    // name theirs.
    state.front = {};
    state.front[index(DockRegion::LeftBottom)] = kAssetLibraryWindow;
    state.front[index(DockRegion::Bottom)] = kTimelineWindow;
    state.detached.clear();
    state.dragged.clear();
    // Marks the strips as not yet following the state, so each selects its remembered tab again.
    // settingsContext is left as it is, since the handler registration outlives a reset.
    state.tabApplied = {};
}

bool isDockWindowDetached(const DockLayoutState& state, std::string_view name)
{
    return std::find(state.detached.begin(), state.detached.end(), name) != state.detached.end();
}

// Nothing is returned for a floating window or an unknown name. keepFloatingAbove relies on this
// to tell docked windows from the others.
std::optional<DockRegion> dockRegionOf(const DockLayoutState& state, std::string_view name)
{
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        const std::vector<std::string>& tabs = state.tabs[r];
        if (std::find(tabs.begin(), tabs.end(), name) != tabs.end()) return static_cast<DockRegion>(r);
    }
    return std::nullopt;
}

void dockWindow(DockLayoutState& state, std::string_view name, DockRegion region)
{
    if (dockedWindowIndex(name) < 0) return;
    const std::string window(name); // name may point into a list changed below
    // Removing the name from the regions and the detached list before adding it keeps a window in
    // one place. Docking it again in its own region moves its tab to the end.
    for (std::vector<std::string>& tabs : state.tabs)
        removeName(tabs, window);
    removeName(state.detached, window);
    state.tabs[index(region)].push_back(window);
    state.front[index(region)] = window;
    // Makes the strip select the new front tab; otherwise its old selection would be taken for a
    // click and written back over front.
    state.tabApplied[index(region)] = false;
}

void dockWindowToFront(DockLayoutState& state, std::string_view name)
{
    const std::optional<DockRegion> region = dockRegionOf(state, name);
    // A window already in front returns early, so the strip is not asked to select it again.
    if (!region || state.front[index(*region)] == name) return;
    state.front[index(*region)] = std::string(name);
    state.tabApplied[index(*region)] = false;
}

void floatWindow(DockLayoutState& state, std::string_view name)
{
    // The detached test prevents a second entry for the same window.
    if (dockedWindowIndex(name) < 0 || isDockWindowDetached(state, name)) return;
    const std::string window(name);
    for (std::vector<std::string>& tabs : state.tabs)
        removeName(tabs, window);
    // The region's front entry may still name the window. That does no harm, because frontDockTab
    // looks only at names in the tab list and falls back to the first submitted one.
    state.detached.push_back(window);
}

// The remembered tab wins if it is both docked here and submitted, otherwise the first submitted
// tab; with none the result is empty. The view points into state.tabs, so it must be copied before
// that list changes.
std::string_view frontDockTab(const DockLayoutState& state, DockRegion region,
                              const std::vector<std::string_view>& submitted)
{
    std::string_view first;
    for (const std::string& name : state.tabs[index(region)]) {
        if (!contains(submitted, name)) continue;
        if (name == state.front[index(region)]) return name;
        if (first.empty()) first = name;
    }
    return first;
}

DockRect dockDropTargetRect(DockRect region, float size)
{
    // Limited to half the region's smaller side, so the target always leaves room around it. A
    // size of 40 in a region 60 by 200 gives a square of 30, and an empty region gives 0.
    const float side = std::floor(std::max(std::min({size, region.width * 0.5f, region.height * 0.5f}), 0.0f));
    return {std::floor(region.x + (region.width - side) * 0.5f), std::floor(region.y + (region.height - side) * 0.5f),
            side, side};
}

std::optional<DockRegion> dockDropTargetAt(const DockRegions& layout, float x, float y, float size)
{
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        const DockRect target = dockDropTargetRect(layout.regions[r], size);
        if (target.width <= 0.0f) continue;
        // Left and top edges count as inside, right and bottom ones do not, so a point on a shared
        // edge belongs to one target.
        if (x >= target.x && x < target.x + target.width && y >= target.y && y < target.y + target.height)
            return static_cast<DockRegion>(r);
    }
    return std::nullopt;
}

// The order of the lines matters when they are read back: a Dock line clears the front tab of its
// region, so the Front lines have to follow all of them.
std::string dockLayoutSettingsLines(const DockLayoutState& state)
{
    std::ostringstream out;
    out << kDockRatiosKey;
    for (std::size_t i = 0; i < kDockSplitCount; ++i) {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%s%.4f", i == 0 ? "" : ",", static_cast<double>(state.ratios[i]));
        out << buffer;
    }
    out << '\n';
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        for (const std::string& name : state.tabs[r])
            out << kDockWindowKey << kDockRegionNames[r] << ',' << name << '\n';
    }
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        if (!state.front[r].empty()) out << kDockFrontKey << kDockRegionNames[r] << ',' << state.front[r] << '\n';
    }
    for (const std::string& name : state.detached)
        out << kDockDetachedKey << name << '\n';
    return out.str();
}

void readDockLayoutLine(DockLayoutState& state, std::string_view line)
{
    line = trimmed(line);
    if (line.starts_with(kDockRatiosKey)) {
        // Exactly six numbers, or the line is ignored.
        std::string_view rest = line.substr(kDockRatiosKey.size());
        // Parsed into a copy, so a faulty line leaves the current ratios untouched instead of half
        // replaced.
        DockRatios ratios = state.ratios;
        std::size_t count = 0;
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string text(rest.substr(0, comma));
            char* end = nullptr;
            const float value = std::strtof(text.c_str(), &end);
            // Rejects an empty field, trailing characters such as in 0.3x, and a seventh number;
            // the count test comes before the write and so also guards the array.
            if (text.empty() || end != text.c_str() + text.size() || count == kDockSplitCount) return;
            ratios[count++] = clampRatio(value);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // A line that ends early, with four numbers for instance, is dropped here.
        if (count == kDockSplitCount) state.ratios = ratios;
        return;
    }
    DockRegion region = DockRegion::Centre;
    std::string_view name;
    // Each line moves its window, so the order of the lines is the tab order, and a window the file
    // does not name keeps its place in the default layout.
    if (line.starts_with(kDockWindowKey)) {
        if (!readRegionAndWindow(line.substr(kDockWindowKey.size()), region, name)) return;
        dockWindow(state, name, region);
        // dockWindow just made this window the front tab. Without clearing it, the last window
        // listed would open in front in a region for which the file has no Front line.
        state.front[index(region)].clear();
        return;
    }
    if (line.starts_with(kDockFrontKey)) {
        if (readRegionAndWindow(line.substr(kDockFrontKey.size()), region, name))
            state.front[index(region)] = std::string(name);
        return;
    }
    if (line.starts_with(kDockBottomTabKey)) {
        name = line.substr(kDockBottomTabKey.size());
        if (dockedWindowIndex(name) >= 0) state.front[index(DockRegion::Bottom)] = std::string(name);
        return;
    }
    // floatWindow ignores unknown names and repeated lines, so no check is needed here.
    if (line.starts_with(kDockDetachedKey)) floatWindow(state, line.substr(kDockDetachedKey.size()));
}

void readDockLayoutSettings(DockLayoutState& state, std::string_view iniText)
{
    const std::string header = std::string("[") + kDockSettingsType + "][" + kDockSettingsName + "]";
    bool inSection = false;
    while (!iniText.empty()) {
        const std::size_t end = iniText.find('\n');
        const std::string_view line = trimmed(iniText.substr(0, end));
        // Moves past the newline, or empties the text after a last line without one, which ends
        // the loop once that line is handled.
        iniText = end == std::string_view::npos ? std::string_view() : iniText.substr(end + 1);
        if (!line.empty() && line.front() == '[') {
            // Each header decides anew, so lines of other sections are passed over and a later
            // header ends this one.
            inSection = line == header;
            continue;
        }
        if (inSection) readDockLayoutLine(state, line);
    }
}

void registerDockLayoutSettings(DockLayoutState& state)
{
    ImGuiContext* context = ImGui::GetCurrentContext();
    // Repeated calls with the same context do nothing, so loadLayoutSettings can call this each
    // time.
    if (!context || state.settingsContext == context) return;
    // A handler of this type may still point at another state; it is replaced, so that one state
    // receives and writes the section.
    if (ImGui::FindSettingsHandler(kDockSettingsType)) ImGui::RemoveSettingsHandler(kDockSettingsType);
    ImGuiSettingsHandler handler;
    handler.TypeName = kDockSettingsType;
    handler.TypeHash = ImHashStr(kDockSettingsType);
    handler.ReadOpenFn = readOpen;
    handler.ReadLineFn = readLine;
    handler.WriteAllFn = writeAll;
    handler.UserData = &state;
    ImGui::AddSettingsHandler(&handler);
    state.settingsContext = context;
}

bool layoutHasCurrentPanels(std::string_view iniText)
{
    // Both sections must be present; a layout text with just one of them counts as lacking the
    // current panels.
    return iniText.find(kLayoutProjectSettingsSection) != std::string_view::npos &&
           iniText.find(kLayoutHintsSection) != std::string_view::npos;
}

std::string readLayoutFileText(const std::filesystem::path& path, const ProjectFolder& project)
{
    // A layout that is missing, refused (by the project's rule too) or unreadable is read as empty: the
    // default layout applies.
    std::string text;
    const ProjectFileRead read = readProjectFile(path, project, {kSettingsFileMaxBytes}, {},
                                                 [&text](std::string&& bytes) { text = std::move(bytes); });
    // Clears the text on failure even if the callback had already delivered bytes, so a caller
    // never sees contents of a read that was not accepted.
    if (!read.ok()) text.clear();
    return text;
}

void loadLayoutSettings(DockLayoutState& state, std::string_view iniText)
{
    // The handler must exist before the text is loaded, because Dear ImGui passes a section's
    // lines to the handler registered for its type at that time.
    registerDockLayoutSettings(state);
    // The file may come from someone else's project folder: only values Dear ImGui takes safely reach
    // it.
    loadFilteredLayoutText(iniText);
}

// Runs one frame of the layout, called while the host window is the current one. Names that are
// docked but not submitted keep their place in the lists and are neither shown as tabs nor
// positioned.
void drawDockLayout(DockLayoutState& state, DockRect workArea, const std::vector<std::string_view>& submitted,
                    DockMinimums minimums)
{
    const DockRegions layout = computeDockRegions(workArea, state.ratios, minimums);
    // Fetched before other windows are begun, since keepFloatingAbove needs the host as its
    // reference.
    ImGuiWindow* host = ImGui::GetCurrentWindow();
    // Comes before the regions are filled, so a window docked or floated by this drag is already
    // treated that way in the same frame.
    followWindowDrag(state, layout);
    drawSplitters(state, layout);
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        const auto region = static_cast<DockRegion>(r);
        // Copies: a tab torn off leaves the region's list while its strip is drawn.
        std::vector<std::string> owned;
        for (const std::string& name : state.tabs[r]) {
            if (contains(submitted, name)) owned.push_back(name);
        }
        if (owned.empty()) continue;
        const std::vector<std::string_view> names(owned.begin(), owned.end());
        DockRect area = layout.regions[r];
        // A region with a single window gets no strip, and the window keeps the whole area and its
        // title bar for dragging.
        if (names.size() > 1) area = drawTabStrip(state, region, area, names);
        // Asked again after the strip was drawn, because a click or a torn-off tab may have
        // changed the front window.
        const std::string front(frontDockTab(state, region, submitted));
        for (const std::string& name : owned) {
            // A tab torn off just now follows the pointer and must not be put back into the
            // region.
            if (dockRegionOf(state, name) != region) continue;
            placeWindow(name, area, name == front);
        }
    }
    drawDropTargets(state, layout);
    // Comes last, after this frame's splitters and placements, so the stacking order is settled
    // with those windows in the list.
    keepFloatingAbove(state, host);
}

} // namespace kavro_engine
