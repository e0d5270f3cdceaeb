// Streams: formats libsndfile decodes, played at the mixer's rate, positioned by byte offset.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "generated_audio.h"
#include "platform/sound/mixer.h"

namespace sound {
namespace {

using test::Bytes;

std::vector<float> renderFrames(Mixer& mixer, size_t frames) {
    std::vector<float> out(2 * frames);
    mixer.render(out.data(), frames);
    return out;
}

// Root-mean-square difference between the left channel and a sine of `frequency` and `amplitude`
// starting at frame `from` of the 44100 Hz timeline.
double sineError(const std::vector<float>& stereo, double frequency, double amplitude, int64_t from) {
    double sum = 0.0;
    size_t n = stereo.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        double expected = amplitude * std::sin(2.0 * M_PI * frequency * double(from + int64_t(i)) / 44100.0);
        sum += (stereo[2 * i] - expected) * (stereo[2 * i] - expected);
    }
    return std::sqrt(sum / double(n));
}

struct FormatCase {
    const char* name;
    int format;
    int rate;
    int channels;
    double tolerance;  // RMS, against a 0.5 amplitude sine
};

class SoundStreamFormat : public ::testing::TestWithParam<FormatCase> {};

// A 441 Hz sine repeats every 100 frames at 44100 Hz, so any phase error after a seek shows directly.
TEST_P(SoundStreamFormat, PlaysFromSeekPositionInPhase) {
    const FormatCase& c = GetParam();
    const double seconds = 3.0;
    std::vector<float> frames(size_t(seconds * c.rate) * size_t(c.channels));
    for (size_t i = 0; i < frames.size() / size_t(c.channels); ++i)
        for (int ch = 0; ch < c.channels; ++ch)
            frames[i * size_t(c.channels) + size_t(ch)] =
                float(0.5 * std::sin(2.0 * M_PI * 441.0 * double(i) / c.rate));
    Bytes file = test::encode(frames, c.rate, c.channels, c.format);

    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(file.data(), file.size(), error);
    ASSERT_NE(stream, 0u) << error;
    EXPECT_NEAR(double(mixer.length(stream)), double(secondsToBytes(seconds)), 4.0 * 0.06 * 44100);

    const int64_t target = secondsToBytes(1.2345);
    ASSERT_TRUE(mixer.setPosition(stream, target));
    ASSERT_TRUE(mixer.play(stream, false));
    std::vector<float> out = renderFrames(mixer, 4410);
    EXPECT_LT(sineError(out, 441.0, 0.5, bytesToFrames(target)), c.tolerance);
    EXPECT_EQ(mixer.position(stream), target + framesToBytes(4410));
}

INSTANTIATE_TEST_SUITE_P(
    SoundFormats, SoundStreamFormat,
    ::testing::Values(FormatCase{"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1e-3},
                      FormatCase{"flac_mono", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 1e-3},
                      // Other rates go through the resampler; a linear one is close at 441 Hz.
                      FormatCase{"wav_48k", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 5e-3},
                      FormatCase{"wav_22k", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 5e-3},
                      FormatCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.03},
                      FormatCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 0.03}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged Ogg Vorbis streams once reached faults inside the decoder library when the music was
// positioned (a negative-size copy in its page handling) and leaked on every refused open. A stream is
// now decoded whole when it is created and never positioned by its decoder: each damaged stream either
// plays, positioned anywhere, or is refused with a reason; under the sanitizers nothing goes astray.
TEST(SoundStream, DamagedOggStreamsPlayOrAreRefusedWithoutACrash) {
    const Bytes ogg = test::noisyOgg(4.0);
    int played = 0, refused = 0;
    for (int variant = 0; variant < test::kDamagedOggVariants; ++variant) {
        const Bytes damaged = test::damagedOgg(ogg, variant);
        Mixer mixer;
        std::string error;
        const Handle stream = mixer.createStream(damaged.data(), damaged.size(), error);
        if (!stream) {
            EXPECT_FALSE(error.empty()) << "variant " << variant << " was refused without a reason";
            ++refused;
            continue;
        }
        ++played;
        const int64_t length = mixer.length(stream);
        ASSERT_TRUE(mixer.play(stream, false));
        for (int64_t target : {int64_t(0), framesToBytes(bytesToFrames(length) / 3),
                               length - framesToBytes(100), length, 2 * length + 4, secondsToBytes(1.7)}) {
            ASSERT_TRUE(mixer.setPosition(stream, target)) << "variant " << variant;
            renderFrames(mixer, 2048);
            // Positions are exact: the mix goes on from where the stream was put, or stays at its end.
            EXPECT_EQ(mixer.position(stream),
                      std::min(target, length) +
                          (target < length ? std::min(framesToBytes(2048), length - target) : 0))
                << "variant " << variant << " at " << target;
        }
    }
    EXPECT_GT(played, 0);
    EXPECT_GT(refused, 0);
}

TEST(SoundStream, SecondsAndBytesFollowTheOutputFormat) {
    struct Case {
        double seconds;
        int64_t bytes;
    } cases[] = {{0.0, 0}, {1.0, 176400}, {0.5, 88200}, {2.25, 396900}, {1.0 / 44100, 4}, {-3.0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(secondsToBytes(c.seconds), c.bytes) << c.seconds;
        if (c.seconds >= 0) {
            EXPECT_DOUBLE_EQ(bytesToSeconds(c.bytes), c.seconds);
        }
    }
    EXPECT_DOUBLE_EQ(bytesToSeconds(176403), 1.0);  // a partial frame counts as its frame's start
    // Times given as floats (scripts, the demo clock) mean the frame nearest to them, on whichever side
    // of it binary rounding put them.
    EXPECT_EQ(secondsToBytes(5.2f), 4 * 229320);
    EXPECT_EQ(secondsToBytes(4.04f), 4 * 178164);
    EXPECT_EQ(secondsToBytes(1.1f), 4 * 48510);
}

TEST(SoundStream, EndsWithoutLoopingAndFallsSilent) {
    Bytes file = test::sineWav(441.0, 0.5);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(file.data(), file.size(), error);
    ASSERT_NE(stream, 0u) << error;
    mixer.play(stream, false);
    std::vector<float> out = renderFrames(mixer, 44100);
    EXPECT_FALSE(mixer.isPlaying(stream));
    EXPECT_EQ(mixer.position(stream), secondsToBytes(0.5));
    float tail = 0.0f;
    for (size_t i = 2 * 22050 + 2; i < out.size(); ++i) tail = std::max(tail, std::fabs(out[i]));
    EXPECT_EQ(tail, 0.0f);
}

TEST(SoundStream, PositionBeyondEndIsSilentUntilMovedBack) {
    Bytes file = test::sineWav(441.0, 1.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(file.data(), file.size(), error);
    ASSERT_NE(stream, 0u) << error;
    mixer.play(stream, false);
    ASSERT_TRUE(mixer.setPosition(stream, secondsToBytes(5.0)));
    std::vector<float> out = renderFrames(mixer, 1000);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    ASSERT_TRUE(mixer.setPosition(stream, secondsToBytes(0.25)));
    EXPECT_TRUE(mixer.isPlaying(stream));
    out = renderFrames(mixer, 1000);
    EXPECT_LT(sineError(out, 441.0, 0.5, bytesToFrames(secondsToBytes(0.25))), 1e-3);
}

TEST(SoundStream, RefusesWhatIsNotAStream) {
    Bytes garbage(3000, 0x5A);
    Bytes mod = test::tinyMod({{0, 0, 1}});
    for (const Bytes* bytes : {&garbage, &mod}) {
        Mixer mixer;
        std::string error;
        EXPECT_EQ(mixer.createStream(bytes->data(), bytes->size(), error), 0u);
        EXPECT_FALSE(error.empty());
    }
}

TEST(SoundStream, PreBufferAndPauseKeepThePosition) {
    Bytes file = test::sineWav(441.0, 1.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(file.data(), file.size(), error);
    ASSERT_TRUE(mixer.preBuffer(stream));
    EXPECT_EQ(mixer.position(stream), 0);  // decoding ahead is not playing
    mixer.play(stream, false);
    renderFrames(mixer, 1000);
    mixer.stop(stream);
    renderFrames(mixer, 1000);
    EXPECT_EQ(mixer.position(stream), framesToBytes(1000));
    mixer.play(stream, false);
    std::vector<float> out = renderFrames(mixer, 500);
    EXPECT_LT(sineError(out, 441.0, 0.5, 1000), 1e-3);
    mixer.play(stream, true);
    EXPECT_EQ(mixer.position(stream), 0);
}

TEST(SoundStream, FreedMusicIsGoneAndHandlesAreNotInterchangeable) {
    Bytes file = test::sineWav(441.0, 1.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(file.data(), file.size(), error);
    Handle sample = mixer.loadSample(file.data(), file.size(), 1, error);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(sample, 0u);
    EXPECT_FALSE(mixer.freeSample(stream));
    EXPECT_FALSE(mixer.freeMusic(sample));
    EXPECT_FALSE(mixer.play(sample, false));
    mixer.play(stream, false);
    ASSERT_TRUE(mixer.freeMusic(stream));
    EXPECT_FALSE(mixer.freeMusic(stream));
    EXPECT_EQ(mixer.position(stream), -1);
    EXPECT_FALSE(mixer.play(stream, false));
    std::vector<float> out = renderFrames(mixer, 100);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
}

// The mixer is driven from the output's thread while the caller positions, reads and frees; every
// call must see a consistent mixer (run under the sanitizers, this is where a race would show).
TEST(SoundStream, CallsFromAnotherThreadWhileMixing) {
    Bytes file = test::sineWav(441.0, 2.0);
    Bytes mod = test::tinyMod({{0, 0, 1}, {1, 1, 2}, {2, 2, 1}});
    Mixer mixer;
    std::atomic<bool> stop{false};
    std::atomic<int> strikes{0};
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!stop) mixer.render(out.data(), 256);
    });
    std::string error;
    for (int round = 0; round < 50; ++round) {
        Handle stream = mixer.createStream(file.data(), file.size(), error);
        Handle module = mixer.loadModule(mod.data(), mod.size(), ModuleOptions{true, true}, error);
        mixer.setInstrumentSync(
            module, 1, Mixer::kAnyNote,
            [](Handle, Handle, uint32_t, void* n) { ++*static_cast<std::atomic<int>*>(n); }, &strikes);
        mixer.play(stream, false);
        mixer.play(module, false);
        SpectrumBins bins;
        for (int i = 0; i < 20; ++i) {
            mixer.setPosition(stream, secondsToBytes(0.05 * i));
            mixer.setPosition(module, secondsToBytes(0.01 * i));
            mixer.spectrum(stream, bins);
        }
        mixer.freeMusic(stream);
        if (round < 49) mixer.freeMusic(module);
    }
    // The last module is left playing: its strikes arrive through the audio thread.
    for (int i = 0; i < 500 && strikes == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    audio.join();
    EXPECT_GT(strikes.load(), 0);
}

}  // namespace
}  // namespace sound
