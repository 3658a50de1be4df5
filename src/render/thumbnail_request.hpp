#pragma once

// A queued GPU thumbnail: a copy of the mesh, the PNG to write and the pose, and the test that
// keeps repeated requests from being queued twice.

#include "mesh/preview_mesh.hpp"

#include <filesystem>
#include <string>

namespace kavro_engine {

struct ThumbnailRequest {
    std::string key; // never empty once queued; seeds the stroke wobble
    PreviewMesh mesh;
    std::filesystem::path output;
    bool flipY = false;
    bool edges = true;
    float poseX = 0.0f; // radians, added to the mesh's preview-plane rotation
    float poseY = 0.0f;
    float poseZ = 0.0f;
    void* context = nullptr; // the caller's, handed back once the PNG is written
};

// The request's key: the given one, else the output path in lexically normal form.
std::string thumbnailKey(const std::string& key, const std::filesystem::path& output);

// Same key, output and context, each pose angle within 0.0001; flipY and edges take no part.
bool thumbnailRequestMatches(const ThumbnailRequest& request, const std::string& key,
                             const std::filesystem::path& output, float poseX, float poseY, float poseZ,
                             const void* context);

} // namespace kavro_engine
