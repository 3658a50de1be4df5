// When a loaded thumbnail ends a mesh preview's live view.

#include "editor/core/mesh_preview_pose.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kavro_engine {
namespace {

// Every case starts from the one pose that ends the wait and alters at most one field, so a
// failing case points at a single condition.
TEST(MeshPreviewPose, ALoadedThumbnailEndsTheLiveViewOnlyWhenItShowsThePoseAsItStands)
{
    struct Case {
        const char* name;
        std::function<void(MeshPreviewPose&)> change;
        bool ends;
    };
    const Case cases[] = {
        {"the submitted pose is rendered", [](MeshPreviewPose&) {}, true},
        {"no picture was asked for", [](MeshPreviewPose& p) { p.pngRequested = false; }, false},
        {"an older picture is rendered", [](MeshPreviewPose& p) { p.renderedRevision = 2; }, false},
        {"the pose turned since it was submitted", [](MeshPreviewPose& p) { p.revision = 4; }, false},
        {"a rotation drag is under way", [](MeshPreviewPose& p) { p.rotating = true; }, false},
        {"a pan drag is under way", [](MeshPreviewPose& p) { p.panning = true; }, false},
        {"a rotation waits to be submitted", [](MeshPreviewPose& p) { p.rotationDirty = true; }, false},
    };
    for (const Case& c : cases) {
        MeshPreviewPose pose;
        pose.live = true;
        pose.pngRequested = true;
        // Equal revisions mean the picture shows the current pose; the cases break this with a
        // rendered 2 behind the submitted 3, or a pose moved on to 4.
        pose.revision = 3;
        pose.submittedRevision = 3;
        pose.renderedRevision = 3;
        c.change(pose);
        // Read after the change, which may clear the flag, and before the call, which may clear it
        // too.
        const bool requested = pose.pngRequested;
        endThumbnailWait(pose);
        EXPECT_EQ(pose.live, !c.ends) << c.name;
        // A wait that goes on must leave the request as it was: still true for a rotation drag,
        // still false where no picture was asked for.
        EXPECT_EQ(pose.pngRequested, requested && !c.ends) << c.name;
    }
}

} // namespace
} // namespace kavro_engine
