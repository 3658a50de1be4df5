// The mesh preview pose's one rule kept outside the widget: when a loaded thumbnail ends its live view.

#include "editor/core/mesh_preview_pose.hpp"

namespace kavro_engine {

void endThumbnailWait(MeshPreviewPose& pose)
{
    if (!pose.pngRequested) return;
    if (pose.revision != pose.submittedRevision || pose.submittedRevision != pose.renderedRevision) return;
    if (pose.rotating || pose.panning || pose.rotationDirty) return;
    pose.live = false;
    pose.pngRequested = false;
}

} // namespace kavro_engine
