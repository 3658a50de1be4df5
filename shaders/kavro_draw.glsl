// The 160-byte draw block of the fill, model-fill, edge and pick pipelines, and the mapping of a
// mesh-space point to target pixels and depth that all of them share. The block arrives in two
// parts: the view part as a uniform block (set 0), the same for every draw of one view, and the
// per-draw part as push constants (112 bytes, within every device's 128).

layout(set = 0, binding = 0) uniform DrawView {
    float viewportWidth;
    float viewportHeight;
    float pixelsPerUnit;
    float viewZoom;
    float cameraX;
    float cameraY;
    float cameraAngle;
    float cameraZoom;
    float halfWidth;
    float halfHeight;
    float panX;
    float panY;
} view;

layout(push_constant) uniform DrawItem {
    float positionX;
    float positionY;
    float scaleX;
    float scaleY;
    float rotationQz;
    float offsetX;
    float offsetY;
    float alpha;
    float drawProgress;
    float edgeCount;
    float strokeWidth;
    float jitter;
    float scatterAmount;
    float scatterProgress;
    float flyAwayAmount;
    float flyAwayProgress;
    float flyAwayCluster;
    float flyAwayDirection;
    float seed;
    float ySign;
    float scaleZ;
    float rotationQx;
    float rotationQy;
    float shading;
    float packedPositionZ;
    float packedFillProgress;
    float depthOffset;
    float depthScale;
} pc;

vec3 rotateByQuat(vec3 v)
{
    vec3 q = vec3(pc.rotationQx, pc.rotationQy, pc.rotationQz);
    float w = sqrt(max(0.0, 1.0 - dot(q, q)));
    vec3 t = 2.0 * cross(q, v);
    return v + w * t + cross(q, t);
}

// Object-space point (centred, flipped, scaled, turned) in world units; z is the turned depth.
vec3 meshToObject(vec3 p)
{
    vec3 centred = vec3(p.x - pc.offsetX, pc.ySign * (p.y - pc.offsetY), p.z + pc.depthOffset);
    return rotateByQuat(centred * vec3(pc.scaleX, pc.scaleY, pc.scaleZ));
}

// World point to target pixels, y down: the camera turns and zooms, then the viewport pans and zooms.
vec2 worldToPixels(vec2 world)
{
    vec2 d = world - vec2(view.cameraX, view.cameraY);
    float c = cos(-view.cameraAngle);
    float s = sin(-view.cameraAngle);
    vec2 r = vec2(d.x * c - d.y * s, d.y * c + d.x * s);
    float scale = view.pixelsPerUnit * view.cameraZoom;
    return vec2((r.x * scale - view.panX) * view.viewZoom + view.halfWidth,
                (-r.y * scale - view.panY) * view.viewZoom + view.halfHeight);
}

vec2 pixelsToClip(vec2 pixels)
{
    return pixels / max(vec2(view.viewportWidth, view.viewportHeight), vec2(1.0)) * 2.0 - 1.0;
}

// Depth in [0, 1]: the turned depth scaled by depthScale (values above 1.5 carry a preview
// offset of 2), nudged by the object's layer position so nearer objects win ties.
float objectDepth(float turnedZ)
{
    float scale = pc.depthScale > 1.5 ? pc.depthScale - 2.0 : pc.depthScale;
    float layerZ = (pc.packedPositionZ - 1.0) * 256.0 - 64.0;
    return clamp(0.5 - turnedZ * scale * 0.5 - layerZ * 0.002, 0.0, 1.0);
}

// fillProgress (a), fillRemoveProgress (b) and the tag of packFillProgress.
vec3 unpackFillProgress()
{
    uint v = uint(max(pc.packedFillProgress, 0.0) + 0.5);
    return vec3(float((v >> 11) & 2047u) / 2047.0, float(v & 2047u) / 2047.0, float((v >> 22) & 255u));
}

vec3 unpackRgb8(float packed)
{
    uint v = uint(max(packed, 0.0) + 0.5);
    return vec3(float(v & 255u), float((v >> 8) & 255u), float((v >> 16) & 255u)) / 255.0;
}

// Scatter and fly-away move whole clusters: scatter jitters each cluster about its place, fly-away
// carries the chosen cluster (all with -1) off along a direction.
vec2 clusterDisplacement(float cluster)
{
    uint c = uint(clamp(cluster, 0.0, 16777216.0)) + uint(fract(pc.seed) * 4294967040.0);
    vec2 scatter = vec2(hashSigned(c * 2u + 1u), hashSigned(c * 2u + 2u)) * pc.scatterAmount * pc.scatterProgress;
    vec2 flight = vec2(0.0);
    if (pc.flyAwayAmount > 0.0 && (pc.flyAwayCluster < 0.0 || abs(cluster - pc.flyAwayCluster) < 0.5)) {
        float spread = hashSigned(c * 7u + 3u) * 0.35;
        float angle = pc.flyAwayDirection + spread;
        flight = vec2(cos(angle), sin(angle)) * pc.flyAwayAmount * pc.flyAwayProgress;
    }
    return scatter + flight;
}

float clusterFade(float cluster)
{
    if (pc.flyAwayAmount <= 0.0) return 1.0;
    if (pc.flyAwayCluster >= 0.0 && abs(cluster - pc.flyAwayCluster) >= 0.5) return 1.0;
    return 1.0 - clamp(pc.flyAwayProgress, 0.0, 1.0);
}
