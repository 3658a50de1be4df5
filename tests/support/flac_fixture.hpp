#pragma once

// FLAC streams for audio tests, made byte by byte: a STREAMINFO block and frames of one mono
// 16-bit CONSTANT subframe each, so a few bytes per frame stand for tens of thousands of samples.
// The declared length is free, so a stream can tell the truth about its length, lie about it or
// leave it unknown (0).

#include <cstdint>
#include <string>

namespace kavro_engine::test {

struct FlacStream {
    uint32_t sampleRate = 44100;
    uint32_t blockFrames = 4096;  // 1 .. 65536
    uint64_t frames = 1;          // frames of blockFrames samples each
    uint64_t declaredSamples = 0; // STREAMINFO's total; 0 means unknown
    int16_t value = 1000;         // the constant every sample holds
};

namespace flac_fixture_detail {

inline uint8_t crc8(const std::string& bytes, std::size_t from)
{
    uint8_t crc = 0;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

inline uint16_t crc16(const std::string& bytes, std::size_t from)
{
    uint16_t crc = 0;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

inline void appendBig(std::string& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The frame number in FLAC's UTF-8-like coding.
inline void appendCodedNumber(std::string& out, uint64_t number)
{
    if (number < 0x80) {
        out.push_back(static_cast<char>(number));
        return;
    }
    int bytes = 2;
    while (bytes < 7 && number >= (uint64_t{1} << (6 * (bytes - 1) + (7 - bytes))))
        ++bytes;
    const unsigned lead = (0xFF00u >> bytes) & 0xFFu;
    out.push_back(static_cast<char>(lead | static_cast<unsigned>(number >> (6 * (bytes - 1)))));
    for (int i = bytes - 2; i >= 0; --i)
        out.push_back(static_cast<char>(0x80 | ((number >> (6 * i)) & 0x3F)));
}

} // namespace flac_fixture_detail

inline std::string flacBytes(const FlacStream& stream)
{
    using namespace flac_fixture_detail;
    std::string out = "fLaC";
    // The last metadata block: STREAMINFO, 34 bytes.
    out += std::string("\x80\x00\x00\x22", 4);
    appendBig(out, stream.blockFrames, 2); // smallest block
    appendBig(out, stream.blockFrames, 2); // largest block
    appendBig(out, 0, 3);                  // smallest frame, unknown
    appendBig(out, 0, 3);                  // largest frame, unknown
    // Rate (20 bits), channels - 1 (3 bits), bits per sample - 1 (5 bits), total samples (36 bits).
    const uint64_t packed = (uint64_t{stream.sampleRate} << 44) | (uint64_t{0} << 41) | (uint64_t{15} << 36) |
                            (stream.declaredSamples & 0xFFFFFFFFFull);
    appendBig(out, packed, 8);
    out.append(16, '\0'); // MD5 of the samples, not checked

    for (uint64_t frame = 0; frame < stream.frames; ++frame) {
        const std::size_t start = out.size();
        out += std::string("\xFF\xF8", 2); // sync, fixed block size
        out.push_back('\x70');             // block size in 16 bits at the header's end; STREAMINFO's rate
        out.push_back('\x08');             // mono, 16 bits per sample
        appendCodedNumber(out, frame);
        appendBig(out, stream.blockFrames - 1, 2);
        out.push_back(static_cast<char>(crc8(out, start)));
        out.push_back('\0'); // CONSTANT subframe, no wasted bits
        appendBig(out, static_cast<uint16_t>(stream.value), 2);
        appendBig(out, crc16(out, start), 2);
    }
    return out;
}

} // namespace kavro_engine::test
