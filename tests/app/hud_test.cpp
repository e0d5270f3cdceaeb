// What the authors' overlay says: time, frame rate, transport, tags with the current one marked, and the
// active scenes of each layer with their progress.

#include "app/hud.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/transport.h"
#include "demo/demo.h"
#include "platform/os/log_tail.h"

namespace app::testing {
namespace {

// Builds a scene with only a name and a time span; an end of -1 gives an open-ended scene, printed
// below as "from 4.00 s".
demo::Scene scene(const std::string& name, float start, float end) {
    demo::Scene s;
    s.name = name;
    s.start = start;
    s.end = end;
    return s;
}

TEST(Hud, StatusLinesShowTagsAndActiveScenesPerLayer) {
    demo::Demo played(nullptr);
    // The tags are given out of time order, but the expected lines list them by time, with ">" on
    // drop, the last tag at or before 9 s.
    played.timeTags = {{"drop", 8.0f}, {"intro", 0.0f}, {"outro", 20.0f}};
    // At 9 s, sky is (9 - 0) / (10 - 0) = 90% through; later starts at 12 s so it is not listed,
    // and forever shows only its start.
    played.layers = {{scene("sky", 0, 10), scene("later", 12, 14)}, {scene("forever", 4, -1)}};
    Hud hud(&played);
    Transport transport;
    // A Hud that has not seen a frame yet reports 0.0 fps.
    const std::vector<std::string> lines = hud.statusLines(9.0f, transport);
    const std::vector<std::string> expected = {
        "time 9.000 s   0.0 fps",
        "playing  1.00x",
        "  tag intro 0.00",
        "> tag drop 8.00",
        "  tag outro 20.00",
        "layer 0  sky  90%  (0.00 - 10.00 s)",
        "layer 1  forever  from 4.00 s",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Hud, FrameRateComesFromTheFrameTimes) {
    Hud hud(nullptr);
    Transport transport;
    // Five frames with a sleep between each pair make four measured gaps.
    for (int i = 0; i < 4; ++i) {
        hud.frame(0.0f, transport);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    hud.frame(0.0f, transport);
    // Four gaps of at least 20 ms each: at most 50 frames per second, and a real figure.
    EXPECT_LE(hud.framesPerSecond(), 50.0);
    EXPECT_GT(hud.framesPerSecond(), 1.0);
    EXPECT_EQ(hud.statusLines(1.5f, transport).size(), 2u) << "no demo: time and transport only";
}

TEST(Hud, ThePanelEndsWithTheLastPrintedLinesWarningsMarked) {
    Hud hud(nullptr);
    EXPECT_TRUE(hud.logLines().empty()) << "no log source";
    os::LogTail log;
    hud.setLogSource(&log);
    EXPECT_TRUE(hud.logLines().empty());
    std::string printed;
    for (size_t i = 0; i < Hud::kLogLines + 3; ++i) printed += "line " + std::to_string(i) + "\n";
    printed += "demoplayer: /d/s.as: not reloaded, the previous version keeps running:\nhalf a li";
    log.write(printed.data(), printed.size());
    const std::vector<os::LogLine> shown = hud.logLines();
    ASSERT_EQ(shown.size(), Hud::kLogLines);
    EXPECT_EQ(shown.front().text, "line 4") << "the last lines only, oldest first";
    EXPECT_FALSE(shown.front().warning);
    // The reload notice is the line flagged as a warning.
    EXPECT_EQ(shown.back().text, "demoplayer: /d/s.as: not reloaded, the previous version keeps running:");
    EXPECT_TRUE(shown.back().warning);
}

}  // namespace
}  // namespace app::testing
