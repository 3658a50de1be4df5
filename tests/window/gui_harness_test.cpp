// The headless harness's synthetic input reaches widgets the way a user's would.

#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>

namespace kavro_engine::test {
namespace {

TEST(GuiHarness, ClicksKeysWheelAndTextReachWidgets)
{
    GuiHarness gui;
    ImVec2 buttonMin;
    int clicks = 0;
    int ctrlS = 0;
    float scroll = 0.0f;
    char text[16] = "";
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("Panel");
        if (ImGui::Button("Press")) ++clicks;
        buttonMin = ImGui::GetItemRectMin();
        ImGui::InputText("##text", text, sizeof(text));
        if (ImGui::IsItemHovered()) scroll += ImGui::GetIO().MouseWheel;
        if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_S)) ++ctrlS;
        ImGui::End();
    };
    gui.frames(2, draw);
    gui.click(ImVec2(buttonMin.x + 4, buttonMin.y + 4));
    gui.frames(3, draw);
    EXPECT_EQ(clicks, 1);

    gui.keyPress(ImGuiKey_S, ImGuiMod_Ctrl);
    gui.frames(3, draw);
    EXPECT_EQ(ctrlS, 1);

    // Below the button lies the text field: click into it, type, and wheel over it.
    gui.click(ImVec2(buttonMin.x + 10, buttonMin.y + 32));
    gui.frames(2, draw);
    gui.typeText("pencil");
    gui.wheel(1.0f);
    gui.frames(3, draw);
    EXPECT_STREQ(text, "pencil");
    EXPECT_EQ(scroll, 1.0f);
}

} // namespace
} // namespace kavro_engine::test
