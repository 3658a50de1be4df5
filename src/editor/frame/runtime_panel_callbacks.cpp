// EditorApp::Runtime's panel callbacks that do more than forward: the Inspector's live preview slot
// and thumbnail requests, the preset names and viewport edge of the Preset Browser, and the
// numeric-field hint.

#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/previews/thumbnail_path.hpp"
#include "render/kavro_renderer.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>

namespace kavro_engine {

namespace {

constexpr const char* kNumericFieldHint = "Ctrl + mouse wheel: normal step. Shift: fine adjustment. Alt: coarse "
                                          "adjustment. Click the field to enter a value manually.";
constexpr const char* kNumericFieldIndicatorHint = " The indicator on the left shows the keyframe at the current time.";

} // namespace

void EditorApp::Runtime::requestVulkanAssetPreview(const AssetPreviewVulkanRequest& request)
{
    pendingVulkanAssetPreview = request;
    pendingVulkanAssetPreviewDrawList = nullptr;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope || !context->CurrentWindow) return;
    // Drawn from here in the window's drawing order; the GUI's own state is set again after it.
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddCallback(&EditorApp::Runtime::drawPreviewFromDrawList, this);
    drawList->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    pendingVulkanAssetPreviewDrawList = drawList;
}

void EditorApp::Runtime::submitPreviewPng(const AssetPreviewPngRequest& request)
{
    if (!request.mesh || request.key.empty()) return;
    const auto& assets = document.project.assets;
    const bool isAsset =
        std::any_of(assets.begin(), assets.end(), [&](const AssetRecord& asset) { return asset.id == request.key; });
    ThumbnailRequest thumbnail;
    thumbnail.key = request.key;
    if (isAsset) {
        thumbnail.output = thumbnailPath(request.key, projectDirectory(), request.edges);
    } else {
        // Any other id is taken as a preset file; ids that name no file request nothing.
        const std::filesystem::path presetPath = pathFromUtf8(request.key);
        const std::string key = presetKey(presetPath);
        std::error_code error;
        if (!std::filesystem::exists(pathFromUtf8(key), error) || error) return;
        thumbnail.output = presetPreviewThumbnailPath(presetPath);
        thumbnail.key = std::string(kPresetPreviewKeyPrefix) + key;
    }
    thumbnail.flipY = request.flipY;
    thumbnail.edges = request.edges;
    thumbnail.poseX = request.rotationX;
    thumbnail.poseY = request.rotationY;
    thumbnail.poseZ = request.rotationZ;
    // The revision travels as the request's context word and comes back with the finished picture.
    thumbnail.context = reinterpret_cast<void*>(static_cast<std::uintptr_t>(request.revision));
    thumbnail.keep = listedProjectFiles();
    renderer.requestThumbnail(thumbnail, *request.mesh);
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
