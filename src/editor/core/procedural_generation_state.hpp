#pragma once

// How far one procedural generation has come, as the interface shows it: one per asset, one per
// preset preview and one for the draft. The worker's progress reports write it under the runtime's
// generation mutex; the main thread reads copies.

#include <string>

namespace kavro_engine {

struct ProceduralGenerationState {
    std::string jobId; // the job that last changed the state; empty when none
    bool running = false;
    bool indeterminate = false;
    float fraction = 0.0f; // 0..1
    std::string stage;     // "Queued", a generator's stage, "Ready", "Failed" or "Cached"
    std::string detail;
    std::string error;
};

} // namespace kavro_engine
