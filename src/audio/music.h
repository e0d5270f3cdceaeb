#pragma once
// Music and sound for scripts: the demo's one music track, kept in step with the demo clock, and any
// number of short samples. Scripts see a flat set of global functions (registerMusicFunctions); the
// frame loop reaches the music through seekMusic.
//
// Index: output / music / instrument watches / spectrum / samples / registration.

#include <cstdint>
#include <string>

namespace script {
class Registrar;
}
namespace sound {
class Mixer;
class CaptureOutput;
}  // namespace sound

namespace audio {

// ---- Output ----

// The process's mixer, created on first use.
sound::Mixer& mixer();
// Opens the output when it is closed: the capture output when offline rendering installed one, else
// the sound device, else (no device) a null output that keeps time silently. Returns whether an output
// is open.
bool openOutput();
// Offline rendering: from now on the output is `capture` (owned by the caller; null goes back to the
// device). Takes effect the next time the output opens.
void useCaptureOutput(sound::CaptureOutput* capture);

// ---- Music ----

// "void startMusic(string &in)": loads `name` through the data store, then stops any music and plays the
// new one from the demo time of the call. A music that does not load ends the process ("Error loading
// music (%s) - Abort"), or inside a live reload fails the reload with the old music still playing;
// without any output the demo continues without music.
void startMusic(const std::string& name);
// "void stopMusic()": stops and frees the music and closes the output; nothing without music.
void stopMusic();
// "void seekMusic(float)": moves the music to `seconds`, unless there is none or no-seek is set. Also the
// frame loop's hook after a user seek and for the once-per-run re-sync.
void seekMusic(float seconds);
// "void musicSetFlagNoSeek(bool)" and "void musicSetFlagLoop(bool)": raise the flag, whatever the
// argument; nothing lowers it again.
void musicSetFlagNoSeek(bool);
void musicSetFlagLoop(bool);
// The authors' transport: the music holds where it is while the demo is paused, and plays at the
// demo's speed (0.25 to 4); both carry over to music started later. Renders never call them.
void pauseMusic(bool paused);
void setMusicSpeed(double speed);
// The current music's length in seconds (its end in demo time, as the music's position is the demo
// time); 0 without music or when its decoder cannot tell.
double musicLengthSeconds();

// ---- Instrument watches ----

// "void musicSyncChannel(int)": watch an instrument of the current music (once per instrument; at most
// 128 watches per music, later ones are refused with a message).
void musicSyncChannel(int instrument);
// "int musicChannelGetinfo(int &in,float &out,float &out,float &out)": seconds since the instrument last
// struck, its note and volume; 1, or 0 (and zeros in the outputs) when not watched or not struck yet.
int musicChannelGetinfo(const int& instrument, float& age, float& note, float& volume);

// ---- Spectrum ----

// "float musicGetSpectrumInfo(int &in,int &in)": loudness of band `band` of `bands` equal bands of the
// music's 1024-bin spectrum, from averages refreshed at most every 50 ms. Bands outside 0..bands-1 and
// non-positive band counts give 0.
float musicGetSpectrumInfo(const int& band, const int& bands);

// ---- Samples ----

// "int playSound(string &in)": plays the named sample (loaded once, then shared from the data store) on a
// fresh channel; the channel handle, or 0 on any failure.
int playSound(const std::string& name);
// "void stopSound(int,float)": fades the channel to silence over `seconds` (it keeps playing, silent).
void stopSound(int channel, float seconds);
// "void modulateSound(int,float)": plays the channel at 44000 + `value` Hz from now on.
void modulateSound(int channel, float value);

// ---- Registration ----

// The script API step "music".
void registerMusicFunctions(script::Registrar& r);
// Puts registerMusicFunctions in the script host's "music" step; called once at start-up, before the
// first scriplet compiles.
void installScriptApi();

// Stops everything and forgets the flags: the state of a fresh process (tests start from it).
void resetAudio();

}  // namespace audio
