// Polygons of a grown tree and the PreviewMesh built from them.

#include "procedural/arbaro_mesh.hpp"

#include "document/rotation_math.hpp"
#include "mesh/mesh_edges.hpp"
#include "procedural/procedural_constants.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>

namespace kavro_engine {
namespace {

// Disc leaves read their triangle count from the shape name, and the trunk's cross-section grows with
// its lobes and smoothness; counts past these would only exhaust memory and are cut to them.
constexpr int32_t kTreeMaxDiscLeafTriangles = 1024;
// Materials, leaf shapes and semantic groups of a tree mesh.
constexpr std::string_view kTreeTrunkMaterialId = "trunk";
constexpr std::string_view kTreeTrunkMaterialName = "Trunk";
constexpr std::string_view kTreeStemsMaterialId = "stems";
constexpr std::string_view kTreeStemsMaterialName = "Stems";
constexpr std::string_view kTreeLeavesMaterialId = "leaves";
constexpr std::string_view kTreeLeavesMaterialName = "Leaves";
constexpr std::string_view kTreeDiscLeafPrefix = "disc";
constexpr std::string_view kTreeGroupIdPrefix = "branch-";
constexpr std::string_view kTreeTrunkGroupName = "Trunk";
constexpr std::string_view kTreeBranchGroupNamePrefix = "Branch ";

// A ring whose radius falls below this is closed to a single point by emitRing instead of being
// drawn as a circle.
constexpr float kTipRadius = 0.000001f;
// Floor for the preview's width and height, so a flat or single-point tree still gets a size above
// zero.
constexpr float kMinimumBounds = 0.001f;
// Faces handled between two cancel checks in buildTreePreviewMesh; the callback goes through a
// std::function, so it is not asked for each face.
constexpr std::size_t kFaceCancelCheckInterval = 65536;

// ---- Polygons ----

// Stores a tree point with the axis change; a coordinate that came out undefined or infinite from
// degenerate parameters is stored as 0 so that no vertex is ever non-finite.
void pushVertex(TreePolygonMesh& mesh, const Vec3& point)
{
    const auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    mesh.vertices.push_back({finite(point.x), finite(point.z), finite(point.y)});
}

// Each face is tagged with mesh.currentStem, so a traversal has to set that field before it emits
// anything for a stem. For a triangle the caller passes the third corner again as d, and readers
// go by cornerCount.
void pushFace(TreePolygonMesh& mesh, int32_t cornerCount, int64_t a, int64_t b, int64_t c, int64_t d)
{
    mesh.faces.push_back({cornerCount, {a, b, c, d}, mesh.currentStem});
}

// Lives for one stem only: a count of 0 means there is no earlier ring to join to, so the first
// ring adds vertices but no faces.
struct StemRingState {
    int32_t ringCount = 0;
};

// One cross-section ring of a stem, joined to the ring emitted before it.
void emitRing(ArbaroParams& params, const ArbaroStem& stem, TreePolygonMesh& mesh, StemRingState& state, float radius,
              const ArbaroTransform& orientation, const Vec3& centre, std::size_t subsegmentCount)
{
    const int64_t n = stem.levelParams->ringPoints;
    const auto base = static_cast<int64_t>(mesh.vertices.size());
    // The join takes the ring before to be the n vertices directly ahead of base, so nothing else
    // may be pushed between two rings of a stem. After a ring closed to one vertex these indices
    // reach further back than that ring, even below zero; buildTreePreviewMesh drops faces with an
    // index outside the vertex list.
    const int64_t previous = base - n;
    // Written as a negated comparison so that a NaN radius also takes the tip branch. The tip adds
    // one vertex and a fan of n triangles: with n = 4 and base = 20 the first face is (20, 17, 16)
    // and the last, wrapping round, is (20, 16, 19).
    if (!(radius >= kTipRadius)) {
        pushVertex(mesh, centre);
        if (state.ringCount > 0) {
            for (int64_t k = 0; k < n; ++k)
                pushFace(mesh, 3, base, previous + (k + 1) % n, previous + k, previous + k);
        }
        ++state.ringCount;
        return;
    }

    const bool trunk = stem.level == 0;
    // Lobes and random variation apply to level 0 only; rings of other levels are plain circles.
    const bool lobed = trunk && params.lobes != 0;
    const bool varied = trunk && (params.lobes != 0 || params.trunkScaleVariation != 0.0f);
    const auto lobes = static_cast<float>(params.lobes);
    const auto subsegments = static_cast<float>(subsegmentCount);
    for (int64_t k = 0; k < n; ++k) {
        float angle = static_cast<float>(k) * 360.0f / static_cast<float>(n);
        // Turns the outline so that the cosine below is shifted by the same 10 degrees for any
        // lobe count. With 5 lobes, point 0 sits at -2 degrees and the cosine sees 5 * -2 = -10.
        // The lobes != 0 test in lobed also keeps this division defined.
        if (lobed) angle -= 10.0f / lobes;
        float distance = radius;
        if (varied) {
            // The random number is asked for once per point, so the sequence follows the order in
            // which vertices are emitted; reordering rings or points changes which point gets
            // which value.
            const float variation = params.treeRandom.spread(params.trunkScaleVariation);
            // The variation is shared out over the segment's subsegments, so finer segments get
            // smaller bumps per ring. A segment without subsegments can still emit its first ring,
            // hence the zero test.
            const float scaled = subsegments != 0.0f ? variation / subsegments : 0.0f;
            distance =
                (scaled + 1.0f) * radius * (params.lobeDepth * std::cos(lobes * angle * kDegreesToRadians) + 1.0f);
        }
        const float radians = angle * kDegreesToRadians;
        // The ring lies in the segment's local XY plane. The segment's rotation is kept but its
        // translation is replaced by the ring's own centre, since all subsegments of a segment
        // share one transform.
        ArbaroTransform placed = orientation;
        placed.t = centre;
        pushVertex(mesh, placed.apply({distance * std::cos(radians), distance * std::sin(radians), 0.0f}));
    }
    if (state.ringCount > 0) {
        for (int64_t k = 0; k < n; ++k) {
            // The modulo closes the tube: with n = 4, point 3 is joined back to point 0.
            const int64_t next = (k + 1) % n;
            pushFace(mesh, 4, base + k, base + next, previous + next, previous + k);
        }
    }
    ++state.ringCount;
}

void emitStemRings(ArbaroParams& params, const ArbaroStem& stem, int32_t index, TreePolygonMesh& mesh)
{
    mesh.currentStem = index;
    StemRingState state;
    for (const ArbaroSegment& segment : stem.segments) {
        // Only the stem's very first ring comes from a segment's lower end. Later segments begin
        // where the previous ring was emitted, so another ring there would double it.
        if (state.ringCount == 0) {
            // A clone starts at 90 percent of its lower radius, which keeps its first ring inside
            // a stem of the same radius at that place.
            const float radius = stem.isClone ? segment.lowerRadius * 0.9f : segment.lowerRadius;
            emitRing(params, stem, mesh, state, radius, segment.transform, segment.transform.t,
                     segment.subsegments.size());
        }
        for (const ArbaroSubsegment& subsegment : segment.subsegments)
            emitRing(params, stem, mesh, state, subsegment.radius, segment.transform, subsegment.position,
                     segment.subsegments.size());
    }
}

// State shared by the whole recursion. The counter runs on across all trunks, so stem numbers are
// unique within the tree.
struct StemVisit {
    ArbaroTree& tree;
    TreePolygonMesh& mesh;
    std::vector<TreeStemRecord>& stems;
    const TreeCancelCheck& cancelled;
    int32_t counter = 0;
};

// Numbers a stem before its descendants but emits its rings after them. A trunk with children A
// and B, without clones or grandchildren, gets numbers 0, 1 and 2, while the faces come out as A,
// B, trunk. A false return unwinds the whole recursion and leaves the output partly filled.
bool visitStemForRings(StemVisit& visit, const ArbaroStem& stem, int32_t parentIndex)
{
    if (visit.cancelled && visit.cancelled()) return false;
    const int32_t index = visit.counter++;
    // The record has to land at position index, because parent links, clusters and semantic groups
    // all look stems up by that number; this holds when the list starts out empty.
    visit.stems.push_back({stem.transform, parentIndex});
    for (const auto& child : stem.children)
        if (!visitStemForRings(visit, *child, index)) return false;
    // A clone is recorded as a child of the stem that holds it, so it counts as one level deeper
    // in computeTreeDepth.
    for (const auto& clone : stem.clones)
        if (!visitStemForRings(visit, *clone, index)) return false;
    emitStemRings(visit.tree.params, stem, index, visit.mesh);
    return true;
}

// ---- Leaves ----

struct LeafTemplate {
    std::vector<Vec3> points;
    std::vector<std::array<int32_t, 3>> triangles;
};

// Builds an icosahedron of 12 points and 20 triangles with radius 0.5, centred at z = 0.5 so that
// its surface passes through the leaf's origin. The stem length plays no part in this shape.
LeafTemplate sphereLeaf(const ArbaroParams& params)
{
    const float q = std::sqrt(5.0f);
    const float c = std::sqrt(2.0f / (5.0f - q));
    // The corners are permutations of (0, a, b) around the centre. Here a is about 0.263 and b
    // about 0.425, and a * a + b * b = 0.25 gives the radius of 0.5.
    const float a = (q - 1.0f) * 0.5f * c * 0.5f;
    const float b = c * 0.5f;
    LeafTemplate leaf;
    leaf.points = {{0.0f, a, 0.5f - b},  {b, 0.0f, 0.5f - a},  {-a, b, 0.5f},        {0.0f, a, b + 0.5f},
                   {-b, 0.0f, 0.5f - a}, {-a, -b, 0.5f},       {0.0f, -a, 0.5f - b}, {b, 0.0f, a + 0.5f},
                   {a, b, 0.5f},         {0.0f, -a, b + 0.5f}, {-b, 0.0f, a + 0.5f}, {a, -b, 0.5f}};
    for (Vec3& point : leaf.points) {
        // Only x takes the extra width factor, so a leafScaleX other than 1 stretches the sphere
        // into an ellipsoid.
        point.x *= params.leafScale * params.leafScaleX;
        point.y *= params.leafScale;
        point.z *= params.leafScale;
    }
    leaf.triangles = {{0, 1, 6},  {0, 6, 4},  {1, 8, 7},  {1, 7, 11}, {2, 3, 0},  {2, 3, 8}, {3, 9, 7},
                      {3, 10, 9}, {4, 10, 2}, {4, 5, 10}, {5, 6, 11}, {5, 11, 9}, {0, 8, 1}, {6, 1, 11},
                      {6, 5, 4},  {0, 4, 2},  {7, 8, 3},  {10, 3, 2}, {10, 5, 9}, {9, 11, 7}};
    return leaf;
}

// A leaf outline of N + 2 points in the leaf's XZ plane, rounder at the stalk and pointed at the tip.
LeafTemplate discLeaf(const ArbaroParams& params, int32_t triangleCount)
{
    const int32_t pointCount = triangleCount + 2;
    const float k = std::log(1.2f);
    // Chosen so that the correction added to the sine below vanishes at an angle of pi as it does
    // at 0, which makes both halves of the outline meet on the axis. The value is about 6.24.
    const float q = std::log(4.141593f) * 0.8f / k - std::sin(std::numbers::pi_v<float>);
    LeafTemplate leaf;
    leaf.points.reserve(static_cast<std::size_t>(pointCount));
    for (int32_t j = 0; j < pointCount; ++j) {
        // The angle starts at the tip, where z is (1 + leafStemLength) * leafScale, and passes the
        // stalk end at pi, where z is leafStemLength * leafScale.
        const float a = 2.0f * static_cast<float>(j) * std::numbers::pi_v<float> / static_cast<float>(pointCount);
        float s = std::sin(a);
        const float c = std::cos(a);
        // The first half bends the sine towards the stalk: the half width before scaling is about
        // 0.39 at 3/4 pi but only about 0.21 at 1/4 pi. The other half applies the same curve to
        // the mirrored angle b with the opposite sign, so the leaf is symmetric. At exactly pi the
        // plain sine, practically 0, is kept.
        if (a < std::numbers::pi_v<float>) {
            s = s - ((std::log(a + 1.0f) * 0.8f / k - s) - q * a / std::numbers::pi_v<float>);
        } else if (a > std::numbers::pi_v<float>) {
            const float b = 2.0f * std::numbers::pi_v<float> - a;
            s = s + ((std::log(b + 1.0f) * 0.8f / k - std::sin(b)) - q * b / std::numbers::pi_v<float>);
        }
        leaf.points.push_back({s * 0.5f * params.leafScaleX * params.leafScale, 0.0f,
                               (c * 0.5f + params.leafStemLength + 0.5f) * params.leafScale});
    }
    // Fills the outline with a zigzag strip, advancing in turn from the low end h and from the
    // high end, where f stays e + 1. For 4 triangles over 6 points this gives (0, 1, 5), (1, 4,
    // 5), (1, 2, 4) and (2, 3, 4).
    int32_t h = 0;
    int32_t e = triangleCount;
    int32_t f = triangleCount + 1;
    leaf.triangles.reserve(static_cast<std::size_t>(triangleCount));
    for (int32_t i = 0; i < triangleCount; ++i) {
        if (i % 2 == 0) {
            leaf.triangles.push_back({h, h + 1, f});
            ++h;
        } else {
            leaf.triangles.push_back({h, e, f});
            --e;
            --f;
        }
    }
    return leaf;
}

// A shape name that is not the sphere's counts as a disc; discLeafTriangleCount supplies a count
// for any text.
LeafTemplate leafTemplate(const ArbaroParams& params)
{
    if (params.leafShape == kTreeSphereLeafShape) return sphereLeaf(params);
    return discLeaf(params, discLeafTriangleCount(params.leafShape));
}

void emitLeaf(const LeafTemplate& shape, const ArbaroLeaf& leaf, TreePolygonMesh& mesh)
{
    // Set by the first leaf alone. buildTreePreviewMesh treats every face from here on as a leaf,
    // so the stem pass has to be finished before the leaf pass begins.
    if (mesh.firstLeafFace == -1) mesh.firstLeafFace = static_cast<int64_t>(mesh.faces.size());
    ++mesh.leafCount;
    const auto base = static_cast<int64_t>(mesh.vertices.size());
    for (const Vec3& point : shape.points)
        pushVertex(mesh, leaf.transform.apply(point));
    for (const auto& triangle : shape.triangles)
        pushFace(mesh, 3, base + triangle[0], base + triangle[1], base + triangle[2], base + triangle[2]);
}

// Counts the leaves of a stem and everything below it, so that emitTreeLeaves can reserve its
// memory in one go.
std::size_t countLeaves(const ArbaroStem& stem)
{
    std::size_t count = stem.leaves.size();
    for (const auto& child : stem.children)
        count += countLeaves(*child);
    for (const auto& clone : stem.clones)
        count += countLeaves(*clone);
    return count;
}

struct LeafVisit {
    TreePolygonMesh& mesh;
    const LeafTemplate& shape;
    const TreeCancelCheck& cancelled;
    int32_t counter = 0;
};

// Has to number stems exactly as visitStemForRings does: own number first, then children, then
// clones. If one traversal changes without the other, leaves end up in the cluster and semantic
// group of a different stem.
bool visitStemForLeaves(LeafVisit& visit, const ArbaroStem& stem)
{
    if (visit.cancelled && visit.cancelled()) return false;
    const int32_t index = visit.counter++;
    for (const auto& child : stem.children)
        if (!visitStemForLeaves(visit, *child)) return false;
    for (const auto& clone : stem.clones)
        if (!visitStemForLeaves(visit, *clone)) return false;
    // Set after the recursion, because the descendants have put their own numbers into this field.
    visit.mesh.currentStem = index;
    for (const ArbaroLeaf& leaf : stem.leaves)
        emitLeaf(visit.shape, leaf, visit.mesh);
    return true;
}

// ---- Edges ----

std::vector<PreviewMaterial> treeMaterials()
{
    const auto material = [](std::string_view id, std::string_view name, Color4 color) {
        PreviewMaterial result;
        result.id = std::string(id);
        result.name = std::string(name);
        result.baseColor = color;
        result.textureIndex = -1;
        // Disc leaves are flat outlines without a back of their own, so they have to show from
        // both sides.
        result.doubleSided = true;
        result.filled = true;
        return result;
    };
    // The order is fixed: triangles refer to these materials by position through the three index
    // constants below.
    return {material(kTreeTrunkMaterialId, kTreeTrunkMaterialName, {0.3f, 0.2f, 0.2f, 1.0f}),
            material(kTreeStemsMaterialId, kTreeStemsMaterialName, {0.6f, 0.6f, 0.6f, 1.0f}),
            material(kTreeLeavesMaterialId, kTreeLeavesMaterialName, {0.1f, 0.6f, 0.1f, 1.0f})};
}

constexpr int32_t kTrunkMaterial = 0;
constexpr int32_t kStemsMaterial = 1;
constexpr int32_t kLeavesMaterial = 2;

// Measures the width and height in X and Y only. An empty mesh keeps the bounds it was created
// with.
void computeBounds(PreviewMesh& mesh)
{
    if (mesh.vertices.empty()) return;
    float minX = mesh.vertices[0].x;
    float maxX = minX;
    float minY = mesh.vertices[0].y;
    float maxY = minY;
    for (const Vec3& vertex : mesh.vertices) {
        minX = std::min(minX, vertex.x);
        maxX = std::max(maxX, vertex.x);
        minY = std::min(minY, vertex.y);
        maxY = std::max(maxY, vertex.y);
    }
    // Extents of vertices near the f32 limits may overflow; they stay at the largest finite size.
    const auto extent = [](float low, float high) {
        const float size = high - low;
        if (!std::isfinite(size)) return std::numeric_limits<float>::max();
        return size > kMinimumBounds ? size : kMinimumBounds;
    };
    mesh.boundsWidth = extent(minX, maxX);
    mesh.boundsHeight = extent(minY, maxY);
}

// Needs the complete edge set, so it runs after all faces are added. Slot i of an entry belongs to
// the side from corner i to the next, and the entries stay parallel to mesh.triangles.
void fillTriangleEdges(PreviewMesh& mesh, const EdgeSet& edges)
{
    mesh.triangleEdges.reserve(mesh.triangles.size());
    for (const MeshTriangle& triangle : mesh.triangles) {
        mesh.triangleEdges.push_back({edges.find(triangle[0], triangle[1]), edges.find(triangle[1], triangle[2]),
                                      edges.find(triangle[2], triangle[0])});
    }
}

// Starts inverted, with the minimum at the largest float and the maximum at the lowest, so the
// first point sets all four sides.
struct GroupBounds {
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = -std::numeric_limits<float>::max();
    float maxY = -std::numeric_limits<float>::max();
    bool touched = false;

    void widen(const PreviewMesh& mesh, uint32_t vertex)
    {
        if (vertex >= mesh.vertices.size()) return;
        const Vec3& point = mesh.vertices[vertex];
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
        touched = true;
    }
};

void computeGroupBounds(const PreviewMesh& mesh, SemanticGroup& group)
{
    GroupBounds bounds;
    for (uint32_t edge : group.edgeIndices) {
        if (edge >= mesh.edges.size()) continue;
        for (uint32_t vertex : mesh.edges[edge])
            bounds.widen(mesh, vertex);
    }
    for (uint32_t triangle : group.triangleIndices) {
        if (triangle >= mesh.triangles.size()) continue;
        for (uint32_t vertex : mesh.triangles[triangle])
            bounds.widen(mesh, vertex);
    }
    // A stem that got no geometry keeps its group's default bounds instead of the inverted start
    // values.
    if (!bounds.touched) return;
    group.minX = bounds.minX;
    group.minY = bounds.minY;
    group.maxX = bounds.maxX;
    group.maxY = bounds.maxY;
}

} // namespace

bool emitTreeStems(ArbaroTree& tree, TreePolygonMesh& mesh, std::vector<TreeStemRecord>& stems,
                   const TreeCancelCheck& cancelled)
{
    // The visit counts from 0, so the stem list passed in should be empty for numbers and
    // positions to agree. Trunks get -1 as their parent.
    StemVisit visit{tree, mesh, stems, cancelled};
    for (const auto& trunk : tree.trunks)
        if (!visitStemForRings(visit, *trunk, -1)) return false;
    return true;
}

int32_t computeTreeDepth(const std::vector<TreeStemRecord>& stems)
{
    // The limit also ends the walk should the parent links form a loop. A trunk gives 0, its child
    // 1 and that child's child 2.
    constexpr int32_t kMaximumSteps = 16;
    const auto count = static_cast<int64_t>(stems.size());
    int32_t depth = 0;
    for (const TreeStemRecord& record : stems) {
        int32_t steps = 0;
        int64_t parent = record.parentIndex;
        while (parent >= 0 && parent < count && steps < kMaximumSteps) {
            ++steps;
            parent = stems[static_cast<std::size_t>(parent)].parentIndex;
        }
        depth = std::max(depth, steps);
    }
    return depth;
}

bool emitTreeLeaves(const ArbaroTree& tree, TreePolygonMesh& mesh, const TreeCancelCheck& cancelled)
{
    const LeafTemplate shape = leafTemplate(tree.params);
    std::size_t leafCount = 0;
    for (const auto& trunk : tree.trunks)
        leafCount += countLeaves(*trunk);
    mesh.vertices.reserve(mesh.vertices.size() + leafCount * shape.points.size());
    mesh.faces.reserve(mesh.faces.size() + leafCount * shape.triangles.size());
    LeafVisit visit{mesh, shape, cancelled};
    for (const auto& trunk : tree.trunks)
        if (!visitStemForLeaves(visit, *trunk)) return false;
    return true;
}

int32_t discLeafTriangleCount(std::string_view leafShape)
{
    constexpr int32_t kDefaultTriangles = 6;
    // Five characters is the shortest name with something after the prefix, so a bare "disc" gives
    // the default as well.
    if (leafShape.size() < 5 || leafShape.substr(0, kTreeDiscLeafPrefix.size()) != kTreeDiscLeafPrefix)
        return kDefaultTriangles;
    std::size_t position = kTreeDiscLeafPrefix.size();
    // The cast matters because the character functions are undefined for negative char values.
    while (position < leafShape.size() && std::isspace(static_cast<unsigned char>(leafShape[position])))
        ++position;
    bool negative = false;
    if (position < leafShape.size() && (leafShape[position] == '+' || leafShape[position] == '-')) {
        negative = leafShape[position] == '-';
        ++position;
    }
    int64_t value = 0;
    while (position < leafShape.size() && std::isdigit(static_cast<unsigned char>(leafShape[position]))) {
        // Capping at each digit keeps a long number from overflowing: "disc5000" goes 5, 50, 500,
        // 1024.
        value = std::min<int64_t>(value * 10 + (leafShape[position] - '0'), kTreeMaxDiscLeafTriangles);
        ++position;
    }
    if (negative) value = -value;
    // Text without digits leaves 0 and a minus sign gives a negative count; both become 1, so
    // "discx" and "disc-3" each yield one triangle.
    return static_cast<int32_t>(std::max<int64_t>(value, 1));
}

bool buildTreePreviewMesh(const TreePolygonMesh& polygons, PreviewMesh& mesh, const TreeCancelCheck& cancelled)
{
    mesh = PreviewMesh();
    mesh.materials = treeMaterials();
    // Vertices are copied one to one, so the face corners remain valid indices. With the swap made
    // in pushVertex, a tree point (x, y, z) arrives here as (x, -z, y), which puts up at negative
    // Y.
    mesh.vertices.reserve(polygons.vertices.size());
    for (const Vec3& vertex : polygons.vertices)
        mesh.vertices.push_back({vertex.x, -vertex.y, vertex.z});

    const auto vertexCount = static_cast<int64_t>(mesh.vertices.size());
    // Without leaves the boundary is the face count, so no face takes the leaf material.
    const std::size_t leafBoundary =
        polygons.firstLeafFace >= 0 ? static_cast<std::size_t>(polygons.firstLeafFace) : polygons.faces.size();
    EdgeSet edgeSet(polygons.faces.size() * 2);
    mesh.triangles.reserve(polygons.faces.size() * 2);
    mesh.edges.reserve(polygons.faces.size() * 2);
    for (std::size_t faceIndex = 0; faceIndex < polygons.faces.size(); ++faceIndex) {
        // The first check comes at face 0, before any work. On cancel the mesh is left without
        // triangle edges and bounds.
        if (faceIndex % kFaceCancelCheckInterval == 0 && cancelled && cancelled()) return false;
        const TreePolygonFace& face = polygons.faces[faceIndex];
        const int32_t count = face.cornerCount;
        if (count != 3 && count != 4) continue;
        bool inRange = true;
        for (int32_t e = 0; e < count; ++e)
            inRange = inRange && face.corners[static_cast<std::size_t>(e)] >= 0 &&
                      face.corners[static_cast<std::size_t>(e)] < vertexCount;
        // Joins that follow a closed ring can refer to vertices that do not exist; such a face is
        // dropped whole, before its indices are narrowed to 32 bits.
        if (!inRange) continue;

        int32_t material = kLeavesMaterial;
        // The face's position in the polygon list decides, so skipped faces do not shift the
        // boundary. Only stem 0 takes the trunk material; a second trunk has a higher number and
        // is drawn as a stem.
        if (faceIndex < leafBoundary) material = face.stem > 0 ? kStemsMaterial : kTrunkMaterial;
        const auto cluster = static_cast<uint32_t>(std::max(0, face.stem));
        std::array<uint32_t, 4> c{};
        for (int32_t e = 0; e < count; ++e)
            c[static_cast<std::size_t>(e)] = static_cast<uint32_t>(face.corners[static_cast<std::size_t>(e)]);
        const std::span<const uint32_t> corners(c.data(), static_cast<std::size_t>(count));

        // Triangles with a repeated corner are left out, together with their material and cluster,
        // so the three lists stay the same length.
        forEachFanTriangle(corners, [&](uint32_t a, uint32_t b, uint32_t d) {
            if (a == b || b == d || a == d) return;
            mesh.triangles.push_back({a, b, d});
            mesh.triangleMaterials.push_back(material);
            mesh.triangleClusters.push_back(cluster);
        });
        // Adjoining faces share sides, and an edge is stored once, so it belongs to the cluster of
        // the first face that brought it in.
        forEachRingSide(corners, [&](uint32_t a, uint32_t b) {
            if (appendNewEdge(mesh, edgeSet, a, b)) mesh.edgeClusters.push_back(cluster);
        });
    }
    fillTriangleEdges(mesh, edgeSet);
    computeBounds(mesh);
    return true;
}

std::vector<SemanticGroup> buildTreeSemanticGroups(const PreviewMesh& mesh, const std::vector<TreeStemRecord>& stems)
{
    // Group i describes stem i, which is why a cluster number can be used directly as an index
    // below.
    std::vector<SemanticGroup> groups(stems.size());
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SemanticGroup& group = groups[i];
        group.id = std::string(kTreeGroupIdPrefix) + std::to_string(i);
        group.name =
            i == 0 ? std::string(kTreeTrunkGroupName) : std::string(kTreeBranchGroupNamePrefix) + std::to_string(i);
        if (stems[i].parentIndex >= 0)
            group.parentId = std::string(kTreeGroupIdPrefix) + std::to_string(stems[i].parentIndex);
    }
    for (std::size_t i = 0; i < mesh.edgeClusters.size(); ++i) {
        const uint32_t cluster = mesh.edgeClusters[i];
        // A cluster without a matching stem record is left out of the groups.
        if (cluster < groups.size()) groups[cluster].edgeIndices.push_back(static_cast<uint32_t>(i));
    }
    for (std::size_t i = 0; i < mesh.triangleClusters.size(); ++i) {
        const uint32_t cluster = mesh.triangleClusters[i];
        if (cluster < groups.size()) groups[cluster].triangleIndices.push_back(static_cast<uint32_t>(i));
    }
    // Has to come last, since the bounds are gathered from the edge and triangle lists filled
    // above.
    for (SemanticGroup& group : groups)
        computeGroupBounds(mesh, group);
    return groups;
}

} // namespace kavro_engine
