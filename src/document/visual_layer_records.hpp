#pragma once

// Visual layers of a scene: a media asset (a depth sequence) shown for a window of scene time in
// the depth-contour look, cut out by a torn-edged hole. Tracks animate a layer by naming its id.

#include "document/document_constants.hpp"
#include "document/unlisted_words.hpp"
#include "document/value_types.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro_engine {

class JsonWriter;

struct VisualLayerHole {
    bool enabled = true;
    Vec3 center; // the editor edits and keys x and y only
    float width = 1.8f;
    float height = 1.1f;
    float rotation = 0.0f; // degrees
    float roughness = 1.0f;
    float fineRoughness = 1.0f;
    float toothAmount = 1.0f;
    float edgeDepth = 0.03f;
    float feather = 0.002f;
    float rimShadow = 0.2f;
    uint32_t seed = 1;

    bool operator==(const VisualLayerHole&) const = default;
};

struct DepthContourSettings {
    float rgbMix = 0.0f;
    float rgbBackgroundCutoff = 0.14f;
    float ambient = 1.0f;
    float contourStrength = 1.0f;
    float contourVariation = 0.35f;
    float contourBreakup = 0.22f;
    float contourEchoes = 0.24f;
    float fieldWarp = 0.22f;
    float fibers = 0.82f;
    int32_t palettePreset = 0; // the palette last chosen in the editor, 0 .. 3
    Color4 fiberColorA{0.08f, 0.72f, 1.0f, 1.0f};
    Color4 fiberColorB{1.0f, 0.2f, 0.86f, 1.0f};
    float palettePeriod = 11.0f;
    bool starFeatures = true;
    float feedback = 0.86f;
    float kavroMix = 1.0f;
    float cameraShake = 0.52f;

    bool operator==(const DepthContourSettings&) const = default;
};

// The fibre palettes that the editor offers; choosing one sets both fibre colours to its pair.
struct DepthContourPalette {
    std::string_view name;
    Color4 fiberColorA;
    Color4 fiberColorB;
};

inline constexpr DepthContourPalette kDepthContourPalettes[kDepthContourPaletteCount] = {
    {"Cyan / Magenta", {0.08f, 0.72f, 1.0f, 1.0f}, {1.0f, 0.2f, 0.86f, 1.0f}},
    {"Gold / Violet", {1.0f, 0.78f, 0.12f, 1.0f}, {0.46f, 0.16f, 1.0f, 1.0f}},
    {"Blue / Pink", {0.12f, 0.38f, 1.0f, 1.0f}, {1.0f, 0.48f, 0.86f, 1.0f}},
    {"Green / Rose", {0.14f, 1.0f, 0.48f, 1.0f}, {1.0f, 0.16f, 0.68f, 1.0f}},
};

// What a layer shows. DepthContour is the only type the system makes and draws; a name outside the
// table is kept as an unlisted word (unlisted_words.hpp), and such a layer is stored without its
// depth-contour settings.
enum class VisualLayerType : uint16_t {
    DepthContour = 0,
};

inline constexpr EnumKey<VisualLayerType> kVisualLayerTypeKeys[] = {
    {VisualLayerType::DepthContour, "depth_contour"},
};

// Exact, case-sensitive match; any other text is kept as it is (and its name gives it back).
VisualLayerType visualLayerTypeFromName(std::string_view name);
std::string_view visualLayerTypeName(VisualLayerType type);

struct SceneVisualLayer {
    std::string id;
    std::string name; // the reader names a layer without "name" kVisualLayerReadDefaultName
    std::string assetId;
    VisualLayerType type = VisualLayerType::DepthContour;
    bool enabled = true;
    Transform transform;
    float start = 0.0f;    // scene seconds at which the layer becomes active
    float duration = 5.0f; // seconds; at least kVisualLayerMinDuration after reading
    float inPoint = 0.0f;  // media seconds shown at start; never negative after reading
    float speed = 1.0f;    // media seconds per scene second; at least kVisualLayerMinSpeed after reading
    bool loop = true;
    VisualLayerHole hole;
    DepthContourSettings depthContour; // written only for "depth_contour" layers

    bool operator==(const SceneVisualLayer&) const = default;
};

void from_json(const nlohmann::json& json, VisualLayerHole& hole);
void to_json(nlohmann::json& json, const VisualLayerHole& hole);
void writeJson(JsonWriter& writer, const VisualLayerHole& hole);
void from_json(const nlohmann::json& json, DepthContourSettings& settings);
void to_json(nlohmann::json& json, const DepthContourSettings& settings);
void writeJson(JsonWriter& writer, const DepthContourSettings& settings);
void from_json(const nlohmann::json& json, SceneVisualLayer& layer);
void to_json(nlohmann::json& json, const SceneVisualLayer& layer);
void writeJson(JsonWriter& writer, const SceneVisualLayer& layer);

} // namespace kavro_engine
