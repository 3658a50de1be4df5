#pragma once

// Where an asset's preview thumbnails lie in the project's cache.

#include <filesystem>
#include <string>

namespace kavro_engine {

// projectRoot / "cache" / "previews" / assetId / ("thumbnail.png" with edges, else "thumbnail-fill.png").
inline std::filesystem::path thumbnailPath(const std::string& assetId, const std::filesystem::path& projectRoot,
                                           bool edges)
{
    return projectRoot / "cache" / "previews" / assetId / (edges ? "thumbnail.png" : "thumbnail-fill.png");
}

} // namespace kavro_engine
