#pragma once
// An output driven by a fixed-step clock: each advanceTo mixes exactly the frames between the previous
// time and the new one, computed from the absolute time so the captured sound never drifts from the
// pictures. The signal is kept in memory for a video muxer and can be written as a WAV file.
//
// The capture's clock and signal outlive open and close: while closed it records silence, so a player
// that closes and reopens its output (as stopping the music does) keeps one continuous recording.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/output.h"

namespace sound {

class CaptureOutput : public Output {
public:
    bool open(Mixer& mixer, std::string& error) override;
    void close() override { mixer_ = nullptr; }
    // Empties the recording; the clock starts again at 0.
    void reset() { pcm_.clear(); }

    // Mixes (or, while closed, records silence) up to `seconds` on the capture's clock (0 = the start of
    // the recording). The clock only moves forward; an earlier time adds nothing. Sync callbacks run on
    // the calling thread.
    void advanceTo(double seconds);
    // Interleaved stereo 16-bit, 44100 Hz, from the capture's start.
    const std::vector<int16_t>& pcm() const { return pcm_; }
    int64_t frames() const { return static_cast<int64_t>(pcm_.size() / 2); }
    // Writes what was captured as a 16-bit stereo WAV; on failure appends "path: reason" to `error`.
    bool writeWav(const std::string& path, std::string& error) const;

private:
    Mixer* mixer_ = nullptr;
    std::vector<int16_t> pcm_;
};

}  // namespace sound
