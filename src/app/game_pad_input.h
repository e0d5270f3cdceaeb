#pragma once
// Game controllers as the game-pad input source of the script library: each frame of live play, the
// first four controllers are read into pads 0 to 3. Offline renders read no live input, so the same
// command renders the same film.

namespace app {

void readGamePads();

}  // namespace app
