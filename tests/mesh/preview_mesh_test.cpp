// The preview mesh record: defaults and the usability rule.

#include "mesh/preview_mesh.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Builds mesh and material records by hand and checks their starting values and when a mesh counts
// as drawable.
TEST(PreviewMesh, DefaultsAreUnitBoundsInXyAndNotDrawable)
{
    const PreviewMesh mesh;
    EXPECT_EQ(mesh.boundsWidth, 1.0f);
    EXPECT_EQ(mesh.boundsHeight, 1.0f);
    EXPECT_EQ(mesh.previewPlaneAxis, 0);
    EXPECT_EQ(mesh.previewPlaneRotation, Vec3{});
    EXPECT_EQ(mesh.rasterWidth, 0);
    EXPECT_EQ(mesh.rasterHeight, 0);
    EXPECT_EQ(mesh.generation, 0u);
    EXPECT_TRUE(mesh.statusText.empty());
    EXPECT_FALSE(mesh.isDrawable());

    const PreviewMaterial material;
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(material.baseColor, (Color4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(material.textureIndex, -1);
    EXPECT_TRUE(material.doubleSided);
    EXPECT_TRUE(material.filled);
}

// Each mesh is shown to be drawable before its status text is set, so the text alone turns the
// answer to false while the edges or pixels are still there.
TEST(PreviewMesh, DrawableNeedsEdgesOrRasterAndNoStatus)
{
    PreviewMesh lines;
    lines.vertices = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(PreviewMesh::isDrawable(lines)) << "vertices without edges";
    lines.edges = {{0, 1}};
    EXPECT_TRUE(PreviewMesh::isDrawable(lines));
    lines.statusText = "OBJ contains no drawable edges";
    EXPECT_FALSE(lines.isDrawable());

    PreviewMesh raster;
    raster.rasterWidth = 1;
    raster.rasterHeight = 1;
    // One pixel fills the 1 by 1 raster, so the size and the pixel count agree.
    raster.rasterPixels = {0xff000000u};
    EXPECT_TRUE(raster.isDrawable());
    raster.statusText = "Raster load failed: x.png";
    EXPECT_FALSE(raster.isDrawable());
}

} // namespace
} // namespace kavro_engine
