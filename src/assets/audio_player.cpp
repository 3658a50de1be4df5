// AudioPlayer over a miniaudio engine with one streamed sound, and the duration probe.

#include "assets/audio_player.hpp"

#include "assets/assets_constants.hpp"
#include "assets/audio_file_check.hpp"
#include "assets/audio_file_open.hpp"
#include "platform/sound_library_messages.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace kavro_engine {

namespace {

// Drift between the sound's cursor and the caller's clock tolerated without a seek, in seconds.
constexpr float kAudioSyncDriftToleranceSeconds = 0.12f;

} // namespace

AudioPlayer::AudioPlayer(AudioBackend output) : backend(output) {}

AudioPlayer::~AudioPlayer()
{
    shutdown();
}

bool AudioPlayer::ensureEngine()
{
    if (engineReady) return true;

    ma_engine_config config = ma_engine_config_init();
    // Streams open their files without blocking and only regular ones.
    config.pResourceManagerVFS = existingFileVfs();
    if (backend == AudioBackend::Null) {
        if (!contextReady) {
            const ma_backend backends[] = {ma_backend_null};
            if (ma_context_init(backends, 1, nullptr, &context) != MA_SUCCESS) return false;
            contextReady = true;
        }
        config.pContext = &context;
    }
    // The system's backends are probed one by one; each failed probe would print its own lines.
    if (backend == AudioBackend::SystemDefault) silenceSoundLibraryMessages();
    if (ma_engine_init(&config, &engine) != MA_SUCCESS) return false;
    engineReady = true;
    return true;
}

bool AudioPlayer::load(const std::filesystem::path& file, const ProjectFolder& project)
{
    if (!ensureEngine()) return false;
    releaseSound();
    // A heap out of room fails the load like a file that does not decode; nothing is thrown.
    std::unique_ptr<ma_resource_manager_data_source> newStream;
    try {
        lastLoadFailure = audioFileRefusal(file, project);
        if (!lastLoadFailure.empty()) return false;
        newStream = std::make_unique<ma_resource_manager_data_source>();
        // Room to keep a failed stream first, so that keeping it cannot fail.
        failedStreams.reserve(failedStreams.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Streamed: the file is decoded while it plays, not loaded whole. Without the async flag the
    // stream is ready (or has failed) when the call returns.
    const ma_uint32 streamFlags =
        MA_RESOURCE_MANAGER_DATA_SOURCE_FLAG_STREAM | MA_RESOURCE_MANAGER_DATA_SOURCE_FLAG_WAIT_INIT;
    if (initAudioDataSource(*ma_engine_get_resource_manager(&engine), file, streamFlags, *newStream) != MA_SUCCESS) {
        failedStreams.push_back(std::move(newStream));
        return false;
    }
    if (ma_sound_init_from_data_source(&engine, newStream.get(), 0, nullptr, &sound) != MA_SUCCESS) {
        // Uninitialising waits for the loader thread, so this stream may be freed at once.
        ma_resource_manager_data_source_uninit(newStream.get());
        return false;
    }
    stream = std::move(newStream);
    ma_sound_set_looping(&sound, MA_FALSE);
    soundLoaded = true;
    return true;
}

bool AudioPlayer::play()
{
    if (!soundLoaded) return false;
    return ma_sound_start(&sound) == MA_SUCCESS;
}

void AudioPlayer::stop()
{
    if (!soundLoaded) return;
    ma_sound_stop(&sound);
}

void AudioPlayer::setVolume(float volume)
{
    if (!soundLoaded) return;
    ma_sound_set_volume(&sound, volume);
}

void AudioPlayer::syncToTime(double seconds, bool playing)
{
    if (!soundLoaded) return;
    if (playing) {
        const float target = static_cast<float>(seconds);
        if (std::fabs(cursorSeconds() - target) > kAudioSyncDriftToleranceSeconds)
            ma_sound_seek_to_second(&sound, std::max(target, 0.0f));
        if (!ma_sound_is_playing(&sound)) ma_sound_start(&sound);
        return;
    }
    if (ma_sound_is_playing(&sound)) ma_sound_stop(&sound);
}

void AudioPlayer::releaseSound()
{
    if (!soundLoaded) return;
    // The sound reads from the stream on the mixing thread, so it goes first.
    ma_sound_uninit(&sound);
    ma_resource_manager_data_source_uninit(stream.get());
    stream.reset();
    soundLoaded = false;
}

void AudioPlayer::shutdown()
{
    releaseSound();
    if (engineReady) {
        ma_engine_uninit(&engine);
        engineReady = false;
    }
    // The engine's resource manager has joined its loader thread: failed streams are untouched now.
    failedStreams.clear();
    if (contextReady) {
        ma_context_uninit(&context);
        contextReady = false;
    }
}

bool AudioPlayer::isPlaying() const
{
    return soundLoaded && ma_sound_is_playing(&sound);
}

float AudioPlayer::cursorSeconds()
{
    if (!soundLoaded) return 0.0f;
    float cursor = 0.0f;
    if (ma_sound_get_cursor_in_seconds(&sound, &cursor) != MA_SUCCESS) return 0.0f;
    return cursor;
}

float probeAudioDurationSeconds(const std::filesystem::path& file, const ProjectFolder& project)
{
    // Channel count and sample rate 0 keep the file's own, so the length is in the file's frames.
    try {
        if (!audioFileRefusal(file, project).empty()) return 0.0f;
    } catch (const std::bad_alloc&) {
        return 0.0f;
    }
    const ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    ma_decoder decoder;
    if (initAudioDecoder(file, config, decoder) != MA_SUCCESS) return 0.0f;

    ma_uint64 frames = 0;
    ma_format format = ma_format_unknown;
    ma_uint32 channels = 0;
    ma_uint32 sampleRate = 0;
    const bool lengthKnown = ma_decoder_get_length_in_pcm_frames(&decoder, &frames) == MA_SUCCESS;
    const bool formatKnown =
        ma_decoder_get_data_format(&decoder, &format, &channels, &sampleRate, nullptr, 0) == MA_SUCCESS;
    ma_decoder_uninit(&decoder);

    if (!lengthKnown || !formatKnown || sampleRate == 0 || channels == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(frames) / static_cast<double>(sampleRate));
}

} // namespace kavro_engine
