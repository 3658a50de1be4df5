// The dock layout: regions of the split tree, the layout file's section, splitters, tabs and
// windows the user moves away.

#include "editor/panels/dock_layout.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;

// The enumerator's value is the index into the regions array, so the two must stay in the same
// order.
DockRect region(const DockRegions& layout, DockRegion which)
{
    return layout.regions[static_cast<std::size_t>(which)];
}

TEST(DockLayout, DefaultRegionsOfAFullHdWindowBelowTheMenuBar)
{
    // 1920 x 1080 less a 19-pixel menu bar.
    const DockRegions layout = computeDockRegions({0, 19, 1920, 1061}, kDefaultDockRatios);
    struct Case {
        DockRegion region;
        DockRect rect;
    };
    // Neighbours share their edges to the pixel: 403 + 1169 = 1572 and 1572 + 348 = 1920 across,
    // 592 + 488 and 826 + 254 = 1080 down. Rounding a region alone would open a gap or an overlap.
    const Case cases[] = {
        {DockRegion::LeftTop, {0, 19, 403, 573}},
        {DockRegion::LeftBottom, {0, 592, 403, 488}},
        {DockRegion::Centre, {403, 19, 1169, 807}},
        {DockRegion::Bottom, {403, 826, 1169, 254}},
        {DockRegion::RightTop, {1572, 19, 348, 573}},
        {DockRegion::RightLowerMiddle, {1572, 592, 348, 410}},
        {DockRegion::RightBottomMost, {1572, 1002, 348, 78}},
    };
    for (const Case& c : cases) {
        const DockRect got = region(layout, c.region);
        EXPECT_EQ(got, c.rect) << static_cast<int>(c.region) << ": " << got.x << "," << got.y << " " << got.width << "x"
                               << got.height;
    }
    // A window is drawn 2 pixels inside its region on every side, so 1169 becomes 1165. Two
    // neighbours thus leave a 4-pixel gap for the splitter.
    EXPECT_EQ(dockWindowRect({403, 19, 1169, 807}), (DockRect{405, 21, 1165, 803}));
}

TEST(DockLayout, SplitterPositionsGiveClampedRatios)
{
    // The origin is not zero, so a ratio computed from the bare mouse position would come out
    // wrong.
    const DockRect parent{100, 50, 1000, 500};
    struct Case {
        DockSplit split;
        float x, y;
        float ratio;
    };
    // The left column measures from the left edge, (400 - 100) / 1000 = 0.3; right and bottom
    // parts measure from the far edge, (1100 - 800) / 1000 = 0.3 and (550 - 450) / 500 = 0.2. A
    // pointer at or beyond the edge is held between 0.05 and 0.95.
    const Case cases[] = {
        {DockSplit::LeftColumn, 400, 0, 0.3f},   {DockSplit::RightColumn, 800, 0, 0.3f},
        {DockSplit::BottomStrip, 0, 450, 0.2f},  {DockSplit::LeftBottom, 0, 50, 0.95f},
        {DockSplit::LeftColumn, -500, 0, 0.05f}, {DockSplit::RightBottomMost, 0, 10000, 0.05f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(dockRatioAt(c.split, parent, c.x, c.y), c.ratio) << static_cast<int>(c.split);
    // A parent without size has nothing to divide by, so the answer is one half.
    EXPECT_FLOAT_EQ(dockRatioAt(DockSplit::LeftColumn, DockRect{0, 0, 0, 0}, 5, 5), 0.5f);
}

TEST(DockLayout, SettingsLinesRoundTripAndIgnoreWhatTheyDoNotKnow)
{
    DockLayoutState written;
    written.ratios = {0.3f, 0.25f, 0.2f, 0.5f, 0.4f, 0.1f};
    written.bottomTab = "Project Settings";
    written.detached = {"Inspector", "Hints"};
    // The section stands between two window sections. The last one holds a Ratios line of its own,
    // which must not be read as the layout's.
    const std::string ini = "[Window][Inspector]\nPos=1,2\n\n[KavroDock][Layout]\n" + dockLayoutSettingsLines(written) +
                            "\n[Window][Log]\nRatios=0.9,0.9,0.9,0.9,0.9,0.9\n";

    DockLayoutState read;
    readDockLayoutSettings(read, ini);
    for (std::size_t i = 0; i < kDockSplitCount; ++i)
        EXPECT_NEAR(read.ratios[i], written.ratios[i], 1e-4f) << i;
    EXPECT_EQ(read.bottomTab, "Project Settings");
    EXPECT_EQ(read.detached, written.detached);

    DockLayoutState damaged;
    // Each line is broken in its own way: a word among the numbers, too few numbers, too many, an
    // unknown tab, an unknown window, a repeated window and an unknown key. The first lines also
    // end in a carriage return.
    readDockLayoutSettings(damaged, "[KavroDock][Layout]\r\nRatios=0.3,abc,0.2,0.5,0.4,0.1\r\n"
                                    "Ratios=0.3,0.2\nRatios=7,0,0.2,0.5,0.4,0.1,0.9\nBottomTab=Nowhere\n"
                                    "Detached=Not A Window\nDetached=Log\nDetached=Log\nUnknown=1\n");
    EXPECT_EQ(damaged.ratios[1], kDefaultDockRatios[1]);
    EXPECT_EQ(damaged.bottomTab, "Timeline");
    // The repeated window is kept once, so the list can be treated as a set.
    EXPECT_EQ(damaged.detached, (std::vector<std::string>{"Log"}));

    // Six proper numbers are accepted even when out of range, and then held to 0.05 and 0.95. Only
    // malformed lines are dropped.
    DockLayoutState clamped;
    readDockLayoutLine(clamped, "Ratios=7,0,0.2,0.5,0.4,0.1");
    EXPECT_FLOAT_EQ(clamped.ratios[0], 0.95f);
    EXPECT_FLOAT_EQ(clamped.ratios[1], 0.05f);
}

// A host window over the display with the layout, then the eight windows, as the editor draws them.
struct LayoutFixture {
    GuiHarness gui{GuiHarnessOptions{ImVec2(1280, 720)}};
    DockLayoutState state;
    // Names the windows drawn in the coming frames. A test can erase one to show how the layout
    // treats an absent window.
    std::vector<std::string_view> submitted;

    LayoutFixture()
    {
        // As under the real backend: windows resize from their edges, whose grips reach into the gaps.
        gui.io().BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
        gui.io().ConfigWindowsResizeFromEdges = true;
        for (const DockedWindow& window : kDockedWindows)
            submitted.emplace_back(window.name);
    }
    // Draws the layout before the windows, so that their places are decided by the time each one
    // begins.
    void frames(int count)
    {
        gui.frames(count, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 720));
            // The host covers the display, so it must not come to the front when clicked, or it
            // would hide the docked windows.
            ImGui::Begin("Host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
            drawDockLayout(state, {0, 0, 1280, 720}, submitted);
            ImGui::End();
            for (std::string_view name : submitted) {
                // Copied into a string because ImGui expects a terminated name, which a string
                // view does not promise.
                ImGui::Begin(std::string(name).c_str());
                ImGui::End();
            }
        });
    }
    static DockRect windowRect(const char* name)
    {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        // An empty rectangle for a window never drawn, so a comparison fails instead of the test
        // crashing.
        if (!window) return {};
        return {window->Pos.x, window->Pos.y, window->Size.x, window->Size.y};
    }
    // Computed from the current ratios, so it stays right after a splitter has moved.
    DockRect expected(DockRegion which) const
    {
        return dockWindowRect(region(computeDockRegions({0, 0, 1280, 720}, state.ratios), which));
    }
};

TEST(DockLayout, PlacesEachWindowInItsRegionWithTheSharedStripAsTabs)
{
    LayoutFixture layout;
    layout.frames(3);
    EXPECT_EQ(LayoutFixture::windowRect("Scene Browser"), layout.expected(DockRegion::LeftTop));
    EXPECT_EQ(LayoutFixture::windowRect("Viewport"), layout.expected(DockRegion::Centre));
    EXPECT_EQ(LayoutFixture::windowRect("Hints"), layout.expected(DockRegion::RightBottomMost));

    // The bottom strip: a tab row, then the front window below it; the other tab is hidden.
    const DockRect bottom = layout.expected(DockRegion::Bottom);
    const DockRect timeline = LayoutFixture::windowRect("Timeline");
    // The tab row takes its height from the top of the strip, while the window still reaches down
    // to the region's lower edge.
    EXPECT_GT(timeline.y, bottom.y);
    EXPECT_EQ(timeline.y + timeline.height, bottom.y + bottom.height);
    EXPECT_FALSE(ImGui::FindWindowByName("Timeline")->Hidden);
    EXPECT_TRUE(ImGui::FindWindowByName("Project Settings")->Hidden);

    // Without Project Settings this frame the Timeline has the strip to itself.
    std::erase(layout.submitted, std::string_view("Project Settings"));
    layout.frames(2);
    EXPECT_EQ(LayoutFixture::windowRect("Timeline"), bottom);
}

TEST(DockLayout, ClickingTheOtherTabBringsItToFront)
{
    LayoutFixture layout;
    layout.frames(3);
    // Held across frames, since ImGui keeps its window objects as long as the context lives.
    const ImGuiWindow* timeline = ImGui::FindWindowByName("Timeline");
    const DockRect bottom = layout.expected(DockRegion::Bottom);
    // The tab row sits between the region's top and the front window; Project Settings is the first tab.
    const ImVec2 tab(bottom.x + 30, (bottom.y + timeline->Pos.y) * 0.5f);
    // The pointer rests on the tab for two frames before the click, so the tab is already hovered
    // when the button goes down.
    layout.gui.mouseMove(tab);
    layout.frames(2);
    layout.gui.click(tab);
    layout.frames(4);
    // The choice lands in the state, which is what the settings lines are written from.
    EXPECT_EQ(layout.state.bottomTab, "Project Settings");
    EXPECT_FALSE(ImGui::FindWindowByName("Project Settings")->Hidden);
    EXPECT_TRUE(ImGui::FindWindowByName("Timeline")->Hidden);
}

TEST(DockLayout, DraggingASplitterMovesTheRegions)
{
    LayoutFixture layout;
    layout.frames(3);
    const DockRect scene = LayoutFixture::windowRect("Scene Browser");
    const float gapX = scene.x + scene.width + kDockGap * 0.5f; // the splitter right of the left column
    layout.gui.mouseMove(ImVec2(gapX, 200));
    // Press, move and release are each followed by frames, as the splitter reacts only to what it
    // sees while being drawn.
    layout.gui.mouseDown();
    layout.frames(2);
    // 384 of the 1280 pixels gives the ratio 0.3 expected below.
    layout.gui.mouseMove(ImVec2(384, 200));
    layout.frames(2);
    layout.gui.mouseUp();
    layout.frames(2);
    EXPECT_NEAR(layout.state.ratios[static_cast<std::size_t>(DockSplit::LeftColumn)], 0.3f, 1e-4f);
    // The column is 384 wide, and the window gives up half a gap on either side.
    EXPECT_EQ(LayoutFixture::windowRect("Scene Browser").width, 384.0f - kDockGap);
    EXPECT_EQ(LayoutFixture::windowRect("Viewport"), layout.expected(DockRegion::Centre));
}

TEST(DockLayout, AWindowTheUserMovesLeavesTheLayoutUntilItIsReset)
{
    LayoutFixture layout;
    layout.frames(3);
    const DockRect inspector = LayoutFixture::windowRect("Inspector");
    // Drag the title bar down and left.
    layout.gui.mouseMove(ImVec2(inspector.x + 40, inspector.y + 5));
    layout.gui.mouseDown();
    layout.frames(2);
    // The pointer was 40 right of and 5 below the window's corner. It ends 160 left and 105 below,
    // so the window moves by -200 and +100.
    layout.gui.mouseMove(ImVec2(inspector.x - 160, inspector.y + 105));
    layout.frames(2);
    layout.gui.mouseUp();
    layout.frames(2);
    EXPECT_TRUE(isDockWindowDetached(layout.state, "Inspector"));
    const DockRect moved = LayoutFixture::windowRect("Inspector");
    EXPECT_EQ(moved.x, inspector.x - 200);
    EXPECT_EQ(moved.y, inspector.y + 100);
    // The detachment is written to the settings, so it holds when the layout is read back.
    EXPECT_NE(dockLayoutSettingsLines(layout.state).find("Detached=Inspector\n"), std::string::npos);

    // Clears the detachment, and the next frames put the window back into its region without any
    // help from the user.
    resetDockLayout(layout.state);
    layout.frames(2);
    EXPECT_EQ(LayoutFixture::windowRect("Inspector"), layout.expected(DockRegion::RightTop));
}

} // namespace
} // namespace kavro_engine
