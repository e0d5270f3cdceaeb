// Samples: decoded once, played on up to `maxVoices` channels each, with attribute slides.

#include <gtest/gtest.h>

#include <cmath>

#include "generated_audio.h"
#include "platform/sound/mixer.h"

namespace sound {
namespace {

// Peak level of the left channel over frames [from, to) of a render.
float peak(const std::vector<float>& out, size_t from, size_t to) {
    float p = 0.0f;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::fabs(out[2 * i]));
    return p;
}

// Frequency of the left channel from its upward zero crossings.
double measuredFrequency(const std::vector<float>& out) {
    std::vector<size_t> ups;
    for (size_t i = 1; i < out.size() / 2; ++i)
        if (out[2 * (i - 1)] < 0.0f && out[2 * i] >= 0.0f) ups.push_back(i);
    if (ups.size() < 2) return 0.0;
    return 44100.0 * double(ups.size() - 1) / double(ups.back() - ups.front());
}

struct SoundSample : ::testing::Test {
    Mixer mixer;
    test::Bytes wav = test::sineWav(441.0, 1.0, 44100, 1, 0.5);  // mono: played on both sides
    Handle sample = 0;

    void SetUp() override {
        std::string error;
        sample = mixer.loadSample(wav.data(), wav.size(), 32, error);
        ASSERT_NE(sample, 0u) << error;
        // The mixer decoded its own copy: the file's bytes are not needed any more.
        std::fill(wav.begin(), wav.end(), 0);
    }
    Handle started() {
        Handle c = mixer.sampleChannel(sample, false);
        EXPECT_TRUE(mixer.play(c, true));
        return c;
    }
    std::vector<float> render(size_t frames) {
        std::vector<float> out(2 * frames);
        mixer.render(out.data(), frames);
        return out;
    }
};

TEST_F(SoundSample, PlaysItsSoundOnBothSidesAndFreesTheChannelAtTheEnd) {
    Handle c = started();
    std::vector<float> out = render(44100 + 100);
    EXPECT_NEAR(peak(out, 0, 44100), 0.5f, 1e-3);
    EXPECT_NEAR(out[2 * 1000 + 1], out[2 * 1000], 1e-6);
    EXPECT_EQ(peak(out, 44101, 44200), 0.0f);
    EXPECT_FALSE(mixer.isPlaying(c));
    EXPECT_EQ(mixer.position(c), -1);  // the channel is gone
}

TEST_F(SoundSample, AtMostItsVoiceCountPlayAtOnce) {
    std::vector<Handle> channels;
    for (int i = 0; i < 32; ++i) channels.push_back(mixer.sampleChannel(sample, true));
    for (Handle c : channels) ASSERT_NE(c, 0u);
    EXPECT_EQ(mixer.sampleChannel(sample, true), 0u);
    for (Handle c : channels) mixer.play(c, false);
    render(100);
    // Not only new: the voice handed out first is taken over, and its old handle stops working.
    Handle taken = mixer.sampleChannel(sample, false);
    ASSERT_NE(taken, 0u);
    EXPECT_FALSE(mixer.isPlaying(channels[0]));
    EXPECT_FALSE(mixer.play(channels[0], true));
    EXPECT_TRUE(mixer.isPlaying(channels[1]));
    EXPECT_EQ(mixer.position(taken), 0);
}

TEST_F(SoundSample, VolumeSlidesLinearlyAndAZeroTimeSlideIsImmediate) {
    Handle c = started();
    ASSERT_TRUE(mixer.slideAttributes(c, Attributes{{}, 0.0f, {}}, 200));  // 8820 frames
    std::vector<float> out = render(9000);
    // Halfway through the slide the level is halved; after it, silence (the channel keeps its place).
    EXPECT_NEAR(peak(out, 4310, 4510), 0.25f, 0.01f);
    EXPECT_EQ(peak(out, 8820, 9000), 0.0f);
    EXPECT_TRUE(mixer.isPlaying(c));

    Handle d = started();
    ASSERT_TRUE(mixer.slideAttributes(d, Attributes{{}, 0.0f, {}}, 0));
    EXPECT_EQ(peak(render(500), 0, 500), 0.0f);
}

TEST_F(SoundSample, FrequencySetsThePlaybackRate) {
    struct Case {
        float frequency;
        double expectedHz;
    } cases[] = {{44100.0f, 441.0}, {88200.0f, 882.0}, {44000.0f, 441.0 * 44000.0 / 44100.0}};
    for (const Case& k : cases) {
        Handle c = started();
        ASSERT_TRUE(mixer.slideAttributes(c, Attributes{k.frequency, {}, {}}, 0));
        EXPECT_NEAR(measuredFrequency(render(22000)), k.expectedHz, 0.2) << k.frequency;
        mixer.stop(c);
    }
}

TEST_F(SoundSample, FrequencySlideEndsAtItsTarget) {
    Handle c = started();
    ASSERT_TRUE(mixer.slideAttributes(c, Attributes{22050.0f, {}, {}}, 100));
    Attributes a;
    render(2205);
    ASSERT_TRUE(mixer.attributes(c, a));
    EXPECT_NEAR(*a.frequency, (44100.0f + 22050.0f) / 2, 5.0f);
    render(2205);
    ASSERT_TRUE(mixer.attributes(c, a));
    EXPECT_FLOAT_EQ(*a.frequency, 22050.0f);
    EXPECT_FLOAT_EQ(*a.volume, 1.0f);  // untouched
}

TEST_F(SoundSample, PanMovesTheSoundToOneSide) {
    Handle c = started();
    ASSERT_TRUE(mixer.slideAttributes(c, Attributes{{}, {}, -1.0f}, 0));
    std::vector<float> out = render(1000);
    float right = 0.0f;
    for (size_t i = 0; i < 1000; ++i) right = std::max(right, std::fabs(out[2 * i + 1]));
    EXPECT_NEAR(peak(out, 0, 1000), 0.5f, 1e-3);
    EXPECT_EQ(right, 0.0f);
}

TEST_F(SoundSample, RefusesBadArguments) {
    Handle c = started();
    const float nan = std::nanf("");
    EXPECT_FALSE(mixer.slideAttributes(c, Attributes{nan, {}, {}}, 0));
    EXPECT_FALSE(mixer.slideAttributes(sample, Attributes{{}, 0.5f, {}}, 0));  // a sample is no channel
    EXPECT_EQ(mixer.sampleChannel(c, false), 0u);                              // nor a channel a sample
    std::string error;
    test::Bytes wav = test::sineWav(441.0, 0.1);
    EXPECT_EQ(mixer.loadSample(wav.data(), wav.size(), 33, error), 0u);
    EXPECT_NE(error.find("voice"), std::string::npos);
    test::Bytes garbage(500, 0x42);
    error.clear();
    EXPECT_EQ(mixer.loadSample(garbage.data(), garbage.size(), 4, error), 0u);
    EXPECT_FALSE(error.empty());
}

TEST_F(SoundSample, FreeingTheSampleStopsItsChannels) {
    Handle c = started();
    ASSERT_TRUE(mixer.freeSample(sample));
    EXPECT_FALSE(mixer.isPlaying(c));
    EXPECT_EQ(peak(render(100), 0, 100), 0.0f);
    EXPECT_FALSE(mixer.freeSample(sample));
}

}  // namespace
}  // namespace sound
