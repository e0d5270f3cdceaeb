// The authors' transport driven through scripted keys: pause, frame step, time tags, the A-B loop and the
// playback speed, first as the times the demo is given, then with real music whose position is read back
// from the sound layer.

#include "app/transport.h"

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/frame_loop.h"
#include "app/scripted_demo.h"
#include "audio/audio_state.h"
#include "audio/music.h"
#include "data/database_filesystem.h"
#include "headless_engine.h"
#include "platform/os/clock.h"
#include "platform/os/keys.h"
#include "platform/sound/format.h"
#include "platform/sound/mixer.h"
#include "platform/sound/output_capture.h"

namespace app::testing {
namespace {

using os::Key;

class ManualClock : public os::Clock {
public:
    uint32_t milliseconds() override { return now; }
    uint32_t now = 50000;
};

// Records the times and music requests; gives the loop a fixed set of time tags.
class RecordingDemo : public PlayedDemo {
public:
    bool loadDescription(const std::string&) override { return true; }
    void prepare() override {}
    void setTime(float seconds) override { times.push_back(std::round(seconds * 1000.0f) / 1000.0f); }
    void positionMusic(float seconds) override {
        musicPositions.push_back(std::round(seconds * 1000.0f) / 1000.0f);
    }
    void renderFrame() override {}
    std::vector<float> timeTags() const override { return {1.0f, 2.5f, 0.5f}; }
    void pauseMusic(bool paused) override { pauses.push_back(paused); }
    void setMusicSpeed(double speed) override { speeds.push_back(speed); }

    std::vector<float> times, musicPositions;
    std::vector<bool> pauses;
    std::vector<double> speeds;
};

class TransportTest : public HeadlessEngine {
protected:
    void SetUp() override {
        useDevice(16, 16);
        os::useClock(&clock);
        os::useKeySource(&keys);
        engine.setTimeRequested = engine.endRequested = false;
        state.clockStart = clock.now;
    }
    void TearDown() override {
        os::useClock(nullptr);
        os::useKeySource(nullptr);
        HeadlessEngine::TearDown();
    }

    // Runs `frames` frames `stepMs` apart; the keys of `presses[n]` are down during frame n only.
    void run(PlayedDemo& demo, int frames, uint32_t stepMs, const std::map<int, std::vector<Key>>& presses,
             const std::function<void()>& afterFrame = {}) {
        int frame = 0;
        auto hold = [&](int n) {
            held.clear();
            if (auto it = presses.find(n); it != presses.end())
                held.insert(it->second.begin(), it->second.end());
        };
        hold(0);
        runFrameLoop(demo, state, [&](int&) {
            clock.now += stepMs;
            if (afterFrame) afterFrame();
            hold(++frame);
            return frame < frames;
        });
    }

    ManualClock clock;
    std::set<Key> held;
    os::ScriptedKeys keys{[this](Key key) { return held.count(key) > 0; }};
    FrameLoopState state;
};

TEST_F(TransportTest, PauseHoldsTheTimeAndStepsLandOnTheFrameGrid) {
    RecordingDemo demo;
    run(demo, 11, 40, {{2, {Key::Space}}, {5, {Key::Period}}, {7, {Key::Period}}, {9, {Key::Space}}});
    // Paused at 0.08; steps to the next 1/30 s frames (0.1, 0.133); resumed, time runs on from there.
    EXPECT_EQ(demo.times, (std::vector<float>{0.0f, 0.04f, 0.08f, 0.08f, 0.08f, 0.1f, 0.1f, 0.133f, 0.133f,
                                              0.133f, 0.173f}));
    EXPECT_EQ(demo.pauses, (std::vector<bool>{true, false}));
    // Every step and the resume put the music where the demo is.
    EXPECT_EQ(demo.musicPositions, (std::vector<float>{0.1f, 0.133f, 0.133f}));
}

TEST_F(TransportTest, AStepFromPlaybackPauses) {
    RecordingDemo demo;
    run(demo, 4, 40, {{1, {Key::Period}}});
    EXPECT_EQ(demo.times, (std::vector<float>{0.0f, 0.067f, 0.067f, 0.067f}));
    EXPECT_EQ(demo.pauses, (std::vector<bool>{true}));
}

TEST_F(TransportTest, TagKeysJumpToThePreviousAndNextTag) {
    RecordingDemo demo;
    // A key held on consecutive frames is one press: every press here has a frame without it before.
    run(demo, 17, 0,
        {{1, {Key::PageDown}},
         {3, {Key::PageDown}},
         {5, {Key::PageUp}},
         {7, {Key::PageUp}},
         {9, {Key::PageDown}},
         {11, {Key::PageDown}},
         {13, {Key::PageDown}},
         {15, {Key::PageDown}}});
    // Tags at 0.5, 1 and 2.5 (given out of order); before the first tag is 0; past the last, nothing moves.
    EXPECT_EQ(demo.times, (std::vector<float>{0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f,
                                              0.5f, 1.0f, 1.0f, 2.5f, 2.5f, 2.5f, 2.5f}));
}

TEST_F(TransportTest, ABLoopRepeatsUntilCleared) {
    RecordingDemo demo;
    run(demo, 14, 100, {{2, {Key::LeftBracket}}, {5, {Key::RightBracket}}, {11, {Key::Backspace}}});
    // A at 0.2, B at 0.5: the frame past B is back at A, with the music.
    EXPECT_EQ(demo.times, (std::vector<float>{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.2f, 0.3f, 0.4f, 0.5f,
                                              0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(demo.musicPositions, (std::vector<float>{0.2f, 0.2f}));
    EXPECT_EQ(state.transport.loopStart(), std::nullopt);
}

TEST_F(TransportTest, SpeedKeysStepFromAQuarterToFourTimes) {
    RecordingDemo demo;
    run(demo, 13, 40,
        {{1, {Key::Equals}},
         {3, {Key::Equals}},
         {5, {Key::Digit0}},
         {7, {Key::Minus}},
         {9, {Key::Minus}},
         {11, {Key::Minus}}});
    EXPECT_EQ(demo.speeds, (std::vector<double>{1.5, 2.0, 1.0, 0.75, 0.5, 0.25}));
    // Each frame advances 40 ms of the clock at the speed set on an earlier frame.
    EXPECT_EQ(demo.times, (std::vector<float>{0.0f, 0.04f, 0.1f, 0.16f, 0.24f, 0.32f, 0.36f, 0.4f, 0.43f,
                                              0.46f, 0.48f, 0.5f, 0.51f}));

    Transport transport;
    uint32_t start = 0;
    for (int i = 0; i < 12; ++i) {
        held = {i % 2 ? Key::Space : Key::Equals};  // a release between presses
        if (i % 2) held.clear();
        transport.update(0, start, {});
    }
    EXPECT_EQ(transport.speed(), 4.0) << "no faster than 4x";
}

TEST_F(TransportTest, OverlayKeyToggles) {
    Transport transport;
    uint32_t start = 0;
    for (bool down : {true, true, false, true}) {
        held.clear();
        if (down) held.insert(Key::F1);
        transport.update(0, start, {});
    }
    EXPECT_FALSE(transport.overlayVisible()) << "pressed twice: held down counts once";
}

// A silent 16-bit stereo WAV of `seconds`.
std::string silentWav(double seconds) {
    const uint32_t bytes = uint32_t(seconds * 44100) * 4;
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xff);
        return s;
    };
    return "RIFF" + le(36 + bytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
           le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(bytes, 4) + std::string(bytes, '\0');
}

// The played demo of the player, its frames not drawn: each frame notes its time and where the music is.
class MusicFollowingDemo : public ScriptedDemo {
public:
    void renderFrame() override {
        const int64_t bytes = audio::mixer().position(audio::audioState.musicHandle);
        frames.push_back({time, sound::bytesToSeconds(bytes)});
    }
    void setTime(float seconds) override {
        time = seconds;
        ScriptedDemo::setTime(seconds);
    }
    float time = 0.0f;
    std::vector<std::pair<float, double>> frames;  // demo time, music position
};

TEST_F(TransportTest, TheMusicFollowsPauseStepLoopAndSpeed) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("transport_music_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "silence.wav", std::ios::binary) << silentWav(20.0);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    data::ZorDatabaseFilesystem store;
    engine.database = &store;
    sound::CaptureOutput capture;
    audio::useCaptureOutput(&capture);
    {
        MusicFollowingDemo demo;
        audio::startMusic("silence.wav");
        engine.setTimeRequested = false;
        const uint32_t wallStart = clock.now;
        run(demo, 40, 40,
            {{3, {Key::Space}},
             {6, {Key::Period}},
             {8, {Key::Space}},
             {10, {Key::LeftBracket}},
             {14, {Key::RightBracket}},
             {20, {Key::Equals}},
             {22, {Key::Equals}},
             {26, {Key::Backspace}},
             {30, {Key::Minus}},
             {32, {Key::Minus}},
             {34, {Key::Minus}}},
            [&] { capture.advanceTo((clock.now - wallStart) / 1000.0); });
        ASSERT_EQ(demo.frames.size(), 40u);
        for (size_t i = 0; i < demo.frames.size(); ++i)
            EXPECT_NEAR(demo.frames[i].second, demo.frames[i].first, 0.0011) << "frame " << i;
        // It did pause, loop and change speed: the times say so.
        EXPECT_FLOAT_EQ(demo.frames[4].first, demo.frames[3].first) << "paused";
        EXPECT_LT(demo.frames[15].first, demo.frames[14].first) << "looped back to A";
        EXPECT_NEAR(demo.frames[25].first - demo.frames[24].first, 0.08, 0.0011) << "2x";
        EXPECT_NEAR(demo.frames[39].first - demo.frames[38].first, 0.03, 0.0011) << "0.75x";
        audio::resetAudio();
    }
    engine.database = nullptr;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace app::testing
