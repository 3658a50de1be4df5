// drawProceduralAssetSection, drawNewProceduralAssetDialog and drawPresetEditor with the rows and
// the preview block they share.

#include "editor/procedural/inspector_procedural_sections.hpp"

#include "document/text_utils.hpp"
#include "document/utf8_path.hpp"
#include "editor/previews/mesh_preview_widget.hpp"
#include "editor/procedural/generator_parameter_editor.hpp"
#include "editor/previews/asset_preview_blocks.hpp"
#include "editor/procedural/procedural_section_context.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/name_field_input.hpp"
#include "editor/widgets/progress_bar.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "mesh/preview_mesh.hpp"
#include "procedural/procedural_constants.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kavro_engine {

namespace {

constexpr float kOutdatedCrossThickness = 3.0f;
constexpr const char* kWorkingOverlay = "Working...";
constexpr std::string_view kDraftNameOwnerPrefix = "draft:"; // the draft's name field, by its source preset

using Path = std::filesystem::path;

// ----- Shared rows -----

float procedureLabelColumn()
{
    // The column is a window-local x for rowLabel's SameLine, so it is taken while the cursor
    // stands at the start of a line. With the cursor at 8, a text width of 90 and a gap of 10,
    // fields start at 108. Callers compute it once and hand it to their rows, which keeps the
    // fields lined up.
    return ImGui::GetCursorPosX() + ImGui::CalcTextSize(kParameterLabelColumnText).x + kParameterLabelColumnGap;
}

// Leaves the cursor on the label's own line at the given column, so the next widget submitted
// becomes the row's field. Aligning to the frame padding puts the text at the height of that
// framed widget's text.
void rowLabel(const char* text, float column)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine(column);
}

// A display-name field on a 256-byte buffer cut at a whole UTF-8 sequence; true with the new text.
// `ownerId` names what the field edits (a preset, the draft): an edit under way ends when the
// section comes to show something else, or when undo restores the name.
bool nameRow(ProceduralSectionContext& ctx, const char* id, std::string& name, std::string_view ownerId, float column)
{
    rowLabel("Name", column);
    // The buffer lives in the document rather than on the stack because a text edit spans many
    // frames. The draft and the preset editor share this one buffer, which is why each passes its
    // own owner id.
    NameField<kProceduralNameBufferBytes>& field = ctx.document->proceduralNameBuffer;
    // Must come before the input is drawn, so that the field holds the text of the current owner.
    showInNameField(field, ownerId, name);
    ImGui::SetNextItemWidth(-1.0f);
    if (!inputNameField(id, field, ownerId)) return false;
    // The name is written back only on an edit; until then the caller's string stays as it was,
    // even if it is longer than the buffer can show.
    name = nameFieldText(field);
    return true;
}

bool seedRow(const char* id, uint64_t& seed, float column, const std::function<void()>& beforeChange)
{
    rowLabel("Seed", column);
    return drawSeedField(id, &seed, beforeChange);
}

// Any value other than the final one is shown as Preview, but the string is not rewritten until
// the user picks an entry. Picking the entry that is already selected also counts as a change.
bool qualityRow(const char* id, std::string& quality, float column)
{
    rowLabel("Quality", column);
    const bool isFinal = quality == kProceduralQualityFinal;
    ImGui::SetNextItemWidth(-1.0f);
    // EndCombo may be called only after BeginCombo returned true, so a closed combo leaves here
    // without it.
    if (!ImGui::BeginCombo(id, isFinal ? "Final" : "Preview")) return false;
    bool changed = false;
    if (ImGui::Selectable("Preview", !isFinal)) {
        quality = kProceduralQualityPreview;
        changed = true;
    }
    if (ImGui::Selectable("Final", isFinal)) {
        quality = kProceduralQualityFinal;
        changed = true;
    }
    ImGui::EndCombo();
    return changed;
}

// The format must hold exactly one %s. The message travels as its argument, so percent signs
// inside an exception text or a generator error are printed and not interpreted.
void errorText(const char* format, const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, kProceduralErrorColor);
    // The guard takes over the colour pushed on the line above, so the two must stay together;
    // there is no explicit pop.
    ScopedStyleColor colour;
    ImGui::TextWrapped(format, text.c_str());
}

// ----- Preview block of the draft and of the preset editor -----

std::string previewKey(const ProceduralSectionContext& ctx, const Path& preset)
{
    // The draft and the preset editor both get their key here. The same preset path therefore
    // leads both to one key, and so to one stored preview pose.
    return ctx.presetPreviewKey ? ctx.presetPreviewKey(preset) : fallbackPresetPreviewKey(preset);
}

struct PreviewArea {
    float width = 0.0f;
    float height = 0.0f;
};

PreviewArea previewArea(const ProceduralSectionContext& ctx)
{
    PreviewArea area;
    // The lower bound of 1 keeps the width positive in a collapsed or very narrow panel, where the
    // available width can reach zero or less.
    area.width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    area.height = inspectorPreviewHeight(area.width, ctx.ui->inspectorPreviewAspect);
    return area;
}

// The mesh preview of a preview record, or a placeholder of its size; true when a mesh was drawn.
bool drawPreviewMesh(ProceduralSectionContext& ctx, const PresetBrowserPreview& preview, uint64_t texture,
                     const std::string& key, const PreviewArea& area)
{
    if (!preview.mesh || !preview.mesh->isDrawable()) {
        // The dummy takes up the full preview rectangle, so the rows below do not jump when a mesh
        // arrives, and the draft's outdated cross still covers the right area.
        ImGui::Dummy(ImVec2(area.width, area.height));
        return false;
    }
    MeshPreviewArguments args;
    args.width = area.width;
    args.height = area.height;
    args.flipY = preview.flipY;
    args.texture = texture;
    args.key = key;
    // Points at the pose the editor's UI state keeps for this key, so a rotation made here lasts
    // beyond this frame although args itself is local.
    args.pose = &ctx.ui->previewPose(key);
    args.requestVulkanPreview = ctx.requestVulkanAssetPreview;
    args.rotateWithRightButton = ctx.ui->useRightMouseButtonForRotations;
    args.aspect = inspectorPreviewAspectRatio(ctx.ui->inspectorPreviewAspect);
    args.background = ctx.ui->previewBackground;
    args.edges = ctx.document->project.settings.previewEdges;
    args.submitPreviewPng = ctx.submitPreviewPng;
    drawMeshPreviewNoCallbacks(*preview.mesh, args);
    return true;
}

void drawPreviewProgress(const PresetBrowserPreview& preview)
{
    if (!preview.running) return;
    drawProgressBar(preview.indeterminate, preview.fraction, kGeneratingPreviewOverlay);
    if (!preview.stage.empty()) ImGui::TextDisabled("%s", preview.stage.c_str());
}

// ----- Procedural Asset -----

void drawGenerationState(ProceduralSectionContext& ctx, const AssetRecord& asset,
                         const std::optional<ProceduralGenerationState>& state)
{
    // No state means nothing to report. While a generation runs, its stage, progress and cancel
    // button are shown and the function returns, so an error is shown only once it is no longer
    // running.
    if (!state) return;
    if (state->running) {
        ImGui::Text("%s", state->stage.empty() ? "Generating" : state->stage.c_str());
        drawProgressBar(state->indeterminate, state->fraction, kWorkingOverlay);
        if (!state->detail.empty()) ImGui::TextDisabled("%s", state->detail.c_str());
        // The callback is tested first, so without one the button is not even drawn. The same
        // pattern is used for the other optional actions of these sections.
        if (ctx.cancelProceduralGeneration && ImGui::Button("Cancel generation"))
            ctx.cancelProceduralGeneration(asset.id);
        return;
    }
    if (!state->error.empty()) errorText("%s", state->error);
}

// The source preset block; false when it could not be drawn (no reference or an unreadable preset),
// so that the caller draws the plain parameters heading.
bool drawSourcePreset(ProceduralSectionContext& ctx, const AssetRecord& asset,
                      const ProceduralAssetDefinition& definition)
{
    if (definition.preset.id.empty() || definition.preset.path.empty()) return false;
    // The preset path is taken relative to the folder of the asset's source file, not to the
    // project. With project /p, source assets/oak/a.json and preset ../../presets/oak.json this
    // gives /p/assets/oak/../../presets/oak.json. An absolute preset path replaces everything
    // before it.
    const Path presetPath = (ctx.projectDirectory() / asset.source).parent_path() / definition.preset.path;
    ProceduralPresetDefinition preset;
    try {
        // The load happens before anything of the block is drawn, so a failure leaves just the
        // error text, and the caller's plain heading follows it without a duplicate.
        preset = ctx.preset(presetPath);
    } catch (const std::exception& error) {
        errorText("Preset cannot be loaded: %s", error.what());
        return false;
    }
    ScopedHeaderColors colours = pushHeaderColors(kSourcePresetHeaderColor);
    ImGui::SeparatorText("Source Preset");
    ImGui::Text("%s", preset.displayName.empty() ? preset.id.c_str() : preset.displayName.c_str());
    ImGui::SameLine();
    ImGui::TextDisabled("(revision %d)", preset.revision);
    if (ctx.selectPreset && ImGui::Button("Go to source preset")) ctx.selectPreset(presetPath);
    if (definition.presetChanged) {
        ImGui::PushStyleColor(ImGuiCol_Text, kProceduralWarningColor);
        // The warning colour stays active to the end of this block, so it also tints the label of
        // the update button.
        ScopedStyleColor warning;
        ImGui::TextWrapped("This asset uses an older preset revision.");
        if (ctx.updateAssetFromPreset && ImGui::Button("Update from preset")) ctx.updateAssetFromPreset(asset.id);
    }
    ImGui::SeparatorText("Asset Parameters / Overrides");
    return true;
}

void drawDefinitionEditor(ProceduralSectionContext& ctx, AssetRecord& asset)
{
    // A local copy is edited. Changes reach the stored definition only through
    // applyProceduralDefinition below, so a frame without edits, or one that throws midway, stores
    // nothing.
    ProceduralAssetDefinition definition = ctx.proceduralDefinition(asset);
    // Brings the asset record in line with its definition. This happens on drawing alone and does
    // not mark the project as changed.
    if (asset.generatorId != definition.generatorId) asset.generatorId = definition.generatorId;
    ImGui::SeparatorText("Parameters");
    const float column = procedureLabelColumn();
    bool changed = seedRow("##seed", definition.seed, column, ctx.commitPendingUndo);
    // The changes are gathered with |= and not ||, because || would skip drawing the later rows in
    // the frame where an earlier one changed.
    changed |= qualityRow("##quality", definition.quality, column);
    if (!drawSourcePreset(ctx, asset, definition)) ImGui::SeparatorText("Asset Parameters / Overrides");
    {
        ImGui::PushID("asset_parameters");
        // The guard closes the id scope at the end of this block, also when drawing the parameters
        // throws and drawProceduralAssetSection catches the exception.
        ScopedId id;
        changed |= drawGeneratorParameters(definition.generatorId, definition.parameters, "values", true,
                                           ctx.commitPendingUndo, ctx.document->parameterTextBuffer, asset.id);
    }
    // Everything below runs only in a frame with an edit; otherwise the generation key would be
    // cleared and the definition applied on every frame.
    if (!changed) return;
    // A generation key of the old inputs would make the next result look current.
    definition.cache.generationKey.clear();
    ctx.applyProceduralDefinition(asset.id, definition);
    asset.generatorId = definition.generatorId;
    if (ctx.markChanged) ctx.markChanged(kProceduralParametersChanged, false);
}

// One button of a command row; `run` empty: the button is not drawn.
struct CommandButton {
    const char* label;
    std::function<void()> run;
    // The pointer is not owned; the colour it names must live until the row has been drawn.
    const ImVec4* colour = nullptr; // the button's colour when not the style's
};

// The shown buttons on as many lines as the section's width asks, then `note` (may be null) in the
// disabled colour, wrapped where it is wider than a line.
void drawCommandRow(std::span<const CommandButton> buttons, const char* note)
{
    // The shown buttons and their widths are kept in step, with the note's width last. Leaving out
    // hidden buttons before the layout means they take no space: with one of four hidden, the
    // buttons are items 0 to 2 and the note is item 3.
    std::vector<const CommandButton*> shown;
    std::vector<float> widths;
    for (const CommandButton& button : buttons) {
        if (!button.run) continue;
        shown.push_back(&button);
        widths.push_back(smallButtonWidth(button.label));
    }
    if (note) widths.push_back(ImGui::CalcTextSize(note).x);
    const std::vector<int> lines = flowLinesHere(widths);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        placeFlowItem(lines, i);
        if (shown[i]->colour) ImGui::PushStyleColor(ImGuiCol_Button, *shown[i]->colour);
        const bool pressed = ImGui::Button(shown[i]->label);
        // The colour is popped before the button's action runs, so the style stack is balanced
        // whatever the action draws or throws. The condition must match the one of the push.
        if (shown[i]->colour) ImGui::PopStyleColor();
        if (pressed) shown[i]->run();
    }
    if (!note) return;
    // The note's index equals the number of shown buttons, because its width was appended after
    // theirs.
    placeFlowItem(lines, shown.size());
    textDisabledWrapped(note);
}

// Binds a callback of the context to the asset; empty when the callback is.
std::function<void()> forAsset(const std::function<void(const std::string&)>& callback, const std::string& assetId)
{
    if (!callback) return {};
    // Both the callback and the id are captured by reference, so the result must be run while the
    // context and the asset's id still exist. It is meant for a row drawn at once, not for
    // storing.
    return [&callback, &assetId] { callback(assetId); };
}

void drawProceduralCommands(ProceduralSectionContext& ctx, const AssetRecord& asset,
                            const std::optional<ProceduralGenerationState>& state)
{
    // An absent state counts as not running. Regenerate then gets an action and is shown; during a
    // run its action is empty and drawCommandRow leaves it out, while the other commands stay.
    const bool running = state && state->running;
    const bool pending = ctx.hasPendingGeneration && ctx.hasPendingGeneration(asset.id);
    const CommandButton buttons[] = {
        {"Regenerate", running ? std::function<void()>() : forAsset(ctx.regenerateProceduralAsset, asset.id),
         pending ? &kRegeneratePendingColor : &kRegenerateIdleColor},
        {"Fork", forAsset(ctx.forkProceduralAsset, asset.id)},
        {"Export OBJ", forAsset(ctx.exportProceduralObj, asset.id)},
        {"Save as preset", forAsset(ctx.savePresetToUserLibrary, asset.id)},
    };
    // Formatted into a local string before the row is drawn, because the row reads the text after
    // a pressed button's action has run.
    const std::string note = formattedText("Asset ID: %s", asset.id.c_str());
    drawCommandRow(buttons, note.c_str());
}

// ----- New Procedural Asset -----

PresetBrowserPreview draftPreviewRecord(ProceduralSectionContext& ctx, const ProceduralAssetDefinition& draft)
{
    // A draft preview provider wins outright: its record is returned even if it holds no mesh yet.
    // The source preset's preview stands in only when there is no such provider and the draft
    // names a preset path.
    if (ctx.draftPreview) return ctx.draftPreview();
    if (ctx.presetPreview && !draft.preset.path.empty()) return ctx.presetPreview(draft.preset.path);
    return {};
}

uint64_t draftTexture(ProceduralSectionContext& ctx, const ProceduralAssetDefinition& draft)
{
    // Zero stands for no texture. Unlike the record above, a zero from the draft's provider does
    // fall through to the source preset's texture.
    const uint64_t texture = ctx.draftPreviewTexture ? ctx.draftPreviewTexture() : 0;
    if (texture != 0) return texture;
    if (ctx.presetPreviewTexture && !draft.preset.path.empty()) return ctx.presetPreviewTexture(draft.preset.path);
    return 0;
}

// Draws both diagonals over the preview rectangle. For a corner at (10, 20) and an area of 300 by
// 200 they run from (10, 20) to (310, 220) and from (10, 220) to (310, 20). It must be called
// after the mesh so that the lines land on top.
void drawOutdatedCross(ImVec2 topLeft, const PreviewArea& area)
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(kOutdatedCrossColor);
    const ImVec2 bottomRight(topLeft.x + area.width, topLeft.y + area.height);
    drawList->AddLine(topLeft, bottomRight, colour, kOutdatedCrossThickness);
    drawList->AddLine(ImVec2(topLeft.x, bottomRight.y), ImVec2(bottomRight.x, topLeft.y), colour,
                      kOutdatedCrossThickness);
}

void drawResetPreviewButton(ProceduralSectionContext& ctx, const PresetBrowserPreview& preview)
{
    // Both colours are pushed whether or not the button is drawn, which is why the pop of two at
    // the end has no condition.
    ImGui::PushStyleColor(ImGuiCol_Button, preview.outdated ? kResetPreviewOutdatedColor : kResetPreviewColor);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered,
                          preview.outdated ? kResetPreviewOutdatedHoveredColor : kResetPreviewHoveredColor);
    // The button stays visible but cannot be pressed while a preview is being generated.
    ImGui::BeginDisabled(preview.running);
    if (ctx.regenerateDraftPreview && ImGui::Button("Reset preview")) ctx.regenerateDraftPreview();
    ImGui::EndDisabled();
    ImGui::PopStyleColor(2);
}

// Draws the draft's rows into the working copy; true when any of them changed.
bool drawDraftRows(ProceduralSectionContext& ctx, ProceduralAssetDefinition& draft)
{
    const float column = procedureLabelColumn();
    // The prefix keeps the draft apart from the preset editor, which uses the bare path as owner
    // with the same buffers. A draft of presets/oak.json is owned by draft:presets/oak.json, so
    // moving between the two is seen as a change of item.
    const std::string owner = std::string(kDraftNameOwnerPrefix) + pathToUtf8(draft.preset.path);
    bool changed = nameRow(ctx, "##new_procedural_name", draft.displayName, owner, column);
    changed |= seedRow("##new_procedural_seed", draft.seed, column, ctx.commitPendingUndo);
    changed |= qualityRow("##new_procedural_quality", draft.quality, column);
    ImGui::SeparatorText("Asset Parameters / Overrides");
    changed |= drawGeneratorParameters(draft.generatorId, draft.parameters, "new_procedural_parameters", true,
                                       ctx.commitPendingUndo, ctx.document->parameterTextBuffer, owner);
    return changed;
}

// ----- Preset Editor -----

void drawPresetEditorBody(ProceduralSectionContext& ctx, const Path& path)
{
    // The rows below edit this copy; the edited preset is handed over through applyPreset in the
    // frame of the change.
    ProceduralPresetDefinition preset = ctx.preset(path);
    textDisabledWrapped(formattedText("ID: %s", preset.id.c_str()).c_str());
    ImGui::TextDisabled("Generator: %s", preset.generatorId.c_str());
    ImGui::TextDisabled("Revision: %d", preset.revision);

    const PresetBrowserPreview preview = ctx.presetPreview ? ctx.presetPreview(path) : PresetBrowserPreview{};
    drawPreviewProgress(preview);
    const PreviewArea area = previewArea(ctx);
    const std::string key = previewKey(ctx, path);
    const uint64_t texture = ctx.presetPreviewTexture ? ctx.presetPreviewTexture(path) : 0;
    if (drawPreviewMesh(ctx, preview, texture, key, area)) {
        ImGui::TextDisabled("Preview: %zu vertices | %zu triangles", preview.mesh->vertices.size(),
                            preview.mesh->triangles.size());
    }
    if (!preview.error.empty()) errorText("%s", preview.error);

    const float column = procedureLabelColumn();
    const std::string owner = pathToUtf8(path);
    bool changed = nameRow(ctx, "##preset_display_name", preset.displayName, owner, column);
    changed |= seedRow("##preset_seed", preset.seed, column, ctx.commitPendingUndo);
    ImGui::SeparatorText("Parameters");
    changed |= drawGeneratorParameters(preset.generatorId, preset.parameters, "preset_editor_parameters", true,
                                       ctx.commitPendingUndo, ctx.document->parameterTextBuffer, owner);
    if (changed) {
        // The preview and the preset's mesh may be dropped by applyPreset: nothing below reads them.
        preset.revision = std::max(preset.revision + 1, 1);
        if (ctx.applyPreset) ctx.applyPreset(path, preset);
        if (ctx.markChanged) ctx.markChanged(kProceduralPresetChanged, false);
    }

    ImGui::Separator();
    textDisabledWrapped("Changes are staged and written with Ctrl+S.");
    // The row comes after the edits have been applied, so Save now pressed in the frame of an edit
    // already finds that edit handed over. It is left out when there is no save callback; the
    // other two are always shown.
    const CommandButton buttons[] = {
        {"Save now", ctx.saveProject ? std::function<void()>([&ctx] { ctx.saveProject(); }) : std::function<void()>()},
        {"Revert changes", [&ctx, &path] { ctx.removePreset(path); }},
        {"Close preset editor", [&ctx] { ctx.selection->selectedPreset.clear(); }},
    };
    drawCommandRow(buttons, nullptr);
}

} // namespace

std::string fallbackPresetPreviewKey(const std::filesystem::path& preset)
{
    // The normalisation works on the text of the path alone, so presets/./tree/../oak.json and
    // presets/oak.json share a key, while a relative and an absolute spelling of one file do not.
    return pathToUtf8(preset.lexically_normal());
}

void drawProceduralAssetSection(ProceduralSectionContext& ctx, AssetRecord& asset)
{
    ScopedHeaderColors colours = pushHeaderColors(kProceduralAssetHeaderColor);
    ImGui::SeparatorText("Procedural Asset");
    ImGui::Text("%s", asset.name.c_str());
    ImGui::TextDisabled("Generator: %s", asset.generatorId.empty() ? "unknown" : asset.generatorId.c_str());
    std::string source = pathToUtf8(asset.source);
    // Changes only the displayed copy, so that sources read the same with either separator.
    std::replace(source.begin(), source.end(), '\\', '/');
    textDisabledWrapped(formattedText("Source: %s", source.c_str()).c_str());

    // Fetched once per frame and used for both the progress block and the commands, so the two
    // cannot disagree about whether a generation is running.
    const std::optional<ProceduralGenerationState> state =
        ctx.generationState ? ctx.generationState(asset.id) : std::nullopt;
    drawGenerationState(ctx, asset, state);
    try {
        drawDefinitionEditor(ctx, asset);
    } catch (const std::exception& error) {
        errorText("Cannot read procedural definition: %s", error.what());
    }
    drawProceduralCommands(ctx, asset, state);
}

bool drawNewProceduralAssetDialog(ProceduralSectionContext& ctx)
{
    // Returns false without drawing when there is no draft provider, when a scene, object or asset
    // is selected, or when no draft is open. A negative index means nothing of that kind is
    // selected.
    if (!ctx.proceduralDraft) return false;
    const EditorSelection& selection = *ctx.selection;
    if (selection.selectedScene >= 0 || selection.selectedObject >= 0 || selection.selectedAsset >= 0) return false;
    std::optional<ProceduralAssetDefinition> open = ctx.proceduralDraft();
    if (!open) return false;
    ProceduralAssetDefinition draft = std::move(*open);

    ScopedHeaderColors colours = pushHeaderColors(kNewProceduralHeaderColor);
    ImGui::SeparatorText("New Procedural Asset");
    textDisabledWrapped(formattedText("Source preset: %s", draft.preset.id.c_str()).c_str());

    const PresetBrowserPreview preview = draftPreviewRecord(ctx, draft);
    const PreviewArea area = previewArea(ctx);
    const std::string key = previewKey(ctx, draft.preset.path);
    // Taken before the preview is drawn, since drawing moves the cursor on and the cross needs the
    // preview's corner.
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const bool drawable = preview.mesh && preview.mesh->isDrawable();
    // The texture is requested only for a mesh that will be drawn; a placeholder gets 0.
    drawPreviewMesh(ctx, preview, drawable ? draftTexture(ctx, draft) : 0, key, area);
    if (preview.outdated) drawOutdatedCross(topLeft, area);
    drawResetPreviewButton(ctx, preview);
    drawPreviewProgress(preview);
    if (!preview.error.empty()) errorText("%s", preview.error);

    // The preview's mesh may be replaced by the callbacks below; nothing after this line reads it.
    if (drawDraftRows(ctx, draft) && ctx.updateProceduralDraft) ctx.updateProceduralDraft(draft);

    ImGui::Separator();
    textDisabledWrapped("The source preset is not modified.");
    // A callback that is empty leaves its button out of the row.
    const CommandButton buttons[] = {{"Save as procedural asset", ctx.createAssetFromDraft},
                                     {"Cancel", ctx.closeProceduralDraft}};
    drawCommandRow(buttons, nullptr);
    return true;
}

bool drawPresetEditor(ProceduralSectionContext& ctx)
{
    const EditorSelection& selection = *ctx.selection;
    if (selection.selectedPreset.empty()) return false;
    if (selection.selectedAsset >= 0 || selection.selectedObject >= 0 || selection.selectedScene >= 0) return false;
    // A copy, because Close preset editor clears the selection's path while the body still holds a
    // reference to the one passed to it.
    const Path path = selection.selectedPreset;
    ScopedHeaderColors colours = pushHeaderColors(kPresetEditorHeaderColor);
    ImGui::SeparatorText("Preset Editor");
    try {
        drawPresetEditorBody(ctx, path);
    } catch (const std::exception& error) {
        errorText("Cannot read procedural preset: %s", error.what());
    }
    // True even after a read error, since the section and its message have been drawn; false is
    // kept for when no preset is selected or something else is.
    return true;
}

} // namespace kavro_engine
