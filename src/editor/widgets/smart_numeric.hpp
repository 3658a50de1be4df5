#pragma once

// Typed float fields that also step with the mouse wheel (Shift finer, Alt coarser), reset to a
// default on Ctrl+click, clamp to a range and may carry a die button that sets a random value; and
// labelled rows of one and of three (X, Y, Z) such fields. Each returns whether the value changed
// this frame; the caller writes it into the document and reports the change.

#include <imgui.h>

#include <functional>

namespace kavro_engine {

struct SmartNumericOptions {
    float step = 0.1f; // per wheel notch, before the modifier factor
    float min = 0.0f;
    float max = 0.0f;
    bool clampMin = false;
    bool clampMax = false;
    bool wheelRequiresCtrl = false;
    bool wheelInverted = false;
    const char* format = "%.3f";
    std::function<void(float&)> randomise; // when set, a die button follows the field
    std::function<void()> beforeChange;    // right before a reset or a randomisation changes the value
    float defaultValue = 0.0f;             // what Ctrl+click restores
};

namespace SmartNumeric {

bool floatField(const char* id, float& value, const SmartNumericOptions& options);
bool floatRow(const char* label, float& value, const SmartNumericOptions& options, bool* hovered, float labelWidth,
              const float* defaultValue);
bool vec3Row(const char* label, float values[3], const SmartNumericOptions& options, bool* hovered, float labelWidth,
             const float defaults[3]);
// The narrowest a field may get: room for a number such as "-000.000" and for each of the values
// it shows in the format.
float fieldMinimumWidth(const float* values, int count, const char* format);
// Steps the value when the last item is hovered and the wheel moved (with Ctrl when required).
bool applyMouseWheel(float& value, const SmartNumericOptions& options);
void clampValue(float& value, const SmartNumericOptions& options);
// The die button (an invisible square of the frame height); true when pressed.
bool randomiseButton(const char* id);
bool diceButton(const char* id); // the same button
// Sets its argument uniformly in [min(a, b), max(a, b)) from this thread's generator.
std::function<void(float&)> makeUniformRandomiser(float a, float b);

// The wheel step of one notch: step x (0.1 with Shift, else 10 with Alt, else 1) x (-1 when inverted).
float wheelDelta(float wheel, const SmartNumericOptions& options, bool shift, bool alt);
// A uniform value in [lo, hi) from a 32-bit random word: its upper 24 bits as the fraction.
float uniformFromWord(float a, float b, unsigned int word);

} // namespace SmartNumeric

} // namespace kavro_engine
