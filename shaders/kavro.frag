#version 450
// Canvas shading. extra 0: flat colour on paper grain (the warm sheet, overlays); extra 1: a pencil
// stroke whose graphite thins out towards its sides and breaks up along its length.

#include "kavro_common.glsl"

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inUv;
layout(location = 2) in float inExtra;
layout(location = 3) in vec2 inPixel;

layout(location = 0) out vec4 outColor;

void main()
{
    vec4 color = inColor;
    if (inExtra > 0.5) {
        float across = abs(inUv.y * 2.0 - 1.0);
        float body = 1.0 - smoothstep(0.45, 1.0, across);
        color.a *= body * graphite(inPixel);
    } else {
        color.rgb *= 1.0 + paperGrain(inPixel) * 0.06;
    }
    outColor = color;
}
