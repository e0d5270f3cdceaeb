#pragma once
// The showcase's music, composed and sampled in code: a four-channel ProTracker module of exactly 30 s
// at 120 BPM (a beat is half a second, a bar two seconds), a few kilobytes. Instrument 1 is the kick,
// which the scenes watch to flash on the beat.

#include <filesystem>
#include <string>

// Writes FOLDER/music/showcase.mod; false with the reason in `error` when it cannot.
bool writeMusic(const std::filesystem::path& folder, std::string& error);
