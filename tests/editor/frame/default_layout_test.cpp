// The default layout on the example project at the window sizes people open it at: the Viewport
// keeps most of the height, no button, field or header in a panel is cut at a window's edge or lies
// over another, and every text a panel, menu or popup draws lies whole inside the rectangle it is
// clipped to (a field's value inside the field, a combo's preview inside its box, a label inside
// its window).

#include "document/project_file.hpp"
#include "editor/core/runtime.hpp"
#include "editor/frame/dock_layout.hpp"
#include "editor/presets/preset_browser_panel.hpp"
#include "procedural/procedural_constants.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/gui/item_recorder.hpp"
#include "support/gui/text_recorder.hpp"
#include "support/temp_dir.hpp"
#include "window/gui_fonts.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::ItemRecorder;
using test::RecordedItem;
using test::RecordedText;
using test::TextRecorder;

struct LayoutCase {
    ImVec2 display;
    float uiScale;
    float viewportShare; // of the work area's height, at least
};

const LayoutCase kLayoutCases[] = {
    {ImVec2(1280, 720), 1.0f, 0.45f},
    {ImVec2(1920, 1080), 1.0f, 0.55f},
    {ImVec2(1920, 1080), 1.5f, 0.55f},
};

// The example project in a folder of its own, in the editor with the shipped fonts at a UI scale.
struct ExampleEditor {
    test::TempDir folder;
    GuiHarness gui;
    std::unique_ptr<EditorApp::Runtime> runtime;

    explicit ExampleEditor(const LayoutCase& layout) : gui(GuiHarnessOptions{layout.display})
    {
        fs::copy(fs::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour", folder.path(), fs::copy_options::recursive);
        const fs::path file = folder / "project.kavro.json";
        RuntimeServices services;
        services.clock = [] { return 0.0; };
        services.frameDelta = [] { return 1.0f / 60.0f; };
        services.setWindowShouldClose = [](bool) {};
        services.audioBackend = AudioBackend::Null;
        runtime = std::make_unique<EditorApp::Runtime>(loadProject(file), file, ApplicationMode::Editor, folder.path(),
                                                       LaunchFlags{}, std::move(services));
        std::string error;
        EXPECT_TRUE(loadUiFonts(fs::path(KAVRO_SOURCE_DIR) / "resources" / "fonts", error)) << error;
        gui.rebuildFonts();
        ImGui::GetIO().FontGlobalScale = layout.uiScale;
        runtime->ui.gui.uiScale = layout.uiScale;
    }

    void frames(int count)
    {
        gui.frames(count, [&] { runtime->drawUi(); });
    }
};

bool isDockedWindow(const ImGuiWindow* window)
{
    const std::string_view root = window->RootWindow->Name;
    return std::any_of(std::begin(kDockedWindows), std::end(kDockedWindows),
                       [&](const DockedWindow& docked) { return root == docked.name; });
}

bool shown(const ImGuiWindow* window)
{
    for (const ImGuiWindow* w = window; w; w = w->ParentWindow) {
        if (!w->Active || w->Hidden) return false;
    }
    return true;
}

// Where a window's contents can be seen: inside its own edges and those of every window holding it,
// below the title bars, beside the scrollbars.
ImRect visibleArea(const ImGuiWindow* window)
{
    ImRect area = window->InnerRect;
    for (const ImGuiWindow* w = window->ParentWindow; w; w = w->ParentWindow)
        area.ClipWithFull(w->InnerRect);
    return area;
}

std::string describe(const RecordedItem& item)
{
    std::ostringstream out;
    out << '"' << (item.label.empty() ? "(no label)" : item.label) << "\" in " << item.window->Name << " at ("
        << item.rect.Min.x << ", " << item.rect.Min.y << ")-(" << item.rect.Max.x << ", " << item.rect.Max.y << ")";
    return out.str();
}

// The window itself, its title bar, scrollbars and resize grips and borders.
bool isWindowFrame(ImGuiWindow* window, ImGuiID id)
{
    if (id == window->ID || id == window->MoveId || id == window->ChildId) return true;
    if (id == ImGui::GetWindowScrollbarID(window, ImGuiAxis_X) ||
        id == ImGui::GetWindowScrollbarID(window, ImGuiAxis_Y))
        return true;
    for (int n = 0; n < 4; ++n) {
        if (id == ImGui::GetWindowResizeCornerID(window, n)) return true;
        if (id == ImGui::GetWindowResizeBorderID(window, static_cast<ImGuiDir>(n))) return true;
    }
    return false;
}

// Items of the docked windows that show in their window's visible area.
std::vector<RecordedItem> visibleItems(const std::vector<RecordedItem>& items)
{
    std::vector<RecordedItem> out;
    for (const RecordedItem& item : items) {
        ImGuiWindow* window = item.window;
        if (!window || !isDockedWindow(window) || !shown(window)) continue;
        if (isWindowFrame(window, item.id)) continue;
        const ImRect area = visibleArea(window);
        if (item.rect.Max.y <= area.Min.y || item.rect.Min.y >= area.Max.y) continue; // scrolled away
        if (item.rect.GetWidth() <= 0.0f || item.rect.GetHeight() <= 0.0f) continue;
        out.push_back(item);
    }
    return out;
}

// A control laid over a wider row or header (copy buttons at a section header's end, a check box
// at a row's end) is part of the design as long as it leaves the row's label uncovered; the label
// is taken to start after a tree node's arrow.
bool overlaidBesideTheLabel(const RecordedItem& a, const RecordedItem& b)
{
    const RecordedItem& row = a.rect.GetWidth() >= b.rect.GetWidth() ? a : b;
    const RecordedItem& control = &row == &a ? b : a;
    if (control.rect.Min.x < row.rect.Min.x || control.rect.Max.x > row.rect.Max.x + 0.5f) return false;
    const float labelEnd = row.label.empty() ? row.rect.Min.x
                                             : row.rect.Min.x + ImGui::GetTreeNodeToLabelSpacing() +
                                                   ImGui::CalcTextSize(row.label.c_str(), nullptr, true).x;
    return control.rect.Min.x >= labelEnd;
}

// `firstPage`: the panels show their first rows, so a good many items (later pages may show few).
void expectNothingCutOrOverlapped(const std::vector<RecordedItem>& recorded, bool firstPage)
{
    const std::vector<RecordedItem> items = visibleItems(recorded);
    if (firstPage) {
        EXPECT_GT(items.size(), 40u);
    }
    for (const RecordedItem& item : items) {
        const ImRect area = visibleArea(item.window);
        // A surface wider than its view (the dopesheet's, panned inside it) is no label to cut.
        if (item.rect.GetWidth() > area.GetWidth()) continue;
        EXPECT_TRUE(item.rect.Min.x >= area.Min.x - 0.5f && item.rect.Max.x <= area.Max.x + 0.5f)
            << describe(item) << " leaves its window's width " << area.Min.x << " to " << area.Max.x;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const RecordedItem& a = items[i];
            const RecordedItem& b = items[j];
            if (a.window != b.window || a.id == b.id) continue;
            ImRect overlap = a.rect;
            overlap.ClipWithFull(b.rect);
            if (overlap.GetWidth() <= 1.0f || overlap.GetHeight() <= 1.0f) continue;
            EXPECT_TRUE(overlaidBesideTheLabel(a, b)) << describe(a) << " overlaps " << describe(b);
        }
    }
}

// The windows whose texts are checked: the docked panels, the main menu bar, popups and tooltips.
bool checksTexts(const ImGuiWindow* window)
{
    if (!window || !shown(window)) return false;
    const ImGuiWindow* root = window->RootWindow;
    if ((root->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) != 0) return true;
    if (std::string_view(root->Name) == "##MainMenuBar") return true;
    return isDockedWindow(window);
}

std::string describe(const RecordedText& text)
{
    std::ostringstream out;
    out << '"' << text.text << "\" in " << text.window->Name << " at (" << text.rect.Min.x << ", " << text.rect.Min.y
        << ")-(" << text.rect.Max.x << ", " << text.rect.Max.y << ")";
    return out.str();
}

// The Timeline's dopesheet is a surface panned inside its view: its ruler and row texts pass the
// view's edges by design.
bool pannedSurface(const ImGuiWindow* window)
{
    return std::string_view(window->Name).find("timeline_dopesheet") != std::string_view::npos;
}

// A text shown at all (not scrolled away above or below its clip) shows whole across: its width
// lies inside the clip's, with a pixel for the last glyph's advance. No other item lies over it: an
// item that overlaps a text holds the whole text (a button its label, a header its copy button's).
void expectEveryTextWhole(const std::vector<RecordedText>& texts, const std::vector<RecordedItem>& recorded,
                          bool firstPage)
{
    const std::vector<RecordedItem> items = visibleItems(recorded);
    std::size_t checked = 0;
    for (const RecordedText& text : texts) {
        if (!checksTexts(text.window) || pannedSurface(text.window)) continue;
        if (text.rect.Max.y <= text.clip.Min.y || text.rect.Min.y >= text.clip.Max.y) continue;
        ++checked;
        EXPECT_TRUE(text.rect.Min.x >= text.clip.Min.x - 0.5f && text.rect.Max.x <= text.clip.Max.x + 1.0f)
            << describe(text) << " is cut by its clip " << text.clip.Min.x << " to " << text.clip.Max.x;
        ImRect shown = text.rect;
        shown.ClipWithFull(text.clip);
        for (const RecordedItem& item : items) {
            if (item.window != text.window) continue;
            ImRect overlap = item.rect;
            overlap.ClipWithFull(visibleArea(item.window));
            overlap.ClipWithFull(shown);
            if (overlap.GetWidth() <= 1.0f || overlap.GetHeight() <= 1.0f) continue;
            ImRect holder = item.rect;
            holder.Expand(1.0f);
            EXPECT_TRUE(holder.Contains(shown)) << describe(text) << " lies under " << describe(item);
        }
    }
    if (firstPage) {
        EXPECT_GT(checked, 40u);
    }
}

// The windows of the docked panels that scroll their rows (the Timeline's dopesheet pans instead).
std::vector<ImGuiWindow*> scrollingPanels()
{
    std::vector<ImGuiWindow*> out;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (!isDockedWindow(window) || !shown(window) || pannedSurface(window)) continue;
        if (window->ScrollMax.y > 0.0f) out.push_back(window);
    }
    return out;
}

// A page: most of the visible height, so that a row cut at one page's edge shows whole on the next.
float pageHeight(const ImGuiWindow* window)
{
    return std::max(window->InnerRect.GetHeight() * 0.75f, 20.0f);
}

// What the example shows in the Inspector as a user goes through it: the scene content, an object,
// a visual layer, an asset.
void expectTheLayoutFits(const LayoutCase& layout)
{
    ExampleEditor editor(layout);
    EditorApp::Runtime& runtime = *editor.runtime;
    runtime.selectScene(0);
    editor.frames(4);

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImGuiWindow* view = ImGui::FindWindowByName("Viewport");
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->Size.y, viewport->WorkSize.y * layout.viewportShare);

    const std::vector<std::function<void()>> selections = {
        [&] { runtime.selectSceneContent(); },
        [&] { runtime.selectObject(0); },
        [&] {
            SceneVisualLayer layer;
            layer.id = "layout-test-layer";
            layer.name = "Depth layer";
            runtime.document.project.scenes[0].visualLayers.push_back(layer);
            runtime.selectVisualLayer(0);
        },
        [&] { runtime.selectAssetById(runtime.document.project.assets.front().id); },
        // A model: its preview's info block with the counts line.
        [&] { runtime.selectAssetById("asset-house-model"); },
        // The Preset Browser in front of the Asset Library, on the tree generator's presets.
        [&] {
            runtime.presetBrowserPanel.selectedGenerator = std::string(kTreeGeneratorId);
            dockWindowToFront(runtime.dockLayout, kPresetBrowserWindow);
        },
    };
    for (std::size_t s = 0; s < selections.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "selection " << s);
        selections[s]();
        editor.frames(3);
        // Every page of every panel that scrolls: a row a user scrolls to counts as much as the first.
        const std::vector<ImGuiWindow*> scrolled = scrollingPanels();
        int pages = 1;
        for (const ImGuiWindow* window : scrolled)
            pages = std::max(pages, 1 + static_cast<int>(std::ceil(window->ScrollMax.y / pageHeight(window))));
        for (int page = 0; page < pages; ++page) {
            SCOPED_TRACE(testing::Message() << "page " << page);
            for (ImGuiWindow* window : scrolled)
                ImGui::SetScrollY(window, std::min(static_cast<float>(page) * pageHeight(window), window->ScrollMax.y));
            editor.frames(1);
            ItemRecorder recorder;
            TextRecorder textRecorder;
            editor.frames(1);
            expectNothingCutOrOverlapped(recorder.items, page == 0);
            expectEveryTextWhole(textRecorder.texts, recorder.items, page == 0);
        }
        for (ImGuiWindow* window : scrolled)
            ImGui::SetScrollY(window, 0.0f);
    }
}

TEST(DefaultLayout, ExampleFitsEveryWindowSizeAndScale)
{
    for (const LayoutCase& layout : kLayoutCases) {
        SCOPED_TRACE(testing::Message() << layout.display.x << " x " << layout.display.y << " at " << layout.uiScale);
        expectTheLayoutFits(layout);
    }
}

} // namespace
} // namespace kavro_engine
