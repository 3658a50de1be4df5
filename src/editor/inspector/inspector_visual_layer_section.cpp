// The Inspector's visual-layer section: its rows are tables of data, drawn every frame; each group
// reports one change text in a frame in which any of its rows changed.

#include "editor/inspector/inspector_visual_layer_section.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/number_input.hpp"

#include "document/utf8_path.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/inspector/inspector_object_section.hpp"
#include "editor/inspector/inspector_context.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/scope_guards.hpp"

#include <imgui.h>

#include <algorithm>
#include <random>
#include <span>

namespace kavro_engine {

namespace {

// Draws the controls for one visual layer in immediate mode, editing the layer directly through
// references. Tables give each float row its label, ID, accessor, limits and default, and a shared
// float helper draws them all. Keyframed rows and colours put an indicator in front and, after an
// edit, ask the context to update the property's key. Each row returns whether it changed, the
// group functions combine these results, and one report per group goes to the context. Apart from
// the random generator for seeds, nothing here is remembered between frames; the values live in
// the layer and the callbacks in the context.
constexpr const char* kVisualLayerTimingChanged = "Visual layer timing changed";
constexpr const char* kTornHoleChanged = "Torn kavro hole changed";
constexpr const char* kDepthContourChanged = "Depth contour settings changed";

using LayerField = float& (*)(SceneVisualLayer&);
using P = AnimatedProperty;

// A float row without an animated property: it gets no keyframe indicator, and an edit updates no
// key.
struct TimingRow {
    const char* label;
    // Pushed as the ImGui ID scope of the row, so it has to differ from the IDs of the other rows
    // in the section.
    const char* id;
    // Returns a reference into the layer it is given, so the row writes straight to the document
    // value.
    LayerField field;
    float step;
    float min;
    float max;
    // Written out here and not read from a default layer, so a changed default in the layer record
    // has to be repeated in these tables.
    float defaultValue;
};

// A float row tied to an animated property. Several rows may name the same property when it covers
// more than one number, as the centre and size of the hole do.
struct KeyframedRow {
    const char* label;
    const char* id;
    LayerField field;
    AnimatedProperty property;
    float step;
    float min;
    float max;
    float defaultValue;
};

// Duration and Speed start at 0.001, so an edit through these rows cannot bring them to zero;
// Start and In point may be zero.
const TimingRow kTimingRows[] = {
    {"Start", "layer_start", [](SceneVisualLayer& l) -> float& { return l.start; }, 0.05f, 0.0f, 36000.0f, 0.0f},
    {"Duration", "layer_duration", [](SceneVisualLayer& l) -> float& { return l.duration; }, 0.05f, 0.001f, 36000.0f,
     5.0f},
    {"In point", "layer_in_point", [](SceneVisualLayer& l) -> float& { return l.inPoint; }, 0.05f, 0.0f, 36000.0f,
     0.0f},
    {"Speed", "layer_speed", [](SceneVisualLayer& l) -> float& { return l.speed; }, 0.01f, 0.001f, 100.0f, 1.0f},
};

// Center X and Center Y share one property, and so do Width and Height, so editing either number
// of a pair updates the key of the whole pair. Rotation is limited and not wrapped: 270 becomes
// 180, not -90.
const KeyframedRow kHoleRows[] = {
    {"Center X", "hole_center_x", [](SceneVisualLayer& l) -> float& { return l.hole.center.x; }, P::VisualHoleCenter,
     0.01f, -4.0f, 4.0f, 0.0f},
    {"Center Y", "hole_center_y", [](SceneVisualLayer& l) -> float& { return l.hole.center.y; }, P::VisualHoleCenter,
     0.01f, -4.0f, 4.0f, 0.0f},
    {"Width", "hole_width", [](SceneVisualLayer& l) -> float& { return l.hole.width; }, P::VisualHoleSize, 0.01f, 0.01f,
     8.0f, 1.8f},
    {"Height", "hole_height", [](SceneVisualLayer& l) -> float& { return l.hole.height; }, P::VisualHoleSize, 0.01f,
     0.01f, 8.0f, 1.1f},
    {"Rotation", "hole_rotation", [](SceneVisualLayer& l) -> float& { return l.hole.rotation; }, P::VisualHoleRotation,
     0.5f, -180.0f, 180.0f, 0.0f},
    {"Roughness", "hole_roughness", [](SceneVisualLayer& l) -> float& { return l.hole.roughness; },
     P::VisualHoleRoughness, 0.01f, 0.0f, 2.0f, 1.0f},
    {"Fine roughness", "hole_fine", [](SceneVisualLayer& l) -> float& { return l.hole.fineRoughness; },
     P::VisualHoleFineRoughness, 0.01f, 0.0f, 2.0f, 1.0f},
    {"Tooth amount", "hole_tooth", [](SceneVisualLayer& l) -> float& { return l.hole.toothAmount; },
     P::VisualHoleToothAmount, 0.01f, 0.0f, 2.0f, 1.0f},
    {"Edge depth", "hole_edge", [](SceneVisualLayer& l) -> float& { return l.hole.edgeDepth; }, P::VisualHoleEdgeDepth,
     0.001f, 0.0f, 0.2f, 0.03f},
    {"Feather", "hole_feather", [](SceneVisualLayer& l) -> float& { return l.hole.feather; }, P::VisualHoleFeather,
     0.0005f, 0.0f, 0.05f, 0.002f},
    {"Rim shadow", "hole_shadow", [](SceneVisualLayer& l) -> float& { return l.hole.rimShadow; },
     P::VisualHoleRimShadow, 0.01f, 0.0f, 1.0f, 0.2f},
};

// These rows come before the palette and colour rows. The contour floats are split over three
// tables because other kinds of row are drawn between them.
const KeyframedRow kContourRows[] = {
    {"RGB mix", "depth_rgb_mix", [](SceneVisualLayer& l) -> float& { return l.depthContour.rgbMix; }, P::VisualRgbMix,
     0.01f, 0.0f, 1.0f, 0.0f},
    {"RGB background cutoff", "depth_rgb_cutoff",
     [](SceneVisualLayer& l) -> float& { return l.depthContour.rgbBackgroundCutoff; }, P::VisualRgbBackgroundCutoff,
     0.01f, 0.0f, 1.0f, 0.14f},
    {"Ambient", "depth_ambient", [](SceneVisualLayer& l) -> float& { return l.depthContour.ambient; }, P::VisualAmbient,
     0.01f, 0.0f, 2.0f, 1.0f},
    {"Contour strength", "depth_contour_strength",
     [](SceneVisualLayer& l) -> float& { return l.depthContour.contourStrength; }, P::VisualContourStrength, 0.01f,
     0.0f, 3.0f, 1.0f},
    {"Contour variation", "depth_contour_variation",
     [](SceneVisualLayer& l) -> float& { return l.depthContour.contourVariation; }, P::VisualContourVariation, 0.01f,
     0.0f, 1.0f, 0.35f},
    {"Contour breakup", "depth_contour_breakup",
     [](SceneVisualLayer& l) -> float& { return l.depthContour.contourBreakup; }, P::VisualContourBreakup, 0.01f, 0.0f,
     1.0f, 0.22f},
    {"Contour echoes", "depth_contour_echoes",
     [](SceneVisualLayer& l) -> float& { return l.depthContour.contourEchoes; }, P::VisualContourEchoes, 0.01f, 0.0f,
     1.0f, 0.24f},
    {"Field warp", "depth_field_warp", [](SceneVisualLayer& l) -> float& { return l.depthContour.fieldWarp; },
     P::VisualFieldWarp, 0.01f, 0.0f, 1.0f, 0.22f},
    {"Fibers", "depth_fibers", [](SceneVisualLayer& l) -> float& { return l.depthContour.fibers; }, P::VisualFibers,
     0.01f, 0.0f, 2.0f, 0.82f},
};

// A table of one, so that the row drawn between the colours and the star checkbox goes through the
// same keyframed path as the others.
const KeyframedRow kPeriodRows[] = {
    {"Palette period", "depth_palette_period",
     [](SceneVisualLayer& l) -> float& { return l.depthContour.palettePeriod; }, P::VisualPalettePeriod, 0.1f, 0.1f,
     120.0f, 11.0f},
};

// Feedback stops at 0.99, so entering 1 gives 0.99, while Kavro mix may reach 1.
const KeyframedRow kLateContourRows[] = {
    {"Feedback", "depth_feedback", [](SceneVisualLayer& l) -> float& { return l.depthContour.feedback; },
     P::VisualFeedback, 0.01f, 0.0f, 0.99f, 0.86f},
    {"Kavro mix", "depth_kavro_mix", [](SceneVisualLayer& l) -> float& { return l.depthContour.kavroMix; },
     P::VisualKavroMix, 0.01f, 0.0f, 1.0f, 1.0f},
    {"Camera shake", "depth_camera_shake", [](SceneVisualLayer& l) -> float& { return l.depthContour.cameraShake; },
     P::VisualCameraShake, 0.01f, 0.0f, 2.0f, 0.52f},
};

// Shared by timing and keyframed rows; it edits the value in place and leaves key updates and
// change reports to its callers.
bool drawLayerFloatRow(InspectorContext& ctx, const char* label, float& value, float step, float min, float max,
                       float defaultValue, float labelWidth, bool keyframed)
{
    // The randomiser gets the same limits as the field, so a random value may come from anywhere
    // in the range: for Roughness, from 0 to 2.
    const SmartNumericOptions options = makeInspectorNumericOptions(
        ctx, step, "%.3f", true, min, true, max, SmartNumeric::makeUniformRandomiser(min, max), defaultValue);
    bool hovered = false;
    // The address of defaultValue is that of a by-value parameter, so it is valid only during this
    // call.
    const bool changed = SmartNumeric::floatRow(label, value, options, &hovered, labelWidth, &defaultValue);
    // Runs only after a change, so a stored value outside the limits is not pulled in by this line
    // until the user edits the row.
    if (changed) SmartNumeric::clampValue(value, options);
    ctx.showNumericFieldHint(hovered, label, keyframed);
    return changed;
}

bool drawLayerTimingRow(InspectorContext& ctx, SceneVisualLayer& layer, const TimingRow& row)
{
    // Every float row goes through the same helper, so the row's own ID keeps their widgets apart.
    // The guard declared next undoes the push on return.
    ImGui::PushID(row.id);
    ScopedId pop;
    return drawLayerFloatRow(ctx, row.label, row.field(layer), row.step, row.min, row.max, row.defaultValue,
                             ctx.inspectorFieldOffset(), false);
}

void drawLayerIndicator(InspectorContext& ctx, const SceneVisualLayer& layer, AnimatedProperty property)
{
    // The callback is optional. Leaving before SameLine matters, because without an indicator that
    // call would pull the row up onto the line of the previous item.
    if (!ctx.drawVisualLayerKeyframeIndicator) return;
    ctx.drawVisualLayerKeyframeIndicator("##keyframe", layer, property);
    ImGui::SameLine();
}

void updateLayerKeyframe(InspectorContext& ctx, AnimatedProperty property)
{
    // Receives the property alone, without layer or value, so the new value must already be stored
    // in the layer when this is called.
    if (ctx.updateVisualLayerKeyframe) ctx.updateVisualLayerKeyframe(property);
}

bool drawLayerKeyframedRow(InspectorContext& ctx, SceneVisualLayer& layer, const KeyframedRow& row)
{
    ImGui::PushID(row.id);
    ScopedId pop;
    // Drawn inside the pushed ID because the indicator uses the same "##keyframe" ID for every
    // row.
    drawLayerIndicator(ctx, layer, row.property);
    // Passes the label width and not the field offset used by timing rows, since the indicator has
    // already taken the start of the line.
    const bool changed = drawLayerFloatRow(ctx, row.label, row.field(layer), row.step, row.min, row.max,
                                           row.defaultValue, ctx.inspectorLabelWidth(), true);
    // Follows the float row, which has written and limited the value by then, so the key is
    // updated from the final number.
    if (changed) updateLayerKeyframe(ctx, row.property);
    return changed;
}

// Every row is drawn, whatever the earlier ones returned.
bool drawKeyframedRows(InspectorContext& ctx, SceneVisualLayer& layer, std::span<const KeyframedRow> rows)
{
    bool changed = false;
    for (const KeyframedRow& row : rows)
        changed = drawLayerKeyframedRow(ctx, layer, row) || changed;
    return changed;
}

// Lays out its label by hand, as ColorEdit4 would put it after the swatch, and follows the same
// edit-then-key order as the float rows.
bool drawLayerColorRow(InspectorContext& ctx, SceneVisualLayer& layer, AnimatedProperty property, const char* label,
                       const char* id, Color4& color)
{
    ImGui::PushID(id);
    ScopedId pop;
    drawLayerIndicator(ctx, layer, property);
    // Measured after the indicator, so the field is placed relative to the label and not to the
    // start of the line.
    const float labelX = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    ImGui::SetCursorPosX(labelX + ctx.inspectorLabelWidth() + ImGui::GetStyle().ItemSpacing.x);
    // Kept at 1 or more because ImGui reads a width of zero or below as a special request and not
    // as a size.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 1.0f));
    // ColorEdit4 works on four consecutive floats, so the colour is copied out and written back
    // only if it changed.
    float rgba[4] = {color.r, color.g, color.b, color.a};
    const bool changed =
        ImGui::ColorEdit4("##value", rgba, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_AlphaPreviewHalf);
    // IsItemActivated refers to the last item, so this has to stay directly after ColorEdit4. It
    // runs before the colour is stored, which closes a pending undo step ahead of the new edit.
    if (ImGui::IsItemActivated()) ctx.commitPendingUndo();
    if (!changed) return false;
    color = Color4{rgba[0], rgba[1], rgba[2], rgba[3]};
    updateLayerKeyframe(ctx, property);
    return true;
}

uint32_t nextSeed()
{
    // Seeded once per thread and then advanced by each call. The result can be any 32-bit value,
    // zero included; the cast loses nothing because mt19937 yields 32 bits even where its result
    // type is wider.
    thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<uint32_t>(generator());
}

// The seed belongs to no animated property, so the row has no indicator and updates no key.
bool drawLayerSeedRow(InspectorContext& ctx, const char* label, const char* id, uint32_t& seed)
{
    ImGui::PushID(id);
    ScopedId pop;
    const float labelX = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetCursorPosX(labelX + ctx.inspectorFieldOffset() + style.ItemSpacing.x);
    // Leaves room for the randomise button and the gap before it. With 200 pixels available, a
    // frame height of 20 and a spacing of 8, the field is 172 wide.
    ImGui::SetNextItemWidth(
        std::max(ImGui::GetContentRegionAvail().x - (ImGui::GetFrameHeight() + style.ItemSpacing.x), 1.0f));
    bool changed = NumberInput::inputUnsigned("##value", seed);
    ImGui::SameLine();
    if (SmartNumeric::randomiseButton("##randomise")) {
        // Has to come before the new seed is stored, so that a pending edit is closed first and
        // does not merge with this one.
        ctx.commitPendingUndo();
        seed = nextSeed();
        changed = true;
    }
    return changed;
}

bool drawPaletteRow(InspectorContext& ctx, DepthContourSettings& contour)
{
    const float labelX = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Palette");
    float paletteWidth = 0.0f;
    // Sizes the combo for the palette names together, so its width does not shift with the
    // selection. The temporary string lives until the call ends, which is long enough for the
    // pointer.
    for (const auto& palette : kDepthContourPalettes)
        paletteWidth = std::max(paletteWidth, comboWidthFor({std::string(palette.name).c_str()}));
    placeFieldAfterLabel(labelX, ctx.inspectorFieldOffset(), paletteWidth);
    // Guards the array index below: a stored -1 shows the first palette, and a number past the end
    // shows the last. The stored number itself stays as it is until a palette is chosen.
    const int current = std::clamp(contour.palettePreset, 0, kDepthContourPaletteCount - 1);
    const std::string preview(kDepthContourPalettes[static_cast<std::size_t>(current)].name);
    // EndCombo may be called only when BeginCombo returned true, so a closed list leaves here.
    if (!ImGui::BeginCombo("##depth_palette", preview.c_str())) return false;
    bool changed = false;
    for (int i = 0; i < kDepthContourPaletteCount; ++i) {
        const DepthContourPalette& palette = kDepthContourPalettes[static_cast<std::size_t>(i)];
        const std::string name(palette.name);
        // Choosing the current palette too puts its colours back.
        if (!ImGui::Selectable(name.c_str(), i == current)) continue;
        ctx.commitPendingUndo();
        // The colours are copied into the contour and not looked up through the preset, so the
        // colour rows can change them afterwards; doing so leaves the preset number alone.
        contour.palettePreset = i;
        contour.fiberColorA = palette.fiberColorA;
        contour.fiberColorB = palette.fiberColorB;
        // Both colours are animated properties and each needs its key updated; the preset number
        // has no key here.
        updateLayerKeyframe(ctx, P::VisualFiberColorA);
        updateLayerKeyframe(ctx, P::VisualFiberColorB);
        changed = true;
    }
    ImGui::EndCombo();
    return changed;
}

// Called once at the end of a group, so several changed rows in one frame still give a single
// report.
void reportChange(InspectorContext& ctx, bool changed, const char* text)
{
    if (changed) ctx.markChanged(text, false);
}

void drawTiming(InspectorContext& ctx, SceneVisualLayer& layer)
{
    ImGui::SeparatorText("Timing");
    bool changed = false;
    for (const TimingRow& row : kTimingRows)
        changed = drawLayerTimingRow(ctx, layer, row) || changed;
    // The call stands to the left of ||, so the checkbox is drawn even when a row above has
    // already changed.
    changed =
        drawInspectorCheckboxRow("Loop", "##visual_layer_loop", layer.loop, ctx.inspectorFieldOffset()) || changed;
    reportChange(ctx, changed, kVisualLayerTimingChanged);
}

// The rows stay visible and editable while the hole is disabled, so it can be set up before it is
// switched on.
void drawHole(InspectorContext& ctx, SceneVisualLayer& layer)
{
    ImGui::SeparatorText("Torn Kavro Hole");
    bool changed =
        drawInspectorCheckboxRow("Enabled", "##hole_enabled", layer.hole.enabled, ctx.inspectorFieldOffset());
    changed = drawKeyframedRows(ctx, layer, kHoleRows) || changed;
    changed = drawLayerSeedRow(ctx, "Seed", "hole_seed", layer.hole.seed) || changed;
    reportChange(ctx, changed, kTornHoleChanged);
}

void drawDepthContour(InspectorContext& ctx, SceneVisualLayer& layer)
{
    ImGui::SeparatorText("Depth Contour / Mode 9");
    DepthContourSettings& contour = layer.depthContour;
    bool changed = drawKeyframedRows(ctx, layer, kContourRows);
    // Drawn before the colour rows, so a newly chosen palette shows in their swatches in the same
    // frame.
    changed = drawPaletteRow(ctx, contour) || changed;
    changed =
        drawLayerColorRow(ctx, layer, P::VisualFiberColorA, "Fiber color A", "depth_fiber_a", contour.fiberColorA) ||
        changed;
    changed =
        drawLayerColorRow(ctx, layer, P::VisualFiberColorB, "Fiber color B", "depth_fiber_b", contour.fiberColorB) ||
        changed;
    changed = drawKeyframedRows(ctx, layer, kPeriodRows) || changed;
    changed =
        drawInspectorCheckboxRow("Star features", "##depth_stars", contour.starFeatures, ctx.inspectorFieldOffset()) ||
        changed;
    // Still part of the same group: an edit here shares its report with the palette, the colours
    // and the rows above.
    changed = drawKeyframedRows(ctx, layer, kLateContourRows) || changed;
    reportChange(ctx, changed, kDepthContourChanged);
}

} // namespace

// The layer is edited in place. Visibility is reported on its own, ahead of the three groups, so
// one frame can produce more than one report.
void drawVisualLayerSection(InspectorContext& ctx, SceneVisualLayer& layer, const AssetRecord* asset)
{
    ImGui::SeparatorText("Visual Layer");
    // The name goes through "%s" because it is free text; a percent sign in it would otherwise be
    // read as a format.
    ImGui::Text("%s", layer.name.c_str());
    ImGui::TextDisabled("Type: Depth Contour");
    // Without an asset the source line is left out and the rest of the section is drawn as usual.
    if (asset) ImGui::TextDisabled("Source: %s", pathToUtf8(asset->source).c_str());
    if (drawInspectorCheckboxRow("Visible", "##visual_layer_visible", layer.enabled, ctx.inspectorFieldOffset())) {
        ctx.markChanged(kVisualLayerVisibilityChanged, false);
    }
    drawTiming(ctx, layer);
    drawHole(ctx, layer);
    drawDepthContour(ctx, layer);
}

} // namespace kavro_engine
