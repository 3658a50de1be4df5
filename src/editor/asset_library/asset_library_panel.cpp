// The Asset Library panel: header and create menu, filter chips, one row per asset, the rename
// dialog and the hover preview with its sound.

#include "editor/asset_library/asset_library_panel.hpp"

#include "assets/asset_library_filters.hpp"
#include "document/text_utils.hpp"
#include "document/utf8_path.hpp"
#include "editor/previews/asset_preview_blocks.hpp"
#include "editor/asset_library/asset_library_context.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/row_hover.hpp"
#include "editor/widgets/scope_guards.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

namespace {

constexpr const char* kAssetLibraryScrollChild = "asset_library_scroll_content";
// The text must hold exactly one size_t conversion, because drawHeader passes
// project.assets.size() as its single argument.
constexpr const char* kAssetCountFormat = "Assets: %zu";
// Dear ImGui hides everything from "##" on and uses it only for the widget's ID, so this label
// shows no text and leaves the button's face free for the glyph that drawAssetToolbarButton
// paints.
constexpr const char* kImportAssetsButton = "##asset_import";
constexpr const char* kRescanAssetsButton = "##asset_rescan";
constexpr const char* kImportAssetsTooltip = "Import assets";
constexpr const char* kRescanAssetsTooltip = "Rescan files";
constexpr const char* kCreateProceduralButton = "Create Procedural";
constexpr const char* kCreateProceduralPopup = "create_procedural_popup";
constexpr const char* kNoSharedPresets = "No shared presets found";
constexpr const char* kAssetLibraryEmpty = "Asset library is empty.";
constexpr const char* kAssetContextPopup = "asset_context";
constexpr const char* kAssetRenameItem = "Rename...";
constexpr const char* kAssetLocateItem = "Locate in Explorer";
constexpr const char* kAssetDeleteItem = "Delete";
constexpr const char* kAssetGeneratingReason = "Asset is generating";
constexpr const char* kAssetUsedReason = "Asset is used by the project";
constexpr const char* kAddToSceneButton = "Add to scene##asset_add_to_scene";
constexpr const char* kCancelGenerationButton = "Cancel##procedural";
constexpr const char* kRenameAssetPopup = "Rename Asset##asset_library";
constexpr const char* kAssetVisibilityChanged = "Asset visibility changed";
constexpr const char* kAssetRenamed = "Asset renamed";
// With a frame height of 20 pixels the square button has a side of 27 pixels, and the glyph
// fractions below scale with that side.
constexpr float kAssetToolbarButtonScale = 1.35f; // of the frame height
constexpr float kChipDimming = 0.35f;             // inactive chips: colour times this
constexpr float kChipHoverLift = 0.12f;
// How long the preview outlives the last hovered row. It bridges the gap between two rows, so that
// moving the mouse down the list does not make the tooltip flicker or cut the sound.
constexpr double kAssetHoverGraceSeconds = 0.15;

constexpr ImVec4 kSelectedRowColor(0.12f, 0.62f, 0.28f, 0.34f);
constexpr ImVec4 kSelectedBarColor(0.35f, 1.0f, 0.48f, 1.0f);
constexpr float kSelectedRowRounding = 3.0f;
constexpr float kSelectedBarWidth = 4.0f;
constexpr float kSelectedBarRounding = 2.0f;
constexpr ImVec4 kMissingColor(1.0f, 0.3f, 0.3f, 1.0f);
constexpr ImVec4 kUpdatedColor(0.35f, 1.0f, 0.45f, 1.0f);
constexpr ImVec4 kPresetChangedColor(1.0f, 0.68f, 0.22f, 1.0f);
constexpr ImVec4 kGenerationErrorColor(1.0f, 0.45f, 0.25f, 1.0f);

// Toolbar glyphs, as fractions of the button's side; angles in radians.
constexpr float kPlusReach = 0.28f;
// Thicknesses are in pixels and, unlike the fractions around them, do not grow with the button.
constexpr float kPlusThickness = 2.4f;
constexpr float kArcRadius = 0.25f;
constexpr float kArcStart = -2.4504423f; // -0.78 pi
constexpr float kArcEnd = 3.2986722f;    // 1.05 pi
constexpr int kArcSegments = 20;
constexpr float kArcThickness = 2.0f;
constexpr float kArrowAhead = 0.18f;
constexpr float kArrowHalfWidth = 0.11f;

// Scene objects and visual layers per asset id over all scenes, tallied once a frame so that the
// rows cost no scene walk each.
std::unordered_map<std::string, int> tallyAssetUsages(const Project& project)
{
    // operator[] starts a new id at 0, so the first reference makes it 1. An asset placed twice in
    // one scene and used by one visual layer in another ends at 3. The project's soundtrack is not
    // part of this tally; drawAssetRow tests it separately.
    std::unordered_map<std::string, int> usages;
    for (const Scene& scene : project.scenes) {
        for (const SceneObject& object : scene.objects)
            ++usages[object.assetId];
        for (const SceneVisualLayer& layer : scene.visualLayers)
            ++usages[layer.assetId];
    }
    return usages;
}

// An asset that nothing references has no entry at all, which reads as 0. Looking it up with find
// keeps the shared tally unchanged, where operator[] would add an entry.
int usageCount(const std::unordered_map<std::string, int>& usages, const std::string& assetId)
{
    const auto found = usages.find(assetId);
    return found == usages.end() ? 0 : found->second;
}

// Linear search by id. The pointer refers into project.assets, so it holds only until that vector
// changes; the result is null when the asset is gone.
const AssetRecord* findAsset(const Project& project, const std::string& assetId)
{
    for (const AssetRecord& asset : project.assets) {
        if (asset.id == assetId) return &asset;
    }
    return nullptr;
}

// An unbound slot makes this a no-op. drawHoverPreview calls it on nearly every way out and
// therefore in most frames, so the operation behind it has to accept being asked to stop when
// nothing plays.
void stopAudioPreview(AssetLibraryContext& context)
{
    if (context.stopAudioPreview) context.stopAudioPreview();
}

void saveEditorConfig(AssetLibraryContext& context)
{
    if (context.saveEditorConfig) context.saveEditorConfig();
}

// Must run inside an open menu, here the generator's own submenu. EndMenu is due only when
// BeginMenu returned true, hence the early return. An unbound listPresets gives the same "none
// found" text as an empty list.
void drawPresetsMenu(AssetLibraryContext& context, const std::string& generatorId)
{
    if (!ImGui::BeginMenu("Presets")) return;
    const std::vector<std::filesystem::path> presets =
        context.listPresets ? context.listPresets(generatorId) : std::vector<std::filesystem::path>{};
    if (presets.empty()) ImGui::TextDisabled("%s", kNoSharedPresets);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // The index keeps two presets with the same display name apart. The guard restores the ID
        // stack on each way out of the loop body, the continue below included.
        ImGui::PushID(static_cast<int>(i));
        ScopedId id;
        if (!ImGui::MenuItem(presetDisplayName(presets[i]).c_str())) continue;
        context.beginDraftFromPreset(presets[i]);
    }
    ImGui::EndMenu();
}

void drawCreateProceduralPopup(AssetLibraryContext& context)
{
    // BeginPopup has to see the same ID stack as the OpenPopup in drawHeader, or the popup would
    // never show. Calling this function directly from drawHeader, with no ID pushed between, keeps
    // the two in step.
    ScopedPopup popup(ImGui::BeginPopup(kCreateProceduralPopup));
    if (!popup.open || !context.generators) return;
    for (const ProceduralGeneratorDescriptor& descriptor : context.generators->list()) {
        ImGui::PushID(descriptor.id.c_str());
        ScopedId id;
        // A closed submenu skips its contents, so presets are listed only while the user has that
        // generator's "Presets" menu open, not in each frame the popup is up.
        if (!ImGui::BeginMenu(descriptor.displayName.c_str())) continue;
        if (ImGui::MenuItem("New") && context.createProceduralAsset)
            context.createProceduralAsset(descriptor.id.c_str());
        drawPresetsMenu(context, descriptor.id);
        ImGui::EndMenu();
    }
}

void drawHeader(AssetLibraryContext& context, const Project& project)
{
    ImGui::Text(kAssetCountFormat, project.assets.size());
    // These two slots are called without a test and so must be bound: calling an empty
    // std::function throws std::bad_function_call. The same holds for the undo, change-marking,
    // caption, preset-update and add-to-scene slots used by the rows.
    if (drawAssetToolbarButton(kImportAssetsButton, false)) context.importAssets();
    ImGui::SameLine();
    if (drawAssetToolbarButton(kRescanAssetsButton, true)) context.rescanAssets();
    ImGui::SameLine();
    if (ImGui::Button(kCreateProceduralButton)) ImGui::OpenPopup(kCreateProceduralPopup);
    drawCreateProceduralPopup(context);
}

// Counts over the whole library, whatever filters are active, so a chip's number does not drop
// when another chip is switched on. Each chip costs one walk over the assets.
int countMatches(const Project& project, const std::string& key)
{
    return static_cast<int>(std::count_if(project.assets.begin(), project.assets.end(),
                                          [&](const AssetRecord& asset) { return assetMatchesFilterKey(asset, key); }));
}

// A component of 0.8 becomes 0.28. Alpha is set to 1 rather than scaled, so an inactive chip turns
// darker, not transparent.
ImVec4 dimmed(const Color4& color)
{
    return ImVec4(color.r * kChipDimming, color.g * kChipDimming, color.b * kChipDimming, 1.0f);
}

// Adds the same amount to each channel and clamps at 1: 0.35 becomes 0.47, while 0.95 would reach
// 1.07 and stays at 1.0.
ImVec4 lifted(const ImVec4& color)
{
    return ImVec4(std::min(color.x + kChipHoverLift, 1.0f), std::min(color.y + kChipHoverLift, 1.0f),
                  std::min(color.z + kChipHoverLift, 1.0f), 1.0f);
}

// The chips flow left to right and wrap when the next one would pass the region's width.
void drawFilterChips(AssetLibraryContext& context, const Project& project, const std::vector<AssetFilterChip>& chips)
{
    EditorUiState& ui = *context.ui;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float available = ImGui::GetContentRegionAvail().x;
    // Width already taken on the current line, 0 at a line's start. With 300 available, 250 used
    // and a spacing of 8, a chip 40 wide ends at 298 and stays on the line; one 60 wide would end
    // at 318, so it wraps and the count restarts at 60.
    float lineWidth = 0.0f;
    for (const AssetFilterChip& chip : chips) {
        const bool active = ui.assetFilters.contains(chip.key);
        const ImVec4 color =
            active ? ImVec4(chip.color.r, chip.color.g, chip.color.b, chip.color.a) : dimmed(chip.color);
        const std::string label = chip.label + " (" + std::to_string(countMatches(project, chip.key)) + ")";
        // Computes the button's width before it is drawn, as text plus padding on both sides,
        // because the choice between SameLine and a wrap has to be made before the button is
        // submitted.
        const float width = ImGui::CalcTextSize(label.c_str()).x + 2.0f * style.FramePadding.x;
        if (lineWidth > 0.0f) {
            if (available < lineWidth + style.ItemSpacing.x + width)
                lineWidth = 0.0f;
            else
                ImGui::SameLine();
        }
        ImGui::PushID(chip.key.c_str());
        ImGui::PushStyleColor(ImGuiCol_Button, color);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, lifted(color));
        const bool clicked = ImGui::Button(label.c_str());
        ImGui::PopStyleColor(2);
        ImGui::PopID();
        if (clicked) {
            // Toggles the key: erase returns 0 when the key was not in the set, and then it is
            // inserted. The rows are drawn after the chips and already follow the new filter in
            // this frame, while the chip itself changes colour in the next one.
            if (!ui.assetFilters.erase(chip.key)) ui.assetFilters.insert(chip.key);
            saveEditorConfig(context);
        }
        lineWidth += (lineWidth > 0.0f ? style.ItemSpacing.x : 0.0f) + width;
    }
    if (lineWidth > 0.0f) ImGui::NewLine();
}

// The active chips are or-ed; keys that no current chip carries are ignored (and so hide all).
bool rowPassesFilters(const AssetRecord& asset, const std::vector<const AssetFilterChip*>& activeChips, bool filtering)
{
    // The caller derives this flag from the stored filter keys, not from activeChips, so "no
    // filter set" and "filters set but no chip matches them" stay two different cases.
    if (!filtering) return true;
    return std::any_of(activeChips.begin(), activeChips.end(),
                       [&](const AssetFilterChip* chip) { return assetMatchesFilterKey(asset, chip->key); });
}

// Must be called before the row's widgets, since the draw list paints in order and the fill would
// otherwise cover them. It spans one frame height, the row's first line, and not the status or
// path lines below it.
void drawSelectedRowBackground(ImVec2 rowMin)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float height = ImGui::GetFrameHeight();
    const ImVec2 rowMax(rowMin.x + ImGui::GetContentRegionAvail().x, rowMin.y + height);
    draw->AddRectFilled(rowMin, rowMax, ImGui::GetColorU32(kSelectedRowColor), kSelectedRowRounding);
    draw->AddRectFilled(rowMin, ImVec2(rowMin.x + kSelectedBarWidth, rowMin.y + height),
                        ImGui::GetColorU32(kSelectedBarColor), kSelectedBarRounding);
}

void drawCaption(const AssetLibraryContext& context, const AssetRecord& asset, const std::string& label, bool missing)
{
    // The first matching state wins: a missing file hides the "updated" mark, and both hide the
    // kind. A procedural asset without a generator id falls through to the plain kind name. Labels
    // go in as "%s" arguments, so a percent sign in an asset's name is shown and not read as a
    // format.
    const EditorDocumentState& document = *context.document;
    if (missing) {
        ImGui::TextColored(kMissingColor, "%s [missing]", label.c_str());
    } else if (document.changedAssetIds.contains(asset.id)) {
        ImGui::TextColored(kUpdatedColor, "%s [updated]", label.c_str());
    } else if (asset.type == AssetKind::Procedural && !asset.generatorId.empty()) {
        ImGui::Text("%s [procedural/%s]", label.c_str(), asset.generatorId.c_str());
    } else {
        const std::string kind(assetKindName(asset.type));
        ImGui::Text("%s [%s]", label.c_str(), kind.c_str());
    }
}

// What a row knows about its asset beyond the record, gathered once in drawAssetRow and shared by
// the caption, the context menu and the status line. The generation stays empty for assets that
// are not procedural and when its slot is unbound.
struct RowFacts {
    std::string label;
    int usages = 0;
    bool soundtrack = false;
    std::optional<ProceduralGenerationState> generation;
};

bool generationRuns(const RowFacts& facts)
{
    return facts.generation && facts.generation->running;
}

// Returns whether Delete was chosen.
bool drawAssetContextPopup(EditorUiState& ui, AssetLibraryContext& context, const AssetRecord& asset,
                           const RowFacts& facts)
{
    // Runs inside the row's ID scope, the one in which drawAssetRow opened the popup, so each row
    // has its own menu although all use one name.
    ScopedPopup popup(ImGui::BeginPopup(kAssetContextPopup));
    if (!popup.open) return false;
    ImGui::TextDisabled("%s", facts.label.c_str());
    ImGui::Separator();
    if (ImGui::MenuItem(kAssetRenameItem)) {
        // The menu only stores the request. The dialog belongs to the whole list, not to this
        // row's ID scope or to a menu that is about to close, so drawRenameDialog opens it after
        // all rows are done.
        ui.renameAssetId = asset.id;
        // Cut at a whole character: half a character stored by the rename would make saves fail.
        fillNameBuffer(ui.renameAssetBuffer, asset.name);
        ui.renameAssetRequested = true;
    }
    if (ImGui::MenuItem(kAssetLocateItem) && context.revealAssetInExplorer) context.revealAssetInExplorer(asset.id);
    ImGui::Separator();
    const bool running = generationRuns(facts);
    // A removal must not leave a scene object, a visual layer or the soundtrack pointing at an
    // absent asset, nor take the asset from under a running generation.
    const bool deletable = facts.usages == 0 && !facts.soundtrack && !running;
    bool chosen = false;
    {
        ImGui::BeginDisabled(!deletable);
        ScopedDisabled disabled;
        chosen = ImGui::MenuItem(kAssetDeleteItem);
    }
    // A running generation is named first: an asset that is both generating and used in a scene
    // shows the generating reason, and the other one appears once the run ends.
    if (!deletable) ImGui::TextDisabled("%s", running ? kAssetGeneratingReason : kAssetUsedReason);
    return chosen;
}

// Three outcomes: a running generation shows its stage and a cancel button, a finished one shows
// its error if it left one, and anything else draws nothing. A fraction of 0.42 reads "(42%)"; an
// indeterminate run shows no percentage.
void drawGenerationStatus(AssetLibraryContext& context, const AssetRecord& asset, const RowFacts& facts)
{
    if (!facts.generation) return;
    const ProceduralGenerationState& state = *facts.generation;
    if (state.running) {
        if (state.indeterminate)
            ImGui::TextDisabled("Generating: %s", state.stage.c_str());
        else
            ImGui::TextDisabled("Generating: %s (%.0f%%)", state.stage.c_str(),
                                static_cast<double>(state.fraction) * 100.0);
        if (context.cancelProceduralGeneration && ImGui::Button(kCancelGenerationButton))
            context.cancelProceduralGeneration(asset.id);
    } else if (!state.error.empty()) {
        ImGui::TextColored(kGenerationErrorColor, "Generation error: %s", state.error.c_str());
    }
}

// The row reaches from its top-left corner to the content region's right edge and the bottom of its
// last line; only the part of it in view answers, and only while nothing covers the list.
bool rowHovered(ImVec2 rowMin, float rowBottom)
{
    // The content region's maximum is relative to the window, so the window's position is added to
    // get screen coordinates like those of the mouse and the row.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    RowHoverInput input;
    input.row = {rowMin.x, rowMin.y, right, rowBottom};
    // The clip rectangle is the part of the list in view. Without it, a row scrolled half out
    // under the header would answer the mouse there too.
    input.visible = {draw->GetClipRectMin().x, draw->GetClipRectMin().y, draw->GetClipRectMax().x,
                     draw->GetClipRectMax().y};
    input.mouseX = mouse.x;
    input.mouseY = mouse.y;
    // A field being typed in elsewhere holds the active item: the list still answers the mouse.
    input.windowHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    return rowAnswersMouse(input);
}

// What a row reports to drawAssetRows. Deletion is passed up rather than done in place, because
// the row still holds a reference to its record while it draws.
struct RowOutcome {
    bool hovered = false;
    bool popupOpened = false;
    bool deleteChosen = false;
};

RowOutcome drawAssetRow(AssetLibraryContext& context, Project& project, int index,
                        const std::unordered_map<std::string, int>& usages)
{
    RowOutcome outcome;
    EditorSelection& selection = *context.selection;
    // The index counts in project.assets, not among the rows that pass the filter;
    // selection.selectedAsset uses the same numbering.
    AssetRecord& asset = project.assets[static_cast<std::size_t>(index)];
    const bool missing = context.document->missingAssetIds.contains(asset.id);
    const bool presetChanged = asset.type == AssetKind::Procedural && context.hasPresetUpdate(asset);
    RowFacts facts;
    facts.label = context.assetDisplayName(asset);
    facts.usages = usageCount(usages, asset.id);
    // The soundtrack refers to its asset from outside the scenes, so the usage count alone would
    // let it be deleted.
    facts.soundtrack = project.audio && project.audio->assetId == asset.id;
    if (asset.type == AssetKind::Procedural && context.generationState)
        facts.generation = context.generationState(asset.id);

    const ImVec2 rowMin = ImGui::GetCursorScreenPos();
    // The asset is highlighted only while no scene object or visual layer is selected, so an old
    // asset index left in the selection does not light up a second item.
    if (selection.selectedObject < 0 && selection.selectedVisualLayer < 0 && selection.selectedAsset == index) {
        // assetInspector works as a one-time request here: the row centres itself in the list and
        // clears it. If it stayed set, the list would jump back in each frame and the user could
        // not scroll away.
        if (selection.assetInspector) {
            ImGui::SetScrollHereY(0.5f);
            selection.assetInspector = false;
        }
        drawSelectedRowBackground(rowMin);
    }

    // The asset's id, not its index, scopes the row's widgets, so an open context menu stays with
    // its asset when rows are filtered or the list shifts.
    ImGui::PushID(asset.id.c_str());
    ScopedId id;
    // The checkbox edits a copy, so the record still has its old value when the undo snapshot is
    // taken. Writing first would put the new value into the snapshot and undo would change
    // nothing.
    bool enabled = asset.enabled;
    if (ImGui::Checkbox("##enabled", &enabled)) {
        context.pushUndoSnapshot();
        asset.enabled = enabled;
        context.markChanged(kAssetVisibilityChanged, true);
    }
    ImGui::SameLine();
    drawCaption(context, asset, facts.label, missing);
    if (presetChanged) {
        ImGui::SameLine();
        ImGui::TextColored(kPresetChangedColor, "[preset changed]");
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        // Selecting an asset drops the other selections, which the highlight test above relies on.
        // Setting assetInspector makes the next frame's panel clear the filters and scroll to this
        // row.
        selection.selectedAsset = index;
        selection.selectedObject = -1;
        selection.selectedVisualLayer = -1;
        selection.sceneContentSelected = false;
        selection.selectedPreset.clear();
        selection.assetInspector = true;
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
        ImGui::OpenPopup(kAssetContextPopup);
        // Reported so that the hover preview gives way in this very frame.
        outcome.popupOpened = true;
    }
    outcome.deleteChosen = drawAssetContextPopup(*context.ui, context, asset, facts);

    sameLineIfFits(smallButtonWidth(kAddToSceneButton));
    {
        ImGui::BeginDisabled(selection.selectedScene < 0);
        ScopedDisabled disabled;
        if (ImGui::Button(kAddToSceneButton)) context.addAssetToScene(index);
    }
    if (asset.type == AssetKind::Procedural) drawGenerationStatus(context, asset, facts);
    ImGui::TextDisabled("%s", pathToUtf8(asset.source).c_str());

    // Must directly follow the path text: the bottom edge is read from the last item submitted,
    // and the path is the row's last line.
    outcome.hovered = rowHovered(rowMin, ImGui::GetItemRectMax().y);
    if (outcome.hovered) {
        // Id and time are kept in the UI state because the preview outlives the frame:
        // drawHoverPreview reads them after all rows and, for the grace period, also in frames
        // where no row is hovered.
        context.ui->hoveredAssetId = asset.id;
        context.ui->assetHoverTime = ImGui::GetTime();
    }
    return outcome;
}

// Returns whether a row's context popup was opened this frame.
bool drawAssetRows(AssetLibraryContext& context, Project& project, const std::vector<AssetFilterChip>& chips,
                   const std::unordered_map<std::string, int>& usages, bool& anyRowHovered)
{
    const EditorUiState& ui = *context.ui;
    // Points into the caller's chips, which must stay unchanged while the rows are drawn.
    // Resolving the active keys once spares each row a pass over the inactive chips.
    std::vector<const AssetFilterChip*> activeChips;
    for (const AssetFilterChip& chip : chips) {
        if (ui.assetFilters.contains(chip.key)) activeChips.push_back(&chip);
    }
    const bool filtering = !ui.assetFilters.empty();
    bool popupOpened = false;
    // The count is read again before each row: a callback may change the list.
    for (std::size_t i = 0; i < project.assets.size(); ++i) {
        if (!rowPassesFilters(project.assets[i], activeChips, filtering)) continue;
        const RowOutcome outcome = drawAssetRow(context, project, static_cast<int>(i), usages);
        anyRowHovered |= outcome.hovered;
        popupOpened |= outcome.popupOpened;
        if (outcome.deleteChosen) {
            // Copied first, since the removal may erase the record and with it the string that a
            // reference would still name.
            const std::string assetId = project.assets[i].id;
            if (context.requestAssetRemoval) context.requestAssetRemoval(assetId);
            // After a removal index i may stand for another asset or none, so the rest of the list
            // waits for the next frame.
            break;
        }
    }
    return popupOpened;
}

// An empty renameAssetId is what marks the dialog as not in use, and drawRenameDialog returns
// early on it.
void clearRename(EditorUiState& ui)
{
    ui.renameAssetId.clear();
    ui.renameAssetBuffer.fill('\0');
    ui.renameAssetRequested = false;
}

// The asset gets the name as one undo step; a name it already has changes nothing to undo.
void renameAsset(AssetLibraryContext& context, Project& project, const std::string& assetId, const std::string& name)
{
    // An id that no longer exists, say because the asset was removed while the dialog was open,
    // falls out of the loop and changes nothing.
    for (AssetRecord& asset : project.assets) {
        if (asset.id != assetId) continue;
        if (asset.name != name) {
            // The snapshot has to come before the assignment, so that undo brings back the old
            // name.
            context.pushUndoSnapshot();
            asset.name = name;
        }
        context.markChanged(kAssetRenamed, true);
        return;
    }
}

void drawRenameDialog(AssetLibraryContext& context, Project& project)
{
    EditorUiState& ui = *context.ui;
    // Opens the popup once per request. OpenPopup and BeginPopupModal must run under the same ID
    // stack, which is why both stand here, outside any row.
    if (ui.renameAssetRequested) {
        ImGui::OpenPopup(kRenameAssetPopup);
        ui.renameAssetRequested = false;
    }
    if (ui.renameAssetId.empty()) return;
    bool keepOpen = true;
    {
        ScopedPopup popup(ImGui::BeginPopupModal(kRenameAssetPopup, &keepOpen, ImGuiWindowFlags_AlwaysAutoResize));
        if (!popup.open) return;
        // Gives the focus to the next widget, the name field, and only in the dialog's first
        // frame; doing so in each frame would keep pulling the focus back from the buttons.
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        const std::string assetId = ui.renameAssetId;
        bool entered = false;
        {
            // Opened for another asset, the field is another widget: an edit under way ends with it.
            ImGui::PushID(assetId.c_str());
            ScopedId id;
            entered = ImGui::InputText("Name", ui.renameAssetBuffer.data(), ui.renameAssetBuffer.size(),
                                       ImGuiInputTextFlags_EnterReturnsTrue);
        }
        // Taken from the buffer in each frame, and also the text that gets stored: "  Tree 2 " is
        // saved as "Tree 2", and a field of blanks counts as empty and disables the button.
        const std::string candidate = trimWhitespace(ui.renameAssetBuffer.data());
        bool renameClicked = false;
        {
            ImGui::BeginDisabled(candidate.empty());
            ScopedDisabled disabled;
            renameClicked = ImGui::Button("Rename", ImVec2(kRenameButtonWidth, 0.0f));
        }
        // The empty test is needed again here because Enter in the field reports true even while
        // the Rename button is disabled.
        if (!candidate.empty() && (entered || renameClicked)) {
            renameAsset(context, project, assetId, candidate);
            clearRename(ui);
            ImGui::CloseCurrentPopup();
            return;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(kRenameButtonWidth, 0.0f))) {
            clearRename(ui);
            ImGui::CloseCurrentPopup();
        }
    }
    if (!keepOpen) clearRename(ui);
}

// The hovered asset's preview, facts and placements, with the thumbnail (asked only when the info
// reports a raster picture or a mesh). A mesh shows its thumbnail: only the Inspector draws the
// live preview.
void drawAssetPreviewTooltip(AssetLibraryContext& context, const Project& project, const AssetRecord& asset,
                             const AssetPreviewInfo& info, int usages)
{
    EditorUiState& ui = *context.ui;
    // A texture of 0 stands for "no thumbnail", whether none was asked for or the slot is unbound.
    // Asking only when the info calls for one spares other assets, such as sounds, the request.
    const uint64_t texture = (info.raster || info.mesh) && context.assetThumbnail ? context.assetThumbnail(asset) : 0;
    drawAssetTooltip(asset, info, texture, AssetUsageInfo{static_cast<uint64_t>(std::max(usages, 0)), true},
                     &ui.previewPose(asset.id), VulkanPreviewCallback{}, ui.useRightMouseButtonForRotations,
                     ui.previewBackground, project.settings.previewEdges);
}

void drawHoverPreview(AssetLibraryContext& context, const Project& project,
                      const std::unordered_map<std::string, int>& usages, bool popupOpened, bool anyRowHovered)
{
    EditorUiState& ui = *context.ui;
    // If a row was last hovered at 10.00 s, the preview still stands at 10.10 s and is dropped at
    // 10.20 s. While a row is hovered its timestamp is fresh and this cannot be true.
    const bool expired = !anyRowHovered && ImGui::GetTime() - ui.assetHoverTime > kAssetHoverGraceSeconds;
    // A tooltip would cover an open context menu or dialog (the row under it still counts as hovered).
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) popupOpened = true;
    // Forgetting the id, not just hiding the tooltip, keeps the preview from coming back by itself
    // when the menu closes; a row has to be hovered again.
    if (popupOpened || expired) ui.hoveredAssetId.clear();
    if (popupOpened || ui.hoveredAssetId.empty() || !context.assetPreviewInfo) {
        stopAudioPreview(context);
        return;
    }
    // Looked up by id in each frame, because the hovered id may be from an earlier frame and its
    // asset may have been removed since.
    const AssetRecord* asset = findAsset(project, ui.hoveredAssetId);
    if (!asset) {
        ui.hoveredAssetId.clear();
        stopAudioPreview(context);
        return;
    }
    const AssetPreviewInfo info = context.assetPreviewInfo(*asset);
    drawAssetPreviewTooltip(context, project, *asset, info, usageCount(usages, asset->id));
    // Called in each frame the hover lasts, so the slot must cope with repeated requests for the
    // same asset. All other paths end in stopAudioPreview, so moving from a sound to a picture
    // silences it.
    if (info.audio && context.hoverAudioPreview) {
        context.hoverAudioPreview(*asset);
        return;
    }
    stopAudioPreview(context);
}

} // namespace

bool drawAssetToolbarButton(const char* label, bool rescan)
{
    const float side = kAssetToolbarButtonScale * ImGui::GetFrameHeight();
    // The button is submitted first and the glyph painted over it from its rectangle. Draw-list
    // calls submit no item, so the rectangle and hover queries keep referring to the button.
    const bool clicked = ImGui::Button(label, ImVec2(side, side));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Text);
    if (!rescan) {
        // The reach runs from the centre to each end, so on a 27-pixel button it is 7.56 pixels
        // and the whole stroke is about 15 long.
        const float reach = kPlusReach * side;
        draw->AddLine(ImVec2(centre.x - reach, centre.y), ImVec2(centre.x + reach, centre.y), color, kPlusThickness);
        draw->AddLine(ImVec2(centre.x, centre.y - reach), ImVec2(centre.x, centre.y + reach), color, kPlusThickness);
    } else {
        const float radius = kArcRadius * side;
        // The arc covers 1.83 pi, about 329 degrees, and leaves a gap of about 31 degrees. Screen
        // y points down, so growing angles run clockwise.
        draw->PathArcTo(centre, radius, kArcStart, kArcEnd, kArcSegments);
        draw->PathStroke(color, ImDrawFlags_None, kArcThickness);
        // Unit vector from the centre to the arc's end. Turning it by a quarter gives the tangent,
        // since the derivative of (cos a, sin a) is (-sin a, cos a).
        const ImVec2 radial(std::cos(kArcEnd), std::sin(kArcEnd));
        const ImVec2 tangent(-radial.y, radial.x); // the direction the arc runs at its end
        const ImVec2 end(centre.x + radial.x * radius, centre.y + radial.y * radius);
        const ImVec2 ahead(end.x + tangent.x * kArrowAhead * side, end.y + tangent.y * kArrowAhead * side);
        const float halfWidth = kArrowHalfWidth * side;
        draw->AddTriangleFilled(end, ImVec2(ahead.x + radial.x * halfWidth, ahead.y + radial.y * halfWidth),
                                ImVec2(ahead.x - radial.x * halfWidth, ahead.y - radial.y * halfWidth), color);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", rescan ? kRescanAssetsTooltip : kImportAssetsTooltip);
    return clicked;
}

// Draws the panel for one frame. The document, selection and UI state must not be null, as they
// are used without a test; a null generator registry only leaves the create menu empty. Order
// matters: the filters are settled before the chips and rows read them, the rows record the hover
// and any rename request, then the dialog acts on the request and the preview on the hover.
void drawAssetLibraryPanel(AssetLibraryContext& context)
{
    ScopedWindow window(ImGui::Begin(kAssetLibraryWindow));
    if (!window.visible) return;
    EditorSelection& selection = *context.selection;
    EditorUiState& ui = *context.ui;
    Project& project = context.document->project;

    // A selected asset is revealed: every row shows again, and the row scrolls into view below.
    const bool validSelection =
        selection.selectedAsset >= 0 && static_cast<std::size_t>(selection.selectedAsset) < project.assets.size();
    if (selection.assetInspector && validSelection) {
        // Done before the chips and rows are drawn: the scroll request is answered by the row
        // itself, and a row hidden by a filter would never be drawn to answer it.
        ui.assetFilters.clear();
        saveEditorConfig(context);
    }

    // Drawn outside the child below, so the count and the buttons stay in place while chips and
    // rows scroll.
    drawHeader(context, project);
    ImGui::Separator();
    ScopedChild child(ImGui::BeginChild(kAssetLibraryScrollChild, ImVec2(0.0f, 0.0f), ImGuiChildFlags_None,
                                        ImGuiWindowFlags_AlwaysVerticalScrollbar | ImGuiWindowFlags_NoBackground));
    if (!child.visible) return;

    const std::vector<AssetFilterChip> chips = buildAssetFilterChips(project, context.generators);
    drawFilterChips(context, project, chips);
    // A snapshot for this frame: a placement added from a row below shows in the usage counts from
    // the next frame on.
    const std::unordered_map<std::string, int> usages = tallyAssetUsages(project);
    bool anyRowHovered = false;
    bool popupOpened = false;
    if (project.assets.empty()) {
        stopAudioPreview(context);
        ImGui::TextDisabled("%s", kAssetLibraryEmpty);
    } else {
        popupOpened = drawAssetRows(context, project, chips, usages, anyRowHovered);
    }
    // Comes before the preview so that a dialog opened in this frame already counts as an open
    // popup there and the tooltip does not cover it.
    drawRenameDialog(context, project);
    drawHoverPreview(context, project, usages, popupOpened, anyRowHovered);
}

} // namespace kavro_engine
