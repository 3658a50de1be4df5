// The runtime's editor configuration: loading at start-up, saving with the window's state, and the
// interface scale steps.

#include "editor/core/runtime.hpp"
#include "support/log_lines.hpp"

#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// Parses the file afresh on each call, so a test sees what reached the disk and not the runtime's
// own state; text that is not valid JSON throws and fails the calling test.
nlohmann::json readConfig(RuntimeFixture& f)
{
    return nlohmann::json::parse(test::readFileText(f->editorConfigPath()));
}

TEST(RuntimeConfig, LoadsBesideTheProjectFileAndLogsABrokenFile)
{
    RuntimeFixture f;
    EXPECT_EQ(f->editorConfigPath(), f.folder / "editor.config.json");
    test::writeFileText(f->editorConfigPath(), R"({"viewportZoom": 2, "timelineFollow": true})");
    f->loadEditorConfig();
    EXPECT_EQ(f->ui.viewportZoom, 2.0f);
    EXPECT_TRUE(f->timeline.follow);

    // This is well-formed JSON with a string where a number belongs, so the failure comes from the
    // value's type, not from parsing.
    test::writeFileText(f->editorConfigPath(), R"({"uiScale": "large"})");
    // Moved off 1.0 first, so that the 1.0 expected below shows the failed load resets the scale
    // and does not just leave it alone.
    f->ui.gui.uiScale = 2.0f;
    f->loadEditorConfig();
    EXPECT_EQ(f->ui.gui.uiScale, 1.0f);
    // A result of 0 from rfind at position 0 means the line starts with this text; the error
    // detail after it is left open.
    EXPECT_EQ(logLineText(f->document.logLines.back()).rfind("[warning] Editor config could not be loaded: ", 0), 0u);
}

TEST(RuntimeConfig, SavesTheMaximisedWindowWithItsLastWindowedSize)
{
    RuntimeFixture f;
    f->ui.placement.windowedWidth = 1100;
    f->ui.placement.windowedHeight = 650;
    // The window reports itself maximised at 2560 by 1400, yet the saved size must stay 1100 by
    // 650.
    f->services.windowGeometry = [] { return std::optional{EditorWindowGeometry{true, 2560, 1400}}; };
    f->saveEditorConfig();
    const nlohmann::json config = readConfig(f);
    EXPECT_EQ(config.at("windowMaximized"), true);
    EXPECT_EQ(config.at("windowedWidth"), 1100);
    EXPECT_EQ(config.at("windowedHeight"), 650);
}

TEST(RuntimeConfig, UiScaleStepsLogAndWriteOnlyInTheEditor)
{
    RuntimeFixture editor;
    editor->adjustUiScale(kUiScaleStep);
    EXPECT_EQ(logLineText(editor->document.logLines.back()), "[info] UI font scale: 110%");
    EXPECT_FLOAT_EQ(readConfig(editor).at("uiScale").get<float>(), 1.1f);

    // At the limit nothing changes, nothing is written and nothing logged.
    editor->ui.gui.uiScale = 4.0f;
    // The first step wrote this file; with it removed, finding it again would mean the step at the
    // limit had saved.
    std::filesystem::remove(editor->editorConfigPath());
    const std::size_t logSize = editor->document.logLines.size();
    editor->adjustUiScale(kUiScaleStep);
    EXPECT_EQ(editor->document.logLines.size(), logSize);
    EXPECT_FALSE(std::filesystem::exists(editor->editorConfigPath()));

    // In playback the step still applies and is logged, 1.0 to 0.9, but no configuration file
    // appears.
    RuntimeFixture playback(Project{}, ApplicationMode::Playback);
    playback->adjustUiScale(-kUiScaleStep);
    EXPECT_EQ(playback->ui.gui.uiScale, 0.9f);
    EXPECT_EQ(logLineText(playback->document.logLines.back()), "[info] UI font scale: 90%");
    EXPECT_FALSE(std::filesystem::exists(playback->editorConfigPath()));
}

} // namespace
} // namespace kavro_engine
