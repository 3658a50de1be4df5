#pragma once

// What the Inspector may reach for one call: the procedural sections' record it extends, the
// timeline for the playhead's time, and the object, visual-layer and scene-content rows' operations
// (keys, resets, the row widgets drawn by the runtime). The Inspector's host builds it on its stack,
// binds every slot and drops it when the panel returns.

#include "document/draw_setting_fields.hpp"
#include "document/scene_records.hpp"
#include "document/track_records.hpp"
#include "document/visual_layer_records.hpp"
#include "editor/core/timeline_state.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "editor/procedural/procedural_section_context.hpp"
#include "editor/widgets/smart_numeric.hpp"

#include <imgui.h>

#include <cstdint>
#include <functional>

namespace kavro_engine {

struct InspectorContext : ProceduralSectionContext {
    TimelineState* timeline = nullptr;

    // The preview block of the selection's asset.
    std::function<AssetPreviewInfo(const AssetRecord& asset)> assetPreviewInfo;
    std::function<uint64_t(const AssetRecord& asset)> assetThumbnail;

    // The rows' layout and widgets.
    std::function<float()> inspectorLabelWidth;
    std::function<float()> inspectorFieldOffset;
    std::function<SmartNumericOptions(SmartNumericOptions field)> makeNumericOptions;
    std::function<bool(const char* popupId, const ImVec2& rowMin)> resetToDefaultMenu;
    std::function<void(bool hovered, const char* label, bool withIndicator)> showNumericFieldHint;
    std::function<bool(SceneObject& object, bool* hovered)> drawScaleControl;
    std::function<void(Scene& scene)> drawSceneContentInspector;

    // The selected object's transform, draw settings and keys.
    std::function<bool(const char* id, const SceneObject& object, AnimatedProperty property)>
        drawTransformKeyframeIndicator;
    std::function<void()> keyframeTransform;
    std::function<void(SceneObject& object, AnimatedProperty property)> resetTransformProperty;
    std::function<void(AnimatedProperty property)> updateObjectKeyframe;
    std::function<void(DrawSettingField field)> resetSelectedObjectDrawOverride;

    // The selected visual layer's keys.
    std::function<bool(const char* id, const SceneVisualLayer& layer, AnimatedProperty property)>
        drawVisualLayerKeyframeIndicator;
    std::function<void(AnimatedProperty property)> updateVisualLayerKeyframe;
};

} // namespace kavro_engine
