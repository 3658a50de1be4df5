#pragma once

// The progress bar of generations. Dear ImGui 1.90.1 has no indeterminate bar, so a job without a
// measurable fraction shows a segment sweeping across the bar, with the overlay text over it.

#include <utility>

namespace kavro_engine {

// A full-width bar: the fraction clamped to 0..1 with ImGui's default overlay, or, when
// indeterminate, the moving segment with `indeterminateOverlay`.
void drawProgressBar(bool indeterminate, float fraction, const char* indeterminateOverlay);

// The moving segment at `seconds`, as start and end fractions of the bar, both within 0..1.
std::pair<float, float> indeterminateSegment(double seconds);

} // namespace kavro_engine
