// What the interface hands the frame renderer each frame: the Viewport's image rectangle with its
// view settings, and the screenshot request. The interface itself is drawn by drawUi.

#include "editor/core/runtime.hpp"

#include <imgui.h>

namespace kavro_engine {

void EditorApp::Runtime::setViewportRect(float x, float y, float width, float height)
{
    ImVec2 scale(1.0f, 1.0f);
    if (ImGui::GetCurrentContext()) scale = ImGui::GetIO().DisplayFramebufferScale;
    viewportRect.x = x;
    viewportRect.y = y;
    viewportRect.width = width;
    viewportRect.height = height;
    viewportRect.valid = width > 0.0f && height > 0.0f;
    viewportRect.zoom = ui.viewportZoom;
    viewportRect.panX = ui.viewportPanX * scale.x;
    viewportRect.panY = ui.viewportPanY * scale.y;
}

void EditorApp::Runtime::requestScreenshot()
{
    if (!screenshotRequested) screenshotRequested = true;
}

} // namespace kavro_engine
