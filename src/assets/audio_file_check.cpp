// Reading a WAV header's channel count without the decoder.

#include "assets/audio_file_check.hpp"

#include "assets/assets_constants.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/file_input_stream.hpp"

#include <miniaudio.h>

#include <array>
#include <cstring>
#include <system_error>

namespace kavro_engine {
namespace {

// Most channels a sound file may have; miniaudio supports no more (a WAV declaring more is refused
// from its header before the decoder sees it).
constexpr uint32_t kAudioMaxChannels = 254;

static_assert(kAudioMaxChannels == MA_MAX_CHANNELS, "the channel limit is miniaudio's own");

// Wave64 chunk identifiers are GUIDs whose first four bytes spell the RIFF name in lower case.
constexpr std::array<char, 4> kW64RiffStart = {'r', 'i', 'f', 'f'};
constexpr std::size_t kW64HeaderBytes = 40;
constexpr std::size_t kW64ChunkHeaderBytes = 24;
constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kRiffChunkHeaderBytes = 8;
constexpr int kMaxChunksScanned = 4096;
constexpr uint32_t kWavFormatMsAdpcm = 0x0002;
constexpr uint32_t kWavFormatExtensible = 0xFFFE;

uint64_t readLittle(const unsigned char* bytes, std::size_t count)
{
    uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

uint64_t readBig(const unsigned char* bytes, std::size_t count)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool readAt(std::istream& in, uint64_t offset, unsigned char* bytes, std::size_t count)
{
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count)));
}

} // namespace

std::optional<uint32_t> wavChannelCount(const std::filesystem::path& file)
{
    const std::optional<WavFormat> format = readWavFormat(file);
    if (!format) return std::nullopt;
    return format->channels;
}

std::optional<WavFormat> readWavFormat(const std::filesystem::path& file)
{
    FileInputStream in(file);
    std::array<unsigned char, kW64HeaderBytes> head{};
    if (!in || !readAt(in, 0, head.data(), kRiffHeaderBytes)) return std::nullopt;
    const bool w64 = std::memcmp(head.data(), kW64RiffStart.data(), 4) == 0;
    const bool bigEndian = std::memcmp(head.data(), "RIFX", 4) == 0;
    const bool riff = std::memcmp(head.data(), "RIFF", 4) == 0 || std::memcmp(head.data(), "RF64", 4) == 0;
    if (!w64 && !bigEndian && !riff) return std::nullopt;
    if (!w64 && std::memcmp(head.data() + 8, "WAVE", 4) != 0) return std::nullopt;

    const std::size_t chunkHeader = w64 ? kW64ChunkHeaderBytes : kRiffChunkHeaderBytes;
    uint64_t offset = w64 ? kW64HeaderBytes : kRiffHeaderBytes;
    for (int n = 0; n < kMaxChunksScanned; ++n) {
        std::array<unsigned char, kW64ChunkHeaderBytes> chunk{};
        if (!readAt(in, offset, chunk.data(), chunkHeader)) return std::nullopt;
        const unsigned char* sizeBytes = chunk.data() + (w64 ? 16 : 4);
        uint64_t size = w64 ? readLittle(sizeBytes, 8) : bigEndian ? readBig(sizeBytes, 4) : readLittle(sizeBytes, 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            // The tag and channel count lead the chunk; an extensible format names its encoding in
            // the first two bytes of the sub-format GUID, 24 bytes in.
            std::array<unsigned char, 26> format{};
            if (!readAt(in, offset + chunkHeader, format.data(), 4)) return std::nullopt;
            const auto field = [&](std::size_t at) {
                return static_cast<uint32_t>(bigEndian ? readBig(format.data() + at, 2)
                                                       : readLittle(format.data() + at, 2));
            };
            WavFormat result{field(0), field(2)};
            if (result.formatTag == kWavFormatExtensible &&
                readAt(in, offset + chunkHeader, format.data(), format.size()))
                result.formatTag = field(24);
            return result;
        }
        // Wave64 sizes count the chunk header and round to 8 bytes; RIFF sizes pad to an even count.
        if (w64) {
            if (size < chunkHeader) return std::nullopt;
            size = (size + 7) & ~uint64_t{7};
        } else {
            size = chunkHeader + size + (size & 1);
        }
        if (size > UINT64_MAX - offset) return std::nullopt;
        offset += size;
    }
    return std::nullopt;
}

std::string audioFileRefusal(const std::filesystem::path& file)
{
    std::string refusal;
    // A path the file system refuses to look at (a name too long, a link loop) is refused with its
    // reason; a missing file is the player's own failure.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error && status.type() != std::filesystem::file_type::not_found) return file.string() + ": " + error.message();
    if (std::filesystem::exists(status) && !isBoundedRegularFile(file, kSoundFileMaxBytes, &refusal)) return refusal;
    const std::optional<WavFormat> format = readWavFormat(file);
    if (!format) return {};
    if (format->channels > kAudioMaxChannels)
        return std::string(kAudioTooManyChannelsPrefix) + std::to_string(format->channels) + " (" + file.string() + ")";
    // The program's sounds are PCM or float; miniaudio's MS-ADPCM decoder overflows on hostile step
    // sizes, so that encoding never reaches it.
    if (format->formatTag == kWavFormatMsAdpcm) return std::string(kAudioUnsupportedEncodingPrefix) + file.string();
    return {};
}

} // namespace kavro_engine
