// EditorApp::Runtime's editor frame: drawUi with the dock space, the main menu, the Hints and Log
// windows, the modal overlay, and the modal check the frame renderer also reads.

#include "editor/core/panels_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/frame/dock_layout.hpp"
#include "editor/frame/editor_frame.hpp"
#include "editor/timeline/timeline_panel.hpp"
#include "editor/widgets/inspector_widgets.hpp"
#include "editor/widgets/scope_guards.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

constexpr const char* kDockSpaceWindow = "KavroEngine DockSpace";
constexpr const char* kModalOverlayWindow = "##kavro_engine_modal_overlay";
constexpr float kHintsDefaultWidth = 420.0f;
constexpr float kHintsMinimumWrapWidth = 160.0f;
constexpr float kHintsMinimumWidth = 160.0f;
constexpr float kHintsMinimumLines = 5.0f; // wrapped lines the docked Hints window (and the Log above) show
constexpr float kHintsMaximumWidth = 100000.0f;

bool editorSettingsBlocking(const EditorUiState& ui)
{
    return ui.editorSettingsRequested || ui.editorSettingsOpenPending || ui.editorSettingsShown;
}

// The docked windows drawUi submits this frame, in its order.
std::vector<std::string_view> submittedWindows(const EditorUiState& ui)
{
    std::vector<std::string_view> names{kSceneBrowserWindow};
    if (!ui.focusMode) names.emplace_back(kAssetLibraryWindow);
    names.emplace_back(kPresetBrowserWindow);
    if (!editorSettingsBlocking(ui)) names.emplace_back(kViewportWindow);
    names.emplace_back(kTimelineWindow);
    if (!ui.focusMode) names.emplace_back(kProjectSettingsWindow);
    names.emplace_back(kInspectorWindow);
    if (!ui.focusMode) {
        names.emplace_back(kLogWindow);
        names.emplace_back(kHintsWindow);
    }
    return names;
}

// Windows of a region drawn this frame.
std::size_t drawnInRegion(const DockLayoutState& layout, DockRegion region,
                          const std::vector<std::string_view>& submitted)
{
    const std::vector<std::string>& tabs = layout.tabs[static_cast<std::size_t>(region)];
    return static_cast<std::size_t>(std::count_if(tabs.begin(), tabs.end(), [&](const std::string& name) {
        return std::find(submitted.begin(), submitted.end(), name) != submitted.end();
    }));
}

// The sizes the layout keeps for windows in their default regions: the Inspector is wide enough for
// its rows while the Viewport keeps the larger part of the width; the strip with the Timeline
// fits its transport and dopesheet rows while the Viewport above keeps most of the height, and the
// Hints fit a few lines of wrapped text above a Log of a few lines.
DockMinimums dockMinimums(const DockLayoutState& layout, const std::vector<std::string_view>& submitted,
                          float workWidth, float workHeight)
{
    DockMinimums minimums;
    if (dockRegionOf(layout, kInspectorWindow) == DockRegion::RightTop) {
        minimums.rightColumnWidth = std::ceil(inspectorMinimumWidth()) + kDockGap;
        minimums.centreWidth = std::floor(workWidth * kDockCentreMinimumWidthShare);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float tabStrip = ImGui::GetFrameHeight() + kDockGap;
    if (dockRegionOf(layout, kTimelineWindow) == DockRegion::Bottom) {
        const bool tabbed = drawnInRegion(layout, DockRegion::Bottom, submitted) > 1;
        minimums.bottomHeight = timelineMinimumHeight() + (tabbed ? tabStrip : 0.0f) + kDockGap;
        minimums.centreHeight = std::floor(workHeight * kDockCentreMinimumShare);
    }
    if (dockRegionOf(layout, kHintsWindow) == DockRegion::RightBottomMost) {
        const bool tabbed = drawnInRegion(layout, DockRegion::RightBottomMost, submitted) > 1;
        const float window = ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y +
                             ImGui::GetTextLineHeightWithSpacing() * kHintsMinimumLines + kDockGap;
        minimums.rightBottomMostHeight = window + (tabbed ? tabStrip : 0.0f);
        minimums.rightLowerMiddleHeight = window;
    }
    return minimums;
}

// Brings Hints to front when a hint shows and Log when it is gone, once per change, never while a
// popup is open. Only the display order changes: keyboard focus and an edit in progress stay.
void followHintWithFocus(EditorUiState& ui, DockLayoutState& layout)
{
    if (ui.focusMode) return;
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return;
    const bool hasHint = !ui.hintText.empty();
    if (ui.hintsLogFocusValid && ui.hintsLogFocusOnHints == hasHint) return;
    const char* frontName = hasHint ? kHintsWindow : kLogWindow;
    ImGuiWindow* front = ImGui::FindWindowByName(frontName);
    ImGuiWindow* back = ImGui::FindWindowByName(hasHint ? kLogWindow : kHintsWindow);
    // Above the other of the two only, so neither comes over a floating window or a popup.
    if (front && back && ImGui::FindWindowDisplayIndex(front) < ImGui::FindWindowDisplayIndex(back))
        ImGui::BringWindowToDisplayBehind(back, front);
    // Docked as tabs of one region, the one shown comes to front there.
    const std::optional<DockRegion> region = dockRegionOf(layout, frontName);
    if (region && region == dockRegionOf(layout, hasHint ? kLogWindow : kHintsWindow))
        dockWindowToFront(layout, frontName);
    ui.hintsLogFocusValid = true;
    ui.hintsLogFocusOnHints = hasHint;
}

void drawLogLines(const std::vector<LogMessage>& lines)
{
    for (const LogMessage& message : lines) {
        // The prefix is shown from the severity: the stored text has none.
        const std::string_view prefix = logSeverityPrefix(message.severity);
        const int prefixLength = static_cast<int>(prefix.size());
        const std::optional<ImVec4> colour = logLineColor(message.severity);
        if (!colour) {
            ImGui::TextWrapped("%.*s%s", prefixLength, prefix.data(), message.text.c_str());
            continue;
        }
        ImGui::PushStyleColor(ImGuiCol_Text, *colour);
        ScopedStyleColor textColour;
        ImGui::TextWrapped("%.*s%s", prefixLength, prefix.data(), message.text.c_str());
    }
}

void drawEditorWindows(EditorApp::Runtime& runtime, bool settingsBlocking)
{
    EditorUiState& ui = runtime.ui;
    ui.hintText.clear();
    runtime.drawMainMenu();
    runtime.drawDockSpace();
    runtime.drawSceneBrowser();
    if (!ui.focusMode) runtime.drawAssetLibrary();
    runtime.drawPresetBrowser();
    if (!settingsBlocking) runtime.drawViewport();
    runtime.drawTimeline();
    if (!ui.focusMode) runtime.drawProjectSettings();
    runtime.drawInspector();
    if (!ui.focusMode) {
        runtime.drawLogWindow();
        runtime.drawHintsWindow();
    }
    followHintWithFocus(ui, runtime.dockLayout);
}

} // namespace

void EditorApp::Runtime::drawUi()
{
    // The Inspector's live asset preview of the last frame has been drawn; a new one may follow.
    dropPendingVulkanAssetPreview();
    if (!isEditorMode()) {
        drawViewport();
        return;
    }
    // Undo, redo and last frame's commands may have moved the selection or renamed what it holds.
    syncNameBuffers();
    const bool settingsBlocking = editorSettingsBlocking(ui);
    if (ui.viewportOnly) {
        if (!settingsBlocking) drawViewport();
    } else {
        drawEditorWindows(*this, settingsBlocking);
    }
    drawModalOverlay();
    drawEditorSettingsDialog();
    drawDeleteProceduralAssetDialog();
    drawDeleteKeyframesDialog();
    drawCloseProjectDialog();
    drawDeleteSceneDialog();
}

bool EditorApp::Runtime::isModalDialogOpen() const
{
    return static_cast<bool>(pendingDeleteKeyframes) || !pendingProceduralDeleteId.empty() ||
           editorSettingsBlocking(ui) || ui.closeRequested || ui.closeDialogOpenPending || ui.closeDialogShown ||
           deleteSceneRequested || deleteSceneOpenPending || deleteSceneShown;
}

void EditorApp::Runtime::drawDockSpace()
{
    registerDockLayoutSettings(dockLayout);
    if (!ui.useSavedLayout) {
        resetDockLayout(dockLayout);
        ui.useSavedLayout = true;
    }
    // Measured with the panels' own style, before the host's zero padding is pushed.
    const std::vector<std::string_view> submitted = submittedWindows(ui);
    const DockMinimums minimums =
        dockMinimums(dockLayout, submitted, ImGui::GetMainViewport()->WorkSize.x, ImGui::GetMainViewport()->WorkSize.y);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ScopedStyleVar rounding;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ScopedStyleVar border;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ScopedStyleVar padding;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    ScopedWindow host(ImGui::Begin(kDockSpaceWindow, nullptr, flags));
    if (!host.visible) return;
    const DockRect workArea{viewport->WorkPos.x, viewport->WorkPos.y, viewport->WorkSize.x, viewport->WorkSize.y};
    drawDockLayout(dockLayout, workArea, submitted, minimums);
}

void EditorApp::Runtime::drawMainMenu()
{
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("File")) {
        if (ImGui::MenuItem("Save", "Ctrl+S")) saveProject();
        if (ImGui::MenuItem("Focus Mode", nullptr, &ui.focusMode)) {
            ui.hintsLogFocusValid = false;
            saveEditorConfig();
        }
        if (ImGui::MenuItem("Settings...")) {
            ui.editorSettingsRequested = true;
            ui.editorSettingsOpenPending = true;
        }
        if (ImGui::MenuItem("Exit")) requestClose();
        ImGui::EndMenu();
    }
    // The status is no menu: a vertical rule in the border colour (the separator colour is the bar's
    // own) a menu's padding away on each side, and the disabled text colour.
    const float gap = 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine(0.0f, gap);
    const ImVec2 rule = ImGui::GetCursorScreenPos();
    const float barTop = ImGui::GetWindowPos().y;
    const float barHeight = ImGui::GetWindowHeight();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(rule.x, barTop + 0.2f * barHeight),
                                        ImVec2(rule.x, barTop + 0.8f * barHeight), ImGui::GetColorU32(ImGuiCol_Border));
    ImGui::Dummy(ImVec2(1.0f, ImGui::GetTextLineHeight()));
    ImGui::SameLine(0.0f, gap);
    const std::string status = editorStatusText(document.hasUnsavedChanges, ui.gui.uiScale);
    ImGui::TextDisabled("%s", status.c_str());
    ImGui::EndMainMenuBar();
}

void EditorApp::Runtime::drawHintsWindow()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiWindow* existing = ImGui::FindWindowByName(kHintsWindow);
    const float width = (existing && existing->Size.x > 0.0f) ? existing->Size.x : kHintsDefaultWidth;
    const float wrapWidth = std::max(width - 2.0f * style.WindowPadding.x, kHintsMinimumWrapWidth);
    const float textHeight = ImGui::CalcTextSize(ui.hintText.c_str(), nullptr, false, wrapWidth).y;
    const float height = std::max(textHeight, ImGui::GetTextLineHeightWithSpacing()) + 2.0f * style.WindowPadding.y;
    // Floating, the window fits its text; docked, the region sizes it and a longer hint scrolls, so
    // no line is cut off at the bottom.
    const bool floating = isDockWindowDetached(dockLayout, kHintsWindow);
    if (floating)
        ImGui::SetNextWindowSizeConstraints(ImVec2(kHintsMinimumWidth, height), ImVec2(kHintsMaximumWidth, height));
    const ImGuiWindowFlags flags =
        floating ? ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse : ImGuiWindowFlags_None;
    ScopedWindow window(ImGui::Begin(kHintsWindow, nullptr, flags));
    if (window.visible) ImGui::TextWrapped("%s", ui.hintText.c_str());
}

void EditorApp::Runtime::drawLogWindow()
{
    ScopedWindow window(ImGui::Begin(kLogWindow));
    if (!window.visible) return;
    // Kept at the newest line while the user has not scrolled up: the last line shows whole.
    const bool atBottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    drawLogLines(document.logLines);
    if (atBottom) ImGui::SetScrollHereY(1.0f);
}

void EditorApp::Runtime::drawModalOverlay()
{
    if (!isModalDialogOpen()) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
    ScopedWindow window(ImGui::Begin(kModalOverlayWindow, nullptr, flags));
    if (!window.visible) return;
    const ImVec2 max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    ImGui::GetWindowDrawList()->AddRectFilled(viewport->Pos, max,
                                              ImGui::ColorConvertFloat4ToU32(ImVec4(0.02f, 0.025f, 0.035f, 0.64f)));
}

} // namespace kavro_engine
