// Asset thumbnails and preset preview pictures.

#include "editor/core/runtime.hpp"

namespace kavro_engine {

// The GPU thumbnail hook is not built yet: thumbnails take the CPU path.
void EditorApp::Runtime::installAssetPreviewHook() {}

// Preset preview pictures are not built yet: there is nothing to forget.
void EditorApp::Runtime::invalidatePresetPreview(const std::filesystem::path&) {}

// Procedural generation results are not collected yet: finished jobs wait in the queue.
void EditorApp::Runtime::pollProceduralResults() {}

} // namespace kavro_engine
