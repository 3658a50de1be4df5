// The one table of mesh y directions per asset kind.

#include "assets/mesh_orientation.hpp"

#include "procedural/procedural_constants.hpp"

namespace kavro_engine {

// Mesh direction follows from the asset kind alone, except for procedural assets, whose generator
// id must exactly equal the tree generator's to count as y-down.
bool generatorMeshIsYDown(std::string_view generatorId)
{
    return generatorId == kTreeGeneratorId;
}

bool meshIsYDown(const AssetRecord& asset)
{
    switch (asset.type) {
    case AssetKind::Svg: return true;
    case AssetKind::Procedural: return generatorMeshIsYDown(asset.generatorId);
    case AssetKind::Obj:
    case AssetKind::Gltf:
    case AssetKind::Raster:
    case AssetKind::Unknown:
    case AssetKind::Wav:
    case AssetKind::Mp3:
    case AssetKind::DepthSequence: return false;
    }
    // Reached only when the type matches no case above; the mesh is then not flipped.
    return false;
}

} // namespace kavro_engine
