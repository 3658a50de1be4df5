// Scope guards keep the GUI's stacks balanced on every path; header colours; icon buttons.

#include "editor/widgets/icon_button.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <stdexcept>

namespace kavro_engine {
namespace {

using test::GuiHarness;

// Reads the depth of ImGui's window stack, which the first test compares before and after a set of
// guarded scopes, one of them left by an exception. The other tests check the header colour
// arithmetic and its scoped push, then icon buttons through the vertices they draw and the clicks
// they report. ImGui calls run inside a harness frame, since they need a live context.
int windowDepth()
{
    return ImGui::GetCurrentContext()->CurrentWindowStack.Size;
}

TEST(ScopeGuards, WindowChildAndPopupGuardsEndWhatWasBegunOnEveryPath)
{
    GuiHarness gui;
    // Set only inside the open window's branch, so the final check proves that the clip assertions
    // really ran.
    bool checked = false;
    int frame = 0;
    auto draw = [&] {
        ++frame;
        const int depth = windowDepth();
        {
            ImGui::SetNextWindowCollapsed(true, ImGuiCond_Always);
            ScopedWindow collapsed(ImGui::Begin("Collapsed"));
            // A new window lays out its first frame even when collapsed.
            if (frame > 1) {
                EXPECT_FALSE(collapsed.visible);
                EXPECT_FALSE(collapsed.clipPushed);
            }
        }
        {
            ImGui::SetNextWindowPos(ImVec2(40, 30));
            // From position 40, 30 and size 200 x 120 come the expected right edge 240 and bottom
            // edge 150.
            ImGui::SetNextWindowSize(ImVec2(200, 120));
            ScopedWindow open(ImGui::Begin("Open"));
            if (open.visible) {
                EXPECT_TRUE(open.clipPushed);
                // The contents may draw edge to edge, padding included, but never over the title bar.
                const ImVec2 clipMin = ImGui::GetWindowDrawList()->GetClipRectMin();
                const ImVec2 clipMax = ImGui::GetWindowDrawList()->GetClipRectMax();
                EXPECT_EQ(clipMin.x, 40.0f);
                EXPECT_EQ(clipMin.y, 30.0f + ImGui::GetCurrentWindow()->TitleBarHeight());
                EXPECT_EQ(clipMax.x, 240.0f);
                EXPECT_EQ(clipMax.y, 150.0f);
                checked = true;
            }
            // ImGui wants EndChild whatever BeginChild returned, but EndPopup only after a
            // BeginPopup that returned true. The guards are destroyed in reverse order, popup,
            // child, then window, as the nesting requires.
            ScopedChild child(ImGui::BeginChild("##child", ImVec2(50, 50)));
            ScopedPopup neverOpened(ImGui::BeginPopup("not open"));
            EXPECT_FALSE(neverOpened.open);
            EXPECT_FALSE(neverOpened.clipPushed);
        }
        try {
            ScopedWindow throwing(ImGui::Begin("Throws"));
            // Each push is followed at once by its guard, so the throw below finds an owner for
            // every pushed entry. Unwinding then pops from the font back to the ID and ends the
            // window last.
            ImGui::PushID("item");
            ScopedId id;
            ImGui::BeginDisabled(true);
            ScopedDisabled disabled;
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0, 0, 1));
            ScopedStyleColor colour;
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
            ScopedStyleVar alpha;
            ImGui::PushItemWidth(80.0f);
            ScopedItemWidth width;
            ImGui::PushFont(ImGui::GetFont());
            ScopedFont font;
            throw std::runtime_error("panel failed");
        } catch (const std::runtime_error&) {
        }
        // Holds only if all three blocks, including the one that threw, ended the windows they
        // began.
        EXPECT_EQ(windowDepth(), depth);
    };
    // Render checks every stack at the end of each frame; an unbalanced one stops the test.
    gui.frames(3, draw);
    EXPECT_TRUE(checked);
}

TEST(ScopeGuards, HeaderColoursBrightenEachChannelUpToOne)
{
    // Hovering adds 0.08 to a colour channel and the active state 0.16: green 0.5 becomes 0.58 and
    // 0.66. Red 0.95 would pass 1 and is capped there; alpha stays 0.6.
    const ImVec4 base(0.95f, 0.5f, 0.2f, 0.6f);
    const ImVec4 hovered = hoveredHeaderColor(base);
    const ImVec4 active = activeHeaderColor(base);
    EXPECT_FLOAT_EQ(hovered.x, 1.0f);
    EXPECT_FLOAT_EQ(hovered.y, 0.58f);
    EXPECT_FLOAT_EQ(active.x, 1.0f);
    EXPECT_FLOAT_EQ(active.y, 0.66f);
    EXPECT_FLOAT_EQ(active.z, 0.36f);
    EXPECT_FLOAT_EQ(active.w, 0.6f);

    GuiHarness gui;
    gui.frame([&] {
        // Taken before the push, so the check after the inner scope can tell that the old colour
        // is back.
        const ImVec4 before = ImGui::GetStyleColorVec4(ImGuiCol_HeaderActive);
        {
            ScopedHeaderColors colours = pushHeaderColors(base);
            EXPECT_FLOAT_EQ(ImGui::GetStyleColorVec4(ImGuiCol_HeaderActive).y, 0.66f);
            EXPECT_FLOAT_EQ(ImGui::GetStyleColorVec4(ImGuiCol_Header).x, 0.95f);
        }
        EXPECT_FLOAT_EQ(ImGui::GetStyleColorVec4(ImGuiCol_HeaderActive).y, before.y);
    });
}

// Vertices a glyph adds to the window's draw list.
int glyphVertices(const char* id, IconKind kind)
{
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The draw list only grows while the window is being filled, so the difference is what this
    // one call added.
    const int before = list->VtxBuffer.Size;
    drawIconButton(id, kind);
    return list->VtxBuffer.Size - before;
}

TEST(IconButton, UnknownKindsDrawTheExpandGlyph)
{
    GuiHarness gui;
    gui.frame([&] {
        ImGui::Begin("Icons");
        const int expand = glyphVertices("##expand", IconKind::Expand);
        EXPECT_GT(expand, 0);
        // 42 names no kind; an equal vertex count stands for the same glyph, and the Play check
        // shows that counts do differ between kinds.
        EXPECT_EQ(glyphVertices("##unknown", static_cast<IconKind>(42)), expand);
        EXPECT_NE(glyphVertices("##play", IconKind::Play), expand);
        for (int kind = 0; kind <= 10; ++kind) {
            // The loop reuses one label, so the pushed number keeps the button IDs distinct.
            ImGui::PushID(kind);
            EXPECT_GT(glyphVertices("##kind", static_cast<IconKind>(kind)), 0) << kind;
            ImGui::PopID();
        }
        ImGui::End();
    });
}

TEST(IconButton, IsSizedByTheFrameHeightAndReportsOnlyItsOwnClick)
{
    GuiHarness gui;
    bool firstPressed = false;
    bool secondPressed = false;
    ImVec2 second;
    ImVec2 size;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::Begin("Icons");
        // A press is reported in a single frame, so the results are accumulated over all frames
        // drawn.
        firstPressed |= drawIconButton("##first", IconKind::Play);
        secondPressed |= drawIconButton("##second", IconKind::Pause);
        // The item queries refer to the last item submitted, which is the second button.
        second = ImGui::GetItemRectMin();
        size = ImGui::GetItemRectSize();
        ImGui::End();
    };
    // The layout has to exist first: the click position is taken from the rectangle these frames
    // record.
    gui.frames(2, draw);
    EXPECT_FLOAT_EQ(size.x, ImGui::GetFrameHeight());
    EXPECT_FLOAT_EQ(size.y, ImGui::GetFrameHeight());
    gui.click(ImVec2(second.x + 3, second.y + 3));
    gui.frames(3, draw);
    EXPECT_TRUE(secondPressed);
    EXPECT_FALSE(firstPressed);
}

} // namespace
} // namespace kavro_engine
