// The Project Settings window: multisampling, the global draw profiles, the derived caches with their
// statistics, preview edges, the global soundtrack and the two mouse-wheel settings of the editor.
// It keeps no state of its own; every change goes through the runtime.

#include "editor/core/authoring_constants.hpp"
#include "editor/procedural/procedural_files.hpp"
#include "editor/core/runtime.hpp"
#include "editor/project_settings/draw_profile_settings.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/widgets/scope_guards.hpp"

#include <imgui.h>

#include <cfloat>
#include <string>

namespace kavro_engine {

namespace {

// Lets the user change project options and a few editor options in one Dear ImGui window, drawn
// from the runtime's current data. Four section functions run in a fixed order and bind most
// widgets directly to the stored values. When a widget reports a change, its section does the
// follow-up work, such as queueing an MSAA switch, clearing previews or reloading the soundtrack,
// and marks the project changed. The wheel options take another route: they are saved with the
// editor configuration and logged. All of this runs between the begin and end calls of the panel's
// undo scope.
constexpr const char* kProjectNameFormat = "Project: %s";
constexpr const char* kRenderingSeparator = "Rendering";
constexpr const char* kRenderingTable = "project_settings_rendering";
constexpr const char* kParameterColumn = "Parameter";
constexpr const char* kValueColumn = "Value";
constexpr const char* kMsaaRowLabel = "MSAA";
constexpr const char* kMsaaCombo = "##ProjectSettingsMSAA";
// Indexed by the integer value of MsaaMode, so the order must match the enumerators. The count of
// 4 is repeated in the caption's range check and in the combo's loop.
constexpr const char* kMsaaModeNames[4] = {"None", "4x", "8x", "16x"};
constexpr const char* kMsaaSettingChanged = "MSAA setting changed";
constexpr const char* kMsaaAfterFrameLog = "MSAA mode will be changed after the current frame";
constexpr const char* kMsaaHint = "Used by the Vulkan viewport and playback.";
constexpr const char* kGlobalDrawSettingsChanged = "Global draw settings changed";
constexpr const char* kDerivedCachesSeparator = "Derived caches";
constexpr const char* kCacheOptionsTable = "project_settings_cache_options";
constexpr const char* kActionColumn = "Action";
constexpr const char* kStatisticsColumn = "Statistics";
// Only the text before "##" is shown; the rest just makes the id unique.
constexpr const char* kClearPngButton = "Clear png preview caches##project_settings_clear_png";
constexpr const char* kClearMeshButton = "Clear procedural mesh caches##project_settings_clear_mesh";
constexpr const char* kPngFilesFormat = "PNG preview files: %zu";
constexpr const char* kMeshFilesFormat = "Procedural mesh files: %zu";
constexpr const char* kPreviewOptionsTable = "project_settings_preview_options";
constexpr const char* kPreviewEdgesRowLabel = "Use edges in previews";
constexpr const char* kPreviewEdgesCheckbox = "##ProjectSettingsPreviewEdges";
constexpr const char* kPreviewEdgeSettingChanged = "Preview edge setting changed";
constexpr const char* kCachesHint = "Caches are derived data and are regenerated when needed.";
constexpr const char* kSoundtrackSeparator = "Global soundtrack";
constexpr const char* kNoSoundtrackSelected = "No soundtrack selected";
constexpr const char* kAudioTable = "project_settings_audio";
constexpr const char* kSoundtrackRowLabel = "Soundtrack";
constexpr const char* kSoundtrackCombo = "##ProjectSettingsSoundtrack";
constexpr const char* kNoSoundtrackItem = "No soundtrack";
constexpr const char* kGlobalSoundtrackCleared = "Global soundtrack cleared";
constexpr const char* kGlobalSoundtrackSelected = "Global soundtrack selected";
constexpr const char* kSoundtrackSourceFormat = "Source: %s";
constexpr const char* kAudioOptionsTable = "project_settings_audio_options";
constexpr const char* kSoundtrackEnabledRowLabel = "Enabled";
constexpr const char* kSoundtrackEnabledCheckbox = "##ProjectSettingsAudioEnabled";
constexpr const char* kSoundtrackVisibilityChanged = "Global soundtrack visibility changed";
constexpr const char* kSoundtrackVolumeRowLabel = "Volume";
constexpr const char* kSoundtrackVolumeSlider = "##ProjectSettingsVolume";
constexpr const char* kSoundtrackVolumeFormat = "%.2f";
constexpr const char* kSoundtrackVolumeChanged = "Global soundtrack volume changed";
constexpr const char* kClearSoundtrackButton = "Clear soundtrack";
constexpr const char* kImportSoundtrackHint = "Import a WAV or MP3 in Asset Library, then select it here.";
constexpr const char* kNumericFieldsSeparator = "Inspector numeric fields";
constexpr const char* kNumericOptionsTable = "project_settings_numeric_options";
constexpr const char* kWheelCtrlRowLabel = "Mouse wheel needs Ctrl";
constexpr const char* kWheelCtrlCheckbox = "##ProjectSettingsWheelCtrl";
constexpr const char* kWheelInvertRowLabel = "Invert mouse wheel";
constexpr const char* kWheelInvertCheckbox = "##ProjectSettingsWheelInvert";
constexpr const char* kWheelSafetyPrefix = "Smart wheel safety: ";
constexpr const char* kWheelCtrlRequired = "Ctrl required";
constexpr const char* kWheelAlwaysActive = "always active on hover";
constexpr const char* kWheelDirectionPrefix = "Smart wheel direction: ";
constexpr const char* kWheelInverted = "inverted";
constexpr const char* kWheelNormal = "normal";
constexpr const char* kNumericFieldsHint = "Shift: fine  |  Alt: coarse  |  Ctrl: activate";

using Runtime = EditorApp::Runtime;

// The settings tables share the window's width in the proportions of the draw profile rows among them.
// Without weights, proportional stretching divides the columns' measured widths by their sum, which is
// zero in a table's first frame: Dear ImGui's layout then turns NaN and converts it to an integer.
constexpr float kSettingsLabelColumnWeight = 0.9f;
constexpr float kSettingsValueColumnWeight = 1.1f;

// A two-column table without header or saved settings; false when it is not drawn.
bool beginSettingsTable(const char* id, const char* firstColumn, const char* secondColumn)
{
    // On false no table is open, so callers keep their rows and EndTable inside the if. The column
    // names are never displayed, because no header row is submitted.
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_NoSavedSettings)) return false;
    ImGui::TableSetupColumn(firstColumn, ImGuiTableColumnFlags_WidthStretch, kSettingsLabelColumnWeight);
    ImGui::TableSetupColumn(secondColumn, ImGuiTableColumnFlags_WidthStretch, kSettingsValueColumnWeight);
    return true;
}

// A row's label in the first column; the next control fills the second.
void settingsRow(const char* label)
{
    // Valid only between a successful beginSettingsTable and EndTable.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    // Affects only the next item, so the control has to follow this call directly. The tiny
    // negative width stretches it to the cell's right edge.
    ImGui::SetNextItemWidth(-FLT_MIN);
}

const char* msaaComboCaption(MsaaMode mode)
{
    const auto index = static_cast<int32_t>(mode);
    // Guards the array against a stored value outside the enum: 2 gives "8x", while 7 or -1 falls
    // back to "None" and leaves the setting unchanged.
    return index >= 0 && index < 4 ? kMsaaModeNames[index] : kMsaaModeNames[0];
}

void drawRenderingSettings(Runtime& rt)
{
    ImGui::SeparatorText(kRenderingSeparator);
    if (beginSettingsTable(kRenderingTable, kParameterColumn, kValueColumn)) {
        settingsRow(kMsaaRowLabel);
        // A reference into the project, so the assignment below changes the setting at once.
        MsaaMode& msaa = rt.document.project.settings.msaa;
        if (ImGui::BeginCombo(kMsaaCombo, msaaComboCaption(msaa))) {
            for (int32_t index = 0; index < 4; ++index) {
                const auto mode = static_cast<MsaaMode>(index);
                // Compared anew for each item: after a pick, the items below it are checked
                // against the new mode.
                const bool current = mode == msaa;
                // The current item chosen again still asks for the switch.
                if (ImGui::Selectable(kMsaaModeNames[index], current)) {
                    msaa = mode;
                    // The switch is queued beside the setting instead of being made here, because
                    // this code runs in the middle of a frame; the log line tells the user so.
                    rt.pendingMsaaMode = mode;
                    rt.markProjectChanged(kMsaaSettingChanged, true);
                    rt.appendLog(LogSeverity::Info, kMsaaAfterFrameLog);
                }
                // Refers to the item submitted just before it, so it must stay after the
                // Selectable. It gives the current mode the focus when the popup opens.
                if (current) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
        ImGui::EndTable();
    }
    ImGui::TextDisabled("%s", kMsaaHint);
    // On true the lists are already normalised, so the evaluation refreshed below works with the
    // corrected values. The name buffer belongs to the document because it has to outlast the
    // frame.
    if (drawDrawProfileSettings(rt.document.project, rt.document.profileNameBuffer)) {
        rt.markProjectChanged(kGlobalDrawSettingsChanged, false);
        rt.refreshEvaluation();
    }
}

void drawCacheSettings(Runtime& rt)
{
    ImGui::SeparatorText(kDerivedCachesSeparator);
    // Collected on each frame the window is visible and before the buttons, so the counts drawn in
    // the frame of a click are still those from before the clearing.
    const CacheStatistics statistics = rt.collectCacheStatistics();
    if (beginSettingsTable(kCacheOptionsTable, kActionColumn, kStatisticsColumn)) {
        // These rows are built by hand because their first column holds a button, where
        // settingsRow would put a label.
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        if (ImGui::Button(kClearPngButton)) rt.clearDerivedCaches(DerivedCacheKind::PngPreviews);
        ImGui::TableNextColumn();
        // The cast makes the argument match %zu, as a variadic call does no conversion to the
        // format's type.
        ImGui::Text(kPngFilesFormat, static_cast<std::size_t>(statistics.pngFiles));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        if (ImGui::Button(kClearMeshButton)) rt.clearDerivedCaches(DerivedCacheKind::MeshCaches);
        ImGui::TableNextColumn();
        ImGui::Text(kMeshFilesFormat, static_cast<std::size_t>(statistics.meshFiles));
        ImGui::EndTable();
    }
    if (beginSettingsTable(kPreviewOptionsTable, kParameterColumn, kValueColumn)) {
        settingsRow(kPreviewEdgesRowLabel);
        bool& edges = rt.document.project.settings.previewEdges;
        if (ImGui::Checkbox(kPreviewEdgesCheckbox, &edges)) {
            // Existing previews were made with the other edge setting, so they are dropped. Mesh
            // caches are left alone.
            rt.clearDerivedCaches(DerivedCacheKind::PngPreviews);
            rt.markProjectChanged(kPreviewEdgeSettingChanged, true);
        }
        ImGui::EndTable();
    }
    ImGui::TextDisabled("%s", kCachesHint);
}

// The soundtrack's asset when the project has a soundtrack and an asset of that id.
const AssetRecord* currentSoundtrackAsset(const Project& project)
{
    // Null has two causes, no soundtrack at all or an asset id that is not in the list, and
    // callers treat both alike. A non-null result therefore also proves that project.audio is set.
    if (!project.audio) return nullptr;
    for (const AssetRecord& asset : project.assets) {
        // Points into project.assets, so it holds only until that vector changes. The loop
        // variable must stay a reference, or this would be the address of a temporary copy.
        if (asset.id == project.audio->assetId) return &asset;
    }
    return nullptr;
}

std::string soundtrackCaption(const AssetRecord* asset)
{
    // Also reached when the project names a soundtrack whose asset cannot be found.
    if (!asset) return kNoSoundtrackSelected;
    return asset->name + " [" + std::string(assetKindName(asset->type)) + "]";
}

void clearSoundtrack(Runtime& rt)
{
    // Reset before the reload, so that the reload finds the project without a soundtrack.
    // References into the old value are dead from here on.
    rt.document.project.audio.reset();
    rt.reloadSoundtrack();
    rt.markProjectChanged(kGlobalSoundtrackCleared, true);
}

void chooseSoundtrack(Runtime& rt, const std::string& assetId)
{
    std::optional<ProjectAudio>& audio = rt.document.project.audio;
    // Built completely before it replaces the old value, because the volume is still read from
    // that one and assetId might refer into it.
    ProjectAudio chosen;
    chosen.assetId = assetId;
    // A new choice is always enabled, even if the previous soundtrack was switched off.
    chosen.enabled = true;
    // The volume carries over: a project at 0.4 stays at 0.4 with the new asset, and a first
    // soundtrack starts at 1.0.
    chosen.volume = audio ? audio->volume : 1.0f;
    audio = chosen;
    rt.reloadSoundtrack();
    rt.markProjectChanged(kGlobalSoundtrackSelected, true);
}

// Returns after a choice changed the soundtrack: the current asset may then be gone.
bool drawSoundtrackCombo(Runtime& rt, const AssetRecord* current)
{
    if (!ImGui::BeginCombo(kSoundtrackCombo, soundtrackCaption(current).c_str())) return false;
    // Clicks are only noted while the popup is drawn and carried out after EndCombo, so the asset
    // list and current stay valid through the loop.
    std::optional<std::string> chosen;
    bool cleared = false;
    // Highlighted as well when a soundtrack is set but its asset is missing, since current is null
    // then too.
    if (ImGui::Selectable(kNoSoundtrackItem, current == nullptr)) cleared = true;
    const std::vector<AssetRecord>& assets = rt.document.project.assets;
    for (std::size_t index = 0; index < assets.size(); ++index) {
        const AssetRecord& asset = assets[index];
        if (asset.type != AssetKind::Wav && asset.type != AssetKind::Mp3) continue;
        // Assets may share name and kind and so have equal captions; the index keeps their items
        // apart. It counts the whole list, including the entries skipped above.
        ImGui::PushID(static_cast<int>(index));
        ScopedId id;
        // Comparing addresses works because current points into this same vector.
        const bool selected = &asset == current;
        // Copies the id, so the choice does not depend on the asset record afterwards.
        if (ImGui::Selectable(soundtrackCaption(&asset).c_str(), selected)) chosen = asset.id;
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    if (cleared) clearSoundtrack(rt);
    if (chosen) chooseSoundtrack(rt, *chosen);
    // Picking the current asset again counts as a change too: it reloads the soundtrack and
    // enables it.
    return cleared || chosen;
}

void drawSoundtrackOptions(Runtime& rt, const AssetRecord& asset)
{
    ImGui::TextDisabled(kSoundtrackSourceFormat, asset.source.string().c_str());
    // Needs a project with a soundtrack. The caller ensures this by passing an asset found through
    // project.audio, looked up again after any change in the combo.
    ProjectAudio& audio = *rt.document.project.audio;
    if (beginSettingsTable(kAudioOptionsTable, kParameterColumn, kValueColumn)) {
        settingsRow(kSoundtrackEnabledRowLabel);
        if (ImGui::Checkbox(kSoundtrackEnabledCheckbox, &audio.enabled)) {
            // The checkbox has already written the new value. Switching off only stops playback;
            // asset and volume stay in the project, so switching on again can reload them.
            if (audio.enabled)
                rt.reloadSoundtrack();
            else if (rt.soundtrackPlayer.isPlaying())
                rt.soundtrackPlayer.stop();
            rt.markProjectChanged(kSoundtrackVisibilityChanged, true);
        }
        settingsRow(kSoundtrackVolumeRowLabel);
        // A typed volume is held to 0 .. 1, the gain the soundtrack plays at.
        if (NumberInput::sliderFloat(kSoundtrackVolumeSlider, audio.volume, 0.0f, 1.0f, kSoundtrackVolumeFormat,
                                     ImGuiSliderFlags_AlwaysClamp)) {
            // Handed straight to the player, so dragging the slider needs no reload.
            rt.soundtrackPlayer.setVolume(audio.volume);
            rt.markProjectChanged(kSoundtrackVolumeChanged, false);
        }
        ImGui::EndTable();
    }
    // Must stay the last step: it resets the optional that audio refers to, so audio may not be
    // read after it.
    if (ImGui::Button(kClearSoundtrackButton)) clearSoundtrack(rt);
}

void drawSoundtrackSettings(Runtime& rt)
{
    ImGui::SeparatorText(kSoundtrackSeparator);
    const AssetRecord* current = currentSoundtrackAsset(rt.document.project);
    // Stays false when the table is not drawn, and the asset found above is then used as it is.
    bool changed = false;
    if (beginSettingsTable(kAudioTable, kParameterColumn, kValueColumn)) {
        settingsRow(kSoundtrackRowLabel);
        changed = drawSoundtrackCombo(rt, current);
        ImGui::EndTable();
    }
    // The lookup has to be repeated: after a clear, the old pointer would still be non-null and
    // drawSoundtrackOptions would dereference an empty optional.
    if (changed) current = currentSoundtrackAsset(rt.document.project);
    if (current)
        drawSoundtrackOptions(rt, *current);
    else
        ImGui::TextDisabled("%s", kImportSoundtrackHint);
}

// The two wheel settings belong to the editor configuration, not to the project.
void drawNumericFieldSettings(Runtime& rt)
{
    ImGui::SeparatorText(kNumericFieldsSeparator);
    if (beginSettingsTable(kNumericOptionsTable, kParameterColumn, kValueColumn)) {
        settingsRow(kWheelCtrlRowLabel);
        if (ImGui::Checkbox(kWheelCtrlCheckbox, &rt.ui.smartWheelRequiresCtrl)) {
            // Saved at once, as this value is not in the project. For the same reason the project
            // is not marked as changed.
            rt.saveEditorConfig();
            rt.appendLog(LogSeverity::Info,
                         std::string(kWheelSafetyPrefix) +
                             (rt.ui.smartWheelRequiresCtrl ? kWheelCtrlRequired : kWheelAlwaysActive));
        }
        settingsRow(kWheelInvertRowLabel);
        if (ImGui::Checkbox(kWheelInvertCheckbox, &rt.ui.smartWheelInverted)) {
            rt.saveEditorConfig();
            rt.appendLog(LogSeverity::Info, std::string(kWheelDirectionPrefix) +
                                                (rt.ui.smartWheelInverted ? kWheelInverted : kWheelNormal));
        }
        ImGui::EndTable();
    }
    ImGui::TextDisabled("%s", kNumericFieldsHint);
}

} // namespace

namespace {

void drawProjectSettingsWindow(Runtime& rt)
{
    // ImGui wants End after Begin even when Begin returns false, as for a collapsed window; the
    // guard covers the early return too.
    ScopedWindow window(ImGui::Begin(kProjectSettingsWindow));
    if (!window.visible) return;
    // The name is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    ImGui::Text(kProjectNameFormat, rt.document.project.name.c_str());
    drawRenderingSettings(rt);
    drawCacheSettings(rt);
    drawSoundtrackSettings(rt);
    drawNumericFieldSettings(rt);
}

} // namespace

// The window's edits are grouped by gesture in an undo scope of its own: each is one undo step.
void EditorApp::Runtime::drawProjectSettings()
{
    // Opened before any widget runs, because the widgets write directly into the project. The
    // drawing is a function of its own, so its early return for a hidden window still reaches the
    // matching end call.
    beginPanelUndoScope(projectSettingsUndo);
    drawProjectSettingsWindow(*this);
    endPanelUndoScope(projectSettingsUndo);
}

} // namespace kavro_engine
