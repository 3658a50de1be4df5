#version 450
// Depth-contour layer: the layer's contour image (set 0) seen through a torn hole in the sheet,
// tinted by its colour image (set 1). The 40-float block (a uniform block, set 2: its 160 bytes
// exceed the push-constant bytes every device offers) places the hole and sets the look.

#include "kavro_common.glsl"

layout(set = 0, binding = 0) uniform sampler2D contourImage;
layout(set = 1, binding = 0) uniform sampler2D colorImage;

// Ten vec4 so that the std140 layout keeps the floats packed: value i is values[i / 4][i % 4].
layout(set = 2, binding = 0) uniform DepthContourBlock {
    vec4 values[10];
} block;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

void main()
{
    // Values 4 and 5: hole centre in viewport units; 6 and 7: hole half size; 0: layer opacity;
    // 8: colour mix.
    vec2 centred = inUv * 2.0 - 1.0 - block.values[1].xy;
    vec2 halfSize = max(block.values[1].zw, vec2(1e-3));
    vec2 q = centred / halfSize;
    float ragged = 1.0 + (valueNoise(inUv * 60.0) - 0.5) * 0.08;
    float inside = 1.0 - smoothstep(0.96, 1.0, length(q) / ragged);
    vec4 contour = texture(contourImage, inUv);
    vec4 color = texture(colorImage, inUv);
    vec3 rgb = mix(contour.rgb, color.rgb * contour.rgb, clamp(block.values[2].x, 0.0, 1.0));
    outColor = vec4(rgb, contour.a * inside * clamp(block.values[0].x, 0.0, 1.0));
}
