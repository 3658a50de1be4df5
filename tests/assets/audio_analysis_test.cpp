// Waveform and spectrogram of decoded WAV files, and the timeline's queries over them.

#include "assets/assets_constants.hpp"
#include "assets/audio_analysis.hpp"
#include "assets/audio_player.hpp"
#include "document/load_budget.hpp"
#include "document/utf8_path.hpp"
#include "mesh/mesh_constants.hpp"
#include "support/flac_fixture.hpp"
#include "support/heap_peak.hpp"
#include "support/mp3_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <optional>
#include <numbers>

namespace kavro_engine {
namespace {

using test::TempDir;
using test::WavSampleFormat;

// Writes synthetic sounds to temporary files, lets AudioVisualization decode and analyse them, and
// compares the results with values worked out from the same samples. The spectrogram is one flat
// list, column after column, with kBands values in each, so a band is found at column * kBands +
// band. Float32 files bring the samples back unchanged, which allows exact comparisons; other
// formats serve where only counts or tolerances matter. Later tests query a finished analysis by
// time, and others check that a refused or reset analysis is empty.
constexpr size_t kBands = kAudioSpectrogramBands;

// Analyses mono samples written to a WAV file of the given format.
AudioVisualization analyseMono(const TempDir& dir, const std::vector<float>& samples, uint32_t sampleRate,
                               WavSampleFormat format = WavSampleFormat::Float32)
{
    // The name is the same on each call, so calls that share a folder overwrite one file.
    const std::filesystem::path file = dir / "sound.wav";
    test::writeWavFile(file, samples, 1, sampleRate, format);
    AudioVisualization audio;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(audio.analyse(file, ProjectFolder((file).parent_path())));
    return audio;
}

// Finds the strongest band within one column. On a tie max_element takes the first, so a silent
// column gives band 0.
size_t peakBand(const AudioVisualization& audio, uint64_t column)
{
    const auto first = audio.spectrogram.begin() + static_cast<std::ptrdiff_t>(column * kBands);
    return static_cast<size_t>(std::max_element(first, first + kBands) - first);
}

// The duration is part of the check because the sample rate is 0 here: dividing 0 by 0 would give
// NaN, which is not equal to 0.0.
void expectEmpty(const AudioVisualization& audio)
{
    EXPECT_EQ(audio.sampleRate, 0u);
    EXPECT_TRUE(audio.samples.empty());
    EXPECT_TRUE(audio.waveformMin.empty());
    EXPECT_TRUE(audio.waveformMax.empty());
    EXPECT_TRUE(audio.spectrogram.empty());
    EXPECT_EQ(audio.spectrogramColumns, 0u);
    EXPECT_EQ(audio.durationSeconds(), 0.0);
}

TEST(AudioAnalysis, ShortFileHasOneSampleColumnsAndOneSpectrumFrameCentredOnTheStart)
{
    TempDir dir;
    std::vector<float> samples(100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.6 * std::sin(0.7 * i) + 0.2 * std::cos(0.13 * i));
    const AudioVisualization audio = analyseMono(dir, samples, 8000);

    ASSERT_EQ(audio.samples, samples);
    ASSERT_EQ(audio.waveformMin.size(), 100u);
    // 100 samples lie below the column cap, so each sample has a column of its own, where minimum
    // and maximum coincide.
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(audio.waveformMin[i], samples[i]) << i;
        EXPECT_EQ(audio.waveformMax[i], samples[i]) << i;
    }

    // Reference: a direct DFT of the Hann-weighted frame holding samples 0..99 at positions 128..227.
    ASSERT_EQ(audio.spectrogramColumns, 1u);
    ASSERT_EQ(audio.spectrogram.size(), kBands);
    std::vector<double> expected(kBands);
    for (size_t bin = 0; bin < kBands; ++bin) {
        std::complex<double> sum;
        // Positions 0 to 127 lie before the sound and 228 to 255 after it. They hold zeros and add
        // nothing to the sum, so the loop leaves them out.
        for (size_t k = 128; k < 228; ++k) {
            // The window divides by 255, which brings it to zero at both ends of the 256
            // positions, while the transform below uses 256. Swapping the two changes the
            // reference.
            const double window = (1.0 - std::cos(2.0 * std::numbers::pi * k / 255.0)) / 2.0;
            sum += samples[k - 128] * window * std::polar(1.0, -2.0 * std::numbers::pi * bin * k / 256.0);
        }
        // The scale must match the analysis even though the result is normalised afterwards: the
        // logarithm is not linear, so another factor would change the shape and not just the
        // height.
        expected[bin] = std::log1p(std::abs(sum) / 256.0 * 24.0);
    }
    const auto [low, high] = std::minmax_element(expected.begin(), expected.end());
    const double lowest = *low;
    // Maps the weakest band to 0 and the strongest to 1. The division needs a spectrum that is not
    // flat, which the two mixed waves provide.
    const double range = *high - lowest;
    for (size_t bin = 0; bin < kBands; ++bin)
        EXPECT_NEAR(audio.spectrogram[bin], (expected[bin] - lowest) / range, 1e-4) << bin;
}

TEST(AudioAnalysis, ColumnCountsFollowTheSampleCountWithinTheirCaps)
{
    struct Case {
        size_t samples;
        size_t waveformColumns;
        uint64_t spectrogramColumns;
    };
    // Waveform columns equal the sample count up to 16384. Spectrogram columns are the count
    // divided by 128, rounded down, with at least 1 and at most 4096: 300 gives 2, 44100 gives
    // 344, and a minute's 2646000 would give 20671 and is capped.
    const Case cases[] = {
        {1, 1, 1}, {127, 127, 1}, {300, 300, 2}, {44100, 16384, 344}, {44100 * 60, 16384, 4096},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const AudioVisualization audio =
            analyseMono(dir, test::sineSamples(440.0, 44100, c.samples), 44100, WavSampleFormat::Pcm16);
        EXPECT_EQ(audio.sampleRate, 44100u) << c.samples;
        EXPECT_EQ(audio.samples.size(), c.samples);
        EXPECT_EQ(audio.waveformMin.size(), c.waveformColumns) << c.samples;
        EXPECT_EQ(audio.waveformMax.size(), c.waveformColumns) << c.samples;
        EXPECT_EQ(audio.spectrogramColumns, c.spectrogramColumns) << c.samples;
        EXPECT_EQ(audio.spectrogram.size(), c.spectrogramColumns * kBands) << c.samples;
        EXPECT_DOUBLE_EQ(audio.durationSeconds(), c.samples / 44100.0);
    }
}

TEST(AudioAnalysis, WaveformColumnsCoverTheirShareOfSamples)
{
    // 16384 * 2 + 3 samples: every column spans two or three samples; the ramp makes each column's
    // minimum its first sample and its maximum its last.
    const size_t count = kAudioWaveformMaxColumns * 2 + 3;
    std::vector<float> ramp(count);
    // Dividing by count keeps the ramp strictly rising from 0 to just below 1, so each sample
    // value identifies its index.
    for (size_t i = 0; i < count; ++i)
        ramp[i] = static_cast<float>(i) / static_cast<float>(count);
    TempDir dir;
    const AudioVisualization audio = analyseMono(dir, ramp, 48000);
    ASSERT_EQ(audio.waveformMin.size(), kAudioWaveformMaxColumns);
    for (uint64_t column : {uint64_t{0}, uint64_t{1}, uint64_t{8191}, kAudioWaveformMaxColumns - 1}) {
        // Multiplying before dividing spreads the three extra samples over the columns. With 32771
        // samples, column 0 covers 0 and 1, column 8191 covers 16383 and 16384, and the last
        // covers 32768 to 32770. Each end is the next start, so no sample is skipped or counted
        // twice.
        const uint64_t start = column * count / kAudioWaveformMaxColumns;
        const uint64_t end = (column + 1) * count / kAudioWaveformMaxColumns;
        EXPECT_EQ(audio.waveformMin[column], ramp[start]) << column;
        EXPECT_EQ(audio.waveformMax[column], ramp[end - 1]) << column;
    }
}

TEST(AudioAnalysis, SilenceGivesAZeroSpectrogram)
{
    TempDir dir;
    const AudioVisualization audio = analyseMono(dir, std::vector<float>(8000, 0.0f), 8000);
    // 8000 / 128 = 62.5, rounded down to 62.
    ASSERT_EQ(audio.spectrogramColumns, 62u);
    // All bands are equal here, so the range used for normalising is zero. The result must be 0
    // and not the NaN of a division 0 / 0, which would fail this comparison.
    EXPECT_TRUE(std::all_of(audio.spectrogram.begin(), audio.spectrogram.end(), [](float v) { return v == 0.0f; }));
    // Starting values that silence cannot produce show that waveformRange really writes both
    // results.
    float minimum = 1.0f;
    float maximum = -1.0f;
    audio.waveformRange(0.0, 1.0, minimum, maximum);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 0.0f);
}

TEST(AudioAnalysis, SinePeaksInTheBandOfItsFrequency)
{
    // At 8000 Hz bin k stands for k * 31.25 Hz; a frequency between bins peaks in the nearer one.
    const double binWidth = 8000.0 / 256.0;
    // 20.3 stands for 634.375 Hz, between two bins and nearer to 20. The others lie exactly on a
    // bin.
    const struct {
        double bin;
        size_t band;
    } cases[] = {{3.0, 3}, {10.0, 10}, {20.3, 20}, {47.0, 47}, {63.0, 63}};
    TempDir dir;
    for (const auto& c : cases) {
        const AudioVisualization audio = analyseMono(dir, test::sineSamples(c.bin * binWidth, 8000, 8000), 8000);
        ASSERT_EQ(audio.spectrogramColumns, 62u);
        // Columns near the start and the end count too, although part of their frame may lie
        // outside the sound; the padding must not move the peak.
        for (uint64_t column = 0; column < audio.spectrogramColumns; ++column)
            EXPECT_EQ(peakBand(audio, column), c.band) << "bin " << c.bin << " column " << column;
        EXPECT_FLOAT_EQ(*std::max_element(audio.spectrogram.begin(), audio.spectrogram.end()), 1.0f);
    }
}

TEST(AudioAnalysis, StereoIsMixedDownToOneSamplePerFrame)
{
    // Left and right differ so that taking one channel shows up: the mean is (0.5 + 0.25) / 2 =
    // 0.375. A thousand frames must give 1000 samples, not 2000, or the duration would double.
    std::vector<float> interleaved;
    for (int frame = 0; frame < 1000; ++frame) {
        interleaved.push_back(0.5f);
        interleaved.push_back(0.25f);
    }
    TempDir dir;
    test::writeWavFile(dir / "stereo.wav", interleaved, 2, 22050, WavSampleFormat::Float32);
    AudioVisualization audio;
    ASSERT_TRUE(audio.analyse(dir / "stereo.wav", ProjectFolder((dir / "stereo.wav").parent_path())));
    EXPECT_EQ(audio.sampleRate, 22050u);
    ASSERT_EQ(audio.samples.size(), 1000u);
    EXPECT_NEAR(audio.samples[500], 0.375f, 1e-6f);
    EXPECT_DOUBLE_EQ(audio.durationSeconds(), 1000.0 / 22050.0);
}

TEST(AudioAnalysis, UndecodableFilesLeaveTheStateEmpty)
{
    TempDir dir;
    test::writeFileText(dir / "noise.wav", "this is not a sound file");
    test::writeWavFile(dir / "empty.wav", std::vector<float>{}, 1, 44100);

    // The object is filled first, so the failing calls have old results to clear. The three names
    // stand for a file that is absent, one that is no sound, and a WAV without any frames.
    AudioVisualization audio = analyseMono(dir, test::sineSamples(440.0, 8000, 4000), 8000);
    for (const char* name : {"missing.wav", "noise.wav", "empty.wav"}) {
        EXPECT_FALSE(audio.analyse(dir / name, ProjectFolder((dir / name).parent_path()))) << name;
        expectEmpty(audio);
    }
}

// The decoded samples count against the load budget before they are made: a sound whose declared
// length passes it is refused at once, one that hides its length or lies about it when its running
// count does, each by the budget's name with the heap bounded, and each still plays. Constant FLAC
// blocks stand for many samples in few bytes, as a hostile soundtrack named like a WAV would. A sound
// whose samples fit gets them whatever its format, though a list grown by doubling would not fit:
// an MP3 (whose length comes from a scan of its frames) and a FLAC that hides its length.
TEST(AudioAnalysis, SamplesPastTheLoadBudgetAreRefusedByNameAndTheSoundStillPlays)
{
    TempDir dir;
    constexpr uint64_t kLowered = 4'000'000;
    // Some 540 KB of samples, the waveform and the spectrogram fit this; a list that doubles its
    // 512 KiB to 1 MiB would need 1.5 MiB at once.
    constexpr uint64_t kTight = 1'048'576;
    const auto flac = [](const test::FlacStream& stream) { return test::flacBytes(stream); };
    // A budget of 0 leaves the default in force. peakBelow limits the heap during the analysis
    // alone, and frames and value are read only for sounds that are accepted.
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t budget; // of an enclosing scope; 0 for none
        bool refused;
        uint64_t peakBelow;
        uint64_t frames; // of a sound that is not refused
        float value;     // every sample's
    };
    constexpr uint64_t kMp3Frames = 118;
    // 33 blocks of 4096 make 135168 samples, or 540672 bytes as floats. That is just over 512 KiB,
    // the point at which a doubling list would have to grow to 1 MiB.
    constexpr uint64_t kFlacFrames = 33;
    // The first stream declares 5.2 billion samples and is refused from that alone, hence the
    // small peak. The next two hold 40 * 65535 = 2621400 samples, about 10.5 MB as floats, but
    // declare 4096 or nothing, so only the running count can refuse them at 4 MB. "within.wav"
    // needs 409600 * 4 = 1638400 bytes and fits.
    const Case cases[] = {
        {"declared.wav", flac({44100, 65535, 3, 5'200'000'000, 1000}), 0, true, 1'000'000, 0, 0.0f},
        {"lying.wav", flac({44100, 65535, 40, 4096, 1000}), kLowered, true, 2 * kLowered, 0, 0.0f},
        {"unknown.wav", flac({44100, 65535, 40, 0, 1000}), kLowered, true, 2 * kLowered, 0, 0.0f},
        {"within.wav", flac({8000, 4096, 100, 409'600, -2000}), kLowered, false, kLowered, 409'600,
         -2000.0f / 32768.0f},
        {"long.mp3", test::silentMp3Bytes(kMp3Frames), kTight, false, kTight, kMp3Frames * test::kSilentMp3FrameSamples,
         0.0f},
        {"unknown-within.wav", flac({8000, 4096, kFlacFrames, 0, 500}), kTight, false, kTight, kFlacFrames * 4096,
         500.0f / 32768.0f},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / c.name;
        {
            // The inner block closes the stream, so all bytes are in the file before it is
            // analysed.
            std::ofstream out(file, std::ios::binary);
            out << c.bytes;
        }
        AudioVisualization audio;
        bool analysed = false;
        std::optional<uint64_t> peak;
        {
            // The optional creates a scope only for cases with their own budget. It ends with this
            // block, so the lowered budget does not reach the player below.
            std::optional<LoadBudgetScope> lower;
            if (c.budget != 0) lower.emplace(c.budget);
            peak =
                test::heapPeakBytesDuring([&] { analysed = audio.analyse(file, ProjectFolder(file.parent_path())); });
        }
        // The peak may be unavailable; then only the bound is left out and the other checks still
        // run.
        if (peak) {
            EXPECT_LT(*peak, c.peakBelow) << c.name << " peak " << *peak;
        }
        EXPECT_EQ(analysed, !c.refused) << c.name << ": " << audio.failure;
        if (c.refused) {
            // The message must name the budget in force, lowered or default, together with the
            // file.
            EXPECT_EQ(audio.failure, loadBudgetRefusal(c.budget != 0 ? c.budget : kLoadMemoryBudget, pathToUtf8(file)))
                << c.name;
            expectEmpty(audio);
        } else {
            EXPECT_EQ(audio.failure, "") << c.name;
            // Stops the test before front() and back() could be called on an empty list.
            ASSERT_EQ(audio.samples.size(), c.frames) << c.name;
            EXPECT_EQ(audio.samples.front(), c.value) << c.name;
            EXPECT_EQ(audio.samples.back(), c.value) << c.name;
            EXPECT_FALSE(audio.waveformMax.empty()) << c.name;
        }
        // A new player for each file, so no load depends on an earlier one. Sounds refused above
        // must load as well.
        AudioPlayer player(AudioBackend::Null);
        EXPECT_TRUE(player.load(file, ProjectFolder(file.parent_path()))) << c.name;
    }
}

TEST(AudioAnalysis, AnalysingAgainReplacesThePreviousSound)
{
    TempDir dir;
    const std::vector<float> longer = test::sineSamples(440.0, 8000, 30000);
    // Differs from the longer sound in rate, length and loudness, so anything left over from the
    // previous analysis would show.
    const std::vector<float> shorter = test::sineSamples(1000.0, 16000, 700, 0.25f);
    test::writeWavFile(dir / "longer.wav", longer, 1, 8000, WavSampleFormat::Float32);
    test::writeWavFile(dir / "shorter.wav", shorter, 1, 16000, WavSampleFormat::Float32);

    AudioVisualization audio;
    // Going long, short, long makes the lists both shrink and grow. A fresh object analysing the
    // same file provides the expected values.
    for (const char* name : {"longer.wav", "shorter.wav", "longer.wav"}) {
        ASSERT_TRUE(audio.analyse(dir / name, ProjectFolder((dir / name).parent_path())));
        AudioVisualization fresh;
        ASSERT_TRUE(fresh.analyse(dir / name, ProjectFolder((dir / name).parent_path())));
        EXPECT_EQ(audio.sampleRate, fresh.sampleRate) << name;
        EXPECT_EQ(audio.samples, fresh.samples) << name;
        EXPECT_EQ(audio.waveformMin, fresh.waveformMin) << name;
        EXPECT_EQ(audio.waveformMax, fresh.waveformMax) << name;
        EXPECT_EQ(audio.spectrogramColumns, fresh.spectrogramColumns) << name;
        EXPECT_EQ(audio.spectrogram, fresh.spectrogram) << name;
    }
    // The last file in the loop was the longer one, and Float32 returns its samples unchanged.
    EXPECT_EQ(audio.samples, longer);
}

TEST(AudioAnalysis, ResetEmptiesEverything)
{
    TempDir dir;
    AudioVisualization audio = analyseMono(dir, test::sineSamples(440.0, 8000, 4000), 8000);
    audio.reset();
    expectEmpty(audio);
}

TEST(AudioAnalysis, SpectrumValueAtPicksTheNearestColumn)
{
    // Half a second of silence, then half a second of a sine: the columns differ along the sound.
    std::vector<float> samples(4000, 0.0f);
    const std::vector<float> sine = test::sineSamples(1000.0, 8000, 4000);
    samples.insert(samples.end(), sine.begin(), sine.end());
    TempDir dir;
    const AudioVisualization audio = analyseMono(dir, samples, 8000);
    const uint64_t columns = audio.spectrogramColumns;
    ASSERT_EQ(columns, 62u);
    // Reads the stored value directly, as the reference for the lookups by time.
    const auto at = [&](uint64_t column, uint64_t band) { return audio.spectrogram[column * kBands + band]; };

    // A band beyond the end of a column gives 0 instead of a value from the next column.
    EXPECT_EQ(audio.spectrumValueAt(0.5, 64), 0.0f);
    EXPECT_EQ(audio.spectrumValueAt(0.5, 1000), 0.0f);
    // Times before the start take the first column, and times at or past the end take the last.
    EXPECT_EQ(audio.spectrumValueAt(-2.0, 32), at(0, 32));
    EXPECT_EQ(audio.spectrumValueAt(0.0, 32), at(0, 32));
    EXPECT_EQ(audio.spectrumValueAt(5.0, 32), at(columns - 1, 32));
    EXPECT_EQ(audio.spectrumValueAt(1.0, 32), at(columns - 1, 32));
    // The end is loud and the start silent in band 32, since 1000 / 31.25 = 32. Without that
    // difference the clamping checks above could pass with the wrong column.
    EXPECT_GT(at(columns - 1, 32), 0.5f);
    EXPECT_EQ(at(0, 32), 0.0f);
    // 0.25 s lies at column 61 * 0.25 = 15.25 -> 15; 0.75 s at 45.75 -> 46.
    EXPECT_EQ(audio.spectrumValueAt(0.25, 32), at(15, 32));
    EXPECT_EQ(audio.spectrumValueAt(0.75, 32), at(46, 32));
    // NaN compares false with everything and has no defined conversion to an integer, so it needs
    // a definite result: the first column.
    EXPECT_EQ(audio.spectrumValueAt(std::nan(""), 32), at(0, 32));

    // With no columns at all there is nothing to clamp to, and the value is 0.
    const AudioVisualization empty;
    EXPECT_EQ(empty.spectrumValueAt(0.0, 0), 0.0f);
}

TEST(AudioAnalysis, WaveformRangeSpansTheColumnsBetweenTwoTimes)
{
    // Two seconds at 100 Hz: 200 columns of one sample each, sample i = i / 1000 - 0.1.
    std::vector<float> samples(200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i) / 1000.0f - 0.1f;
    TempDir dir;
    const AudioVisualization audio = analyseMono(dir, samples, 100);
    ASSERT_EQ(audio.waveformMin.size(), 200u);

    struct Case {
        double t0, t1;
        size_t first, last;
    };
    // At 100 columns a second, 0.5 to 1.0 covers columns 50 to 100, with the last one included.
    // 2.0 would be column 200 and is held at 199, and equal times still cover one column: 1.234
    // gives 123.
    const Case cases[] = {
        {0.5, 1.0, 50, 100},  {1.0, 0.5, 50, 100}, // either order
        {-1.0, 0.0, 0, 0},    {0.0, 2.0, 0, 199},  // clamped to the sound
        {3.0, 4.0, 199, 199}, {1.234, 1.234, 123, 123},
    };
    for (const Case& c : cases) {
        float minimum = 0.0f;
        float maximum = 0.0f;
        audio.waveformRange(c.t0, c.t1, minimum, maximum);
        EXPECT_EQ(minimum, samples[c.first]) << c.t0 << ".." << c.t1;
        EXPECT_EQ(maximum, samples[c.last]) << c.t0 << ".." << c.t1;
    }

    // Preset to 1 so that an empty sound has to write the zeros itself.
    float minimum = 1.0f;
    float maximum = 1.0f;
    AudioVisualization().waveformRange(0.0, 1.0, minimum, maximum);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 0.0f);
    // A NaN time counts as the start, so both ends fall on column 0 and the range is that one
    // sample.
    audio.waveformRange(std::nan(""), 0.0, minimum, maximum);
    EXPECT_EQ(minimum, samples[0]);
    EXPECT_EQ(maximum, samples[0]);
}

} // namespace
} // namespace kavro_engine
