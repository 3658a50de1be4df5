#version 450
// Textured fills: the material's texture times its colour.

#include "kavro_common.glsl"
#include "kavro_draw.glsl"
#include "fill_shading.glsl"

// Set 0 is the draw view (kavro_draw.glsl).
layout(set = 1, binding = 0) uniform sampler2D materialTexture;

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec3 inMeshPosition;
layout(location = 3) flat in uint inTriangle;
layout(location = 4) in float inOrder;
layout(location = 5) in vec2 inPixel;
layout(location = 6) in float inCluster;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = shadeFill(inColor * texture(materialTexture, inUv), inPixel, inOrder, inCluster);
}
