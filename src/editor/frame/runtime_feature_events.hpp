#pragma once

// The runtime's feature events wired to the features that answer them.

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_feature_events.hpp"

#include <memory>

namespace kavro_engine {

std::unique_ptr<RuntimeFeatureEvents> makeRuntimeFeatureEvents(EditorApp::Runtime& runtime);

} // namespace kavro_engine
