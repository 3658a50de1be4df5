// EditorApp::Runtime's Inspector widgets that need the runtime: the object's "Scale" row with its
// uniform-scale lock, and numeric field options that carry the user's mouse-wheel settings.

#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/widgets/icon_button.hpp"
#include "editor/widgets/inspector_widgets.hpp"
#include "editor/widgets/row_shape.hpp"
#include "editor/widgets/smart_numeric.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

namespace kavro_engine {

namespace {

// Draws the scale row of one scene object and adds the wheel settings to numeric options. The row
// lays out a label, a lock button and three axis fields that write straight into the object's
// transform; an edit is then held to a floor and, with the lock on, copied to the other axes. The
// lock marks the project changed here, while field edits are left to the caller, who learns of
// them from the return value.
constexpr const char* kScaleLabel = "Scale";
constexpr const char* kScaleLockId = "##scale_lock";
constexpr const char* kScaleUniformityChanged = "Scale uniformity changed";
constexpr float kMinimumObjectScale = 0.001f;
constexpr float kScaleFieldStep = 0.01f;

} // namespace

// The options come in by value: the two wheel settings replace what the caller put there, and the
// other fields pass through untouched.
SmartNumericOptions EditorApp::Runtime::makeSmartNumericOptions(SmartNumericOptions field) const
{
    field.wheelRequiresCtrl = ui.smartWheelRequiresCtrl;
    field.wheelInverted = ui.smartWheelInverted;
    return field;
}

bool EditorApp::Runtime::drawScaleControl(SceneObject& object, bool* hovered)
{
    const float x0 = ImGui::GetCursorPosX();
    const float labelWidth = inspectorLabelWidth();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float axisWidth = ImGui::CalcTextSize("X").x;

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(kScaleLabel);
    ImGui::SameLine(x0 + labelWidth - ImGui::GetFrameHeight());
    if (drawIconButton(kScaleLockId, object.uniformScale ? IconKind::ScaleLocked : IconKind::ScaleUnlocked)) {
        // Locking does not level the axes at once: a scale of 1, 2, 3 stays so until the next
        // field edit.
        object.uniformScale = !object.uniformScale;
        markProjectChanged(kScaleUniformityChanged, false);
    }

    const SmartNumericOptions options =
        makeSmartNumericOptions({.step = kScaleFieldStep,
                                 .min = kMinimumObjectScale,
                                 .clampMin = true,
                                 .format = "%.3f",
                                 .defaultValue = defaultObjectTransform(object).scale.x});
    const float values[3] = {object.transform.scale.x, object.transform.scale.y, object.transform.scale.z};
    // The row goes on from the label column: the room is measured from the row's start.
    const float rowRoom = ImGui::GetContentRegionMax().x - x0;
    const RowLayout row = layoutRow({.available = rowRoom,
                                     .labelWidth = labelWidth,
                                     .spacing = spacing,
                                     .axisLabelWidth = axisWidth,
                                     .fieldMinimum = SmartNumeric::fieldMinimumWidth(values, 3, options.format),
                                     .fieldCount = 3});
    // With a letter 8 wide, spacing 4 and a field of 50 the step is 66, so the letters start at 0,
    // 66 and 132. A zero step puts stacked fields in one column.
    const float step = row.shape == RowShape::OnePerLine ? 0.0f : axisWidth + spacing + row.fieldWidth + spacing;

    float* scale[3] = {&object.transform.scale.x, &object.transform.scale.y, &object.transform.scale.z};
    const char* letters[3] = {"X", "Y", "Z"};
    const char* ids[3] = {"##Scale_X", "##Scale_Y", "##Scale_Z"};
    bool anyHovered = false;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const bool sameLine = row.shape == RowShape::Beside || (row.shape == RowShape::FieldsBelow && i > 0);
        if (sameLine) ImGui::SameLine();
        ImGui::SetCursorPosX(x0 + row.fieldsX + static_cast<float>(i) * step);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(letters[i]);
        ImGui::SameLine(0.0f, spacing);
        ImGui::SetNextItemWidth(row.fieldWidth);
        const bool fieldChanged = SmartNumeric::floatField(ids[i], *scale[i], options);
        anyHovered |= ImGui::IsItemHovered();
        if (!fieldChanged) continue;
        changed = true;
        // The untouched axes are raised to the floor too, before the uniform copy below.
        for (float* component : scale)
            *component = std::max(*component, kMinimumObjectScale);
        if (object.uniformScale) {
            // The edited axis wins: 1, 2, 3 with Y set to 5 becomes 5, 5, 5.
            const float uniform = *scale[i];
            for (float* component : scale)
                *component = uniform;
        }
    }
    // The hover pointer is optional; null means the caller does not need it.
    if (hovered) *hovered = anyHovered;
    return changed;
}

} // namespace kavro_engine
