// EditorApp::Runtime's panel callbacks that do more than forward: the Inspector's live preview slot
// and thumbnail requests, the preset names and viewport edge of the Preset Browser, and the
// numeric-field hint.

#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/panels/panels_constants.hpp"
#include "editor/panels/thumbnail_path.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace kavro_engine {

void EditorApp::Runtime::requestVulkanAssetPreview(const AssetPreviewVulkanRequest& request)
{
    pendingVulkanAssetPreview = request;
}

void EditorApp::Runtime::dropPendingVulkanAssetPreview()
{
    pendingVulkanAssetPreview.reset();
}

void EditorApp::Runtime::submitPreviewPng(const AssetPreviewPngRequest& request)
{
    if (!request.mesh || request.key.empty()) return;
    const auto& assets = document.project.assets;
    const bool isAsset = std::any_of(assets.begin(), assets.end(),
                                     [&](const AssetRecord& asset) { return asset.id == request.key; });
    // Preset pictures are keyed by their preview identity, which the preset previews own; until a
    // preset key is known here, a key that is no asset requests nothing.
    if (!isAsset) return;
    const std::filesystem::path output = thumbnailPath(request.key, projectDirectory(), request.edges);
    // The revision travels as the request's context word and comes back with the finished picture.
    void* revision = reinterpret_cast<void*>(static_cast<std::uintptr_t>(request.revision));
    renderer.requestThumbnail(request.key, *request.mesh, output, request.flipY, request.edges, request.rotationX,
                              request.rotationY, request.rotationZ, revision);
}

std::string EditorApp::Runtime::presetDisplayName(const std::filesystem::path& presetPath)
{
    try {
        return preset(presetPath).displayName;
    } catch (const std::exception&) {
        return {};
    }
}

float EditorApp::Runtime::presetBrowserViewportLeft() const
{
    if (ImGui::GetCurrentContext()) {
        const ImGuiWindow* viewport = ImGui::FindWindowByName(kViewportWindow);
        if (viewport && viewport->OuterRectClipped.GetWidth() > 0.0f) return viewport->OuterRectClipped.Min.x;
    }
    return viewportRect.valid ? viewportRect.x : -1.0f;
}

void EditorApp::Runtime::showNumericFieldHint(bool hovered, const char*, bool withIndicator)
{
    if (!hovered) return;
    ui.hintText = kNumericFieldHint;
    if (withIndicator) ui.hintText += kNumericFieldIndicatorHint;
}

} // namespace kavro_engine
