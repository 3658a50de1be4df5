// Raster tracing: decode, ink grid, marching squares, joining by end-point keys, simplification.

#include "assets/raster_trace.hpp"

#include "assets/assets_constants.hpp"
#include "assets/image_decode.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace kavro_engine {
namespace {

// Turns a picture into outline polylines, longest first. Pixels are sampled into a coarse ink
// grid, grid cells where ink meets blank give loose segments, and segments are chained wherever
// their end points round to the same integer key. Each chain is simplified and dropped if too
// short, and the rest are sorted by length. Joining relies on the `used` flags and on an index of
// positions in the segment list, so that list must not be resized or reordered once indexed.
constexpr double kRasterTraceEndpointKeyScale = 100000.0;
constexpr float kRasterTraceDegenerateSquaredLength = 1e-7f;
// The three weights add up to 1, so white has luminance 1 and therefore no ink.
constexpr float kLuminanceWeightRed = 0.2126f;
constexpr float kLuminanceWeightGreen = 0.7152f;
constexpr float kLuminanceWeightBlue = 0.0722f;
constexpr std::string_view kRasterDecodeFailedPrefix = "Raster decode failed: ";
constexpr std::string_view kRasterTooSmallPrefix = "Raster is too small: ";

// Row-major index of (row, column) in a grid `width` cells wide.
std::size_t cellIndex(int row, int column, int width)
{
    // Both factors are widened before the multiplication, so a large picture cannot overflow `int`
    // when this indexes its pixels.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column);
}

// The direction from start to end carries no meaning: joining may enter at either end. `used` is
// set once the segment belongs to a chain, which keeps it out of every later one.
struct Segment {
    Vec2 start;
    Vec2 end;
    bool used = false;
};

using EndpointKey = std::pair<int64_t, int64_t>;

// Key parts can be negative, since coordinates go down to -1. The casts to unsigned make the
// shifts and the wrapping arithmetic well defined.
struct EndpointKeyHash {
    std::size_t operator()(const EndpointKey& key) const
    {
        const uint64_t a = static_cast<uint64_t>(key.first);
        const uint64_t b = static_cast<uint64_t>(key.second);
        return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2)));
    }
};

using EndpointIndex = std::unordered_map<EndpointKey, std::vector<uint32_t>, EndpointKeyHash>;

// Capped at 1 so that a small picture is not enlarged. With a longest grid side of 96, a 1920 x
// 1080 picture gets 96 / 1920 = 0.05.
float gridScale(int pictureWidth, int pictureHeight)
{
    const float longest = static_cast<float>(std::max(pictureWidth, pictureHeight));
    return std::min(1.0f, static_cast<float>(kRasterTraceLongestGridSide) / longest);
}

// Marching squares over the grid, in grid order; stops at the segment cap.
class SegmentCollector {
public:
    explicit SegmentCollector(const RasterInkGrid& grid) : grid_(grid)
    {
        segments_.reserve(std::min<std::size_t>(
            static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height), kRasterTraceSegmentCap));
    }

    // Moves the segments out, so a collector is good for one call.
    std::vector<Segment> collect()
    {
        // A cell lies between four neighbouring grid points, so there is one row and one column of
        // cells fewer than of points.
        for (int r = 0; r + 1 < grid_.height && !full(); ++r) {
            for (int c = 0; c + 1 < grid_.width && !full(); ++c)
                addCell(r, c);
        }
        return std::move(segments_);
    }

private:
    enum Side { Top, Right, Bottom, Left };

    bool full() const { return segments_.size() >= kRasterTraceSegmentCap; }

    bool inside(int r, int c) const { return grid_.ink[cellIndex(r, c, grid_.width)] >= kRasterTraceInkThreshold; }

    // Uses the middle of the side without interpolating by ink. Neighbouring cells therefore
    // compute the same point for their shared side: Right of column 3 and Left of column 4 both
    // give px = 4. Joining depends on this.
    Vec2 sidePoint(int r, int c, Side side) const
    {
        float px = 0.0f;
        float py = 0.0f;
        switch (side) {
        case Top:
            px = static_cast<float>(c) + 0.5f;
            py = static_cast<float>(r);
            break;
        case Right:
            px = static_cast<float>(c) + 1.0f;
            py = static_cast<float>(r) + 0.5f;
            break;
        case Bottom:
            px = static_cast<float>(c) + 0.5f;
            py = static_cast<float>(r) + 1.0f;
            break;
        case Left:
            px = static_cast<float>(c);
            py = static_cast<float>(r) + 0.5f;
            break;
        }
        // Maps 0..width-1 to -1..1 and flips y, so row 0 lands at y = 1. Each axis is scaled on
        // its own, so the picture's proportions are not kept. Both grid sides must be at least 2,
        // or this divides by zero.
        return Vec2{2.0f * px / static_cast<float>(grid_.width - 1) - 1.0f,
                    1.0f - 2.0f * py / static_cast<float>(grid_.height - 1)};
    }

    void add(int r, int c, Side from, Side to)
    {
        // Checked again here because a saddle adds two segments, while the loops in `collect` look
        // at the cap only between cells.
        if (full()) return;
        segments_.push_back(Segment{sidePoint(r, c, from), sidePoint(r, c, to)});
    }

    void addCell(int r, int c)
    {
        // One bit per inside corner, clockwise from top left: 1, 2, 4, 8. With both top corners
        // inside the number is 1 + 2 = 3, and the outline crosses from Left to Right beneath them.
        const int caseNumber = (inside(r, c) ? 1 : 0) | (inside(r, c + 1) ? 2 : 0) | (inside(r + 1, c + 1) ? 4 : 0) |
                               (inside(r + 1, c) ? 8 : 0);
        switch (caseNumber) {
        case 1: add(r, c, Left, Top); break;
        case 2: add(r, c, Top, Right); break;
        case 3: add(r, c, Left, Right); break;
        case 4: add(r, c, Right, Bottom); break;
        case 5: // saddle: the two inside corners stay apart
            add(r, c, Left, Top);
            add(r, c, Right, Bottom);
            break;
        case 6: add(r, c, Top, Bottom); break;
        case 7: add(r, c, Left, Bottom); break;
        case 8: add(r, c, Bottom, Left); break;
        case 9: add(r, c, Top, Bottom); break;
        case 10: // saddle
            add(r, c, Top, Right);
            add(r, c, Bottom, Left);
            break;
        case 11: add(r, c, Right, Bottom); break;
        case 12: add(r, c, Left, Right); break;
        case 13: add(r, c, Top, Right); break;
        case 14: add(r, c, Left, Top); break;
        // Cases 0 and 15 have all corners on the same side of the threshold, so no outline passes
        // through.
        default: break;
        }
    }

    // Held by reference, so the grid must outlive the collector.
    const RasterInkGrid& grid_;
    std::vector<Segment> segments_;
};

// Lists each segment under both of its ends. Positions are added in ascending order, which is what
// lets `takeNextPoint` find the lowest unused one first.
EndpointIndex indexEndpoints(const std::vector<Segment>& segments)
{
    EndpointIndex index;
    index.reserve(segments.size() * 2);
    for (uint32_t i = 0; i < segments.size(); ++i) {
        index[endpointKey(segments[i].start)].push_back(i);
        index[endpointKey(segments[i].end)].push_back(i);
    }
    return index;
}

// Takes the lowest unused segment that touches `key` and returns its other end point.
bool takeNextPoint(std::vector<Segment>& segments, const EndpointIndex& index, const EndpointKey& key, Vec2& next)
{
    const auto found = index.find(key);
    if (found == index.end()) return false;
    for (uint32_t s : found->second) {
        Segment& segment = segments[s];
        if (segment.used) continue;
        // Marked before returning, so no segment is taken twice and the loops in `joinFrom` must
        // end, even on a closed outline.
        segment.used = true;
        // Compares keys rather than floats, matching the way the index was built.
        next = endpointKey(segment.start) == key ? segment.end : segment.start;
        return true;
    }
    return false;
}

// Follows unused segments from the end of `first` until none is left, then does the same from its
// start. A closed outline is used up by the forward pass and ends on its starting point: a lone
// inside grid point within the grid gives four segments and five points.
Polyline joinFrom(std::vector<Segment>& segments, const EndpointIndex& index, Segment& first)
{
    first.used = true;
    std::vector<Vec2> forward{first.start, first.end};
    Vec2 next;
    while (takeNextPoint(segments, index, endpointKey(forward.back()), next))
        forward.push_back(next);
    // Grown backwards into a separate list, then put in front in reverse.
    std::vector<Vec2> backward;
    Vec2 front = forward.front();
    while (takeNextPoint(segments, index, endpointKey(front), next)) {
        backward.push_back(next);
        front = next;
    }
    if (backward.empty()) return forward;
    // `backward` runs away from the start, so it is reversed: points b1, b2 give b2, b1, start,
    // end. It does not contain the start itself, so no point is doubled at the seam.
    Polyline joined(backward.rbegin(), backward.rend());
    joined.insert(joined.end(), forward.begin(), forward.end());
    return joined;
}

} // namespace

float polylineLength(const Polyline& polyline)
{
    float length = 0.0f;
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const float dx = polyline[i].x - polyline[i - 1].x;
        const float dy = polyline[i].y - polyline[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

// Measures to the segment, not to the endless line through it. For a = (0, 0), b = (1, 0) and p =
// (2, 0), t is clamped from 2 to 1 and the distance is 1.
float pointSegmentDistance(Vec2 p, Vec2 a, Vec2 b)
{
    const float abx = b.x - a.x;
    const float aby = b.y - a.y;
    const float lengthSquared = abx * abx + aby * aby;
    // A closed outline has equal first and last points, which would make the division below 0 / 0;
    // the distance to `a` is used instead.
    if (lengthSquared <= kRasterTraceDegenerateSquaredLength) return std::hypot(p.x - a.x, p.y - a.y);
    const float t = std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / lengthSquared, 0.0f, 1.0f);
    const float dx = p.x - (a.x + t * abx);
    const float dy = p.y - (a.y + t * aby);
    return std::sqrt(dx * dx + dy * dy);
}

// Rounds to steps of 0.00001, so 0.5 becomes 50000. Half a cell on a 96-wide grid is 1/95, about
// 1053 steps, so distinct side points keep distinct keys.
std::pair<int64_t, int64_t> endpointKey(Vec2 point)
{
    return {std::llround(static_cast<double>(point.x) * kRasterTraceEndpointKeyScale),
            std::llround(static_cast<double>(point.y) * kRasterTraceEndpointKeyScale)};
}

// Ramer-Douglas-Peucker with an explicit stack instead of recursion. Both ends are kept; a range
// is split at its farthest point while that point lies beyond the tolerance. A closed outline is
// first split at the point farthest from its start.
Polyline simplifyPolyline(const Polyline& polyline)
{
    if (polyline.size() < 3) return polyline;
    std::vector<bool> keep(polyline.size(), false);
    keep.front() = true;
    keep.back() = true;
    // Ranges still to process; the order does not change the outcome, only which points are kept.
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, polyline.size() - 1}};
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        // Below any real distance, so even a point lying exactly on the line is recorded.
        // `farthestIndex` then stays at `first` when the range has no inner points.
        float farthest = -1.0f;
        std::size_t farthestIndex = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const float distance = pointSegmentDistance(polyline[i], polyline[first], polyline[last]);
            if (distance > farthest) {
                farthest = distance;
                farthestIndex = i;
            }
        }
        if (farthestIndex == first || !(farthest > kRasterTraceSimplifyTolerance)) continue;
        keep[farthestIndex] = true;
        ranges.emplace_back(farthestIndex, last);
        ranges.emplace_back(first, farthestIndex);
    }
    Polyline simplified;
    for (std::size_t i = 0; i < polyline.size(); ++i) {
        if (keep[i]) simplified.push_back(polyline[i]);
    }
    return simplified;
}

// A 1920 x 1080 picture gives 96 x 54. A 2000 x 10 one would round to 0 rows, so the minimum of 2
// keeps one row of cells to trace.
RasterGridSize rasterTraceGridSize(int pictureWidth, int pictureHeight)
{
    const float scale = gridScale(pictureWidth, pictureHeight);
    return RasterGridSize{std::max(2, static_cast<int>(std::lroundf(static_cast<float>(pictureWidth) * scale))),
                          std::max(2, static_cast<int>(std::lroundf(static_cast<float>(pictureHeight) * scale)))};
}

RasterInkGrid sampleRasterInk(const uint8_t* rgba, int pictureWidth, int pictureHeight)
{
    const float scale = gridScale(pictureWidth, pictureHeight);
    const RasterGridSize size = rasterTraceGridSize(pictureWidth, pictureHeight);
    RasterInkGrid grid{size.width, size.height, {}};
    grid.ink.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));

    std::vector<int> sourceColumns(static_cast<std::size_t>(size.width));
    for (int c = 0; c < size.width; ++c) {
        // Divides by the scale to get back to picture columns, once for all rows.
        sourceColumns[static_cast<std::size_t>(c)] =
            std::clamp(static_cast<int>(std::lroundf(static_cast<float>(c) / scale)), 0, pictureWidth - 1);
    }
    for (int r = 0; r < size.height; ++r) {
        // The clamp matters when the grid was raised to its minimum: for 2000 x 10, row 1 maps to
        // 1 / 0.048, about 21, and is held at 9, the last pixel row.
        const int y = std::clamp(static_cast<int>(std::lroundf(static_cast<float>(r) / scale)), 0, pictureHeight - 1);
        const uint8_t* row = rgba + cellIndex(y, 0, pictureWidth) * 4;
        for (int c = 0; c < size.width; ++c) {
            const uint8_t* pixel = row + static_cast<std::size_t>(sourceColumns[static_cast<std::size_t>(c)]) * 4;
            const float red = pixel[0] / 255.0f;
            const float green = pixel[1] / 255.0f;
            const float blue = pixel[2] / 255.0f;
            const float alpha = pixel[3] / 255.0f;
            const float luminance =
                kLuminanceWeightRed * red + kLuminanceWeightGreen * green + kLuminanceWeightBlue * blue;
            // Opaque black gives 1, while white or fully transparent pixels give 0. Opaque pure
            // red gives 1 - 0.2126 = 0.7874.
            grid.ink[cellIndex(r, c, size.width)] = (1.0f - luminance) * alpha;
        }
    }
    return grid;
}

std::vector<Polyline> traceInkGrid(const RasterInkGrid& grid)
{
    if (grid.width < 2 || grid.height < 2) return {};
    std::vector<Segment> segments = SegmentCollector(grid).collect();
    const EndpointIndex index = indexEndpoints(segments);

    std::vector<Polyline> paths;
    paths.reserve(std::min(segments.size(), kRasterTracePathCap));
    for (Segment& segment : segments) {
        // The cap counts kept outlines in the order they are found, before sorting by length.
        if (paths.size() >= kRasterTracePathCap) break;
        if (segment.used) continue;
        Polyline simplified = simplifyPolyline(joinFrom(segments, index, segment));
        // Length is measured after simplification. The segments of a dropped outline stay used, so
        // it is not built again from another of its segments.
        if (simplified.size() < 2 || polylineLength(simplified) < kRasterTraceShortestPolyline) continue;
        paths.push_back(std::move(simplified));
    }

    // Measured once up front, so the sort does not walk the points at each comparison.
    std::vector<float> lengths(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        lengths[i] = polylineLength(paths[i]);
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; });
    std::vector<Polyline> sorted;
    sorted.reserve(paths.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(paths[i]));
    return sorted;
}

namespace {

// The ink grid of the decoded picture; throws the tracer's decode and size errors.
RasterInkGrid sampleRasterPicture(SharedPictureDecode& picture)
{
    const DecodedImage& image = picture.image();
    const std::filesystem::path& path = picture.file();
    // Tested before the size, so a picture without pixels is reported as a decode failure rather
    // than as too small.
    if (image.empty()) throw std::runtime_error(std::string(kRasterDecodeFailedPrefix) + path.string());
    if (image.width < 2 || image.height < 2)
        throw std::runtime_error(std::string(kRasterTooSmallPrefix) + path.string());
    return sampleRasterInk(image.pixels.get(), image.width, image.height);
}

} // namespace

std::vector<Polyline> traceRasterPaths(const std::filesystem::path& path, const ProjectFolder& project)
{
    RasterInkGrid grid;
    {
        // The pixels are released once sampled, before the outline is traced.
        SharedPictureDecode picture(path, project);
        grid = sampleRasterPicture(picture);
    }
    return traceInkGrid(grid);
}

// The decode belongs to the caller, so its pixels are not released here before tracing.
std::vector<Polyline> traceRasterPaths(SharedPictureDecode& picture)
{
    return traceInkGrid(sampleRasterPicture(picture));
}

} // namespace kavro_engine
