#include "platform/sound/output_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/sound/mixer.h"

namespace sound {

namespace {
// About 23 ms per device buffer: short enough that the music follows a seek at once, long enough not
// to starve on a busy machine.
constexpr int kDeviceFrames = 1024;
}  // namespace

bool SdlOutput::open(Mixer& mixer, std::string& error) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error += std::string("sound: no audio subsystem: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = kDeviceFrames;
    want.callback = &SdlOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts whatever the hardware wants from our one format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error += std::string("sound: cannot open the audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer_ = &mixer;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlOutput::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for a running callback to finish
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    mixer_ = nullptr;
}

void SdlOutput::callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlOutput*>(user);
    const size_t frames = static_cast<size_t>(length) / kBytesPerFrame;
    self->mixer_->render(reinterpret_cast<int16_t*>(stream), frames);
    self->lastFillFrames_ = int64_t(frames);
    self->lastFillNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
}

int64_t SdlOutput::framesAheadOfListener() const {
    const int64_t filledAt = lastFillNs_;
    if (filledAt == 0) return 0;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // The buffer starts playing as it is handed over and drains at the output rate.
    const int64_t played = (now - filledAt) * 44100 / 1000000000;
    return std::max<int64_t>(0, lastFillFrames_ - played);
}

}  // namespace sound
