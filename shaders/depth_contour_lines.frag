#version 450
// Line colour for additive blending: the pipeline adds colour x alpha onto the feedback image.

layout(location = 0) in vec4 inColor;
layout(location = 0) out vec4 outColor;

void main()
{
    outColor = vec4(max(inColor.rgb, vec3(0.0)), clamp(inColor.a, 0.0, 1.0));
}
