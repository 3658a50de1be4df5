// The editor configuration file "editor.config.json" beside the project file.

#include "editor/core/runtime.hpp"

namespace kavro_engine {

// Reading the file is not built yet: every setting keeps its default.
void EditorApp::Runtime::loadEditorConfig() {}

} // namespace kavro_engine
