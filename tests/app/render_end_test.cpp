// Where offline renders stop, and the progress line they print on the way.

#include "app/render_end.h"

#include <gtest/gtest.h>

#include "app/render_progress.h"

namespace app::testing {
namespace {

TEST(RenderEnd, ToThenTimelineThenMusicThenTheFallback) {
    struct Case {
        const char* name;
        std::optional<double> to;
        std::optional<float> timeline;
        double music;
        double end;
        const char* reason;
    };
    const Case cases[] = {
        {"--to cuts the demo short", 4.0, 12.0f, 30.0, 4.0, "--to"},
        {"--to past the end is kept", 20.0, 12.0f, 0.0, 20.0, "--to"},
        {"the last scene's end before the music's", std::nullopt, 12.0f, 30.0, 12.0, "last scene"},
        {"open-ended scenes run to the music's end", std::nullopt, std::nullopt, 30.0, 30.0, "music"},
        {"neither: the fallback from --from", std::nullopt, std::nullopt, 0.0, 12.0, "no end known"},
    };
    for (const Case& c : cases) {
        // Every case uses --from 2.0 and a fallback length of 10.0, which is where the last case's
        // 12.0 comes from (2 + 10). A music length of 0.0 counts as no music.
        const RenderEnd end = renderEnd(c.to, c.timeline, c.music, 2.0, 10.0);
        EXPECT_DOUBLE_EQ(end.seconds, c.end) << c.name;
        // The reason is matched as a substring, so its wording around the key phrase is free to
        // change.
        EXPECT_NE(end.reason.find(c.reason), std::string::npos) << c.name << ": " << end.reason;
    }
}

TEST(RenderEnd, FramesStartAtFromAndStopBeforeTheEnd) {
    // 12 s from 0 at 30 fps gives 12 × 30 = 360 frames; the end is exclusive, so no 361st frame at
    // t = 12.
    EXPECT_EQ(framesBetween(0.0, 12.0, 30.0), 360);
    EXPECT_EQ(framesBetween(1.5, 12.0, 25.0), 263) << "10.5 s at 25 fps is 262.5 frames: the half counts";
    // A third of a second times 30 is about 10 in floating point and must not become 11.
    EXPECT_EQ(framesBetween(0.0, 1.0 / 3.0, 30.0), 10) << "no eleventh frame from rounding";
    // A --from after the end is not an error or zero frames; it still renders one frame.
    EXPECT_EQ(framesBetween(20.0, 12.0, 30.0), 1) << "a start past the end still gives its one frame";
}

TEST(RenderProgress, LineShowsFrameTimeSpeedAndTimeLeft) {
    // The fields are frame, frame count, time, speed and seconds left; 3.2 seconds left prints as
    // "4 s", rounded up.
    EXPECT_EQ(progressText({120, 300, 4.0, 1.9, 3.2}), "frame 120/300  t 4.00 s  1.90x real time  4 s left");
    // A speed of 0.0 means not measured yet, so both the speed and the time left are left off the
    // line.
    EXPECT_EQ(progressText({1, 300, 0.0, 0.0, 0.0}), "frame 1/300  t 0.00 s")
        << "no speed before it is measured";
}

}  // namespace
}  // namespace app::testing
