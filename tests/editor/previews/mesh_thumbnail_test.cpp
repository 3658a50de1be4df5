// CPU thumbnails: the written PNG's size, background, material alpha, flip and edge decimation.

#include "editor/previews/mesh_thumbnail.hpp"

#include "assets/image_decode.hpp"
#include "mesh/preview_mesh.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kavro_engine {
namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const
    {
        return pixels.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
    int countAlpha(int alpha) const
    {
        int count = 0;
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            count += pixels[i] == alpha ? 1 : 0;
        return count;
    }
};

Decoded decode(const std::filesystem::path& path)
{
    Decoded image;
    const DecodedImage decoded = decodeImageFile(path, ProjectFolder((path).parent_path()));
    if (!decoded.pixels) return image;
    image.width = decoded.width;
    image.height = decoded.height;
    image.pixels.assign(decoded.pixels.get(),
                        decoded.pixels.get() + static_cast<std::size_t>(image.width * image.height * 4));
    return image;
}

// A right triangle in the upper half of a unit box, with one material of the given alpha.
PreviewMesh upperTriangle(float alpha)
{
    PreviewMesh mesh;
    mesh.vertices = {{-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    mesh.triangles = {{0, 1, 2}};
    PreviewMaterial material;
    material.baseColor = {1.0f, 0.5f, 0.0f, alpha};
    mesh.materials = {material};
    mesh.triangleMaterials = {0};
    return mesh;
}

TEST(MeshThumbnail, RefusesAnEmptySizeAndWritesNothing)
{
    test::TempDir dir;
    const PreviewMesh mesh = upperTriangle(1.0f);
    EXPECT_FALSE(renderMeshThumbnail(mesh, dir / "zero-width.png", false, 0, 10, true));
    EXPECT_FALSE(renderMeshThumbnail(mesh, dir / "zero-height.png", false, 10, 0, true));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(MeshThumbnail, EdgesWithoutTrianglesWriteATransparentImageInANewFolder)
{
    test::TempDir dir;
    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 1, 0}};
    mesh.edges = {{0, 1}};
    const std::filesystem::path output = dir / "new" / "folder" / "thumbnail.png";
    ASSERT_TRUE(renderMeshThumbnail(mesh, output, false, 1024, 768, true));
    const Decoded image = decode(output);
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 768);
    EXPECT_EQ(image.countAlpha(0), 1024 * 768);
    EXPECT_FALSE(std::filesystem::exists(dir / "new" / "folder" / "thumbnail.png.tmp"));
}

TEST(MeshThumbnail, MaterialAlphaIsScaledAndClamped)
{
    struct Case {
        float alpha;
        int expected;
    };
    const Case cases[] = {{1.0f, 219}, {0.0f, 63}};
    for (const Case& c : cases) {
        test::TempDir dir;
        ASSERT_TRUE(renderMeshThumbnail(upperTriangle(c.alpha), dir / "t.png", false, 64, 48, false));
        const Decoded image = decode(dir / "t.png");
        // Every pixel is either background or triangle.
        EXPECT_GT(image.countAlpha(c.expected), 0) << c.alpha;
        EXPECT_EQ(image.countAlpha(c.expected) + image.countAlpha(0), 64 * 48) << c.alpha;
    }
}

TEST(MeshThumbnail, TriangleWithoutMaterialLeavesNoTrace)
{
    test::TempDir dir;
    PreviewMesh mesh = upperTriangle(1.0f);
    mesh.triangleMaterials.clear();
    ASSERT_TRUE(renderMeshThumbnail(mesh, dir / "t.png", false, 64, 48, false));
    EXPECT_EQ(decode(dir / "t.png").countAlpha(0), 64 * 48);
}

TEST(MeshThumbnail, FlipYMirrorsTopToBottom)
{
    test::TempDir dir;
    const PreviewMesh mesh = upperTriangle(1.0f);
    ASSERT_TRUE(renderMeshThumbnail(mesh, dir / "up.png", false, 64, 48, false));
    ASSERT_TRUE(renderMeshThumbnail(mesh, dir / "down.png", true, 64, 48, false));
    const Decoded up = decode(dir / "up.png");
    const Decoded down = decode(dir / "down.png");
    // The triangle lies above the vertical centre unflipped; the vertices' centre is at y 0.
    EXPECT_EQ(up.at(20, 16)[3], 219);
    EXPECT_EQ(up.at(20, 40)[3], 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(up.at(x, y)[3], down.at(x, 47 - y)[3]) << x << "," << y;
}

// Short horizontal edges at distinct heights, one per row band: the count of dark rows tells how
// many edges were drawn.
int drawnEdgeRows(std::size_t edgeCount)
{
    PreviewMesh mesh;
    // A narrow box lets the height decide the scale.
    mesh.boundsWidth = 0.001f;
    mesh.boundsHeight = 1.0f;
    // One triangle so that edges are drawn at all, without a material so it leaves no trace.
    mesh.vertices = {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh.triangles = {{0, 1, 2}};
    for (std::size_t e = 0; e < edgeCount; ++e) {
        const float y = -0.5f + static_cast<float>(e) / static_cast<float>(edgeCount);
        const auto first = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({-0.1f, y, 0});
        mesh.vertices.push_back({0.1f, y, 0});
        mesh.edges.push_back({first, first + 1});
    }
    test::TempDir dir;
    // 24 pixels of margin plus one row of 4 pixels per edge keeps the lines apart.
    const int height = static_cast<int>(edgeCount) * 4 + 24;
    if (!renderMeshThumbnail(mesh, dir / "e.png", false, 64, height, true)) return -1;
    const Decoded image = decode(dir / "e.png");
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height; ++y) {
        const bool dark = image.at(32, y)[3] != 0;
        if (dark && !inLine) ++lines;
        inLine = dark;
    }
    return lines;
}

TEST(MeshThumbnail, DenseEdgesAreDecimatedByTheStride)
{
    EXPECT_EQ(drawnEdgeRows(2399), 2399);
    EXPECT_EQ(drawnEdgeRows(2400), 1200);
}

} // namespace
} // namespace kavro_engine
