// Every drawable kind appears as its source shows it: an "F" made by the test in each kind (OBJ,
// glTF, GLB, SVG, traced PNG, generated text) and a generated tree, drawn by the scene draw, the GPU
// thumbnail, the Vulkan asset preview and the CPU thumbnail, read back: the F's heavy arm is in the
// upper half and points right, the tree's crown is above its trunk.

#include "animation/draw_profile_resolution.hpp"
#include "animation/scene_evaluation.hpp"
#include "assets/mesh_orientation.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/project_file.hpp"
#include "document/project_records.hpp"
#include "editor/previews/asset_preview_service.hpp"
#include "editor/previews/mesh_thumbnail.hpp"
#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/text_generator.hpp"
#include "render/asset_preview_request.hpp"
#include "render/kavro_renderer.hpp"
#include "render/renderer_gpu_fixture.hpp"
#include "render/view_transform.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace kavro_engine;
using kavro_engine::test::RendererGpuTest;

namespace {

// The F in its own units, y up: a stem and two arms, the top arm the longest.
struct Rect {
    // (x0, y0) is the lower left corner and (x1, y1) the upper right, so y0 < y1 while y points
    // up. The picture helpers reverse that order.
    float x0, y0, x1, y1;
};
// The top arm is 0.4 high, exactly a fifth of the height of 2, so it fills the top band that
// shapeOf measures while the bottom band holds just the stem. The shape has no mirror symmetry, so
// a flip along either axis shows.
constexpr Rect kLetterF[3] = {{0.0f, 0.0f, 0.3f, 2.0f}, {0.3f, 1.6f, 1.4f, 2.0f}, {0.3f, 0.9f, 1.0f, 1.2f}};

// The F in picture pixels (y down) for the SVG and PNG: 50 pixels a unit inside a 96 x 120 picture.
constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 120;
// The F's 0 to 1.4 becomes 10 to 80, which leaves a margin on both sides of the 96 pixels.
float pictureX(float x)
{
    return 10.0f + 50.0f * x;
}
// Turns y over: the foot at 0 lands on row 110 and the top at 2 on row 10.
float pictureY(float y)
{
    return 110.0f - 50.0f * y;
}

// Writes each rectangle as four vertices of its own and one four-cornered face, counter-clockwise
// when seen from +z.
std::string objF()
{
    std::string text;
    for (const Rect& r : kLetterF) {
        const float corners[4][2] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
        for (const auto& corner : corners)
            text += "v " + std::to_string(corner[0]) + " " + std::to_string(corner[1]) + " 0\n";
    }
    // OBJ counts vertices from 1 across the whole file, so the third rectangle (k = 2) uses 9, 10,
    // 11 and 12.
    for (int k = 0; k < 3; ++k)
        text += "f " + std::to_string(4 * k + 1) + " " + std::to_string(4 * k + 2) + " " + std::to_string(4 * k + 3) +
                " " + std::to_string(4 * k + 4) + "\n";
    return text;
}

// Positions (12 x VEC3 float) then indices (18 x u16): the glTF buffer of the F.
std::vector<uint8_t> gltfBufferF()
{
    std::vector<float> positions;
    for (const Rect& r : kLetterF)
        positions.insert(positions.end(), {r.x0, r.y0, 0, r.x1, r.y0, 0, r.x1, r.y1, 0, r.x0, r.y1, 0});
    std::vector<uint16_t> indices;
    // Splits each rectangle into two triangles that share the diagonal from its first to its third
    // corner. For k = 2 the base is 8, giving 8, 9, 10 and 8, 10, 11.
    for (uint16_t k = 0; k < 3; ++k) {
        const uint16_t b = static_cast<uint16_t>(4 * k);
        indices.insert(indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                       static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
    }
    // 36 floats take 144 bytes and 18 indices take 36, so the buffer is 180 bytes. The bufferViews
    // in gltfDocumentF hold these numbers as literals and must change together with this layout.
    std::vector<uint8_t> bytes(positions.size() * 4 + indices.size() * 2);
    std::memcpy(bytes.data(), positions.data(), positions.size() * 4);
    std::memcpy(bytes.data() + positions.size() * 4, indices.data(), indices.size() * 2);
    return bytes;
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits. Missing bytes at the end
// count as zero and their digits become '='. The F's 180 bytes divide evenly by 3, giving 240
// digits without padding.
std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (static_cast<uint32_t>(bytes[i]) << 16) |
                           (i + 1 < bytes.size() ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u) |
                           (i + 2 < bytes.size() ? static_cast<uint32_t>(bytes[i + 2]) : 0u);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// Builds the JSON shared by the .gltf and .glb forms. The accessor's min and max repeat the extent
// of kLetterF, so a change to the letter has to be carried over here.
nlohmann::json gltfDocumentF(const std::vector<uint8_t>& buffer, bool embedded)
{
    nlohmann::json document = nlohmann::json::parse(R"({
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 144},
                        {"buffer": 0, "byteOffset": 144, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 12, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1.4, 2, 0]},
                      {"bufferView": 1, "componentType": 5123, "count": 18, "type": "SCALAR"}]})");
    nlohmann::json entry = nlohmann::json::object();
    entry["byteLength"] = buffer.size();
    // The .gltf carries its bytes in a data URI. For the .glb the uri must be absent, which is how
    // glTF points buffer 0 at the file's own binary chunk.
    if (embedded) entry["uri"] = "data:application/octet-stream;base64," + base64(buffer);
    document["buffers"] = nlohmann::json::array({entry});
    return document;
}

// Shifts out the lowest byte first, so the result is little-endian, as GLB requires, whatever the
// host's byte order.
void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> glbF()
{
    const std::vector<uint8_t> buffer = gltfBufferF();
    std::string json = gltfDocumentF(buffer, false).dump();
    // GLB chunks must end on a 4-byte boundary: JSON is padded with spaces so it still parses,
    // binary data with zeros. The padding comes before the lengths are written because they
    // include it.
    while (json.size() % 4 != 0)
        json += ' ';
    std::vector<uint8_t> bin = buffer;
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    std::vector<uint8_t> out;
    appendU32(out, 0x46546C67u);
    appendU32(out, 2);
    // The total covers the 12-byte file header, an 8-byte header for each of the two chunks, and
    // both padded bodies.
    appendU32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    appendU32(out, static_cast<uint32_t>(json.size()));
    appendU32(out, 0x4E4F534Au);
    out.insert(out.end(), json.begin(), json.end());
    appendU32(out, static_cast<uint32_t>(bin.size()));
    appendU32(out, 0x004E4942u);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

// Draws each rectangle as a closed outline without fill, so this kind tests line work rather than
// filled shapes. The stem, for example, runs from x 10 to 25 and from y 110 to 10. The size in the
// svg tag repeats kPictureWidth and kPictureHeight.
std::string svgF()
{
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 96 120\" width=\"96\" height=\"120\">\n";
    for (const Rect& r : kLetterF) {
        const std::string x0 = std::to_string(pictureX(r.x0)), x1 = std::to_string(pictureX(r.x1));
        const std::string y0 = std::to_string(pictureY(r.y0)), y1 = std::to_string(pictureY(r.y1));
        text += "  <path fill=\"none\" stroke=\"#000\" d=\"M " + x0 + " " + y0 + " L " + x1 + " " + y0 + " L " + x1 +
                " " + y1 + " L " + x0 + " " + y1 + " Z\"/>\n";
    }
    return text + "</svg>\n";
}

test::RgbaPicture pictureF()
{
    test::RgbaPicture picture(kPictureWidth, kPictureHeight, test::kWhite);
    for (const Rect& r : kLetterF) {
        // Starts at y1 because the upper edge has the smaller row number. The end values are
        // exclusive: the stem covers rows 10 to 109 and columns 10 to 24.
        for (int y = static_cast<int>(pictureY(r.y1)); y < static_cast<int>(pictureY(r.y0)); ++y)
            for (int x = static_cast<int>(pictureX(r.x0)); x < static_cast<int>(pictureX(r.x1)); ++x)
                picture.set(x, y, test::kBlack);
    }
    return picture;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps the bytes as they are; a text stream may translate newline bytes on some
    // platforms and break the GLB.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ----- Reading a picture -----

struct Picture {
    // A default Picture is 0 x 0, which decodePngInk returns when decoding fails. The upright
    // checks then report that nothing was drawn.
    int width = 0;
    int height = 0;
    std::vector<bool> ink; // row-major, top row first
};

// Reduces any image source to one yes or no per pixel, so the same checks serve frames and PNG
// files. The predicate runs during this call and is not kept, so it may refer to the caller's
// locals.
Picture inkOf(int width, int height, const std::function<bool(int, int)>& isInk)
{
    Picture picture{width, height, std::vector<bool>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.ink[static_cast<size_t>(y) * width + x] = isInk(x, y);
    return picture;
}

// The ink's extent, and the left and right ends of the ink in its top and bottom fifth.
struct InkShape {
    // The minimums start above any pixel position and the maximums at -1, so the first ink pixel
    // replaces them. A maxX still at -1 means there was no ink.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    int topLeft = 1 << 30, topRight = -1, bottomLeft = 1 << 30, bottomRight = -1;
};

// Needs two passes, since the top and bottom bands depend on the ink's full height, which is known
// after the first. Positions are relative to the ink, so the drawing's place and size in the
// picture do not matter.
InkShape shapeOf(const Picture& p)
{
    InkShape s;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!p.ink[static_cast<size_t>(y) * p.width + x]) continue;
            s.minX = std::min(s.minX, x);
            s.maxX = std::max(s.maxX, x);
            s.minY = std::min(s.minY, y);
            s.maxY = std::max(s.maxY, y);
        }
    // At least one row, even for very flat ink. With ink on rows 10 to 109 the band is 20 rows:
    // the top one is 10 to 29 and the bottom one 90 to 109.
    const int band = std::max(1, (s.maxY - s.minY + 1) / 5);
    for (int y = s.minY; y <= s.maxY; ++y)
        for (int x = s.minX; x <= s.maxX; ++x) {
            if (!p.ink[static_cast<size_t>(y) * p.width + x]) continue;
            if (y < s.minY + band) {
                s.topLeft = std::min(s.topLeft, x);
                s.topRight = std::max(s.topRight, x);
            }
            if (y > s.maxY - band) {
                s.bottomLeft = std::min(s.bottomLeft, x);
                s.bottomRight = std::max(s.bottomRight, x);
            }
        }
    return s;
}

// Empty when the picture shows an upright F (stem on the left, the long arm at the top, pointing
// right); else what is wrong.
std::string checkUprightF(const Picture& p)
{
    const InkShape s = shapeOf(p);
    // Also catches a picture without ink, where the untouched start values make both differences
    // negative.
    if (s.maxX - s.minX < 12 || s.maxY - s.minY < 12) return "no F drawn";
    const int width = s.maxX - s.minX + 1;
    // With pictureF the width is 70, the top ends at column 79 and the stem at 24, and 79 passes
    // the limit of 24 + 21 = 45. Upside down, the two ends swap and it fails. Mirrored left to
    // right, the top and bottom both end at the stem's right edge, so it fails too.
    if (s.topRight < s.bottomRight + width * 3 / 10) return "the long arm is not at the top pointing right";
    // Leaves 15 percent of the width as slack for stroke thickness and rounding: 10 columns for a
    // width of 70.
    if (s.bottomLeft > s.topLeft + width * 15 / 100) return "the stem is not on the left";
    return {};
}

// Empty when the tree stands on its trunk: the bottom fifth is much narrower than the widest ink.
std::string checkUprightTree(const Picture& p)
{
    const InkShape s = shapeOf(p);
    if (s.maxX - s.minX < 12 || s.maxY - s.minY < 12) return "no tree drawn";
    const int width = s.maxX - s.minX + 1;
    // Measures from the leftmost to the rightmost ink of the bottom band, gaps included. An
    // upside-down tree has its crown there and exceeds half the width.
    if (s.bottomRight - s.bottomLeft + 1 > width / 2) return "the bottom is not a trunk";
    return {};
}

Picture decodePngInk(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int width = 0, height = 0, channels = 0;
    // Asks for four channels whatever the file holds, so the alpha byte is at offset 3 of each
    // pixel.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) return {};
    // Alpha alone decides what is ink, so colours and dark or light materials make no difference.
    // The thumbnails are expected to have a transparent background.
    Picture picture =
        inkOf(width, height, [&](int x, int y) { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] > 0; });
    stbi_image_free(pixels);
    return picture;
}

// ----- The kinds -----

enum class Shape { F, Tree };

// One row of the test table. The source or the generator is an empty string, depending on whether
// the asset comes from a file or is generated.
struct Kind {
    const char* name;
    AssetKind type;
    const char* source;    // file the test writes; empty for procedural assets
    const char* generator; // procedural generator id
    Shape shape;
};

const Kind kKinds[] = {
    {"obj", AssetKind::Obj, "f.obj", "", Shape::F},           {"gltf", AssetKind::Gltf, "f.gltf", "", Shape::F},
    {"glb", AssetKind::Gltf, "f.glb", "", Shape::F},          {"svg", AssetKind::Svg, "f.svg", "", Shape::F},
    {"png traced", AssetKind::Raster, "f.png", "", Shape::F}, {"text", AssetKind::Procedural, "", "text", Shape::F},
    {"tree", AssetKind::Procedural, "", "tree", Shape::Tree},
};

// An empty result means success, so callers compare it with "" and a failure prints the reason.
std::string check(Shape shape, const Picture& picture)
{
    return shape == Shape::F ? checkUprightF(picture) : checkUprightTree(picture);
}

// Owns the renderer, the mesh cache and a temporary folder that holds both the source files and
// the thumbnails. Each drawing helper returns a Picture of the same asset through a different
// path, which makes the results comparable.
class UprightKindsGpu : public RendererGpuTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the renderer is initialised on top of what it
        // opens.
        RendererGpuTest::SetUp();
        initializeRenderer(renderer);
        test::writeFileText(dir / "f.obj", objF());
        test::writeFileText(dir / "f.gltf", gltfDocumentF(gltfBufferF(), true).dump());
        writeBytes(dir / "f.glb", glbF());
        test::writeFileText(dir / "f.svg", svgF());
        test::writePngFixture(dir / "f.png", pictureF());
    }

    void TearDown() override
    {
        // The GPU may still be using the renderer's resources, so it has to be idle before
        // shutdown releases them. The base fixture goes last, since the renderer was built on it.
        if (gpu != nullptr) gpu->window.waitIdle(); // null when the window could not open
        renderer.shutdown();
        RendererGpuTest::TearDown();
    }

    AssetRecord assetOf(const Kind& kind)
    {
        AssetRecord asset;
        asset.id = std::string("asset-") + kind.name;
        // The id becomes part of the thumbnail file names, so "png traced" turns into
        // asset-png-traced.
        std::replace(asset.id.begin(), asset.id.end(), ' ', '-');
        asset.name = kind.name;
        asset.type = kind.type;
        asset.source = kind.source;
        asset.generatorId = kind.generator;
        // Procedural kinds have no source file here, so their mesh is put in the cache under the
        // id, ready for the test's getOrLoad.
        if (kind.type == AssetKind::Procedural) meshCache.store(asset.id, generated(kind.generator));
        return asset;
    }

    static PreviewMesh generated(const std::string& generatorId)
    {
        ProceduralAssetDefinition definition;
        definition.generatorId = generatorId;
        // A fixed seed, passed on to the context below, gives the generator the same input on each
        // run.
        definition.seed = 7;
        ProceduralGenerationContext context;
        context.seed = definition.seed;
        context.progress = [](const GenerationProgress&) { return true; };
        if (generatorId == "text") {
            definition.parameters = {{"text", "F"}};
            return TextGenerator().generate(definition, context).mesh;
        }
        // Any id other than "text" ends up here and yields a tree.
        definition.parameters = {{"levels", 2}};
        return ArbaroTreeGenerator().generate(definition, context).mesh;
    }

    // Largest distance of the mesh's points from its origin along x or y.
    static float reach(const PreviewMesh& mesh)
    {
        // Takes the larger of |x| and |y| rather than the straight-line distance. Polylines count
        // as well, because a mesh may have lines outside its vertex list.
        float r = 0.0f;
        for (const Vec3& v : mesh.vertices)
            r = std::max({r, std::abs(v.x), std::abs(v.y)});
        for (const Polyline& line : mesh.polylines)
            for (const Vec2& p : line)
                r = std::max({r, std::abs(p.x), std::abs(p.y)});
        // The lower limit keeps sceneDraw's division from dividing by zero when a mesh is empty or
        // lies at the origin.
        return std::max(r, 1e-6f);
    }

    // The scene draw of one object showing the asset, complete, read back from the window.
    Picture sceneDraw(const AssetRecord& asset, const PreviewMesh& mesh)
    {
        Project project;
        project.assets = {asset};
        project.scenes.resize(1);
        Scene& scene = project.scenes[0];
        // With the camera off, the scene's own camera cannot move or zoom the object away from the
        // centre.
        scene.content.camera.enabled = false;
        SceneObject object;
        object.id = "object";
        object.assetId = asset.id;
        object.draw.fillMode = "after_edges";
        object.drawOverrides = {"fill_mode"};
        // A mesh that reaches 2 units gets the scale 0.45, for example.
        const float scale = 0.9f / reach(mesh); // the mesh stays within 0.9 units of the centre
        object.transform.scale = {scale, scale, scale};
        scene.objects.push_back(object);
        // Ten seconds in, the drawing animation is taken to be finished, so the whole shape is
        // there to be measured.
        SceneEvaluation evaluation = evaluateScene(project, 0, 10.0, 10.0);
        const ViewportRect viewport{0, 0, 320, 240, true};
        const test::FrameReadback frame = gpu->readBackFrame(
            [&](VkCommandBuffer cmd) {
                renderer.drawScene({cmd, viewport, project, dir.path(), evaluation, meshCache, 0});
            },
            [&](VkCommandBuffer cmd) {
                // Preparing and drawing must agree: both get slot 0 and the same project,
                // evaluation and mesh cache.
                renderer.beginFrameSlot(0);
                renderer.prepareFrame(cmd, project, dir.path(), evaluation, meshCache, 0);
            });
        return inkOf(frame.width, frame.height, [&](int x, int y) {
            const auto p = frame.pixel(x, y);
            // Ink is a pixel whose channels average below 200: (200, 200, 200) sums to 600 and is
            // sheet, (199, 200, 200) is ink.
            return p[0] + p[1] + p[2] < 3 * 200; // strokes and fills are darker than the sheet
        });
    }

    Picture gpuThumbnail(const AssetRecord& asset, const PreviewMesh& mesh)
    {
        const std::filesystem::path output = dir / (asset.id + "-thumbnail.png");
        // These checks use EXPECT because ASSERT cannot be used in a function that returns a
        // value. If a step fails, the decode gives an empty picture and the caller's shape check
        // fails as well.
        EXPECT_TRUE(renderer.requestThumbnail({.key = asset.id, .output = output, .flipY = meshIsYDown(asset)}, mesh));
        bool recorded = false;
        // The order matters: request, then record into a frame, then finish, and after that the
        // PNG is read from disk.
        recordFrame([&](VkCommandBuffer cmd) { recorded = renderer.recordThumbnail(cmd, 0); });
        EXPECT_TRUE(recorded);
        EXPECT_TRUE(renderer.finishThumbnail());
        return decodePngInk(output);
    }

    Picture vulkanPreview(const AssetRecord& asset, const PreviewMesh& mesh)
    {
        AssetPreviewVulkanRequest request;
        // The request holds a pointer to the mesh, so the mesh must outlive the frame read back
        // below.
        request.mesh = &mesh;
        request.key = asset.id;
        request.rectX = 20.0f;
        request.rectY = 20.0f;
        request.rectWidth = 280.0f;
        request.rectHeight = 200.0f;
        request.flipY = meshIsYDown(asset);
        request.edges = true;
        // A frame without the preview serves as the reference. Ink is whatever differs from it, so
        // the check needs no knowledge of the preview's or the window's colours.
        const test::FrameReadback plain = gpu->readBackFrame();
        const test::FrameReadback frame =
            gpu->readBackFrame([&](VkCommandBuffer cmd) { renderer.drawAssetPreview(cmd, request, 0); });
        return inkOf(frame.width, frame.height, [&](int x, int y) { return frame.pixel(x, y) != plain.pixel(x, y); });
    }

    Picture cpuThumbnail(const AssetRecord& asset, const PreviewMesh& mesh)
    {
        // The separate suffix keeps this output from being confused with the GPU thumbnail of the
        // same asset.
        const std::filesystem::path output = dir / (asset.id + "-cpu.png");
        EXPECT_TRUE(renderMeshThumbnail(mesh, output, meshIsYDown(asset), 160, 120, true));
        return decodePngInk(output);
    }

    test::TempDir dir;
    PreviewMeshCache meshCache;
    KavroRenderer renderer;
};

} // namespace

TEST_F(UprightKindsGpu, EveryKindIsUprightInEveryView)
{
    for (const Kind& kind : kKinds) {
        const AssetRecord asset = assetOf(kind);
        // Loads the file kinds from the temporary folder; the generated ones were stored by
        // assetOf just before.
        const PreviewMesh* mesh = meshCache.getOrLoad(asset, dir.path());
        ASSERT_NE(mesh, nullptr) << kind.name;
        ASSERT_TRUE(mesh->isDrawable()) << kind.name << ": " << mesh->statusText;

        EXPECT_EQ(check(kind.shape, sceneDraw(asset, *mesh)), "") << kind.name << ", scene draw";
        const bool hasTriangles = !mesh->triangles.empty();
        const bool hasEdges = !mesh->edges.empty();
        // A mesh made of polylines alone has nothing for this view and is checked through the
        // scene draw.
        if (hasEdges || hasTriangles) {
            EXPECT_EQ(check(kind.shape, vulkanPreview(asset, *mesh)), "") << kind.name << ", asset preview";
        }
        if (!hasTriangles) continue; // thumbnails show filled meshes only
        EXPECT_EQ(check(kind.shape, gpuThumbnail(asset, *mesh)), "") << kind.name << ", thumbnail";
        EXPECT_EQ(check(kind.shape, cpuThumbnail(asset, *mesh)), "") << kind.name << ", CPU thumbnail";
    }
}

namespace {

// The share of ink in each of `rows` bands of the picture's ink box, top first.
std::vector<float> rowProfile(const Picture& p, int x0, int y0, int x1, int y1, int rows)
{
    // Looks at the region from (x0, y0) up to but not including (x1, y1), which must lie inside
    // the picture. The first pass finds the ink's top and bottom rows, so drawings of different
    // heights and positions give comparable profiles.
    InkShape s;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!p.ink[static_cast<size_t>(y) * p.width + x]) continue;
            s.minY = std::min(s.minY, y);
            s.maxY = std::max(s.maxY, y);
        }
    std::vector<float> profile(static_cast<size_t>(rows));
    // Without ink the shares are all zero, and any dot product with them is zero too.
    if (s.maxY < s.minY) return profile;
    for (int y = s.minY; y <= s.maxY; ++y) {
        // Scales the row to a band: with 12 bands over 30 ink rows, the first row falls in band 0
        // and the last in 29 * 12 / 30 = 11.
        const int band = std::min(rows - 1, (y - s.minY) * rows / (s.maxY - s.minY + 1));
        for (int x = x0; x < x1; ++x)
            if (p.ink[static_cast<size_t>(y) * p.width + x]) profile[static_cast<size_t>(band)] += 1.0f;
    }
    float total = 0.0f;
    for (float v : profile)
        total += v;
    // Dividing by the total makes the shares add up to 1, so line thickness and picture size
    // largely cancel out.
    for (float& v : profile)
        v /= std::max(total, 1.0f);
    return profile;
}

// The first vector sets the length, so the second must have at least as many values.
float dotProduct(const std::vector<float>& a, const std::vector<float>& b)
{
    float sum = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

// Reuses the parent's renderer, cache and folder but plays the example project from the source
// tree. A test must call loadExample before the other helpers, because they read project and
// folder.
class ExamplePlaybackGpu : public UprightKindsGpu {
protected:
    // play and screenBox repeat this size as literals, so the three must change together.
    test::GpuWindowOptions options() const override { return {640, 360}; }

    void loadExample()
    {
        folder = std::filesystem::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour";
        project = loadProject(folder / "project.kavro.json");
        for (const AssetRecord& asset : project.assets) {
            if (asset.type != AssetKind::Procedural) continue;
            const ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(
                folder / asset.source, ProjectFolder((folder / asset.source).parent_path()));
            // The context gets the temporary folder rather than the example's own folder.
            ProceduralGenerationContext context = makeProceduralGenerationContext(definition, dir.path(), asset.id);
            context.progress = [](const GenerationProgress&) { return true; };
            ProceduralGenerationResult result = asset.generatorId == "text"
                                                    ? TextGenerator().generate(definition, context)
                                                    : ArbaroTreeGenerator().generate(definition, context);
            // The mesh is moved into the cache after this check, so a failed generation stores
            // nothing and reports its error.
            ASSERT_TRUE(result.succeeded()) << asset.id << ": " << result.error;
            meshCache.store(asset.id, std::move(result.mesh));
        }
    }

    // Plays scene `sceneIndex` to `seconds` and reads the frame back; `view` is the view it drew with.
    Picture play(int sceneIndex, double seconds, DrawView& view)
    {
        SceneEvaluation evaluation = evaluateScene(project, sceneIndex, seconds, seconds);
        const ViewportRect viewport{0, 0, 640, 360, true};
        const test::FrameReadback frame = gpu->readBackFrame(
            [&](VkCommandBuffer cmd) {
                renderer.drawScene({cmd, viewport, project, folder, evaluation, meshCache, 0});
            },
            [&](VkCommandBuffer cmd) {
                renderer.beginFrameSlot(0);
                renderer.prepareFrame(cmd, project, folder, evaluation, meshCache, 0);
            });
        // Built from the same viewport and evaluation as the frame, so screenBox maps points the
        // way this frame did, camera included.
        view.constants = makeViewConstants(viewport);
        view.camera = CameraView{evaluation.cameraViewCenter, evaluation.cameraViewAngle, evaluation.cameraViewZoom};
        return inkOf(frame.width, frame.height, [&](int x, int y) {
            const auto p = frame.pixel(x, y);
            return p[0] + p[1] + p[2] < 3 * 200;
        });
    }

    // The screen box of an object's mesh, drawn the scene draw's way (y-down meshes flipped).
    std::array<int, 4> screenBox(int sceneIndex, const std::string& objectId, const DrawView& view)
    {
        const Scene& scene = project.scenes[static_cast<size_t>(sceneIndex)];
        // The id must belong to an object of this scene, since the pointer is used without a
        // further check.
        const SceneObject* object = nullptr;
        for (const SceneObject& candidate : scene.objects)
            if (candidate.id == objectId) object = &candidate;
        const AssetRecord* asset = findAsset(project, object->assetId);
        const PreviewMesh* mesh = meshCache.getOrLoad(*asset, folder);
        const float ySign = meshIsYDown(*asset) ? -1.0f : 1.0f;
        std::array<int, 4> box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
        for (const Vec3& v : mesh->vertices) {
            // Applies scale and position but no rotation, so it fits objects that are not turned.
            // For a y-down mesh, v.y = 2 with scale 0.5 and position 1 gives 1 - 1 = 0.
            const Vec2 world{object->transform.position.x + object->transform.scale.x * v.x,
                             object->transform.position.y + object->transform.scale.y * v.y * ySign};
            const Vec2 p = worldToScreen(view, world);
            // The + 1 makes the right and lower limits exclusive: a point at 10.4 covers columns
            // 10 up to 11.
            box = {std::min(box[0], static_cast<int>(p.x)), std::min(box[1], static_cast<int>(p.y)),
                   std::max(box[2], static_cast<int>(p.x) + 1), std::max(box[3], static_cast<int>(p.y) + 1)};
        }
        // Objects may reach past the window. Clamping keeps the loops that index the frame's ink
        // within its 640 x 360 pixels.
        box = {std::max(box[0], 0), std::max(box[1], 0), std::min(box[2], 640), std::min(box[3], 360)};
        return box;
    }

    std::filesystem::path folder;
    Project project;
};

} // namespace

TEST_F(ExamplePlaybackGpu, TheTitleReadsUprightAndTheTreeStandsOnItsTrunk)
{
    loadExample();
    ASSERT_GE(project.scenes.size(), 3u);
    const AssetRecord& titleAsset = *findAsset(project, "asset-title");
    const PreviewMesh& title = *meshCache.getOrLoad(titleAsset, folder);
    // The generator's own preview of the title (its outlines: text has no fill material there): its
    // row profile, top first, and mirrored.
    const std::filesystem::path preview = dir / "title.png";
    ASSERT_TRUE(renderMeshThumbnail(title, preview, meshIsYDown(titleAsset), 640, 160, true));
    const Picture own = decodePngInk(preview);
    // The title is not an F, so its orientation is judged by how ink is spread over 12 bands from
    // top to bottom.
    const std::vector<float> upright = rowProfile(own, 0, 0, own.width, own.height, 12);
    const std::vector<float> mirrored(upright.rbegin(), upright.rend());

    for (const double seconds : {1.5, 2.2, 2.9}) {
        DrawView view;
        const Picture frame = play(0, seconds, view);
        const std::array<int, 4> box = screenBox(0, "object-title", view);
        const std::vector<float> drawn = rowProfile(frame, box[0], box[1], box[2], box[3], 12);
        // The drawn profile must match the upright one better than the mirrored one. With (0.5,
        // 0.3, 0.2) both drawn and upright, the products are 0.38 and 0.29.
        EXPECT_GT(dotProduct(drawn, upright), dotProduct(drawn, mirrored)) << "title at " << seconds << " s";
    }
    for (const double seconds : {2.0, 2.9}) {
        DrawView view;
        const Picture frame = play(2, seconds, view);
        const std::array<int, 4> box = screenBox(2, "object-tree", view);
        // checkUprightTree looks at a whole picture, so the tree's box is cut out to keep ink
        // elsewhere in the frame from counting. Pixels are appended row by row to match the
        // row-major layout.
        Picture crop{box[2] - box[0], box[3] - box[1], {}};
        for (int y = box[1]; y < box[3]; ++y)
            for (int x = box[0]; x < box[2]; ++x)
                crop.ink.push_back(frame.ink[static_cast<size_t>(y) * frame.width + x]);
        EXPECT_EQ(checkUprightTree(crop), "") << "tree at " << seconds << " s";
    }
}

// The example's titles through the preview service's GPU path: the service hands the renderer its
// copy of each text mesh, and the thumbnail shows the whole text inside the picture.
TEST_F(ExamplePlaybackGpu, TextThumbnailsShowTheWholeText)
{
    loadExample();
    AssetPreviewService service;
    int requests = 0;
    // Stands between the service and the renderer: it counts the requests and passes them on with
    // the mesh the service supplies.
    service.gpuThumbnailHook = [&](const ThumbnailRequest& request, const PreviewMesh& mesh) {
        ++requests;
        return renderer.requestThumbnail(request, mesh);
    };
    int texts = 0;
    for (const AssetRecord& asset : project.assets) {
        if (asset.generatorId != "text") continue;
        SCOPED_TRACE(asset.id);
        ++texts;
        test::writeFileText(dir.path() / asset.source, "{}"); // the service signs the thumbnail by its source
        service.buildPreviewInfo(asset, dir.path(), meshCache, true);
        // The count must already match when buildPreviewInfo returns, which shows one request for
        // each text asset.
        ASSERT_EQ(requests, texts);
        bool recorded = false;
        // Each thumbnail is recorded and finished before the loop moves on to the next asset.
        recordFrame([&](VkCommandBuffer cmd) { recorded = renderer.recordThumbnail(cmd, 0); });
        ASSERT_TRUE(recorded);
        ASSERT_TRUE(renderer.finishThumbnail());
        const Picture picture = decodePngInk(thumbnailPath(asset.id, dir.path(), true));
        const InkShape ink = shapeOf(picture);
        ASSERT_GE(ink.maxX, 0) << "no ink";
        // Nothing is cut off at the picture's edges, and the text spans most of its width.
        EXPECT_GT(ink.minX, 0);
        // Ink in the first or last column or row would suggest that the text continues outside the
        // picture.
        EXPECT_LT(ink.maxX, picture.width - 1);
        EXPECT_GT(ink.minY, 0);
        EXPECT_LT(ink.maxY, picture.height - 1);
        EXPECT_GE(ink.maxX - ink.minX + 1, picture.width * 6 / 10) << ink.minX << " .. " << ink.maxX;
    }
    // Guards against a loop that finds no text assets and would pass without checking anything.
    EXPECT_EQ(texts, 2);
}
