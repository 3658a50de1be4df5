// The soundtrack's reload messages and the hover preview of audio assets.

#include "editor/core/runtime_fixture.hpp"

#include "support/flac_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// Runs the runtime's soundtrack reload, its playback and the hover preview on small files written
// into the project folder. The fixture registers six assets, some of them broken on purpose, and
// the tests pick them by id or by position. Reload tests set the project's audio block, reload,
// and compare the added log lines with the state of the player and the visualization. Preview
// tests set the clock by hand and repeat the hover call, because a preview starts from such a call
// once the pointer has rested long enough. The kind passed here need not be a sound, which is how
// the picture gets in.
AssetRecord audioAsset(std::string id, AssetKind kind, std::string source)
{
    AssetRecord asset;
    asset.id = id;
    asset.name = "Asset " + id;
    asset.type = kind;
    asset.source = source;
    return asset;
}

struct SoundtrackFixture : RuntimeFixture {
    SoundtrackFixture()
    {
        std::filesystem::create_directories(folder / "assets");
        // 4000 samples at 8000 a second make half a second of mono sound.
        test::writeWavFile(folder / "assets/theme.wav", test::sineSamples(440.0, 8000, 4000), 1, 8000);
        test::writeWavFile(folder / "assets/other.wav", test::sineSamples(220.0, 8000, 4000), 1, 8000);
        test::writePngFixture(folder / "assets/picture.png", test::RgbaPicture(4, 4, test::kWhite));
        // The file exists but does not decode, which is a different failure from the absent
        // gone.wav.
        test::writeFileText(folder / "assets/noise.mp3", "not an mp3 at all");
        // A few bytes that declare more samples than the load budget holds.
        test::writeFileText(folder / "assets/long.wav", test::flacBytes({44100, 65535, 2, 5'200'000'000, 1000}));
        // The preview tests read positions 0, 1, 2 and 4, so new assets belong at the end. No file
        // is written for "gone".
        project().assets = {audioAsset("theme", AssetKind::Wav, "assets/theme.wav"),
                            audioAsset("other", AssetKind::Wav, "assets/other.wav"),
                            audioAsset("picture", AssetKind::Raster, "assets/picture.png"),
                            audioAsset("noise", AssetKind::Mp3, "assets/noise.mp3"),
                            audioAsset("gone", AssetKind::Wav, "assets/gone.wav"),
                            audioAsset("long", AssetKind::Wav, "assets/long.wav")};
    }

    // The log lines the reload added.
    std::vector<std::string> reload(std::optional<ProjectAudio> audio)
    {
        project().audio = std::move(audio);
        // The log keeps growing over the calls of one test, so the older lines are cut off by
        // count. That needs a reload that just appends and one shown line for each log line.
        const std::size_t before = runtime->document.logLines.size();
        runtime->reloadSoundtrack();
        const std::vector<std::string> lines = shownLines(runtime->document.logLines);
        return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
    }
};

TEST(Soundtrack, ReloadMessages)
{
    SoundtrackFixture fixture;
    const std::string folder = pathToUtf8(fixture.folder.path());
    struct Case {
        std::optional<ProjectAudio> audio;
        std::vector<std::string> lines;
        bool loaded;
        // Matters just for a loaded sound; the "long" row is the one that sets it to false.
        bool analysed = true;
    };
    // No audio block, a disabled one and an empty asset id are silent. An unknown id and a picture
    // share one message without a path, while a file that fails to load is named by its full path.
    // The success line shows the asset's name, not its id.
    const Case cases[] = {
        {std::nullopt, {}, false},
        {ProjectAudio{"theme", false, 1.0f}, {}, false},
        {ProjectAudio{"", true, 1.0f}, {}, false},
        {ProjectAudio{"missing", true, 1.0f}, {"[error] Playback audio asset is missing or not WAV/MP3"}, false},
        {ProjectAudio{"picture", true, 1.0f}, {"[error] Playback audio asset is missing or not WAV/MP3"}, false},
        {ProjectAudio{"gone", true, 1.0f},
         {"[error] Audio playback could not load: " + folder + "/assets/gone.wav"},
         false},
        {ProjectAudio{"noise", true, 1.0f},
         {"[error] Audio playback could not load: " + folder + "/assets/noise.mp3"},
         false},
        {ProjectAudio{"theme", true, 1.7f}, {"[info] Soundtrack loaded: Asset theme"}, true},
        // Past the load budget the sound plays on without its audio view.
        {ProjectAudio{"long", true, 1.0f},
         {"[warning] Audio visualization could not decode: " + folder + "/assets/long.wav",
          "[info] Soundtrack loaded: Asset long"},
         true,
         false},
    };
    // One fixture serves all cases, so a reload must also drop what the previous one left. "long"
    // follows "theme" and expects a duration of zero, which fails if the analysis of "theme"
    // survives.
    for (const Case& c : cases) {
        const std::vector<std::string> lines = fixture.reload(c.audio);
        EXPECT_EQ(lines, c.lines) << (c.audio ? c.audio->assetId : "no block");
        EXPECT_EQ(fixture->soundtrackPlayer.hasSound(), c.loaded);
        EXPECT_EQ(fixture->soundtrackVisualization.durationSeconds() > 0.0, c.loaded && c.analysed);
    }
}

TEST(Soundtrack, EditorPlaybackStartsAndStopsTheSoundtrack)
{
    SoundtrackFixture fixture;
    fixture.reload(ProjectAudio{"theme", true, 1.0f});
    fixture->timeline.playing = true;
    // The player follows the playing flag when advancePlayback runs, so each change of the flag
    // needs a call before the check.
    fixture->advancePlayback();
    EXPECT_TRUE(fixture->soundtrackPlayer.isPlaying());
    fixture->timeline.playing = false;
    fixture->advancePlayback();
    EXPECT_FALSE(fixture->soundtrackPlayer.isPlaying());
    // Disabled without a reload: the block is consulted again when playback starts, not just when
    // the sound is loaded.
    fixture.project().audio->enabled = false;
    fixture->timeline.playing = true;
    fixture->advancePlayback();
    EXPECT_FALSE(fixture->soundtrackPlayer.isPlaying());
}

TEST(AudioPreview, StartsAfterARestAndFollowsThePointer)
{
    SoundtrackFixture fixture;
    const AssetRecord theme = fixture.project().assets[0];
    const AssetRecord other = fixture.project().assets[1];

    fixture->updateAudioPreviewHover(theme);
    fixture.now = 0.1;
    fixture->updateAudioPreviewHover(theme);
    fixture->updateAudioPreviewHover(other); // moved on after 0.1 s: nothing played
    EXPECT_TRUE(fixture->audioPreviewAssetId.empty());
    // 0.15 s after the move to "other" at 0.1, which is too short. Counted from the first hover at
    // the start it would be 0.25 s, so this also shows that changing assets restarts the wait.
    fixture.now = 0.25;
    fixture->updateAudioPreviewHover(other);
    EXPECT_TRUE(fixture->audioPreviewAssetId.empty());
    // 0.21 s on "other" is long enough.
    fixture.now = 0.31;
    fixture->updateAudioPreviewHover(other);
    EXPECT_EQ(fixture->audioPreviewAssetId, "other");
    EXPECT_TRUE(fixture->audioPreviewPlayer.isPlaying());

    fixture->updateAudioPreviewHover(theme); // back to the first: the second stops at once
    EXPECT_TRUE(fixture->audioPreviewAssetId.empty());
    EXPECT_FALSE(fixture->audioPreviewPlayer.hasSound());
    // 0.14 s since the return at 0.31. The earlier time spent on "theme" does not count towards
    // the new wait; at 0.52 the rest is 0.21 s and the preview starts.
    fixture.now = 0.45;
    fixture->updateAudioPreviewHover(theme);
    EXPECT_TRUE(fixture->audioPreviewAssetId.empty());
    fixture.now = 0.52;
    fixture->updateAudioPreviewHover(theme);
    EXPECT_EQ(fixture->audioPreviewAssetId, "theme");

    // Stopping forgets the hovered asset as well as the sound.
    fixture->stopAudioPreview();
    EXPECT_TRUE(fixture->audioPreviewAssetId.empty());
    EXPECT_TRUE(fixture->audioHoverAssetId.empty());
    EXPECT_FALSE(fixture->audioPreviewPlayer.hasSound());
}

TEST(AudioPreview, NothingWhilePlayingOrForOtherKindsAndFailuresAreLogged)
{
    SoundtrackFixture fixture;
    const AssetRecord picture = fixture.project().assets[2];
    const AssetRecord gone = fixture.project().assets[4];
    // A picture is not even recorded as hovered, so no wait begins for it.
    fixture->updateAudioPreviewHover(picture);
    EXPECT_TRUE(fixture->audioHoverAssetId.empty());

    // "gone" is registered as a WAV, so its kind would pass and the playing timeline is what holds
    // the hover back.
    fixture->timeline.playing = true;
    fixture->updateAudioPreviewHover(gone);
    EXPECT_TRUE(fixture->audioHoverAssetId.empty());

    fixture->timeline.playing = false;
    // The first call after playback begins the wait, and the one at 1.0 is past it and tries to
    // load. Without the first there would be no rest to measure.
    fixture->updateAudioPreviewHover(gone);
    fixture.now = 1.0;
    fixture->updateAudioPreviewHover(gone);
    EXPECT_EQ(logLineText(fixture->document.logLines.back()),
              "[warning] Audio preview could not load: " + pathToUtf8(fixture.folder / "assets/gone.wav"));
    // A failed load must not leave the asset marked as the one being previewed.
    EXPECT_TRUE(fixture->audioPreviewAssetId.empty());
}

TEST(Soundtrack, ASoundALinkTakesOutOfTheProjectIsNotRead)
{
    SoundtrackFixture fixture;
    test::TempDir outside;
    // A sound that would load from inside the project, so the refusal below can come just from
    // where the link leads.
    test::writeWavFile(outside / "theme.wav", test::sineSamples(440.0, 8000, 4000), 1, 8000);
    // The target comes first, then the link. This overload throws where links cannot be created,
    // which fails the test at this point.
    std::filesystem::create_symlink(outside / "theme.wav", fixture.folder / "assets/linked.wav");
    fixture.project().assets.push_back(audioAsset("linked", AssetKind::Wav, "assets/linked.wav"));
    // The message names the link inside the project, not the file it points to.
    const std::string refusal = "Refused: the path leads outside its folder through a link or \"..\": " +
                                pathToUtf8(fixture.folder / "assets/linked.wav");

    EXPECT_EQ(fixture.reload(ProjectAudio{"linked", true, 1.0f}),
              std::vector<std::string>{"[error] Audio playback could not load: " + refusal});
    EXPECT_FALSE(fixture->soundtrackPlayer.hasSound());

    // Appended after the fixture's six assets, hence back(). The preview has to refuse the link as
    // the reload does, with the same text but as a warning.
    const AssetRecord linked = fixture.project().assets.back();
    fixture->updateAudioPreviewHover(linked);
    fixture.now = 1.0;
    fixture->updateAudioPreviewHover(linked);
    EXPECT_EQ(logLineText(fixture->document.logLines.back()), "[warning] Audio preview could not load: " + refusal);
    EXPECT_FALSE(fixture->audioPreviewPlayer.hasSound());
}

} // namespace
} // namespace kavro_engine
