#pragma once

// The contexts the runtime's panel hosts hand their panels, each with every slot its panel may
// call bound to the runtime. The hosts build one on their stack per frame; tests build them too and
// rebind the slots they watch.

#include "editor/asset_library/asset_library_context.hpp"
#include "editor/core/runtime.hpp"
#include "editor/inspector/inspector_context.hpp"
#include "editor/presets/preset_browser_context.hpp"
#include "editor/scene_browser/scene_browser_context.hpp"
#include "editor/viewport/viewport_context.hpp"

namespace kavro_engine {

AssetLibraryContext assetLibraryPanelContext(EditorApp::Runtime& runtime);
InspectorContext inspectorPanelContext(EditorApp::Runtime& runtime);
SceneBrowserContext sceneBrowserPanelContext(EditorApp::Runtime& runtime);
ViewportContext viewportPanelContext(EditorApp::Runtime& runtime);
PresetBrowserContext presetBrowserContext(EditorApp::Runtime& runtime);

} // namespace kavro_engine
