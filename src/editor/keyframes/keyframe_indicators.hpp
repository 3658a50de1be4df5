#pragma once

// The small button in front of every animatable Inspector row: an orange dot when the property has
// a key at the playhead, a left click to key it, and a right-click menu to delete all its keys.

#include "editor/core/runtime.hpp"

#include <cstddef>
#include <functional>

namespace kavro_engine {

// Draws the button and its "Delete all keyframes" menu; true when the button was left-clicked.
// Deleting one key runs deleteAll at once; deleting more asks through the runtime's dialog first.
bool drawKeyframeIndicatorButton(EditorApp::Runtime& runtime, const char* id, bool keyAtPlayhead, std::size_t keyCount,
                                 const std::function<void()>& deleteAll);

} // namespace kavro_engine
