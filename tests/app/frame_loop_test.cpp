#include "app/frame_loop.h"

#include <vector>

#include "app/playback.h"
#include "headless_engine.h"
#include "platform/os/clock.h"
#include "platform/os/keys.h"

namespace app::testing {
namespace {

// A clock the test moves by hand.
class ManualClock : public os::Clock {
public:
    uint32_t milliseconds() override { return now; }
    uint32_t now = 100000;
};

// Records what the loop asks of the playback; can request a time jump or the end from inside a frame,
// as scripts do.
class RecordingPlayback : public Playback {
public:
    bool loadDescription(const std::string&) override { return true; }
    void prepare() override {}
    void setTime(float seconds) override { times.push_back(seconds); }
    void repositionMusic(float seconds) override { repositions.push_back(seconds); }
    void seekMusic(float seconds) override { musicSeeks.push_back(seconds); }
    void renderFrame() override {
        const size_t frame = times.size() - 1;
        if (frame == jumpAtFrame) {
            engine.setTimeRequested = true;
            engine.setTimeValue = jumpTo;
        }
        if (frame == endAtFrame) engine.endRequested = true;
    }

    std::vector<float> times, repositions, musicSeeks;
    size_t jumpAtFrame = size_t(-1), endAtFrame = size_t(-1);
    float jumpTo = 0.0f;
};

class FrameLoopTest : public HeadlessEngine {
protected:
    void SetUp() override {
        useDevice(32, 32);
        os::useClock(&clock);
        os::useKeySource(&keys);
        engine.setTimeRequested = engine.endRequested = false;
        state.clockStart = clock.now;
    }
    void TearDown() override {
        os::useClock(nullptr);
        os::useKeySource(nullptr);
        engine.setTimeRequested = engine.endRequested = false;
        HeadlessEngine::TearDown();
    }

    // Runs `frames` frames, the clock moving `stepMs` after each; returns the loop's exit code.
    int run(int frames, uint32_t stepMs) {
        int presented = 0;
        return runFrameLoop(playback, state, [&](int& code) {
            clock.now += stepMs;
            code = -7;  // "stopped by the test"
            return ++presented < frames;
        });
    }

    ManualClock clock;
    bool left = false, right = false, escape = false;
    os::ScriptedKeys keys{[this](os::Key key) {
        return key == os::Key::Left ? left : key == os::Key::Right ? right : escape;
    }};
    RecordingPlayback playback;
    FrameLoopState state;
};

TEST_F(FrameLoopTest, TimeFollowsTheClockWithoutKeys) {
    EXPECT_EQ(run(3, 40), -7);
    EXPECT_EQ(playback.times, (std::vector<float>{0.0f, 0.04f, 0.08f}));
    EXPECT_TRUE(playback.repositions.empty());
}

TEST_F(FrameLoopTest, HeldRightAdvancesHalfASecondPerFrameOnTopOfRealTime) {
    right = true;
    run(3, 100);
    EXPECT_EQ(playback.times, (std::vector<float>{0.5f, 1.1f, 1.7f}));
    // Every seeking frame repositions the music to that frame's time.
    EXPECT_EQ(playback.repositions, playback.times);
}

TEST_F(FrameLoopTest, HeldLeftGoesBackAndStopsAtZero) {
    clock.now += 1200;  // demo time 1.2 s
    left = true;
    run(4, 0);
    EXPECT_EQ(playback.times, (std::vector<float>{0.7f, 0.2f, 0.0f, 0.0f}));
    EXPECT_EQ(playback.repositions.size(), 4u);
}

TEST_F(FrameLoopTest, RightWinsWhenBothArrowsAreHeld) {
    left = right = true;
    run(2, 0);
    EXPECT_EQ(playback.times, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(FrameLoopTest, ATimeJumpShowsFromTheNextFrame) {
    playback.jumpAtFrame = 1;
    playback.jumpTo = 20.0f;
    run(4, 50);
    // Frame 1 still runs at its own time; the jump is taken at its end, so frame 2 is 20 s plus one step.
    EXPECT_EQ(playback.times, (std::vector<float>{0.0f, 0.05f, 20.05f, 20.1f}));
    EXPECT_FALSE(engine.setTimeRequested);
}

TEST_F(FrameLoopTest, MusicIsResynchronisedOnceAfterThreeSeconds) {
    clock.now += 2950;
    run(4, 50);  // 2.95, 3.0 (not past 3), 3.05, 3.1
    ASSERT_EQ(playback.musicSeeks.size(), 1u);
    EXPECT_FLOAT_EQ(playback.musicSeeks[0], 3.05f - 0.01f);
    EXPECT_TRUE(state.musicSyncDone);
}

TEST_F(FrameLoopTest, MusicResyncHappensEvenWhenASeekLandsPastThreeSeconds) {
    right = true;
    run(8, 0);  // 0.5 ... 4.0
    ASSERT_EQ(playback.musicSeeks.size(), 1u);
    EXPECT_FLOAT_EQ(playback.musicSeeks[0], 3.5f - 0.01f);
}

TEST_F(FrameLoopTest, EscapeEndsBeforeTheFirstFrameWithCodeZero) {
    escape = true;
    EXPECT_EQ(run(5, 10), 0);
    EXPECT_TRUE(playback.times.empty());
}

TEST_F(FrameLoopTest, TheEndRequestEndsAfterThatFrameIsPresentedWithCodeZero) {
    playback.endAtFrame = 2;
    EXPECT_EQ(run(10, 10), 0);
    EXPECT_EQ(playback.times.size(), 3u);
}

TEST(DemoTime, IsTheSignedMillisecondDistanceInSeconds) {
    EXPECT_FLOAT_EQ(demoTime(1500, 1000), 0.5f);
    // Across the 32-bit wrap of the clock.
    EXPECT_FLOAT_EQ(demoTime(200, 0xffffff00u), 0.456f);
}

}  // namespace
}  // namespace app::testing
