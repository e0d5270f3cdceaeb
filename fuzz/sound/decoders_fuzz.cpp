// Every decoder the sound library opens from memory, fed the same bytes: streams (libsndfile,
// libvorbisfile, libmpg123, decoded whole), tracker modules (libopenmpt) and samples. Whatever opens is
// played, positioned and played again. The seeds include damaged Ogg Vorbis streams whose pages carry
// correct checksums, so the damage reaches the decoder (granule positions out of order, segment tables
// that disagree with their bodies, broken header packets).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/decoded_sound.h"
#include "platform/sound/mixer.h"

namespace {

constexpr size_t kFrames = 2048;
constexpr int64_t kDecodedFrames = 44100;

void exercise(sound::Mixer& mixer, sound::Handle channel, int64_t seekBytes) {
    std::vector<float> out(2 * kFrames);
    mixer.preBuffer(channel);
    mixer.play(channel, false);
    mixer.render(out.data(), kFrames);
    mixer.setPosition(channel, seekBytes);
    mixer.render(out.data(), kFrames);
    sound::SpectrumBins bins;
    mixer.spectrum(channel, bins);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last byte picks a seek target, from the start to a few seconds in (and past short files' ends).
    int64_t seek = size ? sound::secondsToBytes(data[size - 1] / 64.0) : 0;
    sound::Mixer mixer;
    std::string error;
    // A stream is decoded whole, as the player decodes it; a second of it shows what the decoders do
    // with the damage and keeps each run short.
    if (sound::Handle stream =
            mixer.createStream(sound::decodeStream(data, size, error, nullptr, kDecodedFrames)))
        exercise(mixer, stream, seek);
    for (bool loop : {false, true}) {
        if (sound::Handle module = mixer.loadModule(data, size, sound::ModuleOptions{true, loop}, error)) {
            mixer.setInstrumentSync(
                module, 1, sound::Mixer::kAnyNote, [](auto, auto, auto, void*) {}, nullptr);
            exercise(mixer, module, seek);
        }
    }
    if (sound::Handle sample = mixer.loadSample(data, size, 2, error)) {
        sound::Handle channel = mixer.sampleChannel(sample, false);
        mixer.slideAttributes(channel, sound::Attributes{88200.0f, 0.5f, -0.5f}, 10);
        exercise(mixer, channel, seek);
    }
    return 0;
}
