#pragma once

// The one drawable record of an asset: geometry, materials, textures, clusters, raster preview,
// traced outlines and the plane in which the mesh is best seen.

#include "document/value_types.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro_engine {

// Vertex indices of one stroked segment.
using MeshEdge = std::array<uint32_t, 2>;
// Vertex indices of one filled triangle, in drawing winding.
using MeshTriangle = std::array<uint32_t, 3>;
// Texture coordinates of a triangle's three corners, in the stored corner order.
using TriangleUvs = std::array<Vec2, 3>;
// Per triangle side (a,b), (b,c), (c,a): index into `edges`, or -1 where the side is no edge.
using TriangleEdgeIndices = std::array<int32_t, 3>;
// A 2-D outline path.
using Polyline = std::vector<Vec2>;

struct PreviewMaterial {
    std::string id;   // key within the mesh: OBJ name, "obj-material-<n>" or "gltf-material-<n>"
    std::string name; // display name: the source's name, else the id
    Color4 baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t textureIndex = -1; // index into PreviewMesh::textures, -1 for none
    bool doubleSided = true;
    bool filled = true; // takes part in fill drawing and picking
};

struct PreviewTexture {
    std::string name; // "gltf-image-<n>"
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // RGBA8, width * height * 4 bytes, row-major; empty when unusable
};

struct PreviewMesh {
    std::vector<Vec3> vertices; // x right, y up, z to the viewer; y-down kinds: meshIsYDown (assets)
    std::vector<MeshEdge> edges;
    std::vector<MeshTriangle> triangles;
    std::vector<PreviewMaterial> materials;
    std::vector<int32_t> triangleMaterials; // per triangle: index into materials, -1 for none
    std::vector<PreviewTexture> textures;
    std::vector<TriangleUvs> triangleUvs;
    std::vector<TriangleEdgeIndices> triangleEdges;
    std::vector<uint32_t> triangleClusters;
    std::vector<uint32_t> edgeClusters;
    int32_t rasterWidth = 0;
    int32_t rasterHeight = 0;
    float boundsWidth = 1.0f;
    float boundsHeight = 1.0f;
    uint8_t previewPlaneAxis = 0;       // 0 XY, 1 XZ, 2 YZ
    Vec3 previewPlaneRotation;          // Euler radians turning the preview plane towards the viewer
    std::vector<uint32_t> rasterPixels; // rasterWidth x rasterHeight, top row first, bytes R,G,B,A
    std::vector<Polyline> polylines;
    std::string statusText;  // empty for a usable mesh, else why it has nothing to draw
    uint64_t generation = 0; // stamp given by the preview-mesh cache; 0 before

    // Usable: no status text, and either vertices with edges or raster pixels.
    bool isDrawable() const;
    static bool isDrawable(const PreviewMesh& mesh) { return mesh.isDrawable(); }

    // Finishing steps (mesh_finishing.cpp). Normalising leaves a mesh whose bounds are not finite as it is.
    void normalizeToUnitBox();
    void buildClusters();
    void buildTriangleClusters();
    void buildEdgeGridClusters();
    void updatePreviewPlane();
    void updatePolylineBounds();
};

} // namespace kavro_engine
