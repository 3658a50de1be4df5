// OBJ files whose shape makes the reader build far more than their text: each is refused by name from
// its weighing, holding little of the heap, or loads; and a shape no weighing counts is stopped by
// the load budget where its memory is spent, while the next load works.

#include "assets/preview_mesh_loaders.hpp"
#include "document/load_budget.hpp"
#include "mesh/mesh_constants.hpp"
// This test program counts its loads' heap as the programs do.
#include "document/load_budget_allocation.hpp"
#include "support/heap_peak.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kavro_engine {
namespace {

const std::string kOneTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

std::string linesOf(const std::string& line, std::size_t times)
{
    std::string text;
    text.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += line;
    return text;
}

TEST(ObjLoadBudget, ShapesOfTheReaderAreWeighedBeforeItBuildsThem)
{
    test::TempDir dir;
    test::writeFileText(dir / "many.mtl", linesOf("newmtl a\n", 65'537));
    test::writeFileText(dir / "one.mtl", "newmtl red\nKd 1 0 0\n");
    std::string polygon = "f";
    for (int corner = 1; corner <= 65; ++corner)
        polygon += " " + std::to_string(corner);
    const struct {
        const char* name;
        std::string text;
        std::string status; // empty: loads
        uint64_t mostHeldBytes;
    } cases[] = {
        {"materials.obj", "mtllib many.mtl\n" + kOneTriangle, "OBJ load failed: materials exceed the budget of 65536",
         3 * 590'000},
        {"empty-faces.obj", kOneTriangle + linesOf("f \n", 4'000'000),
         "OBJ load failed: faces exceed the budget of 4000000", 1 << 20},
        {"one-face.obj", linesOf("v 0 0 0\n", 65) + polygon + "\n", "", 1 << 20},
        // Below the corner budget, faces of 64 corners make more triangles than the budget allows.
        {"triangles.obj", linesOf("v 0 0 0\n", 64) + linesOf(polygon.substr(0, polygon.size() - 3) + "\n", 129'033),
         "OBJ load failed: triangles exceed the budget of 8000000", 1 << 20},
        {"normals.obj", kOneTriangle + linesOf("vn 0 0 1\n", 2'000'001),
         "OBJ load failed: normals exceed the budget of 2000000", 1 << 20},
        {"texcoords.obj", kOneTriangle + linesOf("vt 0 0\n", 2'000'001),
         "OBJ load failed: texture coordinates exceed the budget of 2000000", 1 << 20},
        {"material-uses.obj", kOneTriangle + linesOf("usemtl\n", 4'000'001),
         "OBJ load failed: material uses exceed the budget of 4000000", 1 << 20},
        // A missing library named on every line is looked for once, and no warning is kept for a line.
        {"libraries.obj", linesOf("mtllib missing.mtl\n", 200'000) + kOneTriangle, "", 8 << 20},
        {"one-library.obj", linesOf("mtllib one.mtl\n", 1'000) + "usemtl red\n" + kOneTriangle, "", 1 << 20},
        {"largest-face.obj", linesOf("v 0 0 0\n", 64) + polygon.substr(0, polygon.size() - 3) + "\n", "", 1 << 20},
    };
    for (const auto& c : cases) {
        test::writeFileText(dir / c.name, c.text);
        PreviewMesh mesh;
        const std::optional<uint64_t> peak = test::heapPeakBytesDuring([&] { mesh = loadObjPreview(dir / c.name); });
        EXPECT_EQ(mesh.statusText, c.status) << c.name;
        if (peak) {
            EXPECT_LT(*peak, c.mostHeldBytes) << c.name;
        }
    }
    const PreviewMesh coloured = loadObjPreview(dir / "one-library.obj");
    ASSERT_EQ(coloured.materials.size(), 1u);
    EXPECT_EQ(coloured.materials[0].id, "red");
}

// A file at the counted limits loads within the budget: the limits and the budget both grow with the
// vertex budget, so a hundredth of each stands for the whole. Hexagons at the corner and triangle
// budgets, faces of 64 corners at the triangle budget, and a file at every limit at once (texture coordinates and
// normals as many as the vertices, triangles at the corner budget naming all three, a material use before every
// triangle).
TEST(ObjLoadBudget, AFileAtTheCountedLimitsLoadsWithinTheBudget)
{
    constexpr int kSide = 141;
    constexpr int kVertices = kSide * kSide;
    test::TempDir dir;
    std::string vertices;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            vertices += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    std::string hexagons = vertices;
    for (int faces = 0; faces < kVertices;)
        for (int y = 0; y + 2 < kSide && faces < kVertices; ++y)
            for (int x = 1; x + 2 < kSide && faces < kVertices; ++x, ++faces) {
                const int a = y * kSide + x + 1;
                hexagons += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                            std::to_string(a + kSide + 2) + " " + std::to_string(a + 2 * kSide + 2) + " " +
                            std::to_string(a + 2 * kSide + 1) + " " + std::to_string(a + kSide - 1) + "\n";
            }
    // Faces of 64 corners, the most the reader's own triangles are kept for, at the triangle budget
    // (below the corner budget). Each runs along 32 vertices of a row and back along the next.
    std::string wideFaces = vertices;
    constexpr int kWideFaces = 4 * kVertices / 62;
    for (int faces = 0, round = 0; faces < kWideFaces; ++round)
        for (int y = 0; y + 1 < kSide && faces < kWideFaces; ++y)
            for (int x = round % 32; x + 32 < kSide && faces < kWideFaces; x += 32, ++faces) {
                wideFaces += "f";
                for (int k = 0; k < 32; ++k)
                    wideFaces += " " + std::to_string(y * kSide + x + k + 1);
                for (int k = 31; k >= 0; --k)
                    wideFaces += " " + std::to_string((y + 1) * kSide + x + k + 1);
                wideFaces += "\n";
            }
    test::writeFileText(dir / "two.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    std::string everyLimit =
        "mtllib two.mtl\n" + vertices + linesOf("vt 0 0\n", kVertices) + linesOf("vn 0 0 1\n", kVertices);
    const auto corner = [](int v) { return std::to_string(v) + "/" + std::to_string(v) + "/" + std::to_string(v); };
    for (int faces = 0; faces < 2 * kVertices;)
        for (int y = 0; y + 1 < kSide && faces < 2 * kVertices; ++y)
            for (int x = 0; x + 1 < kSide && faces < 2 * kVertices; ++x, faces += 2) {
                const int a = y * kSide + x + 1;
                const int b = a + kSide;
                everyLimit += "usemtl red\nf " + corner(a) + " " + corner(a + 1) + " " + corner(b) +
                              "\nusemtl blue\nf " + corner(a + 1) + " " + corner(b + 1) + " " + corner(b) + "\n";
            }
    test::writeFileText(dir / "hexagons.obj", hexagons);
    test::writeFileText(dir / "every-limit.obj", everyLimit);
    test::writeFileText(dir / "wide-faces.obj", wideFaces);
    const struct {
        const char* name;
        std::size_t triangles;
    } cases[] = {
        {"hexagons.obj", 4 * kVertices}, {"wide-faces.obj", 62 * kWideFaces}, {"every-limit.obj", 2 * kVertices}};
    for (const auto& c : cases) {
        PreviewMesh mesh;
        {
            LoadBudgetScope scaled(kVertices * kLoadBytesPerBudgetVertex);
            mesh = loadObjPreview(dir / c.name);
        }
        EXPECT_EQ(mesh.statusText, "") << c.name;
        EXPECT_EQ(mesh.triangles.size(), c.triangles) << c.name;
    }
}

// A material library of many parameters no reader of the program uses: no weighing counts them, and
// the reader keeps each. Under a lower budget of the test's own the load is refused by name where the
// memory is spent; the next load works.
TEST(ObjLoadBudget, ALoadPastTheBudgetIsRefusedAndTheNextWorks)
{
    test::TempDir dir;
    std::string library = "newmtl a\n";
    for (int parameter = 0; parameter < 100'000; ++parameter)
        library += "unknown" + std::to_string(parameter) + " 1\n";
    test::writeFileText(dir / "parameters.mtl", library);
    test::writeFileText(dir / "parameters.obj", "mtllib parameters.mtl\n" + kOneTriangle);
    test::writeFileText(dir / "triangle.obj", kOneTriangle);

    PreviewMesh refused;
    bool exceeded = false;
    {
        LoadBudgetScope lower(4'000'000);
        refused = loadObjPreview(dir / "parameters.obj");
        exceeded = lower.exceeded();
    }
    EXPECT_TRUE(exceeded);
    EXPECT_EQ(refused.statusText,
              "OBJ load failed: needs more than 4 MB of memory: " + (dir / "parameters.obj").string());
    EXPECT_TRUE(refused.vertices.empty());

    const PreviewMesh next = loadObjPreview(dir / "triangle.obj");
    EXPECT_EQ(next.statusText, "");
    EXPECT_EQ(next.triangles.size(), 1u);
    // Under the program's own budget the same file loads.
    EXPECT_EQ(loadObjPreview(dir / "parameters.obj").statusText, "");
}

} // namespace
} // namespace kavro_engine
