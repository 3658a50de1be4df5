// Per-draw lookup of the objects' assets and meshes.

#include "render/object_geometry.hpp"

#include "assets/mesh_orientation.hpp"
#include "document/project_records.hpp"

namespace kavro_engine {

// Fills a list that runs parallel to the evaluated snapshots: every entry starts empty, and one is
// completed only after its snapshot, asset and mesh have passed their checks in turn. The raster
// test stands apart and reads nothing but the mesh.
bool isRasterTrace(const PreviewMesh& mesh)
{
    return !mesh.rasterPixels.empty() && !mesh.polylines.empty();
}

std::vector<ObjectGeometry> resolveObjectGeometry(const Project& project, const SceneEvaluation& evaluation,
                                                  const MeshLookup& lookup)
{
    std::vector<ObjectGeometry> result;
    resolveObjectGeometryInto(result, project, evaluation, lookup);
    return result;
}

void resolveObjectGeometryInto(std::vector<ObjectGeometry>& result, const Project& project,
                               const SceneEvaluation& evaluation, const MeshLookup& lookup)
{
    // Overwrites every old entry, so a reused list carries no pointers over from the previous
    // draw.
    result.assign(evaluation.objects.size(), ObjectGeometry{});
    for (size_t i = 0; i < evaluation.objects.size(); ++i) {
        const RenderObjectSnapshot& snapshot = evaluation.objects[i];
        if (!snapshot.visible) continue;
        const AssetRecord* asset = findAsset(project, snapshot.assetId);
        if (asset == nullptr || !asset->enabled) continue;
        // Calling an empty std::function throws, so an unset lookup counts as having no mesh.
        const PreviewMesh* mesh = lookup ? lookup(*asset) : nullptr;
        if (mesh == nullptr || !mesh->isDrawable()) continue;
        result[i] = {asset, mesh, meshIsYDown(*asset) ? -1.0f : 1.0f};
    }
}

} // namespace kavro_engine
