// Theme files over the dark style, the 1.90.1 slot mapping, and the fallback to "Default".

#include "support/gui/gui_harness.hpp"
#include "support/temp_dir.hpp"
#include "window/gui_context.hpp"
#include "window/gui_theme.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kavro_engine::test {
namespace {

// Loads small theme files written to a temporary folder and compares the resulting Dear ImGui
// style, slot by slot, with an untouched dark style. The GuiTheme tests call loadThemeFile
// directly and look at its error text, while the GuiContext tests go through configureGuiContext
// and look at the log lines and at the theme name left in the settings. Both paths write to the
// style of the current context, so a GuiHarness has to exist before either call. Colours are
// compared exactly, without a tolerance.
bool sameColor(const ImVec4& a, const ImVec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Fills a local style instead of the context's own, so a test can ask for the baseline after a
// theme was loaded without disturbing what it is about to check.
ImGuiStyle darkStyle()
{
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    return style;
}

// A resources folder with empty fonts and the given theme files.
struct ResourcesFixture {
    TempDir dir;
    ResourcesFixture()
    {
        std::filesystem::create_directories(dir / "fonts");
        std::filesystem::create_directories(dir / "themes");
        // This text colour differs from the dark style's in red, green and blue, so a test can
        // tell "Default was loaded" from "no theme was applied".
        writeFileText(dir / "themes/Default.json", R"({"Colors": {"Text": {"X": 0.25, "Y": 0.5, "Z": 0.75, "W": 1}}})");
    }
    // The name goes into the path as it stands, so a test must create the folder itself for a name
    // with a slash.
    void theme(const std::string& name, const std::string& text)
    {
        writeFileText(dir / ("themes/" + name + ".json"), text);
    }
};

TEST(GuiTheme, PartialThemeChangesOnlyItsComponentsAndSlots)
{
    GuiHarness gui;
    TempDir dir;
    // Covers the tolerated oddities in one file: components left out, a boolean as a component, an
    // unknown slot name, a slot that is not an object, and a foreign top-level key. The load
    // succeeds despite them all.
    writeFileText(dir / "t.json", R"({"Colors": {"Text": {"X": 0.5}, "BackgroundTabActive": {"Y": true, "W": 0.5},
                                      "Unknown": {"X": 0.3}, "CheckMark": "not an object"}, "Other": 1})");
    std::string error;
    ASSERT_TRUE(loadThemeFile(dir / "t.json", error)) << error;

    const ImGuiStyle dark = darkStyle();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec4 text = dark.Colors[ImGuiCol_Text];
    // Only X was given, so the other three components must still be the dark style's.
    EXPECT_TRUE(sameColor(style.Colors[ImGuiCol_Text], ImVec4(0.5f, text.y, text.z, text.w)));
    // "BackgroundTabActive" fills TabSelected, TabDimmedSelected and TableHeaderBg (1.90.1 names).
    for (ImGuiCol slot : {ImGuiCol_TabActive, ImGuiCol_TabUnfocusedActive, ImGuiCol_TableHeaderBg}) {
        const ImVec4 before = dark.Colors[slot];
        // The boolean true counts as 1.0 for Y, and W comes from the file; X and Z were left out
        // and stay dark.
        EXPECT_TRUE(sameColor(style.Colors[slot], ImVec4(before.x, 1.0f, before.z, 0.5f))) << slot;
    }
    // The popup background is opaque whatever the theme says (the dark style's is not).
    const ImVec4 popup = dark.Colors[ImGuiCol_PopupBg];
    EXPECT_TRUE(sameColor(style.Colors[ImGuiCol_PopupBg], ImVec4(popup.x, popup.y, popup.z, 1.0f)));
    // Counting over all slots catches a theme entry that spills into a slot not checked above. The
    // five are Text, the three slots filled by "BackgroundTabActive", and PopupBg, which changes
    // by its forced alpha alone.
    int changed = 0;
    for (int slot = 0; slot < ImGuiCol_COUNT; ++slot)
        changed += sameColor(style.Colors[slot], dark.Colors[slot]) ? 0 : 1;
    EXPECT_EQ(changed, 5);
    // The fixed metrics come with every theme.
    EXPECT_EQ(style.WindowPadding.x, 6.0f);
    EXPECT_EQ(style.WindowPadding.y, 0.0f);
    EXPECT_EQ(style.ItemSpacing.y, 1.5f);
    EXPECT_EQ(style.PopupBorderSize, 1.0f);
}

TEST(GuiTheme, SlotsMissingIn190AreKeptForTheDockLayout)
{
    GuiHarness gui;
    TempDir dir;
    writeFileText(dir / "t.json", R"({"Colors": {"BackgroundGaps": {"X": 0.1, "Y": 0.2, "Z": 0.3, "W": 1},
                                      "BackgroundActive": {"X": 0.9, "Y": 0.8, "Z": 0.7, "W": 1},
                                      "StatusActivated": {"X": 0.5, "Y": 0.5, "Z": 0.5, "W": 1}}})");
    std::string error;
    ASSERT_TRUE(loadThemeFile(dir / "t.json", error)) << error;
    // These three colours are read from keptThemeColors, not from the Dear ImGui style.
    EXPECT_TRUE(sameColor(keptThemeColors().dockingEmptyBg, ImVec4(0.1f, 0.2f, 0.3f, 1.0f)));
    EXPECT_TRUE(sameColor(keptThemeColors().dockingPreview, ImVec4(0.9f, 0.8f, 0.7f, 1.0f)));
    EXPECT_TRUE(sameColor(keptThemeColors().textLink, ImVec4(0.5f, 0.5f, 0.5f, 1.0f)));
    // "BackgroundActive" has two targets: the kept docking preview colour above and the
    // NavHighlight slot of the style.
    EXPECT_TRUE(sameColor(ImGui::GetStyle().Colors[ImGuiCol_NavHighlight], ImVec4(0.9f, 0.8f, 0.7f, 1.0f)));

    // The next theme starts again from the dark style, kept colours included.
    writeFileText(dir / "empty.json", "{}");
    // An empty object is a valid theme, so this load succeeds and shows what remains once no entry
    // sets anything.
    ASSERT_TRUE(loadThemeFile(dir / "empty.json", error)) << error;
    EXPECT_FALSE(sameColor(keptThemeColors().dockingEmptyBg, ImVec4(0.1f, 0.2f, 0.3f, 1.0f)));
    EXPECT_TRUE(sameColor(ImGui::GetStyle().Colors[ImGuiCol_NavHighlight], darkStyle().Colors[ImGuiCol_NavHighlight]));
}

TEST(GuiTheme, BrokenFilesFailWithTheirMessage)
{
    GuiHarness gui;
    TempDir dir;
    struct Case {
        const char* text;
        const char* error;
    };
    // The order matters: the check after the loop reads the style that the last case leaves
    // behind. In that case "Text" is applied before "TextDisabled" fails, because nlohmann's
    // default object type iterates its keys in sorted order.
    const Case cases[] = {
        {"[1, 2]", "theme could not be loaded: [json.exception.type_error.306] cannot use value() with array"},
        {"{\"Colors\": ", "theme could not be loaded: [json.exception.parse_error.101]"},
        {R"({"Colors": {"Text": {"X": 0.5}, "TextDisabled": {"X": "red"}}})",
         "theme could not be loaded: [json.exception.type_error.302] type must be number, but is string"},
    };
    for (const Case& c : cases) {
        writeFileText(dir / "t.json", c.text);
        std::string error;
        EXPECT_FALSE(loadThemeFile(dir / "t.json", error)) << c.text;
        // rfind with position 0 can only match at the start, so this is a prefix test; the rest of
        // the parser's message may vary.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // Slots before the failing entry keep their new colours.
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_Text].x, 0.5f);

    std::string error;
    EXPECT_FALSE(loadThemeFile(dir / "missing.json", error));
    EXPECT_EQ(error, "theme file not found: " + (dir / "missing.json").string());
}

TEST(GuiContext, ThemeThatCannotBeLoadedFallsBackToDefault)
{
    struct Case {
        const char* name;
        const char* file; // written as themes/<name>.json when not null
        const char* warning;
    };
    const Case cases[] = {
        {"Missing", nullptr, "[warning] theme file not found: "},
        {"Broken", "[\"Colors\"]", "[warning] theme could not be loaded: "},
        // Names that are not plain file names are never opened.
        {"../Evil", nullptr, "[warning] theme file not found: "},
        {"sub/Evil", nullptr, "[warning] theme file not found: "},
        {"..", nullptr, "[warning] theme file not found: "},
    };
    for (const Case& c : cases) {
        // A fresh context and folder for each case keep one case's style and files from satisfying
        // the next one's checks.
        GuiHarness gui;
        ResourcesFixture resources;
        if (c.file != nullptr) resources.theme(c.name, c.file);
        // Files an escaping name would reach.
        writeFileText(resources.dir / "Evil.json", R"({"Colors": {"Text": {"X": 0.01}}})");
        std::filesystem::create_directories(resources.dir / "themes/sub");
        writeFileText(resources.dir / "themes/sub/Evil.json", R"({"Colors": {"Text": {"X": 0.01}}})");

        GuiSettings settings;
        settings.theme = c.name;
        std::vector<std::string> log;
        configureGuiContext(settings, resources.dir.path(), true,
                            [&](const LogMessage& line) { log.push_back(logLineText(line)); });

        // The caller's settings are rewritten, so they name the theme in use and not the one that
        // failed.
        EXPECT_EQ(settings.theme, "Default") << c.name;
        ASSERT_GE(log.size(), 1u) << c.name;
        // Only the first line is fixed. More may follow, as the fixture's fonts folder is empty.
        EXPECT_EQ(log[0].rfind(c.warning, 0), 0u) << log[0];
        EXPECT_TRUE(sameColor(ImGui::GetStyle().Colors[ImGuiCol_Text], ImVec4(0.25f, 0.5f, 0.75f, 1.0f))) << c.name;
    }
}

TEST(GuiContext, MissingDefaultThemeWarnsOnceAndKeepsTheDarkStyle)
{
    GuiHarness gui;
    ResourcesFixture resources;
    // The settings keep their initial theme name, so here the fallback itself is what cannot be
    // found.
    std::filesystem::remove(resources.dir / "themes/Default.json");
    GuiSettings settings;
    std::vector<std::string> log;
    configureGuiContext(settings, resources.dir.path(), false,
                        [&](const LogMessage& line) { log.push_back(logLineText(line)); });
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0], "[warning] theme file not found: " + (resources.dir / "themes" / "Default.json").string());
    EXPECT_EQ(settings.theme, "Default");
    // The fixture's own text colour would show if the removed file had still been read.
    EXPECT_TRUE(sameColor(ImGui::GetStyle().Colors[ImGuiCol_Text], darkStyle().Colors[ImGuiCol_Text]));
}

TEST(GuiContext, DearImGuiNeverOpensTheLayoutFileAndFontScaleFromSettings)
{
    GuiHarness gui;
    ResourcesFixture resources;
    GuiSettings settings;
    settings.layoutIniPath = (resources.dir / "layout.ini").string();
    settings.uiScale = 1.25f;
    // Runs both playback values over the same context, so the second pass also covers configuring
    // a context that is already configured.
    for (const bool playback : {false, true}) {
        configureGuiContext(settings, resources.dir.path(), playback, {});
        // With a null IniFilename Dear ImGui neither loads nor saves settings by itself, even
        // though the settings name a layout path.
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr) << playback;
        EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.25f);
        EXPECT_NE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard, 0);
    }
}

TEST(GuiTheme, ShippedDefaultThemeLoads)
{
    GuiHarness gui;
    std::string error;
    ASSERT_TRUE(loadThemeFile(std::filesystem::path(KAVRO_SOURCE_DIR) / "resources/themes/Default.json", error))
        << error;
    // Any difference from the dark window background proves that the file's colours arrived,
    // without tying the test to the shipped palette.
    EXPECT_FALSE(sameColor(ImGui::GetStyle().Colors[ImGuiCol_WindowBg], darkStyle().Colors[ImGuiCol_WindowBg]));
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w, 1.0f) << "the file's 0.98 is made opaque";
}

} // namespace
} // namespace kavro_engine::test
