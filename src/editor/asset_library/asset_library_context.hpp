#pragma once

// What the Asset Library may reach for one call: the document, selection and UI state it shows and
// edits, the generator registry for its create menu, and the operations behind its toolbar, rows,
// context menu and hover preview. The Asset Library's host builds it on its stack, binds every slot
// and drops it when the panel returns.

#include "document/asset_records.hpp"
#include "editor/core/editor_document_state.hpp"
#include "editor/core/editor_selection.hpp"
#include "editor/core/editor_ui_state.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "procedural/procedural_generator_registry.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {

struct AssetLibraryContext {
    using Path = std::filesystem::path;

    EditorDocumentState* document = nullptr;
    EditorSelection* selection = nullptr;
    EditorUiState* ui = nullptr;
    const ProceduralGeneratorRegistry* generators = nullptr;

    // The toolbar, the filter chips and edits of a row.
    std::function<void()> importAssets;
    std::function<void()> rescanAssets;
    std::function<void()> saveEditorConfig;
    // An edit of a row pushes the state before it, so that one Ctrl+Z takes back that edit alone.
    std::function<void()> pushUndoSnapshot;
    std::function<void(const char* message, bool log)> markChanged;

    // A row: its caption, "Add to scene", its context menu.
    std::function<std::string(const AssetRecord& asset)> assetDisplayName;
    std::function<bool(const AssetRecord& asset)> hasPresetUpdate;
    std::function<void(int assetIndex)> addAssetToScene;
    std::function<void(const std::string& assetId)> requestAssetRemoval;
    std::function<void(const std::string& assetId)> revealAssetInExplorer;

    // Procedural assets: creating them, from scratch or from a preset, and their generations.
    std::function<void(const char* generatorId)> createProceduralAsset;
    std::function<std::vector<Path>(const std::string& generatorId)> listPresets;
    std::function<void(const Path& preset)> beginDraftFromPreset;
    std::function<std::optional<ProceduralGenerationState>(const std::string& assetId)> generationState;
    std::function<void(const std::string& assetId)> cancelProceduralGeneration;

    // The hover preview and the audio preview it plays.
    std::function<AssetPreviewInfo(const AssetRecord& asset)> assetPreviewInfo;
    std::function<uint64_t(const AssetRecord& asset)> assetThumbnail;
    std::function<void(const AssetRecord& asset)> hoverAudioPreview;
    std::function<void()> stopAudioPreview;
};

} // namespace kavro_engine
