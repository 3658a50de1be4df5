#pragma once

// The Viewport: the evaluated scene fitted to the project's aspect, with a toolbar, the editor's own
// zoom and pan, and move, rotate and scale gizmos for the selected object or the hand's 3-D pencil.
// The panel draws only GUI widgets; it hands the image rectangle to the renderer through
// setViewportRect, writes the gizmo overlay into the current evaluation and shows the picture the
// renderer draws the scene into as an image, so everything the GUI draws later lies above it.

#include "document/scene_records.hpp"
#include "editor/viewport/viewport_context.hpp"

#include <imgui.h>

namespace kavro_engine {

// Needs the context's setViewportRect, iconButton and markChanged; uses the other Viewport slots
// when they are bound.
void drawViewportPanel(ViewportContext& ctx);

// The face of a gizmo tool button (tool 1 move, 2 rotate, 3 scale) in the rectangle (min, max).
void drawGizmoToolButton(ImDrawList* drawList, ImVec2 min, ImVec2 max, int tool, bool active, bool hovered);

// Whether the object has keys of its transform: position, rotation or scale tracks with keys, or
// keys of the older per-object list.
bool objectHasTransformKeys(const Scene& scene, const SceneObject& object);

} // namespace kavro_engine
