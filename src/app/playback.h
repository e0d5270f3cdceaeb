#pragma once
// The frame loop's calls into the rest of the demo engine: the demo description and its timeline, the
// script host's clock, and the music. This is the one place where those subsystems are connected to the
// shell: `createPlayback` builds whatever plays the demo (today the empty timeline; the script host,
// the demo and the music are wired in here as they land), and the loop knows nothing else of them.

#include <memory>
#include <string>

class Playback {
public:
    virtual ~Playback() = default;
    // Loads the demo description `name` through `engine.database`. False when it does not load (the
    // shell then reports "Error loading demo"); the reason has been printed.
    virtual bool loadDescription(const std::string& name) = 0;
    // Prepares every scene, advancing the loader bar through `drawLoaderScreen`.
    virtual void prepare() = 0;
    // The demo time of this frame in seconds, for the script host and the timeline.
    virtual void setTime(float seconds) = 0;
    // The user seeked: moves the music to `seconds` (nothing without music or when music must not seek).
    virtual void repositionMusic(float seconds) = 0;
    // The once-per-process re-synchronisation of the music past 3 s (the "seekMusic" operation).
    virtual void seekMusic(float seconds) = 0;
    // Renders the frame of the current time (the timeline's four passes).
    virtual void renderFrame() = 0;
};

// Creates the script host, the demo bound to it and the music, in start-up order, and returns what
// plays them. Called once the device exists.
std::unique_ptr<Playback> createPlayback();
