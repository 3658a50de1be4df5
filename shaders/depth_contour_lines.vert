#version 450
// Contour lines, fibres and isolines of a depth-contour layer: positions arrive in 0..1 across the
// target (y down, like the depth field's rows) with a straight-alpha colour.

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = inColor;
    gl_Position = vec4(inPosition * 2.0 - 1.0, 0.0, 1.0);
}
