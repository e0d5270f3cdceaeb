// Music at another speed: the pitch and the position follow the rate, and rate 1 is untouched.

#include <gtest/gtest.h>

#include <cmath>

#include "generated_audio.h"
#include "platform/sound/mixer.h"

namespace sound {
namespace {

// RMS difference between the left channel (from output frame 8 on, after the interpolation has real
// frames on both sides) and a 0.5 amplitude sine of `frequency` read at source frame `from - 1 + i * rate`.
double sineError(const std::vector<float>& stereo, double frequency, int64_t from, double rate) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 8; i < stereo.size() / 2; ++i, ++n) {
        const double source = double(from) - 1.0 + double(i) * rate;
        const double expected = 0.5 * std::sin(2.0 * M_PI * frequency * source / 44100.0);
        sum += (stereo[2 * i] - expected) * (stereo[2 * i] - expected);
    }
    return std::sqrt(sum / double(n));
}

TEST(SoundMusicRate, PitchAndPositionFollowTheRate) {
    const test::Bytes file = test::sineWav(441.0, 4.0);
    for (double rate : {0.25, 0.5, 2.0, 4.0}) {
        Mixer mixer;
        std::string error;
        const Handle stream = mixer.createStream(file.data(), file.size(), error);
        ASSERT_NE(stream, 0u) << error;
        const int64_t start = 10000;
        ASSERT_TRUE(mixer.setPosition(stream, framesToBytes(start)));
        ASSERT_TRUE(mixer.setMusicRate(stream, rate));
        ASSERT_TRUE(mixer.play(stream, false));
        std::vector<float> out(2 * 4000);
        mixer.render(out.data(), 4000);
        EXPECT_LT(sineError(out, 441.0, start, rate), 2e-3) << "rate " << rate;
        EXPECT_EQ(mixer.position(stream), framesToBytes(start + int64_t(4000 * rate))) << "rate " << rate;
    }
}

TEST(SoundMusicRate, RateOneIsTheRecordingAndOnlyMusicTakesARate) {
    const test::Bytes file = test::sineWav(441.0, 1.0);
    Mixer mixer;
    std::string error;
    const Handle stream = mixer.createStream(file.data(), file.size(), error);
    ASSERT_TRUE(mixer.setMusicRate(stream, 3.0));
    ASSERT_TRUE(mixer.setMusicRate(stream, 1.0));
    ASSERT_TRUE(mixer.play(stream, false));
    std::vector<float> out(2 * 441);
    mixer.render(out.data(), 441);
    // The file's 16-bit samples over 32768, the scale at which the 16-bit output gives them back.
    for (size_t i = 0; i < 441; ++i)
        ASSERT_FLOAT_EQ(out[2 * i],
                        float(std::round(0.5 * std::sin(2.0 * M_PI * double(i) / 100.0) * 32767) / 32768))
            << "frame " << i;
    EXPECT_FALSE(mixer.setMusicRate(0, 2.0));
    const Handle sample = mixer.loadSample(file.data(), file.size(), 1, error);
    EXPECT_FALSE(mixer.setMusicRate(sample, 2.0)) << "samples have their frequency";
}

}  // namespace
}  // namespace sound
