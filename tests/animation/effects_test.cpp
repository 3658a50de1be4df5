/*
 * Checks the effect registry and the built-in effects by applying lists of settings to a default
 * snapshot at a chosen time. Each effect turns the time into a progress from 0 to 1 over its own
 * start and duration, then changes the snapshot that the next one in the list receives, so effects
 * combine. The registry is shared by the whole program, and what one test registers stays in it
 * for later ones.
 */
#include "animation/effects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kavro_engine {
namespace {

// With the default start 0 and duration 1, the seconds passed to applied() equal the raw progress.
EffectSettings effect(const char* type, float amount, float start = 0.0f, float duration = 1.0f)
{
    EffectSettings settings;
    settings.type = type;
    settings.amount = amount;
    settings.start = start;
    settings.duration = duration;
    return settings;
}

RenderObjectSnapshot applied(const std::vector<EffectSettings>& effects, float seconds)
{
    RenderObjectSnapshot snapshot;
    applyEffects(effects, seconds, snapshot);
    return snapshot;
}

// The six built-ins keep their places at the front and new effects go to the back.
// "segment_scatter_up" is an alias of the cluster scatter and counts as known, so it cannot be
// registered again. An unknown type is displayed as its own id.
TEST(Effects, RegistryHoldsTheBuiltInsInOrder)
{
    const std::vector<EffectDefinition>& definitions = effectDefinitions();
    ASSERT_GE(definitions.size(), 6u);
    const char* ids[] = {"scatter_up", "fade", "cluster_scatter_up", "fly_away", "wobble", "pulse"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(definitions[i].id, ids[i]);
    EXPECT_EQ(effectDisplayName("segment_scatter_up"), "Cluster Scatter Up");
    EXPECT_EQ(effectDisplayName("sparkle"), "sparkle");
    EXPECT_TRUE(isKnownEffectType("segment_scatter_up"));

    auto noop = [](const EffectSettings&, const EffectEvaluation&, RenderObjectSnapshot&) {};
    // Refused in turn: an empty id, an empty name, no function, an id already taken and an alias.
    EXPECT_FALSE(registerEffect({"", "Name", noop}));
    EXPECT_FALSE(registerEffect({"shine", "", noop}));
    EXPECT_FALSE(registerEffect({"shine", "Shine", nullptr}));
    EXPECT_FALSE(registerEffect({"fade", "Fade again", noop}));
    EXPECT_FALSE(registerEffect({"segment_scatter_up", "Legacy", noop}));
    EXPECT_TRUE(registerEffect({"test_shine", "Shine", noop}));
    EXPECT_EQ(effectDefinitions().back().id, "test_shine");
    EXPECT_EQ(effectDefinitions()[5].id, "pulse");
}

TEST(Effects, ProgressWindow)
{
    // Before the start nothing has happened; from the end on everything has.
    EXPECT_FLOAT_EQ(applied({effect("fade", 1.0f, 2.0f, 2.0f)}, 1.0f).effectOpacity, 1.0f);
    // (3 - 2) / 2 = 0.5 progress, so a full fade leaves opacity 0.5.
    EXPECT_FLOAT_EQ(applied({effect("fade", 1.0f, 2.0f, 2.0f)}, 3.0f).effectOpacity, 0.5f);
    EXPECT_FLOAT_EQ(applied({effect("fade", 1.0f, 2.0f, 2.0f)}, 9.0f).effectOpacity, 0.0f);
    // A duration of 0 counts as 0.01 s.
    EXPECT_NEAR(applied({effect("fade", 1.0f, 1.0f, 0.0f)}, 1.005f).effectOpacity, 0.5f, 1e-5f);

    // Disabled effects and unknown types are skipped, leaving the snapshot equal to a default one.
    EffectSettings disabled = effect("fade", 1.0f);
    disabled.enabled = false;
    EXPECT_EQ(applied({disabled, effect("unknown", 1.0f)}, 0.5f), RenderObjectSnapshot{});
}

TEST(Effects, BuiltInsAtKnownProgress)
{
    const RenderObjectSnapshot scatter = applied({effect("scatter_up", 2.0f)}, 1.0f);
    EXPECT_FLOAT_EQ(scatter.effectOffset.y, 2.0f);
    EXPECT_FLOAT_EQ(scatter.effectOpacity, 0.0f);
    // Scatter moves by the eased progress but fades by the raw one.
    const RenderObjectSnapshot halfScatter = applied({effect("scatter_up", 1.0f)}, 0.25f);
    // Smoothstep of 0.25: 0.25 * 0.25 * (3 - 2 * 0.25) = 0.15625. The opacity is 1 - 0.25.
    EXPECT_FLOAT_EQ(halfScatter.effectOffset.y, 0.15625f);
    EXPECT_FLOAT_EQ(halfScatter.effectOpacity, 0.75f);

    // The fade amount is limited to 0 to 1, so -1 does nothing and 3 acts like 1. Two fades
    // multiply: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(applied({effect("fade", -1.0f)}, 1.0f).effectOpacity, 1.0f);
    EXPECT_FLOAT_EQ(applied({effect("fade", 3.0f)}, 0.5f).effectOpacity, 0.5f);
    EXPECT_FLOAT_EQ(applied({effect("fade", 1.0f), effect("fade", 1.0f)}, 0.5f).effectOpacity, 0.25f);

    const RenderObjectSnapshot cluster = applied({effect("segment_scatter_up", 0.7f)}, 0.5f);
    EXPECT_FLOAT_EQ(cluster.clusterScatterAmount, 0.7f);
    EXPECT_FLOAT_EQ(cluster.clusterScatterProgress, 0.5f);

    // Two fly-aways share one set of snapshot fields. The later one sets cluster and direction,
    // while amount and progress keep the larger value: 3 over 1, and 0.5 over 0.5 / 4 = 0.125.
    EffectSettings first = effect("fly_away", 3.0f);
    first.targetCluster = 2;
    first.directionDegrees = 45.0f;
    EffectSettings second = effect("fly_away", 1.0f, 0.0f, 4.0f);
    second.targetCluster = 5;
    second.directionDegrees = 10.0f;
    const RenderObjectSnapshot fly = applied({first, second}, 0.5f);
    EXPECT_EQ(fly.flyAwayCluster, 5);
    EXPECT_FLOAT_EQ(fly.flyAwayDirectionDegrees, 10.0f);
    EXPECT_FLOAT_EQ(fly.flyAwayAmount, 3.0f);
    EXPECT_FLOAT_EQ(fly.flyAwayProgress, 0.5f);

    // Wobble and pulse rest at both ends of their window.
    for (float t : {0.0f, 1.0f}) {
        const RenderObjectSnapshot rest = applied({effect("wobble", 1.0f), effect("pulse", 1.0f)}, t);
        EXPECT_NEAR(rest.rotation.z, 0.0f, 1e-6f);
        EXPECT_NEAR(rest.scale.x, 1.0f, 1e-6f);
        EXPECT_NEAR(rest.effectOpacity, 1.0f, 1e-6f);
    }
    // Halfway is the peak of the pulse: scale 1 + 0.16 and opacity 1 - 0.12. A negative amount
    // counts as 0.
    const RenderObjectSnapshot pulse = applied({effect("pulse", 1.0f)}, 0.5f);
    EXPECT_FLOAT_EQ(pulse.scale.y, 1.16f);
    EXPECT_FLOAT_EQ(pulse.effectOpacity, 0.88f);
    const RenderObjectSnapshot negativePulse = applied({effect("pulse", -1.0f)}, 0.5f);
    EXPECT_FLOAT_EQ(negativePulse.scale.y, 1.0f);
    EXPECT_FLOAT_EQ(negativePulse.effectOpacity, 1.0f);
    const RenderObjectSnapshot wobble = applied({effect("wobble", 1.0f)}, 0.125f);
    // Progress 0.125 times pi. The swing sin(4a) is then at its peak of 1, and the factor sin(a)
    // is the envelope that brings the wobble to rest at both ends.
    const float a = 0.125f * 3.14159274f;
    EXPECT_FLOAT_EQ(wobble.rotation.z, std::sin(4 * a) * 0.18f * std::sin(a));
    EXPECT_FLOAT_EQ(wobble.effectOffset.x, std::sin(6 * a) * 0.018f * std::sin(a));
}

} // namespace
} // namespace kavro_engine
