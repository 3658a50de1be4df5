#version 450
// Preview picking: triangle index + 1 (0 is background) and the mesh-space position as raw bits.

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec3 inMeshPosition;
layout(location = 3) flat in uint inTriangle;
layout(location = 4) in float inOrder;
layout(location = 5) in vec2 inPixel;
layout(location = 6) in float inCluster;

layout(location = 0) out uvec4 outPick;

void main()
{
    outPick = uvec4(inTriangle + 1u, floatBitsToUint(inMeshPosition.x), floatBitsToUint(inMeshPosition.y),
                    floatBitsToUint(inMeshPosition.z));
}
