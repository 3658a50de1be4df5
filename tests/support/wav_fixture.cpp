/*
 * Builds a complete WAV file in memory, header first and encoded samples after it, then writes it
 * in one call; it also generates sine samples to fill such files.
 */
#include "support/wav_fixture.hpp"

#include <fstream>
#include <numbers>
#include <stdexcept>

namespace kavro_engine::test {

void writeWavFile(const std::filesystem::path& path, std::span<const float> interleaved, uint16_t channels,
                  uint32_t sampleRate, WavSampleFormat format)
{
    // Only whole frames are kept: 7 samples in 2 channels give 3 frames, and the seventh is
    // dropped. Zero channels give 0 frames instead of a division by zero.
    const uint64_t frames = channels == 0 ? 0 : interleaved.size() / channels;
    const std::array<char, 44> header = wavHeader(format, channels, sampleRate, frames);
    std::string bytes(header.begin(), header.end());
    appendWavSamples(bytes, interleaved.first(frames * channels), format);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<float> sineSamples(double frequency, uint32_t sampleRate, size_t count, float amplitude)
{
    std::vector<float> samples(count);
    // Phase advance per sample in radians: 480 Hz at 48000 Hz repeats every 100 samples.
    const double step = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (size_t i = 0; i < count; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(step * static_cast<double>(i)));
    return samples;
}

} // namespace kavro_engine::test
