// The count of an OBJ text before tinyobjloader reads it: it must find the vertices and face corners
// the reader stores, on awkward lines and across any cut between lines, and the loader refuses a file
// past the budget holding no more than a block of it.

#include "assets/obj_text_count.hpp"

#include "assets/preview_mesh_loaders.hpp"
#include "support/heap_peak.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <optional>
#include <sstream>
#include <string>

namespace kavro_engine {
namespace {

ObjTextCount countWhole(std::string_view text)
{
    ObjTextCount count;
    countObjLines(text, count);
    return count;
}

// What tinyobjloader stores of the text: its positions and the corners of its faces as read (without
// triangulation, each face keeps its corners).
ObjTextCount countWithTinyobj(const std::string& text)
{
    std::istringstream in(text);
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    std::string error;
    EXPECT_TRUE(tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, &in, nullptr, false, true))
        << text << error;
    ObjTextCount count{attributes.vertices.size() / 3, 0};
    for (const tinyobj::shape_t& shape : shapes) {
        for (const unsigned int corners : shape.mesh.num_face_vertices)
            count.faceCorners += corners;
    }
    return count;
}

TEST(ObjTextCount, FindsWhatTheReaderStores)
{
    const std::string v3 = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string withZero = v3 + std::string("f 1 2 3 ") + '\0' + " 1 2\nv 5 5 5\n";
    const std::string cases[] = {
        v3 + "f 1 2 3\n",
        // Leading blanks, tabs after the keyword, every kind of line break, no break at the end.
        "  v 0 0 0\r\n\tv\t1 0 0\rv 0 1 0\n \t f\t1 2 3\r\nf 3 2 1",
        // Not vertices: other keywords, comments, a keyword without a blank after it.
        v3 + "vn 0 0 1\nvt 0 0\nvw 0 1 1\n# v 1 2 3\n#f 1 2 3\nv\nvv 1 2 3\nf1 2 3\nfo 1 2 3\nf 1 2 3\n",
        // Corners in every form, blanks around them, negative indices, a polygon.
        v3 + "vt 0 0\nvn 0 0 1\nf 1/1 2/1 3/1\nf 1//1 2//1 3//1\nf  1/1/1\t2/1/1   3/1/1 \t\n"
             "f -3 -2 -1\nf 1 2 3 1 2 3 1\nv 2 2 2\nf 1 2 3 4\n",
        // Groups, objects, materials and smoothing between faces.
        v3 + "g a\nf 1 2 3\no b\ns 1\nusemtl none\nf 1 2 3\ng\nf 3 2 1\ns off\nl 1 2\np 1\n",
        // A zero byte ends a line for the reader.
        withZero,
    };
    for (const std::string& text : cases) {
        const ObjTextCount count = countWhole(text);
        const ObjTextCount read = countWithTinyobj(text);
        EXPECT_EQ(count.vertices, read.vertices) << text;
        EXPECT_EQ(count.faceCorners, read.faceCorners) << text;
        // Counted in two blocks cut after any line break, the text counts the same.
        for (std::size_t cut = 0; cut < text.size(); ++cut) {
            if (text[cut] != '\n' && text[cut] != '\r') continue;
            ObjTextCount split;
            countObjLines(std::string_view(text).substr(0, cut + 1), split);
            countObjLines(std::string_view(text).substr(cut + 1), split);
            EXPECT_EQ(split.vertices, count.vertices) << text << " cut at " << cut;
            EXPECT_EQ(split.faceCorners, count.faceCorners) << text << " cut at " << cut;
        }
    }
    // The reader stores a face of fewer than three corners while it reads, and drops it only later.
    EXPECT_EQ(countWhole(v3 + "f 1 2\nf 1\n").faceCorners, 3u);
}

std::string repeated(const std::string& line, std::size_t times)
{
    std::string text;
    text.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += line;
    return text;
}

// A file past the budget is refused after its count, before the reader stores a line of it: the
// loader holds its blocks, never the file. One at the budget loads.
TEST(ObjTextCount, LoaderRefusesPastTheBudgetBeforeReading)
{
    test::TempDir dir;
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const struct {
        const char* name;
        std::string text;
        std::string status;
        uint64_t mostHeldBytes;
    } refused[] = {
        // Read in blocks of 64 KiB; a line longer than a block is held whole, its block doubling.
        {"points.obj", repeated("v 0 0 0\n", 2'000'001) + "f 1 2 3\n",
         "OBJ load failed: vertices exceed the budget of 2000000", 1 << 20},
        {"faces.obj", triangle + repeated("f 1 2 3\n", 4'000'001),
         "OBJ load failed: face corners exceed the budget of 12000000", 1 << 20},
        {"polygon.obj", triangle + "f" + repeated(" 1", 12'000'001) + "\n",
         "OBJ load failed: face corners exceed the budget of 12000000", 3 * 24'000'000},
    };
    for (const auto& c : refused) {
        test::writeFileText(dir / c.name, c.text);
        PreviewMesh mesh;
        const std::optional<uint64_t> peak = test::heapPeakBytesDuring([&] { mesh = loadObjPreview(dir / c.name); });
        EXPECT_EQ(mesh.statusText, c.status) << c.name;
        EXPECT_TRUE(mesh.vertices.empty()) << c.name;
        if (peak) {
            EXPECT_LT(*peak, c.mostHeldBytes) << c.name;
        }
    }

    test::writeFileText(dir / "budget.obj", repeated("v 0 0 0\n", 1'999'997) + triangle + "f -1 -2 -3\n");
    const PreviewMesh atBudget = loadObjPreview(dir / "budget.obj");
    EXPECT_EQ(atBudget.statusText, "");
    EXPECT_EQ(atBudget.vertices.size(), 2'000'000u);
    EXPECT_EQ(atBudget.triangles.size(), 1u);
}

} // namespace
} // namespace kavro_engine
