#include "platform/sound/output_sdl.h"

#include <SDL.h>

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
    self->mixer_->render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / kBytesPerFrame);
}

}  // namespace sound
