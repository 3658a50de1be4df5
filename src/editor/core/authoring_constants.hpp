#pragma once

// Fixed texts and numbers of the previews and procedural authoring.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// ----- Asset preview cache -----
// Renderer thumbnail keys of preset previews: this prefix and the preset key.
inline constexpr std::string_view kPresetPreviewKeyPrefix = "preset-preview:";

inline constexpr uint64_t kPreviewTriangleBudget = 1800;

// ----- Mesh preview widget -----
inline constexpr float kMeshPreviewDefaultHeight = 120.0f;
inline constexpr float kMeshPreviewDefaultAspect = 4.0f / 3.0f;

// ----- Pencil calibration -----
inline constexpr const char* kCalibrationPointNames[3] = {"Tip", "Back", "Up"};
inline constexpr uint8_t kCalibrationPointColors[3][3] = {{255, 178, 45}, {75, 190, 255}, {100, 235, 125}};

// ----- Procedural files, presets and derived caches -----
inline constexpr const char* kProceduralAssetIdPrefix = "asset";
inline constexpr const char* kProceduralAssetFolder = "procedural"; // below "assets"
inline constexpr const char* kForkedFilePrefix = "procedural_";
inline constexpr const char* kPreviewCacheFolders[3] = {"previews", "preset-previews", "draft-previews"};

// ----- Preset Browser -----
inline constexpr ImVec4 kPresetCardSelectedColor(0.22f, 0.30f, 0.25f, 1.0f);
inline constexpr ImVec4 kPresetCardColor(0.14f, 0.15f, 0.18f, 1.0f);

} // namespace kavro_engine
