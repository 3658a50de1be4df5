#version 450
// Feedback image of a depth-contour layer: the depth field shaded in the layer's palette, mixed
// with the colour stream, dusted with stars, seen through a torn hole in the sheet, and blended
// with the layer's previous image so that moving contours leave fading trails.

layout(set = 0, binding = 0) uniform sampler2D depthField;
layout(set = 1, binding = 0) uniform sampler2D colorImage;
layout(set = 2, binding = 0) uniform sampler2D previousImage;

// 160 bytes, a uniform block (set 3) since they exceed the push-constant bytes every device
// offers; offsets in the comments, which std140 keeps as they are.
layout(set = 3, binding = 0) uniform DepthContourParams {
    float time;                // 0
    float projectAspect;       // 4
    float hasColor;            // 8
    float holeSeed;            // 12
    vec2 holeCenter;           // 16
    vec2 holeSize;             // 24
    float holeRotation;        // 32, degrees
    float holeRoughness;       // 36
    float holeFineRoughness;   // 40
    float holeToothAmount;     // 44
    float holeEdgeDepth;       // 48
    float holeFeather;         // 52
    float holeRimShadow;       // 56
    float cameraShake;         // 60
    float rgbMix;              // 64
    float rgbBackgroundCutoff; // 68
    float ambient;             // 72
    float contourStrength;     // 76
    float contourVariation;    // 80
    float contourBreakup;      // 84
    float contourEchoes;       // 88
    float fieldWarp;           // 92
    float fibers;              // 96
    float palettePeriod;       // 100
    float starFeatures;        // 104
    float kavroMix;            // 108
    vec4 fiberColorA;          // 112
    vec4 fiberColorB;          // 128
    float feedback;            // 144
    float sourceAspect;        // 148
    vec2 texel;                // 152: one depth-field texel in uv
} p;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

const float kTwoPi = 6.28318530718;

float hash12(vec2 q)
{
    vec3 r = fract(vec3(q.xyx) * 0.1031);
    r += dot(r, r.yzx + 33.33);
    return fract((r.x + r.y) * r.z);
}

float valueNoise(vec2 q)
{
    vec2 i = floor(q);
    vec2 f = fract(q);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash12(i);
    float b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0));
    float d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// The palette of the line geometry: fibre colours A to B, drifting towards a slow rainbow.
vec3 contourColour(float mixAmount, float phase)
{
    float c = p.time * kTwoPi / max(p.palettePeriod, 0.1);
    float d = (sin(phase * 0.17 + c) * 0.5 + 0.5) * 0.07 + 0.04;
    vec3 base = mix(p.fiberColorA.rgb, p.fiberColorB.rgb, mixAmount);
    vec3 rainbow = sin(vec3(c + 0.2, c + 2.3, c + 4.4)) * 0.5 + 0.5;
    return mix(base, rainbow, d);
}

// Opacity of the torn hole at a point of the layer (x across the project's aspect, y up), and the
// rim shadow just inside its edge.
vec2 tornHole(vec2 q)
{
    float angle = radians(p.holeRotation);
    vec2 local = q - p.holeCenter;
    local = vec2(cos(angle) * local.x + sin(angle) * local.y, -sin(angle) * local.x + cos(angle) * local.y);
    vec2 halfSize = max(abs(p.holeSize) * 0.5, vec2(1e-3));
    vec2 n = local / halfSize;
    float radius = pow(pow(abs(n.x), 4.0) + pow(abs(n.y), 4.0), 0.25);

    float around = atan(n.y, n.x) / kTwoPi + 0.5;
    float seed = p.holeSeed * 997.0;
    float coarse = valueNoise(vec2(around * 9.0, seed)) - 0.5;
    float fine = valueNoise(vec2(around * 57.0, seed + 17.0)) - 0.5;
    float teeth = abs(fract(around * 140.0 + hash12(vec2(floor(around * 140.0), seed)) * 0.5) - 0.5) - 0.25;
    float edge = 1.0 + coarse * 0.09 * p.holeRoughness + fine * 0.035 * p.holeFineRoughness +
                 teeth * 0.02 * p.holeToothAmount;

    float feather = max(p.holeFeather, 1e-4) * 4.0;
    float inside = 1.0 - smoothstep(edge - feather, edge, radius);
    float rimWidth = max(p.holeEdgeDepth, 1e-4) * 3.0;
    float rim = smoothstep(edge - rimWidth, edge, radius) * p.holeRimShadow;
    return vec2(inside, rim);
}

float stars(vec2 uv)
{
    vec2 grid = uv * vec2(p.projectAspect, 1.0) * 90.0;
    vec2 cell = floor(grid);
    float h = hash12(cell + 3.1);
    if (h < 0.965) return 0.0;
    vec2 centre = vec2(hash12(cell + 7.7), hash12(cell + 11.3)) * 0.6 + 0.2;
    float twinkle = sin(p.time * (1.5 + h * 3.0) + h * 40.0) * 0.35 + 0.65;
    return smoothstep(0.22, 0.0, length(fract(grid) - centre)) * twinkle;
}

void main()
{
    // A slow hand-held sway of the camera over the field.
    vec2 shake = vec2(sin(p.time * 1.3) + 0.5 * sin(p.time * 3.7 + 1.0), cos(p.time * 1.1) + 0.5 * sin(p.time * 2.9)) *
                 0.0025 * p.cameraShake;
    vec2 uv = inUv + shake;

    float depth = texture(depthField, uv).r;
    vec2 gradient = vec2(texture(depthField, uv + vec2(p.texel.x, 0.0)).r - texture(depthField, uv - vec2(p.texel.x, 0.0)).r,
                         texture(depthField, uv + vec2(0.0, p.texel.y)).r - texture(depthField, uv - vec2(0.0, p.texel.y)).r);
    float relief = clamp(0.5 + dot(gradient, vec2(-3.0, -4.0)), 0.0, 1.0);

    // Stylised look: a dark ground lit by depth in the palette, with soft live contour bands.
    float deep = clamp((depth - 0.31) / 0.34, 0.0, 1.0);
    vec3 tint = contourColour(clamp(depth * 1.3 - 0.15, 0.0, 1.0), depth * 6.0);
    vec3 ground = vec3(0.012, 0.016, 0.035) * p.ambient;
    float band = abs(fract(depth * 9.0 - p.time * 0.05) - 0.5);
    float bandLine = smoothstep(0.06, 0.0, band) * 0.12 * p.contourStrength;
    vec3 styled = ground + tint * (deep * 0.22 * p.ambient * (0.6 + 0.8 * relief) + bandLine);
    styled += vec3(0.9, 0.92, 1.0) * stars(uv) * p.starFeatures * (1.0 - deep);

    // Plain look: the depth field as a lit grey relief.
    vec3 plain = vec3(depth * (0.55 + 0.45 * relief)) * p.ambient;
    vec3 colour = mix(plain, styled, clamp(p.kavroMix, 0.0, 1.0));

    // The colour stream, kept out of the far background.
    if (p.hasColor > 0.5) {
        vec3 rgb = texture(colorImage, uv).rgb;
        float foreground = smoothstep(p.rgbBackgroundCutoff, p.rgbBackgroundCutoff + 0.05, depth);
        colour = mix(colour, rgb * (0.35 + 0.65 * p.ambient), clamp(p.rgbMix, 0.0, 1.0) * foreground);
    }

    // Trails: the previous image, drawn slightly inwards, fades behind the new one.
    vec2 drift = (inUv - 0.5) * 0.004;
    vec3 previous = texture(previousImage, inUv - drift).rgb * 0.97;
    colour = mix(colour, max(colour, previous), clamp(p.feedback, 0.0, 1.0));

    vec2 q = vec2((inUv.x - 0.5) * p.projectAspect, 0.5 - inUv.y);
    vec2 hole = tornHole(q);
    colour *= 1.0 - hole.y;
    outColor = vec4(colour, hole.x);
}
