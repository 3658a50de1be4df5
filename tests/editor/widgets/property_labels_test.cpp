// Labels of the animated and scene-content properties, including values beyond the tables.

#include "editor/widgets/property_labels.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace kavro_engine;

// Feeds raw integers, cast to the two property enums, to the label functions and compares the text
// that comes back. The tables sample known values and then step past both ends, where the label
// must fall back to "Property".
TEST(PropertyLabels, AnimatedPropertyLabels)
{
    struct Case {
        int32_t value;
        const char* label;
    };
    // 32 is the last value with its own label here, so 33 tests the first step beyond it.
    const Case cases[] = {{0, "Position"},       {3, "Draw Progress"}, {5, "Model Fill Opacity"},
                          {8, "Effect Amount"},  {9, "Hole Center"},   {13, "Fine Roughness"},
                          {18, "RGB Mix"},       {19, "RGB Cutoff"},   {24, "Contour Echoes"},
                          {27, "Fiber Color A"}, {31, "Kavro Mix"},    {32, "Camera Shake"},
                          {33, "Property"},      {-1, "Property"},     {1000, "Property"}};
    // The std::string wrapper makes the comparison go by characters; two const char pointers would
    // be compared by address.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(animatedPropertyLabel(static_cast<AnimatedProperty>(c.value))), c.label) << c.value;
}

TEST(PropertyLabels, SceneContentPropertyLabels)
{
    struct Case {
        int32_t value;
        const char* label;
    };
    // 17 still has its own label and 18 already falls back.
    const Case cases[] = {{0, "Position"}, {4, "Follow delay"},         {8, "Zoom smoothing"}, {13, "Look ahead"},
                          {15, "Shake"},   {17, "Shake while drawing"}, {18, "Property"},      {-3, "Property"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(sceneContentPropertyLabel(static_cast<SceneContentProperty>(c.value))), c.label)
            << c.value;
}
