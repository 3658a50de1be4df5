#pragma once

// What the asset preview service hands to the panels (AssetPreviewInfo), what it keeps per asset
// (PreviewMetadata, the metadata.json record) and its pending thumbnail work. The two requests of
// the mesh preview widget are the renderer's records.

#include "document/value_types.hpp"
#include "render/asset_preview_request.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <span>
#include <string>
#include <vector>

namespace kavro_engine {

struct PreviewMesh;

// Coordinates in normalised preview space: the larger extent spans -0.9..0.9.
struct AssetPreviewTriangle {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    Color4 color;
};

struct AssetPreviewEdge {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

struct AssetPreviewMaterial {
    std::string id;
    std::string name;
    Color4 baseColor;
    uint64_t faceCount = 0; // triangles whose material index is this material's
};

struct AssetPreviewInfo {
    bool available = false;
    bool raster = false;
    bool audio = false;
    float audioDurationSeconds = 0.0f; // sound assets: the file's length, probed once per source
    int32_t width = 0;                 // raster grid in cells; 0 for meshes
    int32_t height = 0;
    uint64_t vertexCount = 0;
    uint64_t edgeCount = 0;
    uint64_t triangleCount = 0;
    // Owned by the preview-mesh cache; valid until that entry is replaced or erased.
    const PreviewMesh* mesh = nullptr;
    std::string error; // non-empty: the preview failed and this is the message
    // Row by row, red in the low byte: a view of the cached mesh's raster pixels (valid as `mesh`),
    // so that a frame's info costs no copy of a large picture.
    std::span<const uint32_t> rasterColors;
    std::vector<AssetPreviewTriangle> triangles;
    std::vector<AssetPreviewEdge> edges;
    std::vector<AssetPreviewMaterial> materials;
};

// One asset's cached counts; the content of its metadata.json.
struct PreviewMetadata {
    uint64_t signature = 0;
    bool raster = false;
    int32_t width = 0;
    int32_t height = 0;
    uint64_t vertexCount = 0;
    uint64_t edgeCount = 0;
    uint64_t triangleCount = 0;

    bool operator==(const PreviewMetadata&) const = default;
};

// A CPU thumbnail being rendered on its own task.
struct ThumbnailJob {
    std::string assetId;
    uint64_t signature = 0;
    std::filesystem::path jobPath;   // the file the task writes
    std::filesystem::path finalPath; // the thumbnail it becomes on success
    std::future<bool> result;        // true when the task wrote its PNG
};

// A thumbnail handed to the renderer; forgotten once its file exists or it grew too old.
struct GpuThumbnailRequest {
    std::filesystem::path output;
    std::chrono::steady_clock::time_point requestedAt;
};

} // namespace kavro_engine
