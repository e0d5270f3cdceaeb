#pragma once
// A stream decoded whole into memory at the mixer's format: 44100 Hz stereo, 16-bit. Music is decoded
// once, when it is loaded (in the background while the loader screen runs, where the demo names it):
// the mix then only copies frames, every position is exact to the frame, and no decoder ever seeks in
// data that may be damaged. A five-minute track takes about 50 MB.
//
// What code that syncs to the music can rely on:
// - Frame k of `samples` is the k-th frame the listener hears: frame 0 is the first encoded frame (an
//   MP3's encoder delay and padding are trimmed, an Ogg Vorbis stream's granule positions honoured), and
//   streams at other rates are brought to 44100 Hz by linear interpolation between their frames, so
//   frame k is the file's time k / 44100 s.
// - Played through the mixer (Mixer::createStream with the decoded sound), a stream's byte position is
//   4 * frame both ways: setPosition(4 * k) makes frame k the next one mixed, exactly, whatever the format,
//   and position() is 4 * the next frame to be mixed. No seek decodes anything.
// - Where the sound comes from: sound::decodeStream (any thread), or for music that scriplets name,
//   audio::takePreloadedMusic (audio/music_preload.h), which startMusic uses.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved left, right
    int64_t frames() const { return int64_t(samples.size() / 2); }
};

// The longest a decoded stream may be; a stream that decodes longer (a damaged length, or a file made
// to expand) stops there.
inline constexpr int64_t kMaxDecodedFrames = int64_t(30) * 60 * 44100;

// Decodes the whole stream in `data`, at most `maxFrames` of it. nullptr with the reason in `error` when
// no decoder takes it or it holds no sound; `note` tells of a stream cut short. Safe to run on any
// thread.
std::shared_ptr<const DecodedSound> decodeStream(const void* data, size_t size, std::string& error,
                                                 std::string* note = nullptr,
                                                 int64_t maxFrames = kMaxDecodedFrames);

}  // namespace sound
