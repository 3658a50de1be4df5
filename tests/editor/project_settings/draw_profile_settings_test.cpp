// The draw-profile section drawn in the headless GUI: the protected default profile, "+ Add
// profile", the asset-type picker and typed values, each change normalised in the same call.

#include "editor/project_settings/draw_profile_settings.hpp"

#include "editor/core/panel_test_helpers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using Strings = std::vector<std::string>;

constexpr const char* kDrawProfileTestWindow = "Project Settings";

struct DrawProfileSettings : ::testing::Test {
    Project project;
    ProfileNameField nameField;
    GuiHarness gui{{.displaySize = ImVec2(1280.0f, 2000.0f)}}; // tall enough for two open profiles
    int changes = 0;
    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(640.0f, 1960.0f));
        ImGui::Begin(kDrawProfileTestWindow);
        if (drawDrawProfileSettings(project, nameField)) ++changes;
        ImGui::End();
    };

    // The id of a widget under the given ID scopes, inside a row table when `row` is set. Taken in
    // a frame of its own, so the table is the frame's first instance as in the section.
    ImGuiID widgetId(std::initializer_list<const char*> scopes, const char* row, const char* label)
    {
        ImGuiID id = 0;
        gui.frame([&] {
            ImGui::Begin(kDrawProfileTestWindow);
            for (const char* scope : scopes)
                ImGui::PushID(scope);
            if (row) {
                ImGui::PushID(row);
                ImGui::BeginTable("##row", 2, ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_SizingStretchProp);
                ImGui::TableNextColumn();
                id = ImGui::GetID(label);
                ImGui::EndTable();
                ImGui::PopID();
            } else {
                id = ImGui::GetID(label);
            }
            for (std::size_t i = 0; i < scopes.size(); ++i)
                ImGui::PopID();
            ImGui::End();
        });
        return id;
    }
    // The name field of profile `id`, under the profile's scope as it shows the profile now.
    ImGuiID nameFieldId(const std::string& id)
    {
        const ImGuiID seed = widgetId({}, nullptr, id.c_str());
        return test::nameFieldId(seed, id, "##profile_name", nameField.restoreCount);
    }
    void activate(ImGuiID id, bool preferInput = false)
    {
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            if (preferInput) GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
            draw();
        });
        gui.frames(2, draw);
    }
    void typeInto(ImGuiID id, const char* text)
    {
        activate(id, true);
        gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
        gui.frames(2, draw);
        gui.typeText(text);
        gui.keyPress(ImGuiKey_Enter);
        gui.frames(3, draw);
    }
    ProgressiveDrawProfile& progressive(std::size_t index) { return project.settings.progressiveDrawProfiles[index]; }
};

TEST_F(DrawProfileSettings, DefaultProfileIsProtectedButItsValuesEdit)
{
    gui.frames(2, draw);
    const std::string text = test::capturedText(gui, draw);
    EXPECT_NE(text.find("Default (protected fallback)"), std::string::npos) << text;
    EXPECT_NE(text.find("All (protected)"), std::string::npos);
    EXPECT_EQ(text.find("^"), std::string::npos); // no header buttons on the default profiles
    EXPECT_EQ(changes, 0);

    const std::string id = progressive(0).id;
    typeInto(widgetId({id.c_str()}, "Speed", "##speed"), "100");
    EXPECT_FLOAT_EQ(progressive(0).speed, 100.0f); // no upper bound
    typeInto(widgetId({id.c_str()}, "Speed", "##speed"), "0");
    EXPECT_FLOAT_EQ(progressive(0).speed, 0.01f);
    EXPECT_GT(changes, 0);
}

TEST_F(DrawProfileSettings, AddProfileAppendsANumberedObjProfile)
{
    gui.frames(2, draw);
    activate(widgetId({"pencil_profiles"}, nullptr, "+ Add profile"));
    ASSERT_EQ(project.settings.pencilStyleProfiles.size(), 2u);
    EXPECT_EQ(project.settings.pencilStyleProfiles[1].name, "Profile 1");
    EXPECT_EQ(project.settings.pencilStyleProfiles[1].assetKinds, Strings{"obj"});
    EXPECT_EQ(project.settings.progressiveDrawProfiles.size(), 1u);
    EXPECT_EQ(changes, 1);
    const std::string text = test::capturedText(gui, draw);
    EXPECT_NE(text.find("Profile 1"), std::string::npos);
}

// The header's id is the profile's, whatever its name: typing a name keeps the header open and the
// field active, so every character reaches the name.
TEST_F(DrawProfileSettings, ATypedProfileNameKeepsEveryCharacter)
{
    gui.frames(2, draw);
    activate(widgetId({"progressive_profiles"}, nullptr, "+ Add profile"));
    ASSERT_EQ(project.settings.progressiveDrawProfiles.size(), 2u);
    const std::string id = progressive(1).id;
    const std::string header = "###profile-" + id;
    activate(widgetId({id.c_str()}, nullptr, header.c_str()));
    const ImGuiID field = nameFieldId(id);
    activate(field);
    ASSERT_EQ(GImGui->ActiveId, field);
    gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
    gui.frames(2, draw);
    for (const char* key : {"S", "l", "o", "w", " ", "m", "o", "d", "e", "l", "s"}) {
        gui.typeText(key);
        gui.frames(1, draw);
    }
    EXPECT_EQ(progressive(1).name, "Slow models");
    EXPECT_EQ(GImGui->ActiveId, field);
    EXPECT_NE(test::capturedText(gui, draw).find("Slow models"), std::string::npos); // the header shows it
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(2, draw);
    EXPECT_EQ(progressive(1).name, "Slow models");
}

// Undo restores a name while its field is being typed in: the edit ends, and what is typed next does
// not go on over the restored name.
TEST_F(DrawProfileSettings, ARestoredNameEndsTheEditUnderWay)
{
    gui.frames(2, draw);
    activate(widgetId({"progressive_profiles"}, nullptr, "+ Add profile"));
    const std::string id = progressive(1).id;
    activate(widgetId({id.c_str()}, nullptr, ("###profile-" + id).c_str()));
    activate(nameFieldId(id));
    gui.keyPress(ImGuiKey_End);
    gui.frames(2, draw);
    gui.typeText("x");
    gui.frames(2, draw);
    ASSERT_EQ(progressive(1).name, "Profile 1x");

    progressive(1).name = "Profile 1"; // as undo restores it
    noteNameRestored(nameField);
    gui.frames(1, draw);
    gui.typeText("y");
    gui.frames(2, draw);
    EXPECT_EQ(progressive(1).name, "Profile 1");
}

TEST_F(DrawProfileSettings, PickingTextReplacesAllAndHeaderButtonsReorder)
{
    ProgressiveDrawProfile first;
    first.id = "first";
    first.name = "First";
    first.assetKinds = {"all"};
    ProgressiveDrawProfile second = first;
    second.id = "second";
    second.name = "Second";
    second.assetKinds = {"svg"};
    project.settings.progressiveDrawProfiles = {ProgressiveDrawProfile{}, first, second};
    gui.frames(2, draw);
    // Open the first profile's header, then its picker, then click "Text".
    activate(widgetId({"first"}, nullptr, "###profile-first"));
    activate(widgetId({"first"}, "Asset types", "##asset_kinds"));
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    ImGuiWindow* combo = GImGui->OpenPopupStack.back().Window;
    const ImGuiID text = [&] {
        ImGuiID id = 0;
        gui.frame([&] {
            draw();
            id = combo->GetID("procedural:text");
            id = ImHashStr("Text", 0, id);
        });
        return id;
    }();
    changes = 0;
    activate(text);
    EXPECT_EQ(progressive(1).assetKinds, Strings{"procedural:text"});
    EXPECT_EQ(changes, 1);
    gui.click(ImVec2(1000.0f, 1980.0f)); // outside: the picker closes
    gui.frames(2, draw);
    ASSERT_TRUE(GImGui->OpenPopupStack.empty());

    activate(widgetId({"second"}, nullptr, "^"));
    EXPECT_EQ(progressive(1).name, "Second");
    EXPECT_EQ(progressive(2).name, "First");
    changes = 0;
    activate(widgetId({"second"}, nullptr, "^")); // second is at position 1 now: no move
    EXPECT_EQ(progressive(1).name, "Second");
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace kavro_engine
