// Construction and teardown of the runtime's members.

#include "editor/core/runtime.hpp"

#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/text_generator.hpp"

#include <memory>

namespace kavro_engine {

namespace {

std::filesystem::path baseFolderOrWorkingFolder(std::filesystem::path folder)
{
    if (!folder.empty()) return folder;
    return std::filesystem::current_path();
}

} // namespace

EditorApp::Runtime::Runtime(Project project, std::filesystem::path projectFile, int mode,
                            std::filesystem::path resourcesBaseFolder, LaunchFlags flags,
                            RuntimeServices runtimeServices)
    : document(std::move(project), std::move(projectFile), mode), launchFlags(flags),
      resourcesBase(baseFolderOrWorkingFolder(std::move(resourcesBaseFolder))), services(std::move(runtimeServices)),
      soundtrackPlayer(services.audioBackend), audioPreviewPlayer(services.audioBackend)
{
    generatorRegistry.registerGenerator(std::make_shared<ArbaroTreeGenerator>());
    generatorRegistry.registerGenerator(std::make_shared<TextGenerator>());
    previewMeshCache.syncGeneratorVersions(generatorRegistry);
}

EditorApp::Runtime::~Runtime()
{
    // The shell's shutdown normally ran already; every release is safe to repeat.
    releaseRuntimeResources();
}

std::filesystem::path EditorApp::Runtime::projectDirectory() const
{
    return document.projectPath.parent_path();
}

} // namespace kavro_engine
