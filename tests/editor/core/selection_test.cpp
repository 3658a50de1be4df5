// Selection: what each select operation sets and what it clears.

#include "editor/core/runtime_fixture.hpp"
#include "support/log_lines.hpp"

#include "procedural/procedural_asset_serializer.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Checks the runtime's select operations against a project of two scenes, of which scene 1 is
// given two objects and a visual layer. The table tests set every selection field, run one
// operation and compare the result, so a cleared field differs from one left alone. The other
// tests follow the name buffers, keyframe clicks, the interpolation reported for selected keys,
// and a preset loaded from the fixture's folder. A default asset record comes first, which puts
// "asset-1" at index 1, away from a zero that could pass by accident.
Project selectionProject()
{
    Project project;
    project.scenes = {makeScene("a", 2.0f), makeScene("b", 2.0f)};
    project.scenes[1].objects = {makeObject("o0", "Lamp"), makeObject("o1", "Desk")};
    SceneVisualLayer layer;
    layer.id = "l0";
    project.scenes[1].visualLayers = {layer};
    AssetRecord asset;
    asset.id = "asset-1";
    project.assets = {AssetRecord{}, asset};
    return project;
}

// Every field set, so that a test sees which ones an operation clears.
void fillSelection(EditorApp::Runtime& runtime)
{
    EditorSelection& s = runtime.selection;
    // Written directly, because selectObject and selectVisualLayer clear each other's index and
    // could not leave both set. These indices exist in selectionProject.
    s.selectedScene = 1;
    s.selectedObject = 1;
    s.selectedVisualLayer = 0;
    s.sceneContentSelected = true;
    s.selectedAsset = 1;
    s.assetInspector = true;
    s.selectedPreset = "p.kavro-preset.json";
    s.selectedTrackId = "track";
    s.selectedContentTrackId = "content";
    s.selectedKeyframes = {{"track", 5}};
}

// Minus one stands for nothing selected. The two strings are reduced to kept or cleared, which
// works because fillSelection leaves both non-empty. The tables fill this by position, so a moved
// member changes the meaning of the rows, often without a compile error.
struct Expected {
    int scene, object, layer;
    bool content;
    int asset;
    bool assetInspector, presetKept, contentTrackKept;
};

void expectSelection(const EditorSelection& s, const Expected& e, const char* label)
{
    // Adds the case to each failure message below. The checks are EXPECT, so one run shows every
    // wrong field of a case.
    SCOPED_TRACE(label);
    EXPECT_EQ(s.selectedScene, e.scene);
    EXPECT_EQ(s.selectedObject, e.object);
    EXPECT_EQ(s.selectedVisualLayer, e.layer);
    EXPECT_EQ(s.sceneContentSelected, e.content);
    EXPECT_EQ(s.selectedAsset, e.asset);
    EXPECT_EQ(s.assetInspector, e.assetInspector);
    EXPECT_EQ(!s.selectedPreset.empty(), e.presetKept);
    EXPECT_EQ(!s.selectedContentTrackId.empty(), e.contentTrackKept);
    // Only preset selection touches the keys; nothing here touches the curve track.
    EXPECT_EQ(s.selectedTrackId, "track");
    EXPECT_EQ(s.selectedKeyframes.size(), 1u);
}

TEST(Selection, ClearingRules)
{
    using Op = void (*)(EditorApp::Runtime&);
    struct Case {
        const char* label;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        Op op;
        Expected expected;
    };
    // An index out of range is not handled alike everywhere. Of the fields in Expected, scene -1
    // leaves just the inspector flag, object 7 also leaves the content track, layer 3 clears just
    // the layer index, and an unknown asset id changes nothing. A true in those rows is what
    // fillSelection put there.
    const Case cases[] = {
        {"scene in range",
         [](EditorApp::Runtime& r) { r.selectScene(0); },
         {0, -1, -1, false, -1, false, false, false}},
        {"scene out of range",
         [](EditorApp::Runtime& r) { r.selectScene(-1); },
         {-1, -1, -1, false, -1, true, false, false}},
        {"object in range",
         [](EditorApp::Runtime& r) { r.selectObject(0); },
         {1, 0, -1, false, -1, false, false, false}},
        {"object out of range",
         [](EditorApp::Runtime& r) { r.selectObject(7); },
         {1, -1, -1, false, -1, true, false, true}},
        {"layer in range",
         [](EditorApp::Runtime& r) { r.selectVisualLayer(0); },
         {1, -1, 0, false, -1, false, false, false}},
        {"layer out of range",
         [](EditorApp::Runtime& r) { r.selectVisualLayer(3); },
         {1, 1, -1, true, 1, true, true, true}},
        {"content", [](EditorApp::Runtime& r) { r.selectSceneContent(); }, {1, -1, -1, true, -1, false, false, false}},
        {"asset",
         [](EditorApp::Runtime& r) { r.selectAssetById("asset-1"); },
         {1, -1, -1, false, 1, true, false, true}},
        {"unknown asset",
         [](EditorApp::Runtime& r) { r.selectAssetById("none"); },
         {1, 1, 0, true, 1, true, true, true}},
    };
    for (const Case& c : cases) {
        // A new runtime for each case, so nothing else an operation changed reaches the next one.
        RuntimeFixture fixture(selectionProject());
        fillSelection(*fixture);
        c.op(*fixture);
        expectSelection(fixture->selection, c.expected, c.label);
    }
}

TEST(Selection, WithoutASceneObjectAndContentClearTheirParts)
{
    struct Case {
        const char* label;
        void (*op)(EditorApp::Runtime&);
        Expected expected;
    };
    // Scene 9 stays in the selection: none of the three operations corrects it. The object
    // operation still drops object, layer, content, asset and preset; the content operation spares
    // the preset and the content track; the layer operation resets its own index, although layer 0
    // exists in scene 1.
    const Case cases[] = {
        {"object", [](EditorApp::Runtime& r) { r.selectObject(0); }, {9, -1, -1, false, -1, true, false, false}},
        {"content", [](EditorApp::Runtime& r) { r.selectSceneContent(); }, {9, -1, -1, false, -1, true, true, true}},
        {"layer", [](EditorApp::Runtime& r) { r.selectVisualLayer(0); }, {9, 1, -1, true, 1, true, true, true}},
    };
    for (const Case& c : cases) {
        RuntimeFixture fixture(selectionProject());
        fillSelection(*fixture);
        // Has to follow fillSelection, which sets scene 1.
        fixture->selection.selectedScene = 9; // past the scene list, as after a deletion
        c.op(*fixture);
        expectSelection(fixture->selection, c.expected, c.label);
    }
}

TEST(Selection, SceneAndObjectFillTheNameBuffers)
{
    Project project = selectionProject();
    project.scenes[1].name = std::string(125, 'x') + "\xC3\xA9\xC3\xA9"; // 129 bytes, ends in two 2-byte characters
    RuntimeFixture fixture(project);
    fixture->selectScene(1);
    // 127 of the 129 bytes are kept, 125 + 2. The second accented character goes as a whole;
    // keeping 128 bytes would leave its first byte alone and make the text invalid UTF-8.
    EXPECT_EQ(std::string(fixture->document.sceneNameBuffer.text.data()), std::string(125, 'x') + "\xC3\xA9");
    // The time within the scene is zero while the global tick is not, because scene 1 comes after
    // scene 0.
    EXPECT_EQ(fixture->timeline.sceneTime, 0.0f);
    EXPECT_EQ(fixture->timeline.globalTick, 12000);
    EXPECT_TRUE(fixture->playback.evaluation.sceneEnabled);
    fixture->selectObject(1);
    EXPECT_STREQ(fixture->document.objectNameBuffer.text.data(), "Desk");
    // An index outside the list empties the buffer instead of leaving "Desk" in it; scene 5 below
    // does the same to the scene name.
    fixture->selectObject(-1);
    EXPECT_STREQ(fixture->document.objectNameBuffer.text.data(), "");
    fixture->selectScene(5);
    EXPECT_STREQ(fixture->document.sceneNameBuffer.text.data(), "");
}

TEST(Selection, KeyframeClicks)
{
    RuntimeFixture fixture;
    // The third argument adds to the selection and the fourth removes from it. With neither,
    // clicking the same key twice leaves it selected once.
    fixture->selectKeyframe("a", 100, false, false);
    fixture->selectKeyframe("a", 100, false, false);
    EXPECT_EQ(fixture->selection.selectedKeyframes, (std::vector<SelectedKeyframe>{{"a", 100}}));
    fixture->selectKeyframe("b", 50, true, false);
    // Adding a key that is already selected makes no second entry.
    fixture->selectKeyframe("a", 100, true, false);
    EXPECT_EQ(fixture->selection.selectedKeyframes, (std::vector<SelectedKeyframe>{{"a", 100}, {"b", 50}}));
    // Removal matches track and tick together: "a" is selected at 100, not at 7, so both entries
    // stay.
    fixture->selectKeyframe("a", 7, false, true);
    EXPECT_EQ(fixture->selection.selectedKeyframes.size(), 2u);
    fixture->selectKeyframe("a", 100, false, true);
    EXPECT_EQ(fixture->selection.selectedKeyframes, (std::vector<SelectedKeyframe>{{"b", 50}}));
    EXPECT_TRUE(fixture->isKeyframeSelected("b", 50));
    EXPECT_FALSE(fixture->isKeyframeSelected("b", 51));
}

TEST(Selection, InterpolationOfSelectedKeys)
{
    Project project;
    project.scenes = {makeScene("a", 2.0f)};
    TimelineTrack track;
    track.id = "t";
    for (int i = 0; i < 4; ++i) {
        Keyframe key;
        key.timeTick = i * 100;
        // Gives Step at ticks 0 and 100, Cubic at 200 and Linear at 300.
        key.outInterpolation = i < 2 ? KeyframeInterpolation::Step
                                     : (i == 2 ? KeyframeInterpolation::Cubic : KeyframeInterpolation::Linear);
        track.keyframes.push_back(key);
    }
    project.scenes[0].tracks = {track};
    struct Case {
        std::vector<SelectedKeyframe> keys;
        const char* result;
    };
    // Keys that agree give their own name, keys that differ give "mixed". A reference without a
    // match is passed over: with the deleted track skipped, the Cubic key at 200 decides alone,
    // and tick 999 leaves nothing, which reads as "linear" like an empty selection.
    const Case cases[] = {{{}, "linear"},
                          {{{"t", 0}, {"t", 100}}, "step"},
                          {{{"t", 200}, {"t", 300}}, "mixed"},
                          {{{"deleted", 0}, {"t", 200}}, "cubic"},
                          {{{"t", 999}}, "linear"}};
    RuntimeFixture fixture(project);
    fixture->selectScene(0);
    for (const Case& c : cases) {
        fixture->selection.selectedKeyframes = c.keys;
        EXPECT_EQ(fixture->selectedKeyframesInterpolation(), c.result) << c.result;
    }
    // The key at 200 gave "cubic" above; without a scene to look it up in, the answer falls back
    // to "linear".
    fixture->selection.selectedScene = -1;
    fixture->selection.selectedKeyframes = {{"t", 200}};
    EXPECT_EQ(fixture->selectedKeyframesInterpolation(), "linear");
}

TEST(Selection, PresetResolvesAgainstTheProjectFolderOrLogs)
{
    RuntimeFixture fixture(selectionProject());
    ProceduralPresetDefinition preset;
    preset.generatorId = "tree";
    ProceduralAssetSerializer::savePreset(preset, fixture.folder / "presets/tree/oak.kavro-preset.json");
    fillSelection(*fixture);

    const std::size_t lines = fixture->document.logLines.size();
    // A preset that cannot be opened leaves the selected scene alone and adds exactly one log
    // line.
    fixture->selectPreset("presets/none.kavro-preset.json");
    EXPECT_EQ(fixture->selection.selectedScene, 1);
    ASSERT_EQ(fixture->document.logLines.size(), lines + 1);
    // Searching backwards from position 0 makes this a starts-with test; the rest of the line is
    // not compared.
    EXPECT_EQ(logLineText(fixture->document.logLines.back())
                  .rfind("[error] Cannot open procedural preset: Procedural preset cannot be opened: ", 0),
              0u);

    // The dot and the step out of tree and back reduce to presets/tree, so another spelling of the
    // path is stored as the same file under the project folder.
    fixture->selectPreset("presets/./tree/../tree/oak.kavro-preset.json");
    EXPECT_EQ(fixture->selection.selectedPreset, fixture.folder / "presets/tree/oak.kavro-preset.json");
    EXPECT_EQ(fixture->selection.selectedScene, -1);
    EXPECT_EQ(fixture->selection.selectedAsset, -1);
    EXPECT_FALSE(fixture->selection.assetInspector);
    EXPECT_TRUE(fixture->selection.selectedKeyframes.empty());
    EXPECT_EQ(fixture->selection.selectedContentTrackId, "content");
}

} // namespace
} // namespace kavro_engine
