#pragma once

// The drawing tip: where the pencil currently is. The editor candidate is the object that starts
// drawing first (shown while "Show current stroke point" is on, finished objects included); the
// active candidate is the latest-starting object that has begun and is still being drawn.

#include "animation/scene_evaluation_records.hpp"
#include "render/object_geometry.hpp"
#include "render/stroke_context.hpp"

#include <vector>

namespace kavro_engine {

struct DrawingTipSearch {
    Vec2 editorTip;
    Vec2 editorDirection{1.0f, 0.0f};
    float bestEditorStart = 3.4028235e38f;
    bool editorFound = false;
    Vec2 activeTip;
    Vec2 activeDirection{1.0f, 0.0f};
    float bestActiveStart = -3.4028235e38f;
    bool drawingActive = false;
};

// The candidate test of the active drawing: begun, unfinished, and starting no earlier than the best so far.
bool passesActiveTipTest(const DrawingTipSearch& search, const RenderObjectSnapshot& snapshot, double localSeconds);
// Offers the tip of one object (the point on its current segment and the segment's end).
void offerDrawingTip(DrawingTipSearch& search, const RenderObjectSnapshot& snapshot, bool showStrokePoint,
                     double localSeconds, Vec2 tip, Vec2 next);
// The second search moves the active tip to the start of the current segment (effect offset
// included) for the hand; `a` and `b` are the segment's world ends.
void takeActiveSegmentStart(DrawingTipSearch& search, const RenderObjectSnapshot& snapshot, Vec2 a, Vec2 b);

// First search, before the camera step: every object's point at its draw progress.
DrawingTipSearch findDrawingTip(const SceneEvaluation& evaluation, const std::vector<ObjectGeometry>& geometry);
// Writes currentStrokePointValid and currentStrokePoint (tip x, y, direction x, y) into the evaluation.
void writeDrawingTip(SceneEvaluation& evaluation, const DrawingTipSearch& search);

// Second search for a mesh object (not a traced picture): while it is drawn and the hand follows
// the drawing, the start of its current edge becomes the active tip when it passes the test.
void offerMeshEdgeTip(DrawingTipSearch& search, const StrokeContext& context, const SceneEvaluation& evaluation);

} // namespace kavro_engine
