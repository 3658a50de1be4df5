#pragma once

// What the Preset Browser may reach for one call: the generator registry, the editor settings it
// lays its cards out by, and the operations on presets and their preview pictures. Its host builds
// it on its stack every frame and drops it when the panel returns.

#include "editor/procedural/procedural_workflow.hpp"
#include "procedural/procedural_generator_registry.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kavro_engine {

struct PresetBrowserContext {
    using Path = std::filesystem::path;

    const ProceduralGeneratorRegistry* generators = nullptr;
    // The listing stays valid until the next call: a frame with hundreds of presets copies none.
    std::function<const std::vector<Path>&(const std::string& generatorId)> listPresets;
    std::function<std::string(const Path& preset)> presetDisplayName;
    std::function<PresetBrowserPreview(const Path& preset)> presetPreview;
    std::function<void(const Path& preset)> createAssetFromPreset;
    std::function<void(const Path& preset)> copyPresetToProject;
    std::function<bool(const Path& preset)> isProjectLocalPreset;
    std::function<Path(const Path& preset, const std::string& newDisplayName)> renamePreset;
    std::function<void(const Path& preset)> openPresetEditor;
    float iconSize = 0.0f;
    float hoverPreviewWidth = 0.0f;
    int previewBackground = 0; // index of the Editor Settings' "Preview background"
    bool previewEdges = false;
    std::function<void(const Path& preset)> presetActivated; // falls back to createAssetFromPreset when empty
    float viewportLeft = -1.0f;                              // left screen edge of the viewport, -1 when there is none
    std::function<uint64_t(const Path& preset)> presetPreviewTexture;
};

} // namespace kavro_engine
