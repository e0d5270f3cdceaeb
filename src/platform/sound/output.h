#pragma once
// Where the mix goes. Each output pulls the mixer's signal its own way: a sound device at the device's
// pace, a null output at the wall clock's pace into nothing, a capture output in lock-step with a
// fixed-step clock into memory (and a WAV file).

#include <cstdint>
#include <string>

namespace sound {

class Mixer;

class Output {
public:
    virtual ~Output() = default;
    // Starts pulling from `mixer`, which must outlive the output or its close(). False with a reason
    // appended to `error` when the output cannot be opened.
    virtual bool open(Mixer& mixer, std::string& error) = 0;
    // Stops pulling; safe to call when not open.
    virtual void close() = 0;
    // How many frames the mix is ahead of what the listener hears now: what a picture that reacts to
    // the sound must allow for. 0 for outputs nobody listens to live.
    virtual int64_t framesAheadOfListener() const { return 0; }
};

}  // namespace sound
