// Sync to the sample, rendered offline: a module strikes its instrument on rows 0, 16, 32 and 48 (speed 6,
// 125 BPM: a row is 0.12 s, so the strikes are at 0, 1.92, 3.84 and 5.76 s, each exactly on a frame of a
// 25 fps render). Every frame's report has age = frame time - the last strike's time within a
// millisecond, across the 3-second mark, and a strike on a frame's time is reported on that frame with
// age 0.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "../data/test_files.h"
#include "../platform/sound/generated_audio.h"

namespace {

TEST(StrikeSync, EveryFrameReportsTheLastStrikeWithItsExactAge) {
    test::TempDir dir;
    for (const char* picture : {"splash.jpg", "loader.jpg", "loader_bar.jpg"})
        test::writeFile(dir / picture,
                        test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/" + picture));
    const sound::test::Bytes mod = sound::test::tinyMod(
        {{0, 0, 1, 428, -1}, {16, 0, 1, 428, -1}, {32, 0, 1, 428, -1}, {48, 0, 1, 428, -1}});
    test::writeFile(dir / "beat.mod", std::string(mod.begin(), mod.end()));
    test::writeFile(dir / "beat.as",
                    "void begin() { startMusic('beat.mod'); musicSyncChannel(1); }\n"
                    "void render(float t) {\n"
                    "  float age, note, volume;\n"
                    "  float hit = musicChannelGetinfo(1, age, note, volume);\n"
                    "  logPrintf3f('REPORT %f %f %f', t, hit, age);\n"
                    "}\n");
    test::writeFile(dir / "main.demo",
                    "5\n{LAYER\n{SCENE\nbeat beat.as 0 -1 0 0 0\n}SCENE\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n"
                    "{LIGHTS\n}LIGHTS\n");
    const std::string command =
        "cd '" + dir.path().string() + "' && '" + DEMOPLAYER_PATH +
        "' main.demo --headless --size 32x24 --render frames --fps 25 --to 7 > log.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = test::readFile(dir / "log.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    const double strikes[] = {0.0, 1.92, 3.84, 5.76};
    std::istringstream lines(log);
    std::string line;
    int reports = 0, onStrikeFrames = 0;
    while (std::getline(lines, line)) {
        const size_t at = line.find("REPORT ");
        if (at == std::string::npos) continue;
        double t = 0, hit = 0, age = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "REPORT %lf %lf %lf", &t, &hit, &age), 3) << line;
        ++reports;
        double last = -1;
        for (double s : strikes)
            if (s <= t + 1e-9) last = s;
        ASSERT_EQ(hit, 1.0) << "t " << t << ": the strike at 0 is heard from the first frame on";
        EXPECT_NEAR(age, t - last, 0.001) << "t " << t;
        if (std::abs(t - last) < 1e-6) {
            EXPECT_EQ(age, 0.0) << "a strike on the frame's time is reported on that frame: t " << t;
            ++onStrikeFrames;
        }
    }
    EXPECT_EQ(reports, 175) << "7 s at 25 fps\n" << log;
    EXPECT_EQ(onStrikeFrames, 4);
}

}  // namespace

namespace {

// A 1 kHz stream, rendered offline: on every frame, from the first, the loudest of 64 bands is the one
// holding 1 kHz (bins of 44100 / 2048 Hz, 16 to a band: 1 kHz is bin 46, in band 2).
TEST(StrikeSync, AToneSpectrumPeaksInItsBandOnEveryFrame) {
    test::TempDir dir;
    for (const char* picture : {"splash.jpg", "loader.jpg", "loader_bar.jpg"})
        test::writeFile(dir / picture,
                        test::readFile(std::string(DP_SOURCE_DIR) + "/examples/showcase/" + picture));
    const sound::test::Bytes wav = sound::test::sineWav(1000.0, 4.0);
    test::writeFile(dir / "tone.wav", std::string(wav.begin(), wav.end()));
    test::writeFile(dir / "tone.as",
                    "void begin() { startMusic('tone.wav'); }\n"
                    "void render(float t) {\n"
                    "  int bands = 64;\n"
                    "  float best = -1;\n"
                    "  float at = -1;\n"
                    "  for (int b = 0; b < bands; b++) {\n"
                    "    float v = musicGetSpectrumInfo(b, bands);\n"
                    "    if (v > best) { best = v; at = b; }\n"
                    "  }\n"
                    "  logPrintf2f('PEAK %f %f', t, at);\n"
                    "}\n");
    test::writeFile(dir / "main.demo",
                    "5\n{LAYER\n{SCENE\ntone tone.as 0 -1 0 0 0\n}SCENE\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n"
                    "{LIGHTS\n}LIGHTS\n");
    const std::string command =
        "cd '" + dir.path().string() + "' && '" + DEMOPLAYER_PATH +
        "' main.demo --headless --size 32x24 --render frames --fps 25 --to 3.5 > log.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = test::readFile(dir / "log.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    std::istringstream lines(log);
    std::string line;
    int frames = 0;
    while (std::getline(lines, line)) {
        const size_t at = line.find("PEAK ");
        if (at == std::string::npos) continue;
        double t = 0, band = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "PEAK %lf %lf", &t, &band), 2) << line;
        EXPECT_EQ(band, 2.0) << "t " << t;
        ++frames;
    }
    EXPECT_EQ(frames, 88) << "3.5 s at 25 fps\n" << log;
}

}  // namespace
