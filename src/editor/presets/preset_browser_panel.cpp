// PresetBrowserPanel::draw: the generator cards, the preset grid with its hover preview, the
// selected preset's actions and the rename dialog; and the pure layout functions they use.

#include "editor/presets/preset_browser_panel.hpp"

#include "document/text_utils.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/previews/mesh_preview_widget.hpp"
#include "editor/procedural/procedural_files.hpp"
#include "editor/presets/preset_browser_context.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/name_field_input.hpp"
#include "editor/widgets/progress_bar.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "mesh/preview_mesh.hpp"
#include "procedural/procedural_constants.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kavro_engine {

namespace {

// ImGui shows only the text before the ## and uses the whole string as identity. This window has
// no title bar, so the name serves as identity alone.
constexpr const char* kPresetHoverWindow = "Preset Preview##preset_hover_preview";
// OpenPopup in drawSelectedPreset and BeginPopupModal in drawRenameDialog must both use this
// string, or the dialog never opens.
constexpr const char* kPresetRenamePopup = "Rename Preset##preset_rename";
constexpr std::size_t kPresetLabelCutLength = 17; // names longer than this lose the suffix
constexpr const char* kRegistryUnavailableText = "Procedural registry is unavailable.";
constexpr const char* kNoGeneratorsText = "No procedural generators registered.";
constexpr const char* kNoPresetsText = "No presets found for this generator.";
constexpr const char* kGeneratorCardsChild = "generator_cards";
constexpr float kGeneratorCardWidth = 210.0f;
constexpr float kGeneratorCardHeight = 150.0f;
constexpr float kGeneratorCardRounding = 8.0f;
constexpr float kGeneratorCardCircleRadius = 30.0f;
// With the radius of 30 the circle covers 24 to 84 below the card's top; the name starts at 150 -
// 33 = 117, clear of it.
constexpr float kGeneratorCardCircleTop = 54.0f;  // centre below the card's top
constexpr float kGeneratorCardNameBottom = 33.0f; // name above the card's bottom
constexpr float kPresetCardMin = 96.0f;
constexpr float kPresetCardMax = 240.0f;
constexpr float kPresetCardGap = 12.0f;
constexpr float kPresetCardMargin = 48.0f;
constexpr float kPresetCardLabelRoom = 42.0f; // below the square preview
constexpr float kPresetPlaceholderIndent = 12.0f;
constexpr float kHoverPreviewMinWidth = 240.0f;
constexpr float kHoverPreviewMaxWidth = 900.0f;
// Height per width of the preview. Both height limits take hold at the ends of the width range:
// 240 gives 168 and is raised to 180, 900 gives 630 and is cut to 620.
constexpr float kHoverPreviewAspect = 0.7f;
constexpr float kHoverPreviewMinHeight = 180.0f;
constexpr float kHoverPreviewMaxHeight = 620.0f;
constexpr float kHoverPreviewMouseOffset = 12.0f;
constexpr float kHoverPreviewInset = 2.0f;

using Path = std::filesystem::path;

const ImU32 kCardFill = IM_COL32(39, 43, 52, 255);
const ImU32 kCardFillHovered = IM_COL32(62, 67, 80, 255);
const ImU32 kCardBorder = IM_COL32(83, 88, 101, 255);
const ImU32 kCardBorderHovered = IM_COL32(160, 175, 210, 255);
const ImU32 kTreeCircle = IM_COL32(91, 170, 105, 255);
const ImU32 kOtherCircle = IM_COL32(194, 135, 211, 255);
const ImU32 kCircleLetter = IM_COL32(20, 23, 28, 255);
const ImU32 kCardName = IM_COL32(235, 238, 244, 255);

bool endsWith(const std::string& text, std::string_view suffix)
{
    // The length test must come first: for a text shorter than the suffix the unsigned subtraction
    // would wrap around.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The mesh preview of a card or of the hover window: no pose, no callbacks, left-button rotation.
void drawCardMesh(const PreviewMesh& mesh, float width, float height, bool flipY, uint64_t texture,
                  const PresetBrowserContext& ctx)
{
    MeshPreviewArguments args;
    args.width = width;
    args.height = height;
    args.flipY = flipY;
    // May be 0, which stands for no texture; the callers come here with a drawable mesh either
    // way.
    args.texture = texture;
    args.aspect = 4.0f / 3.0f;
    args.background = ctx.previewBackground;
    args.edges = ctx.previewEdges;
    drawMeshPreviewNoCallbacks(mesh, args);
}

// A dummy item of the size with the background style and the texture stretched over it.
void drawStretchedTexture(uint64_t texture, float width, float height, const PresetBrowserContext& ctx)
{
    // Read before the Dummy, which moves the cursor on. The Dummy reserves the space, since draw
    // list calls take none, and the background goes in before the image because the list paints in
    // call order.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    drawPreviewBackground(min.x, min.y, width, height, ctx.previewBackground);
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture)), min,
                                         ImVec2(min.x + width, min.y + height));
}

bool drawable(const PresetBrowserPreview& preview)
{
    // The callers dereference the mesh on the strength of this test, so the null check has to stay
    // part of it.
    return preview.mesh && preview.mesh->isDrawable();
}

// Only paints. The clickable area is the InvisibleButton that drawGeneratorCards places first, and
// min is the corner it had.
void drawGeneratorCard(const ProceduralGeneratorDescriptor& descriptor, bool hovered, ImVec2 min)
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 max(min.x + kGeneratorCardWidth, min.y + kGeneratorCardHeight);
    drawList->AddRectFilled(min, max, hovered ? kCardFillHovered : kCardFill, kGeneratorCardRounding);
    drawList->AddRect(min, max, hovered ? kCardBorderHovered : kCardBorder, kGeneratorCardRounding, 0, 1.0f);
    // The id "tree" alone gets its own colour and the letter T; every other generator shares the
    // second colour and the letter A.
    const bool tree = descriptor.id == "tree";
    const ImVec2 centre(min.x + kGeneratorCardWidth * 0.5f, min.y + kGeneratorCardCircleTop);
    drawList->AddCircleFilled(centre, kGeneratorCardCircleRadius, tree ? kTreeCircle : kOtherCircle);
    const char* letter = tree ? "T" : "A";
    const ImVec2 letterSize = ImGui::CalcTextSize(letter);
    drawList->AddText(ImVec2(centre.x - letterSize.x * 0.5f, centre.y - letterSize.y * 0.5f), kCircleLetter, letter);
    const ImVec2 nameSize = ImGui::CalcTextSize(descriptor.displayName.c_str());
    drawList->AddText(ImVec2(centre.x - nameSize.x * 0.5f, max.y - kGeneratorCardNameBottom), kCardName,
                      descriptor.displayName.c_str());
}

} // namespace

// A card takes a third of the width left after the margin, but at least 96 and at most the icon
// size. Width 600 with icon size 160: (600 - 48) / 3 = 184, cut to 160, and 612 / 172 gives 3
// columns. Width 300 with icon size 240: 84, raised to 96, and 312 / 108 gives 2 columns.
PresetCardLayout presetCardLayout(float availableWidth, float iconSize)
{
    // A window squeezed to nothing can report zero or less. The floor of 1 then leads to a card of
    // 96 in one column.
    const float avail = std::max(availableWidth, 1.0f);
    const float icon = std::clamp(iconSize, kPresetCardMin, kPresetCardMax);
    PresetCardLayout layout;
    // The icon size is already clamped to 96 or more, so the outer min cannot push the card below
    // the minimum again.
    layout.card = std::min(std::max((avail - kPresetCardMargin) / 3.0f, kPresetCardMin), icon);
    // A row of n cards has only n - 1 gaps, so one gap is added to the width. Three cards of 160
    // need 504, and 516 / 172 is exactly 3; without the addition the third would be lost. At least
    // one column remains, and drawPresetGrid divides by this number.
    layout.columns = std::max(1, static_cast<int>((avail + kPresetCardGap) / (layout.card + kPresetCardGap)));
    return layout;
}

// The preset's own display name wins; without one the label is made from the file name.
std::string presetLabel(const std::string& displayName, const Path& preset)
{
    if (!displayName.empty()) return displayName;
    const std::string name = pathToUtf8(preset.filename());
    if (name.size() > kPresetLabelCutLength && endsWith(name, kProceduralPresetSuffix))
        return name.substr(0, name.size() - kProceduralPresetSuffix.size());
    // stem drops only what follows the last dot: "oak.v2.json" becomes "oak.v2". The branch above
    // removes the known suffix whole.
    return pathToUtf8(preset.stem());
}

// Works in screen coordinates and calls no ImGui, so all it needs comes in through the inputs. It
// finds the free area, sizes the window to fit, puts it beside the mouse and at last pushes it
// back inside the area. An empty result means there is no room and nothing is drawn.
std::optional<HoverPreviewRect> hoverPreviewPlacement(const HoverPreviewInputs& in)
{
    const float left = in.windowX + kHoverPreviewInset;
    const float top = in.windowY + kHoverPreviewInset;
    const float bottom = in.windowY + in.windowHeight - kHoverPreviewInset;
    // A browser docked left of the viewport keeps its preview off the viewport.
    const float right = in.windowX < in.viewportLeft ? in.viewportLeft - kHoverPreviewInset
                                                     : in.windowX + in.windowWidth - kHoverPreviewInset;
    // Guarantees a positive area, which the clamps below need: std::clamp requires its lower bound
    // not to exceed the upper one. A window at 0 with the viewport at 400 ends at 398; with no
    // viewport (-1) and a width of 300 it ends at 298.
    if (left >= right || top >= bottom) return std::nullopt;
    const float width = std::clamp(in.previewWidth, kHoverPreviewMinWidth, kHoverPreviewMaxWidth);
    const float height = std::clamp(width * kHoverPreviewAspect, kHoverPreviewMinHeight, kHoverPreviewMaxHeight);
    HoverPreviewRect rect;
    // The outer size is the picture plus padding, title line and item spacing, cut to the free
    // area. drawHoverPreview subtracts the same parts to get the picture back, so the two must
    // change together.
    rect.width = std::min(right - left, 2.0f * in.paddingX + width);
    rect.height = std::min(bottom - top, in.lineHeightWithSpacing + height + in.itemSpacingY + 2.0f * in.paddingY);
    rect.x = in.mouseX + kHoverPreviewMouseOffset;
    // Right of the mouse first, left of it when that crosses the edge. With left 2, right 398 and
    // width 256, a mouse at 300 would end at 568, so x becomes 300 - 12 - 256 = 32. A mouse at 200
    // gives -68, which the clamp turns into 2.
    if (rect.x + rect.width > right) rect.x = in.mouseX - kHoverPreviewMouseOffset - rect.width;
    rect.x = std::clamp(rect.x, left, right - rect.width);
    // The same rule downwards: below the mouse, else above it, else clamped into the area.
    rect.y = in.mouseY + kHoverPreviewMouseOffset;
    if (rect.y + rect.height > bottom) rect.y = in.mouseY - kHoverPreviewMouseOffset - rect.height;
    rect.y = std::clamp(rect.y, top, bottom - rect.height);
    return rect;
}

namespace {

constexpr const char* kSelectPresetHint = "Select a preset";

} // namespace

// selectedGenerator decides the view: empty shows the generator cards, anything else the preset
// grid. Clicks only change that state, so the other view appears with the next draw.
void PresetBrowserPanel::draw(PresetBrowserContext& ctx)
{
    ScopedWindow window(ImGui::Begin(kPresetBrowserWindow));
    if (!window.visible) return;
    // Both views dereference the registry without a test of their own; this check covers them.
    if (!ctx.generators) {
        ImGui::TextDisabled("%s", kRegistryUnavailableText);
        return;
    }
    if (selectedGenerator.empty()) {
        drawGeneratorCards(ctx);
        return;
    }
    drawPresetGrid(ctx);
}

void PresetBrowserPanel::drawGeneratorCards(PresetBrowserContext& ctx)
{
    ImGui::TextDisabled("Choose a generator");
    ImGui::Spacing();
    // Kept in a local because the loop's references and the names drawn from them point into it.
    const std::vector<ProceduralGeneratorDescriptor> descriptors = ctx.generators->list();
    if (descriptors.empty()) {
        ImGui::TextDisabled("%s", kNoGeneratorsText);
        return;
    }
    // The cards stay on one line. A window narrower than the line scrolls it with a scrollbar of its
    // own, under the cards, rather than cutting the last ones.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // One spacing fewer than cards: three cards with a spacing of 8 make 3 * 218 - 8 = 646. The
    // list is not empty here, so the result is never negative.
    const float lineWidth = static_cast<float>(descriptors.size()) * (kGeneratorCardWidth + spacing) - spacing;
    const bool scrolls = lineWidth > ImGui::GetContentRegionAvail().x;
    // A horizontal scrollbar takes its room from inside the child, so the child grows by it;
    // otherwise it would cover the bottom of the cards.
    const float height = kGeneratorCardHeight + (scrolls ? ImGui::GetStyle().ScrollbarSize : 0.0f);
    ScopedChild line(ImGui::BeginChild(kGeneratorCardsChild, ImVec2(0.0f, height), ImGuiChildFlags_None,
                                       ImGuiWindowFlags_HorizontalScrollbar));
    if (!line.visible) return;
    bool first = true;
    for (const ProceduralGeneratorDescriptor& descriptor : descriptors) {
        if (!first) ImGui::SameLine();
        first = false;
        // Every card's button has the same label, so the generator's id has to tell them apart.
        // The guard after it covers the pop at the end of each round.
        ImGui::PushID(descriptor.id.c_str());
        ScopedId id;
        // Taken before the button, which moves the cursor on; the card is painted at this corner
        // afterwards.
        const ImVec2 min = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("##generator_card", ImVec2(kGeneratorCardWidth, kGeneratorCardHeight))) {
            // The preset chosen before belongs to another listing, so it is dropped with the
            // change of generator.
            selectedGenerator = descriptor.id;
            selectedPreset.clear();
        }
        // IsItemHovered speaks of the last item, so nothing may be submitted between the button
        // and this call.
        drawGeneratorCard(descriptor, ImGui::IsItemHovered(), min);
    }
}

void PresetBrowserPanel::drawPresetGrid(PresetBrowserContext& ctx)
{
    const std::vector<ProceduralGeneratorDescriptor> descriptors = ctx.generators->list();
    const auto descriptor =
        std::find_if(descriptors.begin(), descriptors.end(), [&](const auto& d) { return d.id == selectedGenerator; });
    // The registry may no longer list the chosen generator. Clearing both selections brings the
    // generator cards back with the next draw.
    if (descriptor == descriptors.end()) {
        selectedGenerator.clear();
        selectedPreset.clear();
        return;
    }
    if (ImGui::Button("< Generators")) {
        selectedGenerator.clear();
        selectedPreset.clear();
        return;
    }
    // A word's space apart (the item spacing is a pixel); the hint goes below where it would be cut.
    const float gap = ImGui::CalcTextSize(" ").x;
    ImGui::SameLine(0.0f, gap);
    ImGui::TextUnformatted(descriptor->displayName.c_str());
    ImGui::SameLine(0.0f, gap);
    // SameLine has already put the cursor behind the name. If the hint would pass the right edge
    // of the content, NewLine cancels that and the hint starts a line of its own.
    if (ImGui::GetCursorPosX() + ImGui::CalcTextSize(kSelectPresetHint).x > ImGui::GetContentRegionMax().x)
        ImGui::NewLine();
    ImGui::TextDisabled("%s", kSelectPresetHint);

    // Static, so that the reference below has a lasting object to bind to when there is no listing
    // callback.
    static const std::vector<Path> noPresets;
    // Both arms are const lvalues, so no list is copied. The callback's list is valid only until
    // its next call, so nothing below may ask for another while presets is in use.
    const std::vector<Path>& listed = ctx.listPresets ? ctx.listPresets(selectedGenerator) : noPresets;
    std::vector<Path> sorted;
    // The copy is made only for a list that is out of order; a sorted one is used in place.
    if (!std::is_sorted(listed.begin(), listed.end(), presetPathLess)) {
        sorted = listed;
        std::sort(sorted.begin(), sorted.end(), presetPathLess);
    }
    // An empty copy means the list was already in order: a list that fails the test has at least
    // two entries, so its copy cannot be empty.
    const std::vector<Path>& presets = sorted.empty() ? listed : sorted;
    // A selected path that has left the listing is forgotten before anything is drawn, so the
    // actions below never work on it.
    if (!selectedPreset.empty() && std::find(presets.begin(), presets.end(), selectedPreset) == presets.end())
        selectedPreset.clear();

    const PresetCardLayout layout = presetCardLayout(ImGui::GetContentRegionAvail().x, ctx.iconSize);
    // A copy of the path, because the hover window is opened only after the table has ended.
    std::optional<Path> hovered;
    if (ImGui::BeginTable("preset_cards", layout.columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_PadOuterX)) {
        const ImVec2 cardSize(layout.card, layout.card + kPresetCardLabelRoom);
        const auto columns = static_cast<std::size_t>(layout.columns);
        // Rounds up: 7 presets in 3 columns give (7 + 2) / 3 = 3 rows, none give 0.
        const std::size_t rows = (presets.size() + columns - 1) / columns;
        // Rows out of view are skipped whole; in a row in view, a card out of view is only a
        // placeholder of its size and asks for no preview (that would queue a generation nobody sees).
        ImGuiListClipper clipper;
        // No row height is passed, so the clipper measures it and takes all rows to be alike. That
        // holds because cards and placeholders have the same size.
        clipper.Begin(static_cast<int>(rows));
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                ImGui::TableNextRow();
                const std::size_t first = static_cast<std::size_t>(row) * columns;
                // The last row can be short: with 7 presets in 3 columns row 2 starts at 6 and
                // stops at 7.
                for (std::size_t i = first; i < std::min(first + columns, presets.size()); ++i) {
                    ImGui::TableSetColumnIndex(static_cast<int>(i - first));
                    const ImVec2 start = ImGui::GetCursorScreenPos();
                    if (!ImGui::IsRectVisible(start, ImVec2(start.x + cardSize.x, start.y + cardSize.y))) {
                        ImGui::Dummy(cardSize);
                        continue;
                    }
                    // The path keeps the cards apart, as the child inside each has the same name
                    // and two presets may share a label.
                    ImGui::PushID(pathToUtf8(presets[i]).c_str());
                    ScopedId id;
                    if (drawPresetCard(ctx, presets[i], layout.card)) hovered = presets[i];
                }
            }
        }
        ImGui::EndTable();
    }
    if (presets.empty()) {
        ImGui::TextDisabled("%s", kNoPresetsText);
        return;
    }
    if (hovered) drawHoverPreview(ctx, *hovered);
    drawSelectedPreset(ctx);
    // Called at the same ID level as drawSelectedPreset, outside the cards' IDs, because ImGui
    // finds a popup by its name together with the ID stack.
    drawRenameDialog(ctx);
}

// Returns whether the mouse is over the picture, which opens the large preview. The label does not
// count: hovering it shows the path as a tooltip instead.
bool PresetBrowserPanel::drawPresetCard(PresetBrowserContext& ctx, const Path& preset, float card)
{
    const bool selected = preset == selectedPreset;
    const ImVec2 size(card, card + kPresetCardLabelRoom);
    const PresetBrowserPreview preview = ctx.presetPreview ? ctx.presetPreview(preset) : PresetBrowserPreview{};

    // Must be pushed before BeginChild, which paints the child's background with it.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, selected ? kPresetCardSelectedColor : kPresetCardColor);
    ScopedStyleColor background;
    // With this flag the wheel goes on to the parent window, so the grid scrolls while the mouse
    // is over a card.
    ScopedChild child(ImGui::BeginChild("card", size, ImGuiChildFlags_Border, ImGuiWindowFlags_NoScrollWithMouse));
    if (!child.visible) return false;

    const ImVec2 imageMin = ImGui::GetCursorScreenPos();
    const uint64_t texture = ctx.presetPreviewTexture ? ctx.presetPreviewTexture(preset) : 0;
    // A drawable mesh comes first, then a finished texture, then a line of text. Each way is given
    // a square of the card's width, so the label stays in one place as the preview progresses.
    if (drawable(preview)) {
        drawCardMesh(*preview.mesh, card, card, preview.flipY, texture, ctx);
    } else if (texture != 0) {
        drawStretchedTexture(texture, card, card, ctx);
    } else {
        ImGui::Dummy(ImVec2(card, card));
        // The text is written over the space the Dummy reserved; going back to this position keeps
        // it from shifting the label.
        const ImVec2 after = ImGui::GetCursorScreenPos();
        // A running generation hides an earlier error, which shows again only if it is still set
        // when the run is over.
        const char* text = preview.running ? "Generating..." : !preview.error.empty() ? "Preview error" : "No preview";
        ImGui::SetCursorScreenPos(ImVec2(imageMin.x + kPresetPlaceholderIndent, imageMin.y + card * 0.5f));
        ImGui::TextDisabled("%s", text);
        ImGui::SetCursorScreenPos(after);
    }
    // The rectangle test is pure geometry and would also hit under a popup or another window;
    // IsWindowHovered rules that out. IsItemHovered would not do, as the branches above leave
    // different last items.
    const bool imageHovered =
        ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(imageMin, ImVec2(imageMin.x + card, imageMin.y + card));
    if (imageHovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) choosePreset(ctx, preset);

    const std::string label = presetLabel(preview.displayName, preset);
    if (ImGui::Selectable(label.c_str(), selected)) choosePreset(ctx, preset);
    // The path goes through "%s" because a percent sign in it would otherwise be read as a format.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", pathToUtf8(preset).c_str());
    return imageHovered;
}

void PresetBrowserPanel::choosePreset(PresetBrowserContext& ctx, const Path& preset)
{
    // The selection is set before the callback runs. Without the callback a click only selects,
    // and creating the asset is left to the button in drawSelectedPreset.
    selectedPreset = preset;
    if (ctx.presetActivated) ctx.presetActivated(preset);
}

void PresetBrowserPanel::drawHoverPreview(PresetBrowserContext& ctx, const Path& preset)
{
    if (!ctx.presetPreview) return;
    const PresetBrowserPreview preview = ctx.presetPreview(preset);
    const uint64_t texture = ctx.presetPreviewTexture ? ctx.presetPreviewTexture(preset) : 0;
    // A preset with neither texture nor mesh gets no window at all; its card already tells the
    // state.
    if (texture == 0 && !drawable(preview)) return;

    const ImGuiStyle& style = ImGui::GetStyle();
    HoverPreviewInputs in;
    // These calls describe the current window, so they must come before Begin below, while that is
    // still the browser.
    in.windowX = ImGui::GetWindowPos().x;
    in.windowY = ImGui::GetWindowPos().y;
    in.windowWidth = ImGui::GetWindowWidth();
    in.windowHeight = ImGui::GetWindowHeight();
    in.viewportLeft = ctx.viewportLeft;
    in.previewWidth = ctx.hoverPreviewWidth;
    in.mouseX = ImGui::GetMousePos().x;
    in.mouseY = ImGui::GetMousePos().y;
    in.paddingX = style.WindowPadding.x;
    in.paddingY = style.WindowPadding.y;
    in.lineHeightWithSpacing = ImGui::GetTextLineHeightWithSpacing();
    in.itemSpacingY = style.ItemSpacing.y;
    const std::optional<HoverPreviewRect> rect = hoverPreviewPlacement(in);
    if (!rect) return;

    // Position and size apply to the next Begin and are set on every draw, so the preview follows
    // the mouse.
    ImGui::SetNextWindowPos(ImVec2(rect->x, rect->y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect->width, rect->height), ImGuiCond_Always);
    // Without NoMouseInputs the preview could take the hover from the card beneath it, vanish, and
    // come back in the next frame.
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    ScopedWindow window(ImGui::Begin(kPresetHoverWindow, nullptr, flags));
    if (!window.visible) return;
    // Two extensions are taken off here, so a name such as "oak.preset.json" becomes "oak".
    const std::string title = preview.displayName.empty() ? pathToUtf8(preset.stem().stem()) : preview.displayName;
    ImGui::TextUnformatted(title.c_str());
    const float width = std::max(rect->width - 2.0f * style.WindowPadding.x, 1.0f);
    const float height = std::max(rect->height - ImGui::GetTextLineHeightWithSpacing() - style.ItemSpacing.y -
                                      2.0f * style.WindowPadding.y,
                                  1.0f);
    if (drawable(preview))
        drawCardMesh(*preview.mesh, width, height, preview.flipY, texture, ctx);
    else
        drawStretchedTexture(texture, width, height, ctx);
}

void PresetBrowserPanel::drawSelectedPreset(PresetBrowserContext& ctx)
{
    if (selectedPreset.empty()) return;
    ImGui::Separator();
    const PresetBrowserPreview preview = ctx.presetPreview ? ctx.presetPreview(selectedPreset) : PresetBrowserPreview{};
    const std::string label = presetLabel(preview.displayName, selectedPreset);
    ImGui::Text("Selected: %s", label.c_str());
    // Progress and error are tested separately, so both can be on show at once.
    if (preview.running) {
        drawProgressBar(preview.indeterminate, preview.fraction, kGeneratingPreviewOverlay);
        if (!preview.stage.empty()) ImGui::TextDisabled("%s", preview.stage.c_str());
    }
    if (!preview.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kProceduralErrorColor);
        ScopedStyleColor colour;
        ImGui::TextWrapped("%s", preview.error.c_str());
    }
    // The actions may rename or drop the selection: each works on its own copy of the path.
    const Path target = selectedPreset;
    // The callbacks are tested before the button, so it is not drawn when neither is set.
    // presetActivated takes precedence, and createAssetFromPreset is only the fallback.
    if ((ctx.presetActivated || ctx.createAssetFromPreset) && ImGui::Button("Create Asset")) {
        if (ctx.presetActivated)
            ctx.presetActivated(target);
        else
            ctx.createAssetFromPreset(target);
    }
    if (ctx.copyPresetToProject) {
        ImGui::SameLine();
        if (ImGui::Button("Copy to Project")) ctx.copyPresetToProject(target);
    }
    ImGui::SameLine();
    // Only presets local to the project can be renamed. For others, or without the callback, the
    // button stays in place but greyed out.
    const bool renamable = ctx.isProjectLocalPreset && ctx.isProjectLocalPreset(target);
    ImGui::BeginDisabled(!renamable);
    if (ImGui::Button("Rename")) {
        // Setting the target keeps drawRenameDialog active. The field is filled with the current
        // label and tied to the path, which the dialog uses again as the owner key.
        renameTarget = target;
        showInNameField(renameBuffer, pathToUtf8(target), label);
        ImGui::OpenPopup(kPresetRenamePopup);
    }
    ImGui::EndDisabled();
    if (ctx.openPresetEditor) {
        ImGui::SameLine();
        if (ImGui::Button("Open Preset Editor")) ctx.openPresetEditor(target);
    }
}

void PresetBrowserPanel::drawRenameDialog(PresetBrowserContext& ctx)
{
    // The target is the dialog's state: empty means no rename is under way, and each way of ending
    // the dialog clears it.
    if (renameTarget.empty()) return;
    bool open = true;
    ScopedPopup popup(ImGui::BeginPopupModal(kPresetRenamePopup, &open, ImGuiWindowFlags_AlwaysAutoResize));
    // ImGui sets the flag to false when the dialog's close button is used; that counts as a
    // cancel.
    if (!open) {
        renameTarget.clear();
        return;
    }
    if (!popup.open) return;
    ImGui::Text("Rename %s", pathToUtf8(renameTarget.filename()).c_str());
    const std::string owner = pathToUtf8(renameTarget);
    inputNameField("Display name", renameBuffer, owner);
    // Text that belongs to another preset is treated as empty, and an empty name is not accepted
    // below.
    const std::string name = nameFieldOwnedBy(renameBuffer, owner) ? nameFieldText(renameBuffer) : std::string();
    // The button stands first in the condition, so it is drawn even while the name is empty; a
    // press then does nothing.
    if (ImGui::Button("Rename", ImVec2(kRenameButtonWidth, 0.0f)) && ctx.renamePreset && !name.empty()) {
        const Path renamed = ctx.renamePreset(renameTarget, name);
        // An empty path means the rename failed: the dialog stays open with the typed name. On
        // success the new path becomes the selection, since the old one would be dropped by the
        // next check against the listing.
        if (!renamed.empty()) {
            selectedPreset = renamed;
            renameTarget.clear();
            ImGui::CloseCurrentPopup();
            return;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kRenameButtonWidth, 0.0f))) {
        renameTarget.clear();
        ImGui::CloseCurrentPopup();
    }
}

} // namespace kavro_engine
