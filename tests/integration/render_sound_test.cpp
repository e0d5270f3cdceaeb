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

// 16-bit stereo WAV: silence with a 2 ms full-scale click wherever `clickAt(t)` holds.
template <typename ClickAt>
std::string clickTrack(double seconds, ClickAt clickAt) {
    const int frames = int(seconds * kRate);
    std::string pcm;
    for (int f = 0; f < frames; ++f) {
        const int16_t v = clickAt(double(f) / kRate) ? 30000 : 0;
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
    test::writeFile(dir / "click.wav", clickTrack(12, [](double t) { return std::fmod(t, 0.5) < 0.002; }));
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

// The onsets of the clicks in the left channel: the first loud sample after a quiet stretch, in seconds.
std::vector<double> clickOnsets(const std::vector<int16_t>& left) {
    std::vector<double> onsets;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 10000 && (onsets.empty() || double(i) / kRate - onsets.back() > 0.25))
            onsets.push_back(double(i) / kRate);
    }
    return onsets;
}

// The music's time is the demo's: music started by a scene plays from the demo time of the call, and a
// render that starts later than 0 hears the music where playing from 0 would have put it. Every case
// renders at 10 fps; one scene logs each frame's time, another starts music whose one click lies 0.5 s
// (or 4 s) into it.
TEST(RenderSound, TheDemoClockAndTheMusicStayTogetherWhereverMusicStartsAndTheRenderBegins) {
    const struct {
        const char* name;
        const char* entry;       // the entry point that starts the music
        const char* musicStart;  // its scene's start in the description
        double clickAt;          // seconds into the music
        const char* range;       // of the render
        double firstTime;        // of the film
        double heardAt;          // seconds into the film
    } cases[] = {
        {"a scene from 2 s begins it", "begin", "2", 0.5, "--to 3", 0.0, 2.5},
        {"an init starts it, the render from 3 s", "init", "0", 4.0, "--from 3 --to 5", 3.0, 1.0},
        {"a scene from 0 begins it, the render from 3 s", "begin", "0", 4.0, "--from 3 --to 5", 3.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (const char* picture : {"splash.jpg", "loader.jpg", "loader_bar.jpg"})
            test::writeFile(dir / picture,
                            test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/" + picture));
        const double clickAt = c.clickAt;
        test::writeFile(dir / "click.wav",
                        clickTrack(6, [clickAt](double t) { return t >= clickAt && t < clickAt + 0.002; }));
        test::writeFile(dir / "music.as", std::string("void ") + c.entry +
                                              "() { startMusic('click.wav'); }\nvoid render(float t) {}\n");
        test::writeFile(dir / "clock.as", "void render(float t) { logPrint1f('t', t); }\n");
        test::writeFile(dir / "main.demo",
                        std::string("5\n{LAYER\n{SCENE\nclock clock.as 0 -1 0 0 0\n}SCENE\n") +
                            "{SCENE\nmusic music.as " + c.musicStart +
                            " -1 0 0 0\n}SCENE\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n"
                            "{LIGHTS\n}LIGHTS\n");
        ASSERT_EQ(runIn(dir, "'" + std::string(DEMOPLAYER_PATH) +
                                 "' main.demo --headless --size 64x48 --render frames --fps 10 " + c.range),
                  0)
            << test::readFile(dir / "log.txt");

        const std::string log = test::readFile(dir / "log.txt");
        std::vector<double> times;
        for (size_t at = log.find("t "); at != std::string::npos; at = log.find("\nt ", at + 1))
            times.push_back(std::atof(log.c_str() + at + (log[at] == '\n' ? 3 : 2)));
        ASSERT_FALSE(times.empty()) << log;
        for (size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(times[k], c.firstTime + 0.1 * double(k), 1e-3) << "frame " << k << "\n" << log;
        const std::vector<double> onsets = clickOnsets(leftChannel(test::readFile(dir / "frames.wav")));
        ASSERT_EQ(onsets.size(), 1u) << log;
        EXPECT_NEAR(onsets[0], c.heardAt, 1024.0 / kRate);
    }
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
    const std::vector<double> onsets = clickOnsets(left);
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
