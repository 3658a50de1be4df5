// EditorApp::Runtime::drawSceneContentInspector: the Inspector's "Scene Content" section for a
// scene selected without an object. Three blocks (background, hand with its 3-D pencil, camera),
// each with copy and paste through the scene-content clipboard; the numeric rows come from the
// one row table.

#include "document/document_constants.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/inspector/inspector_scene_content_rows.hpp"
#include "editor/widgets/icon_button.hpp"
#include "editor/widgets/inspector_widgets.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/widgets/smart_numeric.hpp"
#include "render/kavro_renderer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <span>
#include <utility>

namespace kavro_engine {

namespace {

// Draws and edits the background, hand and camera of one scene. A block starts with beginBlock,
// and if that returns true it pushes frame colours, draws its body and calls endBlock; this order
// keeps ImGui's stacks balanced. Table rows go through drawContentRows, which writes into the
// scene and then keys and reports the change. The pencil controls share the runtime's link ids,
// the interaction mode and the hand's frozen flag, and they read the shown pose from the last
// evaluation, so some of them refresh it before or after a change.
constexpr const char* kSceneContentHeader = "Scene Content";
// Pushed as the block's ImGui id, so a label used in two blocks, such as "Enabled", does not
// clash.
constexpr int kBackgroundBlockId = 1101;
constexpr const char* kBackgroundContentCopied = "Background content copied";
constexpr const char* kBackgroundContentPasted = "Background content pasted";
constexpr const char* kHandAlphaMaskTooltip = "Optional grayscale mask: white is opaque, black is transparent.";
constexpr const char* kPencilLockId = "##pencil_preview_lock";
constexpr const char* kUnlockPencilTooltip = "Unlock pencil from Inspector";
constexpr const char* kLockPencilTooltip = "Lock pencil to Inspector preview";
constexpr const char* kPencilModelNote = "3D model replaces the raster hand/pencil images.";
constexpr const char* kCalibrationSuppliesAxis = "Model-space calibration supplies axis and tip.";
constexpr const char* kAutoAimModeLabel = "Auto aim mode";
// Indexed by the number behind PencilAutoAimMode, and the loop index is cast back to it, so the
// order here must match the enumeration.
constexpr const char* kAutoAimModeNames[] = {"Off", "From camera corner", "From viewer"};
constexpr const char* kAutoAimNeedsCalibration = "Calibrate Tip, Back and Up to enable automatic aiming.";
constexpr const char* kPlaceTipTooltip =
    "Uses the calibrated Tip/Back/Up basis and selects\nFrom camera corner for the active unfinished stroke.";
constexpr const char* kPlaceTipNote =
    "Tip placement: use this button to align the selected Tip side with the current stroke.";
constexpr const char* kPlaceTipDone = "3D pencil auto-fit to current stroke";
constexpr const char* kPlaceTipNoStroke = "Cannot auto-fit 3D pencil: no current unfinished stroke";
// A little below 1, so a stroke at 0.9995 already counts as finished while one at 0.99 does not.
constexpr float kUnfinishedStrokeProgress = 0.999f;
// The two weights add up to 1. drawPencilTools uses them both for the fit test and for the table
// columns, so the test measures the widths the columns will get.
constexpr float kPencilToolsMarkerWeight = 0.62f;
constexpr float kPencilToolsModeWeight = 0.38f;
constexpr const char* kShowStrokePointLabel = "Show current stroke point";
constexpr const char* kShowStrokePointTooltip = "Show the active stroke point and tangent in the Viewport.";
constexpr const char* kPencilModeTooltip = "Calibrate freezes the pencil for Viewport gizmos.\nFollow Drawing "
                                           "resumes smooth stroke following from the current pose.";
constexpr const char* kHandTransformChanged = "Hand transform changed";
constexpr const char* kCameraTransformChanged = "Camera transform changed";
constexpr const char* kClampBoundsLabel = "Clamp to kavro bounds";

using Runtime = EditorApp::Runtime;

struct BlockColors {
    ImVec4 header;
    ImVec4 frame;
    ImVec4 frameHovered;
    ImVec4 frameActive;
};

constexpr ImVec4 kSectionHeaderColor(0.22f, 0.46f, 0.64f, 0.52f);
constexpr BlockColors kBackgroundColors{ImVec4(0.20f, 0.48f, 0.66f, 0.50f), ImVec4(0.10f, 0.20f, 0.28f, 1.0f),
                                        ImVec4(0.14f, 0.28f, 0.38f, 1.0f), ImVec4(0.18f, 0.34f, 0.46f, 1.0f)};
constexpr ImVec4 kHandFrame(0.28f, 0.18f, 0.09f, 1.0f);
constexpr ImVec4 kHandFrameHovered(0.38f, 0.24f, 0.12f, 1.0f);
constexpr ImVec4 kHandFrameActive(0.48f, 0.30f, 0.15f, 1.0f);
constexpr ImVec4 kCameraFrame(0.19f, 0.14f, 0.30f, 1.0f);
constexpr ImVec4 kCameraFrameHovered(0.27f, 0.20f, 0.42f, 1.0f);
constexpr ImVec4 kCameraFrameActive(0.34f, 0.25f, 0.52f, 1.0f);
constexpr ImVec4 kLinkedLock(0.72f, 0.40f, 0.12f, 0.8f);
constexpr ImVec4 kLinkedLockHovered(0.88f, 0.52f, 0.16f, 0.95f);
constexpr ImVec4 kUnlinkedLock(0.18f, 0.20f, 0.24f, 1.0f);
constexpr ImVec4 kUnlinkedLockHovered(0.28f, 0.31f, 0.36f, 1.0f);
constexpr ImVec4 kCalibratedText(0.38f, 0.88f, 0.52f, 1.0f);

// Keyed as a set after an edit in the hand's transform rows.
const SceneContentProperty kTransformProperties[] = {SceneContentProperty::Position, SceneContentProperty::Rotation,
                                                     SceneContentProperty::Scale};
// Keyed as a set for camera rows that carry no message. A new row of that kind needs its property
// in this list, or its edit is not keyed.
const SceneContentProperty kCameraVectorProperties[] = {SceneContentProperty::Position, SceneContentProperty::Rotation,
                                                        SceneContentProperty::LookAhead};

// ----- Blocks -----

// A block's tree node under its id with its header colours, and the copy and paste buttons on its
// line. True while open; the caller then draws the body and calls endBlock.
template <class Copy, class Paste>
bool beginBlock(const char* title, int id, ImVec4 header, const char* copyId, const char* pasteId, bool canPaste,
                Copy copy, Paste paste)
{
    ImGui::PushID(id);
    bool open = false;
    {
        // The header colours last until these braces close, so neither the buttons nor the body
        // takes them on.
        ScopedHeaderColors colors = pushHeaderColors(header);
        open = ImGui::TreeNodeEx(title, ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowOverlap);
    }
    // The buttons keep to the right edge, but never over the title; a panel too narrow for both
    // puts them on the next line.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Both widths are needed before either button is drawn, because the pair moves to the next
    // line together.
    const float buttons = smallButtonWidth(copyId) + style.ItemSpacing.x + smallButtonWidth(pasteId);
    // The node's own rectangle ends after its title (it does not span the row).
    const float titleEnd = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + style.ItemSpacing.x;
    // This value is relative to the window, which is why the window position was taken off the
    // title's screen coordinates before the two are compared.
    const float buttonsX = ImGui::GetContentRegionMax().x - buttons;
    // With the content edge at 300 and buttons 90 wide they would start at 210. A title ending at
    // 120 leaves room on its line; one ending at 230 does not, and without SameLine ImGui places
    // the buttons below.
    if (buttonsX >= titleEnd) ImGui::SameLine(buttonsX);
    // The callbacks run on a click whether the block is open or closed. The caller worked out
    // canPaste before this call, so after a first copy the paste button becomes usable in the next
    // frame.
    if (ImGui::SmallButton(copyId)) copy();
    ImGui::SameLine();
    ImGui::BeginDisabled(!canPaste);
    if (ImGui::SmallButton(pasteId)) paste();
    ImGui::EndDisabled();
    // An open block keeps its id pushed for the body and endBlock pops it. A closed block gets no
    // endBlock call, so the id has to go here.
    if (!open) ImGui::PopID();
    return open;
}

// Pushes three colours and leaves them on the stack for the body. endBlock pops exactly three, so
// change both together.
void pushFrameColors(ImVec4 frame, ImVec4 hovered, ImVec4 active)
{
    ImGui::PushStyleColor(ImGuiCol_FrameBg, frame);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, hovered);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, active);
}

// Undoes an open block in reverse order: the frame colours, the tree level from TreeNodeEx, then
// the block's id. It must follow a beginBlock that returned true and a pushFrameColors, or it pops
// entries that belong to someone else.
void endBlock()
{
    ImGui::PopStyleColor(3);
    ImGui::TreePop();
    ImGui::PopID();
}

// A combo of an enumeration's values by their keys; true when another value was chosen.
template <class E, std::size_t N> bool drawEnumCombo(const char* label, E& value, const EnumKey<E> (&keys)[N])
{
    // A value with no entry in the table is shown as the first key and stays unchanged until the
    // user picks another.
    const EnumKey<E>* current = &keys[0];
    float widest = 0.0f;
    for (const EnumKey<E>& entry : keys) {
        if (entry.value == value) current = &entry;
        // All the keys are measured, so the combo keeps its width whichever one is chosen. The
        // temporary string lives until the end of this statement, long enough for the call but not
        // for keeping the pointer.
        widest = std::max(widest, comboWidthFor({std::string(entry.key).c_str()}));
    }
    const std::string shownLabel = fitComboToLabel(label, widest);
    // EndCombo may be called only after BeginCombo returned true, hence the early return.
    if (!ImGui::BeginCombo(shownLabel.c_str(), std::string(current->key).c_str())) return false;
    bool chosen = false;
    for (const EnumKey<E>& entry : keys) {
        const bool selected = entry.value == value;
        // Picking the value that is already set reports nothing, so callers do not mark the
        // project changed for it.
        if (ImGui::Selectable(std::string(entry.key).c_str(), selected) && !selected) {
            value = entry.value;
            chosen = true;
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return chosen;
}

// ----- Numeric rows -----

void syncContentKeys(Runtime& rt, Scene& scene, SceneContentTarget target, std::span<const SceneContentProperty> keys)
{
    // The keys are written one property at a time, at the playhead's current position.
    for (const SceneContentProperty property : keys)
        rt.syncContentKeyframeAtPlayhead(scene, target, property);
}

// One row of the table; true when it changed. Rows with a message report themselves.
bool drawContentRow(Runtime& rt, Scene& scene, const SceneContentRow& row)
{
    // The indicator comes first on the line and the row's label and fields follow it.
    if (row.indicatorId) {
        rt.drawSceneContentKeyframeIndicator(scene, row.target, row.property, row.indicatorId);
        ImGui::SameLine();
    }
    // Stays empty for a row without randomising and goes into the options like that.
    std::function<void(float&)> randomise;
    if (row.randomised) randomise = SmartNumeric::makeUniformRandomiser(row.randomLow, row.randomHigh);
    bool hovered = false;
    bool changed = false;
    if (row.scalar) {
        // A scalar row edits the scene's value in place through this reference. A row without a
        // scalar accessor must have a vector one, since the other branch calls it without a test.
        float& value = *row.scalar(scene.content);
        const SmartNumericOptions options = rt.makeSmartNumericOptions({.step = row.step,
                                                                        .min = row.min,
                                                                        .max = row.max,
                                                                        .clampMin = row.clampMin,
                                                                        .clampMax = row.clampMax,
                                                                        .format = row.format,
                                                                        .randomise = randomise,
                                                                        .defaultValue = sceneContentRowDefault(row)});
        changed = SmartNumeric::floatRow(row.label, value, options, &hovered, inspectorFieldOffset(), nullptr);
        // Applied after an edit, so drawing a row does not alter its stored value by this step.
        if (changed) fixSceneContentValue(row, value);
    } else {
        Vec3& vector = *row.vector(scene.content);
        const Vec3 reset = sceneContentRowVectorDefault(row);
        const float defaults[3] = {reset.x, reset.y, reset.z};
        // The widget works on a local array, and the scene's vector is written when a change is
        // reported.
        float values[3] = {vector.x, vector.y, vector.z};
        const SmartNumericOptions options = rt.makeSmartNumericOptions({.step = row.step,
                                                                        .min = row.min,
                                                                        .max = row.max,
                                                                        .clampMin = row.clampMin,
                                                                        .clampMax = row.clampMax,
                                                                        .format = row.format,
                                                                        .randomise = randomise,
                                                                        .defaultValue = reset.x});
        // The options have room for one default, so the three axis defaults are passed separately.
        changed = SmartNumeric::vec3Row(row.label, values, options, &hovered, inspectorLabelWidth(), defaults);
        if (changed) vector = {values[0], values[1], values[2]};
    }
    if (row.tooltip && hovered) ImGui::SetTooltip("%s", row.tooltip);
    // A row with a message is reported here, and keyed first if it shows a keyframe indicator. A
    // row without one leaves both steps to drawContentRows, which does them once for the whole
    // group.
    if (changed && row.message) {
        if (row.indicatorId) rt.syncContentKeyframeAtPlayhead(scene, row.target, row.property);
        rt.markProjectChanged(row.message, false);
    }
    if (row.hint) rt.showNumericFieldHint(hovered, row.hint, false);
    return changed;
}

void drawContentRows(Runtime& rt, Scene& scene, SceneContentRowGroup group)
{
    bool cameraVectorChanged = false;
    for (const SceneContentRow& row : sceneContentRows()) {
        if (row.group != group) continue;
        // Any changed row without a message counts as a camera vector, whatever its group. A row
        // added to another group therefore needs a message, or editing it would key the camera's
        // properties.
        if (drawContentRow(rt, scene, row) && !row.message) cameraVectorChanged = true;
    }
    if (!cameraVectorChanged) return;
    syncContentKeys(rt, scene, SceneContentTarget::Camera, kCameraVectorProperties);
    rt.markProjectChanged(kCameraTransformChanged, false);
}

// ----- Background -----

void drawBackgroundBody(Runtime& rt, Scene& scene)
{
    SceneBackground& background = scene.content.background;
    if (drawLabelledCheckbox("Enabled", "##background_enabled", &background.enabled))
        rt.markProjectChanged("Background visibility changed", false);
    // Among the calls here, markProjectChanged gets true as its second argument after an asset
    // combo and false after the other edits.
    if (drawRasterAssetCombo("Image", rt.document.project.assets, background.assetId))
        rt.markProjectChanged("Background asset changed", true);
    if (drawEnumCombo("Fit mode", background.fitMode, kFitModeKeys))
        rt.markProjectChanged("Background fit mode changed", false);
    if (drawSceneContentTransformRows(rt, scene, "Background", background.transform, false, SceneContentTarget::Hand))
        rt.markProjectChanged("Background transform changed", false);
    drawContentRows(rt, scene, SceneContentRowGroup::BackgroundOpacity);
    // ColorEdit4 takes four floats in a row, so the tint is copied out and written back when
    // edited.
    float tint[4] = {background.tint.r, background.tint.g, background.tint.b, background.tint.a};
    if (ImGui::ColorEdit4("Tint", tint, ImGuiColorEditFlags_NoInputs)) {
        background.tint = {tint[0], tint[1], tint[2], tint[3]};
        rt.markProjectChanged("Background tint changed", false);
    }
    drawContentRows(rt, scene, SceneContentRowGroup::BackgroundParallax);
}

void pasteBackground(Runtime& rt, Scene& scene)
{
    // Keeps an empty clipboard from being dereferenced below.
    if (!rt.sceneContentClipboard.background) return;
    // Taken before the background is overwritten, so the snapshot holds the old one.
    rt.pushUndoSnapshot();
    // Copies the content and leaves the clipboard filled, so it can be pasted again, into other
    // scenes as well.
    scene.content.background = *rt.sceneContentClipboard.background;
    rt.refreshEvaluation();
    rt.rescanAssets();
    rt.markProjectChanged(kBackgroundContentPasted, false);
}

void drawBackgroundBlock(Runtime& rt, Scene& scene)
{
    // Both lambdas capture by reference, which holds because beginBlock calls them before it
    // returns and keeps neither.
    const bool open = beginBlock(
        "Background", kBackgroundBlockId, kBackgroundColors.header, "Copy##background_copy", "Paste##background_paste",
        rt.sceneContentClipboard.background.has_value(),
        [&] {
            rt.sceneContentClipboard.background = scene.content.background;
            rt.appendLog(LogSeverity::Info, kBackgroundContentCopied);
        },
        [&] { pasteBackground(rt, scene); });
    if (!open) return;
    pushFrameColors(kBackgroundColors.frame, kBackgroundColors.frameHovered, kBackgroundColors.frameActive);
    drawBackgroundBody(rt, scene);
    endBlock();
}

// ----- Hand: the 3-D pencil -----

bool pencilModelCalibrated(const Runtime& rt, const SceneHand& hand)
{
    // An id that matches no asset falls through to false and is treated as not calibrated.
    for (const AssetRecord& asset : rt.document.project.assets)
        if (asset.id == hand.pencilModelAssetId) return asset.pencilCalibration.enabled;
    return false;
}

// The lock at the combo line's right end; the cursor comes back to where the combo left it.
void drawPencilLock(Runtime& rt, Scene& scene)
{
    const ImVec2 after = ImGui::GetCursorPos();
    const bool linked = rt.isHandPencilRotationLinked(scene);
    // Counted from the window's right edge: a width of 320, padding of 8 and frame height of 20
    // put the lock at 292.
    ImGui::SameLine(ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x - ImGui::GetFrameHeight());
    ImGui::PushStyleColor(ImGuiCol_Button, linked ? kLinkedLock : kUnlinkedLock);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, linked ? kLinkedLockHovered : kUnlinkedLockHovered);
    const bool pressed = drawIconButton(kPencilLockId, IconKind::Lock);
    ImGui::PopStyleColor(2);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("%s", linked ? kUnlockPencilTooltip : kLockPencilTooltip);
    // Toggled after the colours and the tooltip, which both use the state read at the top, so one
    // frame shows one state.
    if (pressed) rt.toggleHandPencilRotationLink(scene);
    ImGui::SetCursorPos(after);
}

void drawAutoAimMode(Runtime& rt, SceneHand& hand, bool calibrated)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(kAutoAimModeLabel);
    ImGui::SameLine(inspectorFieldOffset());
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Clamped before it indexes the names: a stored 7 shows the last entry and does not read past
    // the array.
    const int current = std::clamp(static_cast<int>(hand.pencilAutoAimMode), 0, 2);
    if (ImGui::BeginCombo(kAutoAimModeCombo, kAutoAimModeNames[current])) {
        for (int mode = 0; mode < 3; ++mode) {
            // Off stays selectable without calibration, so the user can still leave an aiming
            // mode.
            ImGui::BeginDisabled(mode != 0 && !calibrated);
            if (ImGui::Selectable(kAutoAimModeNames[mode], mode == current)) {
                hand.pencilAutoAimMode = static_cast<PencilAutoAimMode>(mode);
                rt.refreshEvaluation();
                rt.markProjectChanged("Pencil auto aim mode changed", false);
            }
            if (mode == current) ImGui::SetItemDefaultFocus();
            ImGui::EndDisabled();
        }
        ImGui::EndCombo();
    }
    if (!calibrated && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kAutoAimNeedsCalibration);
}

// Looks at the evaluated snapshots and not at the scene's objects, so the answer is only as fresh
// as the last refreshEvaluation.
bool hasUnfinishedStroke(const SceneEvaluation& evaluation)
{
    return std::any_of(evaluation.objects.begin(), evaluation.objects.end(), [](const RenderObjectSnapshot& object) {
        return object.visible && object.drawProgress < kUnfinishedStrokeProgress;
    });
}

void placeTipOnCurrentStroke(Runtime& rt, SceneHand& hand, bool calibrated)
{
    // The stroke test below reads the evaluation, so it is brought up to date first. The second
    // refresh, further down, takes in the new mode.
    rt.refreshEvaluation();
    // Both refusals come before the undo snapshot, so a click that cannot work leaves a warning in
    // the log and no undo step.
    if (!calibrated) {
        rt.appendLog(LogSeverity::Warning, kPlaceTipUncalibrated);
        return;
    }
    if (!hasUnfinishedStroke(rt.playback.evaluation)) {
        rt.appendLog(LogSeverity::Warning, kPlaceTipNoStroke);
        return;
    }
    rt.pushUndoSnapshot();
    // No transform is written here; changing the mode and refreshing the evaluation do the work.
    hand.pencilAutoAimMode = PencilAutoAimMode::FromCameraCorner;
    rt.refreshEvaluation();
    rt.markProjectChanged(kPlaceTipDone, false);
}

void drawPencilModelSettings(Runtime& rt, Scene& scene)
{
    SceneHand& hand = scene.content.hand;
    // Must come first: the lock uses SameLine to return to the line of the model combo that
    // drawHandBody has just drawn. A widget in between would put the lock on that widget's line.
    drawPencilLock(rt, scene);
    textDisabledWrapped(kPencilModelNote);
    const bool calibrated = pencilModelCalibrated(rt, hand);
    // A calibrated model takes its axis and tip from the calibration, so these two choices are
    // shown but cannot be edited.
    ImGui::BeginDisabled(calibrated);
    if (drawEnumCombo("Model axis", hand.pencilModelAxis, kPencilModelAxisKeys))
        rt.markProjectChanged("Pencil model axis changed", false);
    if (drawEnumCombo("Tip side", hand.pencilModelTip, kPencilModelTipKeys))
        rt.markProjectChanged("Pencil model tip side changed", false);
    ImGui::EndDisabled();
    if (calibrated) {
        ImGui::PushStyleColor(ImGuiCol_Text, kCalibratedText);
        // The guard's scope ends with these braces, which keeps the green text from the rows that
        // follow.
        ScopedStyleColor colour;
        ImGui::TextWrapped("%s", kCalibrationSuppliesAxis);
    }
    drawContentRows(rt, scene, SceneContentRowGroup::PencilModel);
    drawAutoAimMode(rt, hand, calibrated);
    drawContentRows(rt, scene, SceneContentRowGroup::PencilMotion);
    if (ImGui::Button(kPlaceTipButton, ImVec2(-FLT_MIN, 0.0f))) placeTipOnCurrentStroke(rt, hand, calibrated);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kPlaceTipTooltip);
    textDisabledWrapped(kPlaceTipNote);
}

// ----- Hand: stroke marker and interaction mode -----

// Switching modes starts from the pose the pencil is shown in. Calibrate holds the pencil there
// through the hand's stored transform; Follow Drawing lets the renderer follow again from it.
void switchPencilMode(Runtime& rt, Scene& scene, int mode)
{
    const SceneEvaluation& evaluation = rt.playback.evaluation;
    SceneHand& hand = scene.content.hand;
    const bool shown = evaluation.sceneEnabled && evaluation.sceneIndex == rt.selection.selectedScene &&
                       evaluation.pencilModelTransformValid;
    // A copy, taken before the code below changes the hand or refreshes the evaluation that the
    // reference above looks into.
    const Transform pose = shown ? evaluation.pencilModelTransform : hand.transform;
    // With the ids empty, applyHandPencilRotationLink returns at its first test and will not
    // release the pencil. Both branches below therefore set pencilFrozen themselves.
    rt.handPencilLinkSceneId.clear();
    rt.handPencilLinkAssetId.clear();
    rt.ui.pencilInteractionMode = mode;
    if (mode == kPencilModeCalibrate) {
        // Compared before the assignment, since afterwards the two would be equal.
        const bool moved = !(hand.transform == pose);
        hand.transform = pose;
        hand.pencilFrozen = true;
        rt.refreshEvaluation();
        // The stored transform is document data: an undoable change the close dialog knows about.
        if (moved) rt.markProjectChanged(kHandTransformChanged, false);
        return;
    }
    hand.pencilFrozen = false;
    // The renderer gets the shown pose before the refresh; in the other order the refresh would
    // run without that starting point.
    rt.renderer.resumePencilFollow(rt.selection.selectedScene, pose);
    rt.refreshEvaluation();
}

// The check box and the mode combo side by side in a table where each fits its column, else one
// above the other, the combo as wide as the line.
void drawPencilTools(Runtime& rt, Scene& scene)
{
    const float available = ImGui::GetContentRegionAvail().x;
    const float cellPadding = 2.0f * ImGui::GetStyle().CellPadding.x;
    // Both controls must fit their own share: at 400 wide the marker column gets 248 and the mode
    // column 152, cell padding included. If one of them is too wide, no table is used.
    const bool sideBySide =
        available * kPencilToolsMarkerWeight >=
            labelledItemWidth(ImGui::GetFrameHeight(), kShowStrokePointLabel) + cellPadding &&
        available * kPencilToolsModeWeight >=
            comboWidthFor({kPencilModeNames[kPencilModeFollow], kPencilModeNames[kPencilModeCalibrate]}) + cellPadding;
    if (sideBySide) {
        // EndTable may follow only a BeginTable that returned true, so when the table is not drawn
        // the function ends here.
        if (!ImGui::BeginTable(kPencilToolsTable, 2,
                               ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_NoSavedSettings))
            return;
        ImGui::TableSetupColumn("Marker", ImGuiTableColumnFlags_WidthStretch, kPencilToolsMarkerWeight);
        ImGui::TableSetupColumn("Mode", ImGuiTableColumnFlags_WidthStretch, kPencilToolsModeWeight);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
    }
    ImGui::Checkbox(kShowStrokePointLabel, &rt.ui.showCurrentStrokePoint);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", kShowStrokePointTooltip);
    if (sideBySide) ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Anything other than Calibrate is read as Follow, so the index into the names is one of two
    // known values.
    const int current = rt.ui.pencilInteractionMode == kPencilModeCalibrate ? kPencilModeCalibrate : kPencilModeFollow;
    int chosen = current;
    if (ImGui::BeginCombo(kPencilModeCombo, kPencilModeNames[current])) {
        for (int mode : {kPencilModeFollow, kPencilModeCalibrate}) {
            if (ImGui::Selectable(kPencilModeNames[mode], mode == current)) chosen = mode;
            if (mode == current) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", kPencilModeTooltip);
    if (sideBySide) ImGui::EndTable();
    // The switch waits until the combo and the table are closed, because it changes the state they
    // were drawn from and refreshes the evaluation.
    if (chosen != current) switchPencilMode(rt, scene, chosen);
}

// ----- Hand -----

void drawHandBody(Runtime& rt, Scene& scene)
{
    SceneHand& hand = scene.content.hand;
    const std::vector<AssetRecord>& assets = rt.document.project.assets;
    if (drawLabelledCheckbox("Enabled", "##hand_enabled", &hand.enabled))
        rt.markProjectChanged("Hand enabled state changed", false);
    sameLineIfFits(labelledCheckboxWidth("Visible"));
    if (drawLabelledCheckbox("Visible", "##hand_visible", &hand.visible))
        rt.markProjectChanged("Hand visibility changed", false);
    if (drawRasterAssetCombo("Hand image", assets, hand.handAssetId)) rt.markProjectChanged("Hand asset changed", true);
    // The result is held back so that the tooltip test comes right after the combo: IsItemHovered
    // refers to the last item drawn.
    const bool alphaChanged = drawRasterAssetCombo("Hand alpha mask", assets, hand.handAlphaAssetId);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kHandAlphaMaskTooltip);
    if (alphaChanged) rt.markProjectChanged("Hand alpha mask changed", true);
    if (drawRasterAssetCombo("Pencil image", assets, hand.pencilAssetId))
        rt.markProjectChanged("Pencil asset changed", true);
    // Lets the lock, drawn later on this combo's line, take the mouse where the two overlap.
    ImGui::SetNextItemAllowOverlap();
    if (drawPencilModelCombo(assets, hand.pencilModelAssetId)) rt.markProjectChanged("Pencil model changed", true);
    if (!hand.pencilModelAssetId.empty()) drawPencilModelSettings(rt, scene);
    drawPencilTools(rt, scene);
    if (drawEnumCombo("Motion", hand.motionMode, kHandMotionModeKeys))
        rt.markProjectChanged("Hand motion mode changed", false);
    // The call returns one flag and does not say which property changed, so position, rotation and
    // scale are all keyed.
    if (drawSceneContentTransformRows(rt, scene, "Hand", hand.transform, true, SceneContentTarget::Hand)) {
        syncContentKeys(rt, scene, SceneContentTarget::Hand, kTransformProperties);
        rt.markProjectChanged(kHandTransformChanged, false);
    }
    drawContentRows(rt, scene, SceneContentRowGroup::Hand);
}

void drawHandBlock(Runtime& rt, Scene& scene)
{
    // Copy and paste go through the runtime here, while the background block fills and reads its
    // clipboard slot itself.
    const bool open = beginBlock(
        "Hand", kHandBlockId, sceneContentHeaderColor(false), "Copy##hand_copy", "Paste##hand_paste",
        rt.sceneContentClipboard.hand.has_value(), [&] { rt.copySceneContent(scene, SceneContentTarget::Hand); },
        [&] { rt.pasteSceneContent(scene, SceneContentTarget::Hand); });
    if (!open) return;
    pushFrameColors(kHandFrame, kHandFrameHovered, kHandFrameActive);
    drawHandBody(rt, scene);
    endBlock();
}

// ----- Camera -----

void orderCameraBounds(SceneCamera& camera)
{
    // Orders the two axes separately: a minimum of 5 with a maximum of 3 becomes 3 and 5, and
    // equal bounds stay as they are.
    if (camera.boundsMin.x > camera.boundsMax.x) std::swap(camera.boundsMin.x, camera.boundsMax.x);
    if (camera.boundsMin.y > camera.boundsMax.y) std::swap(camera.boundsMin.y, camera.boundsMax.y);
}

void drawCameraBody(Runtime& rt, Scene& scene)
{
    SceneCamera& camera = scene.content.camera;
    if (drawLabelledCheckbox("Enabled", "##camera_enabled", &camera.enabled))
        rt.markProjectChanged("Camera enabled state changed", false);
    if (drawEnumCombo("Mode", camera.mode, kCameraModeKeys)) rt.markProjectChanged("Camera mode changed", false);
    drawContentRows(rt, scene, SceneContentRowGroup::Camera);
    drawContentRows(rt, scene, SceneContentRowGroup::CameraBounds);
    // Follows the bounds rows in every frame the body is drawn, so an edit that takes one bound
    // past the other is put in order before the rows are drawn again.
    orderCameraBounds(camera);
    if (drawLabelledCheckbox(kClampBoundsLabel, "##camera_clamp_bounds", &camera.clampToBounds))
        rt.markProjectChanged("Camera bounds clamping changed", false);
}

void drawCameraBlock(Runtime& rt, Scene& scene)
{
    const bool open = beginBlock(
        "Camera", kCameraBlockId, sceneContentHeaderColor(true), "Copy##camera_copy", "Paste##camera_paste",
        rt.sceneContentClipboard.camera.has_value(), [&] { rt.copySceneContent(scene, SceneContentTarget::Camera); },
        [&] { rt.pasteSceneContent(scene, SceneContentTarget::Camera); });
    if (!open) return;
    pushFrameColors(kCameraFrame, kCameraFrameHovered, kCameraFrameActive);
    drawCameraBody(rt, scene);
    endBlock();
}

} // namespace

void EditorApp::Runtime::drawSceneContentInspector(Scene& scene)
{
    bool open = false;
    {
        ScopedHeaderColors colors = pushHeaderColors(kSectionHeaderColor);
        open = ImGui::CollapsingHeader(kSceneContentHeader,
                                       ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowOverlap);
    }
    // Both buttons at the right end of the header's line, never over its title (the header spans
    // the line; its title ends after the arrow and the label); else together on the next line.
    const ImGuiStyle& style = ImGui::GetStyle();
    // With the header 8 from the window's edge, frame padding 4, font size 13, a label 90 wide and
    // item spacing 8, the title ends at 8 + 12 + 13 + 90 + 8 = 131. Buttons that would start left
    // of that go to the next line.
    const float titleEnd = ImGui::GetItemRectMin().x - ImGui::GetWindowPos().x + 3.0f * style.FramePadding.x +
                           ImGui::GetFontSize() + ImGui::CalcTextSize(kSceneContentHeader, nullptr, true).x +
                           style.ItemSpacing.x;
    const float buttons =
        smallButtonWidth(kCopyAllContentButton) + style.ItemSpacing.x + smallButtonWidth(kPasteAllContentButton);
    const float buttonsX = ImGui::GetContentRegionMax().x - buttons;
    if (buttonsX >= titleEnd) ImGui::SameLine(buttonsX);
    // These buttons come before the test of open, so they also work while the section is
    // collapsed.
    if (ImGui::SmallButton(kCopyAllContentButton)) copyAllSceneContent(scene);
    ImGui::SameLine();
    const SceneContentClipboard& clip = sceneContentClipboard;
    // All three parts must be present: a clipboard holding just a camera enables the camera
    // block's paste but not this button.
    ImGui::BeginDisabled(!clip.background || !clip.hand || !clip.camera);
    if (ImGui::SmallButton(kPasteAllContentButton)) pasteAllSceneContent(scene);
    ImGui::EndDisabled();
    // CollapsingHeader pushes no tree level, unlike the blocks' TreeNodeEx, so there is nothing to
    // pop on either path.
    if (!open) return;
    drawBackgroundBlock(*this, scene);
    drawHandBlock(*this, scene);
    drawCameraBlock(*this, scene);
}

} // namespace kavro_engine
