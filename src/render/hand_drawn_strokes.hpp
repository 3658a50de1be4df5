#pragma once

// Traced raster pictures drawn as pencil strokes on the CPU: every reached segment is laid down in
// three passes of different width, opacity and sideways wobble, moved by the cluster scatter and
// fly-away effects. Also the quad writers the other flat geometry of the draw shares.

#include "document/value_types.hpp"
#include "render/drawing_tip.hpp"
#include "render/stroke_context.hpp"
#include "render/vertex_formats.hpp"

#include <cstdint>
#include <vector>

namespace kavro_engine {

// World offset of segment `k`'s cluster under the cluster-scatter and fly-away effects.
Vec2 clusterScatterOffset(const StrokeContext& context, size_t k);

// Six vertices of a quad `width` pixels wide along p0 -> p1 (a zero-length segment still gets one).
void emitStrokeQuad(std::vector<CanvasVertex>& list, Vec2 p0, Vec2 p1, float width, const Color4& color, float extra);
// Two triangles (q0, q1, q2), (q0, q2, q3) with uv spanning the scales from the offsets and the
// top edge shifted by +skew, the bottom by -skew; extra 0.
void emitTexturedQuad(std::vector<CanvasVertex>& list, Vec2 q0, Vec2 q1, Vec2 q2, Vec2 q3, const Color4& color,
                      float uScale, float vScale, float uOffset, float vOffset, float skew);
// The three passes of one segment (mesh coordinates), 18 vertices.
void emitHandDrawnSegment(std::vector<CanvasVertex>& list, const StrokeContext& context, float x0, float y0, float x1,
                          float y1, uint32_t seed, size_t k);

// Vertices of one stroked trace segment: three passes of one quad.
inline constexpr size_t kVerticesPerTraceSegment = 18;

// The strokes of trace segments first .. end - 1 in drawing order, as emitRasterTraceStrokes lays
// them down: each segment's vertices depend on the segment alone, so a trace can grow piecewise.
void emitTraceSegments(std::vector<CanvasVertex>& list, const StrokeContext& context, size_t first, size_t end);
// The tip part of emitRasterTraceStrokes alone, for a trace of `segmentCount` segments whose
// strokes are kept elsewhere.
void offerRasterTraceTip(DrawingTipSearch& tip, const StrokeContext& context, const SceneEvaluation& evaluation,
                         size_t segmentCount);

// Strokes every segment of a traced picture that its draw progress has reached, and, while the
// hand follows the drawing, moves the active tip to the start of the current segment.
void emitRasterTraceStrokes(std::vector<CanvasVertex>& list, const StrokeContext& context,
                            const SceneEvaluation& evaluation, DrawingTipSearch& tip);

} // namespace kavro_engine
