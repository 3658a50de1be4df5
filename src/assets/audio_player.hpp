#pragma once

// Playback of one sound file (WAV or MP3) through a miniaudio engine and one streamed sound, kept
// in step with a clock that the caller owns.

#include "document/project_folder.hpp"

#include <miniaudio.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kavro_engine {

// Where the engine sends its output. Null uses miniaudio's null backend: the device thread runs
// in real time but nothing is heard and no audio hardware is needed (tests, headless runs).
enum class AudioBackend {
    SystemDefault,
    Null,
};

class AudioPlayer {
public:
    explicit AudioPlayer(AudioBackend output = AudioBackend::SystemDefault);
    ~AudioPlayer();
    // The engine and sound are referenced by miniaudio's own threads, so the player never moves.
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool ensureEngine();
    // The file is a sound of `project`: one audioFileRefusal refuses is not opened.
    bool load(const std::filesystem::path& file, const ProjectFolder& project);
    bool play();
    void stop();
    void setVolume(float volume);
    // Starts or stops the sound to match `playing` and seeks when the cursor has drifted from
    // `seconds` by more than the tolerance; negative times seek to the start.
    void syncToTime(double seconds, bool playing);
    void shutdown();

    bool hasSound() const { return soundLoaded; }
    // Why the last load refused the file before decoding it (empty otherwise).
    const std::string& loadFailure() const { return lastLoadFailure; }
    bool isPlaying() const;
    // The sound's position in seconds; 0 without a sound or when the query fails.
    float cursorSeconds();

private:
    void releaseSound();

    ma_engine engine{};
    ma_sound sound{};
    bool engineReady = false;
    bool soundLoaded = false;
    std::string lastLoadFailure;
    // The file's decoding stream that `sound` plays; set while `soundLoaded`. The player creates
    // it rather than letting miniaudio create it inside the sound because of how miniaudio 0.11.22
    // handles a file that cannot be opened: its loader thread still writes to the stream after it
    // has reported the failure (and the sound's own copy is never freed). A failed stream is
    // therefore kept, never reused, until the engine and with it that thread have stopped.
    std::unique_ptr<ma_resource_manager_data_source> stream;
    std::vector<std::unique_ptr<ma_resource_manager_data_source>> failedStreams;
    AudioBackend backend = AudioBackend::SystemDefault;
    // Only used for AudioBackend::Null; the default backend lets the engine own its context.
    ma_context context{};
    bool contextReady = false;
};

// Length of a sound file in seconds; 0 when it cannot be decoded or reports no length.
float probeAudioDurationSeconds(const std::filesystem::path& file, const ProjectFolder& project);

} // namespace kavro_engine
