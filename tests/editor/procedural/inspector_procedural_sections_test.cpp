// The Inspector's procedural sections (Procedural Asset, New Procedural Asset, Preset Editor) on a
// runtime without a window, with the scripted test generator on the real job queue, driven with
// synthetic input.

#include "editor/procedural/inspector_procedural_sections.hpp"

#include "editor/procedural/procedural_fixture.hpp"
#include "editor/inspector/inspector_panel.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/panels_constants.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/log_lines.hpp"
#include "document/project_normalization.hpp"
#include "document/utf8_path.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <fstream>
#include <cfloat>
#include <optional>
#include <string_view>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::ProceduralFixture;

// The Inspector drawn inside its undo scope every frame; `adjust` rebinds slots of the context.
struct SectionFixture {
    // The arrow operator reaches the editor runtime, while the dot reaches the fixture's own
    // helpers such as addAsset and writePreset.
    ProceduralFixture f;
    GuiHarness gui{test::GuiHarnessOptions{ImVec2(1280.0f, 2000.0f), 1.0f / 60.0f}};
    // Optional. It runs after the context is built and before the panel draws. The context is made
    // anew in each frame, so a slot rebound only once would be lost in the next.
    std::function<void(InspectorContext&)> adjust;
    std::function<void()> draw;

    SectionFixture()
    {
        // The undo scope has to enclose the panel's draw, so that edits made by its widgets fall
        // inside it. No frame is drawn by this constructor: a test sets up its project first and
        // must then draw before it activates anything.
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(560.0f, 1990.0f));
            f->beginInspectorUndoScope();
            InspectorContext ctx = inspectorPanelContext(*f);
            if (adjust) adjust(ctx);
            f->inspectorPanel.draw(ctx);
            f->endInspectorUndoScope();
        };
    }

    static ImGuiWindow* contentWindow()
    {
        // ImGui appends an id to a child window's name, so the search goes by prefix. The result
        // is null until the Inspector has been drawn once.
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).starts_with("Inspector/inspector_content")) return window;
        }
        return nullptr;
    }

    void activate(const char* label, const char* scope = nullptr)
    {
        // The lookup comes before the draw, when nothing is pushed on the content window's id
        // stack, so its last entry is the window's own id. A scope adds one hash step between the
        // window and the label. The two frames after it let the queued activation take effect and
        // its result be drawn.
        gui.frame([&] {
            if (ImGuiWindow* window = contentWindow()) {
                const ImGuiID seed = scope ? window->GetID(scope) : window->IDStack.back();
                ImGui::ActivateItemByID(ImHashStr(label, 0, seed));
            }
            draw();
        });
        gui.frames(2, draw);
    }

    // Activates a name field `label` that shows the item `owner` (a preset's path, the draft).
    void activateNameField(const char* label, const std::string& owner)
    {
        gui.frame([&] {
            if (ImGuiWindow* window = contentWindow())
                ImGui::ActivateItemByID(test::nameFieldId(window->IDStack.back(), owner, label));
            draw();
        });
        gui.frames(2, draw);
    }

    std::string text() { return test::capturedText(gui, draw); }

    // Whether the content child drew a vertex of exactly this colour in the last frame.
    static bool drewColour(ImVec4 colour)
    {
        const ImGuiWindow* window = contentWindow();
        if (!window) return false;
        const ImU32 wanted = ImGui::ColorConvertFloat4ToU32(colour);
        // Only an exact match counts, alpha included, so a colour that is drawn faded is not
        // found.
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            if (vertex.col == wanted) return true;
        }
        return false;
    }

    // The centre of what the content child drew in exactly this colour (a button's frame).
    static std::optional<ImVec2> colourCentre(ImVec4 colour)
    {
        const ImGuiWindow* window = contentWindow();
        if (!window) return std::nullopt;
        const ImU32 wanted = ImGui::ColorConvertFloat4ToU32(colour);
        // Starts inside out, so the first matching vertex sets both corners. If none matches, the
        // minimum stays above the maximum, which the test below turns into nullopt. Should the
        // colour appear in several places, the centre is that of the box around them all.
        ImRect box(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            if (vertex.col == wanted) box.Add(vertex.pos);
        }
        if (box.Min.x > box.Max.x) return std::nullopt;
        return box.GetCenter();
    }

    bool logged(std::string_view text)
    {
        for (const std::string& line : shownLines(f->document.logLines)) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// ----- Procedural Asset -----

TEST(InspectorProceduralAsset, ShowingCorrectsTheGeneratorAndASeedChangeEmptiesTheKeyUnlogged)
{
    SectionFixture t;
    // The record's generator id is emptied while the definition keeps its own, so drawing the
    // asset has a mismatch to correct.
    t.f.addAsset("tree1", "succeed").generatorId = "";
    t.f->selection.selectedAsset = 0;
    t.gui.frames(2, t.draw);
    EXPECT_EQ(t.f.project().assets[0].generatorId, test::kScriptedGenerator);
    // Correcting the record on display is no user edit and must not mark the project as unsaved.
    EXPECT_FALSE(t.f->document.hasUnsavedChanges);

    t.activate("##seed_randomise");
    const ProceduralAssetDefinition definition = t.f->proceduralDefinition(t.f.project().assets[0]);
    // The seed edit leaves the definition without a generation key and the asset waiting for
    // generation, but writes no line to the log.
    EXPECT_TRUE(definition.cache.generationKey.empty());
    EXPECT_TRUE(t.f->document.hasUnsavedChanges);
    EXPECT_TRUE(t.f->isProceduralGenerationPending("tree1"));
    EXPECT_FALSE(t.logged(kProceduralParametersChanged));
}

TEST(InspectorProceduralAsset, RunningHidesOnlyRegenerateAndPendingTurnsItOrange)
{
    SectionFixture t;
    t.f.addAsset("tree1", "succeed");
    t.f->selection.selectedAsset = 0;
    // Both variables are captured by reference, so the test can switch the panel's state between
    // frames without rebinding the slots.
    ProceduralGenerationState state;
    bool pending = false;
    t.adjust = [&](InspectorContext& ctx) {
        ctx.generationState = [&](const std::string&) { return std::optional(state); };
        ctx.hasPendingGeneration = [&](const std::string&) { return pending; };
        // These commands do nothing when called, as the test only looks for their buttons.
        ctx.forkProceduralAsset = [](const std::string&) {};
        ctx.exportProceduralObj = [](const std::string&) {};
        ctx.savePresetToUserLibrary = [](const std::string&) {};
    };
    t.gui.frames(2, t.draw);

    // With a job running, the stage and the cancel button show while Regenerate is gone. The other
    // commands must stay.
    state.running = true;
    state.stage = "Growing";
    std::string text = t.text();
    EXPECT_FALSE(contains(text, "Regenerate"));
    for (const char* shown : {"Growing", "Cancel generation", "Fork", "Export OBJ", "Save as preset"})
        EXPECT_TRUE(contains(text, shown)) << shown;

    state = ProceduralGenerationState{};
    t.gui.frames(1, t.draw);
    EXPECT_TRUE(contains(t.text(), "Regenerate"));
    // The colour is looked for with pending off and then on, so that a match in the second check
    // can only come from the pending state.
    EXPECT_FALSE(t.drewColour(kRegeneratePendingColor));
    pending = true;
    t.gui.frames(1, t.draw);
    EXPECT_TRUE(t.drewColour(kRegeneratePendingColor));
}

TEST(InspectorProceduralAsset, OlderPresetRevisionOffersUpdateAndABrokenPresetShowsItsError)
{
    SectionFixture t;
    t.f.writePreset("oak", "succeed"); // revision 3
    ProceduralAssetDefinition definition = t.f.definition("succeed");
    definition.preset.id = "scripted:oak";
    // The path is relative: it climbs two folders and then goes down to presets/scripted, where
    // writePreset puts the file.
    definition.preset.path = "../../presets/scripted/oak.kavro-preset.json";
    definition.preset.revision = 1;
    definition.presetSnapshot.revision = 1; // made from revision 1, the file is at 3 now
    definition.presetSnapshot.parameters = {{"mode", "succeed"}};
    t.f.addAsset("tree1", definition);
    t.f->selection.selectedAsset = 0;
    std::string updated;
    t.adjust = [&](InspectorContext& ctx) {
        // Only records the id and updates nothing, so the button's effect can be seen without the
        // asset moving to the newer revision.
        ctx.updateAssetFromPreset = [&](const std::string& assetId) { updated = assetId; };
    };
    t.gui.frames(2, t.draw);
    const std::string text = t.text();
    EXPECT_TRUE(contains(text, "(revision 3)"));
    EXPECT_TRUE(contains(text, "This asset uses an older preset revision."));
    t.activate("Update from preset");
    EXPECT_EQ(updated, "tree1");

    // Staged in the document cache, the definition stays readable when its preset file breaks.
    t.f->setProceduralDefinition("tree1", t.f->proceduralDefinition(t.f.project().assets[0]));
    // Opening the file empties it, and the temporary stream closes at the end of the statement, so
    // the broken content is on disk before the next line runs.
    std::ofstream(t.f.folder.path() / "presets" / "scripted" / "oak.kavro-preset.json") << "{ broken";
    // Drops the preset that was read earlier. Without this the panel could go on showing the good
    // copy and never meet the broken file.
    t.f->removePresetFromCache(t.f.folder.path() / "presets" / "scripted" / "oak.kavro-preset.json");
    const std::string broken = t.text();
    EXPECT_TRUE(contains(broken, "Preset cannot be loaded: "));
    // The asset's own parameters do not depend on the preset file, so they stay editable below the
    // error.
    EXPECT_TRUE(contains(broken, "Asset Parameters / Overrides"));
}

TEST(InspectorProceduralAsset, UnreadableDefinitionKeepsTheCommandRow)
{
    SectionFixture t;
    AssetRecord& asset = t.f.addAsset("tree1", "succeed");
    // Replaces the definition's file before the first draw, so the panel's first attempt to read
    // it meets text that is not JSON.
    std::ofstream(t.f.folder.path() / asset.source) << "not json";
    t.f->selection.selectedAsset = 0;
    t.gui.frames(2, t.draw);
    const std::string text = t.text();
    EXPECT_TRUE(contains(text, "Cannot read procedural definition: "));
    // Regenerate remains, whereas Quality, which needs a readable definition, does not show.
    EXPECT_TRUE(contains(text, "Regenerate"));
    EXPECT_FALSE(contains(text, "Quality"));
}

// "XY" appended to a text asset's Text, then Ctrl+S, Ctrl+Z, Ctrl+S, Ctrl+Y, Ctrl+S, with the field
// still being typed in at the first save: each step shows, and each save writes, the text it should.
// The snapshot from before the first edit holds no copy of the definition until a save is about to
// write over its file.
TEST(InspectorProceduralAsset, EditsOfTheTextAreUndoneAndRedoneAcrossSaves)
{
    SectionFixture t;
    // Replaces the whole project, so it has to come before the asset is added.
    t.f.project() = createProject("Saved");
    // Keeps automatic generation from joining in, so that the steps below see only the edits,
    // saves and undos.
    t.f->ui.autoRegenerateProceduralPreview = false;
    ProceduralAssetDefinition written = t.f.definition("succeed");
    written.generatorId = kTextGeneratorId;
    written.parameters = {{"text", "Sheet tour"}};
    // A copy, not a reference into the project's list, because undo and redo may replace that list
    // while the helpers below still use the record.
    const AssetRecord asset = t.f.addAsset("title", written);
    t.f->selection.selectedAsset = 0;
    // Keeps the fixture's draw under another name. The wrapper assigned next calls this copy;
    // calling t.draw there would make it call itself.
    const std::function<void()> inspector = t.draw;
    t.draw = [&] {
        t.f->handleEditorShortcuts();
        // The false turns key repeat off, so a held Ctrl+S saves once. Shortcuts are handled
        // before the Inspector draws in the same frame, which lets a save arrive while the field
        // is still active.
        if (ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(ImGuiKey_S, false)) t.f->saveProject();
        inspector();
    };
    t.gui.frames(2, t.draw);

    const ImGuiWindow* content = SectionFixture::contentWindow();
    ASSERT_NE(content, nullptr);
    // The same nesting as in the panel: content window, "asset_parameters", "values", and then the
    // field, whose id also holds the owner and the restore count.
    const ImGuiID scope = ImHashStr("values", 0, ImHashStr("asset_parameters", 0, content->ID));
    const ImGuiID field = test::nameFieldId(scope, "title", "##text", t.f->document.parameterTextBuffer.restoreCount);
    t.gui.frame([&] {
        ImGui::ActivateItemByID(field);
        t.draw();
    });
    t.gui.frames(2, t.draw);
    // Without the focus the typed letters would go nowhere and later failures would be hard to
    // read.
    ASSERT_EQ(GImGui->ActiveId, field);
    t.gui.keyPress(ImGuiKey_End, ImGuiMod_Ctrl);
    t.gui.typeText("XY");
    t.gui.frames(3, t.draw);

    // Reads the definition the editor is working with, which may hold edits that no save has
    // written yet.
    const auto shown = [&] { return t.f->proceduralDefinition(asset).parameters.value("text", ""); };
    const auto inFile = [&] {
        // Reads from disk afresh, so it shows only what a save has written.
        return ProceduralAssetSerializer::load(t.f.folder.path() / asset.source,
                                               ProjectFolder((t.f.folder.path() / asset.source).parent_path()))
            .parameters.value("text", "");
    };
    ASSERT_EQ(shown(), "Sheet tourXY");
    struct Step {
        ImGuiKey key;
        const char* shown;
        const char* inFile;
        bool unsaved;
    };
    // Undo and redo change what is shown but not the file. After the first Ctrl+Z the editor has
    // "Sheet tour" while the file keeps "Sheet tourXY" until the next Ctrl+S. The last step undoes
    // once more to show that the final save did not end the history.
    const Step steps[] = {
        {ImGuiKey_S, "Sheet tourXY", "Sheet tourXY", false}, {ImGuiKey_Z, "Sheet tour", "Sheet tourXY", true},
        {ImGuiKey_S, "Sheet tour", "Sheet tour", false},     {ImGuiKey_Y, "Sheet tourXY", "Sheet tour", true},
        {ImGuiKey_S, "Sheet tourXY", "Sheet tourXY", false}, {ImGuiKey_Z, "Sheet tour", "Sheet tourXY", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("Ctrl+") + ImGui::GetKeyName(step.key) + " to " + step.shown);
        t.gui.keyPress(step.key, ImGuiMod_Ctrl);
        t.gui.frames(2, t.draw);
        EXPECT_EQ(shown(), step.shown);
        EXPECT_EQ(inFile(), step.inFile);
        EXPECT_EQ(t.f->document.hasUnsavedChanges, step.unsaved);
    }
}

// The text generator's Text field is being typed in when the Inspector comes to show another text
// asset, or undo restores the text: the edit ends with the asset it was typed for, and what is typed
// next reaches no asset. The assets are "w" (an OBJ), "x" and "b"; "w" was deleted in an undo step.
TEST(InspectorProceduralAsset, TheTextFieldWritesOnlyToTheAssetItWasOpenedOn)
{
    struct Mover {
        const char* name;
        const char* typedBefore;
        std::function<void(SectionFixture&)> move;
        const char* textOfB;
    };
    // The "1" was typed for "b", so selecting another asset keeps it there, while undo takes it
    // back. The last case types nothing, so its undo reaches the snapshot taken before "w" was
    // erased.
    const Mover movers[] = {
        {"another asset selected", "1", [](SectionFixture& t) { t.f->selection.selectedAsset = 0; }, "Btext1"},
        {"undo of the typing", "1", [](SectionFixture& t) { t.f->undo(); }, "Btext"},
        // Back to the list with "w": the selected index now names "x".
        {"undo that changes the asset list", "", [](SectionFixture& t) { t.f->undo(); }, "Btext"},
    };
    for (const Mover& mover : movers) {
        SCOPED_TRACE(mover.name);
        // Each case needs its own runtime, since the moves change the selection and the undo
        // history.
        SectionFixture t;
        t.f->ui.autoRegenerateProceduralPreview = false;
        AssetRecord obj;
        obj.id = "w";
        obj.name = "W";
        obj.type = AssetKind::Obj;
        obj.source = "assets/w.obj";
        t.f.project().assets.push_back(obj);
        for (const auto& [id, text] : {std::pair{"x", "Xtext"}, std::pair{"b", "Btext"}}) {
            ProceduralAssetDefinition definition = t.f.definition("succeed");
            definition.generatorId = kTextGeneratorId;
            definition.parameters = {{"text", text}};
            t.f.addAsset(id, definition);
        }
        // The snapshot holds w, x, b, and the erase leaves x, b. Index 1 is therefore "b" now, and
        // the same index names "x" once the erase is undone.
        t.f->pushUndoSnapshot();
        t.f.project().assets.erase(t.f.project().assets.begin());
        t.f->selection.selectedAsset = 1;
        t.gui.frames(2, t.draw);

        const ImGuiWindow* content = SectionFixture::contentWindow();
        ASSERT_NE(content, nullptr);
        const ImGuiID scope = ImHashStr("values", 0, ImHashStr("asset_parameters", 0, content->ID));
        const ImGuiID field = test::nameFieldId(scope, "b", "##text", t.f->document.parameterTextBuffer.restoreCount);
        t.gui.frame([&] {
            ImGui::ActivateItemByID(field);
            t.draw();
        });
        t.gui.frames(2, t.draw);
        ASSERT_EQ(GImGui->ActiveId, field);
        t.gui.keyPress(ImGuiKey_End, ImGuiMod_Ctrl);
        t.gui.typeText(mover.typedBefore);
        t.gui.frames(3, t.draw);

        mover.move(t);
        // Lets the Inspector draw the changed state once, so that the edit under way ends before
        // the "2" arrives.
        t.gui.frames(1, t.draw);
        t.gui.typeText("2");
        t.gui.frames(3, t.draw);
        // Searches by id, because the undo of the erase shifts the indices. An asset that is gone
        // gives a text that equals none of the expected ones.
        const auto textOf = [&t](const char* id) {
            for (const AssetRecord& asset : t.f.project().assets) {
                if (asset.id == id) return t.f->proceduralDefinition(asset).parameters.value("text", "");
            }
            return std::string("<missing>");
        };
        // The "2" must appear in neither text.
        EXPECT_EQ(textOf("x"), "Xtext");
        EXPECT_EQ(textOf("b"), mover.textOfB);
    }
}

// ----- New Procedural Asset -----

struct DraftFixture : SectionFixture {
    std::filesystem::path preset;

    DraftFixture()
    {
        // The base constructor has run by now, so f and draw are ready. The preset must be on disk
        // before a draft begins from it, and the two frames create the window that activate looks
        // for.
        preset = f.writePreset("oak", "succeed");
        f->beginDraftFromPreset(preset);
        gui.frames(2, draw);
    }
};

TEST(InspectorNewProceduralAsset, HiddenWhileSomethingIsSelected)
{
    DraftFixture t;
    // Gives the indices in the table something to point at: asset 0, scene 0 and object 0 within
    // that scene.
    t.f.addAsset("a", "succeed");
    t.f.project().scenes = {test::makeScene("s", 2.0f)};
    t.f.project().scenes[0].objects = {test::makeObject("o", "O", "a")};
    struct Case {
        int scene;
        int object;
        int asset;
        bool shown;
    };
    // The section shows only in the first row, where nothing is selected. A scene, an object in it
    // or an asset each hides it.
    const Case cases[] = {{-1, -1, -1, true}, {0, -1, -1, false}, {0, 0, -1, false}, {-1, -1, 0, false}};
    for (const Case& c : cases) {
        t.f->selection.selectedScene = c.scene;
        t.f->selection.selectedObject = c.object;
        t.f->selection.selectedAsset = c.asset;
        EXPECT_EQ(contains(t.text(), "New Procedural Asset"), c.shown) << c.scene << c.object << c.asset;
    }
    // Being hidden does not discard the draft, so it can show again when the selection is cleared.
    EXPECT_TRUE(t.f->proceduralDraft().has_value());
}

TEST(InspectorNewProceduralAsset, NameEditNeitherOutdatesNorRegenerates)
{
    DraftFixture t;
    // With automatic regeneration on, a name edit mistaken for a parameter change would start a
    // new job and give the draft another job id.
    t.f->ui.autoRegenerateProceduralPreview = true;
    // Lets earlier work finish first, so that the id kept on the next line cannot change for a
    // reason other than the typing.
    t.f.pollUntilIdle();
    const std::string jobBefore = t.f->generationTracker->draftJobId();
    ASSERT_TRUE(t.f->proceduralDraft());
    // A draft has no file of its own, so its field is owned by "draft:" and the path of its source
    // preset.
    t.activateNameField("##new_procedural_name", "draft:" + pathToUtf8(t.f->proceduralDraft()->preset.path));
    t.gui.typeText("Birch");
    t.gui.frames(3, t.draw);
    ASSERT_TRUE(t.f->proceduralDraft());
    // The caret is not placed beforehand, so the test asks only that the typed name is somewhere
    // in the result.
    EXPECT_NE(t.f->proceduralDraft()->displayName.find("Birch"), std::string::npos);
    EXPECT_FALSE(t.f->draftPreviewOutdated);
    EXPECT_EQ(t.f->generationTracker->draftJobId(), jobBefore);
}

TEST(InspectorNewProceduralAsset, ParameterChangeWithoutAutoRegenerateCrossesThePreviewOut)
{
    DraftFixture t;
    t.f->ui.autoRegenerateProceduralPreview = false;
    t.f.pollUntilIdle(); // the source preset's preview, shown until the draft has its own
    t.gui.frames(1, t.draw);
    // Neither colour may be there before the edit, or finding them afterwards would prove nothing.
    EXPECT_FALSE(t.drewColour(kOutdatedCrossColor));
    EXPECT_FALSE(t.drewColour(kResetPreviewOutdatedColor));

    const uint64_t seed = t.f->proceduralDraft()->seed;
    // The die changes the seed, which does affect the result. With automatic regeneration off, no
    // job starts and the job id stays empty, so the preview is marked as outdated instead.
    t.activate("##new_procedural_seed_randomise");
    EXPECT_NE(t.f->proceduralDraft()->seed, seed);
    EXPECT_TRUE(t.f->draftPreviewOutdated);
    EXPECT_TRUE(t.f->generationTracker->draftJobId().empty());
    EXPECT_TRUE(t.drewColour(kOutdatedCrossColor));
    EXPECT_TRUE(t.drewColour(kResetPreviewOutdatedColor));
}

TEST(InspectorNewProceduralAsset, ResetPreviewIsDisabledWhileRunning)
{
    DraftFixture t;
    bool running = false;
    int regenerations = 0;
    t.adjust = [&](InspectorContext& ctx) {
        // Reads running by reference in each frame, so the test can start and stop a job that does
        // not exist.
        ctx.draftPreview = [&running] {
            PresetBrowserPreview preview;
            preview.running = running;
            preview.indeterminate = true;
            return preview;
        };
        ctx.regenerateDraftPreview = [&] { ++regenerations; };
    };
    t.gui.frames(1, t.draw);
    // The button is located by its colour while it is enabled. The position is kept for the second
    // click, which must land on the same spot.
    const std::optional<ImVec2> button = t.colourCentre(kResetPreviewColor);
    ASSERT_TRUE(button);
    t.gui.click(*button);
    t.gui.frames(3, t.draw);
    EXPECT_EQ(regenerations, 1);

    running = true;
    t.gui.frames(1, t.draw);
    // The overlay text shows that the running state has reached the panel, so the unchanged count
    // below comes from the disabled button.
    EXPECT_TRUE(contains(t.text(), kGeneratingPreviewOverlay));
    t.gui.click(*button);
    t.gui.frames(3, t.draw);
    EXPECT_EQ(regenerations, 1);
}

// ----- Preset Editor -----

struct PresetEditorFixture : SectionFixture {
    std::filesystem::path preset;

    PresetEditorFixture()
    {
        preset = f.writePreset("oak", "succeed");
        ProceduralPresetDefinition written =
            ProceduralAssetSerializer::loadPreset(preset, ProjectFolder((preset).parent_path()));
        // Written back before the preset is selected, so the editor starts from a known revision:
        // the first edit must give 1 and a revert must show 0.
        written.revision = 0;
        ProceduralAssetSerializer::savePreset(written, preset);
        f->selectPreset(preset);
        gui.frames(2, draw);
    }

    // Returns the preset as the editor holds it, with unsaved edits included. Reading the file
    // needs loadPreset.
    ProceduralPresetDefinition staged() { return f->preset(f->selection.selectedPreset); }
};

TEST(InspectorPresetEditor, EditsRaiseTheRevisionUnloggedAndRevertShowsTheFile)
{
    PresetEditorFixture t;
    t.activate("##preset_seed_randomise");
    // The seed changes and the revision goes from 0 to 1 in the same edit. The file's seed is 7,
    // which the revert below brings back.
    EXPECT_EQ(t.staged().revision, 1);
    EXPECT_NE(t.staged().seed, 7u);
    t.activateNameField("##preset_display_name", pathToUtf8(t.f->selection.selectedPreset));
    t.gui.typeText("Tall");
    t.gui.frames(3, t.draw);
    EXPECT_NE(t.staged().displayName.find("Tall"), std::string::npos);
    EXPECT_TRUE(t.f->document.hasUnsavedChanges);
    EXPECT_FALSE(t.logged(kProceduralPresetChanged));

    // Takes back the seed, the name and the revision together, although they were changed by two
    // separate edits.
    t.activate("Revert changes");
    EXPECT_EQ(t.staged().seed, 7u);
    EXPECT_EQ(t.staged().displayName, "Preset");
    EXPECT_TRUE(contains(t.text(), "Revision: 0"));

    t.activate("Close preset editor");
    EXPECT_TRUE(t.f->selection.selectedPreset.empty());
}

// Undo restores the name while its row is being typed in: the edit ends, and what is typed next
// does not go on over the restored name.
TEST(InspectorPresetEditor, UndoOfTheNameEndsTheEditUnderWay)
{
    PresetEditorFixture t;
    t.activateNameField("##preset_display_name", pathToUtf8(t.f->selection.selectedPreset));
    // Puts the caret behind "Preset", so the typed text gives exactly "PresetTall".
    t.gui.keyPress(ImGuiKey_End);
    t.gui.typeText("Tall");
    t.gui.frames(3, t.draw);
    ASSERT_EQ(t.staged().displayName, "PresetTall");

    t.f->undo();
    // This frame lets the name row meet the restored value and end its edit before the next letter
    // arrives. If it stayed active, the X would be written over the restored name.
    t.gui.frames(1, t.draw);
    t.gui.typeText("X");
    t.gui.frames(3, t.draw);
    EXPECT_EQ(t.staged().displayName, "Preset");
}

// A preset's first edit, saved, is undone and redone: on screen and in the file at each next save.
TEST(InspectorPresetEditor, AnEditIsUndoneAndRedoneAcrossSaves)
{
    PresetEditorFixture t;
    t.activateNameField("##preset_display_name", pathToUtf8(t.f->selection.selectedPreset));
    t.gui.keyPress(ImGuiKey_End);
    t.gui.typeText("Tall");
    // Ends the edit before the first save, so these steps work on a finished change and no active
    // field interferes with undo.
    t.gui.keyPress(ImGuiKey_Enter);
    t.gui.frames(3, t.draw);
    ASSERT_EQ(t.staged().displayName, "PresetTall");

    const auto inFile = [&] {
        return ProceduralAssetSerializer::loadPreset(t.preset, ProjectFolder((t.preset).parent_path())).displayName;
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* shown;
        const char* inFile;
    };
    // The file follows only at a save. After undo the editor shows "Preset" while the file still
    // has "PresetTall"; the next save brings them together, and redo separates them again until
    // the last save.
    const Step steps[] = {
        {"save", [&] { t.f->saveProject(); }, "PresetTall", "PresetTall"},
        {"undo", [&] { t.f->undo(); }, "Preset", "PresetTall"},
        {"save", [&] { t.f->saveProject(); }, "Preset", "Preset"},
        {"redo", [&] { t.f->redo(); }, "PresetTall", "Preset"},
        {"save", [&] { t.f->saveProject(); }, "PresetTall", "PresetTall"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + " to " + step.shown);
        step.act();
        t.gui.frames(2, t.draw);
        EXPECT_EQ(t.staged().displayName, step.shown);
        EXPECT_EQ(inFile(), step.inFile);
    }
}

TEST(InspectorPresetEditor, MissingFileShowsTheReadersMessage)
{
    PresetEditorFixture t;
    // Sets the path directly, without selectPreset, so the first to read the missing file is the
    // panel. It must keep its title and show the reader's error beneath.
    t.f->selection.selectedPreset = t.f.folder.path() / "presets" / "scripted" / "gone.kavro-preset.json";
    const std::string text = t.text();
    EXPECT_TRUE(contains(text, "Preset Editor"));
    EXPECT_TRUE(contains(text, "Cannot read procedural preset: "));
}

TEST(InspectorPresetEditor, HiddenWhileAnythingElseIsSelected)
{
    PresetEditorFixture t;
    t.f.addAsset("a", "succeed");
    // The preset chosen by the fixture is not deselected here, so the editor has to give way to
    // the asset by itself.
    t.f->selection.selectedAsset = 0;
    EXPECT_FALSE(contains(t.text(), "Preset Editor"));
}

// ----- Previews that sent a live request -----

// A preview whose pose is live sends a Vulkan request holding its mesh; an edit or command that
// drops that mesh in the same frame must drop the request too, or the render reads freed memory.
void expectPendingPreviewReadable(EditorApp::Runtime& runtime)
{
    // No request is a good outcome: the command dropped it together with its mesh.
    if (!runtime.pendingVulkanAssetPreview) return;
    ASSERT_NE(runtime.pendingVulkanAssetPreview->mesh, nullptr);
    // The volatile variable keeps the compiler from removing the read. A mesh that was already
    // freed then shows up as a bad access, most surely under a memory checker.
    volatile std::size_t vertices = runtime.pendingVulkanAssetPreview->mesh->vertices.size();
    (void)vertices;
}

void makePoseLive(EditorApp::Runtime& runtime, const std::string& key)
{
    // The pose is a reference into the UI state, so both flags are still set when the next frame
    // draws the preview with this key.
    MeshPreviewPose& pose = runtime.ui.previewPose(key);
    pose.live = true;
    pose.pngRequested = true;
}

TEST(InspectorProceduralPreviews, EditsAndCommandsDropTheLiveRequestWithTheMesh)
{
    struct Case {
        const char* name;
        bool draft;
        const char* control;
    };
    // Three ways for a mesh to lose its owner: an edit replaces the preset's preview, and
    // cancelling or saving closes the draft.
    const Case cases[] = {{"preset edit", false, "##preset_seed_randomise"},
                          {"cancel", true, "Cancel"},
                          {"save", true, "Save as procedural asset"}};
    for (const Case& c : cases) {
        SectionFixture t;
        t.f->ui.useVulkanAssetPreview = true;
        t.f->ui.autoRegenerateProceduralPreview = true;
        const std::filesystem::path preset = t.f.writePreset("oak", "succeed");
        if (c.draft) {
            t.f->beginDraftFromPreset(preset);
            t.f->regenerateDraftPreview();
            t.adjust = [&](InspectorContext& ctx) {
                // Fills the slot only where the context leaves it empty. Closing the draft is the
                // part of saving that matters here, since it drops the preview's mesh.
                if (!ctx.createAssetFromDraft) ctx.createAssetFromDraft = [&] { t.f->closeProceduralDraft(); };
            };
        } else {
            t.f->selectPreset(preset);
        }
        t.gui.frames(2, t.draw);
        // Draws a frame at each poll, so the panel keeps running while the job queue works, and
        // stops once the draft or the preset has a mesh.
        t.f.pollUntil([&] {
            t.gui.frames(1, t.draw);
            return c.draft ? t.f->draftPreview().mesh != nullptr : t.f->presetPreview(preset).mesh != nullptr;
        });
        // The pose goes by the preset's key in the draft cases as well. It is made live only now,
        // because a request needs the finished mesh.
        makePoseLive(*t.f, t.f->presetKey(preset));
        t.gui.frames(1, t.draw);
        // Makes sure a request is really there. Without it the final check would return at once
        // and the case would pass without testing anything.
        ASSERT_TRUE(t.f->pendingVulkanAssetPreview) << c.name;

        t.activate(c.control);
        expectPendingPreviewReadable(*t.f);
    }
}

} // namespace
} // namespace kavro_engine
