#pragma once

// What the runtime's core tells the editor's features when it changes the document under the state
// they keep beside it (asset previews, generation jobs, the draft, preset previews, the Timeline's
// view). Core calls only this interface, so it neither includes nor calls a feature; the frame
// wires it to the features when the runtime is made.

#include <filesystem>
#include <string>

namespace kavro_engine {

struct AssetRecord;

class RuntimeFeatureEvents {
public:
    virtual ~RuntimeFeatureEvents() = default;

    // A scan found the asset's file changed on disk: its preview pictures are made again.
    virtual void assetFileChanged(const std::string& assetId) = 0;
    // A scan found a procedural asset present: its mesh is loaded from its cache or generated.
    virtual void proceduralAssetScanned(AssetRecord& asset) = 0;
    // The asset left the project: its preview pictures, jobs, states and unsaved mesh go with it.
    virtual void assetForgotten(const std::string& assetId) = 0;
    // A preset's definition changed or was dropped: its preview is made again, and generated again
    // when regenerate is set.
    virtual void presetChanged(const std::filesystem::path& presetPath, bool regenerate) = 0;
    // Undo or redo restored a different draft, or a procedural asset's definition.
    virtual void draftRestored() = 0;
    virtual void proceduralAssetRestored(const std::string& assetId) = 0;
    // Another scene or object became the selected one: the Timeline shows it.
    virtual void selectedSceneChanged(int sceneIndex) = 0;
    virtual void selectedObjectChanged(int objectIndex) = 0;
};

} // namespace kavro_engine
