// Undo steps across panels: the Scene Browser, Project Settings and the Inspector each group their
// edits by gesture, and one undo takes back the last edit only, wherever the edit before it was made.

#include "document/project_normalization.hpp"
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
using test::RuntimeFixture;

// Applies pairs of edits through the drawn panels and checks the project after each undo. An Edit
// joins a gesture to a predicate on the project, so the test can ask at any point whether that
// edit is in force. Gestures find a widget by rebuilding its Dear ImGui ID from window and labels,
// so the panels must have been drawn first. The project built here supplies the starting values
// the predicates rely on.
Project panelsProject()
{
    Project project = createProject("Steps");
    project.scenes = {test::makeScene("a", 3.0f)};
    project.scenes[0].objects = {test::makeObject("o1", "Pot")};
    project.sequence = {test::makeEntry("a", 0)};
    return project;
}

struct Panels {
    RuntimeFixture f{panelsProject()};
    // Tall enough that no row of Project Settings is clipped: clipped items take no activation.
    GuiHarness gui{GuiHarnessOptions{ImVec2(1920.0f, 3000.0f)}};
    // The windows span x 0 to 420, 440 to 1080 and 1100 to 1660, so none covers another. The
    // lambda holds this, so a copied or moved Panels would still draw the old object.
    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(420.0f, 900.0f));
        f->drawSceneBrowser();
        ImGui::SetNextWindowPos(ImVec2(440.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(640.0f, 2900.0f));
        f->drawProjectSettings();
        ImGui::SetNextWindowPos(ImVec2(1100.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(560.0f, 2000.0f));
        f->drawInspector();
    };

    Panels()
    {
        // The preview edges edit counts as applied once the flag is false, so the flag has to
        // start true.
        f.project().settings.previewEdges = true;
        f->selectScene(0);
        f->selectObject(0);
        gui.frames(3, draw);
    }

    // A prefix is enough because Dear ImGui appends a hash to child window names. A parent
    // precedes its children in the list, so "Project Settings" finds the panel itself.
    static ImGuiID windowSeed(std::string_view prefix)
    {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).starts_with(prefix)) return window->ID;
        }
        return 0;
    }

    void activate(ImGuiID id)
    {
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            draw();
        });
        // Activation is only queued by the frame above; the widget reacts when it is drawn again
        // in these frames.
        gui.frames(2, draw);
    }

    void typeAtEnd(ImGuiID field, const char* text)
    {
        activate(field);
        // End clears any selection and moves the caret behind the old text, so "Pot" and "2" give
        // "Pot2" instead of "2".
        gui.keyPress(ImGuiKey_End);
        gui.typeText(text);
        gui.frames(2, draw);
        gui.keyPress(ImGuiKey_Enter);
        gui.frames(2, draw);
    }

    Scene& scene() { return f.project().scenes[0]; }
};

struct Edit {
    const char* name;
    std::function<void(Panels&)> apply;
    std::function<bool(Panels&)> applied;
};

const Edit kInspectorRename{"Inspector object name",
                            [](Panels& t) {
                                // The ID depends on the buffer's current restoreCount, so it is
                                // worked out when the edit runs, not beforehand.
                                t.typeAtEnd(test::nameFieldId(Panels::windowSeed("Inspector/inspector_content"), "o1",
                                                              "Name", t.f->document.objectNameBuffer.restoreCount),
                                            "2");
                            },
                            [](Panels& t) { return t.scene().objects[0].name == "Pot2"; }};

const Edit kAddProfile{"Project Settings profile added",
                       [](Panels& t) {
                           // Hashes follow the panel's ID stack from the outside in: window,
                           // pushed scope, button label. Changing any of these strings in the
                           // panel breaks the lookup.
                           const ImGuiID seed =
                               ImHashStr("progressive_profiles", 0, Panels::windowSeed("Project Settings"));
                           t.activate(ImHashStr("+ Add profile", 0, seed));
                       },
                       [](Panels& t) { return t.f.project().settings.progressiveDrawProfiles.size() == 2; }};

const Edit kPreviewEdges{"Project Settings preview edges",
                         [](Panels& t) {
                             const ImGuiID table = ImHashStr("project_settings_preview_options", 0,
                                                             Panels::windowSeed("Project Settings"));
                             t.activate(ImHashStr("##ProjectSettingsPreviewEdges", 0, table));
                         },
                         [](Panels& t) { return !t.f.project().settings.previewEdges; }};

const Edit kSceneDuration{"Scene Browser duration",
                          [](Panels& t) {
                              const ImGuiID duration = ImHashStr("Duration", 0, Panels::windowSeed("Scene Browser"));
                              // The field's step button lies in the ID scope of its label; one
                              // press takes the duration from 3 to 4.
                              t.activate(ImHashStr("+", 0, duration));
                          },
                          [](Panels& t) { return t.scene().duration == 4.0f; }};

const Edit kSceneRename{"Scene Browser scene name",
                        [](Panels& t) {
                            t.typeAtEnd(test::nameFieldId(Panels::windowSeed("Scene Browser"), "a", "Name",
                                                          t.f->document.sceneNameBuffer.restoreCount),
                                        "X");
                        },
                        [](Panels& t) { return t.scene().name == "Scene aX"; }};

TEST(UndoSteps, OneUndoTakesBackOnlyTheLastEdit)
{
    struct Case {
        const Edit& first;
        const Edit& second;
    };
    // Each edit comes first at least once and second at least once. The last pair stays within the
    // Scene Browser, the others cross panels.
    const Case cases[] = {
        {kInspectorRename, kAddProfile},    {kAddProfile, kSceneDuration}, {kSceneRename, kPreviewEdges},
        {kSceneDuration, kInspectorRename}, {kPreviewEdges, kSceneRename}, {kSceneRename, kSceneDuration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first.name) + ", then " + c.second.name);
        Panels t;
        c.first.apply(t);
        ASSERT_TRUE(c.first.applied(t));
        c.second.apply(t);
        ASSERT_TRUE(c.second.applied(t));
        // The second edit must leave the first in place, or the checks after the undo would prove
        // nothing.
        ASSERT_TRUE(c.first.applied(t));

        t.f->undo();
        // Redrawing before the checks also exposes a panel that writes a stale value back. Had
        // both edits merged into one step, the first undo would remove both.
        t.gui.frames(2, t.draw);
        EXPECT_FALSE(c.second.applied(t));
        EXPECT_TRUE(c.first.applied(t));
        t.f->undo();
        t.gui.frames(2, t.draw);
        EXPECT_FALSE(c.first.applied(t));
    }
}

} // namespace
} // namespace kavro_engine
