// Hashes and value noise shared by the sheet-look shaders. Reproducible: the same inputs give the
// same wobble on every frame and every machine.

uint lowbias32(uint x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Hash to [-1, 1], the same mapping as lowbias32Signed on the CPU.
float hashSigned(uint x)
{
    return float(lowbias32(x)) * (2.0 / 4294967296.0) - 1.0;
}

float hash2(vec2 p)
{
    uvec2 q = uvec2(ivec2(floor(p)) + ivec2(32768));
    return float(lowbias32(q.x * 1597334677u ^ lowbias32(q.y))) * (1.0 / 4294967296.0);
}

// Smooth value noise in [0, 1].
float valueNoise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash2(i);
    float b = hash2(i + vec2(1.0, 0.0));
    float c = hash2(i + vec2(0.0, 1.0));
    float d = hash2(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// Paper fibre grain around 0: fine speckle plus longer soft fibres.
float paperGrain(vec2 pixel)
{
    float speckle = valueNoise(pixel * 0.9) - 0.5;
    float fibres = valueNoise(vec2(pixel.x * 0.08, pixel.y * 0.35)) - 0.5;
    return speckle * 0.6 + fibres * 0.4;
}

// Graphite density along a stroke: grainy, never fully solid.
float graphite(vec2 pixel)
{
    float n = valueNoise(pixel * 0.7) * 0.55 + valueNoise(pixel * 2.3) * 0.45;
    return clamp(0.55 + n * 0.6, 0.0, 1.0);
}
