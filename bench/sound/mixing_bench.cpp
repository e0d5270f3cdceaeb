// Mixing cost as a real-time factor: seconds of 44100 Hz stereo mixed per second of CPU. The target
// is a tracker module plus 32 sample voices at 100x real time or better on one core; the module alone and
// the voices alone are shown for information.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/interleaved_ratio.h"
#include "generated_audio.h"
#include "platform/sound/mixer.h"

namespace {

using namespace sound;

constexpr size_t kBlockFrames = 1024;  // one device buffer

// A looping module with a note on every channel of every row, so all four tracker channels mix
// all the time.
test::Bytes busyModule() {
    std::vector<test::ModNote> notes;
    const int periods[] = {856, 678, 570, 428, 339, 285, 214};
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch)
            notes.push_back({row, ch, 1 + (row + ch) % 4, periods[(row * 3 + ch) % 7], 48});
    return test::tinyMod(notes, 4);
}

struct Scene {
    Mixer mixer;
    test::Bytes module = busyModule();
    // 22050 Hz so every voice also resamples.
    test::Bytes sampleFile = test::sineWav(523.0, 2.0, 22050, 1, 0.3);
    Handle music = 0;
    Handle sample = 0;
    std::vector<Handle> voices;

    Scene(bool withModule, int voiceCount) {
        std::string error;
        if (withModule) {
            music = mixer.loadModule(module.data(), module.size(), ModuleOptions{true, true}, error);
            mixer.play(music, false);
        }
        sample = mixer.loadSample(sampleFile.data(), sampleFile.size(), Mixer::kMaxSampleVoices, error);
        for (int i = 0; i < voiceCount; ++i) voices.push_back(start(i));
    }
    Handle start(int i) {
        Handle c = mixer.sampleChannel(sample, false);
        mixer.play(c, true);
        // Every voice slides, so the per-frame slide path is what is measured.
        mixer.slideAttributes(c, Attributes{18000.0f + 900.0f * float(i), 0.2f, float(i % 3) - 1.0f}, 1500);
        return c;
    }
    void keepVoicesBusy() {
        for (size_t i = 0; i < voices.size(); ++i)
            if (!mixer.isPlaying(voices[i])) voices[i] = start(int(i));
    }
};

// Each unit mixes one device buffer (1024 frames, 23.2 ms of sound); the voices that ended start again, so
// the mix stays as busy.
bench::Side mixing(Scene& scene, std::vector<int16_t>& out) {
    return {"render 1024 frames, restart ended voices", [&scene, &out](int64_t blocks) {
                for (int64_t i = 0; i < blocks; ++i) {
                    scene.mixer.render(out.data(), kBlockFrames);
                    scene.keepVoicesBusy();
                    benchmark::DoNotOptimize(out.data());
                }
            }};
}

}  // namespace

int main() {
    Scene full(true, 32), moduleOnly(true, 0), voicesOnly(false, 32);
    std::vector<int16_t> out(2 * kBlockFrames);
    // Thread CPU time: the target is stated per second of one core, and the mixer runs on the calling
    // thread (no output device, no decoding thread), so its CPU time is exactly what the target counts.
    // With no floor to cancel them, the machine's slow spells move this absolute figure. They are the
    // machine's, not the mixer's: while other processes run, batches slow to half speed for seconds at a
    // time, and those this thread ran without being preempted slow as much as the others. 201 rounds
    // spread each work's batches over about half a minute, so a spell of a few seconds leaves the median
    // alone; a machine busy for most of the run still lowers it (by a fifth or more on a loaded two-core
    // machine), which the spread then shows.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 201;
    bench::measureRealTimeFactors(
        {{"sound: module + 32 voices, x real time", mixing(full, out), bench::Goal::atLeast(100)},
         {"sound: module only, x real time", mixing(moduleOnly, out), bench::Goal::none()},
         {"sound: 32 voices only, x real time", mixing(voicesOnly, out), bench::Goal::none()}},
        double(kBlockFrames) / kOutputRate, plan);
    return 0;
}
