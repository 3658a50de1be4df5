/*
 * Keeps one process-wide list of effect definitions and runs a scene object's effects on its
 * evaluated snapshot. Each effect turns its progress through a time window into changes of offset,
 * opacity, rotation, scale or the scatter and fly-away fields, building on what earlier effects
 * left there. Lookups and registrations fill in the built-ins first, so callers need no set-up
 * call. Rotation and scale are changed in place and not restored by the reset, so a snapshot needs
 * them evaluated afresh before effects run on it again.
 */
#include "animation/effects.hpp"

#include "animation/animation_constants.hpp"
#include "animation/evaluation_clamp.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace kavro_engine {

namespace {

// Keeps the division in applyEffects away from zero: an effect of duration 0 still runs from
// progress 0 to 1, within 0.01 seconds.
constexpr float kMinimumEffectDuration = 0.01f;
// Effects.
constexpr std::string_view kLegacyClusterScatterEffect = "segment_scatter_up";
constexpr std::string_view kScatterUpEffect = "scatter_up";
constexpr std::string_view kFadeEffect = "fade";
constexpr std::string_view kClusterScatterUpEffect = "cluster_scatter_up";
constexpr std::string_view kWobbleEffect = "wobble";
constexpr std::string_view kPulseEffect = "pulse";
constexpr float kWobbleRotationScale = 0.18f;
constexpr float kWobbleOffsetScale = 0.018f;
constexpr float kPulseScaleAmount = 0.16f;
constexpr float kPulseFadeAmount = 0.12f;

std::vector<EffectDefinition>& registry()
{
    static std::vector<EffectDefinition> definitions;
    return definitions;
}

float clamp01(float value)
{
    return clampRange(value, 0.0f, 1.0f);
}

// The rise follows the eased progress, the fade the plain one; the object is fully transparent at
// progress 1 whatever the amount.
void scatterUp(const EffectSettings& e, const EffectEvaluation& p, RenderObjectSnapshot& s)
{
    s.effectOffset.y += e.amount * p.easedProgress;
    s.effectOpacity *= 1.0f - p.progress;
}

void fade(const EffectSettings& e, const EffectEvaluation& p, RenderObjectSnapshot& s)
{
    s.effectOpacity *= 1.0f - clamp01(e.amount) * p.progress;
}

// Overlapping effects merge by maximum instead of adding up, and amount and progress are merged
// separately, so the two may come from different effects.
void clusterScatterUp(const EffectSettings& e, const EffectEvaluation& p, RenderObjectSnapshot& s)
{
    s.clusterScatterAmount = std::max(s.clusterScatterAmount, std::max(e.amount, 0.0f));
    s.clusterScatterProgress = std::max(s.clusterScatterProgress, p.progress);
}

void flyAway(const EffectSettings& e, const EffectEvaluation& p, RenderObjectSnapshot& s)
{
    // Cluster and direction come from the last such effect in the list, even one whose window has
    // not started, while amount and progress keep the largest values.
    s.flyAwayCluster = e.targetCluster;
    s.flyAwayAmount = std::max(s.flyAwayAmount, std::max(e.amount, 0.0f));
    s.flyAwayProgress = std::max(s.flyAwayProgress, p.progress);
    s.flyAwayDirectionDegrees = e.directionDegrees;
}

void wobble(const EffectSettings& e, const EffectEvaluation& p, RenderObjectSnapshot& s)
{
    const float a = p.progress * std::numbers::pi_v<float>;
    // Zero at both ends of the window, so the object starts and ends in its own pose; between them
    // the rotation swings through two full cycles and the offset through three.
    const float envelope = std::sin(a);
    s.rotation.z += std::sin(4.0f * a) * e.amount * kWobbleRotationScale * envelope;
    s.effectOffset.x += std::sin(6.0f * a) * e.amount * kWobbleOffsetScale * envelope;
}

void pulse(const EffectSettings& e, const EffectEvaluation& p, RenderObjectSnapshot& s)
{
    const float envelope = std::sin(p.progress * std::numbers::pi_v<float>);
    // With amount 1 at progress 0.5 the scale is multiplied by 1.16 and the opacity by 0.88;
    // amount 2 gives 1.32 but still 0.88, as only the fade clamps the amount to 1.
    const float k = 1.0f + std::max(e.amount, 0.0f) * kPulseScaleAmount * envelope;
    s.scale.x *= k;
    s.scale.y *= k;
    s.scale.z *= k;
    s.effectOpacity *= 1.0f - clamp01(e.amount) * kPulseFadeAmount * envelope;
}

} // namespace

void ensureBuiltInEffects()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Goes to the registry directly: effectDefinitions() would enter call_once again on the
        // same flag from inside its own callback.
        std::vector<EffectDefinition>& definitions = registry();
        definitions.push_back({std::string(kScatterUpEffect), "Scatter Up", scatterUp});
        definitions.push_back({std::string(kFadeEffect), "Fade", fade});
        definitions.push_back({std::string(kClusterScatterUpEffect), "Cluster Scatter Up", clusterScatterUp});
        definitions.push_back({std::string(kFlyAwayEffect), "Fly Away", flyAway});
        definitions.push_back({std::string(kWobbleEffect), "Wobble", wobble});
        definitions.push_back({std::string(kPulseEffect), "Pulse", pulse});
    });
}

const std::vector<EffectDefinition>& effectDefinitions()
{
    ensureBuiltInEffects();
    return registry();
}

// The pointer refers into the registry's vector, so a later registerEffect may invalidate it.
const EffectDefinition* findEffectDefinition(std::string_view type)
{
    const std::vector<EffectDefinition>& definitions = effectDefinitions();
    if (type == kLegacyClusterScatterEffect) type = kClusterScatterUpEffect;
    for (const EffectDefinition& definition : definitions) {
        if (definition.id == type) return &definition;
    }
    return nullptr;
}

bool isKnownEffectType(std::string_view type)
{
    return findEffectDefinition(type) != nullptr;
}

std::string effectDisplayName(std::string_view type)
{
    const EffectDefinition* definition = findEffectDefinition(type);
    return definition ? definition->displayName : std::string(type);
}

bool registerEffect(EffectDefinition definition)
{
    ensureBuiltInEffects();
    if (definition.id.empty() || definition.displayName.empty() || !definition.evaluate) return false;
    // The lookup maps the legacy name too, so "segment_scatter_up" is refused as a new id just
    // like the built-in ids.
    if (isKnownEffectType(definition.id)) return false;
    registry().push_back(std::move(definition));
    return true;
}

void resetEffectOutputs(RenderObjectSnapshot& snapshot)
{
    static const RenderObjectSnapshot defaults;
    snapshot.effectOffset = defaults.effectOffset;
    snapshot.effectOpacity = defaults.effectOpacity;
    snapshot.clusterScatterAmount = defaults.clusterScatterAmount;
    snapshot.clusterScatterProgress = defaults.clusterScatterProgress;
    snapshot.flyAwayCluster = defaults.flyAwayCluster;
    snapshot.flyAwayAmount = defaults.flyAwayAmount;
    snapshot.flyAwayProgress = defaults.flyAwayProgress;
    snapshot.flyAwayDirectionDegrees = defaults.flyAwayDirectionDegrees;
}

void applyEffects(std::span<const EffectSettings> effects, float seconds, RenderObjectSnapshot& snapshot)
{
    for (const EffectSettings& effect : effects) {
        if (!effect.enabled) continue;
        const EffectDefinition* definition = findEffectDefinition(effect.type);
        if (!definition) continue;
        // Progress stays 0 before the start and 1 after the end, so a finished fade keeps its
        // effect. With start 2 and duration 4, second 3 gives progress 0.25 and eased progress
        // 0.15625.
        const float progress = clamp01((seconds - effect.start) / std::max(effect.duration, kMinimumEffectDuration));
        const EffectEvaluation evaluation{progress, 3.0f * progress * progress - 2.0f * progress * progress * progress};
        definition->evaluate(effect, evaluation, snapshot);
    }
}

} // namespace kavro_engine
