#version 450
// The picture tinted by the vertex colour (its alpha is the sprite's opacity).

layout(set = 0, binding = 0) uniform sampler2D picture;

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inUv;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = texture(picture, inUv) * inColor;
}
