// The pencil calibration block of the Inspector.

#include "editor/authoring/pencil_calibration_editor.hpp"

#include "mesh/preview_mesh.hpp"

namespace kavro_engine {

void loadCalibrationSlot(const PreviewMesh&, const PencilCalibration&, MeshPreviewPose&, int) {}

void drawPencilCalibrationEditor(const PreviewMesh&, bool, MeshPreviewPose&, const PencilCalibrationHooks&) {}

} // namespace kavro_engine
