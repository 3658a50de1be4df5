// The layout file is written from Dear ImGui's settings, never through a link planted under its name.

#include "window/layout_ini_writer.hpp"

#include "support/gui/gui_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavro_engine {
namespace {

// Draws a small window so that Dear ImGui has settings to save, then checks when the layout file
// is written and what becomes of links at its path. At least one frame has to run before
// writeLayoutIni succeeds. The tests look for the "[Window][Panel]" section, which comes from the
// window drawn here.
void drawPanel()
{
    ImGui::Begin("Panel");
    ImGui::Text("layout");
    ImGui::End();
}

TEST(LayoutIniWriter, ALinkPlantedAsTheLayoutFileIsReplacedNotWrittenThrough)
{
    test::TempDir outside;
    test::TempDir project;
    test::writeFileText(outside / "victim.txt", "outside");
    const std::filesystem::path layout = project / "editor.layout.ini";
    std::filesystem::create_symlink(outside / "victim.txt", layout);
    // The temporary name beside the layout file is planted too, since a write through either link
    // would change victim.txt.
    std::filesystem::create_symlink(outside / "victim.txt", project / "editor.layout.ini.tmp");

    test::GuiHarness gui;
    EXPECT_FALSE(writeLayoutIni(layout)); // before the first frame the settings are not loaded
    gui.frames(2, drawPanel);
    ASSERT_TRUE(writeLayoutIni(layout));
    EXPECT_EQ(test::readFileText(outside / "victim.txt"), "outside");
    EXPECT_FALSE(std::filesystem::is_symlink(layout));
    EXPECT_FALSE(std::filesystem::exists(project / "editor.layout.ini.tmp"));
    EXPECT_NE(test::readFileText(layout).find("[Window][Panel]"), std::string::npos);
}

TEST(LayoutIniWriter, WritesWhenDearImGuiAsksAndClearsTheRequest)
{
    test::TempDir project;
    const std::filesystem::path layout = project / "editor.layout.ini";
    test::GuiHarness gui;
    gui.frames(2, drawPanel);
    // Two frames have added the window, but Dear ImGui delays its save request by a timer, so
    // nothing is due and no file appears.
    EXPECT_FALSE(writeLayoutIniWhenDue(layout));
    EXPECT_FALSE(std::filesystem::exists(layout));

    // Raising the flag by hand stands in for that timer.
    gui.io().WantSaveIniSettings = true;
    EXPECT_TRUE(writeLayoutIniWhenDue(layout));
    // Dear ImGui leaves clearing this flag to the application; if it stayed set, every later call
    // would write again.
    EXPECT_FALSE(gui.io().WantSaveIniSettings);
    EXPECT_NE(test::readFileText(layout).find("[Window][Panel]"), std::string::npos);
}

} // namespace
} // namespace kavro_engine
