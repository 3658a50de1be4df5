#pragma once

// What the Scene Browser may reach for one call: the document, selection and UI state it shows and
// edits, and the scene, object, visual-layer and rotation-link operations behind its rows. The Scene
// Browser's host builds it on its stack, binds every slot and drops it when the panel returns.

#include "document/asset_records.hpp"
#include "document/scene_records.hpp"
#include "editor/core/editor_document_state.hpp"
#include "editor/core/editor_selection.hpp"
#include "editor/core/editor_ui_state.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "editor/scene_browser/scene_browser_labels.hpp"

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>

namespace kavro_engine {

struct SceneBrowserContext {
    EditorDocumentState* document = nullptr;
    EditorSelection* selection = nullptr;
    EditorUiState* ui = nullptr;

    // Scenes.
    std::function<void(int sceneIndex)> selectScene;
    std::function<void()> createScene;
    std::function<void()> duplicateScene;
    std::function<void(int delta)> moveScene;
    std::function<void()> requestDeleteScene;
    std::function<void(const char* message, bool log)> markChanged;
    std::function<ImVec4(int index, const std::string& color)> sceneColor;
    std::function<ImVec4(int index)> accentColor;

    // The selected scene's content, visual layers and objects.
    std::function<void()> selectSceneContent;
    std::function<void(int layerIndex)> selectVisualLayer;
    std::function<void(int layerIndex)> deleteVisualLayer;
    std::function<void(int objectIndex)> selectObject;
    std::function<void(int objectIndex)> deleteObject;
    std::function<SceneObjectLabel(const SceneObject& object, const AssetRecord* asset)> sceneObjectLabel;

    // Assets behind the rows: locating them in the Asset Library, their hover preview.
    std::function<void(const std::string& assetId)> selectAsset;
    std::function<AssetPreviewInfo(const AssetRecord& asset)> assetPreviewInfo;
    std::function<uint64_t(const AssetRecord& asset)> assetThumbnail;

    // The rotation link between a scene object and its asset's preview.
    std::function<bool(const std::string& assetId)> assetSupportsRotationPreview;
    std::function<bool(int objectIndex)> isObjectRotationLinked;
    std::function<void(int objectIndex)> toggleObjectRotationLink;
    std::function<void(int objectIndex)> captureObjectRotationOffset;
    std::function<void(int objectIndex)> syncObjectRotationFromPreview;
    std::function<bool(const char* id, bool active)> toggleIconButton;
};

} // namespace kavro_engine
