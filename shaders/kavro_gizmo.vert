#version 450
// Editor gizmo lines in target pixels.

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColor;

layout(push_constant) uniform GizmoPush {
    float targetWidth;
    float targetHeight;
    float unused0;
    float unused1;
} pc;

layout(location = 0) out vec4 outColor;

void main()
{
    vec2 size = max(vec2(pc.targetWidth, pc.targetHeight), vec2(1.0));
    gl_Position = vec4(inPosition / size * 2.0 - 1.0, 0.0, 1.0);
    outColor = inColor;
}
