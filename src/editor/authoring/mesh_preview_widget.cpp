// The mesh preview widget: pure geometry of its layout, zoom and gizmo, and the Dear ImGui layer.

#include "editor/authoring/mesh_preview_widget.hpp"

#include "editor/authoring/authoring_constants.hpp"
#include "mesh/preview_mesh.hpp"

#include <imgui.h>

namespace kavro_engine {

void drawMeshPreview(const PreviewMesh&, const MeshPreviewArguments&, const PencilCalibrationHooks&) {}

void drawMeshPreviewNoCallbacks(const PreviewMesh& mesh, const MeshPreviewArguments& args)
{
    drawMeshPreview(mesh, args, PencilCalibrationHooks{});
}

} // namespace kavro_engine
