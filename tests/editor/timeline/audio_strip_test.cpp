// The Timeline's soundtrack strip with synthetic input: shown only without a curve selection,
// disabled without a soundtrack, its view choice written to the editor configuration, and the
// playhead scrub held inside the sequence.

#include "editor/timeline/timeline_panel.hpp"

#include "assets/audio_analysis.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/timeline/curve_math.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Scene "a" of 4 s on the sequence, the object "pot" with one keyed opacity track.
Project stripProject()
{
    Project project;
    project.settings.fps = 30;
    Scene scene = makeScene("a", 4.0f);
    scene.objects.push_back(makeObject("pot", "Pot"));
    TimelineTrack track;
    track.id = "pot-opacity";
    track.objectId = "pot";
    track.property = AnimatedProperty::Opacity;
    track.keyframes.resize(1);
    scene.tracks.push_back(track);
    project.scenes.push_back(scene);
    project.sequence.push_back(makeEntry("a", 0, 24000));
    return project;
}

struct Strip {
    RuntimeFixture f{stripProject()};
    GuiHarness gui{GuiHarnessOptions{ImVec2(1600.0f, 1000.0f)}};
    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1500.0f, 900.0f));
        f->drawTimeline();
    };

    Strip()
    {
        f->selectScene(0);
        f->timeline.sync = false;
        f->timeline.scrollTick = 0;
        f->timeline.pixelsPerSecond = 100.0f;
        gui.frames(2, draw);
    }
    // Ten seconds of silence: more than the sequence is long.
    void loadSoundtrack()
    {
        AudioVisualization& audio = f->soundtrackVisualization;
        audio.sampleRate = 100;
        audio.samples.assign(1000, 0.0f);
        audio.waveformMin.assign(100, -0.5f);
        audio.waveformMax.assign(100, 0.5f);
        gui.frames(2, draw);
    }
    static ImGuiWindow* child(std::string_view name)
    {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->Active && std::string_view(window->Name).find(name) != std::string_view::npos) return window;
        }
        return nullptr;
    }
    std::string text() { return test::capturedText(gui, draw); }
    std::filesystem::path configFile() { return f.folder / "editor.config.json"; }
};

TEST(AudioStrip, WithoutASoundtrackIsDisabledAndTakesNoRoom)
{
    Strip s;
    EXPECT_NE(s.text().find("No soundtrack selected"), std::string::npos);
    EXPECT_EQ(Strip::child("timeline_audio_visualizer"), nullptr);
    test::activateItem(s.gui, test::childWindowName("Timeline", "timeline_body").c_str(), "Spectrogram", s.draw);
    EXPECT_EQ(s.f->ui.timelineAudioView, 0);
    const float tall = Strip::child("timeline_dopesheet")->Size.y;

    s.loadSoundtrack();
    EXPECT_EQ(s.text().find("No soundtrack selected"), std::string::npos);
    ASSERT_NE(Strip::child("timeline_audio_visualizer"), nullptr);
    EXPECT_FLOAT_EQ(Strip::child("timeline_dopesheet")->Size.y, tall - 160.0f);

    // A selected curve takes the strip's place.
    s.f->selection.selectedTrackId = "pot-opacity";
    s.gui.frames(2, s.draw);
    EXPECT_EQ(s.text().find("Soundtrack"), std::string::npos);
    EXPECT_EQ(Strip::child("timeline_audio_visualizer"), nullptr);
}

TEST(AudioStrip, ViewChoiceIsWrittenOnlyWhenItChanges)
{
    Strip s;
    s.loadSoundtrack();
    test::activateItem(s.gui, test::childWindowName("Timeline", "timeline_body").c_str(), "Waveform", s.draw);
    EXPECT_FALSE(std::filesystem::exists(s.configFile()));

    test::activateItem(s.gui, test::childWindowName("Timeline", "timeline_body").c_str(), "Spectrogram", s.draw);
    EXPECT_EQ(s.f->ui.timelineAudioView, 1);
    std::ifstream in(s.configFile());
    std::stringstream config;
    config << in.rdbuf();
    EXPECT_NE(config.str().find("\"timelineAudioView\": \"spectrogram\""), std::string::npos) << config.str();
    s.gui.frames(2, s.draw); // the spectrogram of silence draws nothing and does not fail
}

TEST(AudioStrip, ScrubStopsAtTheSequenceEnd)
{
    Strip s;
    s.loadSoundtrack();
    s.f->selection.selectedKeyframes.push_back(SelectedKeyframe{"pot-opacity", 0});
    const ImGuiWindow* strip = Strip::child("timeline_audio_visualizer");
    ASSERT_NE(strip, nullptr);
    const ImVec2 origin = strip->DC.CursorStartPos;
    const float y = origin.y + 40.0f;
    // 2 s into the strip.
    s.gui.mouseMove(ImVec2(origin.x + 190.0f + 200.0f, y));
    s.gui.frames(1, s.draw);
    s.gui.mouseDown();
    s.gui.frames(2, s.draw);
    EXPECT_TRUE(s.f->timeline.audioScrubbing);
    EXPECT_EQ(s.f->timeline.globalTick, 12000);
    EXPECT_TRUE(s.f->selection.selectedKeyframes.empty());
    // 8 s: past the 4 s sequence.
    s.gui.mouseMove(ImVec2(origin.x + 190.0f + 800.0f, y));
    s.gui.frames(2, s.draw);
    EXPECT_EQ(s.f->timeline.globalTick, 24000);
    s.gui.mouseUp();
    s.gui.frames(2, s.draw);
    EXPECT_FALSE(s.f->timeline.audioScrubbing);
}

// A real WAV of 440 Hz and 2 kHz at 44.1 kHz: the strip lights the rows of the two bands a plain DFT
// of the same samples finds, and nothing far from them. Row k of the strip stands for k * rate / 256.
TEST(AudioStrip, SpectrogramRowsOfTwoTonesLieWhereAPlainDftPutsThem)
{
    constexpr uint32_t rate = 44100;
    std::vector<float> samples = test::sineSamples(440.0, rate, rate, 0.25f);
    const std::vector<float> high = test::sineSamples(2000.0, rate, rate, 0.25f);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] += high[i];
    test::TempDir dir;
    test::writeWavFile(dir / "tones.wav", samples, 1, rate);
    AudioVisualization audio;
    ASSERT_TRUE(audio.analyse(dir / "tones.wav", ProjectFolder((dir / "tones.wav").parent_path())));

    // The plain DFT of the 256 samples around the middle, Hann-windowed.
    const std::size_t centre = samples.size() / 2;
    std::vector<double> dft(64);
    for (std::size_t k = 0; k < dft.size(); ++k) {
        std::complex<double> sum;
        for (std::size_t j = 0; j < 256; ++j) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(j) / 255.0);
            const double angle = -2.0 * std::numbers::pi * static_cast<double>(k * j) / 256.0;
            sum += audio.samples[centre - 128 + j] * window * std::polar(1.0, angle);
        }
        dft[k] = std::abs(sum);
    }
    const auto peaks = [](const auto& value, double floor) {
        std::set<std::size_t> found;
        for (std::size_t k = 1; k + 1 < value.size(); ++k)
            if (value[k] >= floor && value[k] > value[k - 1] && value[k] >= value[k + 1]) found.insert(k);
        return found;
    };
    const double largest = *std::max_element(dft.begin(), dft.end());
    const std::set<std::size_t> expected = peaks(dft, 0.3 * largest);
    EXPECT_EQ(expected, (std::set<std::size_t>{3, 12}));

    // What the strip shows at that time: the rows it lights, and their levels.
    const double seconds = static_cast<double>(centre) / rate;
    std::vector<float> shown(64, 0.0f);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const std::optional<float> level = spectrogramLevel(audio.spectrumValueAt(seconds, k));
        shown[k] = level.value_or(0.0f);
    }
    EXPECT_EQ(peaks(shown, 0.5), expected);
    for (std::size_t k = 24; k < shown.size(); ++k)
        EXPECT_LT(shown[k], 0.5f) << "row " << k;
}

} // namespace
} // namespace kavro_engine
