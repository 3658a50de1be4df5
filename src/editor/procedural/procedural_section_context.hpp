#pragma once

// What the Inspector's procedural sections (procedural asset, New Procedural Asset, Preset Editor)
// may reach for one call: the document, selection and UI state they edit, and the operations on
// definitions, presets, drafts, generations and preview pictures. The Inspector's host binds every
// slot; the Inspector's own context extends this record.

#include "editor/core/editor_document_state.hpp"
#include "editor/core/editor_selection.hpp"
#include "editor/core/editor_ui_state.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "render/asset_preview_request.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kavro_engine {

struct ProceduralSectionContext {
    using Path = std::filesystem::path;

    EditorDocumentState* document = nullptr;
    EditorSelection* selection = nullptr;
    EditorUiState* ui = nullptr;

    // Edits and undo.
    std::function<void(const char* message, bool log)> markChanged;
    std::function<void()> commitPendingUndo;
    std::function<bool()> saveProject;

    // Preview pictures of the mesh under the pointer. requestVulkanAssetPreview is empty while the
    // live preview is switched off in the editor settings.
    std::function<void(const AssetPreviewVulkanRequest& request)> requestVulkanAssetPreview;
    std::function<void(const AssetPreviewPngRequest& request)> submitPreviewPng;

    // Procedural assets and their generations.
    std::function<Path()> projectDirectory;
    std::function<ProceduralAssetDefinition(const AssetRecord& asset)> proceduralDefinition;
    std::function<void(const std::string& assetId, ProceduralAssetDefinition definition)> applyProceduralDefinition;
    std::function<std::optional<ProceduralGenerationState>(const std::string& assetId)> generationState;
    std::function<bool(const std::string& assetId)> hasPendingGeneration;
    std::function<void(const std::string& assetId)> regenerateProceduralAsset;
    std::function<void(const std::string& assetId)> cancelProceduralGeneration;
    std::function<void(const std::string& assetId)> forkProceduralAsset;
    std::function<void(const std::string& assetId)> exportProceduralObj;
    std::function<void(const std::string& assetId)> savePresetToUserLibrary;
    std::function<void(const std::string& assetId)> updateAssetFromPreset;

    // Presets: loading (it throws on an unreadable file), editing, their previews.
    std::function<ProceduralPresetDefinition(const Path& preset)> preset;
    std::function<void(const Path& preset, ProceduralPresetDefinition definition)> applyPreset;
    std::function<void(const Path& preset)> removePreset;
    std::function<void(const Path& preset)> selectPreset;
    std::function<PresetBrowserPreview(const Path& preset)> presetPreview;
    std::function<uint64_t(const Path& preset)> presetPreviewTexture;
    std::function<std::string(const Path& preset)> presetPreviewKey;

    // The procedural draft.
    std::function<std::optional<ProceduralAssetDefinition>()> proceduralDraft;
    std::function<void(ProceduralAssetDefinition definition)> updateProceduralDraft;
    std::function<void()> createAssetFromDraft;
    std::function<void()> closeProceduralDraft;
    std::function<PresetBrowserPreview()> draftPreview;
    std::function<uint64_t()> draftPreviewTexture;
    std::function<void()> regenerateDraftPreview;
};

} // namespace kavro_engine
