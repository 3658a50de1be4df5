#pragma once

// Effects: named procedures acting on an object's evaluated snapshot during a time window. One
// process-wide registry, filled on first use with the six built-in effects; it only grows.

#include "animation/scene_evaluation_records.hpp"
#include "document/scene_records.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct EffectEvaluation {
    float progress = 0.0f;
    float easedProgress = 0.0f;
};

using EffectFunction = std::function<void(const EffectSettings&, const EffectEvaluation&, RenderObjectSnapshot&)>;

struct EffectDefinition {
    std::string id;
    std::string displayName;
    EffectFunction evaluate;
};

void ensureBuiltInEffects();
const std::vector<EffectDefinition>& effectDefinitions();
// "segment_scatter_up" is the legacy name of "cluster_scatter_up".
const EffectDefinition* findEffectDefinition(std::string_view type);
bool isKnownEffectType(std::string_view type);
// The display name, or the type itself when no effect has that type.
std::string effectDisplayName(std::string_view type);
// Appends a definition with a new id, a display name and a function; refuses anything else.
bool registerEffect(EffectDefinition definition);

// The fields the built-in effects write (offset, opacity, cluster scatter, fly-away) back to their
// defaults; everything else in the snapshot is left as it is.
void resetEffectOutputs(RenderObjectSnapshot& snapshot);

// Runs the enabled, known effects of the list in order on the snapshot at scene time `seconds`.
void applyEffects(std::span<const EffectSettings> effects, float seconds, RenderObjectSnapshot& snapshot);

} // namespace kavro_engine
