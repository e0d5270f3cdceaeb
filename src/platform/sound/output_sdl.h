#pragma once
// The sound device, through SDL2's audio subsystem: 44100 Hz stereo 16-bit, mixed on SDL's audio
// thread.

#include <cstdint>

#include "platform/sound/output.h"

namespace sound {

class SdlOutput : public Output {
public:
    ~SdlOutput() override { close(); }
    bool open(Mixer& mixer, std::string& error) override;
    void close() override;

private:
    static void callback(void* user, uint8_t* stream, int length);

    Mixer* mixer_ = nullptr;
    uint32_t device_ = 0;
};

}  // namespace sound
