/*
 * Turns a property enumerator into its text by using its numeric value as an index into a constant
 * table. The two public lookups cast their enumerator to int32_t and hand it, with their own
 * table, to one shared template that checks the range and falls back to a generic label.
 * Compile-time size checks tie each table's length to a named enumerator. The results point to
 * string literals, so callers may keep them and must not free them.
 */
#pragma once

// Display labels of the animated object and visual-layer properties and of the scene-content
// properties, shared by the Inspector rows and the Timeline views. No GUI dependency.

#include "document/scene_content_records.hpp"
#include "document/track_records.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kavro_engine {

inline constexpr const char* kUnknownPropertyLabel = "Property";

// Indexed by the enumeration's value.
inline constexpr const char* kAnimatedPropertyLabels[] = {
    "Position",       "Rotation",       "Scale",         "Draw Progress",    "Opacity",           "Model Fill Opacity",
    "Fill Delay",     "Fill Duration",  "Effect Amount", "Hole Center",      "Hole Size",         "Hole Rotation",
    "Hole Roughness", "Fine Roughness", "Tooth Amount",  "Edge Depth",       "Feather",           "Rim Shadow",
    "RGB Mix",        "RGB Cutoff",     "Ambient",       "Contour Strength", "Contour Variation", "Contour Breakup",
    "Contour Echoes", "Field Warp",     "Fibers",        "Fiber Color A",    "Fiber Color B",     "Palette Period",
    "Feedback",       "Kavro Mix",      "Camera Shake"};

inline constexpr const char* kSceneContentPropertyLabels[] = {"Position",
                                                              "Rotation",
                                                              "Scale",
                                                              "Opacity",
                                                              "Follow delay",
                                                              "Smoothing",
                                                              "Position smoothing",
                                                              "Rotation smoothing",
                                                              "Zoom smoothing",
                                                              "Rotation follow",
                                                              "Jitter",
                                                              "Follow strength",
                                                              "Zoom",
                                                              "Look ahead",
                                                              "Dead zone",
                                                              "Shake",
                                                              "Shake frequency",
                                                              "Shake while drawing"};

// These checks compare lengths only: 33 labels need VisualCameraShake to be 32, and 18 need
// ShakeDrawingIntensity to be 17. Two swapped labels still compile, so the order has to be kept by
// hand, and a property inserted in the middle needs its label at the same position.
static_assert(std::size(kAnimatedPropertyLabels) == static_cast<std::size_t>(AnimatedProperty::VisualCameraShake) + 1);
static_assert(std::size(kSceneContentPropertyLabels) ==
              static_cast<std::size_t>(SceneContentProperty::ShakeDrawingIntensity) + 1);

// N is deduced from the array reference, so the limit follows the table by itself. For the table
// of 18 labels, 17 gives the last one, while 18 and -1 give the fallback instead of reading
// outside the array.
template <std::size_t N> constexpr const char* labelFromTable(const char* const (&table)[N], int32_t value)
{
    if (value < 0 || static_cast<std::size_t>(value) >= N) return kUnknownPropertyLabel;
    return table[static_cast<std::size_t>(value)];
}

constexpr const char* animatedPropertyLabel(AnimatedProperty property)
{
    return labelFromTable(kAnimatedPropertyLabels, static_cast<int32_t>(property));
}

constexpr const char* sceneContentPropertyLabel(SceneContentProperty property)
{
    return labelFromTable(kSceneContentPropertyLabels, static_cast<int32_t>(property));
}

} // namespace kavro_engine
