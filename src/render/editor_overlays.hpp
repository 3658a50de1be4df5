#pragma once

// The editor's overlays on top of a scene: the drawing-tip marker with its stroke-direction arrow
// and the transform gizmo of the selected item. Flat lines in viewport pixels, dark outline first,
// so that they keep their size at every zoom.

#include "animation/scene_evaluation_records.hpp"
#include "render/vertex_formats.hpp"
#include "render/view_transform.hpp"

#include <vector>

namespace kavro_engine {

// Gizmo modes of the evaluation's gizmoMode.
inline constexpr int32_t kGizmoModeMove = 1;
inline constexpr int32_t kGizmoModeRotate = 2;
inline constexpr int32_t kGizmoModeScale = 3;

// The tip marker, when the stroke point is shown and valid.
void emitTipMarker(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view);
// The transform gizmo, when it is visible and its mode is at least 1.
void emitTransformGizmo(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view);
// Both, in drawing order.
void emitEditorOverlays(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view);

} // namespace kavro_engine
