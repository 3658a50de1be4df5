/*
 * Checks the mapping between draw setting fields, their text keys and animated properties, and the
 * helpers that apply it to a scene object. The override list stores fields by key as plain
 * strings, so it can also hold repeats and texts that were put there directly. Count stands for
 * "no field": it has no key, an unknown key maps to it, and the override and copy helpers change
 * nothing when given it.
 */
#include "document/draw_setting_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

TEST(DrawSettingFields, KeysAndLookups)
{
    EXPECT_EQ(drawSettingFieldKey(DrawSettingField::Speed), "speed");
    EXPECT_EQ(drawSettingFieldKey(DrawSettingField::Count), "");
    // A number cast to the enum need not name a field; 13 has to give the empty key, as Count
    // does.
    EXPECT_EQ(drawSettingFieldKey(static_cast<DrawSettingField>(13)), "");
    EXPECT_EQ(drawSettingFieldFromKey("opacity"), DrawSettingField::Opacity);
    EXPECT_EQ(drawSettingFieldFromKey("Opacity"), DrawSettingField::Count);
    EXPECT_EQ(drawSettingFieldFromKey(""), DrawSettingField::Count);
    // The round trip also proves the keys distinct: if two fields shared one, the lookup could
    // return only one of them.
    for (std::size_t i = 0; i < kDrawSettingFieldCount; ++i) {
        const auto field = static_cast<DrawSettingField>(i);
        EXPECT_EQ(drawSettingFieldFromKey(drawSettingFieldKey(field)), field);
    }

    EXPECT_EQ(drawSettingFieldForProperty(AnimatedProperty::Opacity), DrawSettingField::Opacity);
    EXPECT_EQ(drawSettingFieldForProperty(AnimatedProperty::ModelFillOpacity), DrawSettingField::ModelFillOpacity);
    EXPECT_EQ(drawSettingFieldForProperty(AnimatedProperty::FillDelay), DrawSettingField::FillDelay);
    EXPECT_EQ(drawSettingFieldForProperty(AnimatedProperty::FillDuration), DrawSettingField::FillDuration);
    // A property without a draw setting gives nullopt here, whereas a failed key lookup gives
    // Count.
    EXPECT_EQ(drawSettingFieldForProperty(AnimatedProperty::DrawProgress), std::nullopt);
    EXPECT_EQ(drawSettingFieldForProperty(AnimatedProperty::VisualFibers), std::nullopt);
}

TEST(DrawSettingFields, OverrideListKeepsOrderAndUnknownEntries)
{
    SceneObject object;
    setDrawOverride(object, DrawSettingField::Speed, true);
    setDrawOverride(object, DrawSettingField::Speed, true);
    EXPECT_EQ(object.drawOverrides, std::vector<std::string>{"speed"});
    EXPECT_TRUE(hasDrawOverride(object, DrawSettingField::Speed));

    // Assigned directly, so "speed" stands twice; one clearing call must remove both and keep the
    // rest in order.
    object.drawOverrides = {"speed", "jitter", "custom", "speed"};
    setDrawOverride(object, DrawSettingField::Speed, false);
    EXPECT_EQ(object.drawOverrides, (std::vector<std::string>{"jitter", "custom"}));
    setDrawOverride(object, DrawSettingField::Count, true);
    EXPECT_EQ(object.drawOverrides, (std::vector<std::string>{"jitter", "custom"}));
    EXPECT_FALSE(hasDrawOverride(object, DrawSettingField::Count));
}

TEST(DrawSettingFields, CopyTakesOneFieldWhole)
{
    SceneObject source;
    source.draw.textFillColor = {0.1f, 0.2f, 0.3f, 0.4f};
    source.draw.fillMode = "after_edges";
    source.draw.opacity = 0.25f;
    DrawSettings target;
    copyDrawSettingField(source, DrawSettingField::TextFillColor, target);
    EXPECT_EQ(target.textFillColor, source.draw.textFillColor);
    // The source's fillMode already differs from the default, so a copy that took more than the
    // asked field would show here.
    EXPECT_EQ(target.fillMode, DrawSettings{}.fillMode);
    copyDrawSettingField(source, DrawSettingField::FillMode, target);
    copyDrawSettingField(source, DrawSettingField::Opacity, target);
    copyDrawSettingField(source, DrawSettingField::Count, target);
    EXPECT_EQ(target.fillMode, "after_edges");
    EXPECT_EQ(target.opacity, 0.25f);
}

} // namespace
} // namespace kavro_engine
