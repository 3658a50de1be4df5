// Fill colour of the fill and model-fill fragments: a soft wash that spreads in with fill progress,
// darkened by a diagonal pencil hatch and lifted by the paper grain.

vec4 shadeFill(vec4 base, vec2 pixel, float order, float cluster)
{
    vec3 progress = unpackFillProgress();
    // Nothing fills before its edges: the wash starts when the progress reaches 95 % of the
    // triangle's order and is complete 0.05 later, so the last triangles are full at progress 1.
    float start = order * 0.95;
    float grow = smoothstep(start, start + 0.05, progress.x);
    vec4 color = base;
    if (pc.jitter > 0.5) color.rgb = unpackRgb8(pc.strokeWidth); // material pass: packed colour
    float hatch = 0.5 + 0.5 * sin((pixel.x + pixel.y) * 0.9 + valueNoise(pixel * 0.12) * 3.0);
    color.rgb *= 0.93 + 0.07 * hatch;
    color.rgb *= 1.0 + paperGrain(pixel) * 0.05;
    color.rgb *= 1.0 - pc.shading * 0.4 * (1.0 - hatch);
    color.a *= grow * pc.alpha * clusterFade(cluster);
    return color;
}
