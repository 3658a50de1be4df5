#version 450
// One direction of the separable glow blur of a depth-contour layer. The push block holds the step
// between taps in uv (one texel along x or y), the bright-pass level and 1.0: colour below the level
// is dropped before blurring, so the first pass (level 0.2) keeps the glowing parts and the second
// (level 0) blurs all of what the first left.

layout(set = 0, binding = 0) uniform sampler2D sourceImage;

layout(push_constant) uniform BlurPush {
    vec2 stepUv;
    float brightLevel;
    float one;
} pc;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

vec4 brightPass(vec4 c)
{
    float brightness = max(c.r, max(c.g, c.b));
    float keep = brightness > 0.0 ? max(brightness - pc.brightLevel, 0.0) / brightness : 0.0;
    return vec4(c.rgb * keep, c.a);
}

void main()
{
    // Nine taps of a Gaussian with sigma 2 texels, spread over twice the step for a wide glow.
    const float weights[5] = float[](0.2270, 0.1945, 0.1216, 0.0540, 0.0162);
    vec4 sum = brightPass(texture(sourceImage, inUv)) * weights[0];
    for (int i = 1; i < 5; ++i) {
        vec2 offset = pc.stepUv * float(i) * 2.0;
        sum += brightPass(texture(sourceImage, inUv + offset)) * weights[i];
        sum += brightPass(texture(sourceImage, inUv - offset)) * weights[i];
    }
    outColor = sum * pc.one;
}
