#pragma once

// An editor runtime for the benchmarks: no window, no audio, a clock that stands still and a fixed
// frame step, its project file in the given folder.

#include "editor/core/runtime.hpp"

#include <filesystem>
#include <memory>
#include <utility>

inline std::unique_ptr<kavro_engine::EditorApp::Runtime> makeBenchRuntime(kavro_engine::Project project,
                                                                          const std::filesystem::path& projectFile)
{
    using namespace kavro_engine;
    RuntimeServices services;
    services.clock = [] { return 0.0; };
    services.frameDelta = [] { return 1.0f / 60.0f; };
    services.setWindowShouldClose = [](bool) {};
    services.audioBackend = AudioBackend::Null;
    return std::make_unique<EditorApp::Runtime>(std::move(project), projectFile, ApplicationMode::Editor,
                                                projectFile.parent_path(), LaunchFlags{}, std::move(services));
}

// The project holds just the scene, played once from the start of the sequence.
inline void setOnlyScene(kavro_engine::Project& project, kavro_engine::Scene scene)
{
    kavro_engine::SequenceEntry entry;
    entry.sceneId = scene.id;
    entry.startTick = 0;
    project.scenes = {std::move(scene)};
    project.sequence = {entry};
}
