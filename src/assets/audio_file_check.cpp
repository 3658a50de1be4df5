// Reading a WAV header's channel count without the decoder.

#include "assets/audio_file_check.hpp"

#include "assets/assets_constants.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/project_file_read.hpp"
#include "document/path_inside_folder.hpp"

#include <miniaudio.h>

#include <array>
#include <cstring>
#include <limits>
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

std::optional<uint32_t> wavChannelCount(const std::filesystem::path& file, const ProjectFolder& project)
{
    const std::optional<WavFormat> format = readWavFormat(file, project);
    if (!format) return std::nullopt;
    return format->channels;
}

namespace {

// What a walk over a WAV's chunks found: its format, and whether a chunk ahead of the samples claims
// more bytes than the file holds.
struct WavScan {
    std::optional<WavFormat> format;
    bool chunkPastEnd = false;
};

// The scan's walk over an open stream of `fileBytes` bytes.
void scanWavStream(std::istream& in, uint64_t fileBytes, WavScan& scan);

WavScan scanWav(const std::filesystem::path& file, const ProjectFolder& project)
{
    // The header is read through the project's door; only the few bytes of the chunk headers are read,
    // and only of a regular file within a sound's bound.
    WavScan scan;
    readProjectFileStream(file, project, {kSoundFileMaxBytes}, {}, [&scan](std::istream& in) {
        in.seekg(0, std::ios::end);
        const std::streamoff end = in.tellg();
        if (!in || end < 0) return;
        scanWavStream(in, static_cast<uint64_t>(end), scan);
    });
    return scan;
}

void scanWavStream(std::istream& in, uint64_t fileBytes, WavScan& scan)
{
    std::array<unsigned char, kW64HeaderBytes> head{};
    if (!readAt(in, 0, head.data(), kRiffHeaderBytes)) return;
    const bool w64 = std::memcmp(head.data(), kW64RiffStart.data(), 4) == 0;
    const bool bigEndian = std::memcmp(head.data(), "RIFX", 4) == 0;
    const bool riff = std::memcmp(head.data(), "RIFF", 4) == 0 || std::memcmp(head.data(), "RF64", 4) == 0;
    if (!w64 && !bigEndian && !riff) return;
    if (!w64 && std::memcmp(head.data() + 8, "WAVE", 4) != 0) return;

    const std::size_t chunkHeader = w64 ? kW64ChunkHeaderBytes : kRiffChunkHeaderBytes;
    uint64_t offset = w64 ? kW64HeaderBytes : kRiffHeaderBytes;
    bool samplesReached = false;
    for (int n = 0; n < kMaxChunksScanned; ++n) {
        std::array<unsigned char, kW64ChunkHeaderBytes> chunk{};
        if (!readAt(in, offset, chunk.data(), chunkHeader)) return;
        const unsigned char* sizeBytes = chunk.data() + (w64 ? 16 : 4);
        const uint64_t declared = w64         ? readLittle(sizeBytes, 8)
                                  : bigEndian ? readBig(sizeBytes, 4)
                                              : readLittle(sizeBytes, 4);
        // Wave64 sizes count the chunk header; RIFF sizes do not.
        if (w64 && declared < chunkHeader) {
            scan.chunkPastEnd = !samplesReached;
            return;
        }
        const uint64_t room = fileBytes > offset ? fileBytes - offset : 0;
        const uint64_t claimed = w64 ? declared : declared + chunkHeader;
        // The sample chunk of a recording cut short, or of one written as a stream, claims more than
        // the file holds and is read to the file's end; a chunk ahead of it that does would send the
        // decoder's reader seeking outside the file.
        if (std::memcmp(chunk.data(), "data", 4) == 0) {
            samplesReached = true;
            if (scan.format) return;
        } else if (!samplesReached && claimed > room) {
            scan.chunkPastEnd = true;
            return;
        }
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0 && !scan.format) {
            // The tag and channel count lead the chunk; an extensible format names its encoding in
            // the first two bytes of the sub-format GUID, 24 bytes in.
            std::array<unsigned char, 26> format{};
            if (!readAt(in, offset + chunkHeader, format.data(), 4)) return;
            const auto field = [&](std::size_t at) {
                return static_cast<uint32_t>(bigEndian ? readBig(format.data() + at, 2)
                                                       : readLittle(format.data() + at, 2));
            };
            WavFormat result{field(0), field(2)};
            if (result.formatTag == kWavFormatExtensible &&
                readAt(in, offset + chunkHeader, format.data(), format.size()))
                result.formatTag = field(24);
            scan.format = result;
            if (samplesReached) return;
        }
        // Wave64 sizes round to 8 bytes; RIFF sizes pad to an even count.
        const uint64_t step = w64 ? (declared + 7) & ~uint64_t{7} : claimed + (declared & 1);
        if (step > UINT64_MAX - offset) return;
        offset += step;
    }
}

} // namespace

std::optional<WavFormat> readWavFormat(const std::filesystem::path& file, const ProjectFolder& project)
{
    return scanWav(file, project).format;
}

std::string audioFileRefusal(const std::filesystem::path& file, const ProjectFolder& project)
{
    std::string refusal = projectFileReadRefusal(file, project.path());
    if (!refusal.empty()) return refusal;
    // A path the file system refuses to look at (a name too long, a link loop) is refused with its
    // reason; a missing file is the player's own failure.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error && status.type() != std::filesystem::file_type::not_found) return file.string() + ": " + error.message();
    if (std::filesystem::exists(status) && !isBoundedRegularFile(file, kSoundFileMaxBytes, &refusal)) return refusal;
    const WavScan scan = scanWav(file, project);
    if (scan.chunkPastEnd) return std::string(kAudioChunkPastEndPrefix) + file.string();
    const std::optional<WavFormat>& format = scan.format;
    if (!format) return {};
    if (format->channels > kAudioMaxChannels)
        return std::string(kAudioTooManyChannelsPrefix) + std::to_string(format->channels) + " (" + file.string() + ")";
    // The program's sounds are PCM or float; miniaudio's MS-ADPCM decoder overflows on hostile step
    // sizes, so that encoding never reaches it.
    if (format->formatTag == kWavFormatMsAdpcm) return std::string(kAudioUnsupportedEncodingPrefix) + file.string();
    return {};
}

} // namespace kavro_engine
