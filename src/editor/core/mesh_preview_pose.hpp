#pragma once

// The view of one mesh preview (an asset's or a preset's): zoom, pan and rotation, the live view's
// revisions and the calibration gizmo's state. The editor's interface state keeps one per key; the
// mesh preview widget reads and changes it.

#include "document/value_types.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace kavro_engine {

struct MeshPreviewPose {
    std::string key;   // asset id or preset key the pose belongs to
    float zoom = 1.0f; // used clamped to 1..8
    float panX = 0.0f; // interface pixels
    float panY = 0.0f;
    float rotationX = 0.0f; // radians, added to the mesh's preview-plane rotation
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;
    float imageWidth = 0.0f; // image area drawn last
    float imageHeight = 0.0f;
    bool live = false;
    bool pngRequested = false; // keeps the live view on until the new thumbnail is shown
    uint64_t revision = 0;     // raised on every rotation change and on reset
    uint64_t submittedRevision = 0;
    bool rotating = false;
    bool panning = false;
    bool rotationDirty = false;
    bool poseChanged = false; // cleared by the rotation links
    bool gizmoEnabled = false;
    bool gizmoDragging = false;
    bool gizmoRingDrag = false;
    int32_t gizmoAxis = -1;
    bool placingCalibration = false;
    int32_t calibrationPoint = 0; // 0 Tip, 1 Back, 2 Up
    int32_t lastFixedPoint = -1;
    std::array<Vec3, 3> pointSlots{};
    std::array<bool, 3> pointSlotLoaded{};
    bool pointEditing = false;
    bool pointDragging = false;
    int32_t pointDragAxis = -1;
    // Calibration picks answered by the renderer's preview pick.
    int32_t nextCalibrationPoint = 0; // cycles 0, 1, 2
    int32_t lastPickedPoint = -1;     // -1 after a failed pick
    bool pickFailed = false;
    bool pickPending = false; // a pick went to the renderer and has not been answered yet
    bool pickArmed = false;   // the left button went down on the model while placing points
    bool pickQueued = false;  // a click to be sent with the next live-preview request
    float pickX = 0.0f;       // the click, interface pixels from the image area's top-left corner
    float pickY = 0.0f;
    // Revision of the last thumbnail the renderer wrote for this key: once it is the submitted one
    // and its texture has loaded, the live view may end.
    uint64_t renderedRevision = 0;
};

// The thumbnail texture of the pose's key has just loaded. The live view that waited for it ends
// (live and pngRequested cleared) when the picture shows the pose as it stands: the revision shown,
// the one last submitted and the rendered one are the same, and no rotation or pan is under way or
// waits to be submitted. Otherwise the pose is left as it is.
void endThumbnailWait(MeshPreviewPose& pose);

} // namespace kavro_engine
