/*
 * Checks the sequence data the demo plays: curve values and curve records, camera paths (segment
 * lookup, linear and Hermite positions, projection, rescaling, records) and joystick recordings
 * played back into live pad state. Each test builds its data by hand or reads it from an
 * istringstream in the record layout, then calls the demo namespace's free functions and compares
 * with values worked out here. playSequence writes into the global demo::demoState, not into the
 * slot it is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "demo/camera_path.h"
#include "demo/curve.h"
#include "demo/demo_state.h"
#include "demo/joystick_sequence.h"

namespace {

using demo::CameraPath;
using demo::Curve;

// Value 0 at x 0 rises to 10 at x 1, both weights 1; smooth picks linear (0) or smoothed (1)
// blending.
Curve twoPointCurve(int smooth) {
    Curve c;
    c.smooth = smooth;
    c.points = {{0, 0, 1}, {1, 10, 1}};
    return c;
}

TEST(Curve, LinearAndSmoothedValues) {
    struct Case {
        int smooth;
        float x, expected;
    };
    // Smoothed values follow 3m² − 2m³. At m = 0.25 that is 0.1875 − 0.03125 = 0.15625, and times
    // the rise of 10 it gives 1.5625. At m = 0.5 it gives exactly 5, and points outside 0..1 give
    // 0.
    const Case cases[] = {
        {0, 0.25f, 2.5f}, {1, 0.25f, 1.5625f},  // m = 0.25, o = 0.15625
        {0, 0, 0},        {0, 1, 0},            // the last point only counts when it is also the first
        {0, -0.1f, 0},    {0, 1.1f, 0},        {1, 0.5f, 5},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(demo::evaluateCurve(twoPointCurve(c.smooth), c.x), c.expected)
            << c.smooth << " " << c.x;
    Curve held = twoPointCurve(1);
    held.points[0].weight = 0;  // a zero weight holds the first value over the segment
    EXPECT_FLOAT_EQ(demo::evaluateCurve(held, 0.9f), 0);
    EXPECT_EQ(demo::evaluateCurve(Curve{}, 0.5f), 0);
}

TEST(Curve, RecordVersions) {
    Curve v1, v2;
    // Version 1 goes straight to the point count, so smooth reads as 0; version 2 puts the smooth
    // flag before the count.
    std::istringstream one("1 2 0 0 1 1 10 1"), two("2 1 2 0 0 1 1 10 1");
    ASSERT_TRUE(demo::readCurve(one, v1));
    ASSERT_TRUE(demo::readCurve(two, v2));
    EXPECT_EQ(v1.smooth, 0);
    EXPECT_EQ(v2.smooth, 1);
    EXPECT_EQ(v2.points.size(), 2u);
    Curve cut;
    // The record claims three points after the smooth flag but holds only one, so reading must
    // fail.
    std::istringstream truncated("2 1 3 0 0 1");
    EXPECT_FALSE(demo::readCurve(truncated, cut));
}

CameraPath linearPath() {
    CameraPath p;
    p.mode = 0;
    p.keys.resize(3);
    const float times[] = {0, 10, 20};
    for (int i = 0; i < 3; ++i) {
        p.keys[i].interpolation = 0;
        p.keys[i].time = times[i];
        p.keys[i].position = {float(i) * 10, 0, 0};
        p.keys[i].fov = 45 + float(i) * 10;
    }
    return p;
}

TEST(CameraPath, SegmentsAndClamps) {
    const CameraPath p = linearPath();
    struct Case {
        float t;
        size_t start, end;
        float fraction;
    };
    // Times before the first key clamp to segment 0..1 at fraction 0. From the last key on, start
    // and end are both key 2 with fraction 0.
    const Case cases[] = {
        {-5, 0, 1, 0},    {0, 0, 1, 0},  {5, 0, 1, 0.5f},
        {10, 1, 2, 0},  // a key time starts the next segment
        {15, 1, 2, 0.5f}, {20, 2, 2, 0}, {99, 2, 2, 0},
    };
    for (const Case& c : cases) {
        const demo::Segment s = demo::segmentAt(p, c.t);
        EXPECT_EQ(s.start, c.start) << c.t;
        EXPECT_EQ(s.end, c.end) << c.t;
        EXPECT_FLOAT_EQ(s.fraction, c.fraction) << c.t;
    }
    EXPECT_FLOAT_EQ(demo::pathPosition(p, 5).x, 5);
    EXPECT_FLOAT_EQ(demo::pathPosition(p, 99).x, 20) << "beyond the last key the camera stays there";
}

TEST(CameraPath, HermiteMatchesTheSplineFormula) {
    CameraPath p = linearPath();
    for (auto& k : p.keys) k.interpolation = 2;
    p.keys[1].position = {10, 5, 0};
    // Segment 0..1 at s = 0.5: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125.
    // Tangents: t1 = 0.5 (p1 - p0) = (5, 2.5, 0) (start key: prev = p0), t2 = 0.5 (p2 - p0) = (10, 0, 0).
    const dx::Vector3 v = demo::pathPosition(p, 5);
    // Tracing h1·p0 + h3·t1 + h2·p1 + h4·t2 gives x = 0 + 0.625 + 5 − 1.25 = 4.375 and y = 0.3125
    // + 2.5 − 0 = 2.8125.
    EXPECT_NEAR(v.x, 0.5f * 0 + 0.125f * 5 + 0.5f * 10 - 0.125f * 10, 1e-5);
    EXPECT_NEAR(v.y, 0.5f * 0 + 0.125f * 2.5f + 0.5f * 5 - 0.125f * 0, 1e-5);
}

TEST(CameraPath, FovIsNarrowedOnWideScreens) {
    CameraPath p;
    p.keys.resize(1);
    p.keys[0].fov = 45;
    p.keys[0].position = {0, 0, -5};
    // At 4:3 the 45° fov stays. At 16:9, past the 1.5 the test splits on, the vertical fov is
    // 33.75°, three quarters of 45.
    for (float aspect : {4.0f / 3, 16.0f / 9}) {
        const demo::CameraView v = demo::cameraAt(p, 0, aspect);
        // A perspective matrix holds 1 / tan(fovY / 2) in _22.
        const float fovY = 2 * std::atan(1 / v.projection.m[1][1]) * 180 / 3.14159265f;
        EXPECT_NEAR(fovY, aspect > 1.5f ? 33.75f : 45.0f, 0.01f) << aspect;
        EXPECT_NEAR(v.projection.m[0][0], v.projection.m[1][1] / aspect, 1e-4);
    }
}

TEST(CameraPath, RescaleAndRecords) {
    CameraPath p = linearPath();
    // Keys at 10 and 20 move to 20 and 40; a negative argument returns false and leaves the times
    // alone.
    EXPECT_TRUE(demo::rescalePath(p, 20));
    EXPECT_FLOAT_EQ(p.keys[1].time, 20);
    EXPECT_FLOAT_EQ(p.keys[2].time, 40);
    EXPECT_FALSE(demo::rescalePath(p, -40));
    EXPECT_FLOAT_EQ(p.keys[2].time, 40);

    CameraPath fresh;
    EXPECT_EQ(fresh.mode, 1);
    ASSERT_EQ(fresh.keys.size(), 2u);
    EXPECT_EQ(fresh.keys[1].time, 30);

    CameraPath read;
    // A leading −1 marks a headed record carrying mode 3, target (7, 8, 9), fov 60 and aspect
    // scale 1.5. The bare record lacks these, so mode and fov fall back to 0 and 45.
    std::istringstream headed("-1 4 3 1  2 0 1  1 2 3  0 0 0  0 1 0  7 8 9  0.5 500 60 1.5");
    ASSERT_TRUE(demo::readPath(headed, read));
    EXPECT_EQ(read.mode, 3);
    EXPECT_FLOAT_EQ(read.targetA.z, 9);
    EXPECT_FLOAT_EQ(read.keys[0].fov, 60);
    EXPECT_FLOAT_EQ(read.keys[0].aspectScale, 1.5f);
    EXPECT_FLOAT_EQ(demo::pathTarget(read, 0).y, 8) << "mode 3 looks at the fixed target";
    std::istringstream bare("1  0 0 1  1 2 3  0 0 0  0 1 0  0.5 500");
    ASSERT_TRUE(demo::readPath(bare, read));
    EXPECT_EQ(read.mode, 0);
    EXPECT_FLOAT_EQ(read.keys[0].fov, 45) << "version 0 has no fov";
}

// Playback id 4 selects the live pad demoState.joystickStates[4]. The entries' own stamps (100,
// 300) never reach it; only the clock argument does.
TEST(JoystickPlayback, StatesFollowTheRecordingAndStampsTheLiveClock) {
    demo::SequenceSlot slot;
    slot.playbackId = 4;
    demo::SequenceEntry pressed, released;
    pressed.time = 1;
    pressed.state.buttons[0] = {true, 200, 100};
    pressed.state.axes[0] = 0.5f;
    released.time = 2;
    released.state.buttons[0] = {false, 200, 300};
    slot.entries = {pressed, released};
    auto& live = demo::demoState.joystickStates[4];

    demo::playSequence(slot, 0.5f, 1000);
    EXPECT_FALSE(live.buttons[0].pressed) << "before the first entry the pad is at rest";
    demo::playSequence(slot, 1.5f, 1500);
    EXPECT_TRUE(live.buttons[0].pressed);
    EXPECT_EQ(live.buttons[0].pressStamp, 1500) << "the press carries the live clock";
    EXPECT_EQ(live.axes[0], 0.5f);
    demo::playSequence(slot, 1.6f, 1600);
    EXPECT_EQ(live.buttons[0].pressStamp, 1500) << "held, not pressed again";
    demo::playSequence(slot, 9, 2500);
    EXPECT_FALSE(live.buttons[0].pressed);
    EXPECT_EQ(live.buttons[0].releaseStamp, 2500);
}

}  // namespace
