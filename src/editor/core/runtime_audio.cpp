// The soundtrack (player and analysis of the project's audio asset) and the hover preview of audio
// assets in the Asset Library.

#include "editor/core/runtime.hpp"

#include "animation/draw_profile_resolution.hpp"
#include "assets/sound_device.hpp"
#include "document/path_inside_folder.hpp"
#include "document/utf8_path.hpp"

#include <algorithm>
#include <iostream>

namespace kavro_engine {

namespace {

constexpr std::string_view kSoundtrackNotAudio = "Playback audio asset is missing or not WAV/MP3";
constexpr std::string_view kSoundtrackLoadFailed = "Audio playback could not load: ";
constexpr std::string_view kSoundtrackNoVisualization = "Audio visualization could not decode: ";
constexpr std::string_view kSoundtrackLoaded = "Soundtrack loaded: ";
constexpr std::string_view kAudioPreviewLoadFailed = "Audio preview could not load: ";
constexpr double kAudioPreviewRestSeconds = 0.2;
constexpr float kAudioPreviewVolume = 0.25f;

// Logged, and said on standard error, when the soundtrack has no device to play on.
constexpr std::string_view kNoSoundDevice = "No sound device found; the soundtrack plays silently";

bool isAudioAsset(const AssetRecord& asset)
{
    return asset.type == AssetKind::Wav || asset.type == AssetKind::Mp3;
}

} // namespace

void EditorApp::Runtime::reloadSoundtrack()
{
    soundtrackPlayer.shutdown();
    soundtrackVisualization.reset();
    const auto& audio = document.project.audio;
    if (!audio || !audio->enabled || audio->assetId.empty()) return;

    const AssetRecord* asset = findAsset(document.project, audio->assetId);
    if (!asset || !isAudioAsset(*asset)) {
        appendLog(LogSeverity::Error, std::string(kSoundtrackNotAudio));
        return;
    }
    const std::filesystem::path path = projectDirectory() / asset->source;
    // Playback shows no Log: there the sound it plays without is named on standard error too.
    const auto notLoaded = [this](std::string reason) {
        LogMessage message{LogSeverity::Error, std::string(kSoundtrackLoadFailed) + std::move(reason)};
        if (!isEditorMode()) std::cerr << logLineText(message) << '\n';
        appendLog(std::move(message));
    };
    // A sound a link takes out of the project is refused, as the pack refuses it.
    if (std::string refusal = projectFileReadRefusal(path, projectDirectory()); !refusal.empty()) {
        notLoaded(std::move(refusal));
        return;
    }
    if (!soundtrackPlayer.load(path, ProjectFolder(projectDirectory()))) {
        notLoaded(pathToUtf8(path));
        return;
    }
    // A sound the analysis refuses (past the load budget, or one it cannot decode) plays on without its
    // summaries.
    if (!soundtrackVisualization.analyse(path, ProjectFolder(projectDirectory())))
        appendLog(LogSeverity::Warning, std::string(kSoundtrackNoVisualization) + pathToUtf8(path));
    soundtrackPlayer.setVolume(std::clamp(audio->volume, 0.0f, 1.0f));
    appendLog(LogSeverity::Info, std::string(kSoundtrackLoaded) + asset->name);
    // Said once per run: a reload of the soundtrack finds the same machine.
    static bool noDeviceReported = false;
    if (!noDeviceReported && services.audioBackend == AudioBackend::SystemDefault && !systemSoundDeviceAvailable()) {
        noDeviceReported = true;
        const LogMessage warning{LogSeverity::Warning, std::string(kNoSoundDevice)};
        appendLog(warning);
        std::cerr << logLineText(warning) << '\n';
    }
}

void EditorApp::Runtime::updateAudioPreviewHover(const AssetRecord& asset)
{
    if (timeline.playing || !isAudioAsset(asset)) return;
    if (asset.id == audioPreviewAssetId && audioPreviewPlayer.hasSound()) return;

    const double now = clockSeconds();
    if (asset.id != audioHoverAssetId) {
        audioPreviewPlayer.stop();
        audioPreviewPlayer.shutdown();
        audioPreviewAssetId.clear();
        audioHoverAssetId = asset.id;
        audioHoverStartTime = now;
        return;
    }
    if (now - audioHoverStartTime < kAudioPreviewRestSeconds) return;

    stopAudioPreview();
    const std::filesystem::path path = projectDirectory() / asset.source;
    if (std::string refusal = projectFileReadRefusal(path, projectDirectory()); !refusal.empty()) {
        appendLog(LogSeverity::Warning, std::string(kAudioPreviewLoadFailed) + refusal);
        return;
    }
    if (!audioPreviewPlayer.load(path, ProjectFolder(projectDirectory()))) {
        appendLog(LogSeverity::Warning, std::string(kAudioPreviewLoadFailed) + pathToUtf8(path));
        return;
    }
    audioPreviewPlayer.setVolume(kAudioPreviewVolume);
    if (audioPreviewPlayer.play()) audioPreviewAssetId = asset.id;
}

void EditorApp::Runtime::stopAudioPreview()
{
    if (!audioPreviewAssetId.empty()) audioPreviewPlayer.stop();
    audioPreviewAssetId.clear();
    audioHoverAssetId.clear();
    audioHoverStartTime = 0.0;
    audioPreviewPlayer.shutdown();
}

} // namespace kavro_engine
