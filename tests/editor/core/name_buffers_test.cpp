// The Name fields of the Scene Browser and the Inspector after commands and undo: each shows the
// name of the item it edits, and typing renames that item only.

#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <string_view>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Scene "Model" with the objects "Pot" and "Cup", then scene "Tree"; one OBJ asset to add.
Project namedProject()
{
    Project project;
    project.scenes = {makeScene("model", 2.0f), makeScene("tree", 2.0f)};
    project.scenes[0].name = "Model";
    project.scenes[1].name = "Tree";
    project.scenes[0].objects = {makeObject("pot", "Pot"), makeObject("cup", "Cup")};
    project.sequence = {test::makeEntry("model", 0), test::makeEntry("tree", 12000)};
    AssetRecord asset;
    asset.id = "kettle";
    asset.name = "Kettle";
    asset.type = AssetKind::Obj;
    asset.source = "assets/kettle.obj";
    project.assets = {asset};
    return project;
}

struct NameFields {
    RuntimeFixture f{namedProject()};
    GuiHarness gui{GuiHarnessOptions{ImVec2(1920.0f, 1080.0f)}};
    std::function<void()> draw = [this] { f->drawUi(); };

    static ImGuiWindow* inspectorContent()
    {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).starts_with("Inspector/inspector_content")) return window;
        }
        return nullptr;
    }

    // Types text at the end of the Name field of `window` (the Scene Browser or the Inspector's content).
    void typeInto(ImGuiWindow* window, const char* text)
    {
        ASSERT_NE(window, nullptr);
        const ImGuiID field = window->GetID("Name");
        gui.frame([&] {
            ImGui::ActivateItemByID(field);
            draw();
        });
        gui.frames(2, draw);
        ASSERT_EQ(GImGui->ActiveId, field);
        gui.keyPress(ImGuiKey_End);
        gui.typeText(text);
        gui.keyPress(ImGuiKey_Enter);
        gui.frames(3, draw);
    }

    const Scene& scene(int index) { return f.project().scenes[static_cast<std::size_t>(index)]; }
    const Scene& selectedScene() { return scene(f->selection.selectedScene); }
    const SceneObject& selectedObject()
    {
        return selectedScene().objects[static_cast<std::size_t>(f->selection.selectedObject)];
    }
};

TEST(NameBuffers, AfterUndoingDuplicateTheSceneNameIsTheSelectedScenesAndTypingRenamesItOnly)
{
    NameFields t;
    t.f->selectScene(0);
    t.gui.frames(2, t.draw);
    t.f->duplicateSelectedScene();
    t.gui.frames(1, t.draw);
    EXPECT_STREQ(t.f->document.sceneNameBuffer, "Model Copy");

    t.f->undo();
    t.gui.frames(1, t.draw);
    ASSERT_EQ(t.f.project().scenes.size(), 2u);
    ASSERT_EQ(t.selectedScene().name, "Tree");
    EXPECT_STREQ(t.f->document.sceneNameBuffer, "Tree");
    EXPECT_EQ(t.f->document.sceneNameBufferId, "tree");

    t.typeInto(ImGui::FindWindowByName("Scene Browser"), "2");
    EXPECT_EQ(t.scene(1).name, "Tree2");
    EXPECT_EQ(t.scene(0).name, "Model");
}

TEST(NameBuffers, AfterUndoingADeleteOrAnAddTheObjectNameIsTheSelectedObjectsAndTypingRenamesItOnly)
{
    struct Case {
        const char* name;
        int selectFirst;
        std::function<void(EditorApp::Runtime&)> command;
    };
    const Case cases[] = {
        {"delete", 0, [](EditorApp::Runtime& r) { r.deleteObject(0); }},
        {"add", 1, [](EditorApp::Runtime& r) { r.addAssetToSelectedScene(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameFields t;
        t.f->selectScene(0);
        t.f->selectObject(c.selectFirst);
        t.gui.frames(2, t.draw);
        c.command(*t.f);
        t.gui.frames(1, t.draw);
        const std::string afterCommand = t.f->document.objectNameBuffer;

        t.f->undo();
        t.gui.frames(1, t.draw);
        ASSERT_EQ(t.scene(0).objects.size(), 2u);
        ASSERT_GE(t.f->selection.selectedObject, 0);
        const SceneObject& selected = t.selectedObject();
        EXPECT_NE(selected.name, afterCommand) << "the command's object is the one undone";
        EXPECT_EQ(t.f->document.objectNameBuffer, selected.name);
        EXPECT_EQ(t.f->document.objectNameBufferId, selected.id);

        const std::string id = selected.id;
        const std::string other = t.scene(0).objects[selected.id == "pot" ? 1 : 0].name;
        const std::string before = selected.name;
        t.typeInto(NameFields::inspectorContent(), "2");
        for (const SceneObject& object : t.scene(0).objects)
            EXPECT_EQ(object.name, object.id == id ? before + "2" : other) << object.id;
    }
}

TEST(NameBuffers, NothingSelectedLeavesBothBuffersEmpty)
{
    NameFields t;
    t.f->selectScene(0);
    t.f->selectObject(1);
    t.gui.frames(1, t.draw);
    t.f->selection.selectedScene = 7; // as a restored snapshot may leave it
    t.gui.frames(1, t.draw);
    EXPECT_STREQ(t.f->document.sceneNameBuffer, "");
    EXPECT_STREQ(t.f->document.objectNameBuffer, "");
    EXPECT_TRUE(t.f->document.sceneNameBufferId.empty());
    EXPECT_TRUE(t.f->document.objectNameBufferId.empty());
}

// Text kept for another scene, as when the selection moved earlier in the same frame, renames
// nothing.
TEST(NameBuffers, AFieldDropsAnEditOfTextKeptForAnotherItem)
{
    NameFields t;
    t.draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(420.0f, 700.0f));
        t.f->drawSceneBrowser();
    };
    t.f->selectScene(0);
    t.f->document.sceneNameBufferId = "tree";
    t.gui.frames(2, t.draw);
    t.typeInto(ImGui::FindWindowByName("Scene Browser"), "2");
    EXPECT_EQ(t.scene(0).name, "Model");
    EXPECT_EQ(t.scene(1).name, "Tree");
}

} // namespace
} // namespace kavro_engine
