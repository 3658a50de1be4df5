// Construction and teardown of the runtime: the one place that makes every feature's objects the
// runtime holds through pointers.

#include "editor/core/runtime.hpp"

#include "editor/frame/dock_layout.hpp"
#include "editor/frame/runtime_feature_events.hpp"
#include "editor/inspector/inspector_panel.hpp"
#include "editor/presets/preset_browser_panel.hpp"
#include "editor/previews/asset_preview_service.hpp"
#include "editor/previews/preset_previews.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "editor/scene_browser/scene_browser_labels.hpp"
#include "render/kavro_renderer.hpp"
#include "window/vulkan_window.hpp"

#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/text_generator.hpp"

#include <memory>

namespace kavro_engine {

namespace {

// Builds the runtime in two stages: the initializer list creates the owned objects, then the
// constructor body registers the generators and connects the preview mesh cache. An empty
// resources folder becomes the process's working folder, read once at construction. Teardown goes
// through releaseRuntimeResources.
std::filesystem::path baseFolderOrWorkingFolder(std::filesystem::path folder)
{
    if (!folder.empty()) return folder;
    return std::filesystem::current_path();
}

} // namespace

// Members initialize in the class's declaration order, not this list's. The two players read
// audioBackend from the services member, since the parameter has been moved from, so services must
// be declared before them. makeRuntimeFeatureEvents gets a runtime still under construction.
EditorApp::Runtime::Runtime(Project project, std::filesystem::path projectFile, ApplicationMode mode,
                            std::filesystem::path resourcesBaseFolder, LaunchFlags flags,
                            RuntimeServices runtimeServices)
    : document(std::move(project), std::move(projectFile), mode), ownedVulkanWindow(std::make_unique<VulkanWindow>()),
      launchFlags(flags), resourcesBase(baseFolderOrWorkingFolder(std::move(resourcesBaseFolder))),
      ownedRenderer(std::make_unique<KavroRenderer>()), services(std::move(runtimeServices)),
      soundtrackPlayer(services.audioBackend), audioPreviewPlayer(services.audioBackend),
      ownedFeatureEvents(makeRuntimeFeatureEvents(*this)), ownedDockLayout(std::make_unique<DockLayoutState>()),
      ownedAssetLabelCache(std::make_unique<AssetLabelCache>()),
      ownedInspectorPanel(std::make_unique<InspectorPanel>()),
      ownedPresetBrowserPanel(std::make_unique<PresetBrowserPanel>()),
      ownedAssetPreviews(std::make_unique<AssetPreviewService>()),
      ownedPresetPreviews(std::make_unique<PresetPreviews>()),
      generationTracker(std::make_unique<ProceduralGenerationTracker>())
{
    generatorRegistry.registerGenerator(std::make_shared<ArbaroTreeGenerator>());
    generatorRegistry.registerGenerator(std::make_shared<TextGenerator>());
    // Follows both registrations, so the registry passed in already holds both generators.
    previewMeshCache.syncGeneratorVersions(generatorRegistry);
    // The explicit return type keeps the lambda from returning a copy of the vector. Capturing
    // this ties the callback to this object's address and lifetime.
    previewMeshCache.listedFiles = [this]() -> const std::vector<std::filesystem::path>& {
        return listedProjectFiles();
    };
    reportRecoveryFiles();
}

// The body runs before members are destroyed, so the release can still use them.
EditorApp::Runtime::~Runtime()
{
    // The shell's shutdown normally ran already; every release is safe to repeat.
    releaseRuntimeResources();
}

} // namespace kavro_engine
