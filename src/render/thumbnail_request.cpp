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

bool thumbnailRequestMatches(const ThumbnailRequest& queued, const ThumbnailRequest& asked)
{
    // Paths are compared as written, not normalised: "a/./b.png" and "a/b.png" count as different
    // outputs.
    if (queued.key != asked.key || queued.output != asked.output || queued.context != asked.context) return false;
    // The comparison is strict and per axis: angles 0.00005 apart match, 0.0002 apart do not. A
    // NaN angle matches nothing, so such a request never counts as a repeat.
    return std::fabs(queued.poseX - asked.poseX) < kThumbnailPoseTolerance &&
           std::fabs(queued.poseY - asked.poseY) < kThumbnailPoseTolerance &&
           std::fabs(queued.poseZ - asked.poseZ) < kThumbnailPoseTolerance;
}

} // namespace kavro_engine
