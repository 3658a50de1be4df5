// The Scene Browser drawn through its host in the headless GUI: the scene list and its buttons,
// visibility, the clip-duration combo, the highlight of a selected procedural asset, the rotation
// lock button and the object context menu.

#include "editor/scene_browser/scene_browser_panel.hpp"
#include "support/log_lines.hpp"

#include "document/project_normalization.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime.hpp"
#include "window/gui_theme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::RuntimeFixture;

// Exercises the Scene Browser through the runtime's own drawing call, or through
// drawSceneBrowserPanel with some callbacks of its context replaced. The fixture starts from a
// project with two scenes; a test selects a scene, draws some frames so the window exists, finds a
// widget's id and activates it, then checks project, selection, log or draw list. Ids come either
// from reopening the window and pushing the same scopes, or from hashing upwards from the window's
// id. The last group of tests compares the project as JSON before an edit, after it, after undo
// and after redo, which covers fields no single expectation names.
constexpr const char* kSceneBrowserTestWindow = "Scene Browser";

// The id is copied, not moved, because the name and the source path are built from it as well:
// "mesh" gives "Asset mesh" and "assets/mesh".
AssetRecord makeAsset(std::string id, AssetKind type, std::string generatorId = {})
{
    AssetRecord asset;
    asset.id = id;
    asset.name = "Asset " + id;
    asset.type = type;
    asset.generatorId = std::move(generatorId);
    asset.source = "assets/" + id;
    return asset;
}

// Scene "a" with two clips (the second disabled by hand) and four objects on an OBJ, an SVG and
// a procedural tree (twice); scene "b" with one clip.
Project browsedProject()
{
    Project project = createProject("Browsed");
    project.scenes = {test::makeScene("a", 4.0f), test::makeScene("b", 2.0f)};
    // The second argument places the clip in ticks. The timeline tests count 24000 ticks for 4 s,
    // so the clips stand at 0 s, 4 s and 8 s, and the two of scene "a" follow each other without a
    // gap.
    project.sequence = {test::makeEntry("a", 0), test::makeEntry("a", 24000), test::makeEntry("b", 48000)};
    project.sequence[1].enabled = false;
    // The two clips of scene "a" now differ in both the enabled flag and the duration mode, so a
    // test can tell a command that reaches both clips from one that changes just the first.
    project.sequence[1].durationMode = SequenceDurationMode::Custom;
    project.assets = {makeAsset("mesh", AssetKind::Obj), makeAsset("drawing", AssetKind::Svg),
                      makeAsset("tree", AssetKind::Procedural, "tree")};
    project.scenes[0].objects = {test::makeObject("o1", "Pot", "mesh"), test::makeObject("o2", "Sketch", "drawing"),
                                 test::makeObject("o3", "Oak", "tree"), test::makeObject("o4", "Elm", "tree")};
    return project;
}

// GoogleTest builds a new fixture for each test, but nothing is drawn or selected yet, so a test
// does both before it looks for the window. Because draw is a replaceable function, a test can put
// in its own way of drawing the panel and still use the helpers, which call whatever draw holds at
// that moment.
struct SceneBrowser : ::testing::Test {
    RuntimeFixture f{browsedProject()};
    GuiHarness gui;
    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(420.0f, 700.0f));
        f->drawSceneBrowser();
    };

    // The id of a widget of the window under the given PushID scopes.
    ImGuiID widgetId(std::initializer_list<int> scopes, const char* label)
    {
        ImGuiID id = 0;
        gui.frame([&] {
            draw();
            // A second Begin with the same name in one frame appends to the window, so GetID
            // starts from the same id seed the panel used. The scopes are integers and have to
            // match the panel's PushID(int) calls in value and order.
            ImGui::Begin(kSceneBrowserTestWindow);
            for (int scope : scopes)
                ImGui::PushID(scope);
            id = ImGui::GetID(label);
            // The id stack must be balanced before End, so there is one PopID for each scope
            // pushed.
            for (std::size_t i = 0; i < scopes.size(); ++i)
                ImGui::PopID();
            ImGui::End();
        });
        return id;
    }
    // The id a function makes from the window's id seed.
    ImGuiID widgetIdIn(const std::function<ImGuiID(ImGuiID seed)>& make)
    {
        const ImGuiWindow* window = ImGui::FindWindowByName(kSceneBrowserTestWindow);
        // Returns 0, which ImGui uses for "no item", when the window has not been drawn yet. The
        // function then is not called.
        return window ? make(window->ID) : 0;
    }
    void activate(ImGuiID id)
    {
        // The request is queued and takes effect when the item is submitted in the next frame,
        // which is why two more frames follow: one for the press and one for its result.
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            draw();
        });
        gui.frames(2, draw);
    }
    std::size_t logSize() const { return f.runtime->document.logLines.size(); }
    // A point on the row `label` of object `index`, found by moving down the window until the row
    // is the hovered item; the mouse is left there.
    std::optional<ImVec2> hoverRow(int index, const char* label)
    {
        // The id is worked out once before the search, since it depends on the index and the label
        // and not on where the row is drawn.
        const ImGuiID row = widgetId({index}, label);
        // Tries y = 4, 10, 16 and so on up to 694. The step has to stay smaller than a row's
        // height, or a row could be jumped over.
        for (float y = 4.0f; y < 700.0f; y += 6.0f) {
            gui.mouseMove(ImVec2(60.0f, y));
            gui.frames(2, draw);
            // Returns with the pointer still on the row, which the tooltip and click tests rely
            // on. If no position hits the row, the result is empty and the pointer stays at the
            // last one tried.
            if (GImGui->HoveredId == row) return ImVec2(60.0f, y);
        }
        return std::nullopt;
    }
};

TEST_F(SceneBrowser, WithoutScenesOnlyAddSceneWorks)
{
    f.project().scenes.clear();
    f.project().sequence.clear();
    // The lists were emptied directly in the project, so the selection has to be dropped by hand;
    // -1 stands for no scene.
    f->selectScene(-1);
    gui.frames(2, draw);
    const std::string text = test::capturedText(gui, draw);
    EXPECT_NE(text.find("Project: Browsed"), std::string::npos) << text;
    EXPECT_NE(text.find("Scenes: 0"), std::string::npos);
    EXPECT_EQ(text.find("Selected scene"), std::string::npos);
    // Activating these two buttons must have no effect: there is still no scene, and no deletion
    // has been requested.
    test::activateItem(gui, kSceneBrowserTestWindow, "Duplicate", draw);
    test::activateItem(gui, kSceneBrowserTestWindow, "Delete", draw);
    EXPECT_TRUE(f.project().scenes.empty());
    EXPECT_FALSE(f->deleteSceneRequested);
    test::activateItem(gui, kSceneBrowserTestWindow, "Add scene", draw);
    EXPECT_EQ(f.project().scenes.size(), 1u);
    EXPECT_NE(test::capturedText(gui, draw).find("Selected scene"), std::string::npos);
}

TEST_F(SceneBrowser, HidingASceneDisablesItsClipsAndShowingItEnablesAll)
{
    // Scene "b" is selected while the check box of row 0 is used, which shows that the box acts on
    // its own row and not on the selection.
    f->selectScene(1);
    gui.frames(2, draw);
    const ImGuiID visible = widgetId({0}, "##visible");
    activate(visible);
    EXPECT_FALSE(f.project().scenes[0].enabled);
    EXPECT_FALSE(f.project().sequence[0].enabled);
    EXPECT_FALSE(f.project().sequence[1].enabled);
    // The clip of scene "b" keeps its state, so the change is limited to clips of the scene whose
    // box was used.
    EXPECT_TRUE(f.project().sequence[2].enabled);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Scene visibility changed");
    activate(visible);
    EXPECT_TRUE(f.project().scenes[0].enabled);
    EXPECT_TRUE(f.project().sequence[0].enabled);
    EXPECT_TRUE(f.project().sequence[1].enabled); // disabled by hand before, enabled with its scene
}

TEST_F(SceneBrowser, ChoosingAutoAgainAppliesItToEveryClipWithoutALogLine)
{
    f->selectScene(0);
    // Cleared so that the flag seen at the end must come from choosing the item, even though the
    // first clip is already set to Auto.
    f->document.hasUnsavedChanges = false;
    gui.frames(2, draw);
    EXPECT_NE(test::capturedText(gui, draw).find("Auto"), std::string::npos); // the first clip's mode
    test::activateItem(gui, kSceneBrowserTestWindow, "Clip duration", draw);
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    const std::size_t lines = logSize();
    // The items belong to the popup's own window, so their ids are seeded there and not by the
    // Scene Browser window.
    const ImGuiID autoItem = GImGui->OpenPopupStack.back().Window->GetID("Auto");
    activate(autoItem);
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(logSize(), lines);
    EXPECT_EQ(f.project().sequence[0].durationMode, SequenceDurationMode::Auto);
    // This clip started as Custom, so it shows that the choice was applied beyond the clip whose
    // mode the combo displays.
    EXPECT_EQ(f.project().sequence[1].durationMode, SequenceDurationMode::Auto);
}

// Counts the vertices of the window's draw list in the marking green.
int greenVertices()
{
    const ImGuiWindow* window = ImGui::FindWindowByName(kSceneBrowserTestWindow);
    // The comparison is exact on the packed colour. Each channel is scaled by 255 and rounded,
    // giving red 56, green 224, blue 107 and alpha 224, so a slightly different tint or alpha in
    // the panel would make the count 0.
    const ImU32 green = ImGui::ColorConvertFloat4ToU32(ImVec4(0.22f, 0.88f, 0.42f, 0.88f));
    int count = 0;
    // Reads the draw list of the window as last drawn and does not test the pointer, so a frame
    // must have been drawn before the call.
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
        count += vertex.col == green ? 1 : 0;
    return count;
}

// The stripes of the scene rows lie left of every letter of their labels: glyphs are the textured
// vertices, stripes the solid ones in a scene's colour.
TEST_F(SceneBrowser, SceneStripesLieBesideTheirLabels)
{
    // The editor's own spacing, where a selectable's label starts at its left edge, and letters
    // whose ink starts there too.
    applyFixedStyleMetrics(ImGui::GetStyle());
    f.project().scenes[0].name = "Drawing";
    f.project().scenes[1].name = "Model";
    f->selectScene(1);
    gui.frames(3, draw);
    const ImGuiWindow* window = ImGui::FindWindowByName(kSceneBrowserTestWindow);
    ASSERT_NE(window, nullptr);
    // Solid shapes take their texture coordinate from the atlas's white pixel, while glyph
    // vertices point at letters elsewhere in the atlas. This is how the two loops below tell them
    // apart.
    const ImVec2 white = window->DrawList->_Data->TexUvWhitePixel;
    for (int i = 0; i < 2; ++i) {
        const Scene& scene = f.project().scenes[static_cast<std::size_t>(i)];
        const ImVec4 colour = sceneBrowserPanelContext(*f).sceneColor(i, scene.timelineColor);
        // The selected scene, index 1, has an opaque stripe and the other one an alpha of 0.55,
        // which packs to 140 of 255. The match is exact, so these values have to follow the
        // panel's.
        const ImU32 stripe =
            ImGui::ColorConvertFloat4ToU32(ImVec4(colour.x, colour.y, colour.z, i == 1 ? 1.0f : 0.55f));
        // A negative value means that no stripe vertex has been found yet. The first match then
        // sets top and bottom, which would otherwise keep 0 as a false upper edge.
        float stripeRight = -1.0f;
        float top = 0.0f;
        float bottom = 0.0f;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            // The row's check box takes the scene's colour too, at the row's right end.
            if (vertex.col != stripe || vertex.uv.x != white.x || vertex.uv.y != white.y) continue;
            // Keeps just the vertices within 40 pixels of the window's left edge, which leaves out
            // the check box described above.
            if (vertex.pos.x > window->Pos.x + 40.0f) continue;
            if (stripeRight < 0.0f) top = bottom = vertex.pos.y;
            stripeRight = std::max(stripeRight, vertex.pos.x);
            top = std::min(top, vertex.pos.y);
            bottom = std::max(bottom, vertex.pos.y);
        }
        ASSERT_GT(stripeRight, 0.0f) << scene.name;
        float firstGlyph = 1e9f;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            const bool glyph = vertex.uv.x != white.x || vertex.uv.y != white.y;
            // Limited to the stripe's height, so that letters of other rows or headings further
            // left cannot be taken for this row's label.
            if (glyph && vertex.pos.y > top && vertex.pos.y < bottom) firstGlyph = std::min(firstGlyph, vertex.pos.x);
        }
        // Still 1e9 if no glyph lies beside the stripe. The comparison below would then pass
        // without having compared anything.
        ASSERT_LT(firstGlyph, 1e9f) << scene.name;
        EXPECT_LT(stripeRight, firstGlyph) << scene.name;
    }
}

TEST_F(SceneBrowser, ASelectedProceduralAssetMarksEveryObjectUsingIt)
{
    f->selectScene(0);
    f->selectAssetById("tree");
    gui.frames(3, draw);
    const int marked = greenVertices();
    // Two objects use the tree: each gets a filled stripe and an outline.
    EXPECT_GT(marked, 0);
    // Scene "a" has an object on this asset too, so the zero comes from the kind of asset and not
    // from a lack of users.
    f->selectAssetById("mesh");
    gui.frames(2, draw);
    EXPECT_EQ(greenVertices(), 0); // not procedural
    f->selectAssetById("tree");
    // Selecting an object ends the marking, even though this one, "Pot", does not use the tree.
    f->selectObject(0);
    gui.frames(2, draw);
    EXPECT_EQ(greenVertices(), 0);
}

TEST_F(SceneBrowser, TheRotationLockShowsOnlyOnTheSelectedObjectOfAMeshAsset)
{
    // Records the index passed with each toggle, so a test sees which row was pressed and how
    // often.
    std::vector<int> toggled;
    bool linked = false;
    // Refers to the locals of this test, so it may be drawn only while the test body runs. It
    // starts from the real context and replaces just the three callbacks that deal with rotation.
    const auto drawWithLinks = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(420.0f, 700.0f));
        SceneBrowserContext ctx = sceneBrowserPanelContext(*f);
        const Project& project = f.project();
        ctx.assetSupportsRotationPreview = [&project](const std::string& assetId) {
            for (const AssetRecord& asset : project.assets) {
                if (asset.id == assetId)
                    return asset.type == AssetKind::Obj || asset.type == AssetKind::Gltf ||
                           asset.type == AssetKind::Procedural;
            }
            return false;
        };
        ctx.isObjectRotationLinked = [&linked](int) { return linked; };
        ctx.toggleObjectRotationLink = [&toggled](int index) { toggled.push_back(index); };
        drawSceneBrowserPanel(ctx);
    };
    // Replaces the fixture's function, because widgetId and activate draw through it and must see
    // the same replaced callbacks.
    draw = drawWithLinks;
    f->selectScene(0);
    struct Case {
        int selected;
        int pressed;
        bool shown;
    };
    // Pot (OBJ) and Oak (procedural) show the lock when selected, Sketch (SVG) does not. The last
    // case presses Oak's lock while Pot is selected, so the kind of asset fits but the row is not
    // the selected one.
    const Case cases[] = {{0, 0, true}, {1, 1, false}, {2, 2, true}, {0, 2, false}};
    for (const Case& c : cases) {
        toggled.clear();
        f->selectObject(c.selected);
        gui.frames(2, draw);
        // A lock that is not drawn never submits its id, so the activation finds no item and the
        // list stays empty.
        activate(widgetId({c.pressed}, "##object_rotation_lock"));
        EXPECT_EQ(toggled, c.shown ? std::vector<int>{c.pressed} : std::vector<int>{}) << c.selected << c.pressed;
    }
}

TEST_F(SceneBrowser, TheObjectMenuDeletesTheObject)
{
    f->selectScene(0);
    gui.frames(2, draw);
    gui.frame([&] {
        draw();
        ImGui::Begin(kSceneBrowserTestWindow);
        // A popup's id depends on the scopes it is opened under. Pushing the object's index, here
        // 1 for "Sketch", makes it the same popup the row itself submits.
        ImGui::PushID(1);
        ImGui::OpenPopup("object_context");
        ImGui::PopID();
        ImGui::End();
    });
    gui.frames(2, draw);
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    const std::string menu = test::capturedText(gui, draw);
    EXPECT_NE(menu.find("Sketch"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Locate in Asset Library"), std::string::npos);
    activate(GImGui->OpenPopupStack.back().Window->GetID("Delete"));
    ASSERT_EQ(f.project().scenes[0].objects.size(), 3u);
    // "Oak" was at index 2 and has moved up by one, so the object removed is "Sketch" and not a
    // neighbour.
    EXPECT_EQ(f.project().scenes[0].objects[1].name, "Oak");
}

// Every scene command issued from the browser (and placing an asset from the library) leaves exactly
// one undo entry: Ctrl+Z brings the project back as it was, Ctrl+Y repeats the command.
TEST_F(SceneBrowser, EachSceneCommandIsUndoneByOneUndo)
{
    // Opens the menu of object 1 and activates its Delete item. The ASSERT leaves only this
    // lambda, and the test's own check for a changed project then catches a menu that did not
    // open.
    const auto objectMenuDelete = [](SceneBrowser& t) {
        t.gui.frame([&] {
            t.draw();
            ImGui::Begin(kSceneBrowserTestWindow);
            ImGui::PushID(1);
            ImGui::OpenPopup("object_context");
            ImGui::PopID();
            ImGui::End();
        });
        t.gui.frames(2, t.draw);
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        t.activate(GImGui->OpenPopupStack.back().Window->GetID("Delete"));
    };
    // Makes a command from a label. The inner lambda keeps the pointer by value, which is fine for
    // the string literals passed here.
    const auto button = [](const char* label) {
        return [label](SceneBrowser& t) { test::activateItem(t.gui, kSceneBrowserTestWindow, label, t.draw); };
    };
    struct Case {
        const char* name;
        int selectedScene;
        std::function<void(SceneBrowser&)> command;
    };
    // The starting selection is part of each case: "Up" begins at the second scene and "Down" at
    // the first, since a move needs a neighbour on that side.
    const Case cases[] = {
        {"create", 0, button("Add scene")},
        {"duplicate", 0, button("Duplicate")},
        {"move up", 1, button("Up")},
        {"move down", 0, button("Down")},
        {"delete scene", 0,
         [&](SceneBrowser& t) {
             button("Delete")(t);
             // The button just raises this request and the scene is still there. The deletion, and
             // the undo entry that is counted, come from the call below.
             ASSERT_TRUE(t.f->deleteSceneRequested);
             t.f->deleteSelectedScene(); // what the confirmation dialog's button calls
         }},
        {"delete object", 0, objectMenuDelete},
        {"add asset", 1, [](SceneBrowser& t) { t.f->addAssetToSelectedScene(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The runtime is shared by the cases, so each starts from a new project. Undo entries of
        // earlier cases may remain, which is why the stack is compared with its size before the
        // command and not with a fixed number.
        f.project() = browsedProject();
        // Done before the snapshot, so that values which normalising changes are already settled
        // and cannot appear as a difference after undo.
        normalizeProject(f.project());
        f->selectScene(c.selectedScene);
        gui.frames(2, draw);
        const nlohmann::json before = f.project();
        const std::size_t entries = f->undoHistory.undoStack.size();

        c.command(*this);
        const nlohmann::json after = f.project();
        ASSERT_NE(after, before);
        EXPECT_EQ(f->undoHistory.undoStack.size(), entries + 1);

        f->undo();
        EXPECT_EQ(nlohmann::json(f.project()), before);
        f->redo();
        EXPECT_EQ(nlohmann::json(f.project()), after);
    }
}

// Every edit beside the scene commands is one undo step too: a typed name (one step for all its
// keys), the Duration buttons and field, the visibility check box and the clip-duration combo. Redo
// brings each back; the log lines stay those of the edits.
TEST_F(SceneBrowser, EachSceneEditIsOneUndoStep)
{
    // The id of the name field depends on the scene whose name the buffer holds, so it is worked
    // out when the edit runs and not when the table of cases is built.
    const auto nameField = [](SceneBrowser& t) {
        const std::string& owner = t.f->document.sceneNameBuffer.ownerId;
        return t.widgetIdIn([&](ImGuiID seed) { return test::nameFieldId(seed, owner, "Name"); });
    };
    // ImGui's number input pushes its label as a scope and submits the "-" and "+" buttons inside
    // it, so their ids are hashed first by "Duration" and then by the button's text.
    const auto durationButton = [](const char* button) {
        return [button](SceneBrowser& t) {
            t.activate(
                t.widgetIdIn([&](ImGuiID seed) { return ImHashStr(button, 0, ImHashStr("Duration", 0, seed)); }));
        };
    };
    struct Case {
        const char* name;
        std::function<void(SceneBrowser&)> edit;
        const char* logLine; // the edit's line, when it writes one
    };
    const Case cases[] = {
        {"typed name",
         [&](SceneBrowser& t) {
             t.activate(nameField(t));
             // Moves the caret behind the existing text, so the typed letters are added to it:
             // "Scene a" becomes "Scene aAbc".
             t.gui.keyPress(ImGuiKey_End);
             t.gui.typeText("Abc");
             t.gui.frames(2, t.draw);
             t.gui.keyPress(ImGuiKey_Enter);
             t.gui.frames(2, t.draw);
             EXPECT_EQ(t.f.project().scenes[0].name, "Scene aAbc");
         },
         "[info] Scene renamed"},
        {"duration plus", durationButton("+"), nullptr},
        {"duration minus", durationButton("-"), nullptr},
        {"duration typed",
         [](SceneBrowser& t) {
             test::activateItem(t.gui, kSceneBrowserTestWindow, "Duration", t.draw, true);
             // Selects the old number, so that "7.5" replaces it instead of being inserted into
             // it.
             t.gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
             t.gui.frames(3, t.draw);
             t.gui.typeText("7.5");
             t.gui.frames(2, t.draw);
             t.gui.keyPress(ImGuiKey_Enter);
             t.gui.frames(3, t.draw);
             // No item may be active any more. While the field is still being edited, the undo
             // entries counted by the loop would not be final.
             ASSERT_EQ(GImGui->ActiveId, 0u);
             EXPECT_FLOAT_EQ(t.f.project().scenes[0].duration, 7.5f);
         },
         nullptr},
        {"visibility", [](SceneBrowser& t) { t.activate(t.widgetId({0}, "##visible")); },
         "[info] Scene visibility changed"},
        {"clip duration",
         [](SceneBrowser& t) {
             test::activateItem(t.gui, kSceneBrowserTestWindow, "Clip duration", t.draw);
             ASSERT_FALSE(GImGui->OpenPopupStack.empty());
             // The first clip starts as Auto, so Custom is a real change and the loop can see it
             // undone.
             t.activate(GImGui->OpenPopupStack.back().Window->GetID("Custom"));
             EXPECT_EQ(t.f.project().sequence[0].durationMode, SequenceDurationMode::Custom);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.project() = browsedProject();
        normalizeProject(f.project());
        f->noteDocumentChanged(); // replaced behind the runtime's back
        f->selectScene(0);
        gui.frames(3, draw);
        const nlohmann::json before = f.project();
        const std::size_t entries = f->undoHistory.undoStack.size();
        // Counted after the setup and its frames, so that just the lines written by the edit are
        // compared.
        const std::size_t lines = logSize();

        c.edit(*this);
        const nlohmann::json after = f.project();
        ASSERT_NE(after, before);
        EXPECT_EQ(f->undoHistory.undoStack.size(), entries + 1);
        // An edit with a line must write it exactly once, so a typed name is not logged per key.
        // The others must leave the log as long as it was.
        if (c.logLine) {
            ASSERT_EQ(logSize(), lines + 1);
            EXPECT_EQ(logLineText(f->document.logLines.back()), c.logLine);
        } else {
            EXPECT_EQ(logSize(), lines);
        }

        f->undo();
        // The window is drawn before comparing, so the test also shows that a field still holding
        // the edited text does not write it back over the restored project.
        gui.frames(2, draw);
        EXPECT_EQ(nlohmann::json(f.project()), before);
        f->redo();
        gui.frames(2, draw);
        EXPECT_EQ(nlohmann::json(f.project()), after);
    }
}

// A scene added and then named is two steps: the first undo takes back the name only.
TEST_F(SceneBrowser, AddingASceneAndNamingItAreTwoUndoSteps)
{
    f->selectScene(0);
    gui.frames(2, draw);
    test::activateItem(gui, kSceneBrowserTestWindow, "Add scene", draw);
    ASSERT_EQ(f.project().scenes.size(), 3u);
    // A copy, because the name in the project changes below and is needed again after the first
    // undo.
    const std::string added = f.project().scenes[2].name;
    const std::string& owner = f->document.sceneNameBuffer.ownerId;
    activate(widgetIdIn([&](ImGuiID seed) { return test::nameFieldId(seed, owner, "Name"); }));
    gui.keyPress(ImGuiKey_End);
    gui.typeText("Intro");
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(3, draw);
    // The text landed in the third scene, which shows that adding a scene also makes it the one
    // being edited.
    ASSERT_EQ(f.project().scenes[2].name, added + "Intro");

    f->undo();
    ASSERT_EQ(f.project().scenes.size(), 3u);
    EXPECT_EQ(f.project().scenes[2].name, added);
    // The second undo takes back the addition itself, leaving the two scenes of the start.
    f->undo();
    EXPECT_EQ(f.project().scenes.size(), 2u);
}

TEST_F(SceneBrowser, AClickLandsOnARowThePointerReachesInTheSameFrame)
{
    f->selectScene(0);
    f->selectObject(0); // the lock square's row
    gui.frames(2, draw);
    // The order of the two searches matters. Each leaves the pointer on the row it found, so "Pot"
    // has to be last for the click on "Sketch" to arrive from another row.
    const std::optional<ImVec2> sketch = hoverRow(1, "Sketch");
    const std::optional<ImVec2> pot = hoverRow(0, "Pot"); // the pointer rests on another row
    ASSERT_TRUE(sketch && pot);
    gui.click(*sketch); // move, press and release in one go
    gui.frames(3, draw);
    EXPECT_EQ(f->selection.selectedObject, 1);
}

TEST_F(SceneBrowser, HoveringAnObjectShowsItsAssetTooltip)
{
    std::vector<std::string> asked;
    draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(420.0f, 700.0f));
        SceneBrowserContext ctx = sceneBrowserPanelContext(*f);
        ASSERT_TRUE(ctx.assetPreviewInfo);
        // A copy of the original callback, taken before the member is replaced, so that the
        // wrapper can record the id and still pass on the real preview information.
        const auto info = ctx.assetPreviewInfo;
        ctx.assetPreviewInfo = [&asked, info](const AssetRecord& asset) {
            asked.push_back(asset.id);
            return info(asset);
        };
        drawSceneBrowserPanel(ctx);
    };
    f->selectScene(0);
    gui.frames(2, draw);
    ASSERT_TRUE(hoverRow(0, "Pot").has_value());
    // Drops the requests made while the search passed over rows, so that the next frame alone is
    // counted.
    asked.clear();
    gui.frame(draw);
    // One frame asks once, and for the asset of the hovered object: "Pot" uses "mesh".
    EXPECT_EQ(asked, std::vector<std::string>{"mesh"});
    EXPECT_TRUE(test::windowIsOpen("##Tooltip_00"));

    // A disabled asset shows no tooltip.
    f.project().assets[0].enabled = false;
    asked.clear();
    // The pointer has not moved since the tooltip was shown, so its disappearance is due to the
    // asset being disabled.
    gui.frames(2, draw);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(test::windowIsOpen("##Tooltip_00"));
}

} // namespace
} // namespace kavro_engine
