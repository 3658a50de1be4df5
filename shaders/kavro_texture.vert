#version 450
// Textured quads (background pictures, hand and pencil sprites) in target pixels.

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUv;

layout(push_constant) uniform TexturePush {
    float targetWidth;
    float targetHeight;
    float unused0;
    float unused1;
} pc;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outUv;

void main()
{
    vec2 size = max(vec2(pc.targetWidth, pc.targetHeight), vec2(1.0));
    gl_Position = vec4(inPosition / size * 2.0 - 1.0, 0.0, 1.0);
    outColor = inColor;
    outUv = inUv;
}
