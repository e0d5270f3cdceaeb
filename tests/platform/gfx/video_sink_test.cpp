// Videos written through ffmpeg: frames of any size make a playable file, and an ffmpeg that fails is
// reported to the writer (which a broken pipe must not kill) with nothing unplayable left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../common/command_run.h"
#include "../../data/test_files.h"
#include "platform/gfx/frame_sink.h"

namespace {

// What ffprobe says of the file's video stream: "width,height".
std::string videoSize(const std::string& path) {
    std::string out =
        test::runCommand(
            "ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 '" + path + "'")
            .output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(VideoSink, FramesWithOddSidesMakeAVideoOneRowAndColumnLarger) {
    if (!gfx::videoEncoderInstalled()) GTEST_SKIP() << "ffmpeg is not installed";
    test::TempDir dir;
    const std::string path = (dir / "odd.mp4").string();
    std::string error;
    const auto sink = gfx::createVideoSink(path, 10, error);
    ASSERT_TRUE(sink) << error;
    const std::vector<uint8_t> frame(33 * 17 * 4, 200);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sink->writeFrame(frame.data(), 33, 17, error)) << error;
    ASSERT_TRUE(sink->finish(error)) << error;
    EXPECT_EQ(videoSize(path), "34,18");
}

TEST(VideoSink, AFailingEncoderIsReportedAndLeavesNoFile) {
    if (!gfx::videoEncoderInstalled()) GTEST_SKIP() << "ffmpeg is not installed";
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(gfx::createVideoSink((dir / "missing" / "film.mp4").string(), 10, error));
    EXPECT_NE(error.find("the folder " + (dir / "missing").string() + " does not exist"), std::string::npos)
        << error;

    // ffmpeg writes a .png name as one picture and fails at the second frame, leaving a part of a file.
    const std::string path = (dir / "film.png").string();
    error.clear();
    const auto sink = gfx::createVideoSink(path, 10, error);
    ASSERT_TRUE(sink) << error;
    const std::vector<uint8_t> frame(64 * 64 * 4, 100);
    bool failed = false;
    for (int i = 0; i < 2000 && !failed; ++i) failed = !sink->writeFrame(frame.data(), 64, 64, error);
    if (!failed) failed = !sink->finish(error);
    EXPECT_TRUE(failed);
    EXPECT_NE(error.find("ffmpeg"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path)) << "a broken video is not left behind";
}

}  // namespace
