// The Preset Browser: its card layout, labels and hover placement, and the panel driven headless
// with a registry and slots defined here.

#include "editor/presets/preset_browser_panel.hpp"

#include "editor/presets/preset_browser_context.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "document/utf8_path.hpp"
#include "procedural/test_generators.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <set>
#include <string_view>

namespace kavro_engine {
namespace {

using Path = std::filesystem::path;
using test::GuiHarness;

// Checks the browser's layout functions with tables of numbers, then runs the whole panel on a
// fixture. BrowserFixture gives the panel a context of callbacks over its own vectors, so the
// tests see which previews, activations and renames the panel asks for. Tests set the panel's
// public state directly or press its widgets by rebuilding their ImGui ids, which means labels and
// nesting here must match the panel's code. Such a press takes effect on a later frame, so the
// helpers draw a few more before a test looks at the result.
constexpr const char* kBrowser = "Preset Browser";
// ImGui does not display what follows ##, but it belongs to the window's name, so the lookup needs
// the full string.
constexpr const char* kRenamePopup = "Rename Preset##preset_rename";

TEST(PresetBrowserLayout, CardSizeAndColumnsFollowTheWidthAndIconSize)
{
    struct Case {
        float avail;
        float icon;
        float card;
        int columns;
    };
    // The card size stays between 96 and 240, so an icon size of 300 gives 240. In a width of 300
    // an icon size of 200 falls to 96, which leaves room for two columns. 600 with cards of 150
    // gives 3 columns, not 4, because the cards alone do not use up the width. A width of zero
    // still gives one column.
    const Case cases[] = {
        {300, 200, 96, 2}, {900, 300, 240, 3}, {0, 50, 96, 1}, {600, 150, 150, 3}, {2000, 240, 240, 7}};
    for (const Case& c : cases) {
        const PresetCardLayout layout = presetCardLayout(c.avail, c.icon);
        EXPECT_FLOAT_EQ(layout.card, c.card) << c.avail << " " << c.icon;
        EXPECT_EQ(layout.columns, c.columns) << c.avail << " " << c.icon;
    }
}

TEST(PresetBrowserLayout, LabelPrefersTheDisplayNameThenTheFileName)
{
    struct Case {
        const char* displayName;
        const char* path;
        const char* label;
    };
    // The whole .kavro-preset.json ending is removed, or a plain .json. Other dots belong to the
    // name, as in Weeping.willow, and the last case checks that UTF-8 bytes come through
    // unchanged.
    const Case cases[] = {{"", "presets/tree/Oak.kavro-preset.json", "Oak"},
                          {"", "presets/tree/Oak.json", "Oak"},
                          {"Old oak", "presets/tree/Oak.kavro-preset.json", "Old oak"},
                          {"", "presets/tree/Weeping.willow.kavro-preset.json", "Weeping.willow"},
                          {"", "presets/tree/B\xC3\xA4ume.kavro-preset.json", "B\xC3\xA4ume"}};
    for (const Case& c : cases)
        EXPECT_EQ(presetLabel(c.displayName, pathFromUtf8(c.path)), c.label) << c.path;
}

TEST(PresetBrowserLayout, HoverPreviewStaysInsideTheWindowAndLeftOfTheViewport)
{
    HoverPreviewInputs in;
    in.windowX = 0;
    in.windowY = 20;
    in.windowWidth = 700;
    in.windowHeight = 600;
    in.previewWidth = 400;
    in.paddingX = 8;
    in.paddingY = 8;
    in.lineHeightWithSpacing = 17;
    in.itemSpacingY = 4;
    // A viewportLeft of -1 stands for no viewport to keep clear of; 450 puts one inside the
    // window's width of 700.
    for (const float viewportLeft : {-1.0f, 450.0f}) {
        for (const float mouseX : {10.0f, 300.0f, 440.0f, 690.0f}) {
            for (const float mouseY : {25.0f, 400.0f, 615.0f}) {
                in.viewportLeft = viewportLeft;
                in.mouseX = mouseX;
                in.mouseY = mouseY;
                const auto rect = hoverPreviewPlacement(in);
                ASSERT_TRUE(rect);
                // A margin of 2 pixels is kept on each side: 448 beside a viewport at 450,
                // otherwise 700 - 2 = 698. Vertically the window runs from 20 to 620, which gives
                // the limits 22 and 618 below.
                const float right = viewportLeft > 0 ? viewportLeft - 2 : 698;
                EXPECT_GE(rect->x, 2.0f);
                EXPECT_LE(rect->x + rect->width, right + 0.001f) << viewportLeft << " " << mouseX;
                EXPECT_GE(rect->y, 22.0f);
                EXPECT_LE(rect->y + rect->height, 618.001f);
                // At most the preview's 400 plus 8 of padding on both sides.
                EXPECT_LE(rect->width, 416.0f);
                // The height is 317 at every pointer position. With the pointer at y 615 the
                // rectangle therefore has to move up, its top no lower than 301.
                EXPECT_FLOAT_EQ(rect->height, 17 + 280 + 4 + 16);
            }
        }
    }
    // The right limit would be 1 - 2 = -1, left of the smallest allowed x of 2, so the result is
    // empty.
    in.viewportLeft = 1.0f; // the viewport starts right of the window's left edge: no room
    in.windowX = 0;
    EXPECT_FALSE(hoverPreviewPlacement(in));
}

// The panel with a registry of "tree" and "text" and `count` presets of the tree.
struct BrowserFixture {
    GuiHarness gui;
    ProceduralGeneratorRegistry registry;
    PresetBrowserPanel panel;
    PresetBrowserContext ctx;
    std::vector<Path> presets;
    // A member because listPresets returns a reference; a temporary empty list would be gone
    // before the panel reads it.
    const std::vector<Path> none;
    // A set, so asking for the same preset on several frames counts once.
    std::set<Path> previewsAsked;
    std::vector<Path> activated;
    std::vector<std::pair<Path, std::string>> renames;
    ImVec2 windowSize{700.0f, 400.0f};
    std::function<void()> draw;

    // The callbacks and draw capture this, so a fixture must stay where it was built and not be
    // copied or moved.
    explicit BrowserFixture(int count = 30)
    {
        registry.registerGenerator(std::make_shared<test::TestGenerator>("tree"));
        registry.registerGenerator(std::make_shared<test::TestGenerator>("text"));
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "P%02d.kavro-preset.json", i);
            presets.push_back(Path("presets") / "tree" / name);
        }
        ctx.generators = &registry;
        ctx.listPresets = [this](const std::string& generator) -> const std::vector<Path>& {
            return generator == "tree" ? presets : none;
        };
        // An empty preview has no mesh and is not running, which makes the card show its "No
        // preview" text.
        ctx.presetPreview = [this](const Path& preset) {
            previewsAsked.insert(preset);
            return PresetBrowserPreview{};
        };
        ctx.presetActivated = [this](const Path& preset) { activated.push_back(preset); };
        ctx.isProjectLocalPreset = [](const Path&) { return true; };
        // Renames in the list only, with no file touched. The returned path is what the panel
        // selects afterwards, so it must be the same path that now stands in presets.
        ctx.renamePreset = [this](const Path& preset, const std::string& name) {
            renames.emplace_back(preset, name);
            const Path renamed = preset.parent_path() / (name + ".kavro-preset.json");
            std::replace(presets.begin(), presets.end(), preset, renamed);
            return renamed;
        };
        ctx.iconSize = 132.0f;
        ctx.hoverPreviewWidth = 400.0f;
        // The window size is read on each draw, so a test can resize the window by changing
        // windowSize and drawing again.
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(windowSize);
            panel.draw(ctx);
        };
        gui.frames(2, draw);
    }

    // The child window of the generator cards' line, or null.
    static ImGuiWindow* generatorLine()
    {
        // ImGui puts the parent's name, a slash and an id around a child window's name, so only
        // the middle part is compared. It also keeps windows that are no longer drawn, so a result
        // does not prove that the line is visible.
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).find("/generator_cards_") != std::string_view::npos) return window;
        }
        return nullptr;
    }

    void activateGeneratorCard(const char* generator)
    {
        gui.frame([&] {
            // Hashes the id as ImGui does, from the outside in: the line's window, the generator
            // pushed as an id, then the item. If the line is not found nothing is pressed, and the
            // caller's own check has to notice.
            if (ImGuiWindow* line = generatorLine())
                ImGui::ActivateItemByID(ImHashStr("##generator_card", 0, ImHashStr(generator, 0, line->ID)));
            draw();
        });
        gui.frames(2, draw);
    }

    void activate(const char* window, std::initializer_list<const char*> path)
    {
        gui.frame([&] {
            if (ImGuiWindow* found = ImGui::FindWindowByName(window)) {
                // Each part is hashed with the id before it as seed, so the path lists the nested
                // ids from the window down to the item.
                ImGuiID id = found->ID;
                for (const char* part : path)
                    id = ImHashStr(part, 0, id);
                ImGui::ActivateItemByID(id);
            }
            draw();
        });
        gui.frames(2, draw);
    }
};

TEST(PresetBrowserPanel, GeneratorCardsOpenTheGridAndBackReturns)
{
    BrowserFixture t;
    EXPECT_NE(test::capturedText(t.gui, t.draw).find("Choose a generator"), std::string::npos);
    t.activateGeneratorCard("tree");
    EXPECT_EQ(t.panel.selectedGenerator, "tree");
    t.activate(kBrowser, {"< Generators"});
    EXPECT_TRUE(t.panel.selectedGenerator.empty());

    t.panel.selectedGenerator = "text";
    // This preset is not in the generator's empty list, so the next draw must drop the selection.
    t.panel.selectedPreset = "presets/text/Gone.kavro-preset.json";
    const std::string text = test::capturedText(t.gui, t.draw);
    EXPECT_NE(text.find("No presets found for this generator."), std::string::npos);
    EXPECT_EQ(text.find("Selected:"), std::string::npos);
    EXPECT_TRUE(t.panel.selectedPreset.empty());

    // A generator that is not registered sends the panel back to the choice of generators.
    t.panel.selectedGenerator = "removed";
    t.gui.frames(1, t.draw);
    EXPECT_TRUE(t.panel.selectedGenerator.empty());
}

// A window narrower than the line of generator cards scrolls it with a visible scrollbar, and the
// last card can be scrolled to and chosen.
TEST(PresetBrowserPanel, ANarrowWindowScrollsTheGeneratorCards)
{
    BrowserFixture t;
    t.windowSize = ImVec2(300.0f, 400.0f);
    // ImGui sizes scrollbars from the contents of earlier frames, so the new width needs a few
    // frames to settle.
    t.gui.frames(3, t.draw);
    ImGuiWindow* line = BrowserFixture::generatorLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->ScrollbarX);
    EXPECT_GT(line->ScrollMax.x, 0.0f);
    // The whole card height stays visible above the scrollbar.
    EXPECT_GE(line->InnerRect.GetHeight(), 150.0f);
    ImGui::SetScrollX(line, line->ScrollMax.x);
    t.gui.frames(2, t.draw);
    t.activateGeneratorCard("text");
    EXPECT_EQ(t.panel.selectedGenerator, "text");

    t.panel.selectedGenerator.clear();
    t.windowSize = ImVec2(700.0f, 400.0f); // both cards fit: no scrollbar
    t.gui.frames(3, t.draw);
    line = BrowserFixture::generatorLine();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->ScrollbarX);
}

TEST(PresetBrowserPanel, CardsOutOfViewAskNoPreview)
{
    BrowserFixture t;
    t.panel.selectedGenerator = "tree";
    t.gui.frames(2, t.draw);
    // Forget what the first frames asked for, so that the set describes a single settled frame.
    t.previewsAsked.clear();
    t.gui.frames(1, t.draw);
    EXPECT_TRUE(t.previewsAsked.contains(t.presets.front()));
    EXPECT_FALSE(t.previewsAsked.contains(t.presets.back()));
    EXPECT_LT(t.previewsAsked.size(), t.presets.size() / 2);
    EXPECT_NE(test::capturedText(t.gui, t.draw).find("No preview"), std::string::npos);
}

TEST(PresetBrowserPanel, SelectingALabelActivatesAndRenameNeedsAName)
{
    BrowserFixture t(3);
    t.panel.selectedGenerator = "tree";
    t.gui.frames(2, t.draw);
    // Click the picture of the second card (cards are child windows "card" in the order drawn).
    std::vector<ImGuiWindow*> cards;
    for (ImGuiWindow* window : GImGui->Windows) {
        // The slash keeps the generator_cards line out of the match, and Active leaves out windows
        // not drawn in the latest frame.
        if (window->Active && std::string_view(window->Name).find("/card_") != std::string_view::npos)
            cards.push_back(window);
    }
    ASSERT_EQ(cards.size(), 3u);
    // Sorting by x gives the preset order only while all cards stand in one row, which three do at
    // this window size.
    std::sort(cards.begin(), cards.end(), [](auto* a, auto* b) { return a->Pos.x < b->Pos.x; });
    t.gui.click(ImVec2(cards[1]->Pos.x + 20.0f, cards[1]->Pos.y + 20.0f));
    t.gui.frames(3, t.draw);
    EXPECT_EQ(t.activated, std::vector<Path>{t.presets[1]});
    EXPECT_EQ(t.panel.selectedPreset, t.presets[1]);
    EXPECT_NE(test::capturedText(t.gui, t.draw).find("Selected: P01"), std::string::npos);

    t.activate(kBrowser, {"Rename"});
    ASSERT_EQ(t.panel.renameTarget, t.presets[1]);
    EXPECT_STREQ(t.panel.renameBuffer.text.data(), "P01");
    EXPECT_TRUE(test::windowIsOpen(kRenamePopup));

    // An empty name must do nothing: no rename is asked for, and both the popup and its target
    // stay for another try.
    t.panel.renameBuffer.text.fill('\0');
    t.activate(kRenamePopup, {"Rename"});
    EXPECT_TRUE(t.renames.empty());
    EXPECT_TRUE(test::windowIsOpen(kRenamePopup));
    EXPECT_FALSE(t.panel.renameTarget.empty());

    std::snprintf(t.panel.renameBuffer.text.data(), t.panel.renameBuffer.text.size(), "Birch");
    t.activate(kRenamePopup, {"Rename"});
    ASSERT_EQ(t.renames.size(), 1u);
    EXPECT_EQ(t.renames[0].second, "Birch");
    // The selection follows the path that renamePreset returned, not the old one.
    EXPECT_EQ(t.panel.selectedPreset, Path("presets/tree/Birch.kavro-preset.json"));
    EXPECT_TRUE(t.panel.renameTarget.empty());
    t.gui.frames(1, t.draw);
    EXPECT_FALSE(test::windowIsOpen(kRenamePopup));
}

} // namespace
} // namespace kavro_engine
