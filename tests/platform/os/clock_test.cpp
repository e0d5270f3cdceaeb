/*
 * Checks the os helpers' replaceable process-wide sources. A fixed-step clock advances only when
 * nextFrame is called, and useClock and useKeySource install a clock or key source that every
 * later timeGetTime or keyDown call reads until nullptr restores the default. The last test covers
 * the single stderr line a message box becomes.
 */
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include "platform/os/keys.h"
#include "platform/os/message_box.h"

namespace {

TEST(FixedStepClock, FrameNReadsNOverFpsSecondsAfterItsStart) {
    struct Case {
        double fps;
        int frame;
        uint32_t ms;
    };
    // The expected time is the start plus frame * 1000 / fps, rounded to the nearest millisecond.
    // At 30 fps, frame 1 is 1033.3, giving 1033, and frame 2 is 1066.7, giving 1067; at 25 fps,
    // frame 3 is 1000 + 120 = 1120.
    const Case cases[] = {{30, 0, 1000}, {30, 1, 1033}, {30, 2, 1067}, {30, 30, 2000}, {30, 59, 2967},
                          {25, 3, 1120}, {60, 1, 1017}, {1000, 7, 1007}};
    for (const Case& c : cases) {
        // The second argument is the reading in milliseconds at frame 0.
        os::FixedStepClock clock(c.fps, 1000);
        for (int i = 0; i < c.frame; ++i) clock.nextFrame();
        EXPECT_EQ(clock.milliseconds(), c.ms) << c.fps << " fps, frame " << c.frame;
    }
}

TEST(Clock, TheProcessClockCanBeReplacedAndPutBack) {
    os::FixedStepClock fixed(10, 5000);
    os::useClock(&fixed);
    EXPECT_EQ(os::timeGetTime(), 5000u);
    fixed.nextFrame();
    EXPECT_EQ(os::timeGetTime(), 5100u);
    os::useClock(nullptr);
    const uint32_t a = os::timeGetTime();
    const uint32_t b = os::timeGetTime();
    // Casting the unsigned difference to int32_t turns a backwards step into a negative value that
    // the second check catches.
    EXPECT_LE(int32_t(b - a), 1000);  // the real, monotonic clock again
    EXPECT_GE(int32_t(b - a), 0);
}

TEST(Keys, NothingIsDownWithoutAKeySource) {
    os::useKeySource(nullptr);
    EXPECT_FALSE(os::keyDown(os::Key::Escape));
    // The lambda captures `right` by reference, so the key source reads its current value on each
    // keyDown call.
    bool right = true;
    os::ScriptedKeys keys([&](os::Key key) { return key == os::Key::Right && right; });
    os::useKeySource(&keys);
    EXPECT_TRUE(os::keyDown(os::Key::Right));
    EXPECT_FALSE(os::keyDown(os::Key::Left));
    os::useKeySource(nullptr);
    EXPECT_FALSE(os::keyDown(os::Key::Right));
}

TEST(MessageBox, TheStderrLineFoldsLineBreaks) {
    EXPECT_EQ(os::messageLine("Exiting Demo (Failure)", "Failed to create DirectX device:\nInvalid call\n"),
              "Exiting Demo (Failure): Failed to create DirectX device: Invalid call");
    EXPECT_EQ(os::messageLine("Error", "Error loading demo"), "Error: Error loading demo");
}

}  // namespace
