/*
 * Loads music and samples from file bytes into mixer handles, each stored in a uint32_t cell
 * appended to audioState.resourceCells and handed out as the resource pointer. cellHandle reads a
 * cell back, giving 0 for a null resource. Music tries a preloaded stream, then a stream decode,
 * then a tracker module. Saving either kind fails.
 */
#include "audio/music_handlers.h"

#include <cstring>

#include "audio/audio_state.h"
#include "audio/music.h"
#include "platform/sound/mixer.h"

namespace audio {

namespace {

constexpr const char* kLoadError = "BASS load error";

// Pushing at the back of a deque keeps earlier elements at their addresses, so every cell pointer
// handed out stays valid.
void* newCell(uint32_t handle) {
    audioState.resourceCells.push_back(handle);
    return &audioState.resourceCells.back();
}

}  // namespace

uint32_t cellHandle(void* resource) {
    return resource ? *static_cast<uint32_t*>(resource) : 0;
}

bool ZorDataHandler_BassMusic::loadFromBytes(const char* bytes, int32_t size, void** resource,
                                             std::string& error) {
    if (!bytes || size <= 0) {
        error += std::string(kLoadError) + " (empty file)";
        return false;
    }
    sound::Mixer& mixer = audio::mixer();
    // A stream is decoded whole (the mixer then plays from memory and never asks a decoder to seek);
    // a tracker module keeps its own copy of the bytes.
    std::string asStream, asModule;
    uint32_t handle = 0;
    if (predecoded) {
        handle = mixer.createStream(predecoded);
    } else if (predecodedTried) {
        asStream = "not a stream any decoder knows";
    } else {
        handle = mixer.createStream(bytes, static_cast<size_t>(size), asStream);
    }
    isStream = handle != 0;
    if (!handle) {
        // loopFlag is read at load time, so raising it after the music has loaded does not change
        // that music.
        const sound::ModuleOptions options{true, audioState.loopFlag};
        handle = mixer.loadModule(bytes, static_cast<size_t>(size), options, asModule);
    }
    if (!handle) {
        error +=
            std::string(kLoadError) + " (not a stream: " + asStream + "; not a module: " + asModule + ")";
        return false;
    }
    *resource = newCell(handle);
    return true;
}

bool ZorDataHandler_BassMusic::save(void*, int32_t, char**, int32_t*, std::string& error) {
    error += "music cannot be saved";
    return false;
}

bool ZorDataHandler_BassSample::loadFromBytes(const char* bytes, int32_t size, void** resource,
                                              std::string& error) {
    std::string why = "empty file";
    // The mixer decodes the file into its own memory: the bytes are not kept.
    uint32_t handle = 0;
    if (bytes && size > 0) {
        why.clear();
        handle = audio::mixer().loadSample(bytes, static_cast<size_t>(size), kMaxChannels, why);
    }
    if (!handle) {
        error += std::string(kLoadError) + " (" + why + ")";
        return false;
    }
    *resource = newCell(handle);
    return true;
}

bool ZorDataHandler_BassSample::save(void*, int32_t, char**, int32_t*, std::string& error) {
    error += "samples cannot be saved";
    return false;
}

}  // namespace audio
