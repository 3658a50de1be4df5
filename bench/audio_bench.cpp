// Analysis of a ten-minute 44.1 kHz stereo soundtrack, against decoding the same file alone.
// Targets: analysis under 2 s in a Release build and within 3x of the decode.
// The refusal of a soundtrack whose samples pass the load budget (a 1.1 MB stream of constant blocks
// declaring 5.2 G samples), against analysing a plain sound of the same bytes: target within 2x.

#include "assets/audio_analysis.hpp"
#include "support/flac_fixture.hpp"
#include "support/wav_fixture.hpp"

#include <benchmark/benchmark.h>
#include <miniaudio.h>

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

namespace {

using namespace kavro_engine;

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr uint64_t kFrames = uint64_t{kRate} * 60 * 10;

// The soundtrack file, written once per run under the temporary folder and removed at exit.
class LongSoundtrack {
public:
    LongSoundtrack()
    {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() /
                ("kavro-audio-bench-" + std::to_string(device()) + std::to_string(device()) + ".wav");
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        const auto header = test::wavHeader(test::WavSampleFormat::Pcm16, kChannels, kRate, kFrames);
        out.write(header.data(), header.size());

        // A slow sweep on the left, a chord with a little noise on the right, one second at a time.
        std::minstd_rand noise(7);
        std::uniform_real_distribution<float> spread(-0.05f, 0.05f);
        std::vector<float> second(size_t{kRate} * kChannels);
        std::string bytes;
        double sweepPhase = 0.0;
        for (uint64_t start = 0; start < kFrames; start += kRate) {
            for (uint64_t i = 0; i < kRate; ++i) {
                const double t = static_cast<double>(start + i) / kRate;
                sweepPhase += 2.0 * std::numbers::pi * (100.0 + 20.0 * t) / kRate;
                second[i * 2] = 0.4f * static_cast<float>(std::sin(sweepPhase));
                second[i * 2 + 1] = 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                                                              std::sin(2.0 * std::numbers::pi * 330.0 * t)) +
                                    spread(noise);
            }
            bytes.clear();
            test::appendWavSamples(bytes, second, test::WavSampleFormat::Pcm16);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        if (!out) throw std::runtime_error("cannot write " + path_.string());
    }
    ~LongSoundtrack()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& soundtrackFile()
{
    static const LongSoundtrack soundtrack;
    return soundtrack.path();
}

// The decode that analysis starts with, on its own: same output format, same chunk size, samples
// dropped after each read.
void BM_DecodeOnly(benchmark::State& state)
{
    const std::string file = soundtrackFile().string();
    for (auto _ : state) {
        const ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 1, 0);
        ma_decoder decoder;
        if (ma_decoder_init_file(file.c_str(), &config, &decoder) != MA_SUCCESS) {
            state.SkipWithError("decoder failed");
            return;
        }
        std::array<float, 4096> chunk;
        ma_uint64 total = 0;
        for (;;) {
            ma_uint64 read = 0;
            const ma_result result = ma_decoder_read_pcm_frames(&decoder, chunk.data(), chunk.size(), &read);
            total += read;
            benchmark::DoNotOptimize(chunk.data());
            if (result != MA_SUCCESS || read < chunk.size()) break;
        }
        ma_decoder_uninit(&decoder);
        if (total != kFrames) state.SkipWithError("short decode");
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_Analyse(benchmark::State& state)
{
    const std::filesystem::path& file = soundtrackFile();
    for (auto _ : state) {
        AudioVisualization audio;
        if (!audio.analyse(file, ProjectFolder((file).parent_path()))) {
            state.SkipWithError("analysis failed");
            return;
        }
        benchmark::DoNotOptimize(audio.spectrogram.data());
    }
}
BENCHMARK(BM_Analyse)->Unit(benchmark::kMillisecond);

// The runtime keeps one AudioVisualization and re-analyses when the soundtrack is reloaded; the
// sample memory is then already mapped, which removes the first-touch page faults of BM_Analyse.
void BM_AnalyseAgain(benchmark::State& state)
{
    const std::filesystem::path& file = soundtrackFile();
    AudioVisualization audio;
    if (!audio.analyse(file, ProjectFolder((file).parent_path()))) {
        state.SkipWithError("analysis failed");
        return;
    }
    for (auto _ : state) {
        if (!audio.analyse(file, ProjectFolder((file).parent_path()))) {
            state.SkipWithError("analysis failed");
            return;
        }
        benchmark::DoNotOptimize(audio.spectrogram.data());
    }
}
BENCHMARK(BM_AnalyseAgain)->Unit(benchmark::kMillisecond);

// The two summaries alone, over samples decoded once.
void BM_WaveformAndSpectrogram(benchmark::State& state)
{
    AudioVisualization audio;
    if (!audio.analyse(soundtrackFile(), ProjectFolder((soundtrackFile()).parent_path()))) {
        state.SkipWithError("analysis failed");
        return;
    }
    for (auto _ : state) {
        audio.buildWaveform();
        audio.buildSpectrogram();
        benchmark::DoNotOptimize(audio.spectrogram.data());
    }
}
BENCHMARK(BM_WaveformAndSpectrogram)->Unit(benchmark::kMillisecond);

// A sound file written once per run under the temporary folder and removed at exit.
class BenchFile {
public:
    BenchFile(const std::string& name, const std::string& bytes)
    {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() /
                ("kavro-audio-bench-" + std::to_string(device()) + std::to_string(device()) + name);
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path_.string());
    }
    ~BenchFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// 80,000 constant blocks of 65,535 samples: about 1.1 MB declaring 5.2 G samples.
const std::string& pastBudgetBytes()
{
    static const std::string bytes = test::flacBytes({44100, 65535, 80'000, 80'000ull * 65535, 1000});
    return bytes;
}

void BM_RefusePastBudgetSoundtrack(benchmark::State& state)
{
    static const BenchFile file("-tune.wav", pastBudgetBytes());
    for (auto _ : state) {
        AudioVisualization audio;
        if (audio.analyse(file.path(), ProjectFolder((file.path()).parent_path())) || audio.failure.empty()) {
            state.SkipWithError("the sound was not refused");
            return;
        }
        benchmark::DoNotOptimize(audio.failure.data());
    }
}
BENCHMARK(BM_RefusePastBudgetSoundtrack)->Unit(benchmark::kMillisecond);

// A plain 16-bit mono sound of the same bytes, analysed whole.
void BM_AnalysePlainSoundOfTheSameBytes(benchmark::State& state)
{
    static const BenchFile file("-plain.wav", [] {
        const uint64_t frames = (pastBudgetBytes().size() - 44) / 2;
        const auto header = test::wavHeader(test::WavSampleFormat::Pcm16, 1, kRate, frames);
        std::string bytes(header.data(), header.size());
        std::vector<float> samples(frames);
        for (uint64_t i = 0; i < frames; ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate));
        test::appendWavSamples(bytes, samples, test::WavSampleFormat::Pcm16);
        return bytes;
    }());
    for (auto _ : state) {
        AudioVisualization audio;
        if (!audio.analyse(file.path(), ProjectFolder((file.path()).parent_path()))) {
            state.SkipWithError("analysis failed");
            return;
        }
        benchmark::DoNotOptimize(audio.spectrogram.data());
    }
}
BENCHMARK(BM_AnalysePlainSoundOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
