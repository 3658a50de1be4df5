#pragma once

// The Scene Browser: the project's scenes and, for the selected scene, its settings, visual layers,
// the hand's pencil and its objects. It selects through the context's callbacks and writes only
// visibility flags and the scene's name itself.

namespace kavro_engine {

struct SceneBrowserContext;

void drawSceneBrowserPanel(SceneBrowserContext& context);

} // namespace kavro_engine
