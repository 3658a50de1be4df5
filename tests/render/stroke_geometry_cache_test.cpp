// Stroke geometry kept between draws: the kept strokes against a whole build of the same inputs,
// which objects a change rebuilds, the tip of a kept trace, and the stroke regions of a frame slot.

#include "render/stroke_geometry_cache.hpp"

#include "document/project_records.hpp"
#include "render/hand_drawn_strokes.hpp"
#include "render/scene_draw.hpp"
#include "render/stroke_slot_buffer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

// Compares strokes held by StrokeGeometryCache with strokes built from nothing for the same
// inputs. The helpers make a view, a traced mesh and an object snapshot, and wholeBuild gives the
// reference bytes. A draw calls beginDraw with the object count and then update for each index,
// after which the tests look at the entry's vertices and version and at the cache's build count.
// The slot buffer tests pass such entries on to the functions that lay out regions, merge draws
// and choose which objects fit, counting 18 vertices a segment.
DrawView viewOf(float width, float height)
{
    return {makeViewConstants({0, 0, width, height, true}), {}};
}

// Three polylines (one a lone point) so that growing a trace crosses from one polyline to the next.
PreviewMesh tracedPicture(int segments, float lift = 0.0f)
{
    PreviewMesh mesh;
    mesh.rasterWidth = 1;
    mesh.rasterHeight = 1;
    mesh.rasterPixels = {0xffffffffu};
    Polyline first;
    Polyline second;
    for (int i = 0; i <= segments; ++i) {
        // The height cycles through 0, 0.05 and 0.1, so the trace bends; lift moves the whole
        // zigzag to give a mesh with other points.
        const Vec2 p{static_cast<float>(i) * 0.1f, 0.05f * static_cast<float>(i % 3) + lift};
        // Point 4 goes into both polylines, so no segment is lost at the join: 11 segments split
        // into 4 and 7, and the lone point between them adds none.
        if (i <= 4) first.push_back(p);
        if (i >= 4) second.push_back(p);
    }
    mesh.polylines = {first, Polyline{{5.0f, 5.0f}}, second};
    // Clusters 0 to 5 with two entries each; number 2 is the one tracedObject names as its
    // fly-away cluster.
    mesh.edgeClusters = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    return mesh;
}

// Gives transform, scatter, fly-away and jitter values that are not neutral, so that kept strokes
// built without one of them would differ from the reference.
RenderObjectSnapshot tracedObject(const std::string& id, float progress)
{
    RenderObjectSnapshot snapshot;
    snapshot.id = id;
    snapshot.drawProgress = progress;
    snapshot.position = {0.2f, -0.1f, 0.3f};
    snapshot.rotation = {0.1f, 0.2f, 0.4f};
    snapshot.scale = {1.2f, 0.8f, 1.0f};
    snapshot.effectOffset = {0.01f, 0.02f, 0.0f};
    snapshot.clusterScatterAmount = 0.3f;
    snapshot.clusterScatterProgress = 0.6f;
    snapshot.flyAwayCluster = 2;
    snapshot.flyAwayAmount = 0.4f;
    snapshot.flyAwayProgress = 0.5f;
    snapshot.flyAwayDirectionDegrees = 30.0f;
    snapshot.draw.strokeWidth = 0.004f;
    snapshot.draw.jitter = 0.002f;
    snapshot.draw.opacity = 0.9f;
    return snapshot;
}

// Starts from a fresh evaluation, tip search and list on each call, so nothing from an earlier
// draw can reach the reference strokes.
std::vector<CanvasVertex> wholeBuild(const RenderObjectSnapshot& snapshot, const PreviewMesh& mesh,
                                     const DrawView& view)
{
    const StrokeContext context = makeStrokeContext(snapshot, mesh, 1.0f, &view);
    SceneEvaluation evaluation;
    DrawingTipSearch tip;
    std::vector<CanvasVertex> list;
    emitRasterTraceStrokes(list, context, evaluation, tip);
    return list;
}

// Compares bits and not float values, so 0.0 and -0.0 count as different. The empty check comes
// before memcmp because data() of an empty vector may be null.
bool sameBytes(const std::vector<CanvasVertex>& a, const std::vector<CanvasVertex>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(CanvasVertex)) == 0);
}

} // namespace

TEST(StrokeGeometryCache, GrowingAndShrinkingProgressGivesTheBytesOfAWholeBuild)
{
    const PreviewMesh mesh = tracedPicture(11);
    const DrawView view = viewOf(640, 360);
    StrokeGeometryCache cache;
    struct Step {
        float progress;
        // Builds expected in this one draw, 0 or 1, not a running total.
        size_t built;
    };
    // Repeats build nothing; steps forward add segments (across polylines), steps back drop them.
    const Step steps[] = {{0.0f, 1}, {0.1f, 1}, {0.1f, 0}, {0.45f, 1}, {0.44f, 0}, {0.8f, 1},
                          {0.2f, 1}, {1.0f, 1}, {1.0f, 0}, {3.0f, 0},  {-1.0f, 1}, {0.6f, 1}};
    // With 11 segments, 0.45 and 0.44 reach 4.95 and 4.84 segments, between the same whole
    // numbers, so the step back builds nothing. The first step counts as a build even at progress
    // 0, because the entry is new. Progress 3 after 1 builds nothing, as both draw the full trace.
    for (const Step& step : steps) {
        const RenderObjectSnapshot snapshot = tracedObject("object-trace", step.progress);
        cache.beginDraw(1);
        const StrokeGeometryEntry& entry = cache.update(0, makeStrokeContext(snapshot, mesh, 1.0f, &view));
        EXPECT_TRUE(sameBytes(entry.vertices, wholeBuild(snapshot, mesh, view))) << step.progress;
        EXPECT_EQ(cache.builtObjectCount(), step.built) << step.progress;
        // Counts the segments of the full trace, not the drawn part, so it stays 11 at every
        // progress.
        EXPECT_EQ(entry.segmentCount, 11u);
    }
}

TEST(StrokeGeometryCache, AChangeRebuildsExactlyTheObjectsItTouches)
{
    const PreviewMesh meshA = tracedPicture(8);
    PreviewMesh meshB = tracedPicture(6, 0.3f);
    DrawView view = viewOf(640, 360);
    std::vector<RenderObjectSnapshot> objects = {tracedObject("a", 1.0f), tracedObject("b", 0.5f),
                                                 tracedObject("c", 1.0f)};
    // Objects 0 and 2 share meshA while only object 1 uses meshB, so a change to meshB must leave
    // the other two alone. Pointers let a later step swap an object's mesh.
    const PreviewMesh* meshes[3] = {&meshA, &meshB, &meshA};
    StrokeGeometryCache cache;
    // Starting at 0 makes the first draw report all three objects, which relies on a built entry
    // having a version other than 0.
    std::vector<uint64_t> versions(3, 0);
    // Draws every object and returns the indices of the ones that got new strokes, each checked against a whole build.
    const auto draw = [&] {
        std::string changed;
        cache.beginDraw(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            const StrokeGeometryEntry& entry = cache.update(i, makeStrokeContext(objects[i], *meshes[i], 1.0f, &view));
            EXPECT_TRUE(sameBytes(entry.vertices, wholeBuild(objects[i], *meshes[i], view))) << objects[i].id;
            // Appends the index as a digit in ascending order, so changes to objects 0 and 1 read
            // "01".
            if (entry.version != versions[i]) changed += static_cast<char>('0' + i);
            versions[i] = entry.version;
        }
        // Ties the two signals together: an object counted as built has a new version, and one not
        // built keeps its old version.
        EXPECT_EQ(cache.builtObjectCount(), changed.size());
        return changed;
    };
    EXPECT_EQ(draw(), "012");
    EXPECT_EQ(draw(), "");

    objects[1].drawProgress = 0.9f;
    EXPECT_EQ(draw(), "1");
    // The pointer and the points stay as they were, so the generation is the only sign of the
    // reload.
    meshB.generation += 1; // the same mesh object reloaded
    EXPECT_EQ(draw(), "1");
    meshes[2] = &meshB;
    EXPECT_EQ(draw(), "2");
    objects[0].id = "a2"; // another id: another wobble seed
    EXPECT_EQ(draw(), "0");
    EXPECT_EQ(draw(), "");
    objects[2].position.x += 0.25f;
    EXPECT_EQ(draw(), "2");
    objects[0].draw.jitter = 0.01f;
    objects[1].flyAwayProgress = 0.7f;
    EXPECT_EQ(draw(), "01");
    view.camera.center.x = 0.1f; // the view moves every stroke
    EXPECT_EQ(draw(), "012");
    EXPECT_EQ(draw(), "");

    // The inputs are unchanged here, yet each version must differ from the one remembered before
    // the clear; a repeated number would make old strokes look current.
    cache.clear(); // as after a change of the sample count
    EXPECT_EQ(draw(), "012");
}

TEST(StrokeGeometryCache, TipOfAKeptTraceIsTheTipOfTheWholeWalk)
{
    const PreviewMesh mesh = tracedPicture(10);
    const DrawView view = viewOf(500, 500);
    // With ten segments these stop at the start, inside a segment (3.5), at the end of the first
    // polyline (4), inside the last polyline (5.5), just before the end (9.9) and at the end.
    for (const float progress : {0.0f, 0.35f, 0.4f, 0.55f, 0.99f, 1.0f}) {
        const RenderObjectSnapshot snapshot = tracedObject("o", progress);
        const StrokeContext context = makeStrokeContext(snapshot, mesh, 1.0f, &view);
        for (const HandMotionMode mode : {HandMotionMode::FollowDrawing, HandMotionMode::Static}) {
            SceneEvaluation evaluation;
            evaluation.content.hand.motionMode = mode;
            DrawingTipSearch walked;
            std::vector<CanvasVertex> list;
            emitRasterTraceStrokes(list, context, evaluation, walked);
            DrawingTipSearch kept;
            // Gets the segment count but no vertex list, so the tip has to be found without
            // emitting strokes again. It must agree with the walk in every field compared below.
            offerRasterTraceTip(kept, context, evaluation, traceSegmentCount(mesh));
            EXPECT_EQ(kept.drawingActive, walked.drawingActive) << progress;
            EXPECT_EQ(kept.activeTip, walked.activeTip) << progress;
            EXPECT_EQ(kept.activeDirection, walked.activeDirection) << progress;
            EXPECT_EQ(kept.bestActiveStart, walked.bestActiveStart) << progress;
        }
    }
}

TEST(StrokeGeometryCache, SceneGeometryWithACacheHoldsTheStrokesOfTheWholeBuild)
{
    PreviewMesh square;
    square.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    square.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const PreviewMesh trace = tracedPicture(9);
    Project project;
    project.scenes.resize(1);
    for (const char* id : {"square", "trace"}) {
        AssetRecord asset;
        asset.id = id;
        asset.type = AssetKind::Obj;
        project.assets.push_back(asset);
    }
    SceneEvaluation evaluation;
    evaluation.sceneIndex = 0;
    evaluation.sceneEnabled = true;
    evaluation.content.hand.enabled = false;
    evaluation.content.background.enabled = false;
    // The square sits between the traces, so the cached indices 0, 2 and 3 are positions in the
    // evaluation's objects and not a count of traces.
    const char* objects[4][2] = {{"t1", "trace"}, {"s", "square"}, {"t2", "trace"}, {"t3", "trace"}};
    float progress = 0.3f;
    for (const auto& object : objects) {
        RenderObjectSnapshot snapshot = tracedObject(object[0], progress);
        snapshot.assetId = object[1];
        evaluation.objects.push_back(snapshot);
        // Gives 0.3, 0.6, 0.9 and 1.2, so the last trace is asked for more than its full length.
        progress += 0.3f;
    }
    const MeshLookup lookup = [&](const AssetRecord& asset) -> const PreviewMesh* {
        return asset.id == "square" ? &square : &trace;
    };
    const ViewportRect viewport{0, 0, 320, 240, true};

    // Each way of building gets follow states of its own, so neither starts from what the other
    // left behind.
    ViewFollowState viewA;
    PencilFollowState followA;
    PencilAimState aimA;
    ModelTipFollowState tipA;
    // The build gets a copy because it may write to the evaluation; the copies from both ways are
    // compared later.
    SceneEvaluation wholeEvaluation = evaluation;
    const SceneGeometry whole =
        buildSceneGeometry(viewport, project, wholeEvaluation, lookup, {}, {viewA, followA, aimA, tipA});

    ViewFollowState viewB;
    PencilFollowState followB;
    PencilAimState aimB;
    ModelTipFollowState tipB;
    StrokeGeometryCache cache;
    // Lives outside the loop, so the second draw refills a used SceneGeometry and leftovers from
    // the first would show in the checks.
    SceneGeometry kept;
    for (int draw = 0; draw < 2; ++draw) {
        SceneEvaluation keptEvaluation = evaluation;
        buildSceneGeometryInto(kept, viewport, project, keptEvaluation, lookup, {}, {viewB, followB, aimB, tipB},
                               &cache);
        EXPECT_EQ(keptEvaluation, wholeEvaluation);
        // The square is not counted: the first draw builds the three traces and the second reuses
        // them.
        EXPECT_EQ(cache.builtObjectCount(), draw == 0 ? 3u : 0u);
        EXPECT_EQ(kept.cachedStrokeObjects, (std::vector<size_t>{0, 2, 3}));
        EXPECT_TRUE(kept.lists[SceneList::Strokes].empty());
        std::vector<CanvasVertex> strokes;
        // Joining the entries in this order must give the stroke list of the whole build, so the
        // order of cachedStrokeObjects matters as well as its contents.
        for (const size_t index : kept.cachedStrokeObjects) {
            const std::vector<CanvasVertex>& vertices = cache.entry(index).vertices;
            strokes.insert(strokes.end(), vertices.begin(), vertices.end());
        }
        EXPECT_TRUE(sameBytes(strokes, whole.lists[SceneList::Strokes]));
        for (const SceneList list :
             {SceneList::Canvas, SceneList::Background, SceneList::Hand, SceneList::Pencil, SceneList::Overlays})
            EXPECT_TRUE(sameBytes(kept.lists[list], whole.lists[list])) << static_cast<int>(list);
        ASSERT_EQ(kept.items.size(), 1u);
        EXPECT_EQ(kept.items[0].assetId, "square");
    }
}

TEST(StrokeSlotBuffer, RegionsStayPutWhileAnObjectDrawsAndMoveWhenTheObjectsChange)
{
    const PreviewMesh small = tracedPicture(4);
    const PreviewMesh large = tracedPicture(10);
    const DrawView view = viewOf(320, 240);
    std::vector<RenderObjectSnapshot> objects = {tracedObject("a", 1.0f), tracedObject("b", 0.5f),
                                                 tracedObject("c", 1.0f)};
    StrokeGeometryCache cache;
    cache.beginDraw(3);
    cache.update(0, makeStrokeContext(objects[0], small, 1.0f, &view));
    cache.update(1, makeStrokeContext(objects[1], large, 1.0f, &view));
    cache.update(2, makeStrokeContext(objects[2], small, 1.0f, &view));

    std::vector<StrokeRegion> regions;
    const std::vector<size_t> order = {0, 1, 2};
    // Space is reserved for full traces: b takes 10 segments though only 5 are drawn, so it can
    // grow without moving c. The total is 18 segments of 18 vertices, 324 in all.
    EXPECT_EQ(layoutStrokeRegions(regions, order, cache), (4u + 10u + 4u) * 18u);
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[1].firstVertex, 4u * 18u);
    EXPECT_EQ(regions[2].firstVertex, 14u * 18u);
    for (StrokeRegion& region : regions) { // as the renderer writes them
        region.version = cache.entry(region.objectIndex).version;
        region.vertexCount = cache.entry(region.objectIndex).vertices.size();
    }
    std::vector<StrokeDrawRange> draws;
    appendStrokeDraws(draws, regions);
    ASSERT_EQ(draws.size(), 2u); // b is half drawn: a and b share a draw, c has its own
    EXPECT_EQ(draws[0].firstVertex, 0u);
    // a fills vertices 0 to 71 and b's 90 follow directly, so one range of 162 covers both. b's
    // unused space up to 252 separates c, which needs its own draw.
    EXPECT_EQ(draws[0].vertexCount, (4u + 5u) * 18u);
    EXPECT_EQ(draws[1].firstVertex, 14u * 18u);
    EXPECT_EQ(draws[1].vertexCount, 4u * 18u);

    // b draws on: the layout holds, and only b's region is out of date.
    objects[1].drawProgress = 1.0f;
    cache.beginDraw(3);
    cache.update(0, makeStrokeContext(objects[0], small, 1.0f, &view));
    cache.update(1, makeStrokeContext(objects[1], large, 1.0f, &view));
    cache.update(2, makeStrokeContext(objects[2], small, 1.0f, &view));
    // With the same objects in the same order the regions keep the versions written earlier, so
    // comparing them with the cache shows which need writing again.
    layoutStrokeRegions(regions, order, cache);
    EXPECT_EQ(regions[0].version, cache.entry(0).version);
    EXPECT_NE(regions[1].version, cache.entry(1).version);
    EXPECT_EQ(regions[2].version, cache.entry(2).version);

    // Another set of objects lays everything out again, empty.
    EXPECT_EQ(layoutStrokeRegions(regions, {0, 2}, cache), 8u * 18u);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[1].firstVertex, 4u * 18u);
    // Version 0 and a vertex count of 0 mark a region with nothing written yet, which is why no
    // draw comes from it below.
    EXPECT_EQ(regions[0].version, 0u);
    EXPECT_EQ(regions[1].vertexCount, 0u);
    // appendStrokeDraws adds to the list, so the earlier draws have to go first.
    draws.clear();
    appendStrokeDraws(draws, regions);
    EXPECT_TRUE(draws.empty());
}

TEST(StrokeSlotBuffer, ObjectsWhoseTracesDoNotFitAreLeftOutAndLaterOnesStillTried)
{
    const PreviewMesh small = tracedPicture(4);
    const PreviewMesh large = tracedPicture(10);
    const DrawView view = viewOf(320, 240);
    const std::vector<RenderObjectSnapshot> objects = {tracedObject("a", 1.0f), tracedObject("b", 1.0f),
                                                       tracedObject("c", 1.0f)};
    StrokeGeometryCache cache;
    cache.beginDraw(3);
    cache.update(0, makeStrokeContext(objects[0], small, 1.0f, &view));
    cache.update(1, makeStrokeContext(objects[1], large, 1.0f, &view));
    cache.update(2, makeStrokeContext(objects[2], small, 1.0f, &view));

    // Traces of 72, 180 and 72 vertices.
    struct Case {
        uint64_t maxVertices;
        std::vector<size_t> kept;
        std::vector<size_t> leftOut;
    };
    // The limits sit on the edges: 324 holds all three, while 323 is one short for c. At 180, a
    // leaves 108, too few for b's 180, but c brings the total to 144. At 71 not even a fits.
    const Case cases[] = {
        {324, {0, 1, 2}, {}}, {323, {0, 1}, {2}}, {180, {0, 2}, {1}}, // b passes what a left; c still fits after it
        {71, {}, {0, 1, 2}},  {0, {}, {0, 1, 2}},
    };
    // Both lists are reused from case to case without clearing, so fitStrokeObjects has to replace
    // their contents and not add to them.
    std::vector<size_t> kept;
    std::vector<size_t> leftOut;
    for (const Case& c : cases) {
        fitStrokeObjects({0, 1, 2}, cache, c.maxVertices, kept, leftOut);
        EXPECT_EQ(kept, c.kept) << c.maxVertices;
        EXPECT_EQ(leftOut, c.leftOut) << c.maxVertices;
    }
}

} // namespace kavro_engine
