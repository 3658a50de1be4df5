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

    enum class Field { Scene, Object };

    // The Name field of the Scene Browser or of the Inspector's content, as it shows its item now.
    static ImGuiID fieldId(EditorDocumentState& document, Field which)
    {
        ImGuiWindow* window = which == Field::Scene ? ImGui::FindWindowByName("Scene Browser") : inspectorContent();
        const NameField<kNameBufferSize>& field =
            which == Field::Scene ? document.sceneNameBuffer : document.objectNameBuffer;
        return window ? test::nameFieldId(window->ID, field.ownerId, "Name", field.restoreCount) : 0;
    }

    // Activates the field and puts the cursor at the end of its text.
    void activate(Field which)
    {
        const ImGuiID field = fieldId(f->document, which);
        gui.frame([&] {
            ImGui::ActivateItemByID(field);
            draw();
        });
        gui.frames(2, draw);
        ASSERT_EQ(GImGui->ActiveId, field);
        gui.keyPress(ImGuiKey_End);
        gui.frames(1, draw);
    }

    // Types text at the end of the field and confirms it with Enter.
    void typeInto(Field which, const char* text)
    {
        activate(which);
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
    EXPECT_STREQ(t.f->document.sceneNameBuffer.text.data(), "Model Copy");

    t.f->undo();
    t.gui.frames(1, t.draw);
    ASSERT_EQ(t.f.project().scenes.size(), 2u);
    ASSERT_EQ(t.selectedScene().name, "Tree");
    EXPECT_STREQ(t.f->document.sceneNameBuffer.text.data(), "Tree");
    EXPECT_EQ(t.f->document.sceneNameBuffer.ownerId, "tree");

    t.typeInto(NameFields::Field::Scene, "2");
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
        const std::string afterCommand = nameFieldText(t.f->document.objectNameBuffer);

        t.f->undo();
        t.gui.frames(1, t.draw);
        ASSERT_EQ(t.scene(0).objects.size(), 2u);
        ASSERT_GE(t.f->selection.selectedObject, 0);
        const SceneObject& selected = t.selectedObject();
        EXPECT_NE(selected.name, afterCommand) << "the command's object is the one undone";
        EXPECT_EQ(nameFieldText(t.f->document.objectNameBuffer), selected.name);
        EXPECT_EQ(t.f->document.objectNameBuffer.ownerId, selected.id);

        const std::string id = selected.id;
        const std::string other = t.scene(0).objects[selected.id == "pot" ? 1 : 0].name;
        const std::string before = selected.name;
        t.typeInto(NameFields::Field::Object, "2");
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
    EXPECT_STREQ(t.f->document.sceneNameBuffer.text.data(), "");
    EXPECT_STREQ(t.f->document.objectNameBuffer.text.data(), "");
    EXPECT_TRUE(t.f->document.sceneNameBuffer.ownerId.empty());
    EXPECT_TRUE(t.f->document.objectNameBuffer.ownerId.empty());
}

// The selection moves while a Name field is being typed in: by undo, or by a command. The edit ends
// with the item it was typed for; what is typed next reaches no item, least of all the one the field
// shows now.
TEST(NameBuffers, TheSelectionMovingUnderAnActiveFieldEndsItsEdit)
{
    using Field = NameFields::Field;
    struct Mover {
        const char* name;
        std::function<void(NameFields&)> move;
        bool keepsTypedText; // undo takes the typing back; the other movers leave it in place
    };
    const Mover movers[] = {
        {"undo", [](NameFields& t) { t.f->undo(); }, false},
        {"command", [](NameFields& t) { t.f->selectScene(1); }, true},
    };
    for (const Field field : {Field::Scene, Field::Object}) {
        for (const Mover& mover : movers) {
            SCOPED_TRACE(std::string(field == Field::Scene ? "scene " : "object ") + mover.name);
            NameFields t;
            t.f->selectScene(0);
            t.f->selectObject(0);
            t.gui.frames(2, t.draw);
            t.activate(field);
            t.gui.typeText("X");
            t.gui.frames(2, t.draw);
            const std::string typedFor = field == Field::Scene ? "Model" : "Pot";
            ASSERT_EQ(field == Field::Scene ? t.scene(0).name : t.scene(0).objects[0].name, typedFor + "X");

            mover.move(t);
            t.gui.frames(1, t.draw);
            const nlohmann::json moved = t.f.project();
            t.gui.typeText("Y");
            t.gui.keyPress(ImGuiKey_Enter);
            t.gui.frames(3, t.draw);
            EXPECT_EQ(nlohmann::json(t.f.project()), moved) << "typing after the move renamed something";
            const std::string kept = field == Field::Scene ? t.scene(0).name : t.scene(0).objects[0].name;
            EXPECT_EQ(kept, mover.keepsTypedText ? typedFor + "X" : typedFor);
            EXPECT_EQ(t.scene(1).name, "Tree");
        }
    }
}

// Playback crosses into the next scene while a name is typed: the selection stays with the item
// whose field is being typed in until the edit ends, then catches up with the playhead, also when
// playback was stopped before the edit ended. The whole name reaches that item as one edit, undone
// in one step; the next scene keeps its name.
TEST(NameBuffers, ANameTypedWhilePlaybackCrossesIntoTheNextSceneStaysWithItsItem)
{
    using Field = NameFields::Field;
    const std::string typed = "Opening-scene-one";
    for (const auto& [field, stopBeforeTheEnd] :
         {std::pair{Field::Scene, false}, std::pair{Field::Object, false}, std::pair{Field::Scene, true}}) {
        SCOPED_TRACE(std::string(field == Field::Scene ? "scene" : "object") +
                     (stopBeforeTheEnd ? ", stopped before the edit ends" : ""));
        NameFields t;
        t.f->selectScene(0);
        t.f->selectObject(0);
        t.gui.frames(2, t.draw);
        t.activate(field);
        t.gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
        t.gui.frames(1, t.draw);
        const std::size_t steps = t.f->undoHistory.undoStack.size();
        const auto name = [&] { return field == Field::Scene ? t.scene(0).name : t.scene(0).objects[0].name; };

        // The frame loop: playback advances, then the windows are drawn. Scene "Tree" starts at 12000.
        const auto playingFrame = [&] {
            t.f->advancePlayback();
            t.f->drawUi();
        };
        t.f->timeline.globalTick = 11000;
        t.f->timeline.playing = true;
        t.f.delta = 1.0f / 60.0f; // 100 ticks a frame
        for (const char c : typed) {
            const char character[] = {c, '\0'};
            t.gui.typeText(character);
            t.gui.frames(1, playingFrame);
        }
        EXPECT_GT(t.f->timeline.globalTick, 12000);
        EXPECT_EQ(t.f->playback.evaluation.sceneIndex, 1); // the Viewport plays on into "Tree"
        EXPECT_EQ(t.f->selection.selectedScene, 0);
        EXPECT_EQ(name(), typed);

        if (stopBeforeTheEnd) t.f->timeline.playing = false;
        const int64_t playhead = t.f->timeline.globalTick;
        t.gui.keyPress(ImGuiKey_Enter);
        t.gui.frames(3, playingFrame);
        EXPECT_EQ(GImGui->ActiveId, 0u);
        if (stopBeforeTheEnd) {
            EXPECT_EQ(t.f->timeline.globalTick, playhead);
        }
        EXPECT_EQ(t.f->selection.selectedScene, 1); // caught up once the edit ended
        EXPECT_EQ(name(), typed);
        EXPECT_EQ(t.scene(1).name, "Tree");
        EXPECT_EQ(t.f->undoHistory.undoStack.size(), steps + 1);

        t.f->timeline.playing = false;
        t.f->undo();
        EXPECT_EQ(name(), field == Field::Scene ? "Model" : "Pot");
        EXPECT_EQ(t.scene(1).name, "Tree");
    }
}

// A number typed into a drag holds the selection like a name does, and only while it is typed: the
// drag once typed into, then dragged while playback crosses into the next scene, lets the selection
// follow the playhead. Evaluations at the start of a frame (playback) and after the fields were
// drawn (a scrub) agree.
TEST(NameBuffers, ADragHoldsTheSelectionOnlyWhileANumberIsTypedIntoIt)
{
    NameFields t;
    float value = 0.0f;
    ImGuiID probeId = 0;
    ImVec2 probe;
    const auto frame = [&] {
        t.f->advancePlayback();
        t.f->drawUi();
        ImGui::SetNextWindowPos(ImVec2(1500.0f, 900.0f));
        ImGui::SetNextWindowSize(ImVec2(300.0f, 100.0f));
        ImGui::Begin("Probe", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        ImGui::DragFloat("##value", &value);
        probeId = ImGui::GetItemID();
        probe = ImGui::GetItemRectMin();
        ImGui::End();
        t.f->evaluateAtGlobalTick();
    };
    const auto startBeforeTheNextScene = [&] {
        t.f->timeline.playing = false;
        t.f->selectScene(0);
        t.f->timeline.globalTick = 11000; // scene "Tree" starts at 12000
        t.gui.frames(2, frame);
        ASSERT_EQ(t.f->selection.selectedScene, 0);
        t.f->timeline.playing = true;
        t.f.delta = 1.0f / 60.0f; // 100 ticks a frame
    };
    const auto ctrlClickProbe = [&] {
        t.gui.io().AddKeyEvent(ImGuiMod_Ctrl, true);
        t.gui.click(ImVec2(probe.x + 8.0f, probe.y + 4.0f));
        t.gui.frames(2, frame);
        t.gui.io().AddKeyEvent(ImGuiMod_Ctrl, false);
        t.gui.frames(1, frame);
    };
    t.gui.frames(2, frame);

    startBeforeTheNextScene();
    ctrlClickProbe();
    ASSERT_EQ(GImGui->ActiveId, probeId);
    ASSERT_EQ(GImGui->TempInputId, probeId);
    for (const char c : std::string_view("12.5")) {
        const char character[] = {c, '\0'};
        t.gui.typeText(character);
        t.gui.frames(3, frame);
    }
    t.gui.frames(8, frame);
    EXPECT_GT(t.f->timeline.globalTick, 12000);
    EXPECT_EQ(t.f->selection.selectedScene, 0); // held while the number is typed
    t.gui.keyPress(ImGuiKey_Enter);
    t.gui.frames(3, frame);
    EXPECT_EQ(GImGui->ActiveId, 0u);
    EXPECT_FLOAT_EQ(value, 12.5f);
    EXPECT_EQ(t.f->selection.selectedScene, 1);
    ASSERT_NE(ImGui::GetInputTextState(probeId), nullptr); // Dear ImGui keeps the drag's text state

    startBeforeTheNextScene();
    const ImVec2 grab(probe.x + 8.0f, probe.y + 4.0f);
    t.gui.mouseMove(grab);
    t.gui.frames(1, frame);
    t.gui.mouseDown();
    for (int step = 1; step <= 15; ++step) {
        t.gui.mouseMove(ImVec2(grab.x + static_cast<float>(step) * 4.0f, grab.y));
        t.gui.frames(1, frame);
    }
    EXPECT_EQ(GImGui->ActiveId, probeId);
    EXPECT_GT(value, 12.5f);
    EXPECT_GT(t.f->timeline.globalTick, 12000);
    EXPECT_EQ(t.f->selection.selectedScene, 1); // the drag does not hold it
    EXPECT_FALSE(t.f->selectionBehindPlayhead);
    t.gui.mouseUp();
    t.gui.frames(2, frame);
}

// Characters beyond U+FFFF typed into a Name field as the platform backends queue them (GLFW: whole
// code points; Windows: UTF-16 surrogate pairs) reach the item as their UTF-8 bytes.
TEST(NameBuffers, CharactersBeyondTheBasicPlaneReachTheNameAsUtf8)
{
    NameFields t;
    t.f->selectScene(0);
    t.gui.frames(2, t.draw);
    t.activate(NameFields::Field::Scene);
    t.gui.io().AddInputCharacter(0x1F600);
    t.gui.io().AddInputCharacterUTF16(0xD83D);
    t.gui.io().AddInputCharacterUTF16(0xDE03);
    t.gui.typeText("\xE5\x90\x8D"); // U+540D
    t.gui.keyPress(ImGuiKey_Enter);
    t.gui.frames(3, t.draw);
    EXPECT_EQ(t.scene(0).name, "Model\xF0\x9F\x98\x80\xF0\x9F\x98\x83\xE5\x90\x8D");
}

} // namespace
} // namespace kavro_engine
