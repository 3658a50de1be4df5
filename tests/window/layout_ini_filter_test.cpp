// The layout file is filtered before Dear ImGui reads it: hostile [Table] entries are dropped, the
// rest passes, and a hostile file opens like an empty one.

#include "window/layout_ini_filter.hpp"

#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

namespace kavro_engine {
namespace {

TEST(LayoutIniFilter, KeepsOnlyTableValuesDearImGuiCanHold)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // Entry names: the column count must be 1..64 and the id hexadecimal.
        {"[Table][0x1,-2]", ""},
        {"[Table][0x1,-1]\nColumn 0 Width=4\n", ""},
        {"[Table][0x1,0]\n", ""},
        {"[Table][0x1,65]\n", ""},
        {"[Table][0x1,99999999999]\n", ""},
        {"[Table][0xZZ,3]\n", ""},
        {"[Table][1,3]\n", ""},
        {"[Table][0x1,64]\n", "[Table][0x00000001,64]\n"},
        // Lines inside an entry.
        {"[Table][0x1,3]\nColumn -1 Width=10\nColumn 3 Width=10\n", "[Table][0x00000001,3]\n"},
        {"[Table][0x1,3]\nColumn 0 Order=-1\nColumn 0 Order=3\nColumn 0 Order=70\n", "[Table][0x00000001,3]\n"},
        {"[Table][0x1,3]\nColumn 0 Sort=64v\nColumn 0 Sort=-1v\nColumn 0 Sort=1\n", "[Table][0x00000001,3]\n"},
        {"[Table][0x1,3]\nColumn 0 Weight=nan\nColumn 0 Weight=inf\nColumn 0 Weight=-1\n", "[Table][0x00000001,3]\n"},
        {"[Table][0x1,3]\nColumn 0 Width=99999999999\nColumn 0 Width=-5\nColumn 0 Visible=2\n",
         "[Table][0x00000001,3]\n"},
        {"[Table][0x1,3]\nRefScale=-1\nRefScale=nan\nRefScale=13\n", "[Table][0x00000001,3]\nRefScale=13\n"},
        {"[Table][0x1,3]\nColumn 0  UserID=0x42AD2D21 Width=100 Visible=1 Order=2 Sort=0^\nColumn 1 Order=0\n"
         "Column 2 Order=1\n",
         "[Table][0x00000001,3]\nColumn 0  UserID=0x42AD2D21 Width=100 Visible=1 Order=2 Sort=0^\nColumn 1  Order=0\n"
         "Column 2  Order=1\n"},
        {"[Table][0x1,2]\nColumn 0 Order=0\nColumn 1 Weight=0.5 Order=1 junk\n",
         "[Table][0x00000001,2]\nColumn 0  Order=0\nColumn 1  Weight=0.5000 Order=1\n"},
        // Display orders come all or none: a column left without one would be read as order -1.
        {"[Table][0x1,2]\nColumn 0 Order=0\nColumn 1 Width=5\n[Window][A]\nPos=1,2\n", "[Window][A]\nPos=1,2\n"},
        {"[Table][0x1,2]\nColumn 0 Order=0\nColumn 0 Order=1\n", ""},
        {"[Table][0x1,2]\nColumn 0 Order=0\nColumn 1 Order=9\n", ""},
        {"[Table][0x1,2]\nColumn 0 Width=4\nColumn 1 Width=5\n",
         "[Table][0x00000001,2]\nColumn 0  Width=4\nColumn 1  Width=5\n"},
        // Orders and sort orders are unique within an entry.
        {"[Table][0x1,2]\nColumn 0 Order=1\nColumn 1 Order=1\n", ""},
        {"[Table][0x1,2]\nColumn 0 Sort=0v\nColumn 1 Sort=0^\n", ""},
        {"[Table][0x1,2]\nColumn 0 Sort=1v\nColumn 1 Sort=0^\n",
         "[Table][0x00000001,2]\nColumn 0  Sort=1v\nColumn 1  Sort=0^\n"},
        // A dropped entry takes its lines with it; the next entry is read as usual.
        {"[Table][0x1,-2]\nColumn 0 Width=5\n[Window][A]\nPos=1,2\nSize=300,200\n",
         "[Window][A]\nPos=1,2\nSize=300,200\n"},
        // Other entries pass unchanged; line ends are normalised and lines with a zero byte dropped.
        {"[Window][Timeline]\r\nPos=-40000,70000\r\nCollapsed=1\r\n",
         "[Window][Timeline]\nPos=-40000,70000\nCollapsed=1\n"},
        {"[KavroDock][Layout]\nSplit=0.3\n", "[KavroDock][Layout]\nSplit=0.3\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterLayoutIni(c.in), c.out) << c.in;
    const char withZero[] = "[Window][A]\nPos=1,2\0x\nSize=3,4\n";
    EXPECT_EQ(filterLayoutIni(std::string_view(withZero, sizeof(withZero) - 1)), "[Window][A]\nSize=3,4\n");
}

// Sections split as Dear ImGui splits them: a line it skips as a malformed header leaves the entry
// before it open, and a type it takes for "Table" (by hash) is a table entry.
TEST(LayoutIniFilter, ReadsSectionsAsDearImGuiDoes)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // The file that made Dear ImGui shift by 223: the line after the malformed header is a line
        // of the table entry.
        {"[Table][0x223F3B6D,4]\n[Table]x]\nColumn 0 Order=223\n", "[Table][0x223F3B6D,4]\n"},
        {"[Table][0x1,2]\n[]\nColumn 0 Order=1\n[Window]\nColumn 1 Order=0\n",
         "[Table][0x00000001,2]\nColumn 0  Order=1\nColumn 1  Order=0\n"},
        {"[Table][0x1,2]\n[Table]x]\nColumn 0 Order=0\n", ""},
        {"[Window][A]\n[bad]\nPos=1,2\n", "[Window][A]\nPos=1,2\n"},
        // A type with the hash of "Table".
        {"[Tbl184<X5|][0x1,2]\nColumn 0 Order=64\nColumn 1 Width=5\n", "[Table][0x00000001,2]\nColumn 1  Width=5\n"},
        {"[Tbl184<X5|][0x1,-2]\nColumn 0 Width=5\n", ""},
        // A header that does not end with ']' is a line of the entry before it; comments are lines too.
        {"[Table][0x1,2]\n[Table][0x2,64] \n;[Table][0x3,64]\nColumn 1 Width=5\n",
         "[Table][0x00000001,2]\nColumn 1  Width=5\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterLayoutIni(c.in), c.out) << c.in;
    ASSERT_EQ(ImHashStr("Tbl184<X5|"), ImHashStr("Table"));

    // Sixty-four sorted columns trip Dear ImGui's sort check; sixty-three pass.
    for (const int sorted : {63, 64}) {
        std::string text = "[Table][0x00000001,64]\n";
        for (int column = 0; column < 64; ++column) {
            text += "Column " + std::to_string(column);
            if (column < sorted) text += " Sort=" + std::to_string(column) + "v";
            text += "\n";
        }
        EXPECT_EQ(filterLayoutIni(text).empty(), sorted == 64) << sorted;
    }
}

TEST(LayoutIniFilter, HostileLayoutTextLoadsLikeAnEmptyOneAndAGoodOneStillApplies)
{
    ImGuiID tableId = 0;
    auto draw = [&] {
        ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f), ImGuiCond_FirstUseEver);
        ImGui::Begin("Layout");
        tableId = ImGui::GetID("grid");
        if (ImGui::BeginTable("grid", 3, ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable)) {
            for (int cell = 0; cell < 6; ++cell) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted("x");
            }
            ImGui::EndTable();
        }
        ImGui::End();
    };
    {
        test::GuiHarness gui;
        gui.frame(draw);
        // The 16-byte file found in the wild, and the same entry aimed at the table on screen.
        char aimed[160] = {};
        std::snprintf(aimed, sizeof(aimed), "[Table][0x%08X,-2]\nColumn 0 Width=40\n[Table][0x%08X,-1]\n", tableId,
                      tableId);
        for (const std::string& text : {std::string("[Table][0x1,-2]\n"), std::string(aimed)}) {
            loadFilteredLayoutText(text);
            gui.frames(3, draw);
        }
    }

    test::GuiHarness fresh;
    loadFilteredLayoutText("[Window][Layout]\nPos=200,150\nSize=320,240\n");
    fresh.frames(2, draw);
    ImGuiWindow* window = ImGui::FindWindowByName("Layout");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x, 200.0f);
    EXPECT_EQ(window->Size.x, 320.0f);
}

} // namespace
} // namespace kavro_engine
