// The draw-profile section: two list editors over the project's profiles, whose rows come from one
// table of labels, widgets, ranges and members.

#include "editor/project_settings/draw_profile_settings.hpp"

#include "document/document_constants.hpp"
#include "document/draw_profile_upkeep.hpp"
#include "animation/animation_constants.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/name_field_input.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/widgets/scope_guards.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>

namespace kavro_engine {

namespace {

// Draws the editable profile lists with Dear ImGui and writes each edit straight into the
// project's settings. Both lists run through one template, which draws a header per profile, then
// its name, its asset kinds and the rows supplied by a function pointer. The drawing functions
// return whether they changed something, and those results are or-ed upward until the section
// entry decides whether to normalise. Moves and removals are only recorded while a list is walked
// and are applied after its loop. The entry at index 0 is handled as the protected default.
constexpr const char* kProgressiveProfilesSeparator = "Global progressive draw settings";
constexpr const char* kProfileOrderNote = "Profiles are applied top to bottom; the last matching profile wins.";
constexpr const char* kPencilProfilesSeparator = "Global pencil style settings";
constexpr const char* kProgressiveProfileListId = "progressive_profiles";
constexpr const char* kPencilProfileListId = "pencil_profiles";
// The header's id is the profile's, not its shown name: typing a name keeps the header, its open
// state and the field's focus.
constexpr const char* kProfileHeaderIdPrefix = "###profile-";
constexpr const char* kAddProfileButton = "+ Add profile";
constexpr const char* kDefaultProfileCaption = "Default";
constexpr const char* kProtectedFallbackNote = "(protected fallback)";
constexpr const char* kProtectedAssetKinds = "All (protected)";
constexpr const char* kAssetTypesRow = "Asset types";
// Stretch weights, not pixels: 0.9 against 1.1 gives the label about 0.9 / 2.0 = 45% of the width
// and the widget 55%. Each row is a table of its own, so these shared weights are what keeps the
// columns aligned from row to row.
constexpr float kProfileLabelColumnWeight = 0.9f;
constexpr float kProfileValueColumnWeight = 1.1f;

// Picks the case in drawRowWidget and so the member pointer it dereferences: number for Drag and
// Slider, flag for Checkbox, text for FillMode, color for Color. A new enumerator needs a case
// there.
enum class RowWidget { FillMode, Checkbox, Drag, Slider, Color };

// One parameter row; exactly the member of its widget's type is set.
template <class Profile> struct ProfileRow {
    // Shown on the left and also pushed as the row's id scope, so labels must differ within one
    // profile's rows.
    const char* label;
    RowWidget widget;
    const char* id;
    float min = 0.0f;
    float max = 0.0f;
    // Read for Drag rows only; drawSliderRow takes no step, so the slider rows hold 0.
    float step = 0.0f;
    const char* format = nullptr;
    // Pointers to members instead of values let one constant table serve each profile: the target
    // is bound at draw time as profile.*row.number.
    float Profile::*number = nullptr;
    bool Profile::*flag = nullptr;
    std::string Profile::*text = nullptr;
    Color4 Profile::*color = nullptr;
};

using ProgressiveRow = ProfileRow<ProgressiveDrawProfile>;
using PencilRow = ProfileRow<PencilStyleProfile>;
using P = ProgressiveDrawProfile;
using S = PencilStyleProfile;

// Ranges are the widgets' own: a typed value may lie outside until normalisation clamps it.
const ProgressiveRow kProgressiveRows[] = {
    {.label = "Face fill", .widget = RowWidget::FillMode, .id = "##fill_mode", .text = &P::fillMode},
    {.label = "Enable outline materials",
     .widget = RowWidget::Checkbox,
     .id = "##outline",
     .flag = &P::enableOutlineMaterials},
    {"Fill delay", RowWidget::Drag, "##fill_delay", 0.0f, 30.0f, 0.05f, "%.2f s", &P::fillDelay},
    {"Fill duration", RowWidget::Drag, "##fill_duration", 0.01f, 30.0f, 0.05f, "%.2f s", &P::fillDuration},
    {"Model fill opacity", RowWidget::Slider, "##model_fill_opacity", 0.0f, 1.0f, 0.0f, "%.2f", &P::modelFillOpacity},
    {.label = "Text fill color", .widget = RowWidget::Color, .id = "##text_fill_color", .color = &P::textFillColor},
    {"Start", RowWidget::Drag, "##start", 0.0f, 60.0f, 0.05f, "%.2f s", &P::start},
    {"Duration", RowWidget::Drag, "##duration", 0.01f, 60.0f, 0.05f, "%.2f s", &P::duration},
    {"Speed", RowWidget::Drag, "##speed", 0.01f, 10.0f, 0.05f, "%.2f", &P::speed},
};

// The positional values follow ProfileRow's field order: label, widget, id, min, max, step,
// format, number. Four decimals are needed for the first two rows, since a step of 0.0005 would
// not show with two.
const PencilRow kPencilRows[] = {
    {"Stroke width", RowWidget::Drag, "##stroke_width", 0.0005f, 0.02f, 0.0005f, "%.4f", &S::strokeWidth},
    {"Jitter", RowWidget::Drag, "##jitter", 0.0f, 0.03f, 0.0005f, "%.4f", &S::jitter},
    {"Opacity", RowWidget::Slider, "##opacity", 0.0f, 1.0f, 0.0f, "%.2f", &S::opacity},
};

// Pairs the string stored in a profile with the text shown for it; the combo writes value, never
// label.
struct FillModeChoice {
    std::string_view value;
    const char* label;
};

// The order is fixed by fillModePreview, which picks labels by index: 0 stroke, 1 after edges, 2
// after edges with removal. Reordering here means changing the indices there.
constexpr FillModeChoice kFillModeChoices[] = {
    {kFillModeStroke, "Stroke only"},
    {kFillModeAfterEdges, "Fill after stroke"},
    {kFillModeAfterEdgesRemove, "Fill & remove stroke"},
};

// An unknown or empty mode is previewed as "Stroke only" while the stored string stays as it is.
const char* fillModePreview(const std::string& fillMode)
{
    if (fillMode == kFillModeAfterEdgesRemove) return kFillModeChoices[2].label;
    if (fillMode == kFillModeAfterEdges) return kFillModeChoices[1].label;
    return kFillModeChoices[0].label;
}

bool drawDragRow(const char* id, float& value, float step, float min, float max, const char* format)
{
    // The step goes before the range here, whereas the row table lists it after min and max; all
    // three are floats, so a swap would compile.
    return NumberInput::dragFloat(id, value, step, min, max, format);
}

bool drawSliderRow(const char* id, float& value, float min, float max, const char* format)
{
    return NumberInput::sliderFloat(id, value, min, max, format);
}

bool drawColorRow(const char* id, Color4& color)
{
    // ColorEdit3 edits three adjacent floats, so the channels pass through an array. They are
    // copied back only after an edit, and alpha is never touched.
    std::array<float, 3> rgb = {color.r, color.g, color.b};
    if (!ImGui::ColorEdit3(id, rgb.data(), ImGuiColorEditFlags_NoInputs)) return false;
    color.r = rgb[0];
    color.g = rgb[1];
    color.b = rgb[2];
    return true;
}

// The row must have the member pointer that its widget calls for: the others are null, and
// dereferencing a null member pointer is undefined behaviour.
template <class Profile> bool drawRowWidget(const ProfileRow<Profile>& row, Profile& profile)
{
    switch (row.widget) {
    case RowWidget::FillMode: return drawFillModeCombo(profile.*row.text);
    case RowWidget::Checkbox: return ImGui::Checkbox(row.id, &(profile.*row.flag));
    case RowWidget::Drag: return drawDragRow(row.id, profile.*row.number, row.step, row.min, row.max, row.format);
    case RowWidget::Slider: return drawSliderRow(row.id, profile.*row.number, row.min, row.max, row.format);
    case RowWidget::Color: return drawColorRow(row.id, profile.*row.color);
    }
    return false;
}

// A row: a two-column table scoped by the label, the label left and the widget filling the cell.
template <class DrawWidget> bool drawProfileParameterRow(const char* label, DrawWidget drawWidget)
{
    ImGui::PushID(label);
    // ImGui needs a PopID for each PushID; the guard covers the early return below as well as the
    // normal end.
    ScopedId id;
    // Each row uses the same table id and is told apart only by the pushed label. When BeginTable
    // returns false no table is open, so EndTable must not be called.
    if (!ImGui::BeginTable("##row", 2, ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_SizingStretchProp))
        return false;
    ImGui::TableSetupColumn("Parameter", ImGuiTableColumnFlags_WidthStretch, kProfileLabelColumnWeight);
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch, kProfileValueColumnWeight);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    // A negative width is measured from the right edge, so this tiny one fills the cell; 0 would
    // select the default width instead. It applies to the next item only.
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The result is kept in a variable because EndTable has to run before returning.
    const bool changed = drawWidget();
    ImGui::EndTable();
    return changed;
}

template <class Profile, std::size_t Count> bool drawRows(const ProfileRow<Profile> (&rows)[Count], Profile& profile)
{
    // Gathered with |= because that always evaluates its right side. With || the first changed row
    // would stop the rows below it from being drawn in that frame.
    bool changed = false;
    for (const ProfileRow<Profile>& row : rows)
        changed |= drawProfileParameterRow(row.label, [&] { return drawRowWidget(row, profile); });
    return changed;
}

// "^", "v" and "x" at the right end of the header's line.
void drawHeaderButtons(ProfileListRequests& requests, int index, int count)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    // Leaves room for three buttons and the two gaps between them: 300 available, a frame height
    // of 20 and a spacing of 1 give 300 - 60 - 2 = 238. In a narrow panel the max keeps the
    // buttons from starting left of the cursor.
    const float offset =
        std::max(ImGui::GetContentRegionAvail().x - 3.0f * ImGui::GetFrameHeight() - 2.0f * style.ItemSpacing.x,
                 ImGui::GetCursorPosX());
    ImGui::SameLine(offset);
    if (ImGui::SmallButton("^")) requestProfileMoveUp(requests, index);
    ImGui::SameLine();
    if (ImGui::SmallButton("v")) requestProfileMoveDown(requests, index, count);
    ImGui::SameLine();
    if (ImGui::SmallButton("x")) requestProfileRemoval(requests, index);
}

template <class Profile>
bool drawProfileList(const char* listId, std::vector<Profile>& profiles, const std::vector<AssetKindOption>& options,
                     std::string_view idPrefix, bool (*drawProfileRows)(Profile&), ProfileNameField& nameField)
{
    ProfileListRequests requests;
    bool changed = false;
    // Taken once for the whole loop, which holds because nothing inside it adds or removes
    // entries.
    const int count = static_cast<int>(profiles.size());
    for (int i = 0; i < count; ++i) {
        Profile& profile = profiles[static_cast<std::size_t>(i)];
        // With the last match winning, the first entry yields to any later match, which makes it
        // the fallback. It gets no buttons, no name input and no asset kind picker.
        const bool isDefault = i == 0;
        // Scoped by id, not index, so widget state follows a profile when it moves. The list id is
        // not pushed here, so profile ids must differ across both lists too.
        ImGui::PushID(profile.id.c_str());
        ScopedId id;
        // Name "Bold" with id "p2" gives "Bold###profile-p2": ImGui shows "Bold" and derives the
        // id from "###" onward.
        const std::string header = profile.name + kProfileHeaderIdPrefix + profile.id;
        // AllowOverlap lets the buttons laid over the header's line take their own clicks, which
        // the header would otherwise claim.
        const ImGuiTreeNodeFlags flags =
            ImGuiTreeNodeFlags_AllowOverlap | (isDefault ? ImGuiTreeNodeFlags_DefaultOpen : ImGuiTreeNodeFlags_None);
        const bool open = ImGui::CollapsingHeader(header.c_str(), flags);
        if (!isDefault) drawHeaderButtons(requests, i, count);
        // Comes after the buttons, so a closed profile can still be moved or removed.
        if (!open) continue;
        ImGui::Indent();
        changed |= drawProfileNameField(nameField, profile.id, profile.name, isDefault);
        changed |= drawProfileParameterRow(
            kAssetTypesRow, [&] { return drawAssetKindsPicker(profile.assetKinds, options, isDefault); });
        changed |= drawProfileRows(profile);
        ImGui::Unindent();
        ImGui::Spacing();
    }
    // Must wait for the loop's end: a removal inside it would leave count too large, and a move
    // could draw one profile twice and skip another.
    changed |= applyProfileListRequests(profiles, requests);

    // Both lists have an add button with the same caption in the same window; the list id keeps
    // the two apart.
    ImGui::PushID(listId);
    ScopedId id;
    if (ImGui::Button(kAddProfileButton, ImVec2(-FLT_MIN, 0.0f))) {
        appendDrawProfile(profiles, idPrefix);
        changed = true;
    }
    return changed;
}

} // namespace

// One name field serves the profiles of both lists: drawProfileNameField passes it the profile's
// id and name each time before it is drawn.
bool drawDrawProfileSettings(Project& project, ProfileNameField& nameField)
{
    const std::vector<AssetKindOption> options = buildAssetKindOptions(project);
    ProjectSettings& settings = project.settings;
    ImGui::SeparatorText(kProgressiveProfilesSeparator);
    ImGui::TextDisabled("%s", kProfileOrderNote);
    bool changed =
        drawProgressiveDrawProfileList(kProgressiveProfileListId, settings.progressiveDrawProfiles, options,
                                       kProgressiveProfileIdPrefix, drawProgressiveDrawProfileRows, nameField);
    ImGui::SeparatorText(kPencilProfilesSeparator);
    changed |= drawPencilStyleProfileList(kPencilProfileListId, settings.pencilStyleProfiles, options,
                                          kPencilProfileIdPrefix, drawPencilStyleProfileRows, nameField);
    // Runs after both lists are drawn, since it works on the settings as a whole and may alter
    // values the widgets still refer to.
    if (changed) normalizeDrawProfiles(settings);
    return changed;
}

// A plain function over the file's template, so the header needs no template body. The drawRows
// parameter is the caller's pointer and hides the drawRows template above.
bool drawProgressiveDrawProfileList(const char* listId, std::vector<ProgressiveDrawProfile>& profiles,
                                    const std::vector<AssetKindOption>& options, std::string_view idPrefix,
                                    ProgressiveProfileRows drawRows, ProfileNameField& nameField)
{
    return drawProfileList(listId, profiles, options, idPrefix, drawRows, nameField);
}

bool drawPencilStyleProfileList(const char* listId, std::vector<PencilStyleProfile>& profiles,
                                const std::vector<AssetKindOption>& options, std::string_view idPrefix,
                                PencilProfileRows drawRows, ProfileNameField& nameField)
{
    return drawProfileList(listId, profiles, options, idPrefix, drawRows, nameField);
}

bool drawProgressiveDrawProfileRows(ProgressiveDrawProfile& profile)
{
    return drawRows(kProgressiveRows, profile);
}

bool drawPencilStyleProfileRows(PencilStyleProfile& profile)
{
    return drawRows(kPencilRows, profile);
}

bool drawProfileNameField(ProfileNameField& field, const std::string& profileId, std::string& name, bool isDefault)
{
    if (isDefault) {
        ImGui::TextUnformatted(kDefaultProfileCaption);
        // A word's space apart: the style's item spacing is a single pixel.
        ImGui::SameLine(0.0f, ImGui::CalcTextSize(" ").x);
        ImGui::TextDisabled("%s", kProtectedFallbackNote);
        return false;
    }
    // Cut at a whole character: half a character stored by the next edit would make saves fail.
    showInNameField(field, profileId, name);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (!inputNameField("##profile_name", field, profileId)) return false;
    // The project's name is written only after an edit, so a name cut to fit the buffer is merely
    // shown short until someone types in it.
    name = nameFieldText(field);
    return true;
}

bool drawAssetKindsPicker(std::vector<std::string>& assetKinds, const std::vector<AssetKindOption>& options,
                          bool isDefault)
{
    if (isDefault) {
        ImGui::TextDisabled("%s", kProtectedAssetKinds);
        return false;
    }
    // Built before the items are drawn, so a toggle shows up in the closed combo's text from the
    // next frame on.
    const std::string summary = assetKindsSummary(assetKinds, options);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (!ImGui::BeginCombo("##asset_kinds", summary.c_str())) return false;
    bool changed = false;
    for (const AssetKindOption& option : options) {
        // Matched by key, not by label. A stored kind that has no option gets no item and so
        // cannot be toggled here.
        const bool selected = std::find(assetKinds.begin(), assetKinds.end(), option.key) != assetKinds.end();
        // Generator ids may repeat a fixed option's label: the key scopes the item.
        ImGui::PushID(option.key.c_str());
        if (ImGui::Selectable(option.label.c_str(), selected, ImGuiSelectableFlags_DontClosePopups)) {
            // Changing assetKinds inside the loop is fine because the loop walks options; the
            // popup stays open, so several kinds can be toggled in a row.
            toggleAssetKind(assetKinds, option.key);
            changed = true;
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
    return changed;
}

bool drawFillModeCombo(std::string& fillMode)
{
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (!ImGui::BeginCombo("##fill_mode", fillModePreview(fillMode))) return false;
    bool changed = false;
    for (const FillModeChoice& choice : kFillModeChoices) {
        // Selectable reports a click, not a difference, so choosing the current mode again also
        // returns true and leads to normalising.
        if (ImGui::Selectable(choice.label, fillMode == choice.value)) {
            fillMode = std::string(choice.value);
            changed = true;
        }
    }
    ImGui::EndCombo();
    return changed;
}

} // namespace kavro_engine
