#pragma once

// A headless runtime for tests: a project in a temporary folder, a clock and a frame delta the test
// sets, the window's close flag recorded, and audio on miniaudio's null backend.

#include "editor/core/runtime.hpp"
#include "support/temp_dir.hpp"

#include <memory>
#include <string>
#include <vector>

namespace kavro_engine::test {

struct RuntimeFixture {
    TempDir folder;
    double now = 0.0;
    float delta = 0.0f;
    std::vector<bool> closeFlags; // every value the window's close flag was set to
    std::unique_ptr<EditorApp::Runtime> runtime;

    explicit RuntimeFixture(Project project = {}, ApplicationMode mode = ApplicationMode::Editor,
                            LaunchFlags flags = {})
    {
        RuntimeServices services;
        services.clock = [this] { return now; };
        services.frameDelta = [this] { return delta; };
        services.setWindowShouldClose = [this](bool close) { closeFlags.push_back(close); };
        services.audioBackend = AudioBackend::Null;
        runtime = std::make_unique<EditorApp::Runtime>(std::move(project), folder / "project.kavro.json", mode,
                                                       folder.path(), flags, std::move(services));
    }

    EditorApp::Runtime& operator*() { return *runtime; }
    EditorApp::Runtime* operator->() { return runtime.get(); }
    Project& project() { return runtime->document.project; }
};

inline Scene makeScene(std::string id, float duration, bool enabled = true)
{
    Scene scene;
    scene.id = id;
    scene.name = "Scene " + id;
    scene.duration = duration;
    scene.enabled = enabled;
    return scene;
}

inline SequenceEntry makeEntry(std::string sceneId, int64_t startTick, int64_t durationTick = -1, float speed = 1.0f,
                               int64_t inTick = 0)
{
    SequenceEntry entry;
    entry.sceneId = std::move(sceneId);
    entry.startTick = startTick;
    entry.durationTick = durationTick;
    entry.speed = speed;
    entry.inTick = inTick;
    return entry;
}

inline SceneObject makeObject(std::string id, std::string name, std::string assetId = {})
{
    SceneObject object;
    object.id = std::move(id);
    object.name = std::move(name);
    object.assetId = std::move(assetId);
    return object;
}

} // namespace kavro_engine::test
