// Saving the project and rescanning its assets.

#include "editor/core/runtime.hpp"

namespace kavro_engine {

// The asset rescan is not built yet: the missing and changed sets stay empty.
void EditorApp::Runtime::rescanAssets() {}

} // namespace kavro_engine
