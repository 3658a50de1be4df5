#pragma once

// The editor's current moment: the playhead, the scene-local time, the timeline views' zoom and
// scroll with their switches, and the playback state with the evaluated current frame.

#include "animation/scene_evaluation.hpp"
#include "animation/scene_evaluation_records.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro_engine {

// One key taking part in a dopesheet drag, as the drag began.
struct KeyDragEntry {
    std::string trackId;
    std::size_t keyIndex = 0;
    int64_t startGlobalTick = 0;
};

// One key taking part in a curve editor key drag, as the drag began.
struct CurveDragKey {
    std::size_t keyIndex = 0; // in the track when the drag began
    int64_t startTick = 0;
    float startValue = 0.0f; // of the component shown
};

struct TimelineState {
    float sceneTime = 0.0f; // seconds local to the selected scene
    int64_t globalTick = 0; // playhead on the project timeline
    float pixelsPerSecond = 96.0f;
    float viewWidth = 800.0f; // pixels of the dopesheet's time area
    int64_t scrollTick = 0;   // tick at the left edge of the time area
    std::vector<KeyDragEntry> keyDrag;
    bool snap = true;
    bool sync = true;    // reveal the selection in the timeline
    bool follow = false; // keep the playhead in view while playing
    // The dopesheet's gestures between frames (x in screen pixels).
    int32_t sceneColorPopupClip = -1; // sequence entry whose colour popup was opened
    bool draggingKeys = false;
    bool keysMoved = false;
    bool keyDragUndoPushed = false;
    float keyDragStartX = 0.0f;
    bool panning = false;
    bool scrubbing = false;
    bool audioScrubbing = false;
    float panLastX = 0.0f;
    bool clipDragActive = false;
    bool clipDragResize = false;
    bool clipDragResizeLeft = false;
    bool clipDragUndoPushed = false;
    int64_t clipDragIndex = 0; // into the project's sequence
    int64_t clipDragStartTick = 0;
    int64_t clipDragDurationTicks = 0;
    float clipDragStartX = 0.0f;
    // The keyframe curve editor: the component shown, its gestures, its fitted view and what it was
    // fitted for, its fit requests, the value box, the key menu and the copied value.
    int32_t curveComponent = 0;
    bool curveKeyDragActive = false;
    bool curveDragUndoPushed = false;
    std::size_t curveDragKeyIndex = 0;
    float curveDragStartX = 0.0f; // screen; also where a scene-content key press began
    float curveDragStartY = 0.0f;
    std::string curveTrackId;
    int64_t curveViewStartTick = 0;
    int64_t curveViewEndTick = 0;
    int32_t curveViewComponent = -1;
    float curveViewMin = 0.0f;
    float curveViewMax = 1.0f;
    bool curveViewValid = false;
    bool curveFitXRequested = false;
    bool curveFitYRequested = false;
    bool curveFrameCurrentRequested = false;
    bool curveFitSelectedRequested = false;
    bool curveEditorInitialised = false;
    std::string curveValueEditTrackId;
    int32_t curveValueEditKey = -1;
    char curveValueEditText[64] = {};
    bool curveValueEditUndoPushed = false;
    int32_t curveContextKey = -1;
    float copiedCurveValue = 0.0f;
    bool hasCopiedCurveValue = false;
    bool curveHandleDragActive = false;
    bool curveHandleOutSide = true;
    bool curveScaleMode = false;
    std::vector<CurveDragKey> curveDragKeys;
    std::vector<int64_t> curveDragEndTicks; // scratch: the dragged keys' ticks when a drag ends
    float panLastY = 0.0f;
    // The curve editor's middle-button pan; the dopesheet's `panning` and `panLastX` would move the
    // dopesheet along and leave the curve nothing to move by.
    bool curvePanning = false;
    float curvePanLastX = 0.0f;
    // The scene-content curve editor: its key drag and the key of its value menu.
    bool contentCurveDragActive = false;
    bool contentCurveUndoPushed = false;
    std::size_t contentCurveKeyIndex = 0;
    bool contentCurveValueUndoPushed = false; // the value menu's one undo step is taken
    bool playing = false;
};

struct PlaybackState {
    std::vector<int32_t> sceneOrder;
    std::size_t orderIndex = 0;
    double lastFrameTime = 0.0; // clock seconds at the previous playback-mode frame
    double playbackTime = 0.0;  // playback-mode position on the project timeline, seconds
    SceneEvaluation evaluation;
    SceneEvaluationCache evaluationCache; // reused by every evaluation into `evaluation`
};

} // namespace kavro_engine
