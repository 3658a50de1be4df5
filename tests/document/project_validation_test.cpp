// Validation of whole projects: one fixture per family of problems with the exact messages in order,
// the values a file cannot hold, and the failure text that lists them.

#include "document/project_normalization.hpp"
#include "document/project_validation.hpp"
#include "support/record_json.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using Messages = std::vector<std::string>;

// The project exactly as the file stores it: no migration or normalisation.
Project readFixture(const std::string& name)
{
    // Normalising first would repair the legacy mode, the speed and the negative in point of the
    // sequence fixture, and the messages for them would not appear.
    return test::readRecord<Project>(test::readFileText(test::documentTestData("lifecycle/" + name)));
}

// The base for tests that break one thing at a time. createProject supplies the format, project id
// and schema version, and the scene needs just an id because its other defaults pass validation.
Project validProject()
{
    Project project = createProject("Valid");
    Scene scene;
    scene.id = "scene-a";
    project.scenes.push_back(scene);
    return project;
}

// The lists are compared whole, so the order of the checks counts: project, assets, scenes with
// their contents, sequence, audio. Moving a check or adding a message changes the expected lists.
TEST(ProjectValidation, ReportsEachFamilyOfProblemsInOrder)
{
    struct Case {
        const char* fixture;
        Messages expected;
    };
    // Validation goes on after a problem, and one item can give several messages. Empty ids take
    // part in the duplicate check as well: two assets without an id give two empty-id messages and
    // one duplicate message whose id is blank.
    const Case cases[] = {
        {"invalid_project_level.kavro.json",
         {"Unsupported project format: other-format", "Project schemaVersion is newer than this KavroEngine build",
          "Project projectId is empty", "Project FPS must be positive", "Project resolution must be positive"}},
        {"invalid_assets.kavro.json",
         {"Asset has an empty id", "Asset has an empty id", "Duplicate asset id: ",
          "Asset has an empty source: asset-a", "Duplicate asset id: asset-a", "Duplicate asset id: asset-a"}},
        {"invalid_scenes_and_layers.kavro.json",
         {"Scene has an empty id", "Scene duration must be positive: scene-a",
          "Visual layer has an empty id in scene: scene-a", "Visual layer references unknown asset: asset-missing",
          "Duplicate visual layer id: layer-1", "Depth contour layer references a non-depth-sequence asset: asset-obj",
          "Duplicate scene id: scene-a", "Scene duration must be positive: scene-a"}},
        {"invalid_objects_and_content.kavro.json",
         {"Scene object has an empty id in scene: scene-a", "Scene object references unknown asset: asset-missing",
          "Scene background references unknown asset: asset-gone in scene: scene-a",
          "Scene hand alpha mask references unknown asset: asset-alpha-gone in scene: scene-a",
          "Scene pencil model references unknown asset: asset-model-gone in scene: scene-a",
          "Scene camera zoom must be positive: scene-a"}},
        {"invalid_tracks.kavro.json",
         {"Timeline track has an empty id in scene: scene-a", "Timeline track references unknown target: nobody",
          "Duplicate timeline track id: t1", "Object track references a visual layer: t1",
          "Visual-layer track references a scene object: t2", "Timeline track keyframes are not sorted: t4",
          "Scene content track has an empty id in scene: scene-a",
          "Duplicate scene content track id: ", "Duplicate scene content track id: t4",
          "Scene content track keyframes are not sorted: c1", "Timeline track references unknown target: obj-1"}},
        {"invalid_sequence_and_audio.kavro.json",
         {"Sequence references unknown scene: scene-gone", "Sequence entry has an invalid start tick: scene-a",
          "Sequence entry has an invalid duration: scene-a", "Sequence entry has an invalid in point: scene-a",
          "Sequence entry speed must be positive: scene-a",
          "Sequence entry has an unresolved legacy duration mode: scene-a",
          "Audio references unknown asset: asset-song-gone"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validateProject(readFixture(c.fixture)), c.expected) << c.fixture;
}

TEST(ProjectValidation, NewAndNormalisedProjectsAreValid)
{
    EXPECT_EQ(validateProject(createProject("Demo")), Messages{});
    Project project = validProject();
    // With just a scene id the start tick stays at -1, which normalisation understands as append
    // but validation reports as invalid. Validation therefore has to run after normalisation.
    project.sequence.push_back(SequenceEntry{.sceneId = "scene-a"});
    EXPECT_FALSE(validateProject(project).empty()); // the entry still asks to be appended
    normalizeProject(project);
    EXPECT_EQ(validateProject(project), Messages{});
}

TEST(ProjectValidation, SchemaVersionBelowOneIsNotPositive)
{
    // 0 is also what the reader gives for a file without the key, so such a file is reported here
    // unless normalisation stamps it first.
    for (int32_t version : {0, -3}) {
        Project project = validProject();
        project.schemaVersion = version;
        EXPECT_EQ(validateProject(project), Messages{"Project schemaVersion must be positive"}) << version;
    }
}

// Layer durations and speeds are repaired by the reader, and no JSON number is NaN, so these only come
// from edits in memory. A NaN would be written as 0 and the file would then fail to load.
TEST(ProjectValidation, NonPositiveAndNaNValuesOfEditsAreReported)
{
    // Comparisons with NaN are false, so a check written as value <= 0 would let it pass. The
    // checks have to ask whether the value is greater than 0 and report when it is not.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Project project = validProject();
    Scene& scene = project.scenes.front();
    scene.duration = nan;
    scene.content.camera.zoom = -1.0f;
    SceneVisualLayer layer;
    layer.id = "layer-1";
    layer.type = visualLayerTypeFromName("image");
    layer.duration = 0.0f;
    layer.speed = nan;
    scene.visualLayers.push_back(layer);
    // Start and duration are set to usable ticks so that the speed is the one problem of this
    // entry.
    project.sequence.push_back(SequenceEntry{.sceneId = "scene-a", .startTick = 0, .durationTick = 6000, .speed = nan});
    // Within a scene the order is duration, layers, then camera, whatever order the edits were
    // made in; the sequence follows after the scenes.
    EXPECT_EQ(validateProject(project),
              (Messages{"Scene duration must be positive: scene-a", "Visual layer duration must be positive: layer-1",
                        "Visual layer speed must be positive: layer-1", "Scene camera zoom must be positive: scene-a",
                        "Sequence entry speed must be positive: scene-a"}));
}

TEST(ProjectValidation, OrThrowListsEveryMessageAfterThePath)
{
    // For a valid project the path plays no part, and no such file has to exist.
    EXPECT_NO_THROW(validateProjectOrThrow(validProject(), "ignored.json"));
    Project project = validProject();
    project.projectId.clear();
    project.settings.fps = 0;
    // The exception is caught by hand because the test compares its full text, not just its type.
    try {
        validateProjectOrThrow(project, std::filesystem::path("dir") / "project.kavro.json");
        // Reached when nothing was thrown; without it the test would pass with no check made.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // The path is built the same way as the argument, so the expected text has the platform's
        // own separator.
        const std::string path = (std::filesystem::path("dir") / "project.kavro.json").string();
        // The path ends the first line, and each message follows on a line of its own after a
        // dash, in the order validateProject gives them.
        EXPECT_EQ(std::string(error.what()), "Project validation failed: " + path +
                                                 "\n- Project projectId is empty\n- Project FPS must be positive");
    }
}

} // namespace
} // namespace kavro_engine
