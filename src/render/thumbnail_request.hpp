#pragma once

// A GPU thumbnail as asked for (the PNG to write and the pose) and as queued (with a copy of the
// mesh), and the test that keeps repeated requests from being queued twice.

#include "mesh/preview_mesh.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {

// What a caller asks for; the mesh goes beside it, so that a request already queued copies nothing.
struct ThumbnailRequest {
    std::string key; // empty: the output path (see thumbnailKey); seeds the stroke wobble
    std::filesystem::path output;
    bool flipY = false;
    bool edges = true;
    float poseX = 0.0f; // radians, added to the mesh's preview-plane rotation
    float poseY = 0.0f;
    float poseZ = 0.0f;
    void* context = nullptr; // the caller's, handed back once the PNG is written
    // What the project beside the output lists: the PNG's tidy of leftover temporary files leaves it.
    std::vector<std::filesystem::path> keep;
};

// A request in the queue: its key is never empty, and the mesh is its own copy.
struct QueuedThumbnail : ThumbnailRequest {
    PreviewMesh mesh;
};

// The request's key: the given one, else the output path in lexically normal form.
std::string thumbnailKey(const std::string& key, const std::filesystem::path& output);

// Same key, output and context, each pose angle within 0.0001; flipY and edges take no part.
bool thumbnailRequestMatches(const ThumbnailRequest& queued, const ThumbnailRequest& asked);

} // namespace kavro_engine
