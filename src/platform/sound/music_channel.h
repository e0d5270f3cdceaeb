#pragma once
// A music channel: a source, the decoded frames held ahead of the mix, the strikes waiting for the mix
// to reach them, and the frames it last mixed (for the spectrum).

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/sound/ramp.h"
#include "platform/sound/source.h"
#include "platform/sound/spectrum.h"

namespace sound {

using SyncProcPtr = void (*)(uint32_t sync, uint32_t channel, uint32_t data, void* user);

struct InstrumentSync {
    uint32_t handle;
    int instrument;
    int note;  // -1: any
    SyncProcPtr proc;
    void* user;
};

// A sync that the mix reached, to be called once the mixer's lock is released.
struct FiredSync {
    SyncProcPtr proc;
    uint32_t sync;
    uint32_t channel;
    uint32_t data;
    void* user;
};

class MusicChannel {
public:
    MusicChannel(uint32_t handle, std::unique_ptr<Source> source, bool isModule);

    void preBuffer();
    // Adds `frames` frames into `out` and queues the syncs the mix passed.
    void mix(float* out, size_t frames, std::vector<FiredSync>& fired);
    // Moves to a frame; false when the source cannot be positioned.
    bool setPosition(int64_t frame);
    int64_t position() const;
    // position() without the wrap of a looping source: the timeline strikes are placed on.
    int64_t timelineFrame() const { return position_; }
    // Plays `rate` source frames per output frame (an author's slow or fast playback, 0.25 to 4);
    // positions and strikes stay on the source's timeline.
    void setRate(double rate);
    // The last strike of `instrument` at or before source frame `frame`, among the strikes decoded so far
    // (ahead of the mix included) and the last few the mix passed; false when there is none. Decodes the
    // next block first when everything decoded has been mixed, so a strike exactly at the mix position
    // is known before it sounds.
    bool lastStrike(int instrument, int64_t frame, Strike& out);
    double rate() const { return rate_; }
    int64_t length() const { return source_->length(); }
    bool isModule() const { return isModule_; }
    // The last kFftSize frames as mixed (mono), oldest first; with `lookAhead`, that many decoded frames
    // after the mix position (at most what is decoded, and only at rate 1) end the window instead.
    void copyHistory(std::array<float, kFftSize>& mono, size_t lookAhead = 0) const;

    bool playing = false;
    bool ended = false;
    Ramp volume{1.0f};
    Ramp pan{0.0f};
    std::vector<InstrumentSync> syncs;

private:
    bool fill();
    void mixResampled(float* out, size_t frames, std::vector<FiredSync>& fired);
    void addFrame(float* o, float left, float right);
    void fire(int64_t before, std::vector<FiredSync>& fired);

    uint32_t handle_;
    std::unique_ptr<Source> source_;
    bool isModule_;
    std::vector<float> ahead_;
    size_t aheadRead_ = 0;
    size_t aheadFill_ = 0;
    int64_t position_ = 0;  // the next frame to mix, on the source's timeline
    std::vector<Strike> strikes_;
    size_t strikeRead_ = 0;
    // The latest strikes the mix passed, per instrument, newest last: a listener behind the mix (the
    // device's latency) still finds the strike it hears.
    static constexpr size_t kPassedStrikesKept = 16;
    std::map<int, std::deque<Strike>> passed_;
    std::array<float, kFftSize> history_{};
    size_t historyAt_ = 0;
    double rate_ = 1.0;
    // Resampling: the output lies `phase_` of the way from the last consumed frame `previous_` to the
    // next unconsumed one.
    double phase_ = 0.0;
    float previous_[2] = {0.0f, 0.0f};
};

}  // namespace sound
