/*
 * Records the mix against a fixed-step clock. advanceTo turns an absolute time into a frame count
 * and renders the missing frames in 512-frame slices, appending zeros while no mixer is attached.
 * writeWav then hands the whole buffer to libsndfile.
 */
#include "platform/sound/output_capture.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "platform/sound/mixer.h"

namespace sound {

namespace {
// Mixing a long step in slices keeps sync callbacks close to their moment on the capture's clock.
constexpr int64_t kSliceFrames = 512;
}  // namespace

bool CaptureOutput::open(Mixer& mixer, std::string&) {
    mixer_ = &mixer;
    return true;
}

void CaptureOutput::advanceTo(double seconds) {
    if (!(seconds > 0.0)) return;
    // Rounding the absolute time keeps steps from adding up error: 1.5 s at 44100 Hz gives 66150
    // frames whatever the earlier steps were. When due is at or below frames(), the loop adds
    // nothing.
    const auto due = static_cast<int64_t>(std::llround(seconds * kOutputRate));
    while (frames() < due) {
        int64_t n = std::min(kSliceFrames, due - frames());
        size_t at = pcm_.size();
        // The resize zero-fills, so a closed capture records silence and render only adds on top
        // of zeros.
        pcm_.resize(at + static_cast<size_t>(2 * n), 0);
        if (mixer_) mixer_->render(pcm_.data() + at, static_cast<size_t>(n));
    }
}

bool CaptureOutput::writeWav(const std::string& path, std::string& error) const {
    SF_INFO info{};
    info.samplerate = kOutputRate;
    info.channels = kOutputChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error += path + ": " + sf_strerror(nullptr);
        return false;
    }
    sf_count_t written = sf_writef_short(file, pcm_.data(), frames());
    bool ok = written == frames();
    if (!ok) error += path + ": " + sf_strerror(file);
    if (sf_close(file) != 0 && ok) {
        error += path + ": cannot finish writing";
        ok = false;
    }
    return ok;
}

}  // namespace sound
