#include "platform/sound/music_channel.h"

#include <algorithm>

namespace sound {

namespace {
// About 93 ms: enough that the audio thread rarely decodes twice per device buffer, short enough that a
// seek throws little decoded audio away.
constexpr size_t kAheadFrames = 4096;
}  // namespace

MusicChannel::MusicChannel(uint32_t handle, std::unique_ptr<Source> source, bool isModule)
    : handle_(handle), source_(std::move(source)), isModule_(isModule), ahead_(2 * kAheadFrames) {}

void MusicChannel::preBuffer() {
    if (aheadRead_ == aheadFill_ && !ended) ended = !fill();
}

bool MusicChannel::fill() {
    // Strikes found while decoding carry their frame; they wait in `strikes_` until the mix gets there.
    if (strikeRead_ == strikes_.size()) strikes_.clear(), strikeRead_ = 0;
    aheadRead_ = 0;
    aheadFill_ = source_->read(ahead_.data(), kAheadFrames, isModule_ ? &strikes_ : nullptr);
    return aheadFill_ > 0;
}

void MusicChannel::addFrame(float* o, float left, float right) {
    const float v = volume.next();
    const float p = pan.next();
    const float l = left * v * (p > 0.0f ? 1.0f - p : 1.0f);
    const float r = right * v * (p < 0.0f ? 1.0f + p : 1.0f);
    o[0] += l;
    o[1] += r;
    history_[historyAt_] = 0.5f * (l + r);
    historyAt_ = (historyAt_ + 1) % kFftSize;
}

void MusicChannel::setRate(double rate) {
    rate_ = std::clamp(rate, 0.25, 4.0);
}

// Linear interpolation between neighbouring source frames: plain, and good enough for listening to a
// demo at another speed (the rendered sound track is always mixed at rate 1).
void MusicChannel::mixResampled(float* out, size_t frames, std::vector<FiredSync>& fired) {
    for (size_t i = 0; i < frames && !ended; ++i) {
        if (aheadRead_ == aheadFill_ && !fill()) {
            ended = true;
            break;
        }
        const float* next = &ahead_[2 * aheadRead_];
        const float t = float(phase_);
        addFrame(out + 2 * i, previous_[0] + (next[0] - previous_[0]) * t,
                 previous_[1] + (next[1] - previous_[1]) * t);
        phase_ += rate_;
        while (phase_ >= 1.0 && !ended) {
            phase_ -= 1.0;
            previous_[0] = ahead_[2 * aheadRead_];
            previous_[1] = ahead_[2 * aheadRead_ + 1];
            ++aheadRead_;
            ++position_;
            if (aheadRead_ == aheadFill_ && !fill()) ended = true;
        }
        fire(position_, fired);
    }
}

void MusicChannel::mix(float* out, size_t frames, std::vector<FiredSync>& fired) {
    if (rate_ != 1.0) return mixResampled(out, frames, fired);
    size_t done = 0;
    while (done < frames && !ended) {
        if (aheadRead_ == aheadFill_ && !fill()) {
            ended = true;
            break;
        }
        size_t take = std::min(frames - done, aheadFill_ - aheadRead_);
        const float* in = &ahead_[2 * aheadRead_];
        float* o = out + 2 * done;
        for (size_t i = 0; i < take; ++i) addFrame(o + 2 * i, in[2 * i], in[2 * i + 1]);
        aheadRead_ += take;
        done += take;
        position_ += static_cast<int64_t>(take);
        fire(position_, fired);
    }
}

void MusicChannel::fire(int64_t before, std::vector<FiredSync>& fired) {
    while (strikeRead_ < strikes_.size() && strikes_[strikeRead_].frame < before) {
        const Strike& s = strikes_[strikeRead_++];
        std::deque<Strike>& passed = passed_[s.instrument];
        passed.push_back(s);
        if (passed.size() > kPassedStrikesKept) passed.pop_front();
        uint32_t data = (static_cast<uint32_t>(s.note) & 0xFFFF) | (static_cast<uint32_t>(s.volume) << 16);
        for (const InstrumentSync& sync : syncs) {
            if (sync.instrument != s.instrument || (sync.note >= 0 && sync.note != s.note)) continue;
            fired.push_back(FiredSync{sync.proc, sync.handle, handle_, data, sync.user});
        }
    }
}

bool MusicChannel::setPosition(int64_t frame) {
    int64_t length = source_->length();
    if (length > 0 && source_->loops()) frame %= length;
    aheadRead_ = aheadFill_ = 0;
    phase_ = 0.0;
    previous_[0] = previous_[1] = 0.0f;
    strikes_.clear();
    strikeRead_ = 0;
    passed_.clear();
    if (length > 0 && frame >= length) {
        // Nothing left to play there; the channel stays silent until it is moved back.
        position_ = length;
        ended = true;
        return true;
    }
    int64_t reached = source_->seek(frame);
    if (reached < 0) return false;
    position_ = reached;
    ended = false;
    return true;
}

int64_t MusicChannel::position() const {
    int64_t length = source_->length();
    if (length > 0 && source_->loops()) return position_ % length;
    return position_;
}

bool MusicChannel::lastStrike(int instrument, int64_t frame, Strike& out) {
    preBuffer();
    for (size_t i = strikes_.size(); i > strikeRead_; --i) {
        const Strike& s = strikes_[i - 1];
        if (s.instrument == instrument && s.frame <= frame) {
            out = s;
            return true;
        }
    }
    const auto passed = passed_.find(instrument);
    if (passed == passed_.end()) return false;
    for (auto s = passed->second.rbegin(); s != passed->second.rend(); ++s) {
        if (s->frame <= frame) {
            out = *s;
            return true;
        }
    }
    return false;
}

void MusicChannel::copyHistory(std::array<float, kFftSize>& mono, size_t lookAhead) const {
    const size_t decoded = rate_ == 1.0 && !ended ? aheadFill_ - aheadRead_ : 0;
    const size_t ahead = std::min({lookAhead, decoded, kFftSize / 2});
    const size_t mixed = kFftSize - ahead;
    // Oldest first: the ring's write point holds the oldest frame; skip the oldest `ahead` of them.
    for (size_t i = 0; i < mixed; ++i) mono[i] = history_[(historyAt_ + ahead + i) % kFftSize];
    // Decoded frames as the mix will play them: at the channel's current volume and pan.
    const float v = volume.value(), p = pan.value();
    for (size_t i = 0; i < ahead; ++i) {
        const float* in = &ahead_[2 * (aheadRead_ + i)];
        const float l = in[0] * v * (p > 0.0f ? 1.0f - p : 1.0f);
        const float r = in[1] * v * (p < 0.0f ? 1.0f + p : 1.0f);
        mono[mixed + i] = 0.5f * (l + r);
    }
}

}  // namespace sound
