#pragma once

// What a panel of the editor receives for one call: pointers to the runtime's state and callbacks
// into the runtime. A host builds it on its stack every frame, binds the callbacks its panel uses
// and drops it when the panel returns; panels never keep it. An unbound callback is empty, and a
// panel tests the ones that are optional for it before calling them.
//
// The slots are in their fixed order; those of the Scene Browser, Inspector and Asset Library join
// them where they belong as those panels are built.

#include "document/scene_content_records.hpp"
#include "document/scene_records.hpp"
#include "document/track_records.hpp"
#include "editor/core/runtime.hpp"

#include <imgui.h>

#include <functional>
#include <string>

namespace kavro_engine {

struct EditorPanelContext {
    EditorApp::Runtime* runtime = nullptr;
    EditorSelection* selection = nullptr;
    TimelineState* timeline = nullptr;
    EditorUiState* ui = nullptr;
    PlaybackState* playback = nullptr;

    std::function<void(int sceneIndex)> selectScene;
    std::function<void(int objectIndex)> selectObject;
    std::function<void()> createScene;
    std::function<void()> duplicateScene;
    std::function<void(int delta)> moveScene;
    std::function<void()> requestDeleteScene;
    std::function<void(int objectIndex)> deleteObject;
    std::function<void()> scenesChanged;
    std::function<void()> importAssets;
    std::function<void()> rescanAssets;
    std::function<void(int assetIndex)> addAssetToScene;
    std::function<bool(const char* id)> iconButton;
    std::function<void(float x, float y, float w, float h)> setViewportRect;
    std::function<void()> requestScreenshot;
    std::function<void()> keyframeTransform;
    std::function<void(const char* message, bool log)> markChanged;
    std::function<ImVec4(int index, const std::string& color)> sceneColor;
    std::function<ImVec4(int index)> accentColor;
    std::function<void()> drawTimelineTransport;

    const ProceduralGeneratorRegistry* generators = nullptr; // null unless the host sets it

    std::function<void()> pushUndoSnapshot;
    std::function<void(SceneContentTarget target)> keyframeSceneContentTransform;
    std::function<void()> pencilTransformChanged;
};

} // namespace kavro_engine
