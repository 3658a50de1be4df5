// The interface fonts in the atlas, with the real font files the resources folder ships.

#include "support/gui/gui_harness.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "window/gui_fonts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine::test {
namespace {

// Checks which fonts the loader leaves in the Dear ImGui atlas, and which one a frame draws with,
// for a full fonts folder, partly filled ones and a missing one. Each test creates a GuiHarness
// first, since the atlas belongs to the current Dear ImGui context. It then calls loadUiFonts,
// calls gui.rebuildFonts and compares the atlas by debug name.
const std::filesystem::path kShippedFonts = std::filesystem::path(KAVRO_SOURCE_DIR) / "resources" / "fonts";

// A fonts folder holding the named shipped fonts.
void copyFonts(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    std::filesystem::create_directories(folder);
    for (const std::string& name : names)
        std::filesystem::copy_file(kShippedFonts / name, folder / name);
}

// Names come back in atlas order with their pixel size, so one comparison pins which fonts were
// loaded, in what order and how large.
std::vector<std::string> atlasFontNames()
{
    std::vector<std::string> names;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        names.emplace_back(font->GetDebugName());
    return names;
}

TEST(GuiFonts, AllFourFontsWithInterRegularAsDefault)
{
    GuiHarness gui;
    std::string error;
    ASSERT_TRUE(loadUiFonts(kShippedFonts, error)) << error;
    gui.rebuildFonts();
    EXPECT_EQ(atlasFontNames(), (std::vector<std::string>{"Inter-Regular.ttf, 18px", "Inter-SemiBold.ttf, 18px",
                                                          "Inter-Light.ttf, 30px", "JetBrainsMono-Regular.ttf, 18px"}));
    ASSERT_NE(monoFont(), nullptr);
    EXPECT_EQ(std::string(monoFont()->GetDebugName()), "JetBrainsMono-Regular.ttf, 18px");
    // ImGui::GetFont only has a meaningful answer inside a frame, so the draw callback captures
    // it; with nothing pushed, it is the default font.
    ImFont* inUse = nullptr;
    gui.frame([&] { inUse = ImGui::GetFont(); });
    EXPECT_EQ(std::string(inUse->GetDebugName()), "Inter-Regular.ttf, 18px");
}

TEST(GuiFonts, WithoutInterRegularTheBuiltInFontComesLastAndSemiBoldIsUsed)
{
    GuiHarness gui;
    TempDir dir;
    copyFonts(dir / "fonts", {"Inter-SemiBold.ttf", "Inter-Light.ttf", "JetBrainsMono-Regular.ttf"});
    // A reload after a full load must not keep the old default font.
    std::string error;
    ASSERT_TRUE(loadUiFonts(kShippedFonts, error));
    // False here means Inter-Regular is missing, not that nothing was loaded: the three copied
    // fonts still reach the atlas.
    EXPECT_FALSE(loadUiFonts(dir / "fonts", error));
    EXPECT_EQ(error, "Inter fonts not found in: " + (dir / "fonts").string());
    gui.rebuildFonts();
    // Four names rather than eight show that the second load replaced the first one's fonts.
    EXPECT_EQ(atlasFontNames(), (std::vector<std::string>{"Inter-SemiBold.ttf, 18px", "Inter-Light.ttf, 30px",
                                                          "JetBrainsMono-Regular.ttf, 18px", "ProggyClean.ttf, 13px"}));
    ImFont* inUse = nullptr;
    gui.frame([&] { inUse = ImGui::GetFont(); });
    EXPECT_EQ(std::string(inUse->GetDebugName()), "Inter-SemiBold.ttf, 18px");
}

TEST(GuiFonts, WithoutTheMonospaceFileMonoFontIsNull)
{
    GuiHarness gui;
    TempDir dir;
    copyFonts(dir / "fonts", {"Inter-Regular.ttf"});
    std::string error;
    // Inter-Regular alone is enough for success; a missing monospace file shows only as a null
    // monoFont.
    EXPECT_TRUE(loadUiFonts(dir / "fonts", error));
    EXPECT_EQ(monoFont(), nullptr);
    EXPECT_EQ(addFontIfExists(dir / "fonts", "Nothing.ttf", 12.0f), nullptr);
    // A FIFO under a font's name is skipped without blocking, as a missing font is.
    if (makeFifo(dir / "fonts" / "Fifo.ttf")) {
        EXPECT_EQ(addFontIfExists(dir / "fonts", "Fifo.ttf", 12.0f), nullptr);
    }
    // This folder was never created. The load fails, and the Inter-Regular of the load above gives
    // way to the built-in font.
    EXPECT_FALSE(loadUiFonts(dir / "empty", error));
    gui.rebuildFonts();
    EXPECT_EQ(atlasFontNames(), (std::vector<std::string>{"ProggyClean.ttf, 13px"}));
}

} // namespace
} // namespace kavro_engine::test
