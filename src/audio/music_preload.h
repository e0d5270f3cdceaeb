#pragma once
// Music named in scriplets, decoded before it is asked for. A demo starts its music from a script
// ("startMusic("tune.ogg")"), usually early in the timeline; decoding a whole track takes a few seconds,
// which would freeze the picture at that moment. So while the description loads, the scriplets are
// looked through for the music they name, and each is decoded on a thread of its own while the loader
// screen runs; startMusic then finds it ready (or waits for the rest of its decoding).

#include <memory>
#include <string>
#include <vector>

#include "platform/sound/decoded_sound.h"

namespace audio {

// The names a scriplet's source passes to startMusic as plain string literals, in order, each once.
// Comments are skipped; a name computed at run time cannot be seen and is not listed.
std::vector<std::string> musicNamedIn(const std::string& source);

// Starts decoding the music `name` as a scene whose scriplet lies in `scriptDir` would load it. Names
// already started, and names beyond the first few, are left to startMusic.
void preloadMusic(const std::string& name, const std::string& scriptDir);

// What preloading made of the music under the store key `key`: waits for its decoding to end. False
// when it was never preloaded; otherwise `sound` (null when the bytes are not a stream) and, for a
// file that could not be read, the reason in `error`.
bool takePreloadedMusic(const std::string& key, std::shared_ptr<const sound::DecodedSound>& sound,
                        std::string& error);

// Reads and decodes the music `name` whole, as startMusic would load it, and says why when that fails
// (`demoplayer --check`).
bool checkMusic(const std::string& name, const std::string& scriptDir, std::string& why);

}  // namespace audio
