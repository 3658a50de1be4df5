#version 450
// Graphite: dark warm grey, soft at the stroke's sides, grainy along it, lighter at the lift-off.

#include "kavro_common.glsl"
#include "kavro_draw.glsl"

layout(location = 0) in vec2 inAcross;
layout(location = 1) in vec2 inPixel;
layout(location = 2) in float inVisible;
layout(location = 3) in float inLength;

layout(location = 0) out vec4 outColor;

void main()
{
    if (inVisible <= 0.0) discard;
    float body = 1.0 - smoothstep(0.35, 1.0, abs(inAcross.x));
    float liftOff = mix(0.75, 1.0, smoothstep(0.0, 0.2, inAcross.y)) * mix(1.0, 0.8, smoothstep(0.85, 1.0, inAcross.y));
    float density = graphite(inPixel) * body * liftOff;
    outColor = vec4(0.2, 0.17, 0.14, clamp(density * 0.95, 0.0, 1.0) * inVisible);
}
