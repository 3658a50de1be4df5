#pragma once

// The numeric rows of the Inspector's Scene Content section as one table: where each row is drawn,
// the value it edits, its keyframe indicator, field options, random range, the step applied after
// a change and the change message. The section draws from it and the tests read it; the reset
// values come from a default SceneContent, so the record stays the one place of defaults.

#include "document/scene_content_records.hpp"

#include <span>

namespace kavro_engine {

// Where in the section a row is drawn; rows of a group are drawn together in table order.
enum class SceneContentRowGroup {
    BackgroundOpacity,
    BackgroundParallax,
    PencilModel,  // model scale and tilt, after the model's axis and tip
    PencilMotion, // after the auto-aim mode
    Hand,         // tip offset and the hand's keyed values
    Camera,       // the camera's vectors and keyed values
    CameraBounds, // the four bounds values, swapped into order afterwards
};

// What a row does to the value after a change, beyond the field's own clamping.
enum class SceneContentRowFix {
    None,
    AtLeastMin, // value = max(value, min)
    UnitRange,  // value clamped to 0..1
};

struct SceneContentRow {
    const char* label;
    SceneContentRowGroup group;
    float* (*scalar)(SceneContent&); // one-value rows
    Vec3* (*vector)(SceneContent&);  // three-component rows
    const char* indicatorId;         // null: no keyframe indicator
    SceneContentTarget target;
    SceneContentProperty property;
    float step;
    const char* format;
    bool clampMin;
    float min;
    bool clampMax;
    float max;
    bool randomised;
    float randomLow;
    float randomHigh;
    SceneContentRowFix fix;
    const char* message; // null: one of the camera's vectors, reported together
    const char* hint;    // null: no hover hint
    const char* tooltip = nullptr;
};

std::span<const SceneContentRow> sceneContentRows();

// The row's extra step after a change.
void fixSceneContentValue(const SceneContentRow& row, float& value);
// The value a reset restores: the default content's.
float sceneContentRowDefault(const SceneContentRow& row);
Vec3 sceneContentRowVectorDefault(const SceneContentRow& row);

} // namespace kavro_engine
