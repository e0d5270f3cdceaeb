#pragma once
// The playback used until the demo description loader is connected: a timeline without scenes. It checks
// that the description is there and readable and clears every frame to the demo's clear colour, so the
// shell (window, loader, seeking, offline rendering) runs end to end on any package.

#include <cstdint>
#include <string>

#include "app/playback.h"

// What the empty timeline reads of a description: only its format version, the first token.
struct DescriptionHeader {
    int version = 0;
};

// Reads the header of description text; false with the reason appended to `error` when the text does
// not start with a version the description format has (1 to 6).
bool readDescriptionHeader(const char* text, DescriptionHeader& header, std::string& error);

class EmptyTimeline : public Playback {
public:
    bool loadDescription(const std::string& name) override;
    void prepare() override;
    void setTime(float seconds) override { time_ = seconds; }
    void repositionMusic(float) override {}
    void seekMusic(float) override {}
    void renderFrame() override;

    float time() const { return time_; }
    // The demo's clear colour: red, green and blue bytes (opaque). A demo starts with dark blue.
    uint8_t clearRed = 0, clearGreen = 0, clearBlue = 64;

private:
    float time_ = 0.0f;
};
