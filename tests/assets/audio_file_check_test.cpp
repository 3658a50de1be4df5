// Sound files refused from their header: a WAV declaring more channels than the decoder supports
// never reaches it (analysis, duration probe and player alike).

#include "assets/audio_file_check.hpp"

#include "assets/assets_constants.hpp"
#include "assets/audio_analysis.hpp"
#include "assets/audio_file_open.hpp"
#include "assets/audio_player.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string little(uint64_t value, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A RIFF WAV whose format chunk follows an odd-sized "LIST" chunk, with no samples.
std::string riffWithListFirst(uint16_t channels)
{
    const std::string list = "LIST" + little(3, 4) + "abc" + std::string(1, '\0');
    const std::string fmt = "fmt " + little(16, 4) + little(1, 2) + little(channels, 2) + little(44100, 4) +
                            little(44100u * 2u * channels, 4) + little(2u * channels, 2) + little(16, 2);
    const std::string body = "WAVE" + list + fmt + "data" + little(0, 4);
    return "RIFF" + little(body.size(), 4) + body;
}

TEST(AudioFileCheck, ChannelCountIsReadFromTheHeader)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<uint32_t> channels;
        bool refused;
    };
    const std::string canonical255(test::wavHeader(test::WavSampleFormat::Pcm16, 255, 8000, 0).data(), 44);
    const std::string canonical2(test::wavHeader(test::WavSampleFormat::Pcm16, 2, 8000, 0).data(), 44);
    const Case cases[] = {
        {"stereo", canonical2, 2u, false},
        {"255 channels", canonical255, 255u, true},
        {"254 channels after a LIST chunk", riffWithListFirst(254), 254u, false},
        {"65535 channels after a LIST chunk", riffWithListFirst(65535), 65535u, true},
        {"no format chunk", "RIFF" + little(4, 4) + "WAVE", std::nullopt, false},
        {"not a WAV", "ID3\x04 some mp3", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / "sound.wav";
        writeBytes(file, c.bytes);
        EXPECT_EQ(wavChannelCount(file, ProjectFolder((file).parent_path())), c.channels) << c.name;
        const std::string refusal = audioFileRefusal(file, ProjectFolder((file).parent_path()));
        EXPECT_EQ(refusal.starts_with(kAudioTooManyChannelsPrefix), c.refused) << c.name << ": " << refusal;
    }
}

TEST(AudioFileCheck, TooManyChannelsFailsCleanlyEverywhere)
{
    test::TempDir dir;
    const std::filesystem::path file = dir / "wide.wav";
    std::string bytes(test::wavHeader(test::WavSampleFormat::Pcm16, 255, 8000, 4).data(), 44);
    bytes.append(255 * 2 * 4, '\0');
    writeBytes(file, bytes);

    AudioVisualization audio;
    EXPECT_FALSE(audio.analyse(file, ProjectFolder((file).parent_path())));
    EXPECT_TRUE(audio.failure.starts_with(kAudioTooManyChannelsPrefix)) << audio.failure;
    EXPECT_EQ(probeAudioDurationSeconds(file, ProjectFolder((file).parent_path())), 0.0f);
    AudioPlayer player(AudioBackend::Null);
    EXPECT_FALSE(player.load(file, ProjectFolder(file.parent_path())));
    EXPECT_TRUE(player.loadFailure().starts_with(kAudioTooManyChannelsPrefix)) << player.loadFailure();
}

// 84 bytes whose format chunk claims 0xFFFFFFF8 bytes: skipping it brings the WAV reader back to the
// chunk's own header, for ever.
std::string wavWithEndlessFormatChunk()
{
    const std::string fmt = "fmt " + little(0xFFFFFFF8u, 4) + little(1, 2) + little(1, 2) + little(8000, 4) +
                            little(16000, 4) + little(2, 2) + little(16, 2) + little(0, 2);
    const std::string body = "WAVE" + fmt + "data" + little(38, 4) + std::string(38, '\x10');
    return "RIFF" + little(body.size(), 4) + body;
}

// A Wave64 file whose first chunk declares a size of 0, less than its own header: the reader's skip
// wraps to nearly 2^64 bytes, taken 2 GB at a time.
std::string w64WithWrappingChunk()
{
    const std::string riffGuid("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
    const std::string waveGuid("wave\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 16);
    const std::string junkGuid("junk\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 16);
    const std::string body = waveGuid + junkGuid + little(0, 8) + std::string(32, '\0');
    return riffGuid + little(16 + 8 + body.size(), 8) + body;
}

// An RF64 file whose "ds64" chunk declares 0 bytes: what the reader skips after its three fields
// wraps to nearly 2^64 bytes, taken 2 GB at a time. The header check passes it to the decoder.
std::string rf64WithWrappingSizes()
{
    return "RF64" + little(0xFFFFFFFFu, 4) + "WAVE" + "ds64" + little(0, 4) + std::string(40, '\0');
}

TEST(AudioFileCheck, HostileHeadersAndNonRegularFilesNeverReachTheDecoder)
{
    test::TempDir dir;
    std::string adpcm(test::wavHeader(test::WavSampleFormat::Pcm16, 2, 8000, 4).data(), 44);
    adpcm[20] = '\x02'; // format tag 2: MS-ADPCM
    adpcm.append(16, '\x7F');
    writeBytes(dir / "adpcm.wav", adpcm);
    // The same encoding named by an extensible format chunk's sub-format.
    const std::string extensibleFmt = "fmt " + little(40, 4) + little(0xFFFE, 2) + little(2, 2) + little(8000, 4) +
                                      little(32000, 4) + little(4, 2) + little(16, 2) + little(22, 2) + little(16, 2) +
                                      little(3, 4) + little(2, 2) + std::string(14, '\0');
    const std::string extensibleBody = "WAVE" + extensibleFmt + "data" + little(0, 4);
    writeBytes(dir / "extensible.wav", "RIFF" + little(extensibleBody.size(), 4) + extensibleBody);
    writeBytes(dir / "endless.wav", wavWithEndlessFormatChunk());
    writeBytes(dir / "wrapping.wav", w64WithWrappingChunk());
    ASSERT_TRUE(test::makeFifo(dir / "fifo.wav"));

    struct Case {
        const char* name;
        std::string prefix;
    };
    const Case cases[] = {
        {"adpcm.wav", std::string(kAudioUnsupportedEncodingPrefix)},
        {"extensible.wav", std::string(kAudioUnsupportedEncodingPrefix)},
        {"endless.wav", std::string(kAudioChunkPastEndPrefix)},
        {"wrapping.wav", std::string(kAudioChunkPastEndPrefix)},
        {"fifo.wav", "Not a regular file"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / c.name;
        EXPECT_TRUE(audioFileRefusal(file, ProjectFolder((file).parent_path())).starts_with(c.prefix))
            << c.name << ": " << audioFileRefusal(file, ProjectFolder((file).parent_path()));
        AudioVisualization audio;
        EXPECT_FALSE(audio.analyse(file, ProjectFolder((file).parent_path()))) << c.name;
        EXPECT_EQ(probeAudioDurationSeconds(file, ProjectFolder((file).parent_path())), 0.0f) << c.name;
        AudioPlayer player(AudioBackend::Null);
        EXPECT_FALSE(player.load(file, ProjectFolder(file.parent_path()))) << c.name;
    }
}

// The header check and the decoder open the file themselves, without blocking: a FIFO put under a
// sound's name after the look, or a folder, fails at once instead of holding the open for ever.
TEST(AudioFileCheck, TheHeaderReadAndTheDecoderRefuseFifosAndFoldersAtTheOpen)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder.wav");
    std::vector<std::filesystem::path> inputs = {dir / "folder.wav", dir / "missing.wav"};
    if (test::makeFifo(dir / "fifo.wav")) inputs.push_back(dir / "fifo.wav");
    for (const std::filesystem::path& input : inputs) {
        EXPECT_FALSE(readWavFormat(input, ProjectFolder((input).parent_path()))) << input;
        const ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
        ma_decoder decoder;
        const ma_result opened = initAudioDecoder(input, config, decoder);
        EXPECT_NE(opened, MA_SUCCESS) << input;
        if (opened == MA_SUCCESS) ma_decoder_uninit(&decoder);
    }
    // A real sound decodes through the same file access, seeks included.
    const std::filesystem::path sound = dir / "tone.wav";
    test::writeWavFile(sound, test::sineSamples(440.0, 8000, 800), 1, 8000);
    const ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    ma_decoder decoder;
    ASSERT_EQ(initAudioDecoder(sound, config, decoder), MA_SUCCESS);
    ma_uint64 frames = 0;
    EXPECT_EQ(ma_decoder_get_length_in_pcm_frames(&decoder, &frames), MA_SUCCESS);
    EXPECT_EQ(frames, 800u);
    EXPECT_EQ(ma_decoder_seek_to_pcm_frame(&decoder, 700), MA_SUCCESS);
    std::vector<float> samples(200);
    ma_uint64 read = 0;
    ma_decoder_read_pcm_frames(&decoder, samples.data(), 200, &read);
    EXPECT_EQ(read, 100u);
    ma_decoder_uninit(&decoder);
}

// No read or seek of a sound goes on for ever: a seek past the end fails, so a reader skipping a
// size that wrapped stops at once (the header check passes this one); and a sample chunk cut short or written as a
// stream, as ordinary recordings leave it, is read to the file's end, not refused.
TEST(AudioFileCheck, SeeksPastTheEndFailAndShortSampleChunksReadToTheEnd)
{
    test::TempDir dir;
    const std::filesystem::path tone = dir / "tone.wav";
    test::writeWavFile(tone, test::sineSamples(440.0, 8000, 800), 1, 8000);
    const auto size = static_cast<ma_int64>(std::filesystem::file_size(tone));
    ma_vfs* vfs = existingFileVfs();
    ma_vfs_file opened = nullptr;
    ASSERT_EQ(ma_vfs_open(vfs, tone.string().c_str(), MA_OPEN_MODE_READ, &opened), MA_SUCCESS);
    EXPECT_EQ(ma_vfs_seek(vfs, opened, size, ma_seek_origin_start), MA_SUCCESS);
    EXPECT_NE(ma_vfs_seek(vfs, opened, 1, ma_seek_origin_current), MA_SUCCESS);
    EXPECT_NE(ma_vfs_seek(vfs, opened, 1, ma_seek_origin_end), MA_SUCCESS);
    EXPECT_NE(ma_vfs_seek(vfs, opened, 0x7FFFFFFF, ma_seek_origin_start), MA_SUCCESS);
    ma_int64 cursor = -1;
    EXPECT_EQ(ma_vfs_tell(vfs, opened, &cursor), MA_SUCCESS);
    EXPECT_EQ(cursor, size);
    ma_vfs_close(vfs, opened);

    const std::filesystem::path wrapping = dir / "wrapping.wav";
    writeBytes(wrapping, rf64WithWrappingSizes());
    EXPECT_EQ(audioFileRefusal(wrapping, ProjectFolder((wrapping).parent_path())), "");
    AudioVisualization wrapped;
    EXPECT_FALSE(wrapped.analyse(wrapping, ProjectFolder((wrapping).parent_path())));
    EXPECT_EQ(probeAudioDurationSeconds(wrapping, ProjectFolder((wrapping).parent_path())), 0.0f);
    AudioPlayer wrappedPlayer(AudioBackend::Null);
    EXPECT_FALSE(wrappedPlayer.load(wrapping, ProjectFolder(wrapping.parent_path())));

    const std::vector<float> samples = test::sineSamples(440.0, 8000, 4000);
    struct Case {
        const char* name;
        uint32_t declaredBytes;
    };
    // A recording cut short, and one written to a stream with the size its writer could not know.
    const Case cases[] = {{"cut.wav", 400000}, {"streamed.wav", 0x7FFFF000}};
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / c.name;
        std::string bytes(test::wavHeader(test::WavSampleFormat::Float32, 1, 8000, 0).data(), 44);
        bytes.replace(40, 4, little(c.declaredBytes, 4));
        test::appendWavSamples(bytes, samples, test::WavSampleFormat::Float32);
        writeBytes(file, bytes);
        EXPECT_EQ(audioFileRefusal(file, ProjectFolder((file).parent_path())), "") << c.name;
        AudioVisualization audio;
        EXPECT_TRUE(audio.analyse(file, ProjectFolder((file).parent_path()))) << c.name << ": " << audio.failure;
        EXPECT_EQ(audio.samples, samples) << c.name;
        AudioPlayer player(AudioBackend::Null);
        EXPECT_TRUE(player.load(file, ProjectFolder(file.parent_path()))) << c.name;
    }
}

} // namespace
} // namespace kavro_engine
