#include "audio/music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "audio/audio_state.h"
#include "audio/music_handlers.h"
#include "audio/music_preload.h"
#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "platform/os/clock.h"
#include "platform/sound/format.h"
#include "platform/sound/mixer.h"
#include "platform/sound/output.h"
#include "platform/sound/output_capture.h"
#include "platform/sound/output_null.h"
#include "platform/sound/output_sdl.h"
#include "script/api_table.h"
#include "script/registrar.h"
#include "script/script_host.h"

namespace audio {

namespace {

constexpr uint32_t kSpectrumRefreshMs = 50;
// The frequency modulateSound adds its value to. Not the mixer's 44100: a value of 0 plays the sample
// slightly flat, as demos written for this call expect.
constexpr float kModulationBase = 44000.0f;

// `hitTime` and `spectrumStamp` use 0 for "never"; a clock that reads 0 (an offline render's first
// frame) must not make an event look as if it never happened.
uint32_t stampNow() {
    uint32_t now = os::timeGetTime();
    return now == 0 ? 1 : now;
}

void closeOutput() {
    if (audioState.capture) audioState.capture->close();
    if (audioState.output) audioState.output->close();
    audioState.audioInitialised = false;
}

// Stop routine: the music is freed, the output closed (every sample channel stops with it) and the
// instrument watches forgotten.
void stopRoutine() {
    sound::Mixer& m = mixer();
    m.stopAll();
    m.freeMusic(audioState.musicHandle);
    audioState.musicHandle = 0;
    // Closing waits for the audio thread to leave its callback, so no strike can land in a watch
    // after the watches are cleared below.
    closeOutput();
    audioState.audioInitialised = false;
    for (int i = 0; i < audioState.syncCount; ++i) audioState.syncs[size_t(i)].clear();
    audioState.syncCount = 0;
}

// Called on the audio thread when a watched instrument strikes; `user` is the watch's index.
void onStrike(uint32_t, uint32_t, uint32_t data, void* user) {
    InstrumentSync& sync = audioState.syncs[reinterpret_cast<uintptr_t>(user)];
    sync.note = static_cast<int32_t>(data & 0xFFFF);
    sync.volume = static_cast<int32_t>(data >> 16);
    sync.hitTime = stampNow();
}

InstrumentSync* findSync(int instrument) {
    for (int i = 0; i < audioState.syncCount; ++i)
        if (audioState.syncs[size_t(i)].instrument == instrument) return &audioState.syncs[size_t(i)];
    return nullptr;
}

void refreshSpectrum() {
    uint32_t now = os::timeGetTime();
    if (audioState.spectrumStamp != 0 && now - audioState.spectrumStamp <= kSpectrumRefreshMs) return;
    sound::SpectrumBins bins;
    // Without music the last magnitudes are averaged in again, and the bands fade by halves.
    // Centred on the sound heard now: half the window after it, from what is decoded ahead of the mix,
    // less what the output still holds before the listener hears it.
    const int64_t held = audioState.output ? audioState.output->framesAheadOfListener() : 0;
    const size_t lookAhead =
        size_t(std::clamp<int64_t>(int64_t(sound::kFftSize / 2) - held, 0, sound::kFftSize / 2));
    if (mixer().spectrum(audioState.musicHandle, bins, lookAhead))
        std::copy(bins.begin(), bins.end(), audioState.spectrumRaw.begin());
    for (size_t i = 0; i < audioState.spectrumAverage.size(); ++i)
        audioState.spectrumAverage[i] = (audioState.spectrumAverage[i] + audioState.spectrumRaw[i]) * 0.5f;
    audioState.spectrumStamp = stampNow();
}

}  // namespace

// ---- Output ----

sound::Mixer& mixer() {
    if (!audioState.mixer) audioState.mixer = std::make_unique<sound::Mixer>();
    return *audioState.mixer;
}

bool openOutput() {
    if (audioState.audioInitialised) return true;
    sound::Mixer& m = mixer();
    std::string error;
    if (audioState.capture) {
        audioState.output.reset();
        audioState.audioInitialised = audioState.capture->open(m, error);
        return audioState.audioInitialised;
    }
    if (!audioState.output) {
        auto device = std::make_unique<sound::SdlOutput>();
        if (device->open(m, error)) {
            audioState.output = std::move(device);
        } else {
            std::printf("AUDIO: %s; the music plays silently\n", data::printableName(error).c_str());
            std::fflush(stdout);
            audioState.output = std::make_unique<sound::NullOutput>();
            error.clear();
            if (!audioState.output->open(m, error)) return false;
        }
    } else if (!audioState.output->open(m, error)) {
        std::printf("AUDIO: %s\n", error.c_str());
        return false;
    }
    audioState.audioInitialised = true;
    return true;
}

void useCaptureOutput(sound::CaptureOutput* capture) {
    closeOutput();
    audioState.output.reset();
    audioState.capture = capture;
}

// ---- Music ----

namespace {

// Loads the music `name` beside whatever plays now and returns its handle, with whether it is a stream
// in `isStream`; the current music and its watches are left as they are. A music that does not load is
// fatal (inside a reload: the reload fails and the music playing before it goes on).
uint32_t loadMusic(const std::string& name, bool& isStream) {
    MusicHandle handle;
    ZorDataHandler_BassMusic handler;
    std::string error;
    if (engine.database) {
        const std::string& scriptDir = script::runningScriptDir();
        // Music the scriplets named was decoded while the demo loaded; it only has to be taken.
        std::string preloadError;
        handler.predecodedTried = takePreloadedMusic(engine.database->cacheKey(name, scriptDir),
                                                     handler.predecoded, preloadError) &&
                                  preloadError.empty();
        engine.database->loadResource(name, handler, handle, data::ZorDatabase::uniqueInstance, error,
                                      scriptDir);
    } else {
        error = "no data store";
    }
    if (!error.empty()) {
        // Why first, on a line of its own; the report keeps its one line.
        std::printf("AUDIO: [%s] %s\n", data::printableName(name).c_str(),
                    data::printableName(error).c_str());
        std::fflush(stdout);
        fatalLoadError("Error loading music (" + name + ") - Abort",
                       "music " + name + " does not load: " + error);
    }
    isStream = handler.isStream;
    return cellHandle(handle.getResource());
}

}  // namespace

void startMusic(const std::string& name) {
    const float resumeAt = engine.setTimeValue;
    if (!openOutput()) return;
    bool isStream = false;
    const uint32_t loaded = loadMusic(name, isStream);
    // Only now does the old music go (and the output with it, to start the new one on a fresh output).
    if (audioState.musicHandle != 0) {
        stopRoutine();
        if (!openOutput()) {
            mixer().freeMusic(loaded);
            return;
        }
    }
    audioState.musicHandle = loaded;
    audioState.musicIsStream = isStream;
    if (!mixer().preBuffer(audioState.musicHandle))
        fatalLoadError("Error BASS prebuf", "music " + name + " cannot be buffered for playing");
    mixer().setMusicRate(audioState.musicHandle, audioState.musicSpeed);
    if (!audioState.musicPaused) mixer().play(audioState.musicHandle, false);
    // The music starts at the demo time of this call: the frame loop moves its clock so that the time
    // spent loading does not count.
    engine.setTimeValue = resumeAt;
    engine.setTimeRequested = true;
}

void pauseMusic(bool paused) {
    audioState.musicPaused = paused;
    if (audioState.musicHandle == 0) return;
    if (paused)
        mixer().stop(audioState.musicHandle);
    else
        mixer().play(audioState.musicHandle, false);
}

void setMusicSpeed(double speed) {
    audioState.musicSpeed = speed;
    if (audioState.musicHandle != 0) mixer().setMusicRate(audioState.musicHandle, speed);
}

double musicLengthSeconds() {
    if (audioState.musicHandle == 0) return 0.0;
    const int64_t bytes = mixer().length(audioState.musicHandle);
    return bytes > 0 ? sound::bytesToSeconds(bytes) : 0.0;
}

void stopMusic() {
    if (audioState.musicHandle != 0) stopRoutine();
}

void seekMusic(float seconds) {
    if (audioState.musicHandle == 0 || audioState.noSeekFlag) return;
    mixer().setPosition(audioState.musicHandle, sound::secondsToBytes(seconds));
    // A seek forgets the strikes known so far: every strike found from here on is heard after the
    // watches began, even where a seek back puts it before the frame a watch began at.
    const int64_t reached = std::max<int64_t>(0, mixer().timelineFrame(audioState.musicHandle));
    for (int i = 0; i < audioState.syncCount; ++i)
        audioState.syncs[size_t(i)].fromFrame = std::min(audioState.syncs[size_t(i)].fromFrame, reached);
}

void musicSetFlagNoSeek(bool) {
    audioState.noSeekFlag = true;
}
void musicSetFlagLoop(bool) {
    audioState.loopFlag = true;
}

// ---- Instrument watches ----

void musicSyncChannel(int instrument) {
    if (audioState.musicHandle == 0 || findSync(instrument)) return;
    if (audioState.syncCount == AudioState::kMaxSyncs) {
        std::printf("AUDIO: instrument %d not watched: all %d watches are in use\n", instrument,
                    AudioState::kMaxSyncs);
        std::fflush(stdout);
        return;
    }
    const int index = audioState.syncCount;
    // The entry is ready before the watch exists: a strike may arrive at once on the audio thread.
    InstrumentSync& sync = audioState.syncs[size_t(index)];
    sync.clear();
    sync.instrument = instrument;
    sync.fromFrame = std::max<int64_t>(0, mixer().timelineFrame(audioState.musicHandle));
    ++audioState.syncCount;
    mixer().setInstrumentSync(audioState.musicHandle, instrument, sound::Mixer::kAnyNote, &onStrike,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(index)));
}

// The music frame heard at this moment: what the mix reached, less what the output still holds before
// the listener hears it (nothing for a capture, which is in lock-step with the frames). On the music's
// timeline, which counts on through the laps of a looping module as its strikes do.
int64_t heardFrame() {
    const int64_t mixed = std::max<int64_t>(0, mixer().timelineFrame(audioState.musicHandle));
    const int64_t ahead = audioState.output ? audioState.output->framesAheadOfListener() : 0;
    return std::max<int64_t>(0, mixed - int64_t(double(ahead) * audioState.musicSpeed));
}

int musicChannelGetinfo(const int& instrument, float& age, float& note, float& volume) {
    InstrumentSync* sync = findSync(instrument);
    const int64_t heard = sync ? heardFrame() : 0;
    sound::Strike strike;
    // Each strike is placed by its row's frame in the music, so the report is exact to the sample and
    // a strike on the frame's time is reported on that frame, with age 0.
    if (!sync || !mixer().lastStrike(audioState.musicHandle, instrument, heard, strike) ||
        strike.frame < sync->fromFrame) {
        // The script engine hands "&out" arguments over uninitialised and copies them back after the
        // call: left alone, they would give the script whatever the stack held.
        age = note = volume = 0.0f;
        return 0;
    }
    age = float(double(heard - strike.frame) / double(sound::kOutputRate) / audioState.musicSpeed);
    note = static_cast<float>(strike.note);
    volume = static_cast<float>(strike.volume);
    return 1;
}

// ---- Spectrum ----

float musicGetSpectrumInfo(const int& band, const int& bands) {
    if (audioState.spectrumStamp == 0) {
        audioState.spectrumAverage.fill(0.0f);
        audioState.spectrumRaw.fill(0.0f);
    }
    refreshSpectrum();
    if (bands <= 0 || band < 0 || band >= bands) return 0.0f;
    const float n = static_cast<float>(bands);
    const int start = static_cast<int>(static_cast<float>(band) / n * AudioState::kSpectrumBins);
    const int end = static_cast<int>(static_cast<float>(band + 1) / n * AudioState::kSpectrumBins);
    // Bins start + 1 through end: a band leaves out its first bin and takes the next band's first. The
    // last band reaches one past the last bin, which adds nothing.
    float sum = 0.0f;
    for (int i = start; i < end; ++i)
        if (i + 1 < AudioState::kSpectrumBins) sum += audioState.spectrumAverage[size_t(i + 1)];
    return std::sqrt(sum);
}

// ---- Samples ----

int playSound(const std::string& name) {
    if (!openOutput() || !engine.database) return 0;
    SampleHandle handle;
    ZorDataHandler_BassSample handler;
    std::string error;
    engine.database->loadResource(name, handler, handle, 0, error, script::runningScriptDir());
    const uint32_t sample = cellHandle(handle.getResource());
    if (sample == 0) return 0;
    const uint32_t channel = mixer().sampleChannel(sample, false);
    if (channel == 0 || !mixer().play(channel, true)) return 0;
    return static_cast<int>(channel);
}

void stopSound(int channel, float seconds) {
    const float ms = std::trunc(seconds * 1000.0f);
    const uint32_t time = ms > 0.0f ? static_cast<uint32_t>(std::fmin(ms, 4.0e9f)) : 0;
    mixer().slideAttributes(static_cast<uint32_t>(channel), sound::Attributes{{}, 0.0f, {}}, time);
}

void modulateSound(int channel, float value) {
    const float frequency = std::trunc(kModulationBase + value);
    mixer().slideAttributes(static_cast<uint32_t>(channel), sound::Attributes{frequency, {}, {}}, 0);
}

// ---- Registration ----

void registerMusicFunctions(script::Registrar& r) {
    r.function("void startMusic(string &in)", asFUNCTION(startMusic));
    r.function("void stopMusic()", asFUNCTION(stopMusic));
    r.function("void seekMusic(float)", asFUNCTION(seekMusic));
    r.function("void musicSetFlagNoSeek(bool)", asFUNCTION(musicSetFlagNoSeek));
    r.function("void musicSetFlagLoop(bool)", asFUNCTION(musicSetFlagLoop));
    r.function("void musicSyncChannel(int)", asFUNCTION(musicSyncChannel));
    r.function("int musicChannelGetinfo(int &in,float &out,float &out,float &out)",
               asFUNCTION(musicChannelGetinfo));
    r.function("float musicGetSpectrumInfo(int &in,int &in)", asFUNCTION(musicGetSpectrumInfo));
    r.function("int playSound(string &in)", asFUNCTION(playSound));
    r.function("void stopSound(int,float)", asFUNCTION(stopSound));
    r.function("void modulateSound(int,float)", asFUNCTION(modulateSound));
}

void installScriptApi() {
    script::installRegistration(script::ApiStep::Music, &registerMusicFunctions);
}

void resetAudio() {
    stopMusic();
    closeOutput();
    audioState.output.reset();
    audioState.capture = nullptr;
    audioState.mixer.reset();
    audioState.loopFlag = audioState.noSeekFlag = false;
    audioState.musicPaused = false;
    audioState.musicSpeed = 1.0;
    audioState.spectrumAverage.fill(0.0f);
    audioState.spectrumRaw.fill(0.0f);
    audioState.spectrumStamp = 0;
    audioState.preloads.clear();
}

}  // namespace audio
