#pragma once
// The data handlers of music and samples: file bytes in, a sound-library handle out, held in a 4-byte
// cell the resource handle owns.

#include <cstdint>
#include <string>

#include "data/data_handler.h"
#include "data/smart_pointer.h"
#include "platform/sound/decoded_sound.h"

namespace audio {

using MusicHandle = data::ZorSmartPointer<int, data::NullDestruct<int>, data::TypeNameFunctor>;
using SampleHandle = data::ZorSmartPointer<char*, data::NullDestruct<char*>, data::TypeNameFunctor>;

// Music: the file's music handle goes into the cell (startMusic makes it the current music), decoded
// whole when it is a stream, which `isStream` then says. A file
// the library opens as a stream is a stream, which never loops; only one it refuses is tried as a tracker
// module, with volume ramping and with looping when `loopFlag` is set. Fails with "BASS load error",
// followed by the decoders' reasons in brackets.
class ZorDataHandler_BassMusic : public data::ZorDataHandler {
public:
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;

    // Set when the music was decoded beforehand (music_preload.h): the stream to play instead of
    // decoding the bytes again; with `predecodedTried` and no sound, the bytes are no stream.
    std::shared_ptr<const sound::DecodedSound> predecoded;
    bool predecodedTried = false;
    // After a load: whether the music is a stream (else a tracker module).
    bool isStream = false;
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;
};

// Samples: the file is decoded into a sample of up to 32 simultaneous channels. Fails with
// "BASS load error" and the decoder's reason in brackets.
class ZorDataHandler_BassSample : public data::ZorDataHandler {
public:
    static constexpr int kMaxChannels = 32;

    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;
};

// The handle a music or sample cell holds.
uint32_t cellHandle(void* resource);

}  // namespace audio
