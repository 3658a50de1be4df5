#version 450
// Canvas geometry already in target pixels: the sheet, strokes, sprites and overlays.

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUv;
layout(location = 3) in float inExtra;

layout(push_constant) uniform CanvasPush {
    float targetWidth;
    float targetHeight;
} pc;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outUv;
layout(location = 2) out float outExtra;
layout(location = 3) out vec2 outPixel;

void main()
{
    vec2 size = max(vec2(pc.targetWidth, pc.targetHeight), vec2(1.0));
    gl_Position = vec4(inPosition / size * 2.0 - 1.0, 0.0, 1.0);
    outColor = inColor;
    outUv = inUv;
    outExtra = inExtra;
    outPixel = inPosition;
}
