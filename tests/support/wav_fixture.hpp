#pragma once

// WAV files for audio tests and benchmarks: a canonical 44-byte header followed by interleaved
// samples, either 16-bit PCM or 32-bit IEEE float (which keeps sample values exact).
// The header and sample encoding are inline so a benchmark can stream long files without the
// test support library.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kavro_engine::test {

enum class WavSampleFormat {
    Pcm16,
    Float32,
};

inline uint16_t wavBytesPerSample(WavSampleFormat format)
{
    return format == WavSampleFormat::Pcm16 ? 2 : 4;
}

inline std::array<char, 44> wavHeader(WavSampleFormat format, uint16_t channels, uint32_t sampleRate,
                                      uint64_t frameCount)
{
    std::array<char, 44> header{};
    size_t at = 0;
    const auto text = [&](const char* fourCc) {
        for (int i = 0; i < 4; ++i)
            header[at++] = fourCc[i];
    };
    const auto little = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at++] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const uint16_t bytesPerSample = wavBytesPerSample(format);
    const uint64_t dataBytes = frameCount * channels * bytesPerSample;
    text("RIFF");
    little(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    little(16, 4);
    little(format == WavSampleFormat::Pcm16 ? 1 : 3, 2);
    little(channels, 2);
    little(sampleRate, 4);
    little(uint64_t{sampleRate} * channels * bytesPerSample, 4);
    little(channels * bytesPerSample, 2);
    little(bytesPerSample * 8u, 2);
    text("data");
    little(dataBytes, 4);
    return header;
}

// Appends the samples, little-endian; 16-bit PCM clamps to -1..1 and rounds.
inline void appendWavSamples(std::string& out, std::span<const float> samples, WavSampleFormat format)
{
    for (const float sample : samples) {
        uint32_t bits = 0;
        int bytes = 4;
        if (format == WavSampleFormat::Pcm16) {
            const float clamped = sample < -1.0f ? -1.0f : (sample > 1.0f ? 1.0f : sample);
            bits = static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0f)));
            bytes = 2;
        } else {
            static_assert(sizeof(float) == sizeof(uint32_t));
            std::memcpy(&bits, &sample, sizeof bits);
        }
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
}

// Writes interleaved samples (frames x channels) as a WAV file; throws when the file cannot be written.
void writeWavFile(const std::filesystem::path& path, std::span<const float> interleaved, uint16_t channels,
                  uint32_t sampleRate, WavSampleFormat format = WavSampleFormat::Pcm16);

// `count` samples of a sine of the given frequency, starting at phase 0.
std::vector<float> sineSamples(double frequency, uint32_t sampleRate, size_t count, float amplitude = 0.5f);

} // namespace kavro_engine::test
