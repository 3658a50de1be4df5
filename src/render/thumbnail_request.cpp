// Keys and de-duplication of queued thumbnails.

#include "render/thumbnail_request.hpp"

#include "document/utf8_path.hpp"
#include "render/render_constants.hpp"

#include <cmath>

namespace kavro_engine {

namespace {

constexpr float kThumbnailPoseTolerance = 0.0001f;

} // namespace

std::string thumbnailKey(const std::string& key, const std::filesystem::path& output)
{
    if (!key.empty()) return key;
    return pathToUtf8(output.lexically_normal());
}

bool thumbnailRequestMatches(const ThumbnailRequest& request, const std::string& key,
                             const std::filesystem::path& output, float poseX, float poseY, float poseZ,
                             const void* context)
{
    if (request.key != key || request.output != output || request.context != context) return false;
    return std::fabs(request.poseX - poseX) < kThumbnailPoseTolerance &&
           std::fabs(request.poseY - poseY) < kThumbnailPoseTolerance &&
           std::fabs(request.poseZ - poseZ) < kThumbnailPoseTolerance;
}

} // namespace kavro_engine
