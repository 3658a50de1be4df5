// The configuration file's reader and writer: defaults, clamps, the window key pairs, choice names,
// the written form and the temporary-file protocol.

#include "editor/core/editor_config_json.hpp"

#include "editor/core/editor_constants.hpp"
#include "platform/file_name_limit.hpp"
#include "support/file_size_limit.hpp"
#include "support/long_file_names.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavro_engine {
namespace {

using test::readFileText;
using test::TempDir;
using test::writeFileText;

// Takes editor settings through JSON text and back, with the outcome reported as a warning string
// that is empty on success. For the reading tests loadText writes a text to a temporary folder,
// loads it over preset values and returns them in this struct with the warning. The writing tests
// save a state and look at the file itself, then load it into a second state. The window tests run
// captureWindowState before editorConfigJson, because the capture decides which size the written
// keys carry.
struct LoadedConfig {
    EditorUiState values;
    bool sync = kTimelineSyncDefault;
    bool follow = kTimelineFollowDefault;
    std::string warning;
};

// Loads a file holding `text` over a window the project sized 1920 x 1080.
LoadedConfig loadText(const std::string& text)
{
    TempDir dir;
    writeFileText(dir / "editor.config.json", text);
    LoadedConfig loaded;
    loaded.values.windowWidth = 1920;
    loaded.values.windowHeight = 1080;
    // The target refers to the members of `loaded`, so what the loader reads shows up in the
    // returned struct.
    loaded.warning =
        loadEditorConfigFile(dir / "editor.config.json", ProjectFolder((dir / "editor.config.json").parent_path()),
                             {loaded.values, loaded.sync, loaded.follow});
    return loaded;
}

TEST(EditorConfigJson, ReadsWindowSizeThroughBothKeyPairs)
{
    struct Case {
        const char* text;
        int width;
        int height;
    };
    // Keys that are absent leave the 1920 x 1080 given by loadText. Widths are held to 640 to 3840
    // and heights to 360 to 2160, so 5000 x 100 becomes 3840 x 360. Where both pairs are present
    // the windowed one wins: 1500 over 1000.
    const Case cases[] = {
        {R"({})", 1920, 1080},
        {R"({"windowWidth": 1000})", 1000, 1080},
        {R"({"windowWidth": 5000, "windowHeight": 100})", 3840, 360},
        {R"({"windowWidth": 1000, "windowedWidth": 1500})", 1500, 1080},
        {R"({"windowedWidth": 100, "windowedHeight": 9000})", 640, 2160},
    };
    for (const Case& c : cases) {
        const LoadedConfig loaded = loadText(c.text);
        EXPECT_EQ(loaded.warning, "") << c.text;
        EXPECT_EQ(loaded.values.windowWidth, c.width) << c.text;
        EXPECT_EQ(loaded.values.windowHeight, c.height) << c.text;
    }
}

TEST(EditorConfigJson, ClampsNumbersAndMapsChoices)
{
    // The numbers lie outside their ranges on purpose and must land on the nearest limit: scale 10
    // becomes 4, zoom 0.5 becomes 1, icon size 10 becomes 96.
    const LoadedConfig loaded = loadText(R"({"uiScale": 10, "viewportZoom": 0.5, "viewportPanX": -1e9,
        "presetHoverPreviewWidth": 1000, "presetBrowserIconSize": 10, "screenshotResolution": "4K",
        "previewBackground": "gray", "inspectorPreviewAspect": "16:9", "timelineAudioView": "spectrogram",
        "timelineSync": false, "timelineFollow": true, "theme": "Night", "assetFilters": ["b", "a"]})");
    EXPECT_EQ(loaded.warning, "");
    EXPECT_EQ(loaded.values.gui.uiScale, 4.0f);
    EXPECT_EQ(loaded.values.viewportZoom, 1.0f);
    EXPECT_EQ(loaded.values.viewportPanX, -100000.0f);
    EXPECT_EQ(loaded.values.presetHoverPreviewWidth, 900.0f);
    EXPECT_EQ(loaded.values.presetBrowserIconSize, 96.0f);
    // The short "4K" is accepted for the choice that is written in full as "4K (3840x2160)" below.
    EXPECT_EQ(loaded.values.screenshotResolution, 1);
    EXPECT_EQ(loaded.values.previewBackground, 0); // names compare exactly: "gray" is not "Gray"
    EXPECT_EQ(loaded.values.inspectorPreviewAspect, 2);
    EXPECT_EQ(loaded.values.timelineAudioView, 1);
    EXPECT_FALSE(loaded.sync);
    EXPECT_TRUE(loaded.follow);
    EXPECT_EQ(loaded.values.gui.theme, "Night");
    EXPECT_EQ(loaded.values.assetFilters, (std::unordered_set<std::string>{"a", "b"}));

    // Choices are held as indices and written as names, so the unmatched "gray", read as index 0,
    // comes out as "Checkerboard".
    const nlohmann::json written = editorConfigJson(loaded.values, loaded.sync, loaded.follow);
    EXPECT_EQ(written.at("screenshotResolution"), "4K (3840x2160)");
    EXPECT_EQ(written.at("previewBackground"), "Checkerboard");
}

TEST(EditorConfigJson, BrokenFilesWarnKeepEarlierValuesAndResetTheScale)
{
    struct Case {
        const char* text;
        const char* warningStart;
    };
    // The files fail in different ways: a wrong type in the first key, a wrong type after two good
    // keys, an array in place of the object, and a comment, which JSON does not allow.
    const Case cases[] = {
        {R"({"uiScale": "big"})", "Editor config could not be loaded: "},
        {R"({"uiScale": 2, "viewportZoom": 3, "focusMode": 1})", "Editor config could not be loaded: "},
        {R"([1, 2])", "Editor config could not be loaded: "},
        {R"({"uiScale": 2, // comment
           })",
         "Editor config could not be loaded: "},
    };
    for (const Case& c : cases) {
        const LoadedConfig loaded = loadText(c.text);
        // rfind with position 0 tests for a prefix; the rest of the message stays open.
        EXPECT_EQ(loaded.warning.rfind(c.warningStart, 0), 0u) << loaded.warning;
        // The second and fourth cases ask for a scale of 2 and still end at 1, so a broken file
        // cannot leave the interface at a scale it set.
        EXPECT_EQ(loaded.values.gui.uiScale, 1.0f) << c.text;
    }
    // Values read before the wrong key stay.
    EXPECT_EQ(loadText(cases[1].text).values.viewportZoom, 3.0f);
}

TEST(EditorConfigJson, MissingFileKeepsEveryDefault)
{
    TempDir dir;
    EditorUiState values;
    // A scale of 2 tells the outcomes apart: a missing file leaves it alone, while a broken one
    // would put it back to 1.
    values.gui.uiScale = 2.0f;
    bool sync = false;
    bool follow = true;
    EXPECT_EQ(loadEditorConfigFile(dir / "editor.config.json",
                                   ProjectFolder((dir / "editor.config.json").parent_path()), {values, sync, follow}),
              "");
    EXPECT_EQ(values.gui.uiScale, 2.0f);
    EXPECT_FALSE(sync);
}

TEST(EditorConfigJson, WritesAll25KeysSortedAndReadsThemBack)
{
    TempDir dir;
    EditorUiState values;
    values.gui.uiScale = 1.25f;
    values.windowWidth = 1600;
    // Differs from windowWidth so the two keys can be told apart in the file. On reading back, the
    // windowed 1500 replaces the 1600 in windowWidth.
    values.placement.windowedWidth = 1500;
    values.assetFilters = {"svg", "raster", "obj"};
    values.screenshotResolution = 2;
    values.timelineAudioView = 7; // out of range: written as the first name
    ASSERT_EQ(saveEditorConfigFile(dir / "editor.config.json", values, false, true), "");

    const std::string text = readFileText(dir / "editor.config.json");
    EXPECT_EQ(text.back(), '\n');
    // An unordered set has no order of its own, so the writer sorts the names: svg, raster, obj go
    // in and obj, raster, svg come out. The same settings therefore give the same text.
    EXPECT_NE(text.find("\n  \"assetFilters\": [\n    \"obj\",\n    \"raster\",\n    \"svg\"\n  ],"),
              std::string::npos);
    const nlohmann::json document = nlohmann::json::parse(text);
    ASSERT_EQ(document.size(), 25u);
    std::string previous;
    for (const auto& [key, value] : document.items()) {
        EXPECT_LT(previous, key);
        previous = key;
    }
    EXPECT_EQ(document.at("windowWidth"), 1600);
    EXPECT_EQ(document.at("windowedWidth"), 1500);
    EXPECT_EQ(document.at("screenshotResolution"), "8K (7680x4320)");
    EXPECT_EQ(document.at("timelineAudioView"), "waveform");
    // After a successful save no temporary file may be left beside the configuration.
    EXPECT_FALSE(dir.path().empty() || std::filesystem::exists(dir / "editor.config.json.tmp"));

    EditorUiState reread;
    // Both flags start opposite to the saved values, so the load has to change them to pass.
    bool sync = true;
    bool follow = false;
    EXPECT_EQ(loadEditorConfigFile(dir / "editor.config.json",
                                   ProjectFolder((dir / "editor.config.json").parent_path()), {reread, sync, follow}),
              "");
    EXPECT_EQ(reread.gui.uiScale, 1.25f);
    EXPECT_EQ(reread.windowWidth, 1500);
    EXPECT_EQ(reread.assetFilters, values.assetFilters);
    EXPECT_EQ(reread.screenshotResolution, 2);
    EXPECT_FALSE(sync);
    EXPECT_TRUE(follow);
}

TEST(EditorConfigJson, UnwritableTemporaryFileWarnsAndKeepsTheOldFile)
{
    TempDir dir;
    // A name one past the longest the folder takes: no temporary file of it can be created.
    const std::filesystem::path tooLong = dir / test::fileNameOfLength(fileNameLimit(dir.path()) + 1, ".config.json");
    // The failure comes back as text, not as an exception, and "opened" or "written" tells which
    // stage failed.
    EXPECT_EQ(saveEditorConfigFile(tooLong, EditorUiState{}, true, false),
              "Editor config could not be saved: config file cannot be opened");
}

TEST(EditorConfigJson, AWriteThatFailsOnTheWayWarnsAndKeepsTheOldFile)
{
    TempDir dir;
    const std::filesystem::path file = dir / "editor.config.json";
    writeFileText(file, "old");
    {
        // Sixteen bytes let the file be opened but are too few for the JSON, so the failure comes
        // during the write. The block ends the limit before the old file is read back.
        test::ScopedFileSizeLimit full(16);
        if (!full.active()) GTEST_SKIP() << "no limit on the size of written files can be set here to fill the disk";
        EXPECT_EQ(saveEditorConfigFile(file, EditorUiState{}, true, false),
                  "Editor config could not be saved: config file cannot be written");
    }
    // The old text survives because the new one goes to the temporary file first; writing straight
    // into the target would have destroyed it.
    EXPECT_EQ(readFileText(file), "old");
}

TEST(EditorConfigJson, CapturesTheWindowBeforeSaving)
{
    EditorUiState maximised;
    maximised.placement.windowedWidth = 1100;
    maximised.placement.windowedHeight = 700;
    // A maximised window reports 2560 x 1400, but that is not the size to return to, so the
    // windowed 1100 x 700 stays.
    captureWindowState(maximised, EditorWindowGeometry{true, 2560, 1400});
    EXPECT_TRUE(maximised.placement.maximized);
    EXPECT_EQ(editorConfigJson(maximised, true, false).at("windowedWidth"), 1100);

    EditorUiState windowed;
    // An ordinary window updates both pairs, as the windowed width and the plain height below
    // show.
    captureWindowState(windowed, EditorWindowGeometry{false, 1024, 600});
    EXPECT_FALSE(windowed.placement.maximized);
    EXPECT_EQ(windowed.placement.windowedWidth, 1024);
    EXPECT_EQ(windowed.windowHeight, 600);

    // Opened fitted to a smaller screen: the saved size stays until the window takes another size.
    EditorUiState fitted;
    fitted.windowWidth = fitted.placement.windowedWidth = 1920;
    fitted.windowHeight = fitted.placement.windowedHeight = 1080;
    fitted.placement.fittedWidth = 1280;
    fitted.placement.fittedHeight = 720;
    // The window has exactly the fitted size, so this does not count as a resize and 1920 x 1080
    // is still written.
    captureWindowState(fitted, EditorWindowGeometry{false, 1280, 720});
    EXPECT_EQ(editorConfigJson(fitted, true, false).at("windowedWidth"), 1920);
    EXPECT_EQ(editorConfigJson(fitted, true, false).at("windowedHeight"), 1080);
    captureWindowState(fitted, EditorWindowGeometry{false, 1200, 700});
    EXPECT_EQ(editorConfigJson(fitted, true, false).at("windowedWidth"), 1200);
    EXPECT_EQ(fitted.windowHeight, 700);
    // The same 1280 x 720 is now taken as a real size: the exception for the fitted size ended
    // with the resize to 1200 x 700.
    captureWindowState(fitted, EditorWindowGeometry{false, 1280, 720});
    EXPECT_EQ(fitted.placement.windowedWidth, 1280);

    // Fullscreen, with or without a window: both pairs carry the windowed size.
    for (const auto& window :
         {std::optional<EditorWindowGeometry>{}, std::optional{EditorWindowGeometry{false, 3840, 2160}}}) {
        EditorUiState fullscreen;
        fullscreen.placement.fullscreen = true;
        fullscreen.windowWidth = 3840;
        fullscreen.placement.windowedWidth = 1280;
        fullscreen.placement.windowedHeight = 720;
        captureWindowState(fullscreen, window);
        // The stale 3840 in windowWidth must not reach the file, since a later start would take it
        // for the size of the window.
        const nlohmann::json written = editorConfigJson(fullscreen, true, false);
        EXPECT_EQ(written.at("windowWidth"), 1280);
        EXPECT_EQ(written.at("windowedHeight"), 720);
    }
}

TEST(EditorConfigJson, StepsTheInterfaceScaleWithinItsLimits)
{
    EXPECT_FLOAT_EQ(steppedUiScale(1.0f, kUiScaleStep), 1.1f);
    EXPECT_EQ(steppedUiScale(4.0f, kUiScaleStep), 4.0f);
    // A full step down would give 0.7, which is below the lower limit of 0.75.
    EXPECT_EQ(steppedUiScale(0.8f, -kUiScaleStep), 0.75f);
    EXPECT_EQ(uiScaleLogLine(steppedUiScale(1.0f, kUiScaleStep)), "UI font scale: 110%");
}

} // namespace
} // namespace kavro_engine
