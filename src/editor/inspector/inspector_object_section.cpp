// The Inspector's object section. The draw-setting rows are one table of data; each row shows
// whether the object overrides its field (label colour, override indicator, inherited tooltip) and
// lets the user drop the override again.

#include "animation/animation_constants.hpp"
#include "editor/inspector/inspector_object_section.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/name_field_input.hpp"
#include "editor/widgets/number_input.hpp"

#include "animation/effects.hpp"
#include "document/draw_setting_fields.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/inspector/inspector_context.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "procedural/procedural_constants.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

namespace kavro_engine {

namespace {

// Draws the selected object's name, transform, draw settings and effects, and writes edits
// straight into the SceneObject. drawInspectorObjectSection() runs the blocks from top to bottom
// and resolves the draw profiles before the first draw-setting row, since those rows show and edit
// object.draw. An edited draw setting is clamped where it has limits, marked as an override, keyed
// if it is animatable, and then reported through ctx.markChanged(). Transform edits are keyed
// instead of marked, and effects hold plain values without inheritance. Everything outside the
// object, such as keys, resets, menus and hints, goes through the slots of InspectorContext, which
// must be bound before the call.
constexpr float kOverrideArrowRadius = 5.0f;
constexpr float kOverrideArrowStart = 0.35f; // radians
constexpr float kOverrideArrowEnd = 5.15f;   // radians
constexpr int kOverrideArrowSegments = 14;
constexpr float kOverrideArrowThickness = 1.5f;
constexpr const char* kRemoveOverrideTooltip = "Remove instance override and use the global value";
constexpr const char* kInheritedDefaultProfile = "Default";
// In menu order; the first is what an unknown mode shows.
constexpr FaceFillChoice kFaceFillChoices[] = {
    {"Stroke only", "stroke"}, {"Fill after stroke", "after_edges"}, {"Fill & remove stroke", "after_edges_remove"}};
// The effect whose rows add a target cluster and a direction. (The animation constants name it too,
// but their header clashes with the renderer's in one translation unit.)
constexpr int kMaxTargetCluster = 4096;
constexpr int kRandomTargetClusters = 65; // the die gives 0 .. 64
constexpr const char* kTextFillColorHint =
    "Choose the face-fill color for this text instance. Pencil strokes keep their graphite color.";
// Change texts of the object and visual-layer sections.
constexpr const char* kObjectRenamed = "Object renamed";
constexpr const char* kObjectVisibilityChanged = "Object visibility changed";
constexpr const char* kObjectScaleChanged = "Object scale changed";
constexpr const char* kObjectScaleReset = "Object scale reset";
constexpr const char* kTransformKeyframeAdded = "Transform keyframe added";
constexpr const char* kFaceFillModeChanged = "Face fill mode changed";
constexpr const char* kOutlineMaterialsChanged = "Outline materials changed";
constexpr const char* kTextFillColorChanged = "Text fill color changed";
constexpr const char* kObjectDrawSpeedReset = "Object draw speed reset";
constexpr const char* kEffectAdded = "Effect added";
constexpr const char* kEffectRemoved = "Effect removed";
constexpr const char* kEffectVisibilityChanged = "Effect visibility changed";
constexpr const char* kEffectTypeChanged = "Effect type changed";
constexpr const char* kEffectTargetChanged = "Effect target changed";
constexpr const char* kEffectDirectionChanged = "Effect direction changed";
constexpr const char* kEffectDirectionReset = "Effect direction reset";

// One draw-setting row. A row without an indicator id is not animatable.
struct DrawSettingRow {
    // The tables below fill this struct by position, so a member added in the middle shifts the
    // values of the existing rows.
    const char* label;
    DrawSettingField field;
    // Must name the same setting as field: the widget edits the value through member, while the
    // override flag, the tooltip and the reset go through field. A mismatch would change one
    // setting and mark another.
    float DrawSettings::*member;
    const char* indicatorId;
    // Read only when indicatorId is set. Rows without an indicator carry P::Position as a filler,
    // which does not tie them to the position track.
    AnimatedProperty property;
    float step;
    const char* format;
    // A limit counts only together with its flag: the timing rows pass clampMax false, and the 0.0
    // that follows as max is a placeholder.
    bool clampMin;
    float min;
    bool clampMax;
    float max;
    // Range of the randomise button. In the tables it lies inside the clamp limits, so a random
    // value is not cut: fill delay draws from 0 to 2 s while 0 to 30 s is allowed.
    float randomLow;
    float randomHigh;
    float defaultValue;
    const char* changeText;
    // Id of the row's reset menu. The rows push no id of their own around the menu, so two rows of
    // the section must not share one.
    const char* menuId;
    const char* hintLabel;
};

using P = AnimatedProperty;
using F = DrawSettingField;

// The three fill settings are all animatable. Duration stops at 0.01 s instead of 0, so a fill
// keeps a length above zero.
const DrawSettingRow kFillRows[] = {
    {"Fill delay", F::FillDelay, &DrawSettings::fillDelay, "##key_fill_delay", P::FillDelay, 0.05f, "%.2f s", true,
     0.0f, true, 30.0f, 0.0f, 2.0f, 0.0f, "Fill delay changed", "fill_delay_parameter_context", "Fill delay"},
    {"Fill duration", F::FillDuration, &DrawSettings::fillDuration, "##key_fill_duration", P::FillDuration, 0.05f,
     "%.2f s", true, 0.01f, true, 30.0f, 0.1f, 3.0f, 0.5f, "Fill duration changed", "fill_duration_parameter_context",
     "Fill duration"},
    {"Model fill opacity", F::ModelFillOpacity, &DrawSettings::modelFillOpacity, "##key_model_fill_opacity",
     P::ModelFillOpacity, 0.01f, "%.2f", true, 0.0f, true, 1.0f, 0.0f, 1.0f, 1.0f, "Model fill opacity changed",
     "model_fill_opacity_parameter_context", "Model fill opacity"},
};

// None of these can be keyed, and none has an upper limit. Duration and speed stop at 0.01, so
// neither can be set to zero here.
const DrawSettingRow kTimingRows[] = {
    {"Start", F::Start, &DrawSettings::start, nullptr, P::Position, 0.1f, "%.2f s", true, 0.0f, false, 0.0f, 0.0f,
     10.0f, 0.0f, "Object draw start changed", "draw_start_parameter_context", "Draw start"},
    {"Duration", F::Duration, &DrawSettings::duration, nullptr, P::Position, 0.1f, "%.2f s", true, 0.01f, false, 0.0f,
     0.1f, 8.0f, 1.0f, "Object draw duration changed", "draw_duration_parameter_context", "Draw duration"},
    {"Speed", F::Speed, &DrawSettings::speed, nullptr, P::Position, 0.1f, "%.2f", true, 0.01f, false, 0.0f, 0.25f, 3.0f,
     1.0f, "Object draw speed changed", "draw_speed_parameter_context", "Draw speed"},
};

// Opacity is the one pencil setting with an indicator, and so the one that is keyed when it is
// edited.
const DrawSettingRow kPencilRows[] = {
    {"Stroke width", F::StrokeWidth, &DrawSettings::strokeWidth, nullptr, P::Position, 0.001f, "%.4f", true, 0.0005f,
     true, 0.02f, 0.001f, 0.012f, 0.004f, "Stroke width changed", "stroke_width_parameter_context", "Stroke width"},
    {"Jitter", F::Jitter, &DrawSettings::jitter, nullptr, P::Position, 0.001f, "%.4f", true, 0.0f, true, 0.03f, 0.0f,
     0.01f, 0.002f, "Stroke jitter changed", "jitter_parameter_context", "Jitter"},
    {"Opacity", F::Opacity, &DrawSettings::opacity, "##key_opacity", P::Opacity, 0.01f, "%.2f", true, 0.0f, true, 1.0f,
     0.35f, 1.0f, 1.0f, "Stroke opacity changed", "opacity_parameter_context", "Opacity"},
};

// One numeric row of an effect; the reset value is the default.
struct EffectRow {
    const char* label;
    // Points straight into EffectSettings. No field id goes with it as in DrawSettingRow, because
    // effects inherit nothing from a profile and have no override to mark.
    float EffectSettings::*member;
    float step;
    const char* format;
    float min;
    float randomLow;
    float randomHigh;
    float defaultValue;
    const char* changeText;
    const char* menuId;
    const char* resetText;
    const char* hintLabel;
};

// Only a lower limit is given; drawEffectRow() passes clampMax false, so an amount of 3 is kept
// although the randomiser stays between 0 and 1.
const EffectRow kEffectRows[] = {
    {"Start", &EffectSettings::start, 0.1f, "%.2f s", 0.0f, 0.0f, 10.0f, 0.0f, "Effect start changed",
     "effect_start_parameter_context", "Effect start reset", "Effect start"},
    {"Duration", &EffectSettings::duration, 0.1f, "%.2f s", 0.01f, 0.1f, 5.0f, 1.0f, "Effect duration changed",
     "effect_duration_parameter_context", "Effect duration reset", "Effect duration"},
    {"Amount", &EffectSettings::amount, 0.1f, "%.2f", 0.0f, 0.0f, 1.0f, 1.0f, "Effect amount changed",
     "effect_amount_parameter_context", "Effect amount reset", "Effect amount"},
};

void pushTextColor(const ImVec4& color)
{
    ImGui::PushStyleColor(ImGuiCol_Text, color);
}

void coloredHeading(const char* text, const ImVec4& color)
{
    // The colour is pushed by hand and popped by the guard on the next line. The two belong
    // together: a push without its guard would tint the rest of the panel and leave ImGui's style
    // stack unbalanced.
    pushTextColor(color);
    ScopedStyleColor pop;
    ImGui::SeparatorText(text);
}

const char* profileNameOrDefault(const ResolvedDrawSettings& resolved, DrawSettingField field)
{
    // The enum value is the index, so sourceProfileName needs one entry for each DrawSettingField,
    // in enum order.
    const std::string& name = resolved.sourceProfileName[static_cast<std::size_t>(field)];
    return name.empty() ? kInheritedDefaultProfile : name.c_str();
}

void drawInheritedTooltip(const SceneObject& object, DrawSettingField field, const ResolvedDrawSettings& resolved,
                          bool hovered)
{
    // The override is asked for again here, after the row was drawn, so an edit made in this frame
    // already silences the inherited tooltip.
    if (!hovered || hasDrawOverride(object, field)) return;
    ImGui::SetTooltip("Inherited from global profile: %s", profileNameOrDefault(resolved, field));
}

// The circular arrow of the "remove override" button, around the square's centre.
void drawOverrideArrow(ImDrawList* drawList, const ImVec2& centre)
{
    const ImU32 green = ImGui::GetColorU32(kOverrideLabelGreen);
    // The arc runs over 4.8 radians, about 275 degrees, and leaves a gap of some 85 degrees for
    // the arrowhead. ImGui's y axis points down, so growing angles turn clockwise.
    drawList->PathArcTo(centre, kOverrideArrowRadius, kOverrideArrowStart, kOverrideArrowEnd, kOverrideArrowSegments);
    drawList->PathStroke(green, ImDrawFlags_None, kOverrideArrowThickness);
    // The head sits on the end of the arc: at 5.15 radians and radius 5 that point is about (2.1,
    // -4.5) from the centre. These offsets are fixed numbers, so a change of the radius or the end
    // angle needs new ones.
    drawList->AddTriangleFilled(ImVec2(centre.x + 2.5f, centre.y - 5.2f), ImVec2(centre.x + 7.0f, centre.y - 4.0f),
                                ImVec2(centre.x + 4.8f, centre.y - 0.8f), green);
}

// Draws the first column of a draw-setting row: an empty space with a tooltip while the field is
// inherited, a button once it is overridden. The reset slot receives the field alone and acts on
// the selection, so object has to be the selected one.
void drawOverrideIndicator(InspectorContext& ctx, const SceneObject& object, DrawSettingField field,
                           const ResolvedDrawSettings& resolved)
{
    const std::string key(drawSettingFieldKey(field));
    // The setting's key as id lets all rows share the name "##remove_override" without their
    // buttons being taken for one another.
    ImGui::PushID(key.c_str());
    ScopedId popId;
    const ImVec2 size(kKeyframeIndicatorWidth, ImGui::GetFrameHeight());
    if (!hasDrawOverride(object, field)) {
        // Takes the same size as the button, so labels stay in line whether or not the field is
        // overridden.
        ImGui::Dummy(size);
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("Inherited from global profile: %s", profileNameOrDefault(resolved, field));
        }
        return;
    }
    const bool pressed = ImGui::InvisibleButton("##remove_override", size);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float rounding = ImGui::GetStyle().FrameRounding;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg), rounding);
    drawOverrideArrow(drawList, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
    if (ImGui::IsItemHovered()) {
        drawList->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_NavHighlight), rounding, ImDrawFlags_None, 1.0f);
        ImGui::SetTooltip("%s", kRemoveOverrideTooltip);
    }
    // Done last, after the button is painted, so the square and its arrow are drawn in full for
    // the override that existed when the row began.
    if (pressed) ctx.resetSelectedObjectDrawOverride(field);
}

// The width the face-fill combo needs to show its longest choice.
float faceFillComboWidth()
{
    float widest = 0.0f;
    for (const FaceFillChoice& choice : kFaceFillChoices)
        widest = std::max(widest, comboWidthFor({choice.label}));
    return widest;
}

float labelColumn(const char* label)
{
    // The position before the label is returned, so callers can place the field at a fixed
    // distance from the row's left edge, however long the label is.
    const float x = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    return x;
}

// Double-clicking anywhere on the Speed row puts the speed back to 1 (as an override).
void resetSpeedOnDoubleClick(InspectorContext& ctx, SceneObject& object, const ImVec2& rowStart)
{
    // Runs after the Speed row was drawn. The hover test needs AllowWhenBlockedByActiveItem
    // because the press can make the number field under the mouse the active item, and ImGui would
    // then report the window as not hovered.
    if (!ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) return;
    // GetWindowContentRegionMax() is relative to the window, hence the added window position: a
    // window at x = 1000 with a content edge at 380 gives a row that ends at 1380 on the screen.
    const ImVec2 rowEnd(ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x,
                        rowStart.y + ImGui::GetFrameHeight());
    // Only the part of the row in view answers (the hover test clips to the window), and only while no
    // other window covers it.
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return;
    if (!ImGui::IsMouseHoveringRect(rowStart, rowEnd)) return;
    // Unlike the row's reset menu, which drops the override and lets the profile's value return,
    // this stores 1 as the object's own value. Without the override flag the profile value would
    // be written over it when the section is next drawn.
    object.draw.speed = 1.0f;
    setDrawOverride(object, DrawSettingField::Speed, true);
    ctx.markChanged(kObjectDrawSpeedReset, false);
}

// Draws one table row and applies its edits. From left to right come the keyframe indicator where
// the row has one, the override indicator and the labelled field; the reset menu, the hint and the
// tooltip follow, using the row's start position and hover state.
void drawDrawSettingRow(InspectorContext& ctx, SceneObject& object, const ResolvedDrawSettings& resolved,
                        const DrawSettingRow& row)
{
    // Taken before the first widget moves the cursor, since the reset menu and the Speed
    // double-click both need the row's upper left corner.
    const ImVec2 rowStart = ImGui::GetCursorScreenPos();
    const bool keyframed = row.indicatorId != nullptr;
    if (keyframed && ctx.drawTransformKeyframeIndicator) {
        ctx.drawTransformKeyframeIndicator(row.indicatorId, object, row.property);
        ImGui::SameLine();
    }
    drawOverrideIndicator(ctx, object, row.field, resolved);
    ImGui::SameLine();
    bool hovered = false;
    {
        // The flag is read after the override indicator, which may just have dropped the override.
        // The inner block ends the colour before the menu and the hint are drawn, so their text is
        // not tinted.
        pushTextColor(overrideLabelColor(hasDrawOverride(object, row.field)));
        ScopedStyleColor pop;
        const SmartNumericOptions options = makeInspectorNumericOptions(
            ctx, row.step, row.format, row.clampMin, row.min, row.clampMax, row.max,
            SmartNumeric::makeUniformRandomiser(row.randomLow, row.randomHigh), row.defaultValue);
        float& value = object.draw.*row.member;
        if (SmartNumeric::floatRow(row.label, value, options, &hovered, ctx.inspectorFieldOffset(),
                                   &row.defaultValue)) {
            // The order matters: the value is clamped first because updateObjectKeyframe()
            // receives only the property, so the final value must already be in the object when
            // the key is written. A fill delay of 45 is cut to 30 before it is keyed.
            SmartNumeric::clampValue(value, options);
            setDrawOverride(object, row.field, true);
            if (keyframed) ctx.updateObjectKeyframe(row.property);
            ctx.markChanged(row.changeText, false);
        }
    }
    if (row.field == DrawSettingField::Speed) resetSpeedOnDoubleClick(ctx, object, rowStart);
    // Resetting removes the override instead of writing the row's defaultValue, so the field goes
    // back to what the profiles give.
    if (ctx.resetToDefaultMenu(row.menuId, rowStart)) ctx.resetSelectedObjectDrawOverride(row.field);
    ctx.showNumericFieldHint(hovered, row.hintLabel, keyframed);
    drawInheritedTooltip(object, row.field, resolved, hovered);
}

void drawDrawSettingRows(InspectorContext& ctx, SceneObject& object, const ResolvedDrawSettings& resolved,
                         std::span<const DrawSettingRow> rows)
{
    for (const DrawSettingRow& row : rows)
        drawDrawSettingRow(ctx, object, resolved, row);
}

void drawNameAndVisibility(InspectorContext& ctx, SceneObject& object)
{
    ImGui::SeparatorText("Object");
    // The edit buffer lives in the document rather than here, so half-typed text survives from
    // frame to frame; the object's id tells whose text it is.
    NameField<kNameBufferSize>& field = ctx.document->objectNameBuffer;
    // Text kept for another object (the selection moved this frame) is not this object's name.
    if (inputNameField("Name", field, object.id)) {
        object.name = nameFieldText(field);
        ctx.markChanged(kObjectRenamed, true);
    }
    if (drawInspectorCheckboxRow("Visible", "##object_visible", object.enabled, ctx.inspectorFieldOffset())) {
        ctx.markChanged(kObjectVisibilityChanged, true);
    }
}

// Position or rotation: a vec3 row keyed at the playhead on every change.
struct TransformRow {
    const char* indicatorId;
    AnimatedProperty property;
    const char* label;
    Vec3 Transform::*member;
    const char* changeText;
    const char* resetText;
    const char* menuId;
};

const TransformRow kTransformRows[] = {
    {"##key_position", P::Position, "Position", &Transform::position, "Object position changed",
     "Object position reset", "position_parameter_context"},
    {"##key_rotation", P::Rotation, "Rotation", &Transform::rotation, "Object rotation changed",
     "Object rotation reset", "rotation_parameter_context"},
};

void drawTransformRow(InspectorContext& ctx, SceneObject& object, const TransformRow& row)
{
    const ImVec2 rowStart = ImGui::GetCursorScreenPos();
    ctx.drawTransformKeyframeIndicator(row.indicatorId, object, row.property);
    ImGui::SameLine();
    // All three axes share these options: step 0.01, no limits, and an empty randomiser.
    const SmartNumericOptions options =
        makeInspectorNumericOptions(ctx, 0.01f, "%.3f", false, 0.0f, false, 0.0f, {}, 0.0f);
    Vec3& vector = object.transform.*row.member;
    // The widget works on an array of three floats, so the vector is copied out and written back
    // only after a change. It must be back in the object before keyframeTransform(), which takes
    // no argument and so cannot be handed the new value.
    float values[3] = {vector.x, vector.y, vector.z};
    const float defaults[3] = {0.0f, 0.0f, 0.0f};
    bool hovered = false;
    if (SmartNumeric::vec3Row(row.label, values, options, &hovered, ctx.inspectorLabelWidth(), defaults)) {
        vector = Vec3{values[0], values[1], values[2]};
        ctx.keyframeTransform();
        ctx.markChanged(row.changeText, false);
    }
    if (ctx.resetToDefaultMenu(row.menuId, rowStart)) {
        ctx.resetTransformProperty(object, row.property);
        ctx.markChanged(row.resetText, false);
    }
    ctx.showNumericFieldHint(hovered, row.label, true);
}

void drawTransform(InspectorContext& ctx, SceneObject& object)
{
    coloredHeading("Transform", kTransformHeadingColor);
    for (const TransformRow& row : kTransformRows)
        drawTransformRow(ctx, object, row);

    // Scale follows the pattern of the table rows but stands apart, because its widget is drawn by
    // the runtime through ctx.drawScaleControl().
    const ImVec2 rowStart = ImGui::GetCursorScreenPos();
    ctx.drawTransformKeyframeIndicator("##key_scale", object, P::Scale);
    ImGui::SameLine();
    bool hovered = false;
    if (ctx.drawScaleControl(object, &hovered)) {
        ctx.keyframeTransform();
        ctx.markChanged(kObjectScaleChanged, false);
    }
    if (ctx.resetToDefaultMenu("scale_parameter_context", rowStart)) {
        ctx.resetTransformProperty(object, P::Scale);
        ctx.markChanged(kObjectScaleReset, false);
    }
    ctx.showNumericFieldHint(hovered, "Scale", true);

    // Sets a key at the playhead without changing a value, for example to hold a pose before the
    // next move.
    if (ImGui::Button("Keyframe now")) {
        ctx.keyframeTransform();
        ctx.markChanged(kTransformKeyframeAdded, true);
    }
    ImGui::SameLine();
    ImGui::TextDisabled("at %.2f s", static_cast<double>(ctx.timeline->sceneTime));
}

// Maps the stored mode to its menu text: "after_edges" shows as "Fill after stroke". An unknown
// mode such as "glow" shows as "Stroke only", while the stored string stays as it is until the
// user picks an entry.
const char* faceFillLabel(const std::string& fillMode)
{
    for (const FaceFillChoice& choice : kFaceFillChoices) {
        if (fillMode == choice.mode) return choice.label;
    }
    return kFaceFillChoices[0].label;
}

void drawFaceFill(InspectorContext& ctx, SceneObject& object, const ResolvedDrawSettings& resolved)
{
    drawOverrideIndicator(ctx, object, F::FillMode, resolved);
    ImGui::SameLine();
    pushTextColor(overrideLabelColor(hasDrawOverride(object, F::FillMode)));
    ScopedStyleColor pop;
    placeFieldAfterLabel(labelColumn("Face fill"), ctx.inspectorFieldOffset(), faceFillComboWidth());
    const bool open = ImGui::BeginCombo("##face_fill", faceFillLabel(object.draw.fillMode));
    // Read directly after BeginCombo(), because the entries drawn next would become the last item
    // and the tooltip would follow them instead of the field.
    const bool hovered = ImGui::IsItemHovered();
    if (open) {
        for (const FaceFillChoice& choice : kFaceFillChoices) {
            // Choosing the current mode too makes it the object's own.
            if (!ImGui::Selectable(choice.label, object.draw.fillMode == choice.mode)) continue;
            object.draw.fillMode = choice.mode;
            setDrawOverride(object, F::FillMode, true);
            ctx.markChanged(kFaceFillModeChanged, false);
        }
        ImGui::EndCombo();
    }
    drawInheritedTooltip(object, F::FillMode, resolved, hovered);
}

void drawOutlineMaterials(InspectorContext& ctx, SceneObject& object, const ResolvedDrawSettings& resolved)
{
    drawOverrideIndicator(ctx, object, F::EnableOutlineMaterials, resolved);
    ImGui::SameLine();
    pushTextColor(overrideLabelColor(hasDrawOverride(object, F::EnableOutlineMaterials)));
    ScopedStyleColor pop;
    if (drawInspectorCheckboxRow("Enable outline materials", "##outline_materials", object.draw.enableOutlineMaterials,
                                 ctx.inspectorFieldOffset())) {
        setDrawOverride(object, F::EnableOutlineMaterials, true);
        ctx.markChanged(kOutlineMaterialsChanged, false);
    }
    // IsItemHovered() refers to the checkbox, which drawInspectorCheckboxRow() draws last. A
    // widget added between the two would take its place.
    drawInheritedTooltip(object, F::EnableOutlineMaterials, resolved, ImGui::IsItemHovered());
}

void drawTextFillColor(InspectorContext& ctx, SceneObject& object, const ResolvedDrawSettings& resolved)
{
    drawOverrideIndicator(ctx, object, F::TextFillColor, resolved);
    ImGui::SameLine();
    pushTextColor(overrideLabelColor(hasDrawOverride(object, F::TextFillColor)));
    ScopedStyleColor popColor;
    // The object's id is part of the popup's id. When the selection moves to another object, an
    // open picker is no longer found under the new id and cannot edit the wrong text.
    ImGui::PushID(object.id.c_str());
    ScopedId popId;
    placeFieldAfterLabel(labelColumn("Text fill color"), ctx.inspectorFieldOffset(), ImGui::GetFrameHeight());
    Color4& color = object.draw.textFillColor;
    // The colour is shown opaque, matching the alpha of 1 stored below. The width is kept at 1 or
    // more because ImGui reads a size of 0 as a request for its default.
    if (ImGui::ColorButton("##text_fill_color_button", ImVec4(color.r, color.g, color.b, 1.0f),
                           ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop,
                           ImVec2(std::max(ImGui::GetContentRegionAvail().x, 1.0f), ImGui::GetFrameHeight()))) {
        ImGui::OpenPopup("text_fill_color_picker");
    }
    // Asked before the popup is drawn, since the picker's own widgets would otherwise be the last
    // item.
    const bool hovered = ImGui::IsItemHovered();
    ImGui::SetNextWindowSize(kTextFillPickerSize, ImGuiCond_Appearing);
    if (ScopedPopup popup(ImGui::BeginPopup("text_fill_color_picker", ImGuiWindowFlags_NoTitleBar)); popup.open) {
        float rgb[3] = {color.r, color.g, color.b};
        if (ImGui::ColorPicker3("##text_fill_color_picker_value", rgb,
                                ImGuiColorEditFlags_PickerHueWheel | ImGuiColorEditFlags_NoSidePreview |
                                    ImGuiColorEditFlags_NoDragDrop | ImGuiColorEditFlags_NoSmallPreview)) {
            // The picker edits a copy, and the result is clamped on its way back: 1.2, 0.5, -0.1
            // is stored as 1, 0.5, 0 with alpha 1.
            color = Color4{std::clamp(rgb[0], 0.0f, 1.0f), std::clamp(rgb[1], 0.0f, 1.0f),
                           std::clamp(rgb[2], 0.0f, 1.0f), 1.0f};
            setDrawOverride(object, F::TextFillColor, true);
            ctx.markChanged(kTextFillColorChanged, false);
        }
        if (ImGui::Button("Reset")) {
            ctx.resetSelectedObjectDrawOverride(F::TextFillColor);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Close")) ImGui::CloseCurrentPopup();
    }
    if (hovered) ctx.ui->hintText = kTextFillColorHint;
    drawInheritedTooltip(object, F::TextFillColor, resolved, hovered);
}

void drawEffectRow(InspectorContext& ctx, EffectSettings& effect, const EffectRow& row)
{
    const ImVec2 rowStart = ImGui::GetCursorScreenPos();
    const SmartNumericOptions options = makeInspectorNumericOptions(
        ctx, row.step, row.format, true, row.min, false, 0.0f,
        SmartNumeric::makeUniformRandomiser(row.randomLow, row.randomHigh), row.defaultValue);
    float& value = effect.*row.member;
    bool hovered = false;
    if (SmartNumeric::floatRow(row.label, value, options, &hovered, ctx.inspectorFieldOffset(), &row.defaultValue)) {
        SmartNumeric::clampValue(value, options);
        ctx.markChanged(row.changeText, false);
    }
    // Here the reset writes the row's default into the effect, because there is no profile value
    // to fall back to.
    if (ctx.resetToDefaultMenu(row.menuId, rowStart)) {
        value = row.defaultValue;
        ctx.markChanged(row.resetText, false);
    }
    ctx.showNumericFieldHint(hovered, row.hintLabel, false);
}

void drawFlyAwayRows(InspectorContext& ctx, EffectSettings& effect)
{
    ImGui::AlignTextToFramePadding();
    ImGui::Text("Target cluster");
    ImGui::SameLine(ctx.inspectorFieldOffset());
    const ImGuiStyle& style = ImGui::GetStyle();
    // Leaves room for the square randomise button on the same line: with 200 pixels free, a frame
    // height of 20 and a spacing of 8, the field gets 172. The floor of 1 matters because ImGui
    // gives zero and negative widths another meaning.
    ImGui::SetNextItemWidth(
        std::max(ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - style.ItemSpacing.x, 1.0f));
    if (NumberInput::dragInt("##effect_target_cluster", effect.targetCluster, 1.0f, 0, kMaxTargetCluster, "%d")) {
        // The lower bound is applied once more after the widget, so a value of -3 would be stored
        // as 0.
        effect.targetCluster = std::max(effect.targetCluster, 0);
        ctx.markChanged(kEffectTargetChanged, false);
    }
    ImGui::SameLine();
    if (SmartNumeric::randomiseButton("##effect_target_cluster_randomise")) {
        effect.targetCluster = std::rand() % kRandomTargetClusters;
        ctx.markChanged(kEffectTargetChanged, false);
    }

    const ImVec2 rowStart = ImGui::GetCursorScreenPos();
    // The direction has no limits, so 370 or -45 degrees stay as entered; only the randomiser
    // keeps to 0 to 360.
    const SmartNumericOptions options =
        makeInspectorNumericOptions(ctx, 5.0f, "%.0f deg", false, 0.0f, false, 0.0f,
                                    SmartNumeric::makeUniformRandomiser(0.0f, 360.0f), kDefaultEffectDirectionDegrees);
    bool hovered = false;
    if (SmartNumeric::floatRow("Direction", effect.directionDegrees, options, &hovered, ctx.inspectorFieldOffset(),
                               &options.defaultValue)) {
        ctx.markChanged(kEffectDirectionChanged, false);
    }
    if (ctx.resetToDefaultMenu("effect_direction_parameter_context", rowStart)) {
        effect.directionDegrees = kDefaultEffectDirectionDegrees;
        ctx.markChanged(kEffectDirectionReset, false);
    }
    ctx.showNumericFieldHint(hovered, "Effect direction", false);
}

void drawAddEffect(InspectorContext& ctx, SceneObject& object)
{
    // The combo serves as a menu: its preview text is constant, and no entry is shown as selected.
    const std::string label = fitComboToLabel("Add Effect", comboWidthFor({"Choose effect..."}));
    if (!ImGui::BeginCombo(label.c_str(), "Choose effect...")) return;
    for (const EffectDefinition& definition : effectDefinitions()) {
        if (!ImGui::Selectable(definition.displayName.c_str(), false)) continue;
        EffectSettings effect;
        effect.type = definition.id;
        effect.enabled = true;
        // A new effect begins at the playhead, so one added at 2.5 s starts at 2.5 s. Resetting
        // its Start row later gives the table's default of 0, not this time.
        effect.start = ctx.timeline->sceneTime;
        effect.duration = 1.0f;
        effect.amount = 1.0f;
        effect.targetCluster = 0;
        effect.directionDegrees = kDefaultEffectDirectionDegrees;
        // The vector may reallocate here. drawEffects() calls this function before its loop, so no
        // reference to an effect is held at that moment.
        object.effects.push_back(std::move(effect));
        ctx.markChanged(kEffectAdded, true);
        ImGui::CloseCurrentPopup();
        // Leaves the loop but not the function: EndCombo() has to run for every BeginCombo() that
        // returned true.
        break;
    }
    ImGui::EndCombo();
}

// Draws effect i; false when it was removed (the list is then not drawn further this frame).
bool drawEffect(InspectorContext& ctx, SceneObject& object, std::size_t index)
{
    // The effects draw the same labels and menu ids, so the index keeps their widgets apart, and
    // also keeps an effect's "Start" apart from the one in the timing rows.
    ImGui::PushID(static_cast<int>(index));
    ScopedId popId;
    EffectSettings& effect = object.effects[index];
    if (ImGui::Checkbox("##enabled", &effect.enabled)) ctx.markChanged(kEffectVisibilityChanged, false);
    ImGui::SameLine();
    const std::string preview = effectDisplayName(effect.type);
    const std::string typeLabel = fitComboToLabel("Type", comboWidthFor({preview.c_str()}));
    if (ImGui::BeginCombo(typeLabel.c_str(), preview.c_str())) {
        for (const EffectDefinition& definition : effectDefinitions()) {
            if (!ImGui::Selectable(definition.displayName.c_str(), effect.type == definition.id)) continue;
            effect.type = definition.id;
            ctx.markChanged(kEffectTypeChanged, false);
        }
        ImGui::EndCombo();
    }
    for (const EffectRow& row : kEffectRows)
        drawEffectRow(ctx, effect, row);
    // Tests the type after the combo, so choosing the effect shows its extra rows in the same
    // frame.
    if (effect.type == kFlyAwayEffect) drawFlyAwayRows(ctx, effect);
    if (ImGui::SmallButton("Remove effect")) {
        // After the erase, the reference effect no longer stands for the drawn entry. With three
        // effects, removing index 1 moves the old index 2 into its place, so the caller stops, and
        // the rest is drawn with fresh indices in the next frame.
        object.effects.erase(object.effects.begin() + static_cast<std::ptrdiff_t>(index));
        ctx.markChanged(kEffectRemoved, true);
        return false;
    }
    ImGui::Separator();
    return true;
}

void drawEffects(InspectorContext& ctx, SceneObject& object)
{
    coloredHeading("Effects", kEffectsHeadingColor);
    drawAddEffect(ctx, object);
    for (std::size_t i = 0; i < object.effects.size(); ++i) {
        if (!drawEffect(ctx, object, i)) break;
    }
}

} // namespace

ImVec4 overrideLabelColor(bool overridden)
{
    return overridden ? kOverrideLabelGreen : kInheritedLabelBlue;
}

SmartNumericOptions makeInspectorNumericOptions(const InspectorContext& ctx, float step, const char* format,
                                                bool clampMin, float min, bool clampMax, float max,
                                                std::function<void(float&)> randomise, float defaultValue)
{
    // The designated initialisers must follow the declaration order of SmartNumericOptions.
    // ctx.makeNumericOptions has to be bound, as calling an empty std::function throws.
    SmartNumericOptions options = ctx.makeNumericOptions({.step = step,
                                                          .min = min,
                                                          .max = max,
                                                          .clampMin = clampMin,
                                                          .clampMax = clampMax,
                                                          .format = format,
                                                          .randomise = std::move(randomise),
                                                          .defaultValue = defaultValue});
    // Set after makeNumericOptions(), so it replaces any beforeChange that came from there. The
    // slot is copied, and fields built here commit a pending undo step before they change a value.
    options.beforeChange = ctx.commitPendingUndo;
    return options;
}

bool drawInspectorCheckboxRow(const char* label, const char* id, bool& flag, float fieldOffset)
{
    const float labelX = labelColumn(label);
    ImGui::SameLine();
    // The column is counted from the label's left edge, not its end: a label at 30 with an offset
    // of 140 and a spacing of 8 puts the checkbox at 178.
    ImGui::SetCursorPosX(labelX + fieldOffset + ImGui::GetStyle().ItemSpacing.x);
    return ImGui::Checkbox(id, &flag);
}

void drawInspectorObjectSection(InspectorContext& ctx, SceneObject& object)
{
    drawNameAndVisibility(ctx, object);
    drawTransform(ctx, object);

    Project& project = ctx.document->project;
    // The asset may be missing. The rows tied to an asset type are then skipped, while face fill,
    // timing, pencil style and effects are still drawn.
    const AssetRecord* asset = findAsset(project, object.assetId);
    // The profiles' values show in every field the object does not override.
    const ResolvedDrawSettings resolved = resolveDrawSettings(project, object, asset);
    // Has to come before the rows, which read object.draw directly and would otherwise show stale
    // values for inherited fields.
    applyDrawProfiles(object, resolved.settings);

    coloredHeading("Progressive draw", kProgressiveDrawHeadingColor);
    drawFaceFill(ctx, object, resolved);
    if (asset && asset->type == AssetKind::Gltf) drawOutlineMaterials(ctx, object, resolved);
    if (asset &&
        (asset->type == AssetKind::Obj || asset->type == AssetKind::Gltf || asset->type == AssetKind::Procedural)) {
        drawDrawSettingRows(ctx, object, resolved, kFillRows);
    }
    // The colour applies to generated text alone, so both the asset's type and its generator are
    // checked.
    if (asset && asset->type == AssetKind::Procedural && asset->generatorId == kTextGeneratorId) {
        drawTextFillColor(ctx, object, resolved);
    }
    drawDrawSettingRows(ctx, object, resolved, kTimingRows);

    coloredHeading("Pencil style", kPencilStyleHeadingColor);
    drawDrawSettingRows(ctx, object, resolved, kPencilRows);

    drawEffects(ctx, object);
    ImGui::TextDisabled("Asset: %s", object.assetId.c_str());
}

} // namespace kavro_engine
