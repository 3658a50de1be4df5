// EditorApp::Runtime::drawAudioVisualizer: the soundtrack strip under the dopesheet. It maps project
// time exactly as the dopesheet does (label column, scroll, zoom), shows the soundtrack's waveform or
// spectrogram from the precomputed analysis, and zooms, scrolls and scrubs the playhead like the
// dopesheet.

#include "editor/core/runtime.hpp"

#include "document/document_constants.hpp"
#include "document/sequence_timing.hpp"
#include "editor/timeline/curve_math.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/timeline/style_color.hpp"
#include "editor/timeline/timeline_mapping.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kavro_engine {

namespace {

constexpr const char* kSoundtrackTitle = "Soundtrack";
constexpr const char* kNoSoundtrack = "No soundtrack selected";
constexpr const char* kAudioStripChild = "timeline_audio_visualizer";
constexpr const char* kAudioStripSurface = "timeline_audio_surface";
// The position in this array is the value kept in ui.timelineAudioView, so reordering the labels
// would change what a saved choice means.
constexpr const char* kAudioViewLabels[] = {"Waveform", "Spectrogram"};
constexpr float kAudioStripHeight = 124.0f;
constexpr float kAudioStripBandInset = 4.0f;
constexpr float kWaveformAmplitude = 0.46f; // of the band height, each side of the centre
constexpr int kSpectrogramBands = 64;
// Slightly wider than the one-pixel column step, so neighbouring cells overlap and leave no gaps.
constexpr float kSpectrogramCellWidth = 1.2f;
constexpr float kWaveformLineThickness = 1.5f;
constexpr uint8_t kWaveformColor[4] = {45, 104, 135, 220};
constexpr uint8_t kWaveformCentreColor[4] = {70, 125, 150, 90};

using Runtime = EditorApp::Runtime;

// One frame of the strip: its rectangle, the plotted band and the dopesheet's horizontal mapping.
struct StripFrame {
    ImVec2 origin;
    ImVec2 size;
    float timeLeft = 0.0f;
    float timeRight = 0.0f;
    float plotWidth = 1.0f;
    // This and scrollSeconds are copies of the timeline's zoom and scroll. They go stale whenever
    // either changes, until updateMapping runs again.
    double pps = 1.0;
    double scrollSeconds = 0.0;
    float bandTop = 0.0f;
    float bandBottom = 0.0f;
    ImVec2 mouse;
    bool hovered = false;
    ImDrawList* draw = nullptr;
};

ImU32 fixedColor(const uint8_t (&rgba)[4])
{
    return IM_COL32(rgba[0], rgba[1], rgba[2], rgba[3]);
}

bool hasSoundtrackData(const AudioVisualization& audio)
{
    return !audio.samples.empty() && audio.sampleRate > 0;
}

// Call this after anything that may scroll or zoom the timeline, before the frame is used to turn
// pixels into time or back. The floor of 1 keeps pps usable as a divisor.
void updateMapping(const Runtime& rt, StripFrame& f)
{
    f.pps = static_cast<double>(std::max(rt.timeline.pixelsPerSecond, 1.0f));
    f.scrollSeconds = static_cast<double>(rt.timeline.scrollTick) / kTicksPerSecond;
}

// Leaves out the label column and the inset above and below the band, so hovering the child is not
// enough to zoom or start a scrub.
bool inStrip(const StripFrame& f)
{
    return f.hovered && f.mouse.x >= f.timeLeft && f.mouse.x <= f.timeRight && f.mouse.y >= f.bandTop &&
           f.mouse.y <= f.bandBottom;
}

void drawViewChoice(Runtime& rt, bool hasData)
{
    // ImGui requires a matching EndDisabled; this function makes no such call itself and relies on
    // the guard declared next.
    ImGui::BeginDisabled(!hasData);
    ScopedDisabled disabled;
    for (int view = 0; view < static_cast<int>(std::size(kAudioViewLabels)); ++view) {
        ImGui::SameLine();
        const bool active = rt.ui.timelineAudioView == view;
        // RadioButton comes first in the condition so that the active choice is still drawn.
        // Clicking the choice that is already active neither changes nor saves anything.
        if (!ImGui::RadioButton(kAudioViewLabels[view], active) || active) continue;
        rt.ui.timelineAudioView = view;
        rt.saveEditorConfig();
    }
}

// --- Mouse ---

void handleWheel(Runtime& rt, const StripFrame& f)
{
    if (!inStrip(f)) return;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl) return;
    // A real horizontal wheel movement wins; otherwise Shift turns the vertical wheel into a
    // horizontal one.
    const float horizontal =
        std::fabs(io.MouseWheelH) > kTimelineWheelEpsilon ? io.MouseWheelH : (io.KeyShift ? io.MouseWheel : 0.0f);
    if (horizontal != 0.0f) rt.scrollTimeline(horizontal);
    // With Shift held the vertical wheel has already had its chance to scroll, so it must not zoom
    // as well.
    if (io.MouseWheel == 0.0f || io.KeyShift) return;
    TimelineState& timeline = rt.timeline;
    const float oldZoom = timeline.pixelsPerSecond;
    const float newZoom = zoomedPixelsPerSecond(oldZoom, io.MouseWheel);
    // Scroll and zoom have to change together, because updateMapping derives the frame from both.
    // The pointer's offset is measured from the plot's left edge, where scrollTick lies.
    timeline.scrollTick = zoomScrollTick(timeline.scrollTick, f.mouse.x - f.timeLeft, oldZoom, newZoom);
    timeline.pixelsPerSecond = newZoom;
}

// Moves the playhead to the time under x, within the sequence. Snapping may round past a sequence
// end that is not on a frame, so the end holds after it too.
void scrubTo(Runtime& rt, const StripFrame& f, float x)
{
    // An end below 0 would put the bounds of both clamps below in the wrong order.
    const int64_t end = std::max<int64_t>(sequenceEndTick(rt.document.project), 0);
    // At 100 pixels per second and a scroll of 2 s, a pointer 150 pixels right of the plot's left
    // edge means 3.5 s.
    const double t = std::clamp(static_cast<double>(x - f.timeLeft) / f.pps + f.scrollSeconds, 0.0,
                                static_cast<double>(end) / kTicksPerSecond);
    const auto tick = static_cast<int64_t>(t * kTicksPerSecond + 0.5);
    rt.timeline.globalTick = std::clamp<int64_t>(rt.snapTick(tick, ImGui::GetIO().KeyShift), 0, end);
    rt.evaluateAtGlobalTick();
}

// A scrub starts only with a press inside the band, but then follows the pointer anywhere until
// the button is released. The flag lives in the timeline state because StripFrame is rebuilt each
// time the strip is drawn.
void handleScrub(Runtime& rt, StripFrame& f)
{
    TimelineState& timeline = rt.timeline;
    if (inStrip(f) && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        timeline.audioScrubbing = true;
        timeline.playing = false;
        rt.selection.selectedKeyframes.clear();
        rt.selection.selectedTrackId.clear();
        scrubTo(rt, f, f.mouse.x);
        return;
    }
    if (!timeline.audioScrubbing) return;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        timeline.audioScrubbing = false;
        return;
    }
    rt.autoScrollTimeline(f.mouse.x, f.timeLeft, f.timeRight);
    // Auto-scrolling may have moved the timeline, so the mapping is refreshed before the pointer
    // is turned into a time. Otherwise the playhead would be placed with the previous scroll.
    updateMapping(rt, f);
    // A pointer outside the plot counts as being on its nearest edge.
    scrubTo(rt, f, std::clamp(f.mouse.x, f.timeLeft, f.timeRight));
}

// --- Drawing ---

void drawBackground(const Runtime& rt, const StripFrame& f)
{
    const ImVec2 end(f.origin.x + f.size.x, f.origin.y + f.size.y);
    f.draw->AddRectFilled(f.origin, end, styleColor(ImGuiCol_ChildBg));
    f.draw->AddRectFilled(f.origin, ImVec2(f.timeLeft, end.y), styleColor(ImGuiCol_WindowBg));
    f.draw->AddLine(ImVec2(f.timeLeft, f.origin.y), ImVec2(f.timeLeft, end.y), styleColor(ImGuiCol_Text), 1.0f);
    // Any value other than 1 is named as the waveform, matching the choice made when the strip is
    // drawn.
    const char* name = kAudioViewLabels[rt.ui.timelineAudioView == 1 ? 1 : 0];
    const float y = f.origin.y + (f.size.y - ImGui::GetTextLineHeight()) / 2.0f;
    f.draw->AddText(ImVec2(f.origin.x + 8.0f, y), styleColor(ImGuiCol_Text), name);
}

void drawSecondTicks(const StripFrame& f)
{
    const float room = ImGui::CalcTextSize(kRulerLabelSample).x + kRulerLabelPadding;
    const int64_t step = rulerLabelStep(static_cast<float>(f.pps), room);
    // Rounding outward may include a second on either side that is not visible, which the test in
    // the loop drops. With a scroll of 2.4 s and 300 pixels at 100 per second, the loop runs over
    // 2..6 and draws 3, 4 and 5.
    const auto first = static_cast<int64_t>(std::floor(f.scrollSeconds));
    const auto last = static_cast<int64_t>(std::ceil(f.scrollSeconds + static_cast<double>(f.plotWidth) / f.pps));
    for (int64_t s = first; s <= last; ++s) {
        const float x = f.timeLeft + static_cast<float>((static_cast<double>(s) - f.scrollSeconds) * f.pps);
        if (x < f.timeLeft || x > f.timeRight) continue;
        f.draw->AddLine(ImVec2(x, f.bandTop), ImVec2(x, f.bandBottom), styleColor(ImGuiCol_TableBorderLight), 1.0f);
        // Every visible second gets a line, but only multiples of the step get a label, so the
        // texts have room at low zoom.
        if (s % step != 0) continue;
        const std::string label = std::to_string(s) + "s";
        f.draw->AddText(ImVec2(x + 4.0f, f.bandTop + 2.0f), styleColor(ImGuiCol_TextDisabled), label.c_str());
    }
}

int64_t columnCount(const StripFrame& f)
{
    // Rounding up covers a last, partly visible pixel.
    return std::max<int64_t>(static_cast<int64_t>(std::ceil(f.plotWidth)), 1);
}

void drawWaveform(const AudioVisualization& audio, const StripFrame& f)
{
    const double duration = audio.durationSeconds();
    const float centre = (f.bandTop + f.bandBottom) / 2.0f;
    const float amplitude = std::max((f.bandBottom - f.bandTop) * kWaveformAmplitude, 1.0f);
    const ImU32 colour = fixedColor(kWaveformColor);
    const int64_t columns = columnCount(f);
    for (int64_t j = 0; j < columns; ++j) {
        const auto line = waveformColumn(audio, duration, j, f.pps, f.scrollSeconds, centre, amplitude);
        if (!line) continue;
        const float x = f.timeLeft + static_cast<float>(j);
        f.draw->AddLine(ImVec2(x, line->y0), ImVec2(x, line->y1), colour, kWaveformLineThickness);
    }
    // Drawn after the columns so that the centre line stays visible across them, and also where
    // there is no sound.
    f.draw->AddLine(ImVec2(f.timeLeft, centre), ImVec2(f.timeRight, centre), fixedColor(kWaveformCentreColor), 1.0f);
}

void drawSpectrogram(const AudioVisualization& audio, const StripFrame& f)
{
    const double duration = audio.durationSeconds();
    const float band = (f.bandBottom - f.bandTop) / static_cast<float>(kSpectrogramBands);
    const int64_t columns = columnCount(f);
    for (int64_t j = 0; j < columns; ++j) {
        // Samples the middle of the pixel column: column 0 at 100 pixels per second and a scroll
        // of 2 s reads 2.005 s.
        const double t = (static_cast<double>(j) + 0.5) / f.pps + f.scrollSeconds;
        if (t < 0.0 || t >= duration) continue;
        const float x = f.timeLeft + static_cast<float>(j);
        for (int k = 0; k < kSpectrogramBands; ++k) {
            const auto level = spectrogramLevel(audio.spectrumValueAt(t, static_cast<uint64_t>(k)));
            // Cells without a level are left undrawn, so the background shows through and fewer
            // rectangles are submitted.
            if (!level) continue;
            const auto rgba = spectrogramCellColor(*level);
            const float kf = static_cast<float>(k);
            // Band 0 sits at the bottom and higher bands stack upward. The extra half pixel on the
            // lower edge overlaps the row below and hides seams between rows.
            f.draw->AddRectFilled(ImVec2(x, f.bandBottom - (kf + 1.0f) * band),
                                  ImVec2(x + kSpectrogramCellWidth, f.bandBottom - kf * band + 0.5f),
                                  IM_COL32(rgba[0], rgba[1], rgba[2], rgba[3]));
        }
    }
}

void drawPlayhead(const Runtime& rt, const StripFrame& f)
{
    const double seconds = static_cast<double>(rt.timeline.globalTick) / kTicksPerSecond;
    const float x = f.timeLeft + static_cast<float>((seconds - f.scrollSeconds) * f.pps);
    if (x < f.timeLeft || x > f.timeRight) return;
    // Runs over the full height of the strip, past the band's insets.
    f.draw->AddLine(ImVec2(x, f.origin.y), ImVec2(x, f.origin.y + f.size.y), styleColor(ImGuiCol_SliderGrabActive),
                    2.0f);
}

} // namespace

// Input is handled before drawing, so a zoom, scroll or scrub shows in the same frame. Without
// sound data it stops after the title, the disabled choice and a notice, and no surface is created
// to take input.
void EditorApp::Runtime::drawAudioVisualizer()
{
    const AudioVisualization& audio = soundtrackVisualization;
    const bool hasData = hasSoundtrackData(audio);
    ImGui::Separator();
    ImGui::TextUnformatted(kSoundtrackTitle);
    drawViewChoice(*this, hasData);
    if (!hasData) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", kNoSoundtrack);
        return;
    }
    // ImGui needs EndChild even when BeginChild reports nothing visible, so the result goes into
    // the guard before the early return.
    ScopedChild child(ImGui::BeginChild(kAudioStripChild, ImVec2(0.0f, kAudioStripHeight), ImGuiChildFlags_Border,
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoScrollbar));
    if (!child.visible) return;
    const ImVec2 available = ImGui::GetContentRegionAvail();
    StripFrame f;
    // ImGui does not accept an invisible button with a zero side, hence the minimum of 1.
    f.size = ImVec2(std::max(available.x, 1.0f), std::max(available.y, 1.0f));
    // Read before the button is submitted, because submitting an item moves the cursor.
    f.origin = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton(kAudioStripSurface, f.size);
    // Refers to the last submitted item, so it has to follow the button directly.
    f.hovered = ImGui::IsItemHovered();
    f.mouse = ImGui::GetIO().MousePos;
    f.draw = ImGui::GetWindowDrawList();
    f.timeLeft = f.origin.x + kDopesheetLabelWidth;
    f.timeRight = f.origin.x + f.size.x;
    f.plotWidth = std::max(f.size.x - kDopesheetLabelWidth, 1.0f);
    f.bandTop = f.origin.y + kAudioStripBandInset;
    f.bandBottom = f.origin.y + f.size.y - kAudioStripBandInset;
    updateMapping(*this, f);
    handleWheel(*this, f);
    // The wheel may have changed scroll or zoom, and the scrub must use the new mapping.
    updateMapping(*this, f);
    handleScrub(*this, f);

    drawBackground(*this, f);
    drawSecondTicks(f);
    if (ui.timelineAudioView == 1)
        drawSpectrogram(audio, f);
    else
        drawWaveform(audio, f);
    drawPlayhead(*this, f);
}

} // namespace kavro_engine
