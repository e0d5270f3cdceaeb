#pragma once
// `PlayedDemo`: the demo as the shell plays it. Start-up loads its description and prepares its scenes;
// then each pass of the frame loop gives it the frame's time, moves its music when the time jumped, and
// lets it render. The frame loop knows nothing else of the subsystems behind it.

#include <string>
#include <vector>

namespace app {

class PlayedDemo {
public:
    virtual ~PlayedDemo() = default;
    // Loads the demo description `name` through `engine.database`. False when it does not load (the
    // shell then reports "Error loading demo"); the reason has been printed.
    virtual bool loadDescription(const std::string& name) = 0;
    // Prepares every scene, advancing the loader bar through `drawLoaderScreen`.
    virtual void prepare() = 0;
    // The demo time of this frame in seconds.
    virtual void setTime(float seconds) = 0;
    // Moves the music to `seconds`: after the user seeked, and once when the music is re-synchronised
    // to the clock (nothing without music or when the music must not seek).
    virtual void positionMusic(float seconds) = 0;
    // Renders the frame of the current time.
    virtual void renderFrame() = 0;

    // For the authors' transport: the demo's time tags in seconds, and the music holding still while
    // the demo is paused and following its playback speed. A demo without tags or music keeps these.
    virtual std::vector<float> timeTags() const { return {}; }
    virtual void pauseMusic(bool) {}
    virtual void setMusicSpeed(double) {}
};

}  // namespace app
