// AudioPlayer on miniaudio's null backend and the duration probe, over WAV files written here.
// The null device plays in real time, so cursor checks allow for the time the test itself takes.

#include "assets/audio_player.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::TempDir;

// Checks loading, playing, stopping, time syncing and shutdown of an AudioPlayer through what
// hasSound, isPlaying and cursorSeconds report. The fixture writes a tone before a test body runs,
// and the body builds its own player and loads that tone. Tests of syncToTime first park the
// cursor at a known second, then sync to another time and compare the cursor with the parked one.
// The probe test at the end uses neither player nor fixture and compares file lengths in seconds.
class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Twenty seconds of a quiet tone, long enough that no test reaches the end.
        test::writeWavFile(soundFile(), test::sineSamples(220.0, 8000, 8000 * 20, 0.1f), 1, 8000);
    }

    std::filesystem::path soundFile() const { return dir / "tone.wav"; }

    // Leaves the loaded sound stopped with its cursor at `seconds`.
    void parkAt(AudioPlayer& player, double seconds)
    {
        // The order matters: a sync that is not playing leaves the cursor where it is, so the
        // sound must first be started at the target and only then stopped. The sound may advance
        // between the two calls, hence the 0.05 s tolerance below.
        player.syncToTime(seconds, true);
        player.syncToTime(seconds, false);
        ASSERT_FALSE(player.isPlaying());
        ASSERT_NEAR(player.cursorSeconds(), seconds, 0.05);
    }

    // A fixture member, so it outlives the player that a test body keeps as a local while the
    // sound file is open.
    TempDir dir;
};

TEST_F(AudioPlayerTest, CallsWithoutASoundDoNothing)
{
    AudioPlayer player(AudioBackend::Null);
    EXPECT_FALSE(player.play());
    player.stop();
    player.setVolume(0.5f);
    player.syncToTime(1.0, true);
    EXPECT_FALSE(player.hasSound());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.cursorSeconds(), 0.0f);
    // Shutdown must hold both before any load and when repeated.
    player.shutdown();
    player.shutdown();
}

TEST_F(AudioPlayerTest, LoadedSoundStartsStoppedAtTheBeginning)
{
    AudioPlayer player(AudioBackend::Null);
    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    EXPECT_TRUE(player.hasSound());
    EXPECT_FALSE(player.isPlaying());
    // An exact comparison works because nothing has played since the load.
    EXPECT_EQ(player.cursorSeconds(), 0.0f);

    player.setVolume(0.25f);
    EXPECT_TRUE(player.play());
    EXPECT_TRUE(player.isPlaying());
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(AudioPlayerTest, SmallDriftKeepsPlayingWithoutSeeking)
{
    AudioPlayer player(AudioBackend::Null);
    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    parkAt(player, 10.0);
    // Parking lands only near 10.0, so later checks compare with the position actually reached.
    const float parked = player.cursorSeconds();

    // 0.1 s behind the cursor is within the tolerance: a seek would move the cursor back to 9.9.
    player.syncToTime(9.9, true);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_GE(player.cursorSeconds(), parked);

    // Now the time is ahead of the parked cursor, by about 0.05 s, and that drift too must leave
    // the sound playing.
    player.syncToTime(10.05, true);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_GE(player.cursorSeconds(), parked);
}

TEST_F(AudioPlayerTest, LargeDriftSeeksAndStarts)
{
    AudioPlayer player(AudioBackend::Null);
    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    parkAt(player, 10.0);

    // A drift of 0.2 s is past the tolerance, so the cursor jumps to 10.2. The lower bound of
    // 10.19 allows for rounding, the upper one for up to 0.1 s of playback before the check.
    player.syncToTime(10.2, true);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_GE(player.cursorSeconds(), 10.19f);
    EXPECT_LT(player.cursorSeconds(), 10.3f);

    // The same jump backwards, by about 7 s.
    player.syncToTime(3.0, true);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_GE(player.cursorSeconds(), 2.99f);
    EXPECT_LT(player.cursorSeconds(), 3.1f);
}

TEST_F(AudioPlayerTest, NegativeTimeSeeksToTheStart)
{
    AudioPlayer player(AudioBackend::Null);
    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    parkAt(player, 1.0);

    // The time is clamped to 0: from 1.0 the cursor must drop below 0.1.
    player.syncToTime(-3.0, true);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_LT(player.cursorSeconds(), 0.1f);
}

TEST_F(AudioPlayerTest, SyncWhileNotPlayingStopsWithoutMoving)
{
    AudioPlayer player(AudioBackend::Null);
    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    parkAt(player, 5.0);
    const float parked = player.cursorSeconds();

    // A stopped sound stays put whatever the time.
    player.syncToTime(12.0, false);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.cursorSeconds(), parked);

    ASSERT_TRUE(player.play());
    // Stopping a playing sound must not jump to 12.0 either; the cursor may only have advanced by
    // what played since play().
    player.syncToTime(12.0, false);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_GE(player.cursorSeconds(), parked);
    EXPECT_LT(player.cursorSeconds(), parked + 1.0f);
}

TEST_F(AudioPlayerTest, FailedLoadReleasesThePreviousSound)
{
    test::writeFileText(dir / "broken.wav", "RIFF but not really a sound");
    AudioPlayer player(AudioBackend::Null);
    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    ASSERT_TRUE(player.play());

    // The first failure replaces a playing sound, the second happens with none loaded.
    for (const char* name : {"broken.wav", "missing.wav"}) {
        EXPECT_FALSE(player.load(dir / name, ProjectFolder(dir.path()))) << name;
        EXPECT_FALSE(player.hasSound());
        EXPECT_FALSE(player.play());
        player.syncToTime(1.0, true);
        EXPECT_FALSE(player.isPlaying());
    }
    EXPECT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
}

TEST_F(AudioPlayerTest, LoadsAfterFailedLoadsInQuickSuccession)
{
    // miniaudio's loader thread touches a stream just after reporting that it could not open the
    // file; reusing that memory at once used to stall the next load for ever.
    AudioPlayer player(AudioBackend::Null);
    // Each round covers a failure after a failure and a success after a failure; from the second
    // round on, the first failure also releases a loaded sound.
    for (int round = 0; round < 40; ++round) {
        ASSERT_FALSE(player.load(dir / "missing.wav", ProjectFolder(dir.path()))) << round;
        ASSERT_FALSE(player.load(dir / "missing.wav", ProjectFolder(dir.path()))) << round;
        ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path()))) << round;
    }
}

TEST_F(AudioPlayerTest, ShutdownReturnsToIdleAndALaterLoadStartsAgain)
{
    AudioPlayer player(AudioBackend::Null);
    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    ASSERT_TRUE(player.play());
    player.shutdown();
    EXPECT_FALSE(player.hasSound());
    EXPECT_FALSE(player.play());
    player.shutdown();

    ASSERT_TRUE(player.load(soundFile(), ProjectFolder(soundFile().parent_path())));
    EXPECT_TRUE(player.play());
}

TEST(AudioDurationProbe, ReadsTheLengthOfTheFile)
{
    TempDir dir;
    struct Case {
        size_t frames;
        uint16_t channels;
        uint32_t sampleRate;
        float seconds;
    };
    // The length is frames divided by sample rate, whatever the channel count: 88200 / 44100 = 2.0
    // for mono and stereo, 12000 / 48000 = 0.25.
    const Case cases[] = {
        {88200, 1, 44100, 2.0f},
        {88200, 2, 44100, 2.0f},
        {12000, 1, 48000, 0.25f},
        {0, 1, 44100, 0.0f},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = dir / "probe.wav";
        // Samples are counted per channel, so 88200 stereo frames need 176400 values.
        test::writeWavFile(file, std::vector<float>(c.frames * c.channels, 0.1f), c.channels, c.sampleRate);
        EXPECT_FLOAT_EQ(probeAudioDurationSeconds(file, ProjectFolder((file).parent_path())), c.seconds)
            << c.frames << " x " << c.channels;
    }

    test::writeFileText(dir / "broken.wav", "not a sound");
    // Failure gives 0.0, the same value as a valid file without frames.
    EXPECT_EQ(probeAudioDurationSeconds(dir / "missing.wav", ProjectFolder((dir / "missing.wav").parent_path())), 0.0f);
    EXPECT_EQ(probeAudioDurationSeconds(dir / "broken.wav", ProjectFolder((dir / "broken.wav").parent_path())), 0.0f);
}

} // namespace
} // namespace kavro_engine
