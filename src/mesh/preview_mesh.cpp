// The usability rule shared by the preview-mesh cache, procedural results and the editor.

#include "mesh/preview_mesh.hpp"

namespace kavro_engine {

bool PreviewMesh::isDrawable() const
{
    if (!statusText.empty()) return false;
    if (!vertices.empty() && !edges.empty()) return true;
    return !rasterPixels.empty();
}

} // namespace kavro_engine
