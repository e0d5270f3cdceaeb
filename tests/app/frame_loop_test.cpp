#include "app/frame_loop.h"

#include <vector>

#include "app/played_demo.h"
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

// Records what the loop asks of the played demo; can request a time jump or the end from inside a frame,
// as scripts do.
class RecordingDemo : public PlayedDemo {
public:
    bool loadDescription(const std::string&) override { return true; }
    void prepare() override {}
    void setTime(float seconds) override { times.push_back(seconds); }
    void positionMusic(float seconds) override { musicPositions.push_back(seconds); }
    void renderFrame() override {
        const size_t frame = times.size() - 1;
        if (frame == jumpAtFrame) {
            engine.setTimeRequested = true;
            engine.setTimeValue = jumpTo;
        }
        if (frame == endAtFrame) engine.endRequested = true;
    }

    // The music positions asked for, in order.
    std::vector<float> times, musicPositions;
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
        return runFrameLoop(played, state, [&](int& code) {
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
    RecordingDemo played;
    FrameLoopState state;
};

TEST_F(FrameLoopTest, TimeFollowsTheClockWithoutKeys) {
    EXPECT_EQ(run(3, 40), -7);
    EXPECT_EQ(played.times, (std::vector<float>{0.0f, 0.04f, 0.08f}));
    EXPECT_TRUE(played.musicPositions.empty());
}

TEST_F(FrameLoopTest, HeldRightAdvancesHalfASecondPerFrameOnTopOfRealTime) {
    right = true;
    run(3, 100);
    EXPECT_EQ(played.times, (std::vector<float>{0.5f, 1.1f, 1.7f}));
    // Every seeking frame positions the music at that frame's time.
    EXPECT_EQ(played.musicPositions, played.times);
}

TEST_F(FrameLoopTest, HeldLeftGoesBackAndStopsAtZero) {
    clock.now += 1200;  // demo time 1.2 s
    left = true;
    run(4, 0);
    EXPECT_EQ(played.times, (std::vector<float>{0.7f, 0.2f, 0.0f, 0.0f}));
    EXPECT_EQ(played.musicPositions, played.times);
}

TEST_F(FrameLoopTest, RightWinsWhenBothArrowsAreHeld) {
    left = right = true;
    run(2, 0);
    EXPECT_EQ(played.times, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(FrameLoopTest, ATimeJumpShowsFromTheNextFrame) {
    played.jumpAtFrame = 1;
    played.jumpTo = 20.0f;
    run(4, 50);
    // Frame 1 still runs at its own time; the jump is taken at its end, so frame 2 is 20 s plus one step.
    EXPECT_EQ(played.times, (std::vector<float>{0.0f, 0.05f, 20.05f, 20.1f}));
    EXPECT_FALSE(engine.setTimeRequested);
}

TEST_F(FrameLoopTest, MusicIsResynchronisedOnceAfterThreeSeconds) {
    clock.now += 2950;
    run(4, 50);  // 2.95, 3.0 (not past 3), 3.05, 3.1
    // No key was pressed: the one position asked for is the re-sync, 10 ms behind the frame's time.
    ASSERT_EQ(played.musicPositions.size(), 1u);
    EXPECT_FLOAT_EQ(played.musicPositions[0], 3.05f - 0.01f);
    EXPECT_TRUE(state.musicSyncDone);
}

TEST_F(FrameLoopTest, ALockStepRenderNeverMovesItsMusicAtThreeSeconds) {
    engine.offline = true;
    clock.now += 2950;
    run(4, 50);
    engine.offline = false;
    EXPECT_TRUE(played.musicPositions.empty()) << "the music is mixed in step with the frames already";
    EXPECT_TRUE(state.musicSyncDone);
}

TEST_F(FrameLoopTest, MusicResyncHappensEvenWhenASeekLandsPastThreeSeconds) {
    right = true;
    run(8, 0);  // 0.5 ... 4.0
    // Each frame positions the music at its time; the frame at 3.5 adds the one re-sync right after.
    std::vector<float> expected;
    for (float t : played.times) {
        expected.push_back(t);
        if (t == 3.5f) expected.push_back(3.5f - 0.01f);
    }
    ASSERT_EQ(played.musicPositions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(played.musicPositions[i], expected[i]) << i;
}

TEST_F(FrameLoopTest, EscapeEndsBeforeTheFirstFrameWithCodeZero) {
    escape = true;
    EXPECT_EQ(run(5, 10), 0);
    EXPECT_TRUE(played.times.empty());
}

TEST_F(FrameLoopTest, TheEndRequestEndsAfterThatFrameIsPresentedWithCodeZero) {
    played.endAtFrame = 2;
    EXPECT_EQ(run(10, 10), 0);
    EXPECT_EQ(played.times.size(), 3u);
}

TEST(DemoTime, IsTheSignedMillisecondDistanceInSeconds) {
    EXPECT_FLOAT_EQ(demoTime(1500, 1000), 0.5f);
    // Across the 32-bit wrap of the clock.
    EXPECT_FLOAT_EQ(demoTime(200, 0xffffff00u), 0.456f);
}

}  // namespace
}  // namespace app::testing
