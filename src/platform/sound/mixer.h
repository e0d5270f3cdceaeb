#pragma once
// The sound library: music (streams and tracker modules) and samples, opened from memory and mixed
// to one 44100 Hz stereo signal that an output (output.h) plays, discards or captures.
//
// Handles. Every object is named by a 32-bit handle; 0 is never a valid handle, and every call given a
// handle that names nothing (or names the wrong kind of object) returns false, -1 or 0 and does
// nothing. A music handle is also the handle of the channel it plays on; a sample yields any number
// of sample channels (sampleChannel), at most `maxVoices` of them at once.
//
// Positions are byte offsets into the mixer's format (format.h): 4 bytes per 44100 Hz frame.
//
// Threads. All calls may be made from any thread; they are serialised with the mixing, which runs
// on the output's thread. Sync callbacks run on the mixing thread, at the moment the mix reaches the
// event, after the mixer's lock is released (so a callback may call back into the mixer).
//
// Index: music / samples / channels / mixing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/sound/decoded_sound.h"
#include "platform/sound/format.h"
#include "platform/sound/source_module.h"
#include "platform/sound/spectrum.h"

namespace sound {

using Handle = uint32_t;

// `data` carries the strike: low 16 bits the note (0 = C-0 ... 119 = B-9), high 16 bits the volume
// (0..64).
using SyncProc = void (*)(Handle sync, Handle channel, uint32_t data, void* user);

// A channel's attributes. In a slide, an empty member is left as it is.
struct Attributes {
    std::optional<float> frequency;  // Hz at which a sample channel plays its sample
    std::optional<float> volume;     // 0 (silent) .. 1 (as recorded)
    std::optional<float> pan;        // -1 (left) .. 0 (centre) .. 1 (right)
};

class Mixer {
public:
    static constexpr int kMaxSampleVoices = 32;
    static constexpr int kAnyNote = -1;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- Music ----

    // Opens a WAV, Ogg Vorbis, FLAC or MP3 file (or another format reader.h names) held in memory as a
    // stream. The whole stream is decoded now (decoded_sound.h), so the bytes may be freed afterwards,
    // and positions are exact. A stream plays once and never loops. Returns 0 with a reason appended to
    // `error` on failure.
    Handle createStream(const void* data, size_t size, std::string& error);
    // A stream over sound decoded beforehand (decodeStream, on any thread).
    Handle createStream(std::shared_ptr<const DecodedSound> sound);
    // Loads a tracker module (MOD, XM, S3M, IT, ...) from memory; the module keeps its own copy.
    Handle loadModule(const void* data, size_t size, const ModuleOptions& options, std::string& error);
    // Stops and frees a stream or module; its syncs go with it.
    bool freeMusic(Handle music);
    // Decodes the start of the music ahead of time, so playing it begins without a decoding stall.
    bool preBuffer(Handle music);
    // Length in bytes; -1 for an invalid handle, 0 when the decoder cannot tell.
    int64_t length(Handle music) const;
    // Calls `proc` whenever the module strikes `instrument` (1 = first) with `note` (kAnyNote for any).
    // Returns the sync's handle, or 0 when `music` is not a module.
    Handle setInstrumentSync(Handle music, int instrument, int note, SyncProc proc, void* user);
    bool removeSync(Handle music, Handle sync);
    // Magnitudes of the last 2048 frames the music channel mixed (spectrum.h); zeros before it plays.
    // With `lookAhead` (up to kFftSize / 2), that many of the frames decoded but not yet mixed take the
    // place of the oldest: a window centred on the mix position, for pictures that must show the sound
    // heard at their own time.
    bool spectrum(Handle music, SpectrumBins& out, size_t lookAhead = 0);

    // ---- Samples ----

    // Decodes a whole file from memory into a sample (the bytes may be freed afterwards). `maxVoices`
    // (1..kMaxSampleVoices) bounds how many channels of it play at once.
    Handle loadSample(const void* data, size_t size, int maxVoices, std::string& error);
    // Frees a sample and stops its channels.
    bool freeSample(Handle sample);
    // A new channel of the sample, at its start, not yet playing, at the sample's own rate, full volume,
    // centred. When all its voices are taken, `onlyNew` false takes over the one playing longest and
    // true gives 0. A sample channel frees itself when it stops or reaches the end of the sample.
    Handle sampleChannel(Handle sample, bool onlyNew);

    // ---- Channels (music and sample channels) ----

    // Starts or resumes; `restart` starts again from the beginning.
    bool play(Handle channel, bool restart);
    // Music pauses where it is (play resumes it); a sample channel stops and is freed.
    bool stop(Handle channel);
    // Playing and not yet at its end.
    bool isPlaying(Handle channel) const;
    // Moves the channel to a byte position. A looping module wraps positions beyond its end; other music
    // positioned at or beyond its end falls silent there (and plays again when moved back).
    bool setPosition(Handle channel, int64_t bytes);
    // The position the mix has reached, in bytes; -1 for an invalid handle.
    int64_t position(Handle channel) const;
    // The frame of the music's timeline the mix has reached: position() in frames, except that it counts
    // on through the laps of a looping module where position() wraps. Strikes carry frames of this
    // timeline, so the time since one is this (less what the listener has yet to hear) minus its frame,
    // on the first lap and after a loop alike. -1 for anything but music.
    int64_t timelineFrame(Handle music) const;
    // Music plays `rate` times as fast as recorded (clamped to 0.25..4, pitch following), for authors
    // watching a demo slowed down or sped up; positions keep counting the music's own frames. False for
    // anything but music.
    bool setMusicRate(Handle music, double rate);
    // The last strike of `instrument` (1 = first) at or before frame `frame` of the music's timeline
    // (as timelineFrame counts it): exact to the frame, known before the mix reaches it (the strikes
    // of what is decoded ahead count) and for a while after (the last few per instrument are kept).
    // False when there is none (a seek forgets the strikes before it) or `music` is not a module.
    bool lastStrike(Handle music, int instrument, int64_t frame, Strike& out);
    // Slides attributes linearly from their current values to `target` over `milliseconds` (0: at
    // once). Music channels take volume and pan; frequency applies to sample channels only.
    bool slideAttributes(Handle channel, const Attributes& target, uint32_t milliseconds);
    // Current attribute values (all three set; music reports its frequency as 44100).
    bool attributes(Handle channel, Attributes& out) const;

    // ---- Mixing ----

    // Mixes the next `frames` frames of every playing channel into `out` (interleaved stereo), advancing
    // them; the float form is unclipped.
    void render(int16_t* out, size_t frames);
    void render(float* out, size_t frames);
    // Stops every channel: music pauses, sample channels are freed.
    void stopAll();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sound
