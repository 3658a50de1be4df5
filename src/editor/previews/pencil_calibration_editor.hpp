#pragma once

// The Inspector block below a pencil model's mesh preview in which the user places the Tip, Back
// and Up points of its calibration, fixes them one by one and applies them.

#include "document/pencil_calibration_records.hpp"
#include "editor/previews/mesh_preview_widget.hpp"

#include <string>

namespace kavro_engine {

struct PreviewMesh;

// Loads the working slot of point index (0..2) once: the resolved point, else a default from the
// vertices' bounding box (Tip at max x, Back at min x, Up at max y).
void loadCalibrationSlot(const PreviewMesh& mesh, const PencilCalibration& calibration, MeshPreviewPose& pose,
                         int index);

// The status line below the buttons: the text and how it is shown.
enum class CalibrationStatusTone { PointColor, Warning, Disabled };
struct CalibrationStatus {
    std::string text;
    CalibrationStatusTone tone = CalibrationStatusTone::Disabled;
    int point = 0; // whose colour PointColor uses
};
CalibrationStatus calibrationStatusLine(const PencilCalibration& calibration, const MeshPreviewPose& pose,
                                        bool frameValid);

// Draws nothing when the hooks carry no calibration.
void drawPencilCalibrationEditor(const PreviewMesh& mesh, bool isGltf, MeshPreviewPose& pose,
                                 const PencilCalibrationHooks& hooks);

} // namespace kavro_engine
