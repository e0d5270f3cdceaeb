// An offline render carries the demo's sound in step with its pictures: a music of clicks every half
// second, rendered for ten seconds, has every click in the written sound within one mixing block of its
// demo time, from the first to the last (no drift).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "../data/test_files.h"

namespace {

constexpr int kRate = 44100;

void appendLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// 16-bit stereo WAV: silence with a 2 ms full-scale click at every multiple of `period` seconds.
std::string clickTrack(double seconds, double period) {
    const int frames = int(seconds * kRate);
    std::string pcm;
    for (int f = 0; f < frames; ++f) {
        const double t = double(f) / kRate;
        const double phase = std::fmod(t, period);
        const int16_t v = phase < 0.002 ? 30000 : 0;
        appendLE(pcm, uint16_t(v), 2);
        appendLE(pcm, uint16_t(v), 2);
    }
    std::string wav = "RIFF";
    appendLE(wav, uint32_t(36 + pcm.size()), 4);
    wav += "WAVEfmt ";
    appendLE(wav, 16, 4);
    appendLE(wav, 1, 2);
    appendLE(wav, 2, 2);
    appendLE(wav, kRate, 4);
    appendLE(wav, kRate * 4, 4);
    appendLE(wav, 4, 2);
    appendLE(wav, 16, 2);
    wav += "data";
    appendLE(wav, uint32_t(pcm.size()), 4);
    return wav + pcm;
}

// The left channel of a 16-bit stereo WAV written by the player.
std::vector<int16_t> leftChannel(const std::string& wav) {
    std::vector<int16_t> out;
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        const uint32_t size = uint8_t(wav[at + 4]) | uint8_t(wav[at + 5]) << 8 | uint8_t(wav[at + 6]) << 16 |
                              uint32_t(uint8_t(wav[at + 7])) << 24;
        if (wav.compare(at, 4, "data") == 0) {
            for (size_t i = at + 8; i + 4 <= at + 8 + size && i + 4 <= wav.size(); i += 4)
                out.push_back(int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8));
            break;
        }
        at += 8 + size;
    }
    return out;
}

// A demo whose one scene plays a click track from its start.
void writeClickDemo(const test::TempDir& dir) {
    for (const char* picture : {"splash.jpg", "loader.jpg", "loader_bar.jpg"})
        test::writeFile(dir / picture,
                        test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/" + picture));
    test::writeFile(dir / "click.wav", clickTrack(12, 0.5));
    test::writeFile(dir / "music.as", "void begin() { startMusic('click.wav'); }\nvoid render(float t) {}\n");
    test::writeFile(dir / "main.demo",
                    "5\n{LAYER\n{SCENE\nmusic music.as 0 -1 0 0 0\n}SCENE\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n"
                    "{LIGHTS\n}LIGHTS\n");
}

// Runs a shell command in `dir`; its output goes to log.txt there.
int runIn(const test::TempDir& dir, const std::string& command) {
    const int status =
        std::system(("cd '" + dir.path().string() + "' && " + command + " > log.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderSound, ClicksLandOnTheirDemoTimes) {
    test::TempDir dir;
    writeClickDemo(dir);
    ASSERT_EQ(runIn(dir, "'" + std::string(DEMOPLAYER_PATH) +
                             "' main.demo --headless --mode 800x600 --render frames --fps 30 --to 10"),
              0)
        << test::readFile(dir / "log.txt");

    const std::vector<int16_t> left = leftChannel(test::readFile(dir / "frames.wav"));
    ASSERT_GE(left.size(), size_t(9.9 * kRate)) << test::readFile(dir / "log.txt");
    // Onsets: the first loud sample after a quiet stretch.
    std::vector<double> onsets;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 10000 && (onsets.empty() || double(i) / kRate - onsets.back() > 0.25))
            onsets.push_back(double(i) / kRate);
    }
    ASSERT_EQ(onsets.size(), 20u);
    const double block = 1024.0 / kRate;  // one mixing block
    for (size_t k = 0; k < onsets.size(); ++k)
        EXPECT_NEAR(onsets[k], 0.5 * double(k), block) << "click " << k;
}

// The click demo's one scene runs open-ended: without --to the render lasts as long as its music.
TEST(RenderSound, AWholeDemoRenderOfOpenEndedScenesStopsWithTheMusic) {
    test::TempDir dir;
    writeClickDemo(dir);
    ASSERT_EQ(runIn(dir, "'" + std::string(DEMOPLAYER_PATH) +
                             "' main.demo --headless --size 64x48 --render frames --fps 10"),
              0)
        << test::readFile(dir / "log.txt");
    const std::string log = test::readFile(dir / "log.txt");
    EXPECT_NE(log.find("(the end of the music)"), std::string::npos) << log;
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "frames"))
        frames += entry.path().extension() == ".png";
    EXPECT_EQ(frames, 120) << "12 s of music at 10 fps";
}

TEST(RenderSound, AVideoCarriesTheSound) {
    test::TempDir dir;
    writeClickDemo(dir);
    ASSERT_EQ(runIn(dir, "'" + std::string(DEMOPLAYER_PATH) +
                             "' main.demo --headless --mode 800x600 --render film.mp4 --fps 25 --to 2"),
              0)
        << test::readFile(dir / "log.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "film.mp4.sound.wav")) << "the sound goes into the video";
    ASSERT_EQ(
        runIn(dir, "ffprobe -v error -show_entries stream=codec_type:format=duration -of csv=p=0 film.mp4"),
        0);
    const std::string streams = test::readFile(dir / "log.txt");
    EXPECT_NE(streams.find("video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
    // The film is as long as the render: 50 frames at 25 per second.
    const double duration = std::atof(streams.substr(streams.rfind('\n', streams.size() - 2) + 1).c_str());
    EXPECT_NEAR(duration, 2.0, 0.1) << streams;
}

}  // namespace
