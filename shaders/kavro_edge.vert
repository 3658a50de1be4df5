#version 450
// Pencil edges: each edge is a quad expanded in screen space around its mapped ends. The edge grows
// from its first end as the drawing progress passes its start, is complete at its reveal value, and
// wobbles sideways by a hash of the edge so every pass of the pencil looks hand-made.

#include "kavro_common.glsl"
#include "kavro_draw.glsl"

layout(location = 0) in vec3 inMidpoint;
layout(location = 1) in vec4 inDirection; // unit direction, half length
layout(location = 2) in vec3 inAlongStartSide;
layout(location = 3) in float inCluster;
layout(location = 4) in float inReveal;

layout(location = 0) out vec2 outAcross; // x: side -1..1, y: along 0..1
layout(location = 1) out vec2 outPixel;
layout(location = 2) out float outVisible;
layout(location = 3) out float outLength;

void main()
{
    float along = inAlongStartSide.x;
    float start = inAlongStartSide.y;
    float side = inAlongStartSide.z;

    float span = max(inReveal - start, 1e-4);
    float grown = clamp((pc.drawProgress - start) / span, 0.0, 1.0);

    vec3 halfVector = inDirection.xyz * inDirection.w;
    vec3 a = meshToObject(inMidpoint - halfVector);
    vec3 b = meshToObject(inMidpoint + halfVector);
    vec2 shift = vec2(pc.positionX, pc.positionY) + clusterDisplacement(inCluster);
    vec2 p0 = worldToPixels(a.xy + shift);
    vec2 p1 = worldToPixels(b.xy + shift);

    // start is i / n: unique per edge whatever edgeCount holds (previews pass FLT_MAX there).
    uint edgeId = uint(clamp(start, 0.0, 2.0) * 1048576.0 + 0.5) + uint(fract(pc.seed) * 4294967040.0);
    vec2 d = p1 - p0;
    float len = max(length(d), 1e-3);
    vec2 dir = d / len;
    vec2 normal = vec2(-dir.y, dir.x);

    // Hand wobble: the ends drift a little, more with jitter; strokes overshoot slightly.
    float wobble = (0.6 + pc.jitter * 6.0);
    vec2 drift0 = normal * hashSigned(edgeId * 3u + 1u) * wobble;
    vec2 drift1 = normal * hashSigned(edgeId * 3u + 2u) * wobble;
    float overshoot = (1.0 + abs(hashSigned(edgeId * 3u + 3u)) * 2.0) * step(0.999, grown);
    vec2 q0 = p0 + drift0 - dir * overshoot * 0.5;
    vec2 q1 = mix(p0 + drift0, p1 + drift1 + dir * overshoot, grown);
    vec2 point = mix(q0, q1, along);

    float zoom = view.pixelsPerUnit * view.cameraZoom * view.viewZoom;
    float width = max(pc.strokeWidth * zoom, 1.1);
    point += normal * side * width * 0.5;

    float fill = unpackFillProgress().y;
    bool removeEdges = (uint(unpackFillProgress().z) & 1u) != 0u;
    float fade = removeEdges ? 1.0 - fill : 1.0;

    gl_Position = vec4(pixelsToClip(point), 0.0, 1.0);
    outAcross = vec2(side, along);
    outPixel = point;
    outVisible = (grown > 0.0 ? 1.0 : 0.0) * fade * clusterFade(inCluster) * pc.alpha;
    outLength = len * grown;
}
