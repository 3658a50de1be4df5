// The dock layout: regions of the split tree, the layout file's section, splitters, tabs and
// windows the user moves away.

#include "editor/frame/dock_layout.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;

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
    EXPECT_EQ(dockWindowRect({403, 19, 1169, 807}), (DockRect{405, 21, 1165, 803}));
}

TEST(DockLayout, SplitterPositionsGiveClampedRatios)
{
    const DockRect parent{100, 50, 1000, 500};
    struct Case {
        DockSplit split;
        float x, y;
        float ratio;
    };
    const Case cases[] = {
        {DockSplit::LeftColumn, 400, 0, 0.3f},   {DockSplit::RightColumn, 800, 0, 0.3f},
        {DockSplit::BottomStrip, 0, 450, 0.2f},  {DockSplit::LeftBottom, 0, 50, 0.95f},
        {DockSplit::LeftColumn, -500, 0, 0.05f}, {DockSplit::RightBottomMost, 0, 10000, 0.05f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(dockRatioAt(c.split, parent, c.x, c.y), c.ratio) << static_cast<int>(c.split);
    EXPECT_FLOAT_EQ(dockRatioAt(DockSplit::LeftColumn, DockRect{0, 0, 0, 0}, 5, 5), 0.5f);
}

TEST(DockLayout, LowerPartsKeepTheirMinimumsWhileThePartsAboveKeepTheirs)
{
    // The rest below the menu bar after both columns at 1280 x 720: 701 pixels high.
    const DockRect work{0, 19, 1280, 701};
    struct Case {
        float bottomMinimum, centreMinimum;
        float bottomHeight;
    };
    const Case cases[] = {
        {0, 0, 168},     // the ratio alone: floor(701 x 0.24)
        {100, 160, 168}, // a minimum below the ratio's part changes nothing
        {480, 160, 480}, // raised to the minimum
        {600, 160, 541}, // the centre keeps its 160
        {900, 800, 168}, // never below the ratio's part
    };
    for (const Case& c : cases) {
        const DockRegions layout = computeDockRegions(work, kDefaultDockRatios, {c.bottomMinimum, c.centreMinimum});
        const DockRect bottom = region(layout, DockRegion::Bottom);
        const DockRect centre = region(layout, DockRegion::Centre);
        EXPECT_EQ(bottom.height, c.bottomHeight) << c.bottomMinimum;
        EXPECT_EQ(bottom.y + bottom.height, 720.0f) << c.bottomMinimum;
        EXPECT_EQ(centre.y, 19.0f) << c.bottomMinimum;
        EXPECT_EQ(centre.height + bottom.height, 701.0f) << c.bottomMinimum;
    }
    // The right column's bottom-most region the same way: floor(floor(701 x 0.46) x 0.16) = 51.
    const DockRegions hints = computeDockRegions(work, kDefaultDockRatios, {0, 0, 120, 100});
    EXPECT_EQ(region(hints, DockRegion::RightBottomMost).height, 120.0f);
    EXPECT_EQ(region(hints, DockRegion::RightLowerMiddle).height, 322.0f - 120.0f);
    EXPECT_EQ(region(hints, DockRegion::RightTop).height, 701.0f - 322.0f);

    // The right column is widened the same way from floor(1011 x 0.23) = 232, while the centre block
    // keeps its own: the left column is 268 wide, the rest 1012.
    struct WidthCase {
        float rightMinimum, centreMinimum;
        float rightWidth;
    };
    const WidthCase widths[] = {{0, 0, 232}, {200, 500, 232}, {320, 500, 320}, {600, 500, 512}};
    for (const WidthCase& c : widths) {
        DockMinimums minimums;
        minimums.rightColumnWidth = c.rightMinimum;
        minimums.centreWidth = c.centreMinimum;
        const DockRegions layout = computeDockRegions(work, kDefaultDockRatios, minimums);
        const DockRect right = region(layout, DockRegion::RightTop);
        const DockRect centre = region(layout, DockRegion::Centre);
        EXPECT_EQ(right.width, c.rightWidth) << c.rightMinimum;
        EXPECT_EQ(right.x + right.width, 1280.0f) << c.rightMinimum;
        EXPECT_EQ(region(layout, DockRegion::RightLowerMiddle).width, c.rightWidth) << c.rightMinimum;
        EXPECT_EQ(centre.x, 268.0f) << c.rightMinimum;
        EXPECT_EQ(centre.width + right.width, 1012.0f) << c.rightMinimum;
        EXPECT_EQ(region(layout, DockRegion::Bottom).width, centre.width) << c.rightMinimum;
    }
}

TEST(DockLayout, DropTargetsSitAtTheRegionCentres)
{
    const DockRegions layout = computeDockRegions({0, 0, 1280, 720}, kDefaultDockRatios);
    const DockRect centre = region(layout, DockRegion::Centre);
    const DockRect target = dockDropTargetRect(centre, 50.0f);
    EXPECT_EQ(target.width, 50.0f);
    EXPECT_NEAR(target.x + 25.0f, centre.x + centre.width / 2, 1.0f);
    EXPECT_NEAR(target.y + 25.0f, centre.y + centre.height / 2, 1.0f);
    // A region smaller than the target gets one half its size.
    EXPECT_EQ(dockDropTargetRect({0, 0, 60, 30}, 50.0f).width, 15.0f);

    struct Case {
        float x, y;
        std::optional<DockRegion> region;
    };
    const DockRect bottom = region(layout, DockRegion::Bottom);
    const Case cases[] = {
        {centre.x + centre.width / 2, centre.y + centre.height / 2, DockRegion::Centre},
        {bottom.x + bottom.width / 2, bottom.y + bottom.height / 2, DockRegion::Bottom},
        {centre.x + 5, centre.y + 5, std::nullopt}, // inside the region, away from its target
        {target.x + 50.0f, target.y, std::nullopt}, // just past the target's right edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(dockDropTargetAt(layout, c.x, c.y, 50.0f), c.region) << c.x << "," << c.y;
}

TEST(DockLayout, SettingsLinesRoundTripAndIgnoreWhatTheyDoNotKnow)
{
    DockLayoutState written;
    written.ratios = {0.3f, 0.25f, 0.2f, 0.5f, 0.4f, 0.1f};
    dockWindow(written, "Inspector", DockRegion::Bottom);
    dockWindow(written, "Project Settings", DockRegion::Bottom); // last tab and in front
    floatWindow(written, "Hints");
    const std::string ini = "[Window][Inspector]\nPos=1,2\n\n[KavroDock][Layout]\n" + dockLayoutSettingsLines(written) +
                            "\n[Window][Log]\nRatios=0.9,0.9,0.9,0.9,0.9,0.9\nDock=Centre,Log\n";

    DockLayoutState read;
    readDockLayoutSettings(read, ini);
    for (std::size_t i = 0; i < kDockSplitCount; ++i)
        EXPECT_NEAR(read.ratios[i], written.ratios[i], 1e-4f) << i;
    EXPECT_EQ(read.tabs, written.tabs);
    EXPECT_EQ(read.front, written.front);
    EXPECT_EQ(read.tabs[static_cast<std::size_t>(DockRegion::Bottom)],
              (std::vector<std::string>{"Timeline", "Inspector", "Project Settings"}));
    EXPECT_EQ(read.detached, (std::vector<std::string>{"Hints"}));
    EXPECT_EQ(dockRegionOf(read, "Log"), DockRegion::RightLowerMiddle);

    // A file of the first layout layer (the bottom strip's front tab and moved windows) still reads.
    DockLayoutState older;
    readDockLayoutSettings(older, "[KavroDock][Layout]\nRatios=0.3,0.25,0.2,0.5,0.4,0.1\nBottomTab=Project Settings\n"
                                  "Detached=Inspector\n");
    EXPECT_EQ(older.front[static_cast<std::size_t>(DockRegion::Bottom)], "Project Settings");
    EXPECT_TRUE(isDockWindowDetached(older, "Inspector"));
    EXPECT_EQ(dockRegionOf(older, "Inspector"), std::nullopt);
    EXPECT_EQ(dockRegionOf(older, "Preset Browser"), DockRegion::LeftBottom);

    DockLayoutState damaged;
    readDockLayoutSettings(damaged, "[KavroDock][Layout]\r\nRatios=0.3,abc,0.2,0.5,0.4,0.1\r\n"
                                    "Ratios=0.3,0.2\nRatios=7,0,0.2,0.5,0.4,0.1,0.9\nBottomTab=Nowhere\n"
                                    "Detached=Not A Window\nDetached=Log\nDetached=Log\nUnknown=1\n"
                                    "Dock=Nowhere,Inspector\nDock=Centre,Not A Window\nDock=Centre\n"
                                    "Front=Bottom,Not A Window\n");
    EXPECT_EQ(damaged.ratios[1], kDefaultDockRatios[1]);
    EXPECT_EQ(damaged.front[static_cast<std::size_t>(DockRegion::Bottom)], "Timeline");
    EXPECT_EQ(damaged.detached, (std::vector<std::string>{"Log"}));
    EXPECT_EQ(dockRegionOf(damaged, "Inspector"), DockRegion::RightTop);

    DockLayoutState clamped;
    readDockLayoutLine(clamped, "Ratios=7,0,0.2,0.5,0.4,0.1");
    EXPECT_FLOAT_EQ(clamped.ratios[0], 0.95f);
    EXPECT_FLOAT_EQ(clamped.ratios[1], 0.05f);
}

// A host window over the display with the layout, then the eight windows, as the editor draws them.
struct LayoutFixture {
    GuiHarness gui{GuiHarnessOptions{ImVec2(1280, 720)}};
    DockLayoutState state;
    std::vector<std::string_view> submitted;

    LayoutFixture()
    {
        // As under the real backend: windows resize from their edges, whose grips reach into the gaps.
        gui.io().BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
        gui.io().ConfigWindowsResizeFromEdges = true;
        for (const DockedWindow& window : kDockedWindows)
            submitted.emplace_back(window.name);
        registerDockLayoutSettings(state);
    }
    void frames(int count)
    {
        gui.frames(count, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 720));
            ImGui::Begin("Host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
            drawDockLayout(state, {0, 0, 1280, 720}, submitted);
            ImGui::End();
            for (std::string_view name : submitted) {
                ImGui::Begin(std::string(name).c_str());
                ImGui::End();
            }
        });
    }
    // Presses at `from`, moves past the drag threshold and on to `to`, and lets go there.
    void drag(ImVec2 from, ImVec2 to)
    {
        gui.mouseMove(from);
        frames(2);
        gui.mouseDown();
        frames(2);
        gui.mouseMove(ImVec2((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f));
        frames(2);
        gui.mouseMove(to);
        frames(2);
        gui.mouseUp();
        frames(3);
    }
    DockRect dropTarget(DockRegion which) const
    {
        return dockDropTargetRect(region(computeDockRegions({0, 0, 1280, 720}, state.ratios), which),
                                  ImGui::GetFrameHeight() * kDockDropTargetFrames);
    }
    static int displayIndex(const char* name) { return ImGui::FindWindowDisplayIndex(ImGui::FindWindowByName(name)); }
    static DockRect windowRect(const char* name)
    {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        if (!window) return {};
        return {window->Pos.x, window->Pos.y, window->Size.x, window->Size.y};
    }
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
    const ImGuiWindow* timeline = ImGui::FindWindowByName("Timeline");
    const DockRect bottom = layout.expected(DockRegion::Bottom);
    // The tab row sits between the region's top and the front window; Project Settings is the first tab.
    const ImVec2 tab(bottom.x + 30, (bottom.y + timeline->Pos.y) * 0.5f);
    layout.gui.mouseMove(tab);
    layout.frames(2);
    layout.gui.click(tab);
    layout.frames(4);
    EXPECT_EQ(layout.state.front[static_cast<std::size_t>(DockRegion::Bottom)], "Project Settings");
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
    layout.gui.mouseDown();
    layout.frames(2);
    layout.gui.mouseMove(ImVec2(384, 200));
    layout.frames(2);
    layout.gui.mouseUp();
    layout.frames(2);
    EXPECT_NEAR(layout.state.ratios[static_cast<std::size_t>(DockSplit::LeftColumn)], 0.3f, 1e-4f);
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
    layout.gui.mouseMove(ImVec2(inspector.x - 160, inspector.y + 105));
    layout.frames(2);
    layout.gui.mouseUp();
    layout.frames(2);
    EXPECT_TRUE(isDockWindowDetached(layout.state, "Inspector"));
    const DockRect moved = LayoutFixture::windowRect("Inspector");
    EXPECT_EQ(moved.x, inspector.x - 200);
    EXPECT_EQ(moved.y, inspector.y + 100);
    EXPECT_NE(dockLayoutSettingsLines(layout.state).find("Detached=Inspector\n"), std::string::npos);

    resetDockLayout(layout.state);
    layout.frames(2);
    EXPECT_EQ(LayoutFixture::windowRect("Inspector"), layout.expected(DockRegion::RightTop));
}

TEST(DockLayout, AWindowDroppedOnADropTargetDocksThereAsATabAndARestartKeepsIt)
{
    std::string saved;
    {
        LayoutFixture layout;
        layout.frames(3);
        const DockRect inspector = LayoutFixture::windowRect("Inspector");
        const DockRect target = layout.dropTarget(DockRegion::Bottom);
        const ImVec2 title(inspector.x + 40, inspector.y + 5);
        // While it is dragged the window floats.
        layout.gui.mouseMove(title);
        layout.frames(2);
        layout.gui.mouseDown();
        layout.frames(2);
        layout.gui.mouseMove(ImVec2(title.x - 100, title.y + 100));
        layout.frames(2);
        EXPECT_TRUE(isDockWindowDetached(layout.state, "Inspector"));
        EXPECT_EQ(layout.state.dragged, "Inspector");
        layout.gui.mouseMove(ImVec2(target.x + target.width / 2, target.y + target.height / 2));
        layout.frames(2);
        layout.gui.mouseUp();
        layout.frames(3);

        EXPECT_EQ(dockRegionOf(layout.state, "Inspector"), DockRegion::Bottom);
        EXPECT_FALSE(isDockWindowDetached(layout.state, "Inspector"));
        EXPECT_EQ(layout.state.front[static_cast<std::size_t>(DockRegion::Bottom)], "Inspector");
        const DockRect bottom = layout.expected(DockRegion::Bottom);
        const DockRect docked = LayoutFixture::windowRect("Inspector");
        EXPECT_GT(docked.y, bottom.y); // below the tab strip
        EXPECT_EQ(docked.x, bottom.x);
        EXPECT_EQ(docked.y + docked.height, bottom.y + bottom.height);
        EXPECT_FALSE(ImGui::FindWindowByName("Inspector")->Hidden);
        EXPECT_TRUE(ImGui::FindWindowByName("Timeline")->Hidden);
        saved = ImGui::SaveIniSettingsToMemory();
        EXPECT_NE(saved.find("Dock=Bottom,Inspector\n"), std::string::npos);
        EXPECT_NE(saved.find("Front=Bottom,Inspector\n"), std::string::npos);
    }

    // The next run reads what the GUI wrote and puts the Inspector back into the bottom strip, in front.
    LayoutFixture restarted;
    loadLayoutSettings(restarted.state, saved);
    restarted.frames(3);
    EXPECT_EQ(dockRegionOf(restarted.state, "Inspector"), DockRegion::Bottom);
    const DockRect bottom = restarted.expected(DockRegion::Bottom);
    const DockRect docked = LayoutFixture::windowRect("Inspector");
    EXPECT_EQ(docked.y + docked.height, bottom.y + bottom.height);
    EXPECT_FALSE(ImGui::FindWindowByName("Inspector")->Hidden);
    EXPECT_TRUE(ImGui::FindWindowByName("Timeline")->Hidden);
}

TEST(DockLayout, HostileTableEntriesOfALayoutFileNeverReachDearImGui)
{
    // A layout file from someone else's project: table entries Dear ImGui would index out of range with
    // are dropped on the way in, the dock lines beside them still read.
    LayoutFixture layout;
    loadLayoutSettings(layout.state, "[Table][0x1,-2]\n[Table][0x2,-1]\nColumn 0 Width=5\n"
                                     "[KavroDock][Layout]\nDock=Bottom,Inspector\nFront=Bottom,Inspector\n");
    EXPECT_EQ(GImGui->SettingsTables.begin(), nullptr);
    layout.frames(2);
    EXPECT_EQ(dockRegionOf(layout.state, "Inspector"), DockRegion::Bottom);
}

TEST(DockLayout, ATabDraggedOutFloatsAndStaysAboveTheDockedWindows)
{
    LayoutFixture layout;
    layout.frames(3);
    const DockRect bottom = layout.expected(DockRegion::Bottom);
    const float timelineTop = ImGui::FindWindowByName("Timeline")->Pos.y;
    // "Project Settings" is the first tab of the bottom strip; drag it up into the centre, away from
    // the centre's drop target.
    const ImVec2 tab(bottom.x + 30, (bottom.y + timelineTop) * 0.5f);
    const DockRect centre = layout.expected(DockRegion::Centre);
    const ImVec2 away(centre.x + 60, centre.y + 60);
    layout.drag(tab, away);
    EXPECT_TRUE(isDockWindowDetached(layout.state, "Project Settings"));
    EXPECT_EQ(dockRegionOf(layout.state, "Project Settings"), std::nullopt);
    EXPECT_TRUE(layout.state.dragged.empty());
    const ImGuiWindow* floating = ImGui::FindWindowByName("Project Settings");
    EXPECT_FALSE(floating->Hidden);
    // The drag carried the window by its title bar to where the mouse let go.
    EXPECT_LT(floating->Pos.x, away.x);
    EXPECT_LT(floating->Pos.y, away.y);
    EXPECT_GT(floating->Pos.y + floating->TitleBarHeight(), away.y);
    // The Timeline has the strip to itself now.
    EXPECT_EQ(LayoutFixture::windowRect("Timeline"), bottom);

    // A click on a docked window does not bring it over the floating one.
    layout.gui.click(ImVec2(centre.x + centre.width - 40, centre.y + centre.height - 40));
    layout.frames(3);
    EXPECT_GT(LayoutFixture::displayIndex("Project Settings"), LayoutFixture::displayIndex("Viewport"));
    EXPECT_GT(LayoutFixture::displayIndex("Project Settings"), LayoutFixture::displayIndex("##dock_splitter_2"));
}

} // namespace
} // namespace kavro_engine
