// Fill colour of the fill and model-fill fragments: a soft wash that spreads in with fill progress,
// darkened by a diagonal pencil hatch and lifted by the paper grain.

vec4 shadeFill(vec4 base, vec2 pixel, float order, float cluster)
{
    vec3 progress = unpackFillProgress();
    float grow = smoothstep(order - 0.15, order + 0.05, progress.x * 1.1);
    vec4 color = base;
    if (pc.jitter > 0.5) color.rgb = unpackRgb8(pc.strokeWidth); // material pass: packed colour
    float hatch = 0.5 + 0.5 * sin((pixel.x + pixel.y) * 0.9 + valueNoise(pixel * 0.12) * 3.0);
    color.rgb *= 0.93 + 0.07 * hatch;
    color.rgb *= 1.0 + paperGrain(pixel) * 0.05;
    color.rgb *= 1.0 - pc.shading * 0.4 * (1.0 - hatch);
    color.a *= grow * pc.alpha * clusterFade(cluster);
    return color;
}
