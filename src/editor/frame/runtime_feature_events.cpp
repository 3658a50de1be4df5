// Each event of the runtime's core handed to the feature that keeps the state it concerns: the
// previews, the procedural generation and drafts, the preset previews and the Timeline's view.

#include "editor/frame/runtime_feature_events.hpp"

namespace kavro_engine {

namespace {

class RuntimeFeatureWiring final : public RuntimeFeatureEvents {
public:
    explicit RuntimeFeatureWiring(EditorApp::Runtime& owner) : runtime(owner) {}

    void assetFileChanged(const std::string& assetId) override { runtime.invalidateAssetPreview(assetId); }

    void proceduralAssetScanned(AssetRecord& asset) override { runtime.ensureProceduralMesh(asset); }

    void assetForgotten(const std::string& assetId) override
    {
        runtime.invalidateAssetPreview(assetId);
        runtime.forgetProceduralAssetState(assetId);
    }

    void presetChanged(const std::filesystem::path& presetPath, bool regenerate) override
    {
        runtime.invalidatePresetPreview(presetPath);
        if (regenerate) runtime.queuePresetPreview(presetPath);
    }

    void draftRestored() override { runtime.resetDraftAfterRestore(); }

    void proceduralAssetRestored(const std::string& assetId) override
    {
        runtime.requeueRestoredProceduralAsset(assetId);
    }

    void selectedSceneChanged(int sceneIndex) override { runtime.revealSceneInTimeline(sceneIndex); }

    void selectedObjectChanged(int objectIndex) override { runtime.revealObjectInTimeline(objectIndex); }

private:
    EditorApp::Runtime& runtime;
};

} // namespace

std::unique_ptr<RuntimeFeatureEvents> makeRuntimeFeatureEvents(EditorApp::Runtime& runtime)
{
    return std::make_unique<RuntimeFeatureWiring>(runtime);
}

} // namespace kavro_engine
