#version 450
// Depth-contour layer: the layer's contour image (set 0) seen through a torn hole in the sheet,
// tinted by its colour image (set 1). The 40-float block places the hole and sets the look.

#include "kavro_common.glsl"

layout(set = 0, binding = 0) uniform sampler2D contourImage;
layout(set = 1, binding = 0) uniform sampler2D colorImage;

layout(push_constant) uniform DepthContourPush {
    float values[40];
} pc;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

void main()
{
    // values[4], values[5]: hole centre in viewport units; values[6], values[7]: hole half size;
    // values[0]: layer opacity; values[8]: colour mix.
    vec2 centred = inUv * 2.0 - 1.0 - vec2(pc.values[4], pc.values[5]);
    vec2 halfSize = max(vec2(pc.values[6], pc.values[7]), vec2(1e-3));
    vec2 q = centred / halfSize;
    float ragged = 1.0 + (valueNoise(inUv * 60.0) - 0.5) * 0.08;
    float inside = 1.0 - smoothstep(0.96, 1.0, length(q) / ragged);
    vec4 contour = texture(contourImage, inUv);
    vec4 color = texture(colorImage, inUv);
    vec3 rgb = mix(contour.rgb, color.rgb * contour.rgb, clamp(pc.values[8], 0.0, 1.0));
    outColor = vec4(rgb, contour.a * inside * clamp(pc.values[0], 0.0, 1.0));
}
