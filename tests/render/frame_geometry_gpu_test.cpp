// The scene draw's geometry kept between frames on lavapipe: kept frames show the pixels of frames
// built from scratch, and the renderer rebuilds the strokes of exactly the objects a change touches.

#include "render/kavro_renderer.hpp"

#include "animation/scene_evaluation.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/project_records.hpp"
#include "render/object_geometry.hpp"
#include "renderer_gpu_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kavro_engine;
using kavro_engine::test::FrameReadback;
using kavro_engine::test::RendererGpuTest;

namespace {

// A dark ring on white paper, traced into polylines when loaded.
void writeRing(const std::filesystem::path& path, float radius)
{
    test::RgbaPicture picture(64, 64, test::kWhite);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // 31.5 is the middle of the pixel indices 0 to 63, so the ring is symmetric. The band
            // reaches 2 px to either side of the radius; radius 20 covers distances 18 to 22 and
            // stays inside the picture.
            const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
            if (std::abs(d - radius) <= 2.0f) picture.set(x, y, test::kBlack);
        }
    }
    test::writePngFixture(path, picture);
}

// Holds a renderer and a small project on disk: two ring pictures, which become strokes, and one
// square mesh, which does not. Tests edit a SceneEvaluation and pass it to drawFrame, then read
// the pixels or the renderer's count of rebuilt stroke objects.
class FrameGeometryGpu : public RendererGpuTest {
protected:
    void SetUp() override
    {
        RendererGpuTest::SetUp();
        initializeRenderer(renderer);

        writeRing(dir / "ring.png", 20.0f);
        writeRing(dir / "small-ring.png", 10.0f);
        test::writeFileText(dir / "square.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n");
        // The order matters: the first test loads assets[0] and expects a traced ring.
        const struct {
            const char* id;
            AssetKind kind;
            const char* source;
        } assets[] = {{"ring", AssetKind::Raster, "ring.png"},
                      {"small-ring", AssetKind::Raster, "small-ring.png"},
                      {"square", AssetKind::Obj, "square.obj"}};
        for (const auto& a : assets) {
            AssetRecord asset;
            asset.id = a.id;
            asset.name = a.id;
            asset.type = a.kind;
            asset.source = a.source;
            project.assets.push_back(asset);
        }
        project.scenes.resize(1);
        Scene& scene = project.scenes[0];
        scene.content.camera.enabled = false;
        // The tests address these by index: 0 and 2 are the rings, 1 is the square. That is why a
        // full build counts two stroke objects.
        const struct {
            const char* id;
            const char* assetId;
            float x;
        } objects[] = {
            {"object-left", "ring", -1.2f}, {"object-middle", "square", 0.0f}, {"object-right", "ring", 1.2f}};
        for (const auto& o : objects) {
            SceneObject object;
            object.id = o.id;
            object.assetId = o.assetId;
            object.transform.position = {o.x, 0.0f, 0.0f};
            object.transform.scale = {0.5f, 0.5f, 0.5f};
            scene.objects.push_back(object);
        }
    }

    void TearDown() override
    {
        // Vulkan objects must not be destroyed while submitted work still uses them, so the wait
        // comes before the shutdown. The renderer is shut down before the base class tears down
        // its own state.
        if (gpu != nullptr) gpu->window.waitIdle();
        renderer.shutdown();
        RendererGpuTest::TearDown();
    }

    SceneEvaluation evaluate(float seconds) { return evaluateScene(project, 0, seconds, seconds); }

    // Works on its own copy of the evaluation, so the caller's stays as the test set it. Both
    // callbacks capture that copy by reference and so have to run before this method returns. The
    // first records the scene draw; the second opens the frame slot and prepares the frame.
    FrameReadback drawFrame(SceneEvaluation evaluation, int frameIndex)
    {
        return gpu->readBackFrame(
            [&](VkCommandBuffer cmd) {
                renderer.drawScene({cmd,
                                    {0, 0, 320, 240, true},
                                    project,
                                    dir.path(),
                                    evaluation,
                                    meshCache,
                                    static_cast<uint32_t>(frameIndex)});
            },
            [&](VkCommandBuffer cmd) {
                // Frame indices wrap onto the slots: with three slots, frame 4 uses slot 1. The
                // slot is opened before prepareFrame runs for the same frame index.
                renderer.beginFrameSlot(static_cast<uint32_t>(frameIndex) % renderer.frameSlotCount);
                renderer.prepareFrame(cmd, project, dir.path(), evaluation, meshCache,
                                      static_cast<uint32_t>(frameIndex));
            });
    }

    // Members are destroyed in reverse order, so the renderer and the mesh cache go before the
    // project and the temporary folder.
    test::TempDir dir;
    Project project;
    PreviewMeshCache meshCache;
    KavroRenderer renderer;
};

} // namespace

TEST_F(FrameGeometryGpu, KeptFramesShowThePixelsOfFramesBuiltFromScratch)
{
    const PreviewMesh* ring = meshCache.getOrLoad(project.assets[0], dir.path());
    ASSERT_NE(ring, nullptr);
    // The build counts below hold only if the ring was traced into strokes.
    ASSERT_TRUE(isRasterTrace(*ring));
    SceneEvaluation evaluation = evaluate(10.0f);
    evaluation.objects[2].drawProgress = 0.6f; // one ring still drawing

    // With reuse off this frame is the reference picture for the kept frames.
    renderer.reuseFrameGeometry = false;
    const FrameReadback plain = drawFrame(evaluation, 0);
    renderer.reuseFrameGeometry = true;
    // Every slot once with new strokes, then every slot again with nothing rebuilt.
    for (uint32_t frame = 0; frame < 2 * renderer.frameSlotCount; ++frame) {
        // With three slots this runs six frames. Frame 0 builds both rings; frames 1 to 5 build
        // none, even where a slot is used for the first time.
        const FrameReadback kept = drawFrame(evaluation, static_cast<int>(frame));
        EXPECT_EQ(renderer.lastBuiltStrokeObjects, frame == 0 ? 2u : 0u) << frame;
        EXPECT_EQ(kept.rgba, plain.rgba) << frame;
    }

    // The drawing ring draws on in the kept slots; the pixels follow the plain path.
    evaluation.objects[2].drawProgress = 0.9f;
    renderer.reuseFrameGeometry = false;
    const FrameReadback plainLater = drawFrame(evaluation, 0);
    renderer.reuseFrameGeometry = true;
    // If the two references were equal, kept slots that still showed the old progress would pass
    // the loop below.
    ASSERT_NE(plainLater.rgba, plain.rgba);
    for (uint32_t frame = 0; frame < renderer.frameSlotCount; ++frame)
        EXPECT_EQ(drawFrame(evaluation, static_cast<int>(frame)).rgba, plainLater.rgba) << frame;
}

TEST_F(FrameGeometryGpu, AChangeRebuildsTheStrokesOfExactlyTheObjectsItTouches)
{
    SceneEvaluation evaluation = evaluate(10.0f);
    int frame = 0;
    // Each call draws the next frame index and so moves on to the next slot. The edits below add
    // up, but each count covers only what changed since the frame before.
    const auto builtAfterFrame = [&] {
        drawFrame(evaluation, frame++);
        return renderer.lastBuiltStrokeObjects;
    };
    EXPECT_EQ(builtAfterFrame(), 2u); // the two rings; the square is drawn from its mesh
    EXPECT_EQ(builtAfterFrame(), 0u); // an unchanged scene builds nothing

    evaluation.objects[0].drawProgress = 0.5f;
    EXPECT_EQ(builtAfterFrame(), 1u);
    evaluation.objects[2].assetId = "small-ring"; // another mesh
    EXPECT_EQ(builtAfterFrame(), 1u);
    evaluation.objects[2].id = "object-renamed"; // another wobble seed
    EXPECT_EQ(builtAfterFrame(), 1u);
    evaluation.objects[1].position.x = 0.3f; // a mesh object moving rebuilds no strokes
    EXPECT_EQ(builtAfterFrame(), 0u);

    VulkanWindow& window = gpu->window;
    // The pipelines are replaced here, and Vulkan forbids destroying one that pending work still
    // uses.
    window.waitIdle();
    renderer.rebuildPipelines(window.imguiWindow.RenderPass, window.imguiWindow.SurfaceFormat.format,
                              static_cast<uint32_t>(window.msaaSamples));
    EXPECT_EQ(builtAfterFrame(), 2u); // a sample count change redraws every stroke
    EXPECT_EQ(builtAfterFrame(), 0u);
}
