#pragma once
// `AudioState`: the one process-wide record of music and sound. It holds the current music, the flags
// scripts set, the instrument watches the audio thread writes, and the spectrum averages; beside them,
// the sound library's mixer and the output it plays through.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "platform/sound/decoded_sound.h"

namespace sound {
class Mixer;
class Output;
class CaptureOutput;
}  // namespace sound

namespace audio {

// One watched instrument. The audio thread writes the last three fields when the instrument strikes and
// the render thread reads them, without a lock: each field is a 32-bit atomic on its own, so a reader
// may see a new `hitTime` with the previous note and volume, which is accepted.
struct InstrumentSync {
    std::atomic<uint32_t> hitTime{0};    // os::timeGetTime() of the last strike; 0 = not yet
    std::atomic<int32_t> instrument{0};  // 1 = first instrument
    std::atomic<int32_t> note{0};        // of the last strike, 0 = C-0
    std::atomic<int32_t> volume{0};      // of the last strike, 0..64
    // The frame of the music's timeline (Mixer::timelineFrame) the watch began at: strikes before it are
    // not reported. Written before the watch exists, read on the render thread only.
    int64_t fromFrame = 0;

    void clear();
};

// A music decoded ahead of its start (music_preload.h): the sound, or null when the bytes are not a
// stream (a tracker module, or damage), and the store's reason when the file could not be read.
struct PreloadedMusic {
    std::shared_ptr<const sound::DecodedSound> sound;
    std::string error;
};

struct AudioState {
    static constexpr int kMaxSyncs = 128;
    static constexpr int kSpectrumBins = 1024;

    uint32_t musicHandle = 0;  // 0 = no music
    bool musicIsStream = false;
    bool audioInitialised = false;
    bool loopFlag = false;
    bool noSeekFlag = false;
    // The authors' transport (pauseMusic, setMusicSpeed).
    bool musicPaused = false;
    double musicSpeed = 1.0;
    std::array<InstrumentSync, kMaxSyncs> syncs;
    int32_t syncCount = 0;
    std::array<float, kSpectrumBins> spectrumAverage{};
    std::array<float, kSpectrumBins> spectrumRaw{};
    uint32_t spectrumStamp = 0;  // clock of the last spectrum refresh; 0 = never

    // The 4-byte cells the music and sample resources point at. Their handles never free them (the
    // sound library objects outlive the handles), so they live here, for the whole process, at fixed
    // addresses.
    std::deque<uint32_t> resourceCells;

    // The sound library. The mixer lives for the whole process, so samples the data store keeps
    // cached stay playable after the music stops and the output is closed and opened again.
    std::unique_ptr<sound::Mixer> mixer;
    std::unique_ptr<sound::Output> output;
    // Set by offline rendering before the first sound: the output to open instead of a device. Owned
    // by the caller.
    sound::CaptureOutput* capture = nullptr;

    // Music named in scriplets, decoding or decoded, by the store's key for its name.
    std::map<std::string, std::shared_future<PreloadedMusic>> preloads;
};

extern AudioState audioState;

}  // namespace audio
