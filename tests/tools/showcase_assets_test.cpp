// The showcase's pictures and music are made by tools/showcase_art: what is committed is what the tool
// makes, and the music keeps the timing the showcase's scenes are written against.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../data/test_files.h"
#include "platform/sound/source_module.h"

namespace {

const std::filesystem::path kShowcase = DP_SOURCE_DIR "/examples/showcase";

TEST(ShowcaseAssets, AreWhatTheToolMakes) {
    test::TempDir made;
    const std::string command = std::string(SHOWCASE_ART_PATH) + " " + made.path().string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* file : {"fonts/pixel.png", "fonts/pixel.mini", "sprites/atlas4.png",
                             "sprites/atlas9.png", "sprites/bar.png", "music/showcase.mod"})
        EXPECT_EQ(test::readFile(made / file), test::readFile(kShowcase / file))
            << file << " differs from what tools/showcase_art makes: run it on examples/showcase again";
}

// The scenes flash on the kick (instrument 1) and name 8 s the drop: the music lasts 30 s at 120 BPM, with
// kicks on every beat from the build-up bar at 6 s to 27.5 s and a last one at 28 s.
TEST(ShowcaseAssets, MusicLastsThirtySecondsWithTheKickOnTheBeats) {
    const std::string bytes = test::readFile(kShowcase / "music/showcase.mod");
    std::string error;
    auto module = sound::ModuleSource::open(bytes.data(), bytes.size(), {}, error);
    ASSERT_TRUE(module) << error;
    constexpr int64_t kRate = 44100, kBeat = kRate / 2;
    std::vector<sound::Strike> strikes;
    std::vector<float> buffer(2 * 4096);
    int64_t frames = 0;
    for (size_t got; (got = module->read(buffer.data(), 4096, &strikes)) > 0;) frames += int64_t(got);
    EXPECT_NEAR(double(frames) / kRate, 30.0, 0.05);

    std::vector<int64_t> kicks, expected;
    for (const sound::Strike& s : strikes)
        if (s.instrument == 1) kicks.push_back(s.frame);
    for (int beat = 12; beat <= 56; ++beat) expected.push_back(beat * kBeat);  // 6 s to 28 s
    ASSERT_EQ(kicks.size(), expected.size());
    // Within a frame of a 30 fps render: the tracker's ticks are whole frames of sound (918 for the
    // 918.75 a tick lasts at 120 BPM), so the kicks run ahead of the half-second grid by up to 24 ms
    // at the end.
    for (size_t i = 0; i < kicks.size(); ++i)
        EXPECT_NEAR(double(kicks[i]), double(expected[i]), kRate / 30.0) << "kick " << i;
}

}  // namespace
