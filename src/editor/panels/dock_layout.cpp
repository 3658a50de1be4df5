// The dock layout: region arithmetic, the layout file's section, and placing the docked windows.

#include "editor/panels/dock_layout.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <sstream>

namespace kavro_engine {

namespace {

// Divides the work area into fixed regions by six ratios and puts the docked windows into them
// each frame. drawDockLayout computes the regions, draws the splitters that edit the ratios, then
// places each region's windows, with a tab strip where several share one. A window the user moves
// away becomes detached and is left alone from then on. DockLayoutState carries ratios, front tab,
// detached names and last placements from frame to frame; the first three are also kept in ImGui's
// settings file through a registered handler.
enum class SplitSide { Left, Right, Down };

// Tells which side of its parent a split cuts its part from. The cases are written out without a
// default, so a compiler can warn when a new split is not handled.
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

float partSize(float total, float ratio)
{
    return std::floor(std::max(total, 0.0f) * ratio);
}

// Splits parent into the part on `side` and the rest.
void splitRect(DockRect parent, SplitSide side, float ratio, DockRect& part, DockRect& rest)
{
    // Both start as copies of the parent, so only the axis being cut has to be changed below.
    part = parent;
    rest = parent;
    if (side == SplitSide::Down) {
        const float height = partSize(parent.height, ratio);
        // The part sits at the bottom and the rest keeps the parent's top. With y 0, height 1000
        // and ratio 0.25, the part begins at 750 and is 250 high, and the rest ends exactly there.
        part.y = parent.y + parent.height - height;
        part.height = height;
        rest.height = parent.height - height;
        return;
    }
    const float width = partSize(parent.width, ratio);
    part.width = width;
    rest.width = parent.width - width;
    // Whichever piece lies on the right has its x moved; the left one keeps the parent's x.
    if (side == SplitSide::Left) {
        rest.x = parent.x + width;
    } else {
        part.x = parent.x + parent.width - width;
    }
}

// The enumerator's value is the position in the ratio and parent arrays, and also the position in
// the saved ratio line. Reordering the enum would therefore give saved ratios to the wrong splits.
std::size_t index(DockSplit split)
{
    return static_cast<std::size_t>(split);
}

std::size_t index(DockRegion region)
{
    return static_cast<std::size_t>(region);
}

// Keeps a ratio within the allowed range. NaN and infinity become an even split first, because
// std::clamp would let NaN through.
float clampRatio(float ratio)
{
    if (!std::isfinite(ratio)) return 0.5f;
    return std::clamp(ratio, kDockMinimumRatio, kDockMaximumRatio);
}

// Strips the carriage return that a CRLF file leaves at the end of a line, and spaces at both
// ends. Tabs are kept.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// The index doubles as the window's slot in the placed and assigned arrays. -1 means the name is
// not a docked window, which is how names from the settings file are checked.
int dockedWindowIndex(std::string_view name)
{
    for (std::size_t i = 0; i < std::size(kDockedWindows); ++i) {
        if (name == kDockedWindows[i].name) return static_cast<int>(i);
    }
    return -1;
}

bool contains(const std::vector<std::string_view>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// --- The layout file's handler ---

void* readOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name)
{
    // A null entry makes ImGui skip the lines of that section, so only the section with the
    // expected name reaches readLine.
    if (std::string_view(name) != kDockSettingsName) return nullptr;
    return handler->UserData;
}

// entry is the pointer readOpen returned, that is, the layout state registered as UserData.
void readLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line)
{
    readDockLayoutLine(*static_cast<DockLayoutState*>(entry), line);
}

void writeAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out)
{
    const auto& state = *static_cast<const DockLayoutState*>(handler->UserData);
    const std::string lines = dockLayoutSettingsLines(state);
    // readDockLayoutSettings compares against this same header, so the two must change together.
    out->appendf("[%s][%s]\n", kDockSettingsType, kDockSettingsName);
    // The text goes in as a range and not as a format string, so a percent sign in it would do no
    // harm.
    out->append(lines.c_str(), lines.c_str() + lines.size());
    out->append("\n");
}

// --- Placement ---

constexpr float kSplitterHalf = kDockGap * 0.5f;

// Gives the strip, one gap wide, centred on the edge between a split's part and the rest. It spans
// the parent's full length along that edge.
DockRect splitterRect(DockSplit split, const DockRegions& layout)
{
    const DockRect parent = layout.parents[index(split)];
    // The split's own part, found again from the regions it produced.
    DockRect part;
    switch (split) {
    // The left column is split again, so its rectangle is stored as the parent of LeftBottom and
    // not as a region. The right column and its lower part are found the same way.
    case DockSplit::LeftColumn: part = layout.parents[index(DockSplit::LeftBottom)]; break;
    case DockSplit::RightColumn: part = layout.parents[index(DockSplit::RightBottom)]; break;
    case DockSplit::BottomStrip: part = layout.regions[index(DockRegion::Bottom)]; break;
    case DockSplit::LeftBottom: part = layout.regions[index(DockRegion::LeftBottom)]; break;
    case DockSplit::RightBottom: part = layout.parents[index(DockSplit::RightBottomMost)]; break;
    case DockSplit::RightBottomMost: part = layout.regions[index(DockRegion::RightBottomMost)]; break;
    }
    switch (splitSide(split)) {
    // The shared edge is the part's right side here: a part from 0 to 300 puts the strip half a
    // gap to either side of 300.
    case SplitSide::Left: return {part.x + part.width - kSplitterHalf, parent.y, kDockGap, parent.height};
    case SplitSide::Right: return {part.x - kSplitterHalf, parent.y, kDockGap, parent.height};
    case SplitSide::Down: break;
    }
    return {parent.x, part.y - kSplitterHalf, parent.width, kDockGap};
}

// The highest display position among the docked windows.
int topDockedDisplayIndex()
{
    // Stays -1 while none of the windows exist, and then no splitter needs raising.
    int top = -1;
    for (const DockedWindow& docked : kDockedWindows) {
        if (ImGuiWindow* window = ImGui::FindWindowByName(docked.name))
            top = std::max(top, ImGui::FindWindowDisplayIndex(window));
    }
    return top;
}

// Each splitter is a small window over its gap kept in front of the docked windows: their resize
// borders reach into the gaps, and the pointer must find the splitter there first.
void drawSplitters(DockLayoutState& state, const DockRegions& layout)
{
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
    // Measured once before the loop; raising a splitter never puts a docked window in front of it.
    const int topDocked = topDockedDisplayIndex();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // The default minimum window size would widen these thin windows beyond the gap.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    for (std::size_t i = 0; i < kDockSplitCount; ++i) {
        const auto split = static_cast<DockSplit>(i);
        const DockRect rect = splitterRect(split, layout);
        // A collapsed parent leaves nothing to grab, and skipping before Begin keeps Begin and End
        // paired.
        if (rect.width <= 0.0f || rect.height <= 0.0f) continue;
        char name[32];
        // The split's number makes the name unique and the same in every frame, which ImGui needs
        // to carry a drag on from one frame to the next.
        std::snprintf(name, sizeof(name), "##dock_splitter_%zu", i);
        ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
        ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
        ImGui::Begin(name, nullptr, flags);
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // Raised only when it has fallen behind, so the window order is not reshuffled every
        // frame.
        if (ImGui::FindWindowDisplayIndex(window) < topDocked) ImGui::BringWindowToDisplayFront(window);
        ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
        // The button covers the whole strip and stays active while the mouse is held, even after
        // the pointer has left the gap.
        ImGui::InvisibleButton("##dock_splitter", ImVec2(rect.width, rect.height));
        const bool vertical = splitSide(split) != SplitSide::Down;
        if (ImGui::IsItemHovered() || ImGui::IsItemActive())
            ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
        if (ImGui::IsItemActive()) {
            ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(rect.x, rect.y),
                                                      ImVec2(rect.x + rect.width, rect.y + rect.height),
                                                      ImGui::GetColorU32(ImGuiCol_SeparatorActive));
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            // The ratio follows from the pointer's absolute position, so no drag offset
            // accumulates. The regions of this frame are already computed, and the new ratio shows
            // in the next one.
            const float ratio = dockRatioAt(split, layout.parents[i], mouse.x, mouse.y);
            // A still pointer during a drag gives the same ratio and does not mark the settings
            // for saving again.
            if (ratio != state.ratios[i]) {
                state.ratios[i] = ratio;
                ImGui::MarkIniSettingsDirty();
            }
        }
        ImGui::End();
    }
    // Must match the three style pushes above the loop.
    ImGui::PopStyleVar(3);
}

// The windows of a region drawn this frame, in layout order.
std::vector<std::string_view> regionWindows(DockRegion region, const DockLayoutState& state,
                                            const std::vector<std::string_view>& submitted)
{
    std::vector<std::string_view> names;
    // Walking the fixed table gives a stable tab order that does not depend on the order in which
    // windows were submitted.
    for (const DockedWindow& docked : kDockedWindows) {
        if (docked.region != region) continue;
        // Leaves out windows not drawn this frame and those the user has detached, so neither
        // takes up a tab.
        if (!contains(submitted, docked.name) || isDockWindowDetached(state, docked.name)) continue;
        names.emplace_back(docked.name);
    }
    return names;
}

// The tab strip of a region shared by several windows; returns the area left for the front window.
DockRect drawTabStrip(DockLayoutState& state, DockRect area, const std::vector<std::string_view>& names)
{
    // The remembered tab may be closed or detached this frame; the last window then takes over, so
    // that one of the names is always in front. The list must not be empty, which holds because
    // the caller draws a strip only for two or more windows.
    if (std::find(names.begin(), names.end(), state.bottomTab) == names.end()) state.bottomTab = names.back();
    const float stripHeight = ImGui::GetFrameHeight() + kDockGap;
    const DockRect inner = dockWindowRect(area);
    ImGui::SetCursorScreenPos(ImVec2(inner.x, inner.y));
    // The child is created inside the current ImGui window, at the cursor set just before.
    ImGui::BeginChild("##dock_tabs_bottom", ImVec2(std::max(inner.width, 1.0f), stripHeight), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (ImGui::BeginTabBar("##dock_tab_bar", ImGuiTabBarFlags_None)) {
        // A new tab bar opens on its first tab; until the remembered tab has come to front, the
        // bar follows the state rather than the other way round.
        std::string front;
        for (std::string_view name : names) {
            const std::string label(name);
            const ImGuiTabItemFlags flags =
                (name == state.bottomTab && !state.tabApplied) ? ImGuiTabItemFlags_SetSelected : 0;
            // BeginTabItem returns true only for the tab that is showing, which is how the front
            // one is found.
            if (ImGui::BeginTabItem(label.c_str(), nullptr, flags)) {
                front = label;
                ImGui::EndTabItem();
            }
        }
        ImGui::EndTabBar();
        // Once the bar shows the remembered tab, control passes to the bar: from then on a
        // different front tab means the user picked it, and it is stored. An empty front, when no
        // tab reports itself as showing, is ignored.
        if (front == state.bottomTab) {
            state.tabApplied = true;
        } else if (state.tabApplied && !front.empty()) {
            state.bottomTab = front;
            ImGui::MarkIniSettingsDirty();
        }
    }
    ImGui::EndChild();
    // The window area begins below the strip, and its height never drops below zero.
    area.y += stripHeight;
    area.height = std::max(area.height - stripHeight, 0.0f);
    return area;
}

// Marks a window the user moved since the last placement as detached; true when it still is docked.
bool stillDocked(DockLayoutState& state, std::size_t slot, const ImGuiWindow* window)
{
    const char* name = kDockedWindows[slot].name;
    if (isDockWindowDetached(state, name)) return false;
    // Without a window or an earlier placement there is no rectangle to compare with, so nothing
    // can count as a move.
    if (!window || !state.placed[slot]) return true;
    // A move keeps the size; a drag on a window's border (a resize) is undone by the placement.
    const DockRect& last = state.assigned[slot];
    // Compares the window's current position with the one it was last given; the tolerance absorbs
    // small differences.
    const bool moved = std::fabs(window->Pos.x - last.x) > kDockMovedTolerance ||
                       std::fabs(window->Pos.y - last.y) > kDockMovedTolerance;
    // The sizes are raised to at least 1 because placeWindow does the same when it sets them.
    // Otherwise a region squeezed to zero would look like a resize.
    const bool resized = std::fabs(window->SizeFull.x - std::max(last.width, 1.0f)) > kDockMovedTolerance ||
                         std::fabs(window->SizeFull.y - std::max(last.height, 1.0f)) > kDockMovedTolerance;
    // Dragging the title bar by 40 pixels changes only the position and detaches the window.
    // Dragging the left border changes position and size together, so the window stays docked.
    if (!moved || resized) return true;
    state.detached.emplace_back(name);
    // Forgets the stored rectangle, so a window docked again later is not compared with an
    // outdated one.
    state.placed[slot] = false;
    ImGui::MarkIniSettingsDirty();
    return false;
}

// Gives a window its region's rectangle, or leaves it alone once it is detached. Windows behind
// the front tab are placed too, so they already have the right rectangle when their tab is chosen.
void placeWindow(DockLayoutState& state, std::size_t slot, DockRect area, bool front)
{
    const char* name = kDockedWindows[slot].name;
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    // Must come before the position is set, since setting it would wipe out the move being looked
    // for.
    if (!stillDocked(state, slot, window)) return;
    const DockRect rect = dockWindowRect(area);
    const ImVec2 pos(rect.x, rect.y);
    // Windows get at least one pixel each way, even when the region has collapsed.
    const ImVec2 size(std::max(rect.width, 1.0f), std::max(rect.height, 1.0f));
    if (window) {
        ImGui::SetWindowPos(window, pos, ImGuiCond_Always);
        ImGui::SetWindowSize(window, size, ImGuiCond_Always);
        // Begin counts this down once before it decides, so 2 hides the window for this frame.
        if (!front) window->HiddenFramesCanSkipItems = 2;
    } else {
        // A window not created yet takes its first rectangle from its settings entry.
        ImGuiWindowSettings* settings = ImGui::FindWindowSettingsByID(ImHashStr(name));
        // With no entry in the settings file, one is created so that the window's first Begin has
        // a rectangle to read.
        if (!settings) settings = ImGui::CreateNewWindowSettings(name);
        settings->Pos = ImVec2ih(pos);
        settings->Size = ImVec2ih(size);
    }
    // Remembered so that stillDocked can tell in the next frame whether the user moved the window.
    state.assigned[slot] = rect;
    state.placed[slot] = true;
}

} // namespace

// The registered handler holds a pointer to this state, so it is removed before the state goes
// away. The check is there because RemoveSettingsHandler acts on the current context, which must
// be the one it was added to.
DockLayoutState::~DockLayoutState()
{
    if (settingsContext && ImGui::GetCurrentContext() == settingsContext)
        ImGui::RemoveSettingsHandler(kDockSettingsType);
}

// Cuts in a fixed order: left column, right column from what remains, then the bottom strip from
// the middle. The columns therefore run the full height, and the strip lies only between them.
// Each parent is recorded because the splitters need it to turn a pointer position into a ratio.
DockRegions computeDockRegions(DockRect workArea, const DockRatios& ratios)
{
    DockRegions out;
    auto ratio = [&](DockSplit split) { return ratios[index(split)]; };
    auto region = [&](DockRegion which) -> DockRect& { return out.regions[index(which)]; };
    auto parent = [&](DockSplit split) -> DockRect& { return out.parents[index(split)]; };

    DockRect leftColumn, rest1, rightColumn, rest2, leftTop, rightTop, rightBottom;
    parent(DockSplit::LeftColumn) = workArea;
    splitRect(workArea, SplitSide::Left, ratio(DockSplit::LeftColumn), leftColumn, rest1);
    parent(DockSplit::RightColumn) = rest1;
    // The ratio applies to the width left after the first cut. With a width of 1600 and both
    // ratios at 0.25, the left column gets 400, the right one 300 of the remaining 1200, and the
    // centre 900.
    splitRect(rest1, SplitSide::Right, ratio(DockSplit::RightColumn), rightColumn, rest2);
    parent(DockSplit::BottomStrip) = rest2;
    splitRect(rest2, SplitSide::Down, ratio(DockSplit::BottomStrip), region(DockRegion::Bottom),
              region(DockRegion::Centre));
    parent(DockSplit::LeftBottom) = leftColumn;
    splitRect(leftColumn, SplitSide::Down, ratio(DockSplit::LeftBottom), region(DockRegion::LeftBottom),
              region(DockRegion::LeftTop));
    parent(DockSplit::RightBottom) = rightColumn;
    splitRect(rightColumn, SplitSide::Down, ratio(DockSplit::RightBottom), rightBottom, region(DockRegion::RightTop));
    parent(DockSplit::RightBottomMost) = rightBottom;
    // This ratio is a share of the lower right part, not of the column: a column 800 high with
    // both ratios at 0.5 gives 400 for the lower part and 200 for the bottommost region.
    splitRect(rightBottom, SplitSide::Down, ratio(DockSplit::RightBottomMost), region(DockRegion::RightBottomMost),
              region(DockRegion::RightLowerMiddle));
    static_cast<void>(leftTop);
    static_cast<void>(rightTop);
    return out;
}

// Insets the region by half a gap on each side, so two neighbouring windows end up a full gap
// apart, with the splitter between them. A region narrower than the gap gives zero size, not a
// negative one.
DockRect dockWindowRect(DockRect region)
{
    // Whole pixels: the GUI floors window positions, and a placed window must stay where it was put.
    return {std::floor(region.x + kSplitterHalf), std::floor(region.y + kSplitterHalf),
            std::max(region.width - kDockGap, 0.0f), std::max(region.height - kDockGap, 0.0f)};
}

// The inverse of splitRect: the part's share is measured from the side it is attached to. With a
// parent at x 100 and width 800, a pointer at 300 gives 0.25 for a left split and 0.75 for a right
// one, before clamping. An empty parent gives an even split.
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

// Restores the defaults and docks detached windows again. The settings handler stays registered,
// since settingsContext is left as it is.
void resetDockLayout(DockLayoutState& state)
{
    state.ratios = kDefaultDockRatios;
    state.bottomTab = kTimelineWindow;
    state.detached.clear();
    state.assigned = {};
    // With the placement flags cleared, the next placement does not mistake a window's old
    // position for a move by the user.
    state.placed = {};
    // Lets the tab strip bring the default tab to the front again.
    state.tabApplied = false;
}

bool isDockWindowDetached(const DockLayoutState& state, std::string_view name)
{
    return std::find(state.detached.begin(), state.detached.end(), name) != state.detached.end();
}

// Writes one line of comma-separated ratios, one for the front tab and one for each detached
// window, in the form readDockLayoutLine accepts. Placements are left out, since they are computed
// anew each frame.
std::string dockLayoutSettingsLines(const DockLayoutState& state)
{
    std::ostringstream out;
    out << kDockRatiosKey;
    for (std::size_t i = 0; i < kDockSplitCount; ++i) {
        char buffer[32];
        // Four decimals are kept, so 0.25 is written as 0.2500 and finer differences are lost on
        // reloading.
        std::snprintf(buffer, sizeof(buffer), "%s%.4f", i == 0 ? "" : ",", static_cast<double>(state.ratios[i]));
        out << buffer;
    }
    out << '\n' << kDockBottomTabKey << state.bottomTab << '\n';
    for (const std::string& name : state.detached)
        out << kDockDetachedKey << name << '\n';
    return out.str();
}

// Applies one line of the section; a line with an unknown key is ignored. Both ImGui's handler and
// readDockLayoutSettings feed lines through here.
void readDockLayoutLine(DockLayoutState& state, std::string_view line)
{
    line = trimmed(line);
    if (line.starts_with(kDockRatiosKey)) {
        // Exactly six numbers, or the line is ignored.
        std::string_view rest = line.substr(kDockRatiosKey.size());
        // Numbers are collected in a copy, so a line that fails halfway leaves the current ratios
        // untouched.
        DockRatios ratios = state.ratios;
        std::size_t count = 0;
        while (true) {
            const std::size_t comma = rest.find(',');
            // strtof needs a terminated string, which a view into the line does not provide.
            const std::string text(rest.substr(0, comma));
            char* end = nullptr;
            const float value = std::strtof(text.c_str(), &end);
            // Rejects an empty field, trailing characters as in 0.3x, and a number too many. The
            // empty test is needed because strtof reports an empty text as fully consumed. The
            // count is checked before the write below, so the array cannot be overrun.
            if (text.empty() || end != text.c_str() + text.size() || count == kDockSplitCount) return;
            ratios[count++] = clampRatio(value);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // A line with too few numbers gets this far but changes nothing.
        if (count == kDockSplitCount) state.ratios = ratios;
        return;
    }
    if (line.starts_with(kDockBottomTabKey)) {
        const std::string_view name = line.substr(kDockBottomTabKey.size());
        // A name not in the window table is dropped, and the current tab stays.
        if (dockedWindowIndex(name) >= 0) state.bottomTab = std::string(name);
        return;
    }
    if (line.starts_with(kDockDetachedKey)) {
        const std::string_view name = line.substr(kDockDetachedKey.size());
        // Repeated lines for one window add it only once.
        if (dockedWindowIndex(name) >= 0 && !isDockWindowDetached(state, name)) state.detached.emplace_back(name);
    }
}

// Picks this layout's section out of a whole settings file and hands over its lines one by one.
void readDockLayoutSettings(DockLayoutState& state, std::string_view iniText)
{
    const std::string header = std::string("[") + kDockSettingsType + "][" + kDockSettingsName + "]";
    bool inSection = false;
    while (!iniText.empty()) {
        const std::size_t end = iniText.find('\n');
        const std::string_view line = trimmed(iniText.substr(0, end));
        // A last line without a newline empties the view, which ends the loop after that line has
        // been handled.
        iniText = end == std::string_view::npos ? std::string_view() : iniText.substr(end + 1);
        if (!line.empty() && line.front() == '[') {
            // Every header line decides anew, so the next section's header ends this one.
            inSection = line == header;
            continue;
        }
        if (inSection) readDockLayoutLine(state, line);
    }
}

// Connects the state to ImGui's settings file once per context; further calls with the same
// context return early. The handler keeps the address of the state, so the state must not move
// while it is registered.
void registerDockLayoutSettings(DockLayoutState& state)
{
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || state.settingsContext == context) return;
    // A handler of this type left by another state is replaced, so the section is read and written
    // by one state only.
    if (ImGui::FindSettingsHandler(kDockSettingsType)) ImGui::RemoveSettingsHandler(kDockSettingsType);
    ImGuiSettingsHandler handler;
    handler.TypeName = kDockSettingsType;
    // ImGui finds handlers by this hash, so it has to be made from the same type name.
    handler.TypeHash = ImHashStr(kDockSettingsType);
    handler.ReadOpenFn = readOpen;
    handler.ReadLineFn = readLine;
    handler.WriteAllFn = writeAll;
    handler.UserData = &state;
    ImGui::AddSettingsHandler(&handler);
    state.settingsContext = context;

    // The context read its layout file at its first frame, before this handler existed.
    const char* iniPath = ImGui::GetIO().IniFilename;
    // A null file name means ImGui keeps no settings file, so there is nothing to load.
    if (!iniPath) return;
    // Binary mode leaves line endings as they are; trimmed drops the carriage returns later.
    std::ifstream file(iniPath, std::ios::binary);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    readDockLayoutSettings(state, text.str());
}

// Runs once a frame, before the docked windows' own Begin calls, because positions and hiding must
// be set by then. It also needs a current ImGui window to hold the tab strip. submitted lists the
// windows that will be drawn this frame.
void drawDockLayout(DockLayoutState& state, DockRect workArea, const std::vector<std::string_view>& submitted)
{
    const DockRegions layout = computeDockRegions(workArea, state.ratios);
    drawSplitters(state, layout);
    for (std::size_t r = 0; r < kDockRegionCount; ++r) {
        const auto region = static_cast<DockRegion>(r);
        const std::vector<std::string_view> names = regionWindows(region, state, submitted);
        if (names.empty()) continue;
        DockRect area = layout.regions[r];
        // May change state.bottomTab, so it has to run before the front window is chosen below.
        if (names.size() > 1) area = drawTabStrip(state, area, names);
        for (std::string_view name : names) {
            const bool front = names.size() == 1 || name == state.bottomTab;
            // The names come from the window table itself, so the index found here is never -1.
            placeWindow(state, static_cast<std::size_t>(dockedWindowIndex(name)), area, front);
        }
    }
}

} // namespace kavro_engine
