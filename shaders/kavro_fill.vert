#version 450
// Shared by the fill, model-fill and pick pipelines, so a pick maps the mesh exactly as it was drawn.

#include "kavro_common.glsl"
#include "kavro_draw.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inEdges; // three edge indices (-1 none), cluster
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inUv;
layout(location = 4) in uint inTriangle;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outUv;
layout(location = 2) out vec3 outMeshPosition;
layout(location = 3) flat out uint outTriangle;
layout(location = 4) out float outOrder;
layout(location = 5) out vec2 outPixel;
layout(location = 6) out float outCluster;

void main()
{
    vec3 turned = meshToObject(inPosition);
    vec2 world = turned.xy + vec2(pc.positionX, pc.positionY) + clusterDisplacement(inEdges.w);
    vec2 pixels = worldToPixels(world);
    gl_Position = vec4(pixelsToClip(pixels), objectDepth(turned.z), 1.0);

    // A triangle fills in once the last of its edges is drawn; a triangle none of whose sides is an
    // edge (the inside of a glyph) waits until the whole drawing is done.
    float lastEdge = max(inEdges.x, max(inEdges.y, inEdges.z));
    outOrder = lastEdge >= 0.0 ? min((lastEdge + 1.0) / max(pc.edgeCount, 1.0), 1.0) : 1.0;
    outColor = inColor;
    outUv = inUv;
    outMeshPosition = inPosition;
    outTriangle = inTriangle;
    outPixel = pixels;
    outCluster = inEdges.w;
}
