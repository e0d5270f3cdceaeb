// The 1024-bin spectrum of what a music channel last played.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "generated_audio.h"
#include "platform/sound/mixer.h"

namespace sound {
namespace {

struct Peak {
    size_t bin;
    float magnitude;
};

Peak spectrumPeakOf(const test::Bytes& wav, double playSeconds, float volume = 1.0f) {
    Mixer mixer;
    std::string error;
    Handle music = mixer.createStream(wav.data(), wav.size(), error);
    EXPECT_NE(music, 0u) << error;
    mixer.slideAttributes(music, Attributes{{}, volume, {}}, 0);
    mixer.play(music, false);
    std::vector<float> out(2 * size_t(playSeconds * 44100));
    mixer.render(out.data(), out.size() / 2);
    SpectrumBins bins{};
    EXPECT_TRUE(mixer.spectrum(music, bins));
    auto top = std::max_element(bins.begin(), bins.end());
    return {size_t(top - bins.begin()), *top};
}

// Bin k is centred on k x 44100 / 2048 Hz, so a tone lands in the bin nearest f x 2048 / 44100.
TEST(SoundSpectrum, PeakLandsInTheBinOfTheTone) {
    for (double hz : {440.0, 1000.0, 5000.0, 12345.0}) {
        size_t expected = size_t(std::lround(hz * 2048.0 / 44100.0));
        Peak p = spectrumPeakOf(test::sineWav(hz, 0.5, 44100, 2, 0.5), 0.25);
        EXPECT_EQ(p.bin, expected) << hz;
        // A 0.5 sine reads 0.5 on its bin's centre and no less than about 0.42 between two bins.
        EXPECT_GT(p.magnitude, 0.4f) << hz;
        EXPECT_LT(p.magnitude, 0.52f) << hz;
    }
}

TEST(SoundSpectrum, FollowsTheChannelVolumeAndIsZeroBeforePlaying) {
    test::Bytes wav = test::sineWav(1000.0, 0.5);
    EXPECT_NEAR(spectrumPeakOf(wav, 0.25, 0.5f).magnitude, 0.5f * spectrumPeakOf(wav, 0.25).magnitude, 1e-3);

    Mixer mixer;
    std::string error;
    Handle music = mixer.createStream(wav.data(), wav.size(), error);
    SpectrumBins bins;
    bins.fill(1.0f);
    ASSERT_TRUE(mixer.spectrum(music, bins));
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
    EXPECT_FALSE(mixer.spectrum(0, bins));
}

}  // namespace
}  // namespace sound

namespace sound {
namespace {

// Silence up to 1 s, then a 1 kHz tone: mixed exactly up to 1 s, the mixed frames alone hold nothing of
// the tone; a window centred on the mix position, half of it from the decoded frames ahead, holds it.
TEST(SoundSpectrum, ALookAheadCentresTheWindowOnTheMixPosition) {
    std::vector<float> frames(2 * 88200, 0.0f);
    for (size_t i = 44100; i < 88200; ++i)
        frames[2 * i] = frames[2 * i + 1] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0));
    const test::Bytes wav = test::encode(frames, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    Mixer mixer;
    std::string error;
    const Handle music = mixer.createStream(wav.data(), wav.size(), error);
    ASSERT_NE(music, 0u) << error;
    ASSERT_TRUE(mixer.play(music, false));
    std::vector<float> out(2 * 44100);
    mixer.render(out.data(), 44100);
    const size_t bin = size_t(std::lround(1000.0 * 2048.0 / 44100.0));
    SpectrumBins behind, centred;
    ASSERT_TRUE(mixer.spectrum(music, behind));
    ASSERT_TRUE(mixer.spectrum(music, centred, kFftSize / 2));
    EXPECT_LT(behind[bin], 0.01f);
    EXPECT_GT(centred[bin], 0.1f);
    size_t loudest = 0;
    for (size_t i = 0; i < centred.size(); ++i)
        if (centred[i] > centred[loudest]) loudest = i;
    EXPECT_EQ(loudest, bin);
}

}  // namespace
}  // namespace sound
