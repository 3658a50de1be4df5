#pragma once

// The Inspector block below a pencil model's mesh preview in which the user places the Tip, Back
// and Up points of its calibration, fixes them one by one and applies them.

#include "document/pencil_calibration_records.hpp"
#include "editor/authoring/mesh_preview_widget.hpp"

namespace kavro_engine {

struct PreviewMesh;

// Loads the working slot of point index (0..2) once: the resolved point, else a default from the
// vertices' bounding box (Tip at max x, Back at min x, Up at max y).
void loadCalibrationSlot(const PreviewMesh& mesh, const PencilCalibration& calibration, MeshPreviewPose& pose,
                         int index);

// Draws nothing when the hooks carry no calibration.
void drawPencilCalibrationEditor(const PreviewMesh& mesh, bool isGltf, MeshPreviewPose& pose,
                                 const PencilCalibrationHooks& hooks);

} // namespace kavro_engine
