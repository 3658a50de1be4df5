#pragma once

// The raster tracer: a picture becomes a short list of 2-D outline polylines (marching squares over
// a small ink-coverage grid), so that it can be drawn progressively like a line drawing.

#include "assets/image_decode.hpp"
#include "mesh/preview_mesh.hpp"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace kavro_engine {

// Ink coverage per grid point, row-major, row 0 at the top of the picture.
struct RasterInkGrid {
    int width = 0;
    int height = 0;
    std::vector<float> ink;
};

struct RasterGridSize {
    int width = 0;
    int height = 0;
};

// Traced outlines in [-1, 1] per axis (y up), longest first. Throws "Raster decode failed: " + path
// + " (" + the decoder's reason + ")"
// and "Raster is too small: " + path. An empty list is a valid result.
std::vector<Polyline> traceRasterPaths(const std::filesystem::path& path, const ProjectFolder& project);
// The same, from the picture's shared decode (made here when no earlier user made it).
std::vector<Polyline> traceRasterPaths(SharedPictureDecode& picture);

// The grid a picture of this size is sampled onto: at most 96 on the long side, at least 2, never
// enlarged.
RasterGridSize rasterTraceGridSize(int pictureWidth, int pictureHeight);
// Nearest-neighbour ink sampling of RGBA8 pixels (width * height * 4 bytes).
RasterInkGrid sampleRasterInk(const uint8_t* rgba, int pictureWidth, int pictureHeight);
// Marching squares, joining, simplification, filter, cap and ordering over a sampled grid.
std::vector<Polyline> traceInkGrid(const RasterInkGrid& grid);

float polylineLength(const Polyline& polyline);
float pointSegmentDistance(Vec2 p, Vec2 a, Vec2 b);
std::pair<int64_t, int64_t> endpointKey(Vec2 point);
Polyline simplifyPolyline(const Polyline& polyline);

} // namespace kavro_engine
