// Music and sound for scripts, played through a capture output on a fixed-step clock, so every time and
// level below follows from the generated files and the frame rate.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../data/test_files.h"
#include "audio/audio_state.h"
#include "audio/music.h"
#include "audio/music_preload.h"
#include "data/database_filesystem.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "generated_audio.h"
#include "platform/os/clock.h"
#include "platform/sound/mixer.h"
#include "platform/sound/output_capture.h"

namespace {

namespace fs = std::filesystem;
using sound::test::ModNote;

constexpr double kFps = 30.0;
constexpr uint32_t kClockStart = 5000;

void writeFile(const fs::path& path, const sound::test::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A directory of generated music and samples as the current directory, a filesystem store on it, a
// 30 fps fixed-step clock and a capture output.
class AudioMusic : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        writeFile("sine1000.wav", sound::test::sineWav(1000.0, 5.0));
        writeFile("short.wav", sound::test::sineWav(441.0, 1.0));
        writeFile("clicks.wav", sound::test::clickWav(0.5, 12.0));
        writeFile("beep.wav", sound::test::sineWav(441.0, 1.0, 44100, 1, 0.5));
        // Row 0: instrument 1 at C-5; row 4: instrument 2 at C-6, volume 32; row 8: instrument 1 at C-4,
        // volume 10. The pattern breaks after row 20: one pass lasts 2.52 s.
        writeFile("song.mod",
                  sound::test::tinyMod({{0, 0, 1, 428, -1}, {4, 1, 2, 214, 32}, {8, 2, 1, 856, 10}}, 2, 20));
        writeFile("garbage.bin", sound::test::Bytes(3000, 0x21));
        engine.database = &store_;
        engine.setTimeRequested = false;
        engine.setTimeValue = 0.0f;
        os::useClock(&clock_);
        audio::useCaptureOutput(&capture_);
    }
    void TearDown() override {
        audio::resetAudio();
        os::useClock(nullptr);
        engine.database = nullptr;
        fs::current_path(previous_);
    }
    // Plays `frames` frames: the clock steps and the capture mixes up to the new time.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock_.nextFrame();
            capture_.advanceTo((clock_.milliseconds() - kClockStart) / 1000.0);
        }
    }
    double now() const {
        return (const_cast<os::FixedStepClock&>(clock_).milliseconds() - kClockStart) / 1000.0;
    }
    int64_t musicPosition() { return audio::mixer().position(audio::audioState.musicHandle); }

    data::ZorDatabaseFilesystem store_;
    os::FixedStepClock clock_{kFps, kClockStart};
    sound::CaptureOutput capture_;
    test::TempDir dir_;
    fs::path previous_;
};

TEST_F(AudioMusic, StartMusicPlaysFromTheCallAndRebasesTheClock) {
    engine.setTimeValue = 12.5f;  // the frame's demo time, as the timeline stores it
    audio::startMusic("sine1000.wav");
    EXPECT_TRUE(engine.setTimeRequested);
    EXPECT_EQ(engine.setTimeValue, 12.5f);
    EXPECT_TRUE(audio::audioState.musicIsStream);
    EXPECT_TRUE(audio::audioState.audioInitialised);
    EXPECT_EQ(musicPosition(), 0);
    frames(30);
    EXPECT_EQ(musicPosition(), sound::secondsToBytes(now()));
}

// Whole-demo renders of open-ended timelines stop where the music does.
TEST_F(AudioMusic, MusicLengthIsItsEndInDemoTime) {
    EXPECT_EQ(audio::musicLengthSeconds(), 0.0) << "no music";
    audio::startMusic("sine1000.wav");
    EXPECT_NEAR(audio::musicLengthSeconds(), 5.0, 1.0 / 44100);
    audio::startMusic("song.mod");
    EXPECT_NEAR(audio::musicLengthSeconds(), 2.52, 1.0 / 44100) << "one pass of the pattern";
    audio::stopMusic();
    EXPECT_EQ(audio::musicLengthSeconds(), 0.0);
}

TEST_F(AudioMusic, SeekFollowsTheDemoTimeUnlessNoSeekIsSet) {
    audio::startMusic("sine1000.wav");
    audio::seekMusic(2.0f);
    EXPECT_EQ(musicPosition(), sound::secondsToBytes(2.0));
    audio::musicSetFlagNoSeek(false);  // the argument is not looked at
    EXPECT_TRUE(audio::audioState.noSeekFlag);
    audio::seekMusic(4.0f);
    EXPECT_EQ(musicPosition(), sound::secondsToBytes(2.0));
}

TEST_F(AudioMusic, StartMusicTwiceReplacesTheMusicAndItsWatches) {
    audio::startMusic("song.mod");
    const uint32_t first = audio::audioState.musicHandle;
    audio::musicSyncChannel(1);
    ASSERT_EQ(audio::audioState.syncCount, 1);
    frames(10);
    engine.setTimeRequested = false;
    engine.setTimeValue = 3.25f;
    audio::startMusic("sine1000.wav");
    EXPECT_NE(audio::audioState.musicHandle, first);
    EXPECT_EQ(audio::mixer().position(first), -1);  // freed
    EXPECT_EQ(audio::audioState.syncCount, 0);
    EXPECT_TRUE(audio::audioState.audioInitialised);
    EXPECT_TRUE(engine.setTimeRequested);
    EXPECT_EQ(engine.setTimeValue, 3.25f);
    float age = -1, note = -1, volume = -1;
    EXPECT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 0);
    frames(3);
    EXPECT_GT(musicPosition(), 0);
}

// During a live reload a music that does not load fails the reload; the music playing before goes on
// with its watches, as if the reload had never been tried.
TEST_F(AudioMusic, MusicThatDoesNotLoadInAReloadLeavesThePlayingMusicAlone) {
    audio::startMusic("song.mod");
    const uint32_t playing = audio::audioState.musicHandle;
    audio::musicSyncChannel(1);
    frames(10);
    const int64_t before = musicPosition();
    for (const char* name : {"missing.ogg", "garbage.bin"}) {
        RecoverableLoadFailures scope;
        EXPECT_THROW(audio::startMusic(name), LoadFailure) << name;
        EXPECT_NE(scope.failures().find(std::string("music ") + name + " does not load"), std::string::npos)
            << scope.failures();
    }
    EXPECT_EQ(audio::audioState.musicHandle, playing);
    EXPECT_FALSE(audio::audioState.musicIsStream);
    EXPECT_EQ(audio::audioState.syncCount, 1);
    EXPECT_TRUE(audio::audioState.audioInitialised);
    EXPECT_TRUE(audio::mixer().isPlaying(playing));
    frames(10);
    EXPECT_GT(musicPosition(), before);
    float age = -1, note = -1, volume = -1;
    EXPECT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 1) << "the watch still hears its strikes";
}

TEST_F(AudioMusic, StopMusicClosesTheOutputAndSamplesComeBackWithIt) {
    int channel = audio::playSound("beep.wav");
    ASSERT_NE(channel, 0);
    audio::startMusic("short.wav");
    audio::stopMusic();
    EXPECT_EQ(audio::audioState.musicHandle, 0u);
    EXPECT_FALSE(audio::audioState.audioInitialised);
    EXPECT_FALSE(audio::mixer().isPlaying(uint32_t(channel)));  // stopped with the output
    audio::stopMusic();                                         // nothing to stop: nothing happens
    // The sample stays cached in the store and plays again once the output reopens.
    const size_t cached = store_.cacheSize();
    int again = audio::playSound("beep.wav");
    EXPECT_NE(again, 0);
    EXPECT_TRUE(audio::audioState.audioInitialised);
    EXPECT_EQ(store_.cacheSize(), cached);
    EXPECT_TRUE(audio::mixer().isPlaying(uint32_t(again)));
}

TEST_F(AudioMusic, LoopFlagLoopsModulesButNeverStreams) {
    audio::musicSetFlagLoop(false);  // the argument is not looked at
    ASSERT_TRUE(audio::audioState.loopFlag);
    audio::startMusic("song.mod");
    frames(90);  // 3 s: past the 2.52 s pass
    EXPECT_TRUE(audio::mixer().isPlaying(audio::audioState.musicHandle));
    EXPECT_LT(musicPosition(), sound::secondsToBytes(1.0));

    audio::startMusic("short.wav");
    frames(45);
    EXPECT_FALSE(audio::mixer().isPlaying(audio::audioState.musicHandle));
    EXPECT_EQ(musicPosition(), sound::secondsToBytes(1.0));
}

TEST_F(AudioMusic, WithoutTheLoopFlagAModuleEnds) {
    audio::startMusic("song.mod");
    frames(90);
    EXPECT_FALSE(audio::mixer().isPlaying(audio::audioState.musicHandle));
}

TEST_F(AudioMusic, InstrumentWatchReportsAgeNoteAndVolume) {
    audio::startMusic("song.mod");
    audio::musicSyncChannel(1);
    audio::musicSyncChannel(1);  // the same instrument again: still one watch
    EXPECT_EQ(audio::audioState.syncCount, 1);
    float age = -7, note = -7, volume = -7;
    EXPECT_EQ(audio::musicChannelGetinfo(2, age, note, volume), 0);  // not watched
    // Zeros, not what the variables held: scripts pass "&out" arguments uninitialised.
    EXPECT_EQ(age, 0.0f);
    EXPECT_EQ(note, 0.0f);
    EXPECT_EQ(volume, 0.0f);
    // Row 0 strikes on the music's first frame: heard at once, with age 0.
    ASSERT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 1);
    EXPECT_EQ(age, 0.0f);
    EXPECT_EQ(note, 60);
    EXPECT_EQ(volume, 64);

    frames(3);  // 0.1 s: still row 0
    ASSERT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 1);
    EXPECT_NEAR(age, 0.1f, 1.0f / 44100);
    EXPECT_EQ(note, 60);
    EXPECT_EQ(volume, 64);
    frames(27);  // 1.0 s: row 8 (0.96 s) struck
    ASSERT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 1);
    EXPECT_EQ(note, 48);
    EXPECT_EQ(volume, 10);
    // The strike's time is its row's place in the music: 1.0 s - 0.96 s, to the sample.
    EXPECT_NEAR(age, 0.04f, 1.0f / 44100);
}

TEST_F(AudioMusic, WatchesNeedMusicAndAreRefusedPastTheTable) {
    audio::musicSyncChannel(1);
    EXPECT_EQ(audio::audioState.syncCount, 0);
    audio::startMusic("song.mod");
    for (int i = 1; i <= audio::AudioState::kMaxSyncs; ++i) audio::musicSyncChannel(i);
    EXPECT_EQ(audio::audioState.syncCount, audio::AudioState::kMaxSyncs);
    testing::internal::CaptureStdout();
    audio::musicSyncChannel(audio::AudioState::kMaxSyncs + 1);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(audio::audioState.syncCount, audio::AudioState::kMaxSyncs);
    EXPECT_NE(said.find("129"), std::string::npos) << said;
}

TEST_F(AudioMusic, SpectrumBandOfTheToneIsTheLoudest) {
    audio::startMusic("sine1000.wav");  // bin 46 of 1024
    frames(15);
    float loudest = -1.0f;
    int loudestBand = -1;
    for (int b = 0; b < 32; ++b) {  // 32 bands of 32 bins: bins 33..64 are band 1
        float v = audio::musicGetSpectrumInfo(b, 32);
        if (v > loudest) loudest = v, loudestBand = b;
    }
    EXPECT_EQ(loudestBand, 1);
    EXPECT_GT(loudest, 0.3f);
}

TEST_F(AudioMusic, SpectrumBandsSumTheirBinsAndRefreshEvery50Ms) {
    audio::startMusic("sine1000.wav");
    frames(15);
    audio::musicGetSpectrumInfo(0, 4);
    // Known averages, stamped now so no refresh happens: band b of n sums bins start+1 .. end.
    for (int i = 0; i < audio::AudioState::kSpectrumBins; ++i)
        audio::audioState.spectrumAverage[size_t(i)] = float(i);
    audio::audioState.spectrumStamp = clock_.milliseconds();
    auto sumOf = [](int from, int to) { return std::sqrt(float((from + to) * (to - from + 1) / 2)); };
    struct Case {
        int band, bands;
        float expected;
    } cases[] = {{0, 4, sumOf(1, 256)},
                 {1, 4, sumOf(257, 512)},
                 {3, 4, sumOf(769, 1023)},  // 1024 adds nothing
                 {0, 1, sumOf(1, 1023)},
                 {4, 4, 0.0f},
                 {-1, 4, 0.0f},
                 {0, 0, 0.0f},
                 {0, -3, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(audio::musicGetSpectrumInfo(c.band, c.bands), c.expected) << c.band << "/" << c.bands;
    // Within 50 ms nothing changes; after it the averages move halfway to the music's spectrum.
    clock_.nextFrame();  // +33 ms
    EXPECT_FLOAT_EQ(audio::musicGetSpectrumInfo(0, 4), sumOf(1, 256));
    clock_.nextFrame();  // +67 ms
    capture_.advanceTo((clock_.milliseconds() - kClockStart) / 1000.0);
    EXPECT_EQ(audio::audioState.spectrumAverage[500], 500.0f);  // not refreshed until asked
    audio::musicGetSpectrumInfo(0, 4);
    EXPECT_NEAR(audio::audioState.spectrumAverage[500], (500.0f + audio::audioState.spectrumRaw[500]) * 0.5f,
                1e-3);
    EXPECT_NEAR(audio::audioState.spectrumAverage[46], (46.0f + audio::audioState.spectrumRaw[46]) * 0.5f,
                1e-3);
}

TEST_F(AudioMusic, PlaySoundSharesTheCachedSampleOnFreshChannels) {
    int a = audio::playSound("beep.wav");
    const size_t cached = store_.cacheSize();
    int b = audio::playSound("beep.wav");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(store_.cacheSize(), cached);
    EXPECT_TRUE(store_.isCached("beep.wav"));
    EXPECT_TRUE(audio::mixer().isPlaying(uint32_t(a)));
    EXPECT_TRUE(audio::mixer().isPlaying(uint32_t(b)));
    EXPECT_EQ(audio::playSound("missing.wav"), 0);
    EXPECT_EQ(audio::playSound("garbage.bin"), 0);
}

TEST_F(AudioMusic, StopSoundFadesAndModulateSoundSetsTheFrequency) {
    int c = audio::playSound("beep.wav");
    ASSERT_NE(c, 0);
    sound::Attributes a;
    audio::modulateSound(c, 0.0f);
    ASSERT_TRUE(audio::mixer().attributes(uint32_t(c), a));
    EXPECT_EQ(*a.frequency, 44000.0f);  // not 44100
    audio::modulateSound(c, 100.9f);
    audio::mixer().attributes(uint32_t(c), a);
    EXPECT_EQ(*a.frequency, 44100.0f);  // 44000 + 100.9, truncated

    audio::stopSound(c, 0.3f);
    frames(4);  // 0.133 s... of 0.3 s
    audio::mixer().attributes(uint32_t(c), a);
    EXPECT_NEAR(*a.volume, 1.0f - 0.1333f / 0.3f, 0.02f);
    frames(6);
    audio::mixer().attributes(uint32_t(c), a);
    EXPECT_EQ(*a.volume, 0.0f);
    EXPECT_TRUE(audio::mixer().isPlaying(uint32_t(c)));  // faded, not stopped

    int d = audio::playSound("beep.wav");
    audio::stopSound(d, 0.0f);
    audio::mixer().attributes(uint32_t(d), a);
    EXPECT_EQ(*a.volume, 0.0f);  // at once
}

using AudioMusicDeathTest = AudioMusic;

// The report keeps its one line; the line before it says why.
TEST_F(AudioMusicDeathTest, MusicThatDoesNotLoadEndsTheDemoAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeFile("empty.ogg", {});
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"missing.ogg", "AUDIO: \\[missing.ogg\\] missing.ogg \\(not found\\)"},
        {"empty.ogg", "AUDIO: \\[empty.ogg\\] empty.ogg \\(empty\\)"},
        {"garbage.bin",
         "AUDIO: \\[garbage.bin\\] BASS load error \\(not a stream: [^;]+; not a module: [^)]+\\)"},
        {"../outside.ogg",
         "AUDIO: \\[../outside.ogg\\] ../outside.ogg \\(refused: \"..\" leads out of the demo\\)"},
    };
    for (const auto& c : cases) {
        // The reason goes to stdout, the report to stderr: both are looked at together here.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                audio::startMusic(c.name);
            },
            testing::ExitedWithCode(255), std::string(c.why) + ".*Demo Error: Error loading music")
            << c.name;
    }
}

// Music a scriplet names is decoded while the demo loads; startMusic then plays that decoding (the file
// is read again through the store, as every load is, but not decoded again).
TEST_F(AudioMusic, MusicNamedInScripletsIsDecodedAheadAndStartMusicTakesIt) {
    writeFile("tune.wav", sound::test::sineWav(441.0, 3.0));
    for (const std::string& name : audio::musicNamedIn("void init() { startMusic(\"tune.wav\"); }"))
        audio::preloadMusic(name, "");
    ASSERT_EQ(audio::audioState.preloads.count("tune.wav"), 1u);
    // Were the bytes decoded again, these would not load.
    writeFile("tune.wav", sound::test::Bytes(5000, 0x21));
    audio::startMusic("tune.wav");
    EXPECT_TRUE(audio::audioState.musicIsStream);
    EXPECT_EQ(audio::mixer().length(audio::audioState.musicHandle), sound::secondsToBytes(3.0));
    frames(15);
    EXPECT_EQ(musicPosition(), sound::secondsToBytes(now()));
}

TEST(AudioMusicNames, AreTheLiteralsScripletsPassToStartMusic) {
    const struct {
        const char* source;
        std::vector<std::string> names;
    } cases[] = {
        {R"(void init() { startMusic("a.ogg"); startMusic( 'b.mp3' ); })", {"a.ogg", "b.mp3"}},
        {R"(startMusic('music\\tune.xm');)", {"music\\tune.xm"}},  // the script's escaped backslash
        {R"(startMusic("x.ogg"); startMusic("x.ogg");)", {"x.ogg"}},
        {"// startMusic(\"old.ogg\");\n/* startMusic(\"older.ogg\"); */ startMusic(\"new.ogg\");",
         {"new.ogg"}},
        {R"(string s = "// not a comment"; startMusic("after.ogg");)", {"after.ogg"}},
        {R"(startMusic(name); startMusic("a" + ".ogg"); mystartMusic("no.ogg");)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(audio::musicNamedIn(c.source), c.names) << c.source;
}

// Ten seconds of a click every half second, played from demo time 0 and captured frame by frame; the
// user seeks ahead by 0.5 s at 6 s. Every click must land exactly where its music time puts it.
TEST_F(AudioMusic, CapturedMusicKeepsInStepWithTheFrames) {
    audio::startMusic("clicks.wav");
    std::vector<int64_t> expected;
    for (int k = 0; k < 12; ++k) expected.push_back(int64_t(k) * 22050);  // up to 5.5 s
    frames(180);                                                          // 6.0 s
    audio::seekMusic(6.5f);  // the demo jumped: the music follows
    for (int k = 13; k <= 20; ++k) expected.push_back(int64_t(k) * 22050 - 22050);  // 6.5 s plays at 6.0 s
    frames(120);                                                                    // to 10 s
    std::vector<int64_t> clicks;
    for (size_t i = 0; i < capture_.pcm().size() / 2; ++i)
        if (std::abs(capture_.pcm()[2 * i]) > 16000) clicks.push_back(int64_t(i));
    EXPECT_EQ(clicks, expected);
}

}  // namespace

namespace {

// Orders 0, 1, 2, then back to order 1 for ever; instrument 1 strikes on row 0 of pattern 0, row 2 of
// pattern 1 and row 5 of pattern 2 (eight rows of 0.12 s to a pattern): at 0, 1.2 and 2.52 s, then
// 3.12 and 4.44 s, and so on every 1.92 s. Past the loop, the report is still the last strike heard,
// with its age to the sample.
TEST_F(AudioMusic, AgesStayExactAfterALoopToAnEarlierOrder) {
    const int strikeRows[] = {0, 2, 5};
    const int periods[] = {428, 339, 285};  // C-5, E-5, G-5: notes 60, 64, 67
    std::vector<std::vector<ModNote>> patterns(3);
    for (int p = 0; p < 3; ++p) {
        patterns[size_t(p)].push_back({strikeRows[p], 0, 1, periods[p], -1});
        patterns[size_t(p)].push_back(p == 2 ? ModNote{7, 3, 0, 0, -1, 0xB, 1}
                                             : ModNote{7, 3, 0, 0, -1, 0xD, 0});
    }
    writeFile("laps.mod", sound::test::modSong(patterns, {0, 1, 2}));
    audio::musicSetFlagLoop(true);
    audio::startMusic("laps.mod");
    audio::musicSyncChannel(1);
    float age = 0, note = 0, volume = 0;
    struct Moment {
        int frame;          // at 30 fps
        double lastStrike;  // seconds
        int pattern;
    };
    for (const Moment m : {Moment{36, 1.2, 1}, Moment{87, 2.52, 2}, Moment{108, 3.12, 1},
                           Moment{138, 4.44, 2}, Moment{153, 5.04, 1}, Moment{191, 6.36, 2}}) {
        frames(m.frame - int(std::lround(now() * kFps)));
        ASSERT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 1) << "t " << now();
        EXPECT_NEAR(age, now() - m.lastStrike, 1.0 / 44100) << "t " << now();
        EXPECT_EQ(note, m.pattern == 1 ? 64 : 67) << "t " << now();
    }
}

}  // namespace

namespace {

// A watch set at 1.0 s has not heard row 8's strike (0.96 s). Seeked back to 0.2 s and played on, it
// hears that strike at 0.96 s again, after the watch began: it reports it.
TEST_F(AudioMusic, AWatchHearsTheStrikesAfterASeekBackPastItsStart) {
    audio::startMusic("song.mod");
    frames(30);  // 1.0 s
    audio::musicSyncChannel(1);
    float age = 0, note = 0, volume = 0;
    EXPECT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 0) << "struck before the watch";
    audio::seekMusic(0.2f);
    engine.setTimeRequested = false;
    frames(23);  // the music near 0.2 + 23 / 30 s, past row 8's 0.96 s (frame 42336)
    ASSERT_EQ(audio::musicChannelGetinfo(1, age, note, volume), 1);
    EXPECT_EQ(note, 48);
    // The clock steps whole milliseconds: the music's own position says where the mix is.
    EXPECT_NEAR(age, double(sound::bytesToFrames(musicPosition()) - 42336) / 44100, 1.0 / 44100);
}

}  // namespace
