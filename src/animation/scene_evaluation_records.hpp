#pragma once

// What one instant of one scene evaluates to, for the renderer. Evaluation fills the evaluated
// fields; the renderer, the frame code and the viewport fill the others while drawing, and every
// new evaluation brings them back to their defaults.

#include "animation/scene_content_evaluation.hpp"
#include "document/scene_records.hpp"
#include "document/visual_layer_records.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro_engine {

struct RenderObjectSnapshot {
    std::string id;
    std::string name;
    std::string assetId;
    bool visible = true;
    Vec3 position;
    Vec3 rotation; // Euler radians
    Vec3 scale{1.0f, 1.0f, 1.0f};
    DrawSettings draw;
    float drawProgress = 0.0f;
    float fillProgress = 0.0f;
    float fillCompleteProgress = 0.0f;
    Vec3 effectOffset;
    float effectOpacity = 1.0f;
    float clusterScatterAmount = 0.0f;
    float clusterScatterProgress = 0.0f;
    int32_t flyAwayCluster = -1;
    float flyAwayAmount = 0.0f;
    float flyAwayProgress = 0.0f;
    float flyAwayDirectionDegrees = 90.0f;

    bool operator==(const RenderObjectSnapshot&) const = default;
};

struct RenderVisualLayerSnapshot {
    std::string id;
    std::string name;
    std::string assetId;
    VisualLayerType type = VisualLayerType::DepthContour; // copied from the layer
    bool visible = true;
    Transform transform;
    float mediaSeconds = 0.0f;
    bool loop = true;
    VisualLayerHole hole;
    DepthContourSettings depthContour;

    bool operator==(const RenderVisualLayerSnapshot&) const = default;
};

struct SceneEvaluation {
    bool sceneEnabled = false;
    bool finished = false;
    bool showCurrentStrokePoint = false;
    bool currentStrokePointValid = false;
    std::array<float, 4> currentStrokePoint{0.0f, 0.0f, 1.0f, 0.0f};
    int32_t sceneIndex = -1;
    double globalSeconds = 0.0;
    float localSeconds = 0.0f;
    SceneContentState content;
    Transform pencilModelTransform;
    bool pencilModelTransformValid = false;
    std::string pencilModelAssetId;
    Vec2 cameraViewCenter;
    float cameraViewAngle = 0.0f;
    float cameraViewZoom = 1.0f;
    bool cameraViewValid = false;
    bool gizmoVisible = false;
    int32_t gizmoMode = 0;
    int32_t gizmoHoverAxis = -1;
    int32_t gizmoActiveAxis = -1;
    Vec2 gizmoPosition;
    std::vector<RenderObjectSnapshot> objects;
    std::vector<RenderVisualLayerSnapshot> visualLayers;

    bool operator==(const SceneEvaluation&) const = default;
};

} // namespace kavro_engine
