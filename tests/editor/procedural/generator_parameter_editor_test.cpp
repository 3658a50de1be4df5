// The generator parameter editor: its tables, the simplified and imported tree editors, the text
// rows and the seed field, driven headless with synthetic input.

#include "editor/procedural/generator_parameter_editor.hpp"

#include "document/text_utils.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::GuiHarness;

// The window name serves twice: the draw passes it to Begin, and press and activateText look the
// window up by it. kScope is likewise both the argument given to the editor and the first step
// when an item id is rebuilt, so a change to either constant reaches both sides.
constexpr const char* kParameterEditorTestWindow = "Parameters";
constexpr const char* kScope = "values";

// One editor in a window of its own, with randomise on and a counting beforeChange.
struct EditorFixture {
    // The display is a little larger than the 780 by 2990 editor window, so the whole window fits
    // on it.
    GuiHarness gui{test::GuiHarnessOptions{ImVec2(800.0f, 3000.0f), 1.0f / 60.0f}};
    std::string generatorId = "tree";
    json parameters = json::object();
    // Lives beside the parameters and outlasts a frame, because the editor takes it by reference
    // in each draw and activateText reads its restore count.
    ParameterTextField textField;
    std::string owner = "asset-a"; // the item the parameters belong to
    int beforeChangeCalls = 0;
    bool lastResult = false;
    // Counts the frames that reported a change. lastResult holds only the newest frame's answer,
    // and press draws two more frames after its own, so a single reported change would be lost
    // there.
    int changedFrames = 0;
    std::function<void()> draw;

    EditorFixture()
    {
        // Reads the members anew in each frame, so a test can set generatorId or parameters after
        // construction. It captures this, so the fixture has to stay where it was built.
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(780.0f, 2990.0f));
            ImGui::Begin(kParameterEditorTestWindow);
            lastResult = drawGeneratorParameters(
                generatorId, parameters, kScope, true, [this] { ++beforeChangeCalls; }, textField, owner);
            if (lastResult) ++changedFrames;
            ImGui::End();
        };
        // Creates the window before a test runs, since press and activateText find it by name.
        // These two frames still draw the tree generator with empty parameters.
        gui.frames(2, draw);
    }

    // Activates an item by its id path below the editor's scope ("Randomise", or {"0", "##arbaro_x"}).
    void press(std::initializer_list<std::variant<const char*, int>> path)
    {
        // Rebuilds the id as ImGui does: the window's id is the seed for the scope, and each
        // result is the seed for the next part, with strings hashed as text and ints by their
        // bytes. The activation is only queued here and takes effect in a following frame, hence
        // the two extra frames. If the window is not found, nothing is pressed and the test's own
        // expectations must catch it.
        gui.frame([&] {
            if (ImGuiWindow* window = ImGui::FindWindowByName(kParameterEditorTestWindow)) {
                ImGuiID id = ImHashStr(kScope, 0, window->ID);
                for (const auto& part : path) {
                    if (const auto* text = std::get_if<const char*>(&part))
                        id = ImHashStr(*text, 0, id);
                    else
                        id = ImHashData(&std::get<int>(part), sizeof(int), id);
                }
                ImGui::ActivateItemByID(id);
            }
            draw();
        });
        gui.frames(2, draw);
    }

    // Activates the Text field as it shows `owner` now.
    void activateText()
    {
        gui.frame([&] {
            if (ImGuiWindow* window = ImGui::FindWindowByName(kParameterEditorTestWindow)) {
                const ImGuiID scope = ImHashStr(kScope, 0, window->ID);
                // The field's id depends on the owner and the restore count, so it is worked out
                // from their present values at each call and not kept.
                ImGui::ActivateItemByID(test::nameFieldId(scope, owner, "##text", textField.restoreCount));
            }
            draw();
        });
        gui.frames(2, draw);
    }

    // The captured line that starts with the label.
    std::string line(const std::string& label)
    {
        // Draws to capture the text, then returns the first line that begins with the label once
        // leading spaces are skipped. No match gives an empty string, which differs from any
        // expected row.
        std::istringstream lines(test::capturedText(gui, draw));
        for (std::string text; std::getline(lines, text);) {
            const std::size_t start = text.find_first_not_of(' ');
            if (start != std::string::npos && text.compare(start, label.size(), label) == 0) return text.substr(start);
        }
        return {};
    }
};

TEST(GeneratorParameterTables, RandomiseStaysInsideEveryRowAndCoversTheSameKeys)
{
    // Keyed by row name, so a repeated key would be dropped and the count of 43 would fail. The
    // map also lets the table entries below find their row.
    std::map<std::string, TreeParameterRow> rows;
    for (const TreeParameterRow& row : simplifiedTreeRows())
        rows.emplace(row.key, row);
    ASSERT_EQ(rows.size(), 43u);
    ASSERT_EQ(treeRandomiseTable().size(), 43u);
    std::set<std::string> shapeKeys;
    for (const TreeShapeOption& option : treeShapeOptions())
        shapeKeys.insert(option.key);
    EXPECT_EQ(shapeKeys.size(), 8u);
    for (const TreeRandomiseEntry& entry : treeRandomiseTable()) {
        const auto row = rows.find(entry.key);
        // Must stop the test here, because the lines below dereference the iterator.
        ASSERT_NE(row, rows.end()) << entry.key;
        EXPECT_EQ(row->second.kind, entry.kind) << entry.key;
        // An option has no range to compare. Its choices must instead be known shape keys, so that
        // a random pick cannot produce a shape the editor does not list.
        if (entry.kind == TreeRowKind::Option) {
            for (const char* choice : entry.choices)
                EXPECT_TRUE(shapeKeys.contains(choice)) << choice;
            continue;
        }
        // The random range has to lie within the row's own range, though it may be narrower.
        EXPECT_GE(entry.min, row->second.min) << entry.key;
        EXPECT_LE(entry.max, row->second.max) << entry.key;
    }
}

TEST(GeneratorParameterTables, ImportedDiceStayNearTheValue)
{
    // The random word is an argument, so 64 fixed words make the check repeatable. A value of 3
    // may move by one at most, 100000 is the ceiling, and INT64_MAX must come down to exactly
    // 100000 for each word tried.
    for (unsigned int word = 0; word < 64; ++word) {
        const int64_t three = randomiseImportedInteger(3, word);
        EXPECT_GE(three, 2);
        EXPECT_LE(three, 4);
        EXPECT_LE(randomiseImportedInteger(100000, word), 100000);
        const int64_t big = randomiseImportedInteger(INT64_MAX, word); // a stored value from a file
        EXPECT_EQ(big, 100000);
    }
    struct Case {
        float value;
        float lo;
        float hi;
    };
    // The expected ranges reach a quarter of the value to both sides: 8 gives 6 to 10. Zero would
    // leave no room, so it gets 0.1 each way. For 99999 the quarter is 24999.75, which gives
    // 74999.25 below, while the upper end is held at 100000.
    const Case cases[] = {
        {0.0f, -0.1f, 0.1f}, {8.0f, 6.0f, 10.0f}, {-2.0f, -2.5f, -1.5f}, {99999.0f, 74999.25f, 100000.0f}};
    for (const Case& c : cases) {
        const auto [lo, hi] = importedFloatDieRange(c.value);
        EXPECT_FLOAT_EQ(lo, c.lo) << c.value;
        EXPECT_FLOAT_EQ(hi, c.hi) << c.value;
    }
    // A known key previews as its label. An unknown one falls back to the second argument, shown
    // as the bare key.
    EXPECT_STREQ(treeShapePreview("oval", "conical"), "conical");
    EXPECT_STREQ(treeShapePreview("tend_flame", "conical"), "Tend flame");
}

TEST(GeneratorParameterEditor, MissingKeysShowWhatTheGeneratorTakesAndWriteNothing)
{
    // The example project's tree and title set one key each. A key the generator reads shows its
    // default there; a key no generator reads shows what a new asset starts with.
    struct Case {
        const char* generatorId;
        json parameters;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"tree",
         {{"levels", 3}},
         {"Levels { 3 }", "Branches / level { 4 }", "Segments / branch { 8 }", "Length { 0.720 }", "Smooth { 0.500 }",
          "Flare { 0.000 }", "Branch ratio { 0.050 }", "Ratio power { 1.000 }", "Prune width { 0.500 }",
          "Leaf count { 32 }", "Leaf stem length { 0.500 }", "Rotation { 137.000 }", "Branch angle { 28.000 }",
          "Shape { Conical }", "Leaf distribution { Spherical }"}},
        {"text",
         {{"text", "Sheet tour"}},
         {"Font size { 1.000 }", "Letter spacing { 0.000 }", "Line spacing { 1.200 }", "Corner cut { 0.120 }"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the change counter and text field state apart.
        EditorFixture t;
        t.generatorId = c.generatorId;
        t.parameters = c.parameters;
        for (const std::string& expected : c.lines) {
            // Keeps the opening brace in the label: "Length { 0.720 }" is looked up as "Length {",
            // so a row whose longer name merely begins with "Length" cannot match.
            const std::string label = expected.substr(0, expected.find(" {") + 2);
            EXPECT_EQ(t.line(label), expected) << c.generatorId;
        }
        // Drawing alone must not store the defaults it shows. The counter also covers the
        // constructor's frames and those drawn for each captured line.
        EXPECT_EQ(t.parameters, c.parameters) << c.generatorId;
        EXPECT_EQ(t.changedFrames, 0) << c.generatorId;
    }
}

TEST(GeneratorParameterEditor, MissingTextShowsTheTextOfANewAsset)
{
    EditorFixture t;
    t.generatorId = "text";
    EXPECT_NE(test::capturedText(t.gui, t.draw).find("Kavro"), std::string::npos);
    EXPECT_EQ(t.parameters, json::object());
}

TEST(GeneratorParameterEditor, UnknownShapePreviewsTheDefaultKeyAndStaysUnchanged)
{
    EditorFixture t;
    t.parameters["shape"] = "oval";
    // The lower-case key appears here, unlike the "Conical" label shown when the shape is missing
    // altogether.
    EXPECT_EQ(t.line("Shape"), "Shape { conical }");
    EXPECT_EQ(t.parameters["shape"], "oval");
}

TEST(GeneratorParameterEditor, RandomiseLeavesExactlyTheTableKeysInRange)
{
    EditorFixture t;
    // Randomise replaces the object rather than merging into it, so both foreign keys must vanish.
    // "arbaroLike" only starts like the "arbaro" key of an imported species and must not select
    // that editor.
    t.parameters = {{"levels", 1}, {"stray", "gone"}, {"arbaroLike", 3}};
    t.press({"Randomise"});
    // One press is one change, however many keys it writes, so beforeChange runs once.
    EXPECT_EQ(t.beforeChangeCalls, 1);
    EXPECT_EQ(t.changedFrames, 1);
    ASSERT_EQ(t.parameters.size(), 43u);
    for (const TreeRandomiseEntry& entry : treeRandomiseTable()) {
        ASSERT_TRUE(t.parameters.contains(entry.key)) << entry.key;
        const json& value = t.parameters[entry.key];
        // The JSON type is checked before the range, because get would convert between integer and
        // float and hide a value stored as the wrong type.
        switch (entry.kind) {
        case TreeRowKind::Int:
            ASSERT_TRUE(value.is_number_integer()) << entry.key;
            EXPECT_GE(value.get<int>(), static_cast<int>(entry.min)) << entry.key;
            EXPECT_LE(value.get<int>(), static_cast<int>(entry.max)) << entry.key;
            break;
        case TreeRowKind::Float:
            ASSERT_TRUE(value.is_number_float()) << entry.key;
            EXPECT_GE(value.get<float>(), entry.min) << entry.key;
            EXPECT_LE(value.get<float>(), entry.max) << entry.key;
            break;
        case TreeRowKind::Option: {
            const std::string chosen = value.get<std::string>();
            EXPECT_NE(std::find(entry.choices.begin(), entry.choices.end(), chosen), entry.choices.end()) << chosen;
            break;
        }
        }
    }
}

TEST(GeneratorParameterEditor, SimplifiedDiceWriteInsideTheirRows)
{
    EditorFixture t;
    // Starts from empty parameters, so the two dice must leave exactly two keys: each writes its
    // own row and no defaults for the others.
    t.press({"##levels_randomise"});
    t.press({"##length_randomise"});
    EXPECT_EQ(t.beforeChangeCalls, 2);
    ASSERT_TRUE(t.parameters["levels"].is_number_integer());
    EXPECT_GE(t.parameters["levels"].get<int>(), 1);
    EXPECT_LE(t.parameters["levels"].get<int>(), 4);
    ASSERT_TRUE(t.parameters["length"].is_number_float());
    EXPECT_GE(t.parameters["length"].get<float>(), 0.1f);
    EXPECT_LE(t.parameters["length"].get<float>(), 10.0f);
    EXPECT_EQ(t.parameters.size(), 2u);
}

TEST(GeneratorParameterEditor, ImportedSpeciesDiceAndRandomise)
{
    EditorFixture t;
    // The "arbaro" object brings up the imported tree editor. It includes a key that must survive,
    // a second level without nRotate, and a level entry that is not an object.
    t.parameters = {{"arbaro",
                     {{"Levels", 3},
                      {"Scale", 0.0},
                      {"Custom", "kept"},
                      {"levelParams", json::array({{{"nDownAngle", 40.0}, {"nRotate", 140.0}, {"nLength", 0.5}},
                                                   {{"nDownAngle", 40.0}, {"nTaper", 1.0}},
                                                   "not a level"})}}}};
    t.press({"##arbaro_Levels_randomise"});
    t.press({"##arbaro_Scale_randomise"});
    // A reference into the parameters, so the checks after Randomise see the new values. That
    // needs the "arbaro" entry to stay in place while the editor changes it.
    const json& species = t.parameters["arbaro"];
    ASSERT_TRUE(species["Levels"].is_number_integer());
    EXPECT_GE(species["Levels"].get<int>(), 2);
    EXPECT_LE(species["Levels"].get<int>(), 4);
    ASSERT_TRUE(species["Scale"].is_number_float());
    EXPECT_GE(species["Scale"].get<float>(), -0.1f);
    EXPECT_LE(species["Scale"].get<float>(), 0.1f);
    EXPECT_EQ(t.beforeChangeCalls, 2);

    t.press({"Randomise"});
    EXPECT_EQ(t.beforeChangeCalls, 3);
    // Level 0 gets fixed values for these three keys: its 40, 140 and 0.5 become 0, 0 and 1. Level
    // 1 gets a down angle of at least 15, and its nRotate can be read only because Randomise added
    // it.
    const json& level0 = species["levelParams"][0];
    EXPECT_EQ(level0["nDownAngle"].get<double>(), 0.0);
    EXPECT_EQ(level0["nRotate"].get<double>(), 0.0);
    EXPECT_EQ(level0["nLength"].get<double>(), 1.0);
    const json& level1 = species["levelParams"][1];
    EXPECT_GE(level1["nDownAngle"].get<double>(), 15.0);
    EXPECT_LE(level1["nRotate"].get<double>(), 180.0);
    EXPECT_EQ(level1["nTaper"].get<double>(), 1.0);
    // Entries that are not levels and keys unknown to the editor pass through unchanged.
    EXPECT_EQ(species["levelParams"][2], "not a level");
    EXPECT_EQ(species["Custom"], "kept");
    EXPECT_EQ(species["Levels"].is_number_integer(), true);
    // The single die kept Scale within 0.1 of zero, so 0.25 or more shows that Randomise does not
    // start from the stored value. Leaves was absent and has been added.
    EXPECT_GE(species["Scale"].get<double>(), 0.25);
    EXPECT_TRUE(species["Leaves"].is_number_integer());
}

TEST(GeneratorParameterEditor, OtherGeneratorsOnlySayTheEditorIsMissing)
{
    EditorFixture t;
    t.generatorId = "foo";
    t.parameters = {{"a", 1}};
    const std::string text = test::capturedText(t.gui, t.draw);
    EXPECT_NE(text.find("Parameter editor for this generator is not implemented yet."), std::string::npos);
    EXPECT_FALSE(t.lastResult);
    EXPECT_EQ(t.parameters, json({{"a", 1}}));
}

TEST(GeneratorParameterEditor, LongTextIsCutAtAWholeSequenceAndWrittenBackValid)
{
    EditorFixture t;
    t.generatorId = "text";
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += "\xC3\xA9"; // 5,000 bytes of two-byte sequences
    t.parameters["text"] = text;
    t.gui.frames(1, t.draw);
    EXPECT_EQ(t.parameters["text"], text); // shown cut, stored unchanged until edited

    t.activateText();
    t.gui.typeText("x");
    t.gui.frames(3, t.draw);
    const std::string written = t.parameters["text"].get<std::string>();
    // The size is odd because 2,047 two-byte characters make 4,094 bytes and the typed x adds one.
    // A cut at a fixed 4,095 bytes would have split a character.
    EXPECT_EQ(written.size(), 4095u);
    EXPECT_TRUE(isValidUtf8(written));
    EXPECT_NE(written.find('x'), std::string::npos);
    EXPECT_EQ(t.beforeChangeCalls, 0); // typing is a plain edit
}

// Characters beyond U+FFFF as the platform backends queue them: GLFW hands over whole code points,
// Windows' messages UTF-16 surrogate pairs.
TEST(GeneratorParameterEditor, TextKeepsCharactersBeyondTheBasicPlaneAsUtf8)
{
    EditorFixture t;
    t.generatorId = "text";
    t.parameters["text"] = "Hi";
    t.gui.frames(1, t.draw);
    t.activateText();
    // Moves the caret behind "Hi" so that the new characters are appended.
    t.gui.keyPress(ImGuiKey_End, ImGuiMod_Ctrl);
    t.gui.frames(2, t.draw);
    t.gui.io().AddInputCharacter(0x1F600);
    // The high half must be queued before the low half, for ImGui joins them into one character:
    // 0x10000 + 0x3D * 0x400 + 0x203 is 0x1F603. Both characters need ImGui built with 32-bit
    // ImWchar, as 16 bits cannot hold them.
    t.gui.io().AddInputCharacterUTF16(0xD83D);
    t.gui.io().AddInputCharacterUTF16(0xDE03);
    t.gui.frames(2, t.draw);
    EXPECT_EQ(t.parameters["text"], "Hi\xF0\x9F\x98\x80\xF0\x9F\x98\x83"); // U+1F600, U+1F603
}

TEST(GeneratorParameterEditor, SeedDieCallsBeforeChangeAndReportsTheChange)
{
    GuiHarness gui;
    uint64_t seed = 42;
    int calls = 0;
    bool changed = false;
    auto draw = [&] {
        ImGui::Begin("Seed");
        // Gathers the result over all frames, since a later frame without a change would otherwise
        // overwrite the one that reported it.
        changed |= drawSeedField("##seed", &seed, [&] { ++calls; });
        ImGui::End();
    };
    gui.frames(2, draw);
    EXPECT_FALSE(changed);
    test::activateItem(gui, "Seed", "##seed_randomise", draw);
    EXPECT_TRUE(changed);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kavro_engine
