#pragma once
// One channel attribute sliding linearly to a target over a number of frames.

#include <cstdint>

namespace sound {

class Ramp {
public:
    Ramp(float value = 0.0f) : value_(value), target_(value) {}

    float value() const { return value_; }
    bool active() const { return remaining_ > 0; }

    void slideTo(float target, int64_t frames) {
        target_ = target;
        remaining_ = frames > 0 ? frames : 0;
        if (remaining_ == 0)
            value_ = target;
        else
            step_ = (target - value_) / static_cast<float>(remaining_);
    }

    // Advances one frame and returns the value for it.
    float next() {
        if (remaining_ > 0) {
            // The last step lands exactly on the target, whatever the rounding of the steps before.
            value_ = --remaining_ == 0 ? target_ : value_ + step_;
        }
        return value_;
    }

private:
    float value_;
    float target_;
    float step_ = 0.0f;
    int64_t remaining_ = 0;
};

}  // namespace sound
