#pragma once

// Silent MP3 streams for audio tests, made byte by byte: MPEG-1 Layer III mono frames at 32 kbit/s and
// 48 kHz, each a fixed header and side information and main data of zeros, which decode to 1152
// samples of silence. No encoder needed: a soundtrack of any length is frames x 96 bytes.

#include <cstdint>
#include <string>

namespace kavro_engine::test {

inline constexpr uint32_t kSilentMp3SampleRate = 48000;
inline constexpr uint64_t kSilentMp3FrameSamples = 1152;

inline std::string silentMp3Bytes(uint64_t frames)
{
    // Sync, MPEG-1, Layer III, no CRC; bit rate 32 kbit/s, 48 kHz, no padding; mono. The frame is
    // 144 x 32000 / 48000 = 96 bytes: the header, 17 bytes of side information, then main data.
    constexpr std::size_t kFrameBytes = 96;
    std::string frame(kFrameBytes, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x14);
    frame[3] = static_cast<char>(0xC0);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(frames) * kFrameBytes);
    for (uint64_t k = 0; k < frames; ++k)
        bytes += frame;
    return bytes;
}

} // namespace kavro_engine::test
