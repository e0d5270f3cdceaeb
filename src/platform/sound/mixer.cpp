/*
 * Mixes decoded streams, tracker modules and multi-voice samples into 44100 Hz stereo; one mutex
 * in State guards all the channel tables, and the calls that touch them take it. Loading decodes
 * outside the lock, then files the channel under a handle whose top bits give its kind. A sample
 * owns a fixed set of voices; each voice handle maps to its owner and slot, and lasts until the
 * voice is released: stopped, stolen, freed with its sample, cleared by stopAll or played out.
 * render mixes what is playing, then runs the syncs that fired only once the lock is released.
 */
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/sound/format.h"
#include "platform/sound/music_channel.h"
#include "platform/sound/sample.h"
#include "platform/sound/source_pcm.h"

namespace sound {

namespace {

// The top four bits of a handle say what it names, so a handle of one kind passed where another is
// expected is refused rather than looked up in the wrong table.
enum class Kind : uint32_t { music = 1, sample = 2, voice = 3, sync = 4 };
// A handle is the kind in the top four bits over a 28-bit serial: the first music handle is
// 0x10000001.
constexpr uint32_t kSerialMask = 0x0FFFFFFF;

// Frequencies a sample channel can be slid to; beyond them a voice would stand still or skip whole
// sounds per frame.
constexpr float kMinFrequency = 100.0f;
constexpr float kMaxFrequency = 384000.0f;

// Widened to 64 bits before multiplying, since a large millisecond count times 44100 overflows 32
// bits; 250 ms gives 11025 frames.
int64_t msToFrames(uint32_t ms) {
    return static_cast<int64_t>(ms) * kOutputRate / 1000;
}

}  // namespace

struct Mixer::State {
    mutable std::mutex mutex;
    uint32_t serial = 0;
    // Counts voice grants; each voice keeps its grant number so the one granted longest ago can be
    // stolen.
    uint64_t voiceClock = 0;
    std::unordered_map<Handle, std::unique_ptr<MusicChannel>> music;
    std::unordered_map<Handle, std::unique_ptr<Sample>> samples;
    // The owner pointer stays valid because each Sample sits behind a unique_ptr, and the index
    // because a sample's voice vector is sized once at load.
    std::unordered_map<Handle, std::pair<Sample*, size_t>> voices;  // voice handle -> owner, index
    std::vector<float> mixBuffer;
    // Syncs fired during a mix wait here until render can call them outside the lock.
    std::vector<FiredSync> fired;
    SpectrumAnalyser analyser;

    Handle next(Kind kind) {
        // Zero is skipped when the mask wraps, so 0 never names a channel and can stand for
        // failure.
        serial = (serial + 1) & kSerialMask;
        if (serial == 0) serial = 1;
        return (static_cast<uint32_t>(kind) << 28) | serial;
    }
    MusicChannel* findMusic(Handle h) const {
        auto it = music.find(h);
        return it == music.end() ? nullptr : it->second.get();
    }
    Voice* findVoice(Handle h) const {
        // The slot's own handle is compared as well, so a handle finds only the voice it was given
        // to.
        auto it = voices.find(h);
        if (it == voices.end()) return nullptr;
        Voice& v = it->second.first->voices[it->second.second];
        return v.handle == h ? &v : nullptr;
    }
    void release(Voice& v) {
        // The map entry goes before the slot is reset, while v.handle still holds its key.
        voices.erase(v.handle);
        v = Voice{};
    }
    void mix(float* out, size_t frames);
};

Mixer::Mixer() : state_(std::make_unique<State>()) {}
Mixer::~Mixer() = default;

// ---- Music ----

Handle Mixer::createStream(const void* data, size_t size, std::string& error) {
    // The whole file is decoded before the lock is taken, so mixing is not held up while it
    // decodes.
    std::shared_ptr<const DecodedSound> sound = decodeStream(data, size, error);
    return sound ? createStream(std::move(sound)) : 0;
}

Handle Mixer::createStream(std::shared_ptr<const DecodedSound> sound) {
    if (!sound) return 0;
    auto source = std::make_unique<PcmSource>(std::move(sound));
    std::lock_guard lock(state_->mutex);
    Handle h = state_->next(Kind::music);
    state_->music[h] = std::make_unique<MusicChannel>(h, std::move(source), false);
    return h;
}

Handle Mixer::loadModule(const void* data, size_t size, const ModuleOptions& options, std::string& error) {
    auto source = ModuleSource::open(data, size, options, error);
    if (!source) return 0;
    std::lock_guard lock(state_->mutex);
    Handle h = state_->next(Kind::music);
    state_->music[h] = std::make_unique<MusicChannel>(h, std::move(source), true);
    return h;
}

bool Mixer::freeMusic(Handle music) {
    std::unique_ptr<MusicChannel> doomed;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->music.find(music);
        if (it == state_->music.end()) return false;
        doomed = std::move(it->second);
        state_->music.erase(it);
    }
    return true;  // the decoder is torn down outside the lock, away from the audio thread's path
}

bool Mixer::preBuffer(Handle music) {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    if (!m) return false;
    m->preBuffer();
    return true;
}

int64_t Mixer::length(Handle music) const {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    return m ? framesToBytes(m->length()) : -1;
}

Handle Mixer::setInstrumentSync(Handle music, int instrument, int note, SyncProc proc, void* user) {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    // Syncs attach only to modules; a negative note means any note.
    if (!m || !m->isModule() || !proc) return 0;
    Handle h = state_->next(Kind::sync);
    m->syncs.push_back(InstrumentSync{h, instrument, note < 0 ? kAnyNote : note, proc, user});
    return h;
}

bool Mixer::removeSync(Handle music, Handle sync) {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    if (!m) return false;
    auto it = std::find_if(m->syncs.begin(), m->syncs.end(), [&](auto& s) { return s.handle == sync; });
    if (it == m->syncs.end()) return false;
    m->syncs.erase(it);
    return true;
}

bool Mixer::spectrum(Handle music, SpectrumBins& out, size_t lookAhead) {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    if (!m) return false;
    // The analyser is shared between channels, so it too runs under the lock.
    std::array<float, kFftSize> mono;
    m->copyHistory(mono, lookAhead);
    state_->analyser.analyse(mono.data(), out);
    return true;
}

// ---- Samples ----

Handle Mixer::loadSample(const void* data, size_t size, int maxVoices, std::string& error) {
    if (maxVoices < 1 || maxVoices > kMaxSampleVoices) {
        error += "voice count out of range (1.." + std::to_string(kMaxSampleVoices) + ")";
        return 0;
    }
    auto sample = std::make_unique<Sample>();
    if (!sample->decode(data, size, error)) return 0;
    // The voice vector is sized once here; the slot indices stored in voices rely on it never
    // being resized.
    sample->voices.resize(static_cast<size_t>(maxVoices));
    std::lock_guard lock(state_->mutex);
    Handle h = state_->next(Kind::sample);
    state_->samples[h] = std::move(sample);
    return h;
}

bool Mixer::freeSample(Handle sample) {
    // Declared before the lock, so the Sample is destroyed after the lock is released.
    std::unique_ptr<Sample> doomed;
    std::lock_guard lock(state_->mutex);
    auto it = state_->samples.find(sample);
    if (it == state_->samples.end()) return false;
    // Voices are released first, so none of their handles keeps pointing into the freed Sample.
    for (Voice& v : it->second->voices)
        if (v.handle) state_->release(v);
    doomed = std::move(it->second);
    state_->samples.erase(it);
    return true;
}

Handle Mixer::sampleChannel(Handle sample, bool onlyNew) {
    std::lock_guard lock(state_->mutex);
    auto it = state_->samples.find(sample);
    if (it == state_->samples.end()) return 0;
    Sample& s = *it->second;
    // A free slot has handle 0. With none free, onlyNew gives 0; otherwise the voice granted
    // longest ago is stolen: with grants 5, 9 and 7 the slot granted at 5 goes, and its old handle
    // stops working.
    auto free = std::find_if(s.voices.begin(), s.voices.end(), [](const Voice& v) { return v.handle == 0; });
    if (free == s.voices.end()) {
        if (onlyNew) return 0;
        free = std::min_element(s.voices.begin(), s.voices.end(),
                                [](const Voice& a, const Voice& b) { return a.taken < b.taken; });
        state_->release(*free);
    }
    Voice& v = *free;
    v.handle = state_->next(Kind::voice);
    v.taken = ++state_->voiceClock;
    // The frequency restarts at the sample's own rate; volume and pan keep the values of a
    // default-constructed Voice.
    v.frequency = Ramp(static_cast<float>(s.rate()));
    state_->voices[v.handle] = {&s, static_cast<size_t>(free - s.voices.begin())};
    return v.handle;
}

// ---- Channels ----

bool Mixer::play(Handle channel, bool restart) {
    std::lock_guard lock(state_->mutex);
    if (MusicChannel* m = state_->findMusic(channel)) {
        // A restart the music refuses leaves it as it was, not playing if it was stopped, and
        // returns false.
        if (restart && !m->setPosition(0)) return false;
        m->playing = true;
        return true;
    }
    if (Voice* v = state_->findVoice(channel)) {
        if (restart) v->position = 0.0;
        v->playing = true;
        return true;
    }
    return false;
}

bool Mixer::stop(Handle channel) {
    std::lock_guard lock(state_->mutex);
    if (MusicChannel* m = state_->findMusic(channel)) {
        m->playing = false;
        return true;
    }
    // A voice is released rather than paused: its handle stops working, so play on it afterwards
    // returns false.
    if (Voice* v = state_->findVoice(channel)) {
        state_->release(*v);
        return true;
    }
    return false;
}

bool Mixer::isPlaying(Handle channel) const {
    std::lock_guard lock(state_->mutex);
    // Music that reached its end reads as not playing even while its playing flag is still set.
    if (MusicChannel* m = state_->findMusic(channel)) return m->playing && !m->ended;
    if (Voice* v = state_->findVoice(channel)) return v->playing;
    return false;
}

bool Mixer::setPosition(Handle channel, int64_t bytes) {
    if (bytes < 0) return false;
    std::lock_guard lock(state_->mutex);
    if (MusicChannel* m = state_->findMusic(channel)) return m->setPosition(bytesToFrames(bytes));
    if (Voice* v = state_->findVoice(channel)) {
        auto it = state_->voices.find(channel);
        const Sample& s = *it->second.first;
        // Sample positions count frames of the mixer's rate at the sample's own rate, as music does.
        v->position = static_cast<double>(bytesToFrames(bytes)) * s.rate() / kOutputRate;
        return true;
    }
    return false;
}

bool Mixer::lastStrike(Handle music, int instrument, int64_t frame, Strike& out) {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    return m && m->isModule() && m->lastStrike(instrument, frame, out);
}

bool Mixer::setMusicRate(Handle music, double rate) {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    if (!m) return false;
    m->setRate(rate);
    return true;
}

int64_t Mixer::position(Handle channel) const {
    std::lock_guard lock(state_->mutex);
    if (MusicChannel* m = state_->findMusic(channel)) return framesToBytes(m->position());
    if (Voice* v = state_->findVoice(channel)) {
        const Sample& s = *state_->voices.find(channel)->second.first;
        // The reverse: position 22050 at 22050 Hz is frame 44100, 176400 bytes; fractions of a
        // frame are cut off.
        return framesToBytes(static_cast<int64_t>(v->position * kOutputRate / s.rate()));
    }
    return -1;
}

int64_t Mixer::timelineFrame(Handle music) const {
    std::lock_guard lock(state_->mutex);
    MusicChannel* m = state_->findMusic(music);
    return m ? m->timelineFrame() : -1;
}

bool Mixer::slideAttributes(Handle channel, const Attributes& target, uint32_t milliseconds) {
    // A non-finite target is refused before any ramp moves, so such a call changes nothing.
    auto bad = [](const std::optional<float>& x) { return x && !std::isfinite(*x); };
    if (bad(target.frequency) || bad(target.volume) || bad(target.pan)) return false;
    const int64_t frames = msToFrames(milliseconds);
    std::lock_guard lock(state_->mutex);
    Ramp* frequency = nullptr;
    Ramp* volume = nullptr;
    Ramp* pan = nullptr;
    if (MusicChannel* m = state_->findMusic(channel)) {
        volume = &m->volume;
        pan = &m->pan;
    } else if (Voice* v = state_->findVoice(channel)) {
        frequency = &v->frequency;
        volume = &v->volume;
        pan = &v->pan;
    } else {
        return false;
    }
    // Music has no frequency ramp, so a frequency target for music is ignored while the call still
    // succeeds. A volume of 1.5 over 500 ms becomes a slide to 1.0 across 22050 frames.
    if (target.frequency && frequency)
        frequency->slideTo(std::clamp(*target.frequency, kMinFrequency, kMaxFrequency), frames);
    if (target.volume) volume->slideTo(std::clamp(*target.volume, 0.0f, 1.0f), frames);
    if (target.pan) pan->slideTo(std::clamp(*target.pan, -1.0f, 1.0f), frames);
    return true;
}

bool Mixer::attributes(Handle channel, Attributes& out) const {
    std::lock_guard lock(state_->mutex);
    if (MusicChannel* m = state_->findMusic(channel)) {
        out = Attributes{float(kOutputRate), m->volume.value(), m->pan.value()};
        return true;
    }
    if (Voice* v = state_->findVoice(channel)) {
        out = Attributes{v->frequency.value(), v->volume.value(), v->pan.value()};
        return true;
    }
    return false;
}

// ---- Mixing ----

void Mixer::State::mix(float* out, size_t frames) {
    // The buffer is cleared, then every playing channel adds into it: all music first, then each
    // playing voice.
    std::fill(out, out + 2 * frames, 0.0f);
    for (auto& [handle, m] : music)
        if (m->playing) m->mix(out, frames, fired);
    for (auto& [handle, s] : samples) {
        for (Voice& v : s->voices) {
            if (!v.playing) continue;
            // The handle is saved because a voice that plays out comes back from mix with handle
            // 0.
            Handle h = v.handle;
            s->mix(v, out, frames);
            if (v.handle == 0) voices.erase(h);  // played out
        }
    }
}

void Mixer::render(float* out, size_t frames) {
    std::vector<FiredSync> fired;
    {
        std::lock_guard lock(state_->mutex);
        state_->mix(out, frames);
        fired.swap(state_->fired);
    }
    // Called without the lock: std::mutex is not recursive, so a callback calling back into the
    // mixer would otherwise deadlock.
    for (const FiredSync& f : fired) f.proc(f.sync, f.channel, f.data, f.user);
    // Hand the (now empty) vector back so its capacity is reused and the audio thread stops allocating.
    fired.clear();
    std::lock_guard lock(state_->mutex);
    // If syncs fired again in the meantime, that list is kept and this vector is simply dropped.
    if (state_->fired.empty()) state_->fired.swap(fired);
}

void Mixer::render(int16_t* out, size_t frames) {
    std::vector<float>& buffer = state_->mixBuffer;
    std::vector<FiredSync> fired;
    {
        std::lock_guard lock(state_->mutex);
        buffer.resize(2 * frames);
        state_->mix(buffer.data(), frames);
        // toPcm16 clamps, so a mixed value of 1.2 becomes 32767 instead of wrapping.
        for (size_t i = 0; i < 2 * frames; ++i) out[i] = toPcm16(buffer[i]);
        fired.swap(state_->fired);
    }
    for (const FiredSync& f : fired) f.proc(f.sync, f.channel, f.data, f.user);
    fired.clear();
    std::lock_guard lock(state_->mutex);
    if (state_->fired.empty()) state_->fired.swap(fired);
}

void Mixer::stopAll() {
    std::lock_guard lock(state_->mutex);
    for (auto& [handle, m] : state_->music) m->playing = false;
    // Every voice is released, so all voice handles stop working, while music only pauses.
    for (auto& [handle, s] : state_->samples)
        for (Voice& v : s->voices)
            if (v.handle) state_->release(v);
}

}  // namespace sound
