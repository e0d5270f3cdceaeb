// Outputs: capture in lock-step with a fixed-step clock, the null output, the SDL device.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "generated_audio.h"
#include "platform/sound/mixer.h"
#include "platform/sound/output_capture.h"
#include "platform/sound/output_null.h"
#include "platform/sound/output_sdl.h"

namespace sound {
namespace {

std::vector<int64_t> clicksIn(const std::vector<int16_t>& pcm) {
    std::vector<int64_t> at;
    for (size_t i = 0; i < pcm.size() / 2; ++i)
        if (std::abs(pcm[2 * i]) > 16000) at.push_back(int64_t(i));
    return at;
}

// Ten seconds of a click every half second, captured by a 60 frames-per-second clock that counts
// whole milliseconds (so its steps are 16 or 17 ms): every click must sit exactly at its time.
TEST(SoundCapture, FollowsTheFixedStepClockWithoutDrift) {
    test::Bytes music = test::clickWav(0.5, 10.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(music.data(), music.size(), error);
    ASSERT_NE(stream, 0u) << error;
    CaptureOutput capture;
    ASSERT_TRUE(capture.open(mixer, error));
    mixer.play(stream, false);
    for (int frame = 1; frame <= 600; ++frame) {
        uint32_t ms = uint32_t(frame * 1000 / 60);
        capture.advanceTo(ms / 1000.0);
        ASSERT_EQ(capture.frames(), std::llround(ms * 44.1)) << "frame " << frame;
    }
    std::vector<int64_t> clicks = clicksIn(capture.pcm());
    ASSERT_EQ(clicks.size(), 20u);
    for (size_t k = 0; k < clicks.size(); ++k) EXPECT_EQ(clicks[k], int64_t(k) * 22050) << "click " << k;
    capture.advanceTo(5.0);  // the clock never runs back
    EXPECT_EQ(capture.frames(), 441000);
}

TEST(SoundCapture, WritesWhatItCapturedAsAWav) {
    test::Bytes music = test::clickWav(0.25, 1.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(music.data(), music.size(), error);
    CaptureOutput capture;
    capture.open(mixer, error);
    mixer.play(stream, false);
    capture.advanceTo(1.0);

    auto path = std::filesystem::temp_directory_path() / "dp_sound_capture_test.wav";
    ASSERT_TRUE(capture.writeWav(path.string(), error)) << error;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    std::vector<int16_t> back(size_t(info.frames) * 2);
    sf_readf_short(file, back.data(), info.frames);
    sf_close(file);
    std::filesystem::remove(path);
    EXPECT_EQ(back, capture.pcm());

    error.clear();
    EXPECT_FALSE(capture.writeWav("/nonexistent-dir/x.wav", error));
    EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos) << error;
}

TEST(SoundCapture, RecordsSilenceWhileClosedAndKeepsItsClock) {
    test::Bytes music = test::clickWav(0.25, 2.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(music.data(), music.size(), error);
    CaptureOutput capture;
    capture.open(mixer, error);
    mixer.play(stream, false);
    capture.advanceTo(0.3);
    capture.close();
    capture.advanceTo(0.8);  // the clicks at 0.5 and 0.75 s are not mixed: the output is closed
    capture.open(mixer, error);
    capture.advanceTo(1.0);  // the stream resumes from 0.3 s: its next click would fall at 1.0 s
    EXPECT_EQ(capture.frames(), 44100);
    std::vector<int64_t> clicks = clicksIn(capture.pcm());
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(clicks[1], 11025);
    capture.reset();
    EXPECT_EQ(capture.frames(), 0);
}

TEST(SoundCapture, RunsStrikeCallbacksOnTheCallingThread) {
    test::Bytes mod = test::tinyMod({{0, 0, 1}, {10, 0, 1}});
    Mixer mixer;
    std::string error;
    Handle music = mixer.loadModule(mod.data(), mod.size(), {}, error);
    ASSERT_NE(music, 0u) << error;
    struct Seen {
        std::thread::id thread;
        int64_t framesAtCall = -1;
        CaptureOutput* capture;
    } seen;
    CaptureOutput capture;
    seen.capture = &capture;
    mixer.setInstrumentSync(
        music, 1, Mixer::kAnyNote,
        [](Handle, Handle, uint32_t, void* user) {
            auto* s = static_cast<Seen*>(user);
            s->thread = std::this_thread::get_id();
            s->framesAtCall = s->capture->frames();
        },
        &seen);
    capture.open(mixer, error);
    mixer.play(music, false);
    capture.advanceTo(1.0);  // row 10 begins at 1.2 s
    capture.advanceTo(1.5);
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
    // Called while the capture mixed the slice holding 1.2 s (mixing a long step is sliced).
    EXPECT_GE(seen.framesAtCall, 52920);
    EXPECT_LE(seen.framesAtCall, 52920 + 512);
}

// Waits (bounded) for a channel's position to move: outputs pull at their own pace.
bool advances(Mixer& mixer, Handle channel) {
    for (int i = 0; i < 500; ++i) {
        if (mixer.position(channel) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SoundNullOutput, KeepsTimeWithoutADevice) {
    test::Bytes music = test::sineWav(441.0, 10.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(music.data(), music.size(), error);
    NullOutput output;
    ASSERT_TRUE(output.open(mixer, error));
    mixer.play(stream, false);
    EXPECT_TRUE(advances(mixer, stream));
    output.close();
    int64_t stopped = mixer.position(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mixer.position(stream), stopped);
}

// SDL's "dummy" driver consumes audio at the device's pace without hardware, so the device path runs
// here as it would with a sound card.
TEST(SoundSdlOutput, PlaysThroughTheDeviceCallback) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::Bytes music = test::sineWav(441.0, 10.0);
    Mixer mixer;
    std::string error;
    Handle stream = mixer.createStream(music.data(), music.size(), error);
    SdlOutput output;
    ASSERT_TRUE(output.open(mixer, error)) << error;
    mixer.play(stream, false);
    EXPECT_TRUE(advances(mixer, stream));
    output.close();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundSdlOutput, ReportsWhyNoDeviceOpened) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Mixer mixer;
    SdlOutput output;
    std::string error;
    EXPECT_FALSE(output.open(mixer, error));
    EXPECT_NE(error.find("sound:"), std::string::npos) << error;
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace sound
