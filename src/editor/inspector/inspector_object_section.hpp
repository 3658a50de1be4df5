#pragma once

// The Inspector's section of a selected scene object: name, visibility, transform, the draw settings
// (each inherited from the project's draw profiles or overridden by the object) and the effects.
// Also the row helpers the visual-layer section shares.

#include "animation/draw_profile_resolution.hpp"
#include "document/scene_records.hpp"
#include "editor/widgets/smart_numeric.hpp"

#include <imgui.h>

#include <functional>

namespace kavro_engine {

struct InspectorContext;

void drawInspectorObjectSection(InspectorContext& ctx, SceneObject& object);

// Numeric options of every Inspector row: the user's wheel settings, and the gesture's undo snapshot
// committed before a reset or a randomisation changes the value.
SmartNumericOptions makeInspectorNumericOptions(const InspectorContext& ctx, float step, const char* format,
                                                bool clampMin, float min, bool clampMax, float max,
                                                std::function<void(float&)> randomise, float defaultValue);

// A label in the label column and a checkbox after it; true when the flag changed.
bool drawInspectorCheckboxRow(const char* label, const char* id, bool& flag, float fieldOffset);

// Green for a field the object overrides, blue for one it inherits.
ImVec4 overrideLabelColor(bool overridden);

} // namespace kavro_engine
